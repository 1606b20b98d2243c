#pragma once
// The web site (/WEB=DIR): every area the run writes as pages of at most 500 entries,
// index.html with a row per area, new.html with /NEW, files.json, and the style sheet
// and script, all in DIR, written through the renderers of web/.
//
// Every file is written like a list: under a temporary name beside it and put in place
// only when complete, and a file that would keep its very bytes is left as it was (its
// time stamp too). An area's pages wait until the area is known to be written: in
// memory up to a few megabytes, beyond that in a working file of the run's own
// (.quillbox-pages.qbxN in DIR), and one that its file holds already, compared as it
// is made, as no more than its size and hash. They are put in place before the next
// area begins; an area that is not written, or whose pages cannot be, keeps the pages
// of an earlier run and is marked on the index.
// index.html is written last. Pages of areas no longer in the run are removed only
// when they carry the program's generator mark; nothing else in DIR is touched, and a
// name in DIR that is a link or no regular file is never written through.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "driver/list_format.h"
#include "driver/run_formats.h"
#include "platform/files/text_file.h"
#include "web/area_pages.h"
#include "web/files_json.h"
#include "web/index_page.h"
#include "web/new_files.h"
#include "web/page_names.h"
#include "web/site.h"
#include "web/url_template.h"

namespace qbx {

std::unique_ptr<ListFormat> MakeWebSite(const FormatServices& services, std::string_view dir);

class WebSite final : public ListFormat, private web::PageFiles {
public:
    WebSite(const FormatServices& services, std::string_view dir);
    ~WebSite() override;
    WebSite(const WebSite&) = delete;
    WebSite& operator=(const WebSite&) = delete;

    // Makes DIR when it is missing, reads the header and footer, writes the style
    // sheet and the script and begins files.json.
    bool BeginDocument(FormatFailure& failure) override;
    // The pages of the area that came before are put in place first.
    void BeginArea(const ListArea& area) override;
    bool AddEntry(const ListEntry& entry) override;
    void EndArea() override;
    bool AbandonArea(FormatFailure& failure) override;
    // The area is on the index, marked, and its pages of an earlier run stay.
    void AreaNotRead(const ListArea& area) override;
    // The last area's pages, files.json, new.html, the removal of stale pages, and
    // index.html.
    bool EndDocument(FormatFailure& failure) override;

    // What the run did to the site (or, in a dry run, would do).
    struct Counts {
        uint32_t written = 0, unchanged = 0, wouldChange = 0, removed = 0, failed = 0;
    };
    const Counts& Done() const { return counts_; }

private:
    // An area of the run and what the index says of it; its texts stay where the
    // renderers' views of them point.
    struct AreaEntry {
        std::string name, title, base;
        web::AreaTally tally;
        bool written = false;
        uint32_t pages = 0;  // written this run
        uint32_t shown = 0;  // the number of pages they say there are
    };
    // A page waiting for its area to be put in place: held in memory, in the working
    // file, or compared already with its file, which holds the very bytes.
    struct StagedPage {
        enum class Where { Held, WorkingFile, Unchanged } where = Where::Held;
        std::string name;
        int64_t start = 0, size = 0;
        std::size_t hash = 0;  // Unchanged: of its bytes
        std::vector<uint64_t> countPlaces;
    };
    class FileSink;

    // web::PageFiles: a page goes into the working file (compared with its file at once
    // in a dry run, which makes none).
    web::Sink& Open(std::string_view fileName) override;
    void Close(std::string_view fileName, std::span<const uint64_t> countPlaces) override;

    // The area whose pages wait is put in place: false, with the area marked, when a
    // page cannot be.
    void PlacePending();
    // Whether the file of that name holds these very bytes and may be replaced.
    bool SameAsFile(std::string_view name, std::string_view bytes);
    uint16_t ReadWhole(const std::string& dosPath, std::string& text);
    // Writes one file of the site from bytes: true when it is in place (or, in a dry
    // run, was compared); `error` names it and the cause otherwise.
    bool WriteWhole(std::string_view name, std::string_view bytes, std::string& error, Counts& counts);
    bool WriteWhole(std::string_view name, std::string_view bytes, std::string& error) {
        return WriteWhole(name, bytes, error, counts_);
    }
    // Begins a file of the site in `file`; `error` names it and the cause.
    bool BeginFile(TextFile& file, std::string_view name, std::string& error);
    bool FinishFile(TextFile& file, std::string_view name, std::string& error, Counts& counts);
    void Count(const TextFile& file, Counts& counts) const;
    // Why a name in DIR cannot take a file of the site, or "" when it can.
    std::string Unwritable(std::string_view name);
    std::string DosPath(std::string_view name) const { return dir_ + std::string(name); }
    std::string Shown(std::string_view name) const;
    bool ReadFrame(const std::optional<std::string>& path, const char* option, std::string& text,
                   std::string& error);
    void RemoveStalePages();
    void TakeBack(AreaEntry& area);
    bool Failed(const std::string& error, FormatFailure& failure) const;

    DosFiles& files_;
    DosClock& clock_;
    Console& console_;
    RunProblems& problems_;
    const Options& options_;
    std::string dir_;      // DIR as a DOS path ending in a separator
    std::string shownDir_;  // DIR as given, for messages
    std::string hostDir_;   // the host directory, ending in "/"
    bool active_ = false;
    bool dirMissing_ = false;  // a dry run: DIR would be made

    std::string generator_, header_, footer_;
    std::optional<web::UrlTemplate> links_;
    web::Site site_;
    web::PageNames names_;
    std::deque<AreaEntry> areas_;
    std::vector<web::Area> siteAreas_;   // the renderers' views of areas_, in the same order
    std::unordered_set<std::string> areasBegun_;

    // A new area of the run; none when it is one of the run already.
    AreaEntry* AddArea(const ListArea& area);

    // The area being written: its index in areas_, or none (an area listed before).
    std::optional<std::size_t> current_;
    std::unique_ptr<web::AreaPages> pages_;
    std::vector<std::string_view> lines_;
    uint64_t newOffered_ = 0;  // the area's files that new.html counts
    // What kept a page of the area from being written (its working file, or in a dry
    // run its file); "" for nothing.
    std::string areaError_;
    Counts dryCounts_;  // a dry run: what the area's pages would do
    bool jsonLost_ = false;  // files.json could not take an area back

    // The working file of the pages, and the area whose pages wait in it.
    FileHandle stageFd_;
    std::string stagePath_;
    int64_t stageEnd_ = 0;
    std::vector<StagedPage> staged_;
    std::string held_;  // the pages that wait in memory
    std::optional<std::size_t> pending_;
    std::unique_ptr<FileSink> pageSink_;
    std::string pageText_;  // a page being written, or being put in place

    std::unique_ptr<TextFile> json_;
    std::unique_ptr<FileSink> jsonSink_;
    web::FilesJson filesJson_;
    int64_t jsonAreaStart_ = 0;
    web::FilesJson::Mark jsonMark_{};
    std::optional<web::NewFiles> newFiles_;

    Counts counts_;
};

}  // namespace qbx
