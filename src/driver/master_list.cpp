#include "driver/master_list.h"

#include <vector>

#include "platform/dos_errors.h"

namespace qbx {
namespace {

constexpr const char* kUnnamed = "QBXALL.$$$";  // where a list for standard output waits

}  // namespace

int32_t DayNumber(int32_t year, uint32_t month, uint32_t day) {
    // Days from civil: March-based years so that the leap day ends a year.
    year -= month <= 2 ? 1 : 0;
    const int32_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<uint32_t>(year - era * 400);
    const uint32_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int32_t>(doe) - 719468;
}

MasterList::~MasterList() {
    // A list not finished is dropped: the previous one stays.
    if (active_) list_.Discard();
}

uint16_t MasterList::Check(std::string& error) {
    uint16_t code = list_.IOResult();
    if (code != 0) error = name_ + ": " + list_.Cause(code);
    return code;
}

bool MasterList::Begin(const Options& options, std::string& error) {
    if (!options.allPath) return true;
    name_ = *options.allPath;
    footer_ = options.footerPath;
    toStandardOutput_ = name_ == "-";
    if (options.newDays) {
        DosDate today = clock_.GetDate();
        cutoffDay_ = DayNumber(today.year, today.month, today.day) - (*options.newDays - 1);
    }
    list_.SetTextBuf(65520);
    if (toStandardOutput_) {
        list_.RewriteUnnamed(kUnnamed);
    } else {
        list_.Assign(name_);
        list_.Replace();
        underTemporaryName_ = list_.UnderTemporaryName();
    }
    if (uint16_t code = list_.IOResult(); code != 0) {
        error = (toStandardOutput_ ? std::string("a working file for standard output (") + kUnnamed + ")" : name_) +
                ": " + list_.Cause(code);
        list_.Discard();
        return false;
    }
    active_ = true;
    if (options.headerPath && Copy(*options.headerPath, error) != 0) {
        list_.Discard();
        active_ = false;
        return false;
    }
    // The footer must be there to be copied at the end: better told now than after
    // every list is written.
    if (footer_) {
        int fd = -1;
        if (uint16_t code = files_.OpenForReading(*footer_, fd); code != 0) {
            error = *footer_ + ": " + files_.Cause(*footer_, code);
            list_.Discard();
            active_ = false;
            return false;
        }
        files_.Close(fd);
    }
    return true;
}

uint16_t MasterList::Copy(const std::string& path, std::string& error) {
    int fd = -1;
    uint16_t code = files_.OpenForReading(path, fd);
    if (code != 0) {
        error = path + ": " + files_.Cause(path, code);
        return code;
    }
    std::vector<char> chunk(65536);
    int64_t at = 0;
    for (;;) {
        std::size_t got = 0;
        code = files_.ReadSome(fd, chunk.data(), at, chunk.size(), got);
        if (code != 0 || got == 0) break;
        list_.Write(std::string_view(chunk.data(), got));
        at += static_cast<int64_t>(got);
    }
    files_.Close(fd);
    if (code != 0) {
        error = path + ": " + files_.Cause(path, code);
        return code;
    }
    return Check(error);
}

void MasterList::BeginArea(const CountedString& name, const CountedString& title) {
    if (!active_) return;
    heading_.assign(name.View());
    if (!title.Empty()) heading_.append(" - ").append(title.View());
    areaHasEntries_ = false;
    headingDue_ = true;
    // Without /NEW every area the run writes is listed, empty or not.
    if (!cutoffDay_) Heading();
}

void MasterList::Heading() {
    headingDue_ = false;
    ++areas_;
    list_.WriteLn(heading_);
    list_.WriteLn(std::string(std::min<std::size_t>(heading_.size(), 79), '-'));
}

bool MasterList::Keeps(bool onDisk, uint32_t packedTime) const {
    if (!active_) return false;
    if (!cutoffDay_) return true;
    if (!onDisk) return false;
    const uint32_t date = packedTime >> 16;
    return DayNumber(static_cast<int32_t>(1980 + (date >> 9)), (date >> 5) & 0x0F, date & 0x1F) >= *cutoffDay_;
}

void MasterList::AddEntry(std::string_view text) {
    if (headingDue_) Heading();
    areaHasEntries_ = true;
    ++files_count_;
    list_.Write(text);
}

void MasterList::EndArea() {
    if (!active_ || headingDue_) return;
    list_.WriteLn();
}

uint16_t MasterList::Finish(std::string& error) {
    if (!active_) return 0;
    list_.WriteLn(std::to_string(files_count_) + (files_count_ == 1 ? " file in " : " files in ") +
                  std::to_string(areas_) + (areas_ == 1 ? " area" : " areas"));
    if (footer_) {
        if (uint16_t code = Copy(*footer_, error); code != 0) return code;
    }
    if (uint16_t code = Check(error); code != 0) return code;
    if (toStandardOutput_) {
        bool toOutput = false;
        uint16_t code = list_.CopyTo(out_, toOutput);
        list_.Discard();
        active_ = false;
        if (code == 0) return 0;
        if (!toOutput)
            error = std::string("the master list's working file: ") + DosErrorText(code);
        else
            error = std::string("the master list could not be written to standard output: ") +
                    (code == dos::InvalidHandle ? "it is closed" : DosErrorText(code));
        return code;
    }
    list_.Close();
    active_ = false;
    if (uint16_t code = Check(error); code != 0) {
        if (underTemporaryName_) error += "; the previous master list is kept";
        list_.Discard();
        return code;
    }
    return 0;
}

}  // namespace qbx
