/*
 * Compares the files the run writes, by identity and not by the text of their paths, with each
 * other, with its inputs and with the BBS's files, and ends the run with code 64 when two are one.
 * CheckCommandLine comes first: it gathers the inputs in files_ and the outputs in outputs_ and
 * master_. CheckBbsFiles, which needs the BBS's configuration and areas loaded, then holds those
 * outputs against the BBS's files. Two families, one for the web site and one for the areas,
 * recognise files by directory or name without listing them.
 */
#include "driver/output_checks.h"

#include <optional>

#include "bbsconfig/string_helpers.h"
#include "driver/command_file_generator.h"
#include "driver/program_end.h"
#include "web/page_names.h"

namespace qbx {

// Halt throws, so no caller goes on after a collision and none needs a branch for it.
void OutputChecks::Collide(const Output& output, const std::string& other, const FileIdentity& where) {
    console_.ErrorMessage(std::string(kMessagePrefix) + output.what + " and " + other + " are one file (" +
                          where.hostPath + "); " + output.advice);
    Halt(64);
}

// An output is held against the gathered files before it is added to them; added first, it could
// be found as its own collision.
void OutputChecks::Apart(const Output& output) {
    if (const RunFiles::File* f = files_.Find(output.id)) Collide(output, f->what, f->id);
}

std::optional<RunFiles::File> OutputChecks::SiteFiles::Match(const FileIdentity& id) {
    // The directory is compared by device and inode, so another spelling of its path still
    // matches. An identity that is not known matches nothing.
    if (!id.known || id.dirDev != id_.dev || id.dirIno != id_.ino) return std::nullopt;
    std::string name = id.name;
    // Only the copy is lowered, and only A to Z; the message keeps the host path as it is.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool ours = web::IsPageFileName(name) || name == web::kFilesJson || name == web::kStyleSheet ||
                      name == web::kScript;
    if (!ours) return std::nullopt;
    return RunFiles::File{"the web site's file " + id.hostPath, id, {}};
}

// Needs options_.webDir set, which CheckCommandLine tests before the call.
void OutputChecks::CheckWebSite(const std::vector<NamedFile>& lists) {
    const std::string& dir = *options_.webDir;
    DosFiles& dos = files_.Files();
    std::string host;
    HostKind kind = HostKind::Missing;
    // A directory that is not there yet is made by the run.
    if (dos.LocateHostFile(dir, host, kind) != 0 || kind == HostKind::Missing) return;
    // A regular file is refused at once; for another kind the check of the path with a closing
    // slash decides.
    if (kind == HostKind::Regular || dos.CheckDirectory(dir + "/") != 0) {
        console_.ErrorMessage(std::string(kMessagePrefix) + "/WEB=" + dir + " is not a directory (" +
                              dos.DescribeHostPath(dir) + "); the web site needs a directory of its own");
        Halt(64);
    }
    const FileIdentity id = files_.Identify(dir);
    if (!id.exists) return;
    // Built in a member, so that the family handed to AddFamily below outlives this call.
    siteFiles_.emplace(dir, id);
    // The site never writes over what the run reads.
    const std::pair<const char*, std::optional<std::string>> inputs[] = {
        {"the /HEADER file ", options_.headerPath},
        {"the /FOOTER file ", options_.footerPath},
        {"the command file ", std::string(kCommandFileName)},
    };
    for (const auto& [what, name] : inputs) {
        // /HEADER and /FOOTER are optional; the command file has a name in every run and is always
        // compared.
        if (!name) continue;
        const FileIdentity input = files_.Identify(*name);
        if (std::optional<RunFiles::File> f = siteFiles_->Match(input)) {
            const Output output{what + *name, "the web site needs a directory of its own", *name, input};
            Collide(output, f->what, input);
        }
    }
    for (const NamedFile& list : lists) {
        const FileIdentity output = files_.Identify(list.dosName);
        if (std::optional<RunFiles::File> f = siteFiles_->Match(output))
            Collide({list.what, "each needs a file of its own", list.dosName, output}, f->what, output);
    }
    files_.AddFamily(*siteFiles_);
}

// The order matters: inputs first, then the log, then the master list. An output is added once it
// has passed, so a master list that is also the log is caught when the master list's turn comes.
void OutputChecks::CheckCommandLine(const std::string& logFile, const std::vector<NamedFile>& lists) {
    files_.Add(std::string("the command file ") + kCommandFileName, kCommandFileName);
    files_.Add("the working file TEMPF.$$$", "TEMPF.$$$");
    if (options_.headerPath) files_.Add("the /HEADER file " + *options_.headerPath, *options_.headerPath);
    if (options_.footerPath) files_.Add("the /FOOTER file " + *options_.footerPath, *options_.footerPath);
    if (options_.webDir) CheckWebSite(lists);

    std::optional<std::string> chosen = env_.Get("QUILLBOX_LOG");
    // An empty QUILLBOX_LOG reads like an unset one in the message: "the run log" alone. With the
    // value RUN.LOG it is "the run log QUILLBOX_LOG=RUN.LOG".
    Output log{std::string("the run log") + (chosen && !chosen->empty() ? " QUILLBOX_LOG=" + *chosen : ""),
               "the run log needs a file of its own (QUILLBOX_LOG names it)", logFile, files_.Identify(logFile)};
    Apart(log);
    files_.Add(log.what, log.id);
    outputs_.push_back(log);

    // In the other modes QBX.CF stays out of outputs_, so CheckBbsFiles does not compare it with
    // the BBS's files.
    if (options_.mode == RunMode::GenerateAll || options_.mode == RunMode::Build ||
        options_.mode == RunMode::GenerateAndProcess) {
        // QBX.CF is among the run's files already; only the BBS's are still to come.
        outputs_.push_back({std::string("the command file ") + kCommandFileName,
                            "run Quillbox from a directory of its own", kCommandFileName,
                            files_.Identify(kCommandFileName)});
    }

    // "-" is standard output and has no file to compare. master_ then stays empty, which also
    // skips the /A check in CheckBbsFiles.
    if (!options_.allPath || *options_.allPath == "-") return;
    Output master{"the master list /ALL=" + *options_.allPath, "the master list needs a file of its own",
                  *options_.allPath, files_.Identify(*options_.allPath)};
    Apart(master);
    // The lists are not added to files_ here, so Apart does not cover them and they are compared
    // one by one.
    for (const NamedFile& list : lists) {
        FileIdentity id = files_.Identify(list.dosName);
        if (master.id.SameFileAs(id)) Collide(master, list.what, id);
    }
    files_.Add(master.what, master.id);
    outputs_.push_back(master);
    // A copy apart from the one in outputs_: whatever refreshes one identity must refresh the
    // other.
    master_ = master;
}

void OutputChecks::AddBbsFile(std::string what, const std::string& dosName) {
    FileIdentity id = files_.Identify(dosName);
    for (const Output& output : outputs_)
        if (output.id.SameFileAs(id)) Collide(output, what, id);
    // `what` is moved only after the loop, because a collision message still needs it.
    files_.Add(std::move(what), id);
}

std::optional<RunFiles::File> OutputChecks::AreaFiles::Match(const FileIdentity& id) {
    // Both extensions take four characters, so a name of four or fewer leaves no area name.
    // GAMES.SL2 splits into GAMES and .SL2.
    if (!id.known || id.name.size() <= 4) return std::nullopt;
    const std::string extension = id.name.substr(id.name.size() - 4);
    const char* kind = extension == ".SL2" ? "file list" : extension == ".EDF" ? "description file" : nullptr;
    if (kind == nullptr) return std::nullopt;
    const uint16_t at =
        areas_.FindIndexPosition(CountedString(std::string_view(id.name).substr(0, id.name.size() - 4)), FileAreas);
    // Position 0 means that no area has this name.
    const AreaRecord* a = at == 0 ? nullptr : areas_.AreaAt(at, FileAreas);
    if (a == nullptr) return std::nullopt;
    const std::string name = a->Name().Str();
    const std::string file = a->DataPath().Str() + name + extension;
    FileIdentity found = files_.Identify(file);
    // The name alone is not enough: a GAMES.SL2 outside the area's own data path is another file
    // and does not match.
    if (!found.SameFileAs(id)) return std::nullopt;
    return RunFiles::File{std::string("the ") + kind + " of area " + name + ", " + file, found, {}};
}

void OutputChecks::CheckBbsFiles(BbsConfig& config, AreaLists& areas) {
    // Looked at again: another run may have replaced one since, and its old inode may
    // be a new file's by now.
    for (Output& output : outputs_) output.id = files_.Identify(output.dosName);
    // master_ holds its own copy of the identity, which the loop above does not reach.
    if (master_) master_->id = files_.Identify(master_->dosName);
    const std::string data = config.Main.DataDir().Str();
    AddBbsFile("the BBS's configuration " + config.ConfigFile.Name, config.ConfigFile.Name);
    if (config.NodesOpen) AddBbsFile("the BBS's node table " + config.NodeFile.Name, config.NodeFile.Name);
    AddBbsFile("the BBS's list of file areas " + data + "FILEDIR.SL2", data + "FILEDIR.SL2");
    AddBbsFile("the BBS's area index " + data + "FILEDIR.SQX", data + "FILEDIR.SQX");
    // The family keeps references to files_ and `areas`, so `areas` must live as long as the
    // family is used.
    areaFiles_.emplace(files_, areas);
    for (const Output& output : outputs_)
        if (std::optional<RunFiles::File> f = areaFiles_->Match(output.id)) Collide(output, f->what, f->id);
    files_.AddFamily(*areaFiles_);
    // The lists /A writes, one for every area QBX.CF gets, are all named FILES.BBS.
    if (!master_ || options_.mode != RunMode::GenerateAndProcess || master_->id.name != "FILES.BBS") return;
    // Areas count from 1 up to and including FileAreaCount. The test above keeps this walk, which
    // looks at a file for each area not skipped, to master lists named FILES.BBS.
    for (int32_t i = 1; i <= areas.FileAreaCount; ++i) {
        const AreaRecord* a = areas.AreaAt(i, FileAreas);
        if (a == nullptr || options_.Excludes(a->Name().View())) continue;
        const std::string name = a->Name().Str();
        const std::string list = a->FilesPath().Str() + "FILES.BBS";
        FileIdentity id = files_.Identify(list);
        if (master_->id.SameFileAs(id)) Collide(*master_, "the list of area " + name + ", " + list, id);
    }
}

}  // namespace qbx
