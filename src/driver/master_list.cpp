#include "driver/master_list.h"

#include <cstdio>
#include <vector>

#include "driver/advice.h"
#include "driver/list_styles.h"
#include "platform/terminal/console.h"
#include "platform/files/dos_errors.h"
#include "platform/runtime/dos_time.h"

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

bool MasterList::BeginDocument(FormatFailure& failure) {
    std::string error;
    if (Begin(error)) return true;
    // A header or footer that cannot be read is named alone: the list itself could be
    // made.
    if (!inputFailed_) failure.lines.push_back(std::string(kMessagePrefix) + "couldn't create the master list " + name_);
    failure.lines.push_back(std::string(kMessagePrefix) + error);
    return false;
}

void MasterList::Failed(const std::string& error, FormatFailure& failure) const {
    if (!inputFailed_) failure.lines.emplace_back("Error creating file");
    failure.lines.push_back(std::string(kMessagePrefix) + error);
}

bool MasterList::Begin(std::string& error) {
    if (!options_.allPath) return true;
    name_ = *options_.allPath;
    footer_ = options_.footerPath;
    toStandardOutput_ = name_ == "-";
    if (options_.newDays) {
        todayDate_ = clock_.GetDate();
        today_ = DayNumber(todayDate_.year, todayDate_.month, todayDate_.day);
        cutoffDay_ = today_ - (*options_.newDays - 1);
    }
    layout_ = MakeListFormat(options_.MasterStyle(), sink_);
    list_.SetTextBuf(65520);
    // A dry run makes no file: the list for standard output waits in memory, and one
    // for a file is only compared with it.
    if (toStandardOutput_ && options_.dryRun) {
        list_.RewriteInMemory();
    } else if (toStandardOutput_) {
        list_.RewriteUnnamed(kUnnamed);
    } else {
        list_.Assign(name_);
        if (options_.dryRun)
            list_.ReplaceDry();
        else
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
    if (options_.headerPath && Copy(*options_.headerPath, "/HEADER", error) != 0) {
        list_.Discard();
        active_ = false;
        return false;
    }
    // The footer must be there to be copied at the end: better told now than after
    // every list is written.
    if (footer_) {
        FileHandle fd;
        if (uint16_t code = files_.OpenForReading(*footer_, fd); code != 0) {
            InputFailed(*footer_, "/FOOTER", code, error);
            list_.Discard();
            active_ = false;
            return false;
        }
        files_.Close(fd);
    }
    return true;
}

void MasterList::InputFailed(const std::string& path, const char* option, uint16_t code, std::string& error) {
    inputFailed_ = true;
    std::string host = files_.DescribeHostPath(path);
    error = std::string("the ") + option + " file " + path + (host != path ? " (" + host + ")" : "") +
            " cannot be read: " + files_.Cause(path, code);
}

uint16_t MasterList::Copy(const std::string& path, const char* option, std::string& error) {
    FileHandle fd;
    uint16_t code = files_.OpenForReading(path, fd);
    if (code != 0) {
        InputFailed(path, option, code, error);
        return code;
    }
    // Copied as lines: each ends with CR LF in the list, whether it ended with CR LF,
    // LF or CR in the file, or with the file itself; a Ctrl-Z ends the text.
    std::vector<char> chunk(65536);
    std::string lines;
    int64_t at = 0;
    bool afterCr = false, inLine = false, ended = false;
    while (!ended) {
        std::size_t got = 0;
        code = files_.ReadSome(fd, chunk.data(), at, chunk.size(), got);
        if (code != 0 || got == 0) break;
        at += static_cast<int64_t>(got);
        lines.clear();
        for (std::size_t i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (c == 0x1A) {
                ended = true;
                break;
            }
            const bool lfOfCrLf = afterCr && c == '\n';
            afterCr = c == '\r';
            if (lfOfCrLf) continue;
            if (c == '\r' || c == '\n') {
                lines += "\r\n";
                inLine = false;
            } else {
                lines += c;
                inLine = true;
            }
        }
        list_.Write(lines);
    }
    files_.Close(fd);
    if (code != 0) {
        InputFailed(path, option, code, error);
        return code;
    }
    if (inLine) list_.WriteLn();
    return Check(error);
}

void MasterList::BeginArea(const ListArea& area) {
    if (!active_) return;
    areaListed_ = !areasBegun_.insert(std::string(area.name)).second;
    headingDue_ = false;
    if (areaListed_) return;
    areaName_ = area.name;
    areaStart_ = list_.Position();
    filesBefore_ = files_count_;
    futureBefore_ = future_;
    areasBefore_ = areas_;
    heading_.assign(area.name);
    if (!area.title.empty()) heading_.append(" - ").append(area.title);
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

bool MasterList::Keeps(bool onDisk, uint32_t packedTime) {
    if (!active_ || areaListed_) return false;
    if (!cutoffDay_) return true;
    if (!onDisk) return false;
    const DosDateTime date = UnpackDosDateTime(packedTime);
    const int32_t day = DayNumber(date.year, static_cast<uint32_t>(date.month), static_cast<uint32_t>(date.day));
    // From the start of the first of the days to the end of today: a later date is a
    // clock gone wrong, not a new file.
    if (day > today_) {
        ++future_;
        return false;
    }
    return day >= *cutoffDay_;
}

std::string MasterList::Note() const {
    if (future_ == 0) return {};
    char today[16];
    std::snprintf(today, sizeof today, "%02u-%02u-%04u", static_cast<unsigned>(todayDate_.month),
                  static_cast<unsigned>(todayDate_.day), static_cast<unsigned>(todayDate_.year));
    return "quillbox: " + std::to_string(future_) + (future_ == 1 ? " file is" : " files are") +
           " dated in the future (after today, " + today + ") and not counted as new";
}

bool MasterList::AddEntry(const ListEntry& entry) {
    if (!Keeps(entry.onDisk, entry.time)) return false;
    if (headingDue_) Heading();
    ++files_count_;
    layout_->AddEntry(entry);
    return true;
}

void MasterList::EndArea() {
    if (!active_ || headingDue_ || areaListed_) return;
    list_.WriteLn();
}

bool MasterList::AbandonArea(FormatFailure& failure) {
    // An area listed before has nothing here to take back.
    if (!active_ || areaListed_) return true;
    areasBegun_.erase(areaName_);
    headingDue_ = false;
    files_count_ = filesBefore_;
    future_ = futureBefore_;
    areas_ = areasBefore_;
    if (list_.Rewind(areaStart_) == 0) return true;
    std::string error;
    Check(error);
    Failed(error, failure);
    return false;
}

bool MasterList::EndDocument(FormatFailure& failure) {
    std::string error;
    if (Finish(error) == 0) return true;
    Failed(error, failure);
    return false;
}

uint16_t MasterList::Finish(std::string& error) {
    if (!active_) return 0;
    list_.WriteLn(std::to_string(files_count_) + (files_count_ == 1 ? " file in " : " files in ") +
                  std::to_string(areas_) + (areas_ == 1 ? " area" : " areas"));
    if (footer_) {
        if (uint16_t code = Copy(*footer_, "/FOOTER", error); code != 0) return code;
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
