#include "driver/driver.h"

#include "bbsconfig/string_helpers.h"
#include "platform/program_exit.h"

namespace qbx {

std::string Driver::FirstParameter() const {
    std::string tail;
    for (const std::string& a : env_.Arguments()) {
        if (!tail.empty()) tail += ' ';
        tail += a;
    }
    std::size_t start = tail.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    std::size_t end = tail.find_first_of(" \t", start);
    return tail.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void Driver::StartUp() {
    std::string p = FirstParameter();
    state_.DirName = CountedString(p);
    UpperCase(state_.DirName);
    if (p != "/MSD") {
        console_.Message("Finding SearchLight Main Config.");
        state_.ConfigFound = config_.LoadBbsConfig(config_flags::Config | config_flags::Nodes);
        console_.Message("Initializing File Directory List.");
        areas_.LoadAreaList(FileAreas, CountedString());
    }
    console_.Message("Logging Date to Quillbox's log file.");
    state_.LogFileName = files_.ProgramDirectory() + "Quillbox.Log";
    log_.LogStart();
}

void Driver::Dispatch() {
    if (!state_.ConfigFound) {
        console_.Message("Could not open CONFIG File!");
        Halt(0);
    }
    CountedString m(FirstParameter());
    UpperCase(m);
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
    Halt(0);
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
    if (!display_.outputIsTerminal || display_.terminal) return;
    console_.Message("Quillbox needs a terminal of at least 80 x 25 for this mode (this one is " +
                     std::to_string(display_.size.cols) + " x " + std::to_string(display_.size.rows) + ").");
    Halt(1);
}

}  // namespace qbx
