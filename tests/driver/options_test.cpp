/*
 * Runs rows of command-line words through ParseOptions and compares the resulting Options with
 * what each row expects, field by field. One table covers modes, flags and unknown words, the
 * other covers options that carry values and the rules between them; a last test searches the
 * joined help text for modes, options and other fixed words. Rows with a fault still state the
 * remaining fields, so they pin down what the parser keeps once something has gone wrong. Error
 * texts are compared whole, so rewording a message means changing its rows here too.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qbx {
namespace {

// The command line of a case, each word bracketed so that empty words show.
std::string Words(const std::vector<std::string>& args) {
    std::string words;
    // {"", "/D", ""} comes out as "[] [/D] [] ", while a case with no words at all gives an empty
    // string.
    for (const std::string& a : args) words += "[" + a + "] ";
    return words;
}

// Rows fill the members by position, so swapping help and version would still compile and quietly
// change what the rows mean. A new member belongs at the end with a default, as showUsage has, so
// that existing rows keep their meaning.
struct Case {
    std::vector<std::string> args;
    RunMode mode;
    // The word as typed, not a normalised form: "/Cm" selects Build and stays "/Cm". It can be set
    // while the mode is Manual, since a lone bare word such as "extra" lands here too.
    std::string modeWord;
    bool help, version;
    std::string error;  // empty: none
    // True just for the rows where a bare word is at fault; an unknown option leaves it false even
    // though it sets an error.
    bool showUsage = false;
};

// Letter case is part of what the rows fix: "/ca" and "/Cm" are modes in any case, but "/msd" is
// not /MSD and gets a suggestion instead.
TEST(OptionsTest, ModesOptionsAndWordsAtFault) {
    const Case cases[] = {
        {{}, RunMode::Manual, "", false, false, ""},
        {{"/ca"}, RunMode::GenerateAll, "/ca", false, false, ""},
        {{"/Cm"}, RunMode::Build, "/Cm", false, false, ""},
        {{"/D"}, RunMode::Process, "/D", false, false, ""},
        {{"/a"}, RunMode::GenerateAndProcess, "/a", false, false, ""},
        {{"/MSD"}, RunMode::NoConfiguration, "/MSD", false, false, ""},
        // A bare word that names no mode is answered by the usage text.
        {{"extra"}, RunMode::Manual, "extra", false, false, "", true},
        {{"/D", "extra"}, RunMode::Process, "/D", false, false, "extra is not a mode (the mode is /D)", true},
        // Every other word that starts with / or - and is no mode is an unknown option,
        // with the mode or option meant when it is within two edits of one.
        {{"/msd"}, RunMode::Manual, "", false, false, "unknown option /msd (did you mean /MSD?)"},
        {{"/CA2"}, RunMode::Manual, "", false, false, "unknown option /CA2 (did you mean /CA?)"},
        {{"/XYZ"}, RunMode::Manual, "", false, false, "unknown option /XYZ"},
        {{"/D", "/XYZ"}, RunMode::Process, "/D", false, false, "unknown option /XYZ"},
        {{"/X"}, RunMode::Manual, "", false, false, "unknown option /X"},  // one letter suggests nothing
        {{"/"}, RunMode::Manual, "", false, false, "unknown option /"},
        {{"-"}, RunMode::Manual, "", false, false, "unknown option -"},
        {{"--stlye=bar"}, RunMode::Manual, "", false, false, "unknown option --stlye=bar (did you mean --style?)"},
        {{"/STLYE=BAR"}, RunMode::Manual, "", false, false, "unknown option /STLYE=BAR (did you mean /STYLE?)"},
        {{"--exlcude", "GAMES"}, RunMode::Manual, "GAMES", false, false,
         "unknown option --exlcude (did you mean --exclude?)"},
        {{"-quiet"}, RunMode::Manual, "", false, false, "unknown option -quiet (did you mean --quiet?)"},
        {{"--d"}, RunMode::Manual, "", false, false, "unknown option --d (did you mean /D?)"},
        {{"--frobnicate"}, RunMode::Manual, "", false, false, "unknown option --frobnicate"},
        // Options anywhere, in every spelling.
        {{"--help"}, RunMode::Manual, "", true, false, ""},
        {{"-h"}, RunMode::Manual, "", true, false, ""},
        {{"/?"}, RunMode::Manual, "", true, false, ""},
        {{"/h"}, RunMode::Manual, "", true, false, ""},
        {{"/HeLp"}, RunMode::Manual, "", true, false, ""},
        {{"--HELP"}, RunMode::Manual, "", true, false, ""},
        {{"/D", "--version"}, RunMode::Process, "/D", false, true, ""},
        {{"-V", "/A"}, RunMode::GenerateAndProcess, "/A", false, true, ""},
        {{"/VERSION"}, RunMode::Manual, "", false, true, ""},
        // A short option is written in its own case; the other case is what was meant.
        {{"-v"}, RunMode::Manual, "", false, false, "unknown option -v (did you mean -V?)"},
        {{"-H"}, RunMode::Manual, "", false, false, "unknown option -H (did you mean -h?)"},
        // Words at fault are named; the first fault is the one told.
        {{"/D", "/CA"}, RunMode::Process, "/D", false, false, "one mode at a time: /CA after /D"},
        {{"/FROB=1"}, RunMode::Manual, "", false, false, "unknown option /FROB=1"},
        {{"/D", "/x:y", "--z"}, RunMode::Process, "/D", false, false, "unknown option /x:y"},
        {{"--help=yes"}, RunMode::Manual, "", false, false, "the option help takes no value: --help=yes"},
        {{"/version:1"}, RunMode::Manual, "", false, false, "the option version takes no value: /version:1"},
        // Help is still seen beside a fault, so it can answer it.
        {{"--frobnicate", "--help"}, RunMode::Manual, "", true, false, "unknown option --frobnicate"},
        {{"", "/D", ""}, RunMode::Process, "/D", false, false, ""},
    };
    for (const Case& c : cases) {
        // The trace adds the command line to each failure within this pass, which is what tells
        // one row from another. EXPECT rather than ASSERT lets the other fields and the later rows
        // still be checked.
        SCOPED_TRACE(Words(c.args));
        Options o = ParseOptions(c.args);
        // The first mode stands when a second follows: "/D", "/CA" stays Process and reports /CA
        // as the fault.
        EXPECT_EQ(o.mode, c.mode);
        EXPECT_EQ(o.modeWord, c.modeWord);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.version, c.version);
        // With two bad words the earlier one is expected: "/D", "/x:y", "--z" reports /x:y and
        // does not mention --z.
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.showUsage, c.showUsage);
    }
}

// A fault does not undo or stop the rest: "/D", "--all", "--style=bar" reports the missing path,
// yet the style is still Bar.
TEST(OptionsTest, ValuesInEverySpellingAndTheirFaults) {
    struct ValueCase {
        std::vector<std::string> args;
        ListStyle style;
        // Empty means no path was taken, which differs from a path of "-". "--all", "-" stores
        // "-", whereas "--all", "-q" stores nothing because -q is read as an option.
        std::optional<std::string> all;
        // A refused number leaves this empty, as with /NEW=0 and /NEW=week. A good number used
        // without /ALL or /WEB is kept beside the error, as the lone /NEW=7 shows.
        std::optional<int32_t> days;
        // Names are expected in upper case and gathered across repeated options, with inner spaces
        // kept: "games,utils" then "Cd Rom" gives three names. In "a,,b" the name before the gap
        // stays and b is not taken.
        std::vector<std::string> exclude;
        std::string error;
        // Stays true even when the option is rejected for want of /ALL or /WEB.
        bool only = false;
        std::optional<ListStyle> master = {};  // the master list's layout, when not the run's
    };
    const ValueCase cases[] = {
        {{"/D"}, ListStyle::Classic, {}, {}, {}, ""},
        {{"/STYLE=bar", "/D"}, ListStyle::Bar, {}, {}, {}, ""},
        {{"/style:Plain"}, ListStyle::Plain, {}, {}, {}, ""},
        {{"--Style=DATED"}, ListStyle::Dated, {}, {}, {}, ""},
        {{"/STYLE=FANCY"}, ListStyle::Classic, {}, {}, {},
         "no such style (CLASSIC, BAR, PLAIN or DATED): /STYLE=FANCY"},
        {{"/STYLE"}, ListStyle::Classic, {}, {}, {}, "the option /STYLE needs a value: STYLE=NAME"},
        {{"--style="}, ListStyle::Classic, {}, {}, {}, "the option --style= needs a value: style=NAME"},
        {{"/ALL=-", "/NEW=7", "/D"}, ListStyle::Classic, "-", 7, {}, ""},
        {{"/a", "--all=/tmp/all.txt", "/new:30"}, ListStyle::Classic, "/tmp/all.txt", 30, {}, ""},
        {{"/CA", "/ALL=x"}, ListStyle::Classic, "x", {}, {}, "/ALL works with /D and /A, which write the lists it gathers"},
        {{"/NEW=7"}, ListStyle::Classic, {}, 7, {}, "/NEW needs /ALL or /WEB: the master list keeps new files, new.html lists them"},
        {{"/D", "/ALL=x", "/NEW=0"}, ListStyle::Classic, "x", {}, {}, "a number of days from 1 is needed: /NEW=0"},
        {{"/D", "/ALL=x", "/NEW=week"}, ListStyle::Classic, "x", {}, {}, "a number of days is needed: /NEW=week"},
        {{"/HEADER=h.txt"}, ListStyle::Classic, {}, {}, {}, "/HEADER and /FOOTER need /ALL or /WEB: they frame the master list and the web pages"},
        {{"/EXCLUDE=games,utils", "/exclude:Cd Rom"}, ListStyle::Classic, {}, {}, {"GAMES", "UTILS", "CD ROM"}, ""},
        {{"/EXCLUDE=a,,b"}, ListStyle::Classic, {}, {}, {"A"}, "an area name is missing: /EXCLUDE=a,,b"},
        // A long option's value may be the next word, unless that is a mode or an option.
        {{"--style", "bar", "/D", "--all", "-", "--new", "7"}, ListStyle::Bar, "-", 7, {}, ""},
        {{"/D", "--all", "/srv/www/new.txt", "--exclude", "games"}, ListStyle::Classic, "/srv/www/new.txt", {},
         {"GAMES"}, ""},
        {{"--style", "/D"}, ListStyle::Classic, {}, {}, {}, "the option --style needs a value: style=NAME"},
        {{"/D", "--all", "--style=bar"}, ListStyle::Bar, {}, {}, {}, "the option --all needs a value: all=PATH"},
        {{"/D", "--all", "-q"}, ListStyle::Classic, {}, {}, {}, "the option --all needs a value: all=PATH"},
        {{"/STYLE", "bar"}, ListStyle::Classic, {}, {}, {}, "the option /STYLE needs a value: STYLE=NAME"},
        {{"/D", "/ALL=x", "/ONLY", "--allstyle=dated"}, ListStyle::Classic, "x", {}, {}, "", true, ListStyle::Dated},
        {{"/D", "/WEB=site", "/ONLY", "/NEW=7", "/HEADER=h.txt"}, ListStyle::Classic, {}, 7, {}, "", true},
        {{"/D", "/Only"}, ListStyle::Classic, {}, {}, {}, "/ONLY needs /ALL or /WEB: it writes the master list or the web site alone", true},
        {{"/D", "/ALLSTYLE=BAR"}, ListStyle::Classic, {}, {}, {}, "/ALLSTYLE needs /ALL: it is the master list's layout",
         false, ListStyle::Bar},
        {{"/D", "/ALL=x", "/ALLSTYLE:FANCY"}, ListStyle::Classic, "x", {}, {},
         "no such style (CLASSIC, BAR, PLAIN or DATED): /ALLSTYLE:FANCY"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(Words(c.args));
        Options o = ParseOptions(c.args);
        EXPECT_EQ(o.style, c.style);
        EXPECT_EQ(o.allPath, c.all);
        EXPECT_EQ(o.newDays, c.days);
        EXPECT_EQ(o.exclude, c.exclude);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.only, c.only);
        // A row without its own master layout expects the run's style, so /STYLE=bar alone must
        // give Bar here as well. A refused /ALLSTYLE:FANCY falls back in the same way, to Classic.
        EXPECT_EQ(o.MasterStyle(), c.master.value_or(c.style));
    }
}

TEST(OptionsTest, TheHelpTextListsEveryModeAndOptionAndFitsATerminal) {
    std::vector<std::string> help = HelpText();
    std::string all;
    for (const std::string& line : help) {
        // At most 79 characters a line, which leaves the last column of an 80-column terminal
        // free.
        EXPECT_LT(line.size(), 80u) << line;
        // The line end keeps the tail of one line and the head of the next from joining into a
        // match that no single line holds.
        all += line + "\n";
    }
    // The space after /D and /A makes them stand as whole words; without it, "/A" would be
    // satisfied by "/ALL".
    for (const char* mode : {"/CA", "/CM", "/D ", "/A ", "/MSD"}) EXPECT_NE(all.find(mode), std::string::npos) << mode;
    // Walking the table itself means a newly added option fails here until the help shows both its
    // long spelling and its help text.
    for (const OptionRow& row : OptionTable()) {
        EXPECT_NE(all.find(std::string("--") + row.name), std::string::npos) << row.name;
        EXPECT_NE(all.find(row.help), std::string::npos) << row.name;
    }
    for (const char* v : {"SLBBS", "QUILLBOX_DRIVE_X", "QUILLBOX_EMS_PAGES", "QUILLBOX_LOG", "NO_COLOR"})
        EXPECT_NE(all.find(v), std::string::npos) << v;
    // The spaces on both sides keep a short code from matching inside a longer one: "  1 " is not
    // found in "  130 ".
    for (const char* code : {"  0 ", "  1 ", "  2 ", "  3 ", "  64 ", "  130 "})
        EXPECT_NE(all.find(code), std::string::npos) << code;
}

}  // namespace
}  // namespace qbx
