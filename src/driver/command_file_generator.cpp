#include "driver/command_file_generator.h"

#include <string>

#include "driver/advice.h"
#include "platform/files/dos_errors.h"
#include "driver/program_end.h"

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
    areas_.ReloadAreaList(FileAreas);
    TextFile& out = state_.OutputFile;
    out.Assign(kCommandFileName);
    out.SetTextBuf(65520);
    // The new command file takes the old one's place only once it is complete; a run
    // that may not write it keeps it in memory.
    const bool inMemory = !options_.WritesLists();
    if (uint16_t code = inMemory ? out.RewriteInMemory() : out.Replace(); code != 0) {
        out.IOResult();
        console_.ErrorMessage(std::string(kMessagePrefix) + "couldn't create QBX.CF: " + out.Cause(code) +
                              "; run quillbox from a directory it may write to");
        if (code == dos::TooManyOpenFiles) console_.ErrorMessage(kOpenFileLimitAdvice);
        Halt(1);
    }
    console_.ClrScr();
    console_.Notice("Creating COMMAND FIlE, please wait.");
    auto n = static_cast<int16_t>(areas_.FileAreaCount & 0xFFFF);
    for (int32_t i = 1; i <= n; ++i) {
        const AreaRecord* a = areas_.AreaAt(i, FileAreas);
        if (a != nullptr && !options_.Excludes(a->Name().View())) WriteCommandEntry(out, *a);
    }
    console_.Notice("Done creating COMMAND FIlE!!");
    out.Close();
    // A command file cut short (a full disk) would be taken as the whole list: the
    // previous one stays instead.
    if (uint16_t code = out.IOResult(); code != 0) {
        out.Discard();
        console_.ErrorMessage("Error creating file");
        console_.ErrorMessage(std::string(kMessagePrefix) + "QBX.CF: " + out.Cause(code) +
                              "; the previous file is kept");
        Halt(1);
    }
    if (inMemory) state_.CommandFileText = out.MemoryText();
    config_.CloseBbsFiles();
}

}  // namespace qbx
