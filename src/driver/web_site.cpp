/*
 * Builds a web site of the run's areas: a style sheet, a script, a JSON file of the entries, the
 * pages of each area and an index. AreaPages hands its pages over through Open and Close while
 * entries arrive; they then wait in held_ or in the working file. PlacePending puts them in place
 * only at the next BeginArea, AreaNotRead or EndDocument, so that an area that has ended can still
 * be abandoned. TakeBack undoes what a lost area left in the shared files. The index is written
 * last, since it needs the outcome of the areas before it.
 */
#include "driver/web_site.h"

#include <algorithm>
#include <functional>

#include "driver/master_list.h"
#include "driver/program_version.h"
#include "platform/runtime/counted_string.h"
#include "platform/files/dos_errors.h"
#include "web/html_text.h"
#include "web/site_assets.h"

namespace qbx {
namespace {

// The working file of an area's pages: a name no page of the site can have.
constexpr std::string_view kStageName = ".quillbox-pages.qbx";
constexpr std::size_t kBufferSize = 65520;
// A page carries the generator mark in its head, well within this.
constexpr std::size_t kMarkSearched = 4096;
// Pages put in place together (see PlacePending): each holds a buffer and two
// descriptors until its turn.
constexpr std::size_t kPagesAtOnce = 32;
// The pages of an area that wait in memory; those beyond wait in the working file.
constexpr std::size_t kHeldBytes = 4 << 20;

// The date `days` days after 1 January 1970 (the inverse of DayNumber).
DosDateTime CivilFromDays(int32_t z) {
    // Counts from 1 March of year 0, so that a leap day is the last day of its year. Day 0 becomes
    // 719468: era 4, day 135080 of that era, its year 369, day 306 of that year, month index 10,
    // which comes out as 1 January 1970.
    z += 719468;
    // Rounds down for negative days as well, where plain division rounds toward zero: -1 gives (-1
    // - 146096) / 146097 = -1, which keeps doe within 0 to 146096.
    const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<uint32_t>(z - era * 146097);
    // The leap days are taken out before dividing by 365. The last term is for day 146096, the end
    // of the era, which would otherwise come out as year 400 instead of 399.
    const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months run from March as 0, five of them to 153 days. January and February are thus 10 and
    // 11 of the year before, and the year is raised by one for them below.
    const uint32_t mp = (5 * doy + 2) / 153;
    DosDateTime d;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(yoe) + era * 400 + (d.month <= 2 ? 1 : 0);
    return d;
}

std::string Plural(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Bytes of the site on their way: into a file being replaced, the working file, or a
// page held for comparison.
class WebSite::FileSink final : public web::Sink {
public:
    explicit FileSink(std::function<void(std::string_view)> write) : write_(std::move(write)) {}
    void Write(std::string_view bytes) override { write_(bytes); }

private:
    std::function<void(std::string_view)> write_;
};

std::unique_ptr<ListFormat> MakeWebSite(const FormatServices& services, std::string_view dir) {
    return std::make_unique<WebSite>(services, dir);
}

WebSite::WebSite(const FormatServices& services, std::string_view dir)
    : files_(services.files), clock_(services.clock), console_(services.console), problems_(services.problems),
      options_(services.options), dir_(dir), shownDir_(DosPaths::ShownPath(dir)) {
    // File names are joined straight onto dir_, while shownDir_ keeps the name as it was given.
    // The directory's name must not be empty, as its last character is read here.
    if (dir_.back() != '/' && dir_.back() != '\\') dir_ += '/';
}

WebSite::~WebSite() {
    // What is not finished goes: every file of the site stays as it was.
    if (stageFd_.Valid()) {
        // The removal is handed the open descriptor, so it comes before the close. EndDocument
        // resets stageFd_ once it has done the same, and then nothing is left to do here.
        files_.RemoveOwnTemporary(stageFd_, stagePath_);
        files_.Close(stageFd_);
    }
}

std::string WebSite::Shown(std::string_view name) const { return DosPaths::ShownPath(DosPath(name)); }

// Returns false in every case, so that a caller can add the message and give up in one return
// statement.
bool WebSite::Failed(const std::string& error, FormatFailure& failure) const {
    failure.lines.push_back(std::string(kMessagePrefix) + "the web site " + shownDir_ +
                            " is not written: " + error);
    return false;
}

// An option not given is no failure and leaves `text` as it is. A failed read may leave part of
// the file in `text`, so the caller must stop on false.
bool WebSite::ReadFrame(const std::optional<std::string>& path, const char* option, std::string& text,
                        std::string& error) {
    if (!path) return true;
    const uint16_t code = ReadWhole(*path, text);
    if (code == 0) return true;
    error = std::string("the ") + option + " file " + problems_.Describe(*path, code, {});
    return false;
}

bool WebSite::BeginDocument(FormatFailure& failure) {
    generator_ = std::string("quillbox ") + kProgramVersion;
    site_.generator = generator_;
    site_.title = options_.siteTitle ? std::string_view(*options_.siteTitle) : std::string_view("File areas");
    std::string error;
    if (!ReadFrame(options_.headerPath, "/HEADER", header_, error) ||
        !ReadFrame(options_.footerPath, "/FOOTER", footer_, error))
        return Failed(error, failure);
    site_.header = header_;
    site_.footer = footer_;
    // One reading of the clock serves both the time of the site and the first day that counts as
    // new.
    const DosDate date = clock_.GetDate();
    const DosTime time = clock_.GetTime();
    site_.generated = {date.year, date.month, date.day, time.hour, time.minute, time.second};
    if (options_.urlTemplate) {
        links_ = web::UrlTemplate::Parse(*options_.urlTemplate, error);
        if (!links_) return Failed("/URL: " + error, failure);
        // site_ holds a pointer into links_, so links_ must not be reset or parsed again while
        // site_ is in use.
        site_.links = &*links_;
    }
    if (options_.newDays) {
        site_.newDays = *options_.newDays;
        // Today is itself one of the days: 7 on 10 March gives 4 March as the first, and 1 gives
        // today alone.
        const int32_t today = DayNumber(date.year, date.month, date.day);
        // No DOS date is older than 1980.
        const int32_t firstDay = std::max(today - (*options_.newDays - 1), DayNumber(1980, 1, 1));
        // The date is the high 16 bits of the packed form; the shift drops the time, so the limit
        // is a whole day.
        const uint32_t first = PackDosDateTime(CivilFromDays(firstDay));
        newFiles_.emplace(static_cast<uint16_t>(first >> 16));
    }

    // DIR is made when it is missing (a dry run only says it would be).
    std::string probe;
    HostKind kind;
    // A file name in the directory is located, not the directory itself: the code tells whether
    // the directory is there, and `probe` gets the host path that hostDir_ is cut from.
    uint16_t code = files_.LocateHostFile(DosPath(kStageName), probe, kind);
    if (code == dos::PathNotFound && options_.dryRun) {
        dirMissing_ = true;
    } else if (code == dos::PathNotFound) {
        code = files_.MakeDirectories(dir_);
        if (code == 0) code = files_.LocateHostFile(DosPath(kStageName), probe, kind);
    }
    if (code != 0 && !dirMissing_) return Failed("its directory " + problems_.Describe(dir_, code, {}), failure);
    // Cut after the last slash, which stays, so that names can be joined directly: "/srv/site/"
    // from "/srv/site/.quillbox-pages.qbx".
    if (!dirMissing_) hostDir_ = probe.substr(0, probe.rfind('/') + 1);
    if (!options_.dryRun) {
        const std::string base = hostDir_ + std::string(kStageName);
        const TemporaryNames names = [&](int n) { return base + std::to_string(n); };
        if (code = files_.CreateTemporaryInSeries(names, NewFileAccess::OwnerOnly, stageFd_, stagePath_); code != 0)
            return Failed("its working file " + problems_.Describe(base + "0", code, {}), failure);
    }
    if (!WriteWhole(web::kStyleSheet, web::StyleSheet(), error) || !WriteWhole(web::kScript, web::Script(), error))
        return Failed(error, failure);

    // Unlike a page, this file stays open until EndDocument and grows as the areas are walked.
    // That is why BeginArea marks where each area starts in it.
    json_ = std::make_unique<TextFile>(files_);
    if (!BeginFile(*json_, web::kFilesJson, error)) return Failed(error, failure);
    jsonSink_ = std::make_unique<FileSink>([this](std::string_view b) { json_->Write(b); });
    pageSink_ = std::make_unique<FileSink>([this](std::string_view b) { pageText_.append(b); });
    filesJson_.Begin(*jsonSink_, site_);
    // Set only when everything above has succeeded. After a failure BeginArea, AreaNotRead and
    // EndDocument do nothing, and without a current area AddEntry refuses its entries.
    active_ = true;
    return true;
}

void WebSite::BeginArea(const ListArea& area) {
    current_.reset();
    if (!active_) return;
    // The area before must be settled before the lines below clear the staged pages and move the
    // JSON marks: should it fail now, TakeBack still needs the old marks.
    PlacePending();
    // For a name already seen current_ stays empty, so AddEntry refuses the entries, and EndArea
    // and AbandonArea return at once.
    if (AddArea(area) == nullptr) return;
    current_ = areas_.size() - 1;
    areaError_.clear();
    newOffered_ = 0;
    staged_.clear();
    held_.clear();
    stageEnd_ = 0;
    dryCounts_ = {};
    // Both marks are taken before the area's first byte: the position in the file and the state of
    // the JSON writer have to go back together.
    jsonAreaStart_ = json_->Position();
    jsonMark_ = filesJson_.Position();
    filesJson_.BeginArea(*jsonSink_, siteAreas_.back());
    web::PageFiles& pageFiles = *this;
    // The record count gives only the expected number of pages, and a negative one is taken as 0.
    // EndArea learns the true number, and PlacePending patches the pages where the two differ.
    pages_ = std::make_unique<web::AreaPages>(site_, siteAreas_.back(), pageFiles,
                                              static_cast<uint64_t>(std::max<int32_t>(area.records, 0)));
}

WebSite::AreaEntry* WebSite::AddArea(const ListArea& area) {
    // An area QBX.CF names twice is on the site once.
    if (!areasBegun_.insert(std::string(area.name)).second) return nullptr;
    // areas_ and siteAreas_ grow together, and only here, so one index serves both.
    AreaEntry& a = areas_.emplace_back();
    a.name = area.name;
    a.title = area.title;
    a.base = names_.Assign(area.name);
    siteAreas_.push_back({a.name, a.title, a.base});
    return &a;
}

// The area gets its row in the index though it has no pages in this run; a name already seen adds
// nothing.
void WebSite::AreaNotRead(const ListArea& area) {
    if (!active_) return;
    PlacePending();
    AddArea(area);
}

bool WebSite::AddEntry(const ListEntry& entry) {
    if (!current_) return false;
    web::Entry e;
    e.name = entry.name;
    e.onDisk = entry.onDisk;
    e.size = entry.size;
    e.time = entry.time;
    e.description = entry.description;
    e.lines = entry.lines;
    // Asked before the entry is added, since the JSON file and the list of new files name the page
    // the entry is about to land on. newOffered_ counts only the offers accepted, which is the
    // number TakeBack withdraws.
    const uint32_t page = pages_->NextEntryPage();
    if (newFiles_ && newFiles_->Offer(e, *current_, page)) ++newOffered_;
    filesJson_.Add(*jsonSink_, e, page);
    pages_->Add(e);
    return true;
}

// One buffer serves page after page, so a page must be closed before the next is opened. The name
// is not needed until Close gets it.
web::Sink& WebSite::Open(std::string_view) {
    pageText_.clear();
    staged_.push_back({});
    return *pageSink_;
}

// Runs a replacement dry, so the bytes are compared with the file and nothing is written. An error
// counts as a difference, which sends the page on to PlacePending.
bool WebSite::SameAsFile(std::string_view name, std::string_view bytes) {
    if (dirMissing_) return false;
    TextFile file(files_);
    file.Assign(DosPath(name));
    file.SetTextBuf(kBufferSize);
    file.SetRegularOnly(true);
    // A name that cannot take the page is for PlacePending to name.
    if (file.ReplaceDry() != 0) {
        file.IOResult();
        file.Discard();
        return false;
    }
    file.Write(bytes);
    file.Close();
    return file.IOResult() == 0 && file.Outcome() == ReplaceOutcome::Unchanged;
}

uint16_t WebSite::ReadWhole(const std::string& dosPath, std::string& text) {
    text.clear();
    FileHandle fd;
    uint16_t code = files_.OpenForReading(dosPath, fd);
    int64_t at = 0;
    std::size_t got = 0;
    char chunk[16384];
    // A read may give fewer bytes than asked, so only one that gives none is the end: with full
    // reads 20000 bytes come as 16384, 3616 and 0. After an error `text` keeps what came before
    // it.
    while (code == 0) {
        code = files_.ReadSome(fd, chunk, at, sizeof chunk, got);
        if (code != 0 || got == 0) break;
        text.append(chunk, got);
        at += static_cast<int64_t>(got);
    }
    if (fd.Valid()) files_.Close(fd);
    return code;
}

void WebSite::Close(std::string_view fileName, std::span<const uint64_t> countPlaces) {
    StagedPage& p = staged_.back();
    p.name = fileName;
    p.size = static_cast<int64_t>(pageText_.size());
    p.countPlaces.assign(countPlaces.begin(), countPlaces.end());
    if (options_.dryRun) {
        // A dry run compares each page as it is made, with the count of pages expected.
        std::string error;
        // Counted apart in dryCounts_, so that an area abandoned later adds nothing to the totals.
        // The first error is the one kept.
        if (!WriteWhole(fileName, pageText_, error, dryCounts_) && areaError_.empty()) areaError_ = error;
    } else if (!areaError_.empty()) {
        // The area is not written: its pages need not wait.
    } else if (SameAsFile(fileName, pageText_)) {
        // Compared now, it waits as nothing but its size and hash, should its count of
        // pages need putting right.
        p.where = StagedPage::Where::Unchanged;
        p.hash = std::hash<std::string_view>{}(pageText_);
    } else if (held_.size() + pageText_.size() <= kHeldBytes) {
        // Room for the whole limit is taken at the first page held, so that appending does not
        // copy the waiting pages again. The limit is tested page by page: with 4190000 bytes held,
        // a page of 10000 goes to the working file, but a later one of 3000 is still held.
        if (held_.capacity() < kHeldBytes) held_.reserve(kHeldBytes);
        p.where = StagedPage::Where::Held;
        p.start = static_cast<int64_t>(held_.size());
        held_ += pageText_;
    } else {
        p.where = StagedPage::Where::WorkingFile;
        // Offsets start again at 0 with each area; its pages overwrite those of an area already
        // settled.
        p.start = stageEnd_;
        if (uint16_t failed = files_.WriteAt(stageFd_, pageText_.data(), stageEnd_, pageText_.size()); failed != 0)
            areaError_ = "its working file " + problems_.Describe(stagePath_, failed, {});
        stageEnd_ += p.size;
    }
    pageText_.clear();
}

void WebSite::EndArea() {
    if (!current_) return;
    AreaEntry& a = areas_[*current_];
    // `pages` is the number made and `shown` the number printed on them. Both, and the tally, must
    // be read before pages_ is dropped.
    a.pages = pages_->Finish();
    a.shown = pages_->PagesShown();
    a.tally = pages_->Tally();
    pages_.reset();
    filesJson_.EndArea(*jsonSink_);
    // current_ is kept beside pending_, which lets AbandonArea still take back an area that has
    // ended.
    pending_ = current_;
}

// `area` must be the element of areas_ itself, as its index is worked out from its address. The
// marks used here are those of the latest BeginArea, so no other area can be taken back.
void WebSite::TakeBack(AreaEntry& area) {
    const auto index = static_cast<std::size_t>(&area - &areas_[0]);
    // If the rewind fails, the area's text is still in the JSON file; jsonLost_ then makes
    // EndDocument discard that file.
    if (json_->Rewind(jsonAreaStart_) != 0) jsonLost_ = true;
    filesJson_.Restore(jsonMark_);
    if (newFiles_) newFiles_->Withdraw(index, newOffered_);
    area.written = false;
    staged_.clear();
    held_.clear();
    stageEnd_ = 0;
}

bool WebSite::AbandonArea(FormatFailure&) {
    if (!current_) return true;
    pages_.reset();
    // An area that has ended is still pending; without this its pages would be put in place after
    // all.
    pending_.reset();
    TakeBack(areas_[*current_]);
    current_.reset();
    return true;
}

// An empty answer means that nothing of another kind holds the name. PlacePending asks beforehand;
// BeginFile asks only to put an access-denied code in words.
std::string WebSite::Unwritable(std::string_view name) {
    switch (files_.KindOfName(hostDir_ + std::string(name))) {
        case HostKind::Link: return "it is a symbolic link, and the site's files are written only as files of their own";
        case HostKind::Other: return files_.Cause(DosPath(name), dos::AccessDenied);
        default: return {};
    }
}

// A file that cannot be begun is already discarded here, so the caller has only to pass the error
// on.
bool WebSite::BeginFile(TextFile& file, std::string_view name, std::string& error) {
    file.Assign(DosPath(name));
    file.SetTextBuf(kBufferSize);
    file.SetRegularOnly(true);
    if (dirMissing_)
        file.RewriteNowhere();
    else if (options_.dryRun)
        file.ReplaceDry();
    else
        file.Replace();
    if (uint16_t code = file.IOResult(); code != 0) {
        const std::string why = code == dos::AccessDenied ? Unwritable(name) : std::string();
        error = problems_.Describe(DosPath(name), code, why);
        file.Discard();
        return false;
    }
    return true;
}

void WebSite::Count(const TextFile& file, Counts& counts) const {
    // In a missing directory there is nothing to compare with, so each file counts as a change.
    if (dirMissing_) {
        ++counts.wouldChange;
        return;
    }
    switch (file.Outcome()) {
        case ReplaceOutcome::Replaced: ++counts.written; break;
        case ReplaceOutcome::Unchanged: ++counts.unchanged; break;
        case ReplaceOutcome::WouldChange: ++counts.wouldChange; break;
    }
}

bool WebSite::FinishFile(TextFile& file, std::string_view name, std::string& error, Counts& counts) {
    // Errors and the outcome are read only after the close, so a file that fails there is not
    // counted.
    file.Close();
    if (uint16_t code = file.IOResult(); code != 0) {
        error = problems_.Describe(DosPath(name), code, {});
        file.Discard();
        return false;
    }
    Count(file, counts);
    return true;
}

bool WebSite::WriteWhole(std::string_view name, std::string_view bytes, std::string& error, Counts& counts) {
    TextFile file(files_);
    if (!BeginFile(file, name, error)) return false;
    file.Write(bytes);
    return FinishFile(file, name, error, counts);
}

void WebSite::PlacePending() {
    if (!pending_) return;
    AreaEntry& a = areas_[*pending_];
    // Cleared first, so that the area is settled once, whichever way this ends.
    pending_.reset();
    std::string error = areaError_;
    // Close has already compared the pages of a dry run. With an error the loops below are passed
    // over, and the area is reported and taken back like any other.
    if (options_.dryRun && error.empty()) {
        counts_.written += dryCounts_.written;
        counts_.unchanged += dryCounts_.unchanged;
        counts_.wouldChange += dryCounts_.wouldChange;
        a.written = true;
        return;
    }
    // Every page's name is looked at before the first is put in place, so that one a
    // user has made a link or a directory leaves all of the area's earlier pages.
    for (const StagedPage& p : staged_) {
        if (!error.empty()) break;
        if (std::string why = Unwritable(p.name); !why.empty()) error = problems_.Describe(DosPath(p.name), 0, why);
    }
    // A batch of pages at a time is written and sent towards the disk, and then each is
    // committed and put in place in turn: their commits overlap instead of each waiting
    // for its own. A page that fails ends the area there, as one written after another
    // would: the pages before it are in place, the others stay as they were.
    std::vector<std::unique_ptr<TextFile>> batch;
    // 70 pages, for example, go in batches of 32, 32 and 6.
    for (std::size_t first = 0; first < staged_.size() && error.empty(); first += kPagesAtOnce) {
        const std::size_t end = std::min(staged_.size(), first + kPagesAtOnce);
        batch.clear();
        // Kept apart from `error`: a page that cannot be prepared ends the filling, but those
        // already in the batch come before it and are still put in place. Only then does it become
        // the area's error.
        std::string failed;
        for (std::size_t i = first; i < end; ++i) {
            const StagedPage& p = staged_[i];
            const auto size = static_cast<std::size_t>(p.size);
            if (p.where == StagedPage::Where::Unchanged) {
                // With the right count printed, the file can stay untouched. Otherwise its text,
                // which was not kept, has to be read back and patched.
                if (a.pages == a.shown) {
                    ++counts_.unchanged;
                    continue;
                }
                // The page is its file's bytes, so long as no one has changed them since.
                if (ReadWhole(DosPath(p.name), pageText_) != 0 || pageText_.size() != size ||
                    std::hash<std::string_view>{}(pageText_) != p.hash) {
                    failed = problems_.Describe(DosPath(p.name), 0, "it changed while the site was written");
                    break;
                }
            } else if (p.where == StagedPage::Where::Held) {
                pageText_.assign(held_, static_cast<std::size_t>(p.start), size);
            } else {
                pageText_.resize(size);
                if (uint16_t code = files_.ReadAt(stageFd_, pageText_.data(), p.start, size); code != 0) {
                    failed = "its working file " + problems_.Describe(stagePath_, code, {});
                    break;
                }
            }
            // The area had another number of pages than its record count gave.
            if (a.pages != a.shown) web::PatchPageCount(pageText_, p.countPlaces, a.pages);
            auto file = std::make_unique<TextFile>(files_);
            if (!BeginFile(*file, p.name, failed)) break;
            file->Write(pageText_);
            file->StartWriteback();
            batch.push_back(std::move(file));
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (error.empty())
                FinishFile(*batch[i], staged_[first + i].name, error, counts_);
            else
                batch[i]->Discard();
        }
        if (error.empty()) error = failed;
    }
    pageText_.clear();
    pageText_.shrink_to_fit();
    held_.clear();
    if (error.empty()) {
        a.written = true;
        staged_.clear();
        stageEnd_ = 0;
        return;
    }
    // The area is also cut out of the JSON file and the list of new files, so that neither names
    // entries of an area that is marked as not written.
    ++counts_.failed;
    problems_.ReportText(CountedString(a.name), "its web page " + error + "; it is marked on the site's index");
    TakeBack(a);
}

void WebSite::RemoveStalePages() {
    if (dirMissing_) return;
    // The names are gathered before any is removed, so that the directory does not change while it
    // is being listed.
    std::vector<std::string> names;
    files_.ListNames(hostDir_, [&](const char* name) {
        if (web::IsPageFileName(name) && name != web::kIndexPage) names.emplace_back(name);
    });
    std::sort(names.begin(), names.end());
    std::string start(kMarkSearched, '\0');
    for (const std::string& name : names) {
        // Without a list of new files in this run, the page left by an earlier one goes through
        // the tests below like the rest.
        if (name == web::kNewFilesPage && newFiles_) continue;
        const std::size_t dash = name.find('-');
        // "games-3.html" gives base "games" and page 3, "games.html" the same base and page 1; the
        // 5 is the length of the ending. If the area now has two pages, page 3 is stale.
        const std::string base = name.substr(0, std::min(dash, name.size() - 5));
        const uint32_t page = dash == std::string::npos ? 1 : static_cast<uint32_t>(std::stoul(name.substr(dash + 1)));
        const auto area = std::find_if(areas_.begin(), areas_.end(), [&](const AreaEntry& a) { return a.base == base; });
        // An area not written keeps every page it had; one written those it has now.
        if (area != areas_.end() && (!area->written || page <= area->pages)) continue;
        FileHandle fd;
        // The name alone is not enough to remove a file: its first bytes must carry the generator
        // mark, so a page someone else put there stays. One that cannot be opened or read stays
        // too.
        if (files_.OpenOwnForReading(hostDir_ + name, fd) != 0) continue;
        std::size_t got = 0;
        const uint16_t code = files_.ReadSome(fd, start.data(), 0, start.size(), got);
        files_.Close(fd);
        if (code != 0 || !web::CarriesGeneratorMark(std::string_view(start.data(), got))) continue;
        // A dry run counts the page without removing it; a removal that fails is not counted.
        if (options_.dryRun || files_.RemoveName(hostDir_ + name) == 0) ++counts_.removed;
    }
}

bool WebSite::EndDocument(FormatFailure& failure) {
    if (!active_) return true;
    active_ = false;
    PlacePending();
    std::string error;
    // Ended only after PlacePending, which may still cut the last area out of the file.
    filesJson_.End(*jsonSink_);
    if (jsonLost_) {
        json_->Discard();
        return Failed(Shown(web::kFilesJson) + ": an area taken back could not be taken out of it", failure);
    }
    if (!FinishFile(*json_, web::kFilesJson, error, counts_)) return Failed(error, failure);
    if (newFiles_) {
        web::StringSink page;
        newFiles_->Render(page, site_, siteAreas_);
        if (!WriteWhole(web::kNewFilesPage, page.text, error)) return Failed(error, failure);
    }
    // Runs when the last area is settled, because its tests use each area's outcome and number of
    // pages.
    RemoveStalePages();
    std::vector<web::AreaSummary> summaries;
    summaries.reserve(areas_.size());
    for (std::size_t i = 0; i < areas_.size(); ++i) {
        const AreaEntry& a = areas_[i];
        // An area not written in this run may still have its first page from an earlier one; the
        // index is told so.
        const bool kept = !a.written && !dirMissing_ &&
                          files_.KindOfName(hostDir_ + web::PageFileName(a.base, 1)) == HostKind::Regular;
        summaries.push_back({siteAreas_[i], a.tally, a.written, kept});
    }
    {
        web::StringSink index;
        web::RenderIndex(index, site_, summaries);
        if (!WriteWhole(web::kIndexPage, index.text, error)) return Failed(error, failure);
    }
    // A dry run has no working file. After a failed return above, the destructor removes it
    // instead.
    if (stageFd_.Valid()) {
        files_.RemoveOwnTemporary(stageFd_, stagePath_);
        files_.Close(stageFd_);
        stageFd_ = FileHandle();
    }
    std::string line = "web site " + shownDir_ + ": ";
    if (dirMissing_) {
        line += "its directory would be made, " + Plural(counts_.wouldChange, "file", "files") + " written";
    } else if (options_.dryRun) {
        line += Plural(counts_.wouldChange, "file", "files") + " would change, " +
                std::to_string(counts_.unchanged) + " unchanged";
        if (counts_.removed != 0) line += ", " + Plural(counts_.removed, "stale page", "stale pages") + " would be removed";
    } else {
        line += Plural(counts_.written, "file", "files") + " written, " + std::to_string(counts_.unchanged) +
                " unchanged";
        if (counts_.removed != 0) line += ", " + Plural(counts_.removed, "stale page", "stale pages") + " removed";
    }
    if (counts_.failed != 0) line += ", " + Plural(counts_.failed, "area", "areas") + " not written";
    console_.Notice(line);
    return true;
}

}  // namespace qbx
