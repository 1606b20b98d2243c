#include "driver/command_file_generator.h"

#include <string>

#include "platform/program_exit.h"

namespace qbx {

void CommandFileGenerator::WriteCommandEntry(TextFile& file, const AreaRecord& area) {
    CountedString name = area.Name();
    std::string line = "  ";
    line += name.View();
    if (name.Length() < 12) line.append(12 - name.Length(), ' ');
    line += "  ";
    line += area.FilesPath().View();
    line += "FILES.BBS";
    file.WriteLn(line);
    file.WriteLn(area.Title().View());
    file.WriteLn();
}

void CommandFileGenerator::GenerateCommandFile() {
    areas_.LoadAreaList(FileAreas, CountedString());
    TextFile& out = state_.OutputFile;
    out.Assign(kCommandFileName);
    out.SetTextBuf(65520);
    if (out.Rewrite() != 0) {
        out.IOResult();
        console_.Message("Couldn't create QBX.CF");
        Halt(1);
    }
    console_.ClrScr();
    console_.Message("Creating COMMAND FIlE, please wait.");
    auto n = static_cast<int16_t>(areas_.FileAreaCount & 0xFFFF);
    for (int32_t i = 1; i <= n; ++i) {
        const AreaRecord* a = areas_.AreaAt(i, FileAreas);
        if (a != nullptr) WriteCommandEntry(out, *a);
    }
    console_.Message("Done creating COMMAND FIlE!!");
    out.Close();
    // A command file cut short (a full disk) would be taken as the whole list.
    if (out.IOResult() != 0) {
        console_.Message("Error creating file");
        Halt(1);
    }
    config_.CloseBbsFiles();
}

}  // namespace qbx
