#include "driver/driver.h"

#include <optional>

#include "bbsconfig/string_helpers.h"
#include "driver/advice.h"
#include "driver/program_version.h"
#include "platform/files/dos_errors.h"
#include "platform/files/host_paths.h"
#include "driver/program_end.h"

namespace qbx {

bool Driver::WantsFullScreen(const std::vector<std::string>& arguments) {
    Options o = ParseOptions(arguments);
    if (o.help || o.version || o.Faulty()) return false;
    return o.mode == RunMode::Manual || o.mode == RunMode::Build;
}

void Driver::AnswerCommandLine() {
    if (options_.help) {
        for (const std::string& line : HelpText()) console_.Message(line);
        Halt(0);
    }
    if (options_.version) {
        console_.Message(std::string("quillbox ") + kProgramVersion);
        Halt(0);
    }
    if (!options_.Faulty()) return;
    if (!options_.error.empty()) console_.ErrorMessage(std::string(kMessagePrefix) + options_.error);
    // A word that names no mode is answered by the usage text, as it always was; any
    // other fault by where to read more.
    if (options_.showUsage)
        ShowUsage(true);
    else
        console_.ErrorMessage("Try 'quillbox --help'.");
    Halt(64);
}

namespace {
bool OnDrive(std::string_view dosPath) {
    return dosPath.size() >= 2 && dosPath[1] == ':' &&
           ((dosPath[0] >= 'A' && dosPath[0] <= 'Z') || (dosPath[0] >= 'a' && dosPath[0] <= 'z'));
}

std::vector<std::string> Components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
}  // namespace

std::string Driver::LogFileName(bool tell) {
    std::optional<std::string> chosen = env_.Get("QUILLBOX_LOG");
    if (chosen && !chosen->empty()) return *chosen;
    std::string dir = files_.ProgramDirectory();
    std::string here = env_.CurrentDirectory();
    if (here.empty() || here.back() != '/') here += '/';
    logInCurrentDirectory_ = true;
    // The system's own directories: a program installed there keeps no files beside it.
    if (IsSystemDirectory(dir, env_)) return here + "Quillbox.Log";
    const uint16_t code = files_.Files().DirectoryWriteCode(dir);
    if (code == 0) {
        logInCurrentDirectory_ = false;
        return dir + "Quillbox.Log";
    }
    // Not where the log is said to go: told, unless no log is written here at all.
    if (tell && logMayCreate_ && !log_.WritesNothing())
        console_.ErrorMessage(std::string(kMessagePrefix) + "the run log is kept in " + here + "Quillbox.Log, since " +
                              dir + " cannot be written (" + DosErrorText(code) +
                              "); QUILLBOX_LOG names another file");
    return here + "Quillbox.Log";
}

void Driver::StartLog(bool configurationLocated) {
    if (logStarted_) return;
    logStarted_ = true;
    // A run that has not found its configuration does not know that the current
    // directory is the BBS's: it adds to a log there, but makes none.
    logMayCreate_ = configurationLocated || options_.mode == RunMode::NoConfiguration;
    state_.LogFileName = LogFileName();
    log_.SetMayCreate(logMayCreate_ || !logInCurrentDirectory_);
    log_.LogStart();
}

void Driver::StartUp() {
    // The run's outputs are told apart from its other files before anything is read.
    std::vector<NamedFile> lists;
    if (options_.mode == RunMode::Process && (options_.allPath || options_.webDir)) lists = automatic_.ListsNamed();
    checks_.CheckCommandLine(LogFileName(false), lists);
    if (options_.mode != RunMode::NoConfiguration) {
        console_.Notice("Finding SearchLight Main Config.");
        try {
            EndingAsDecided([&] {
                state_.ConfigFound = config_.LoadBbsConfig(config_flags::Config | config_flags::Nodes);
                if (config_.VersionMismatched) Halt(1);
                // Without expanded memory the area list already needs TEMPF.$$$.
                // A dry run leaves even a killed run's leftovers where they are.
                if (state_.ConfigFound) tempFileCode_ = blocks_.PrepareTempFile(!options_.dryRun);
                console_.Notice("Initializing File Directory List.");
                // No index is written before the outputs are known to be apart from the
                // BBS's files: one that needs a rebuild waits in memory until then.
                records_.WriteBbsFiles = false;
                // Without a configuration there is no data directory to look for it in.
                if (state_.ConfigFound) areaListLoaded_ = areas_.LoadAreaList(FileAreas, CountedString());
            });
        } catch (const ProgramExit& e) {
            // What stopped the start-up (an unusable CONFIG.SL2, a record-file report)
            // is logged after the start entry.
            StartLog(true);
            if (e.code != 130 && !console_.LastError().empty())
                log_.LogLine(CountedString(std::string_view(console_.LastError()).substr(0, 255)));
            throw;
        }
        if (state_.ConfigFound && areaListLoaded_) {
            checks_.CheckBbsFiles(config_, areas_);
            CheckExclusions();
        }
        records_.WriteBbsFiles = options_.WritesBbsFiles();
        if (records_.WriteBbsFiles) areas_.SaveIndexes();
        // The exit report gives the code of what kept the configuration from being used.
        if (!state_.ConfigFound)
            records_.LastIOError = config_.MissingCode != 0 ? config_.MissingCode : dos::FileNotFound;
    }
    // A dry run keeps no log, and says nothing of one.
    if (!log_.WritesNothing()) console_.Notice("Logging Date to Quillbox's log file.");
    StartLog(state_.ConfigFound || !config_.MissingFile.empty());
}

void Driver::CannotRun(const std::vector<std::string>& lines, uint16_t code, int exitCode) {
    std::string logged;
    for (const std::string& line : lines) {
        console_.ErrorMessage(line);
        std::string_view text = line;
        if (text.substr(0, kMessagePrefix.size()) == kMessagePrefix) text.remove_prefix(kMessagePrefix.size());
        if (!logged.empty()) logged += ' ';
        logged += text;
    }
    // The report at the end gives the advice for a record file's code.
    if (code == dos::TooManyOpenFiles && records_.LastIOError != code) console_.ErrorMessage(kOpenFileLimitAdvice);
    log_.LogLine(CountedString(std::string_view(logged).substr(0, 255)));
    Halt(exitCode);
}

std::string Driver::MappingThatReaches(const std::string& dosPath) {
    if (!OnDrive(dosPath)) return {};
    // Where CONFIG.SL2 was found on the host: the current directory, or SLBBS when it
    // names a host directory.
    std::string configDir = config_.BbsDir.Str();
    if (configDir.empty())
        configDir = env_.CurrentDirectory();
    else if (configDir[0] != '/')
        return {};
    const std::vector<std::string> host = Components(configDir);
    const std::vector<std::string> dos = Components(std::string_view(dosPath).substr(2));
    if (dos.empty()) return {};
    const char letter = static_cast<char>(dosPath[0] & ~0x20);
    std::string present = env_.Get(std::string("QUILLBOX_DRIVE_") + letter).value_or("");
    while (present.size() > 1 && present.back() == '/') present.pop_back();
    // CONFIG.SL2's directory is some directory of the drive: the one whose last names
    // are the first directories of the path, deepest first.
    for (std::size_t k = std::min(dos.size() - 1, host.size()) + 1; k-- > 0;) {
        bool same = true;
        for (std::size_t i = 0; i < k && same; ++i)
            same = DosPaths::FoldCase(host[host.size() - k + i]) == DosPaths::FoldCase(dos[i]);
        if (!same) continue;
        std::string root;
        for (std::size_t i = 0; i + k < host.size(); ++i) root += "/" + host[i];
        if (root.empty()) root = "/";
        if (root == present) continue;
        std::string candidate = root == "/" ? "" : root;
        for (const std::string& part : dos) candidate += "/" + part;
        if (files_.LookUp(candidate).found)
            return std::string("QUILLBOX_DRIVE_") + letter + "=" + root + " would reach it: " +
                   files_.Files().DescribeHostPath(candidate);
    }
    return {};
}

void Driver::ConfigurationMissing() {
    const std::string prefix(kMessagePrefix);
    if (!config_.MissingFile.empty()) {
        if (config_.MissingFile == config_.ConfigFile.Name) {
            // CONFIG.SL2 itself is there, but cannot be opened.
            CannotRun({"Could not open CONFIG File!",
                       prefix + problems_.Describe(config_.MissingFile, config_.MissingCode, {})},
                      config_.MissingCode);
        }
        // CONFIG.SL2 was found, but a file it names cannot be reached.
        std::string name = config_.MissingFile.substr(config_.MissingFile.find_last_of("\\/:") + 1);
        std::vector<std::string> lines = {prefix + "could not open " + name + ", which CONFIG.SL2 names:",
                                          prefix + problems_.Describe(config_.MissingFile, config_.MissingCode, {})};
        if (std::string mapping = MappingThatReaches(config_.MissingFile); !mapping.empty())
            lines.push_back(prefix + mapping);
        CannotRun(lines, config_.MissingCode);
    }
    std::string where = "CONFIG.SL2 is not in the current directory (" + env_.CurrentDirectory() + ")";
    std::optional<std::string> slbbs = env_.Get("SLBBS");
    if (!slbbs || slbbs->empty()) {
        where += ", and SLBBS is not set: set it to the BBS's home directory.";
    } else {
        CountedString dir(std::string_view(*slbbs).substr(0, 60));
        AddBackslash(dir);
        const std::string name = dir.Str() + "CONFIG.SL2";
        if (std::optional<std::string> problem = files_.Files().DriveProblem(name))
            where += " nor in SLBBS (" + *slbbs + ": " + *problem + ").";
        else
            where += " nor in SLBBS (" + *slbbs + ", " + files_.Files().DescribeHostPath(name) + ").";
    }
    CannotRun({"Could not open CONFIG File!", prefix + where});
}

void Driver::RequireWorkingFiles() {
    const std::string prefix(kMessagePrefix);
    if (tempFileCode_ != 0)
        CannotRun({prefix + "could not create TEMPF.$$$ in " + env_.CurrentDirectory() + ": " +
                       DosErrorText(tempFileCode_),
                   prefix + "without expanded memory (QUILLBOX_EMS_PAGES=0) quillbox keeps its working data there: "
                            "run it from a directory it may write to"},
                  tempFileCode_);
    if (!areaListLoaded_) {
        std::string list = config_.Main.DataDir().Str() + "FILEDIR.SL2";
        // The open's own code; a list that opened but could not be used is damaged.
        const uint16_t code = records_.LastIOError;
        std::vector<std::string> lines = {
            prefix + "could not open FILEDIR.SL2, the list of file areas that CONFIG.SL2 names:",
            prefix + problems_.Describe(list, code != 0 ? code : dos::FileNotFound,
                                        code != 0 ? "" : "unusable (its header is damaged)")};
        if (std::string mapping = MappingThatReaches(list); !mapping.empty()) lines.push_back(prefix + mapping);
        CannotRun(lines, code);
    }
}

void Driver::CheckExclusions() {
    bool unknown = false;
    for (const std::string& name : options_.exclude) {
        bool known = false;
        for (int32_t i = 1; i <= areas_.FileAreaCount && !known; ++i) {
            const AreaRecord* a = areas_.AreaAt(i, FileAreas);
            if (a == nullptr) continue;
            CountedString areaName = a->Name();
            UpperCase(areaName);
            known = areaName.View() == name;
        }
        if (!known) {
            console_.ErrorMessage(std::string(kMessagePrefix) + "/EXCLUDE names no file area: " + name);
            unknown = true;
        }
    }
    if (unknown) Halt(64);
}

void Driver::Dispatch() {
    if (!state_.ConfigFound) {
        // "/MSD" asks for no configuration and ends here, as it always has.
        if (options_.mode == RunMode::NoConfiguration) {
            console_.ErrorMessage("Could not open CONFIG File!");
            Halt(0);
        }
        ConfigurationMissing();
    }
    RequireWorkingFiles();
    switch (options_.mode) {
        case RunMode::Manual:
            RequireFullScreen();
            manual_.RunManualMode();
            break;
        case RunMode::GenerateAll: generator_.GenerateCommandFile(); break;
        case RunMode::Build:
            RequireFullScreen();
            builder_.BuildCommandFile();
            break;
        case RunMode::Process: automatic_.RunCommandFile(); break;
        case RunMode::GenerateAndProcess:
            generator_.GenerateCommandFile();
            automatic_.RunCommandFile();
            break;
        case RunMode::NoConfiguration: break;
    }
    Halt(problems_.Count() > 0 ? 3 : 0);
}

void Driver::ShowUsage(bool error) {
    static const char* const lines[] = {
        "Quillbox Parameters : ",
        "No parameter  User inputs SL Directories to process.",
        "",
        "/CA  Quick Command file generator. Used for processing all SL Dirs.",
        "      If you want to process almost all of you file areas run this parameter.",
        "      Then open up QBX.CF and take out ALL THREE LINES of the directories",
        "      you don't want processed.",
        "/CM  Create the command file manually incuding only the directories you want",
        "     to process.",
        "/D   Process the directories listed in the command file automaticlly.",
        "/A   /CA, then /D, in one run.",
        "--help  every mode, option, variable and exit code.",
    };
    for (const char* line : lines) {
        if (error)
            console_.ErrorMessage(line);
        else
            console_.Message(line);
    }
}

void Driver::RequireFullScreen() {
    const std::string prefix(kMessagePrefix);
    std::vector<std::string> lines;
    switch (display_.refusal) {
        case ScreenRefusal::None: return;
        case ScreenRefusal::TooSmall:
            lines = {prefix + "this mode needs a terminal of at least " + std::to_string(ScreenSizeNeeded.cols) + " x " +
                     std::to_string(ScreenSizeNeeded.rows) + "; this one is " + std::to_string(display_.size.cols) +
                     " x " + std::to_string(display_.size.rows) + "."};
            break;
        case ScreenRefusal::CannotDrive:
            lines = {prefix + "this mode cannot draw on this type of terminal (TERM=" +
                     display_.caps.type.substr(0, 14) + ")."};
            break;
        case ScreenRefusal::NoTerminal:
            lines = {prefix + "this mode needs a terminal; standard output is none, nor is /dev/tty."};
            break;
    }
    lines.push_back(prefix + "/CA, /D and /A work in any terminal, and without one.");
    CannotRun(lines);
}

}  // namespace qbx
