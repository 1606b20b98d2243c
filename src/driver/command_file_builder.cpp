/*
 * Writes QBX.CF from the file areas the user picks on screen, one entry per area. The names
 * already in the file are gathered first when the user appends, and each pick is checked against
 * them before its entry goes out, so an area picked twice gets one entry. Entries go to a
 * replacement file held open from the opening question until the user quits. A failed write or
 * close discards that replacement and ends the program.
 */
#include "driver/command_file_builder.h"

#include "driver/advice.h"
#include "driver/command_file_reader.h"
#include "platform/files/dos_errors.h"
#include "driver/program_end.h"

namespace qbx {

// Returns 0 once the output is open, else the error code. The question repeats until R or A is
// pressed; other keys are echoed at most.
uint16_t CommandFileBuilder::OpenCommandFile() {
    TextFile& out = out_;
    out.SetTextBuf(128);
    // Emptied for a rewrite too, so that each area can be entered anew.
    listed_.clear();
    listedFolded_.clear();
    // Either way the new command file takes the old one's place only once it is
    // complete: appending starts from a copy of its present text.
    if (!files_.FileExists(kCommandFileName)) {
        out.Assign(kCommandFileName);
        return out.Replace() == 0 ? 0 : out.IOResult();
    }
    for (;;) {
        console_.SetTextAttr(0x04);
        console_.Prompt("(R)ewrite or (A)ppend your QBX.Cf?");
        uint8_t k = ReadPlainKey(keys_);
        // Lower case becomes upper: 'r' (0x72) less 0x20 is 'R' (0x52).
        if (k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 0x20);
        // Enter, Backspace or Esc would show as a glyph: only the line ends.
        const bool printable = k >= 0x20 && k < 0x7F;
        console_.Message(printable ? std::string(1, static_cast<char>(k)) : std::string());
        out.Assign(kCommandFileName);
        if (k == 'R') return out.Replace() == 0 ? 0 : out.IOResult();
        if (k == 'A') {
            // The present entries are read before the replacement is begun; if they cannot be
            // read, nothing is appended.
            if (uint16_t code = NoteListedAreas(); code != 0) return code;
            return out.ReplaceAppending() == 0 ? 0 : out.IOResult();
        }
    }
}

uint16_t CommandFileBuilder::NoteListedAreas() {
    TextFile present(files_.Files());
    present.Assign(kCommandFileName);
    std::vector<std::string> lines;
    uint16_t code = present.Reset();
    if (code == 0) code = ReadAllLines(present, lines);
    if (code != 0) return code;
    std::unordered_set<std::string> areaNames;
    for (int32_t i = 1; i <= areas_.FileAreaCount; ++i)
        if (const AreaRecord* a = areas_.AreaAt(i, FileAreas)) areaNames.insert(a->Name().Str());
    for (const CommandItem& item : ReadCommandLines(lines)) {
        if (!item.entry) continue;
        listed_.insert(item.name);
        // A name that matches an area exactly stands for that area alone. Only one that matches
        // none is kept folded as well: with areas GAMES and Games, an entry Games leaves GAMES
        // free to be added, but with GAMES alone it counts as GAMES.
        if (areaNames.count(item.name) == 0) listedFolded_.insert(DosPaths::FoldCase(item.name));
    }
    return 0;
}

bool CommandFileBuilder::Listed(std::string_view name) const {
    return listed_.count(std::string(name)) != 0 || listedFolded_.count(DosPaths::FoldCase(name)) != 0;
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
    // Clears what a longer text left, such as "All (3 already listed)" before a short name.
    console_.ClrEol();
    console_.Write(last.View());
    console_.TextColor(15);
}

[[noreturn]] void CommandFileBuilder::Failed(uint16_t code) {
    out_.Discard();
    console_.ErrorMessage("Error creating file");
    console_.ErrorMessage(std::string(kMessagePrefix) + "QBX.CF: " + out_.Cause(code) +
                          "; the previous file is kept");
    Halt(1);
}

// False means the area was listed already and nothing was written. The name is noted only after
// its entry went out without an error.
bool CommandFileBuilder::AddArea(const AreaRecord& area) {
    const std::string name = area.Name().Str();
    if (Listed(name)) return false;
    generator_.WriteCommandEntry(out_, area);
    if (uint16_t code = out_.IOResult(); code != 0) Failed(code);
    listed_.insert(name);
    return true;
}

void CommandFileBuilder::BuildCommandFile() {
    if (uint16_t code = OpenCommandFile(); code != 0) {
        out_.IOResult();
        console_.ErrorMessage("Please try again!");
        console_.ErrorMessage(std::string(kMessagePrefix) + "QBX.CF: " + out_.Cause(code));
        if (code == dos::TooManyOpenFiles) console_.ErrorMessage(kOpenFileLimitAdvice);
        log_.LogLine("QBX.CF not created. Please try again!");
        Halt(1);
    }
    console_.ClrScr();
    CountedString last("None");
    if (pick_.PickListReady()) {
        // No list has 0 rows, so the first pass always configures the picker, without clearing the
        // screen again.
        int bottom = 0;
        do {
            // The list reaches down to row 25, or to row 24 where the terminal shows
            // no more; a window resized since the last pick gets a list that fits.
            const int shown = console_.Video().ShownRows();
            if (shown != bottom) {
                if (bottom != 0) console_.ClrScr();
                bottom = shown;
                pick_.Configure(0x0F, 0x1F, 1, 1, static_cast<uint8_t>(bottom), true);
            }
            ShowPickScreen(last);
            CountedString picked = pick_.PickArea();
            last = picked;
            // Only the text shown is cut; the lookup below needs the whole name in picked. A note
            // added later comes after the cut and stays whole.
            last.CutTo(13);
            if (pick_.AllChosen) {
                int32_t already = 0;
                areas_.ReloadAreaList(FileAreas);
                for (int32_t i = 1; i <= areas_.FileAreaCount; ++i)
                    if (const AreaRecord* a = areas_.AreaAt(i, FileAreas); a != nullptr && !AddArea(*a)) ++already;
                last = "All";
                if (already > 0) last = "All (" + std::to_string(already) + " already listed)";
            } else if (pick_.ItemChosen) {
                // The pick is looked up by name, so that its entry has every column: the
                // area of exactly that name, so that one differing only in case is not
                // taken for it.
                const uint16_t position = areas_.FindNamedPosition(picked, FileAreas);
                const AreaRecord* a = position != 0 ? areas_.AreaAt(position, FileAreas) : nullptr;
                if (a != nullptr && !AddArea(*a)) last = last.Str() + " (already listed)";
            }
        } while (!pick_.QuitChosen);
    }
    // Reached with no picks too, when the pick list is not ready. An error on closing is handled
    // like a failed entry.
    out_.Close();
    if (uint16_t code = out_.IOResult(); code != 0) Failed(code);
}

}  // namespace qbx
