#pragma once
// The command line: the mode is the first word that is not an option (none: manual
// extraction), matched without regard to the case of a to z; options may stand
// anywhere, written /NAME=VALUE, /NAME:VALUE, --name=value or --name value (a flag
// also /NAME or --name), names in any case. Every other word that starts with "/" or
// "-" is an unknown option. One table lists every option with its help text and what
// it sets, so the help text and the parser cannot disagree.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qbx {

enum class RunMode { Manual, GenerateAll, Build, Process, GenerateAndProcess, NoConfiguration };

// The layouts a list can be written in.
enum class ListStyle { Classic, Bar, Plain, Dated };

// A document the run writes besides its lists, as an option asks for it: the format's
// maker and the option's value (see run_formats.h).
class ListFormat;
struct FormatServices;
using FormatMaker = std::unique_ptr<ListFormat> (*)(const FormatServices& services, std::string_view value);
struct FormatRequest {
    FormatMaker make = nullptr;
    std::string value;
};

struct Options {
    RunMode mode = RunMode::Manual;
    std::string modeWord;  // the mode's word as typed ("" for manual extraction)
    bool help = false;
    bool version = false;
    // Only warnings, problems and the summary of what was not written: no start lines,
    // no progress, no notices.
    bool quiet = false;
    ListStyle style = ListStyle::Classic;
    std::optional<std::string> allPath;     // the master list ("-": standard output)
    std::optional<std::string> headerPath;  // copied at the top of the master list and of every web page
    std::optional<std::string> footerPath;  // and at their bottom
    std::optional<int32_t> newDays;         // the master list keeps files of these last days; new.html lists them
    std::vector<std::string> exclude;       // area names, upper-cased
    bool only = false;                      // /ONLY: the master list and the web site, nothing else
    std::optional<std::string> webDir;      // the directory of the web site
    std::optional<std::string> urlTemplate; // the link of each file name on the web pages
    std::optional<std::string> siteTitle;   // the web site's title (UTF-8)
    std::optional<ListStyle> allStyle;      // the master list's own layout
    std::vector<FormatRequest> formats;     // the run's further documents, in the order asked
    // A dry run: everything is read and formatted, nothing written; each list is only
    // compared with its file, to say whether it would change.
    bool dryRun = false;
    // Whether /EXCLUDE names this area (without regard to case).
    bool Excludes(std::string_view areaName) const;
    ListStyle MasterStyle() const { return allStyle.value_or(style); }
    // What the run writes besides the master list, the web site and the log: the area lists and
    // QBX.CF (which a dry run makes all the same, and compares), and the BBS's own
    // files (a short node table extended, an index rebuilt, a missing description
    // file made).
    bool WritesLists() const { return !only; }
    bool WritesBbsFiles() const { return !only && !dryRun; }

    // A command line the program cannot run. With `showUsage` a word names no mode:
    // the usage text answers it, after `error` when that says more. Otherwise a
    // non-empty `error` says what is wrong and names the word.
    std::string error;
    bool showUsage = false;
    bool Faulty() const { return showUsage || !error.empty(); }
};

struct OptionRow {
    const char* name;         // as written after "--", lower case
    const char* aliases;      // other spellings, blank-separated ("-h /? /H /HELP")
    const char* value;        // the value's name in the help text, nullptr for a flag
    const char* help;         // one line
    // Sets the option; false (with `error` set) for a value it cannot take.
    bool (*apply)(Options& options, std::string_view value, std::string& error);
};

// Every option, in the order the help text lists them.
const std::vector<OptionRow>& OptionTable();

// For the row of an option that asks for a document: the run writes one more, made by
// `make` from the option's value.
inline bool AddFormat(Options& options, FormatMaker make, std::string_view value) {
    options.formats.push_back({make, std::string(value)});
    return true;
}

Options ParseOptions(const std::vector<std::string>& arguments);

// The help text: every mode, every option, the environment and the exit codes.
std::vector<std::string> HelpText();

const char* StyleName(ListStyle style);

}  // namespace qbx
