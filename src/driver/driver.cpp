#include "driver/driver.h"

#include <optional>

#include "bbsconfig/string_helpers.h"
#include "platform/dos_errors.h"
#include "platform/program_exit.h"

namespace qbx {

std::string Driver::FirstParameter() const { return FirstWord(env_.Arguments()); }

std::string Driver::FirstWord(const std::vector<std::string>& arguments) {
    std::string tail;
    for (const std::string& a : arguments) {
        if (!tail.empty()) tail += ' ';
        tail += a;
    }
    std::size_t start = tail.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    std::size_t end = tail.find_first_of(" \t", start);
    return tail.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool Driver::WantsFullScreen(const std::vector<std::string>& arguments) {
    CountedString m(FirstWord(arguments));
    UpperCase(m);
    return m.Empty() || m == "/CM";
}

void Driver::StartUp() {
    std::string p = FirstParameter();
    state_.DirName = CountedString(p);
    UpperCase(state_.DirName);
    if (p != "/MSD") {
        console_.Message("Finding SearchLight Main Config.");
        state_.ConfigFound = config_.LoadBbsConfig(config_flags::Config | config_flags::Nodes);
        // Without expanded memory the area list already needs TEMPF.$$$.
        if (state_.ConfigFound) tempFileCode_ = blocks_.PrepareTempFile();
        console_.Message("Initializing File Directory List.");
        areaListLoaded_ = areas_.LoadAreaList(FileAreas, CountedString());
    }
    console_.Message("Logging Date to Quillbox's log file.");
    state_.LogFileName = files_.ProgramDirectory() + "Quillbox.Log";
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

void Driver::Dispatch() {
    if (!state_.ConfigFound) {
        // "/MSD" asks for no configuration and ends here, as it always has.
        if (FirstParameter() == "/MSD") {
            console_.ErrorMessage("Could not open CONFIG File!");
            Halt(0);
        }
        ConfigurationMissing();
    }
    CountedString m(FirstParameter());
    UpperCase(m);
    bool known = m.Empty() || m == "/CA" || m == "/CM" || m == "/D" || m == "/A";
    if (known) RequireWorkingFiles();
    if (m.Empty()) {
        RequireFullScreen();
        manual_.RunManualMode();
    } else if (m == "/CA") {
        generator_.GenerateCommandFile();
    } else if (m == "/CM") {
        RequireFullScreen();
        builder_.BuildCommandFile();
    } else if (m == "/D") {
        automatic_.RunCommandFile();
    } else if (m == "/A") {
        generator_.GenerateCommandFile();
        automatic_.RunCommandFile();
    } else {
        ShowUsage();
    }
    Halt(problems_.Count() > 0 ? 3 : 0);
}

void Driver::ShowUsage() {
    static const char* const lines[] = {
        "Quillbox Parameters : ",
        "No parameter  User inputs SL Directories to process.",
        "",
        "/CA  Quick Command file generator. Used for processing all SL Dirs.",
        "      If you want to process almost all of you file areas run this parameter.",
        "      Then open up QUILLBOX.CF and take out ALL THREE LINES of the directories",
        "      you don't want processed.",
        "/CM  Create the command file manually incuding only the directories you want",
        "     to process.",
        "/D   Process the directories listed in the command file automaticlly.",
    };
    for (const char* line : lines) console_.Message(line);
}

void Driver::RequireFullScreen() {
    std::vector<std::string> lines;
    switch (display_.refusal) {
        case ScreenRefusal::None: return;
        case ScreenRefusal::TooSmall:
            lines = {"Quillbox: this mode needs a terminal of at least 80 x 25; this one is " +
                     std::to_string(display_.size.cols) + " x " + std::to_string(display_.size.rows) + "."};
            break;
        case ScreenRefusal::CannotDrive:
            lines = {"Quillbox: this mode cannot draw on this type of terminal (TERM=" +
                     display_.caps.type.substr(0, 14) + ")."};
            break;
        case ScreenRefusal::NoTerminal:
            lines = {"Quillbox: this mode needs a terminal to draw on (standard output is not one,",
                     "and /dev/tty cannot be opened)."};
            break;
    }
    lines.push_back("The batch modes /CA, /D and /A work in any terminal, and without one.");
    for (const std::string& l : lines) console_.ErrorMessage(l);
    Halt(1);
}

}  // namespace qbx
