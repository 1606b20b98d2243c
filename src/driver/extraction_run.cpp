#include "driver/extraction_run.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/terminal/key_decoder.h"
#include "driver/program_end.h"

namespace qbx {

uint16_t ExtractionRun::FindAreaPath(const CountedString& name) {
    areas_.ReloadAreaList(FileAreas);
    const uint16_t position = areas_.FindNamedPosition(name, FileAreas);
    const AreaRecord* a = position != 0 ? areas_.AreaAt(position, FileAreas) : nullptr;
    if (a == nullptr) return 0;
    state_.FilesPath = a->FilesPath();
    state_.FilesPath.CutTo(67);
    state_.DirTitle = a->Title();
    state_.DirName = a->Name();
    return position;
}

uint16_t ExtractionRun::OpenOutput(const CountedString& fileName) {
    state_.OutputFile.Assign(fileName.View());
    state_.OutputBufferSize = static_cast<uint16_t>(std::min<uint32_t>(heap_.LargestFreeBlock(), 65520));
    state_.OutputFile.SetTextBuf(state_.OutputBufferSize);
    if (writesLists_)
        state_.OutputFile.Replace();
    else
        state_.OutputFile.RewriteNowhere();
    return state_.OutputFile.IOResult();
}

void ExtractionRun::ReleaseOutputBuffer() { state_.OutputBufferSize = 0; }

void ExtractionRun::WriteListHeader() {
    if (style_ != ListStyle::Classic) return;
    state_.OutputFile.Write("This is a FILES.BBS of the directory ");
    state_.OutputFile.WriteLn(directory_.DirectoryName.View());
    state_.OutputFile.WriteLn();
}

void ExtractionRun::WriteTrailer() {
    if (style_ != ListStyle::Classic) return;
    state_.OutputFile.Write(std::to_string(state_.FileCount));
    state_.OutputFile.WriteLn(" files processed.");
}

uint16_t ExtractionRun::FinishOutput() {
    state_.OutputFile.Flush();
    state_.OutputFile.Close();
    return state_.OutputFile.IOResult();
}

void ExtractionRun::DiscardOutput() { state_.OutputFile.Discard(); }

void ExtractionRun::KeyboardCheck() {
    if (!state_.EscapeCheck && !keys_.KeyPressed()) return;
    const uint8_t k = keys_.ReadKey();
    // An extended key's scan code is read with it: Alt+] has 1Bh, the code of Esc.
    if (k == 0)
        keys_.ReadKey();
    else if (k == key::Esc)
        QuitDialog();
}

void ExtractionRun::WalkDirectory(int32_t root) {
    // An entry is written right in the walk, so that the walk's frame is the only one
    // above the writer's when its system calls return.
    directory_.WalkFileList(
        root, kWalk,
        [this](int32_t, const uint8_t* bytes) {
            std::copy_n(bytes, FileEntry::Size, entry_.Bytes.begin());
            state_.EntryBuffer = entry_.Bytes;
            ++state_.FileCount;
            if (screenShown_) {
                screens_.ShowProgress(static_cast<int32_t>(state_.FileCount));
                screens_.ShowClock();
                screens_.ShowStatus("Processing file description");
            }
            KeyboardCheck();
            writer_.WriteEntry(entry_);
            KeyboardCheck();
        },
        [this] {
            if (screenShown_) screens_.ShowStatus("Seeking head of file list");
        });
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
            DiscardOutput();
            config_.CloseBbsFiles();
            Halt(0);
        }
        if (k == 'S') {
            // The operator asked for the list as far as it is written.
            if (uint16_t code = FinishOutput(); code != 0) {
                config_.CloseBbsFiles();
                writer_.OutputFailed(code);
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
