#include "driver/driver.h"

#include <optional>

#include "bbsconfig/string_helpers.h"
#include "driver/program_version.h"
#include "platform/dos_errors.h"
#include "platform/program_exit.h"

namespace qbx {

bool Driver::WantsFullScreen(const std::vector<std::string>& arguments) {
    Options o = ParseOptions(arguments);
    if (o.help || o.version || !o.error.empty()) return false;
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
    if (options_.error.empty()) return;
    if (!options_.unknownParameter) console_.ErrorMessage("quillbox: " + options_.error);
    ShowUsage(true);
    Halt(64);
}

namespace {
// The system's own directories: a program installed there keeps no files beside it.
bool SystemDirectory(const std::string& dir) {
    for (const char* system : {"/usr/", "/bin/", "/sbin/", "/lib", "/etc/"})
        if (dir.rfind(system, 0) == 0) return true;
    return false;
}
}  // namespace

std::string Driver::LogFileName() {
    std::optional<std::string> chosen = env_.Get("QUILLBOX_LOG");
    if (chosen && !chosen->empty()) return *chosen;
    std::string dir = files_.ProgramDirectory();
    if (!SystemDirectory(dir) && files_.Files().DirectoryWritable(dir)) return dir + "Quillbox.Log";
    std::string here = env_.CurrentDirectory();
    if (here.empty() || here.back() != '/') here += '/';
    console_.ErrorMessage("quillbox: the run log is kept in " + here + "Quillbox.Log (" + dir +
                          " is not for it; QUILLBOX_LOG names another file)");
    return here + "Quillbox.Log";
}

void Driver::StartUp() {
    const std::string& p = options_.modeWord;
    state_.DirName = CountedString(p);
    UpperCase(state_.DirName);
    if (options_.mode != RunMode::NoConfiguration) {
        console_.Message("Finding SearchLight Main Config.");
        state_.ConfigFound = config_.LoadBbsConfig(config_flags::Config | config_flags::Nodes);
        // Without expanded memory the area list already needs TEMPF.$$$.
        if (state_.ConfigFound) tempFileCode_ = blocks_.PrepareTempFile();
        console_.Message("Initializing File Directory List.");
        areaListLoaded_ = areas_.LoadAreaList(FileAreas, CountedString());
    }
    console_.Message("Logging Date to Quillbox's log file.");
    state_.LogFileName = LogFileName();
    log_.LogStart();
}

void Driver::CannotRun(const std::string& what, const std::string& detail) {
    console_.ErrorMessage(what);
    if (!detail.empty()) console_.ErrorMessage(detail);
    Halt(1);
}

void Driver::ConfigurationMissing() {
    if (!config_.MissingFile.empty()) {
        // CONFIG.SL2 was found, but a file it names cannot be reached.
        std::string name = config_.MissingFile.substr(config_.MissingFile.find_last_of("\\/:") + 1);
        CannotRun("Could not open " + name + ", which CONFIG.SL2 names:",
                  problems_.Describe(config_.MissingFile, config_.MissingCode, {}));
    }
    std::string where = "CONFIG.SL2 is not in the current directory (" + env_.CurrentDirectory() + ")";
    std::optional<std::string> slbbs = env_.Get("SLBBS");
    if (!slbbs || slbbs->empty()) {
        where += ", and SLBBS is not set: set it to the BBS's home directory.";
    } else {
        CountedString dir(std::string_view(*slbbs).substr(0, 60));
        AddBackslash(dir);
        std::string host = files_.Files().DescribeHostPath(dir.Str() + "CONFIG.SL2");
        where += " nor in SLBBS (" + *slbbs + (host.rfind("drive ", 0) == 0 ? ": " : ", ") + host + ").";
    }
    CannotRun("Could not open CONFIG File!", where);
}

void Driver::RequireWorkingFiles() {
    if (tempFileCode_ != 0)
        CannotRun("Could not create TEMPF.$$$ in " + env_.CurrentDirectory() + ": " + DosErrorText(tempFileCode_),
                  "Without expanded memory (QUILLBOX_EMS_PAGES=0) Quillbox keeps its working data there: run it "
                  "from a directory it may write to.");
    if (!areaListLoaded_) {
        std::string list = config_.Main.DataDir().Str() + "FILEDIR.SL2";
        FileFacts facts = files_.LookUp(list);
        CannotRun("Could not open FILEDIR.SL2, the list of file areas that CONFIG.SL2 names:",
                  problems_.Describe(list, dos::FileNotFound, facts.found ? "unusable (its header is damaged)" : ""));
    }
}

void Driver::WarnOfUnknownExclusions() {
    if (options_.exclude.empty()) return;
    for (const std::string& name : options_.exclude) {
        bool known = false;
        for (int32_t i = 1; i <= areas_.FileAreaCount && !known; ++i) {
            const AreaRecord* a = areas_.AreaAt(i, FileAreas);
            if (a == nullptr) continue;
            CountedString areaName = a->Name();
            UpperCase(areaName);
            known = areaName.View() == name;
        }
        if (!known) console_.ErrorMessage("quillbox: /EXCLUDE names no file area: " + name);
    }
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
    WarnOfUnknownExclusions();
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
    std::vector<std::string> lines;
    switch (display_.refusal) {
        case ScreenRefusal::None: return;
        case ScreenRefusal::TooSmall:
            lines = {"quillbox: this mode needs a terminal of at least " + std::to_string(ScreenSizeNeeded.cols) +
                     " x " + std::to_string(ScreenSizeNeeded.rows) + "; this one is " +
                     std::to_string(display_.size.cols) + " x " + std::to_string(display_.size.rows) + "."};
            break;
        case ScreenRefusal::CannotDrive:
            lines = {"quillbox: this mode cannot draw on this type of terminal (TERM=" +
                     display_.caps.type.substr(0, 14) + ")."};
            break;
        case ScreenRefusal::NoTerminal:
            lines = {"quillbox: this mode needs a terminal to draw on (standard output is not one,",
                     "and /dev/tty cannot be opened)."};
            break;
    }
    lines.push_back("The batch modes /CA, /D and /A work in any terminal, and without one.");
    for (const std::string& l : lines) console_.ErrorMessage(l);
    Halt(1);
}

}  // namespace qbx
