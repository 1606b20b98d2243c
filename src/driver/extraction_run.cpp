#include "driver/extraction_run.h"

#include <algorithm>
#include <optional>
#include <string>

#include "bbsconfig/string_helpers.h"
#include "driver/advice.h"
#include "platform/files/dos_errors.h"
#include "platform/terminal/key_decoder.h"
#include "driver/program_end.h"

namespace qbx {

std::optional<FoundArea> ExtractionRun::FindArea(const CountedString& name) {
    areas_.RefreshAreaList(FileAreas);
    for (int tries = 1;; ++tries) {
        const uint16_t position = areas_.FindNamedPosition(name, FileAreas);
        const AreaRecord* a = position != 0 ? areas_.AreaAt(position, FileAreas) : nullptr;
        if (a == nullptr) return std::nullopt;
        // A record renamed in place within the time stamp's two seconds is told by its
        // name: the list is loaded again, once.
        if (CompareText(a->Name(), name) == SortsEqual || tries == 2) return FoundArea{position, *a};
        areas_.ReloadAreaList(FileAreas);
    }
}

std::unique_ptr<ListFile> ExtractionRun::OpenList(const CountedString& fileName, uint16_t& code) {
    auto list = std::make_unique<ListFile>(dos_, style_);
    code = list->Open(fileName, std::min<uint32_t>(heap_.LargestFreeBlock(), 65520), dryRun_);
    if (code != 0) list.reset();
    return list;
}

void ExtractionRun::KeyboardCheck() {
    if (!keys_.KeyPressed()) return;
    const uint8_t k = keys_.ReadKey();
    // An extended key's scan code is read with it: Alt+] has 1Bh, the code of Esc.
    if (k == 0)
        keys_.ReadKey();
    else if (k == key::Esc)
        QuitDialog();
}

bool ExtractionRun::Abandon(std::span<ListFormat* const> run, AreaResult& result) {
    for (ListFormat* format : run) {
        if (format->AbandonArea(result.abandon)) continue;
        result.status = AreaResult::Status::AbandonFailed;
        return false;
    }
    return true;
}

AreaResult ExtractionRun::ExtractArea(const FoundArea& area, AreaOutputs outputs, const AreaProgress& progress) {
    AreaResult result;
    result.runTallies.resize(outputs.run.size());
    const CountedString name = area.Name(), title = area.Title(), filesPath = area.FilesPath();
    const int32_t records = directory_.FileListRecordCount();
    screens_.Area().totalRecords = records;
    const ListArea listed{name.View(), title.View(), records};
    ListFile* list = outputs.list.get();
    if (list != nullptr) list->Format().BeginArea(listed);
    for (ListFormat* format : outputs.run) format->BeginArea(listed);

    // Every format is told of the entry right in the walk, so that the walk's frame is
    // the only one above the lookup's when its system calls return.
    auto feed = [&](ListFormat& format, FormatTally& tally, const ListEntry& e) {
        if (!format.Lists(e))
            ++tally.leftOut;
        else if (format.AddEntry(e))
            ++tally.added;
    };
    walking_ = list;
    try {
        directory_.WalkFileList(
            directory_.FileListRoot(), kWalk,
            [&](int32_t, const uint8_t* bytes) {
                std::copy_n(bytes, FileEntry::Size, entry_.Bytes.begin());
                ++result.entries;
                if (screenShown_) {
                    screens_.ShowProgress(static_cast<int32_t>(result.entries));
                    screens_.ShowClock();
                    screens_.ShowStatus("Processing file description");
                }
                KeyboardCheck();
                const ListEntry& e = maker_.Make(entry_, filesPath.View());
                result.missing += e.onDisk ? 0 : 1;
                if (list != nullptr) feed(list->Format(), result.listTally, e);
                for (std::size_t i = 0; i < outputs.run.size(); ++i) feed(*outputs.run[i], result.runTallies[i], e);
                KeyboardCheck();
            },
            [this] {
                if (screenShown_) screens_.ShowStatus("Seeking head of file list");
            });
    } catch (const LookupFailure& failure) {
        // Whether the file is on disk cannot be told: nothing of the area is written.
        walking_ = nullptr;
        directory_.CloseFileDirectory();
        if (list != nullptr) list->Discard();
        result.status = AreaResult::Status::LookupFailed;
        result.lookup = failure;
        Abandon(outputs.run, result);
        return result;
    }
    walking_ = nullptr;
    screens_.ShowProgress(records);
    directory_.CloseFileDirectory();
    if (!progress.finishing.empty()) screens_.ShowStatus(std::string_view(progress.finishing));
    if (list != nullptr) list->Format().EndArea();
    for (ListFormat* format : outputs.run) format->EndArea();
    // A list that could not be written whole (a full disk, a write error) is this
    // area's problem: the previous list stays, and no document keeps the area.
    if (list != nullptr) {
        if (uint16_t code = list->Finish(); code != 0) {
            list->Discard();
            result.status = AreaResult::Status::ListFailed;
            result.listCode = code;
            Abandon(outputs.run, result);
            // The list's name and where it went stay for the message.
            result.list = std::move(outputs.list);
            return result;
        }
    }
    result.list = std::move(outputs.list);
    return result;
}

void ExtractionRun::OutputFailed(ListFile& list, uint16_t code) {
    TextFile& out = list.File();
    std::string where = out.Name();
    if (!out.TargetPath().empty() && out.TargetPath() != where) where += " (" + out.TargetPath() + ")";
    where += ": ";
    where += out.Cause(code);
    if (out.UnderTemporaryName()) where += "; the previous list is kept";
    list.Discard();
    console_.ErrorMessage("Error creating file");
    console_.ErrorMessage(std::string(kMessagePrefix) + where);
    if (code == dos::TooManyOpenFiles) console_.ErrorMessage(kOpenFileLimitAdvice);
    // The run ends as the operator asked, with a list not written.
    Halt(3);
}

void ExtractionRun::QuitDialog() {
    // The question stands where it always has, at the start of row 11, not on the
    // message row; messages go there again once it is answered, also when the
    // answer ends the run.
    struct MessageRowAside {
        Console& console;
        std::optional<MessageRow> row = console.CurrentMessageRow();
        ~MessageRowAside() { console.SetMessageRow(row); }
    } aside{console_};
    console_.SetMessageRow(std::nullopt);
    console_.GotoXY(1, 11);
    console_.Message("Quit, Save and quit or Continue ?");
    // The cursor shows that a key is awaited.
    console_.Video().SetCursorVisible(true);
    for (;;) {
        console_.Flush();
        uint8_t k = ReadPlainKey(keys_);
        if (k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 0x20);
        if (k == 'Q') {
            // Nothing of the list is kept: the previous one stays as it was.
            if (walking_ != nullptr) walking_->Discard();
            config_.CloseBbsFiles();
            Halt(0);
        }
        if (k == 'S') {
            // The operator asked for the list as far as it is written.
            if (walking_ != nullptr) {
                if (uint16_t code = walking_->Finish(); code != 0) {
                    config_.CloseBbsFiles();
                    OutputFailed(*walking_, code);
                }
            }
            config_.CloseBbsFiles();
            Halt(0);
        }
        if (k == 0x0D) {
            console_.Video().SetCursorVisible(false);
            console_.GotoXY(1, 11);
            console_.ClrEol();
            return;
        }
    }
}

}  // namespace qbx
