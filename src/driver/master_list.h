#pragma once
// The master list (/ALL): every area a run writes, its entries in the run's layout
// (or /ALLSTYLE's) — an optional header file, then per area a line with its name and
// title and a rule line, its entries, an empty line; last a totals line ("N files in
// M areas") and an optional footer file. With /NEW it keeps only the files dated
// within the last days of the program's clock, and only the areas that have any. It
// is written like every list, under a temporary name, and takes its place only when
// complete; "-" sends it to standard output, whole, once it is complete.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "driver/list_format.h"
#include "driver/options.h"
#include "driver/text_file_sink.h"
#include "platform/runtime/counted_string.h"
#include "platform/runtime/dos_clock.h"
#include "platform/files/dos_files.h"
#include "platform/files/output_stream.h"
#include "platform/files/text_file.h"

namespace qbx {

class MasterList final : public ListFormat {
public:
    MasterList(DosFiles& files, DosClock& clock, OutputStream& out, const Options& options)
        : files_(files), clock_(clock), out_(out), options_(options), list_(files) {}
    ~MasterList() override;
    MasterList(const MasterList&) = delete;
    MasterList& operator=(const MasterList&) = delete;

    // Opens the list and copies the header; what could not be done is named (the file
    // and the cause).
    bool BeginDocument(FormatFailure& failure) override;
    // An area's section: its heading is written before its first entry (with /NEW,
    // an area without new files has none). An area the list holds already is not
    // listed again (QBX.CF may write it to two lists).
    void BeginArea(const ListArea& area) override;
    bool Lists(const ListEntry& entry) const override { return layout_ == nullptr || layout_->Lists(entry); }
    // In the list's layout, counted as one file, when the list keeps a file of its date.
    bool AddEntry(const ListEntry& entry) override;
    void EndArea() override;
    // Takes back the area's section (the area's list was not written); a device cannot
    // take back what it was given.
    bool AbandonArea(FormatFailure& failure) override;
    // The totals line and the footer; then the list takes its place (or goes to
    // standard output).
    bool EndDocument(FormatFailure& failure) override;
    // With /NEW and files dated after today: a warning that says how many.
    std::string Note() const override;

    // For messages: the list's name as given.
    const std::string& Name() const { return name_; }
    // The list goes to a file (not standard output); once finished, how it took its
    // place there (or, in a dry run, would).
    bool ToFile() const { return !name_.empty() && !toStandardOutput_; }
    const TextFile& List() const { return list_; }
    // The entries the list holds so far.
    uint64_t Files() const { return files_count_; }

private:
    bool Begin(std::string& error);
    uint16_t Finish(std::string& error);
    // Whether an entry of this file's date belongs in the list. With /NEW a file dated
    // after today is not new; such files are counted.
    bool Keeps(bool onDisk, uint32_t packedTime);
    // What a failure after the list was begun says.
    void Failed(const std::string& error, FormatFailure& failure) const;
    void Heading();
    // Copies the /HEADER or /FOOTER file (`option`) into the list.
    uint16_t Copy(const std::string& path, const char* option, std::string& error);
    // `error` for a header or footer file that cannot be read.
    void InputFailed(const std::string& path, const char* option, uint16_t code, std::string& error);
    uint16_t Check(std::string& error);

    DosFiles& files_;
    DosClock& clock_;
    OutputStream& out_;
    const Options& options_;
    TextFile list_;
    TextFileSink sink_{list_};
    std::unique_ptr<ListFormat> layout_;  // the entries' layout
    bool active_ = false;
    bool inputFailed_ = false;  // the last failure was of the header or footer file
    bool toStandardOutput_ = false;
    bool underTemporaryName_ = false;  // a file replaced, not a device written in place
    std::string name_;
    std::optional<std::string> footer_;
    std::optional<int32_t> cutoffDay_;  // the first day kept, with /NEW
    int32_t today_ = 0;                 // the last one
    DosDate todayDate_{};
    uint64_t future_ = 0;               // files dated after today
    std::string heading_;               // the area's heading, until it is written
    bool headingDue_ = false;
    int64_t areaStart_ = 0;             // where the area's section began, and the counts then
    uint64_t filesBefore_ = 0;
    uint64_t futureBefore_ = 0;
    uint32_t areasBefore_ = 0;
    bool areaListed_ = false;  // the area being written was listed before
    std::unordered_set<std::string> areasBegun_;
    std::string areaName_;  // the area being written
    uint64_t files_count_ = 0;
    uint32_t areas_ = 0;
};

// Days since 1 January 1970 of a date (the proleptic Gregorian calendar).
int32_t DayNumber(int32_t year, uint32_t month, uint32_t day);

}  // namespace qbx
