#include "driver/command_file_generator.h"

#include <string>

#include "driver/advice.h"
#include "platform/files/dos_errors.h"
#include "platform/files/host_paths.h"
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
    TextFile out(files_.Files());
    out.Assign(kCommandFileName);
    out.SetTextBuf(65520);
    auto cannotCreate = [&](uint16_t code) {
        out.IOResult();
        console_.ErrorMessage(std::string(kMessagePrefix) + "couldn't create QBX.CF: " + out.Cause(code) +
                              "; run quillbox from a directory it may write to");
        if (code == dos::TooManyOpenFiles) console_.ErrorMessage(kOpenFileLimitAdvice);
        Halt(1);
    };
    // A dry run makes the command file in memory and compares it with QBX.CF at the
    // end; whether QBX.CF could be replaced at all it asks first, where a run that
    // writes finds it out.
    const bool compared = options_.dryRun && options_.WritesLists();
    if (compared) {
        if (uint16_t code = out.ReplaceDry(); code != 0) cannotCreate(code);
        out.Discard();
    }
    // The new command file takes the old one's place only once it is complete; a run
    // that may not write it keeps it in memory.
    const bool inMemory = !options_.WritesLists() || options_.dryRun;
    if (uint16_t code = inMemory ? out.RewriteInMemory() : out.Replace(); code != 0) cannotCreate(code);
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
    if (compared) {
        out.Assign(kCommandFileName);
        out.ReplaceDry();
        out.Write(*state_.CommandFileText);
        out.Close();
        std::string where = out.TargetPath();
        if (!IsRootedHostPath(where)) {
            std::string here = files_.CurrentDirectory();
            if (here.empty() || here.back() != '/') here += '/';
            where = here + where;
        }
        if (out.IOResult() == 0)
            console_.Notice(std::string(kCommandFileName) + ": " +
                            (out.Outcome() == ReplaceOutcome::Unchanged ? "unchanged, " : "would change, ") + where);
    }
    config_.CloseBbsFiles();
}

}  // namespace qbx
