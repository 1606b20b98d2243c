#include "driver/command_file_builder.h"

#include "platform/dos_errors.h"
#include "platform/program_exit.h"

namespace qbx {

bool CommandFileBuilder::OpenCommandFile() {
    TextFile& out = state_.OutputFile;
    out.SetTextBuf(128);
    // Either way the new command file takes the old one's place only once it is
    // complete: appending starts from a copy of its present text.
    if (!files_.FileExists(kCommandFileName)) {
        out.Assign(kCommandFileName);
        return out.Replace() == 0;
    }
    for (;;) {
        console_.SetTextAttr(0x04);
        console_.Prompt("(R)ewrite or (A)ppend your QBX.Cf?");
        uint8_t k = ReadPlainKey(keys_);
        if (k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 0x20);
        // Enter, Backspace or Esc would show as a glyph: only the line ends.
        const bool printable = k >= 0x20 && k < 0x7F;
        console_.Message(printable ? std::string(1, static_cast<char>(k)) : std::string());
        out.Assign(kCommandFileName);
        if (k == 'R') return out.Replace() == 0;
        if (k == 'A') return out.ReplaceAppending() == 0;
    }
}

void CommandFileBuilder::ShowPickScreen(const CountedString& last) {
    console_.GotoXY(18, 7);
    console_.SetTextAttr(0x03);
    console_.Write("Select the directories which you want processed.");
    console_.GotoXY(18, 9);
    console_.Write("Select ");
    console_.SetTextAttr(0x0B);
    console_.Write("Quit");
    console_.SetTextAttr(0x03);
    console_.Write(" when finished adding dirs.");
    console_.GotoXY(18, 15);
    console_.SetTextAttr(0x0E);
    console_.Write("Last dir picked: ");
    console_.SetTextAttr(0x0B);
    console_.ClrEol();
    console_.Write(last.View());
    console_.TextColor(15);
}

[[noreturn]] void CommandFileBuilder::Failed(uint16_t code) {
    state_.OutputFile.Discard();
    console_.ErrorMessage("Error creating file");
    console_.ErrorMessage(std::string("QBX.CF: ") + DosErrorText(code) + "; the previous file is kept");
    Halt(1);
}

void CommandFileBuilder::AddArea(const AreaRecord& area) {
    generator_.WriteCommandEntry(state_.OutputFile, area);
    if (uint16_t code = state_.OutputFile.IOResult(); code != 0) Failed(code);
}

void CommandFileBuilder::BuildCommandFile() {
    if (!OpenCommandFile()) {
        uint16_t code = state_.OutputFile.IOResult();
        console_.ErrorMessage("Please try again!");
        console_.ErrorMessage("QBX.CF: " + state_.OutputFile.Cause(code));
        log_.LogLine("QBX.CF not created. Please try again!");
        Halt(1);
    }
    console_.ClrScr();
    pick_.Configure(0x0F, 0x1F, 1, 1, 25, true);
    CountedString last("None");
    if (pick_.PickListReady()) {
        do {
            ShowPickScreen(last);
            CountedString picked = pick_.PickArea();
            last = picked;
            last.CutTo(13);
            if (pick_.AllChosen) {
                areas_.ReloadAreaList(FileAreas);
                for (int32_t i = 1; i <= areas_.FileAreaCount; ++i)
                    if (const AreaRecord* a = areas_.AreaAt(i, FileAreas)) AddArea(*a);
                last = "All";
            } else if (pick_.ItemChosen) {
                // The pick is looked up by name, so that its entry has every column.
                if (const AreaRecord* a = areas_.FindArea(picked, FileAreas)) AddArea(*a);
            }
        } while (!pick_.QuitChosen);
    }
    state_.OutputFile.Close();
    if (uint16_t code = state_.OutputFile.IOResult(); code != 0) Failed(code);
}

}  // namespace qbx
