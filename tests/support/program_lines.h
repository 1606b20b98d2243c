#pragma once
// What the program writes, as lines: a text split at its line ends, lines joined, and
// the start-up's lines and the usage text as the program shows them.
#include <sstream>
#include <string>
#include <vector>

namespace qbx::test {

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A start-up that finds the configuration and a current area index.
inline const std::vector<std::string> kStartLines = {"Finding SearchLight Main Config.",
                                                     "Initializing File Directory List.",
                                                     "Logging Date to Quillbox's log file."};

inline const std::vector<std::string> kUsage = {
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

// What /CA writes as it goes.
inline const std::vector<std::string> kCommandFileLines = {"Creating COMMAND FIlE, please wait.",
                                                           "Done creating COMMAND FIlE!!"};

}  // namespace qbx::test
