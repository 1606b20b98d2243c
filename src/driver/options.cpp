/*
 * Turns the command-line words into an Options and builds the help text, both from one table,
 * kOptions. ParseOptions has Classify sort the words into options, modes and bare words, then
 * calls the matching row's apply function, which checks the value and sets its field. Rules that
 * tie options to the mode or to each other are checked after the last word, because the words may
 * come in any order. A failure does not stop the parse: Fail keeps the first message in
 * Options::error, so a caller has to look at Faulty() before it relies on the other fields.
 */
#include "driver/options.h"

#include <algorithm>

#include "driver/list_styles.h"
#include "driver/web_site.h"
#include "platform/files/dos_paths.h"
#include "web/html_text.h"
#include "web/url_template.h"

namespace qbx {
namespace {

// The value is ignored: ParseOptions refuses a flag that was given one before it gets here.
bool Flag(bool Options::*field, Options& o, std::string_view, std::string&) {
    o.*field = true;
    return true;
}

// Takes any text as it stands, "-" included; when the option is repeated, the last value wins.
bool Path(std::optional<std::string> Options::*field, Options& o, std::string_view v) {
    o.*field = std::string(v);
    return true;
}

// Compares the upper-cased word with the row names as they are, so the names in ListStyles() have
// to be upper case to be found. `style` is written only on a match.
bool StyleNamed(std::string_view v, ListStyle& style, std::string& error) {
    std::string name = DosPaths::FoldCase(v);
    const std::span<const StyleRow> styles = ListStyles();
    for (const StyleRow& row : styles) {
        if (name == row.name) {
            style = row.style;
            return true;
        }
    }
    error = "no such style (";
    // The separator goes before each name but the first, and the last one gets " or ": four names
    // come out as "A, B, C or D".
    for (std::size_t i = 0; i < styles.size(); ++i)
        error += std::string(i == 0 ? "" : i + 1 == styles.size() ? " or " : ", ") + styles[i].name;
    error += ")";
    return false;
}

bool Style(Options& o, std::string_view v, std::string& error) { return StyleNamed(v, o.style, error); }

// Goes through a local so that allStyle stays empty unless the name is good; while it is empty,
// Options::MasterStyle() falls back to `style`, even if that option comes later on the line.
bool MasterStyle(Options& o, std::string_view v, std::string& error) {
    ListStyle style = ListStyle::Classic;
    if (!StyleNamed(v, style, error)) return false;
    o.allStyle = style;
    return true;
}

bool Days(Options& o, std::string_view v, std::string& error) {
    int32_t days = 0;
    for (char c : v) {
        // Testing the size before each multiplication keeps int32_t from overflowing: at most
        // 100000 is multiplied, giving 1000009 at the highest. "1000010" stops here at its seventh
        // digit, when days is 100001.
        if (c < '0' || c > '9' || days > 100000) {
            error = "a number of days is needed";
            return false;
        }
        days = days * 10 + (c - '0');
    }
    // Still needed after the loop: "0" gives 0, and "100001" passes the limit with its last digit,
    // which no later turn of the loop sees.
    if (days < 1 || days > 100000) {
        error = "a number of days from 1 is needed";
        return false;
    }
    o.newDays = days;
    return true;
}

// Adds to the list, so a repeated option extends it. Blanks around a name are dropped, those
// inside it kept. Names before a missing one stay in the list, but the error makes the command
// line faulty.
bool Exclude(Options& o, std::string_view v, std::string& error) {
    while (true) {
        std::size_t comma = v.find(',');
        std::string_view name = v.substr(0, comma);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        // Also catches a comma at the end: after "A," the rest is empty, and the loop comes round
        // once more to find no name.
        if (name.empty()) {
            error = "an area name is missing";
            return false;
        }
        // Stored upper-cased because Options::Excludes folds only the name it is asked about, not
        // the list.
        o.exclude.push_back(DosPaths::FoldCase(name));
        if (comma == std::string_view::npos) return true;
        v.remove_prefix(comma + 1);
    }
}

bool Web(Options& o, std::string_view v, std::string& error) {
    // Each call adds a format request, so a second directory would ask for a second site; webDir
    // doubles as the mark that one was asked for.
    if (o.webDir) {
        error = "one web site a run";
        return false;
    }
    if (v == "-") {
        error = "the web site needs a directory";
        return false;
    }
    o.webDir = std::string(v);
    return AddFormat(o, MakeWebSite, v);
}

// Parses the template only to check it while the option's word can still be named in the message;
// what is kept is the text, not the parsed form.
bool Url(Options& o, std::string_view v, std::string& error) {
    if (!web::UrlTemplate::Parse(v, error)) return false;
    o.urlTemplate = std::string(v);
    return true;
}

bool Title(Options& o, std::string_view v, std::string& error) {
    if (!web::IsShowableUtf8(v)) {
        error = "a title is text in UTF-8 without control characters";
        return false;
    }
    o.siteTitle = std::string(v);
    return true;
}

// The order is that of the help text, and it also settles ties in Suggestion, where the earlier
// row wins. The lambdas capture nothing, so they convert to the plain function pointer `apply`;
// each one names the field that Flag or Path sets.
const std::vector<OptionRow> kOptions = {
    {"help", "-h /? /H /HELP", nullptr, "show this text and end",
     [](Options& o, std::string_view v, std::string& e) { return Flag(&Options::help, o, v, e); }},
    {"version", "-V", nullptr, "show the version and end",
     [](Options& o, std::string_view v, std::string& e) { return Flag(&Options::version, o, v, e); }},
    {"style", "", "NAME", "the layout: CLASSIC (the default), BAR, PLAIN, DATED", Style},
    {"all", "", "PATH", "also a master list of every area (-: to stdout)",
     [](Options& o, std::string_view v, std::string&) { return Path(&Options::allPath, o, v); }},
    {"only", "", nullptr, "with --all or --web: those alone, no list or QBX.CF",
     [](Options& o, std::string_view v, std::string& e) { return Flag(&Options::only, o, v, e); }},
    {"allstyle", "", "NAME", "the master list's layout (default: --style's)", MasterStyle},
    {"header", "", "PATH", "a text file at the top of the master list and pages",
     [](Options& o, std::string_view v, std::string&) { return Path(&Options::headerPath, o, v); }},
    {"footer", "", "PATH", "a text file at the end of the master list and pages",
     [](Options& o, std::string_view v, std::string&) { return Path(&Options::footerPath, o, v); }},
    {"new", "", "DAYS", "only the last DAYS days (master list, new.html)", Days},
    {"web", "", "DIR", "also a web site of the areas in DIR", Web},
    {"url", "", "TEMPLATE", "link each file on the pages: {area}, {name}", Url},
    {"title", "", "TEXT", "the web site's title (default: File areas)", Title},
    {"exclude", "", "NAME,...", "leave these areas out of QBX.CF and /D (repeatable)", Exclude},
    {"quiet", "-q /Q", nullptr, "only warnings, problems and what was not written",
     [](Options& o, std::string_view v, std::string& e) { return Flag(&Options::quiet, o, v, e); }},
    {"dry-run", "-n /N", nullptr, "write nothing; say which lists would change",
     [](Options& o, std::string_view v, std::string& e) { return Flag(&Options::dryRun, o, v, e); }},
};

// One classified word. An option without a row is unknown; a word with `option` false is a mode or
// a bare word. `name` and `value` are views into the argument, which must outlive them.
struct Word {
    const OptionRow* row = nullptr;
    bool option = false;          // written as an option (known or not)
    bool longForm = false;        // written "--name"
    bool hasValue = false;
    std::string_view name, value;
};

// Walks the blank-separated aliases of a row. They must be parted by exactly one blank, with none
// in front, because the first character of each is read without a test for an empty one.
bool IsAlias(const OptionRow& row, std::string_view word) {
    std::string_view aliases = row.aliases;
    while (!aliases.empty()) {
        std::size_t end = aliases.find(' ');
        std::string_view alias = aliases.substr(0, end);
        // A short option (-h) is matched exactly; a DOS-style one in any case.
        bool same = alias[0] == '-' ? alias == word : DosPaths::FoldCase(alias) == DosPaths::FoldCase(word);
        if (same) return true;
        if (end == std::string_view::npos) break;
        aliases.remove_prefix(end + 1);
    }
    return false;
}

// Takes the name without its dashes or slash; nullptr means no such option.
const OptionRow* Find(std::string_view name) {
    for (const OptionRow& row : kOptions)
        if (DosPaths::FoldCase(row.name) == DosPaths::FoldCase(name)) return &row;
    return nullptr;
}

// Leaves `mode` untouched when the word is no mode, so ParseOptions keeps Manual then. "/msd" is
// no mode; it ends as an unknown option for which Suggestion offers "/MSD".
bool ModeOf(std::string_view w, RunMode& mode) {
    // "/MSD" is matched exactly, as it always was; the others without regard to case.
    if (w == "/MSD") {
        mode = RunMode::NoConfiguration;
        return true;
    }
    std::string m = DosPaths::FoldCase(w);
    if (m == "/CA") mode = RunMode::GenerateAll;
    else if (m == "/CM") mode = RunMode::Build;
    else if (m == "/D") mode = RunMode::Process;
    else if (m == "/A") mode = RunMode::GenerateAndProcess;
    else return false;
    return true;
}

bool IsMode(std::string_view w) {
    RunMode ignored;
    return ModeOf(w, ignored);
}

// A word is a mode's, an option (known or not: every word that starts with "/" or
// "-" and is no mode), or a bare word.
Word Classify(std::string_view w) {
    Word word;
    for (const OptionRow& row : kOptions) {
        if (IsAlias(row, w)) {
            // An alias has to be the whole word, so it never carries a value; the rows that have
            // aliases are all flags.
            word.row = &row;
            word.option = true;
            word.name = w;
            return word;
        }
    }
    // Has to come before the "/" branch below, which would take "/D" for an unknown option.
    if (IsMode(w)) return word;
    if (w.size() > 2 && w.substr(0, 2) == "--") {
        word.option = true;
        word.longForm = true;
        std::string_view body = w.substr(2);
        // Only the first "=" splits, so "--title=A=B" has the value "A=B". A colon does not split
        // here: "--style:bar" is an unknown option.
        std::size_t eq = body.find('=');
        word.name = body.substr(0, eq);
        if (eq != std::string_view::npos) {
            word.hasValue = true;
            word.value = body.substr(eq + 1);
        }
        word.row = Find(word.name);
        return word;
    }
    // The known one-dash words were matched as aliases above, so what is left is unknown,
    // including a lone "-" or "--". As the value of a long option "-" still works, since
    // ParseOptions takes the next word when it has no row.
    if (!w.empty() && w[0] == '-') {
        word.option = true;
        word.name = w;
        return word;
    }
    if (!w.empty() && w[0] == '/') {
        word.option = true;
        std::string_view body = w.substr(1);
        // Splits at whichever sign comes first, so a drive's colon stays in the value: both
        // "/ALL=C:LIST" and "/ALL:C:LIST" give "C:LIST".
        std::size_t sep = body.find_first_of("=:");
        word.name = body.substr(0, sep);
        word.row = Find(word.name);
        if (sep != std::string_view::npos) {
            word.hasValue = true;
            word.value = body.substr(sep + 1);
        }
    }
    return word;
}

// Edits (a character put in, left out, changed, or two neighbours swapped) that make
// one name of the other, without regard to case.
std::size_t Edits(std::string_view a, std::string_view b) {
    const std::string x = DosPaths::FoldCase(a), y = DosPaths::FoldCase(b);
    // d[i][j] is the number of edits between the first i characters of x and the first j of y; row
    // and column 0 stand for the empty prefix, reached by leaving out every character.
    std::vector<std::vector<std::size_t>> d(x.size() + 1, std::vector<std::size_t>(y.size() + 1));
    for (std::size_t i = 0; i <= x.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= y.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        for (std::size_t j = 1; j <= y.size(); ++j) {
            // The least of leaving a character out, putting one in, and keeping or changing one.
            // The swap below reaches back two rows and columns: for "STLYE" and "STYLE", d[4][4]
            // is d[2][2] + 1 = 1, and the equal E keeps it at 1.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[x.size()][y.size()];
}

// The mode or option a misspelt word most likely means, written the way the word is
// ("--stlye" -> "--style", "/STLYE" -> "/STYLE"): within two edits, and fewer edits
// than the name has characters, so that a name of one letter suggests nothing.
std::string Suggestion(std::string_view w) {
    // Reads the first character untested, so the word must not be empty; ParseOptions skips empty
    // words.
    const bool dos = w[0] == '/';
    std::string_view body = w;
    while (!body.empty() && (body[0] == '-' || body[0] == '/')) body.remove_prefix(1);
    body = body.substr(0, body.find_first_of(dos ? "=:" : "="));
    std::string best;
    // One above the limit, as a candidate must be strictly better: two edits pass, three do not,
    // and of equals the first considered stays.
    std::size_t bestEdits = 3;
    auto consider = [&](std::string_view name, std::string shown) {
        std::size_t e = Edits(body, name);
        // The second test measures the word as typed. With one letter only an exact match apart
        // from case passes, so "-Q" brings up "-q"; with nothing after the dashes no candidate
        // passes.
        if (e < bestEdits && e < body.size()) {
            bestEdits = e;
            best = std::move(shown);
        }
    };
    for (const OptionRow& row : kOptions)
        consider(row.name, dos ? "/" + DosPaths::FoldCase(row.name) : std::string("--") + row.name);
    for (const OptionRow& row : kOptions) {
        std::string_view aliases = row.aliases;
        while (!aliases.empty()) {
            std::size_t end = aliases.find(' ');
            std::string_view alias = aliases.substr(0, end);
            std::string_view aliasBody = alias;
            while (!aliasBody.empty() && (aliasBody[0] == '-' || aliasBody[0] == '/')) aliasBody.remove_prefix(1);
            // An alias is offered only to a word of its own form, slash or dash.
            if ((alias[0] == '/') == dos) consider(aliasBody, std::string(alias));
            if (end == std::string_view::npos) break;
            aliases.remove_prefix(end + 1);
        }
    }
    // Modes exist only with a slash, so they are offered to dashed words too: "-ca" suggests
    // "/CA".
    for (const char* mode : {"/CA", "/CM", "/D", "/A", "/MSD"}) consider(mode + 1, mode);
    return best;
}

// Keeps the first message, and none once the usage text is due, so the order of the checks in
// ParseOptions decides what the user reads.
void Fail(Options& o, std::string text) {
    if (o.error.empty() && !o.showUsage) o.error = std::move(text);
}

}  // namespace

const std::vector<OptionRow>& OptionTable() { return kOptions; }

// Whole names only, compared upper-cased with the names that Exclude stored.
bool Options::Excludes(std::string_view areaName) const {
    if (exclude.empty()) return false;
    std::string name = DosPaths::FoldCase(areaName);
    return std::find(exclude.begin(), exclude.end(), name) != exclude.end();
}

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options o;
    bool haveMode = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& w = arguments[i];
        if (w.empty()) continue;
        Word word = Classify(w);
        if (word.option) {
            // A long option's value may be the next word, unless that word is a mode or
            // an option itself.
            if (word.longForm && !word.hasValue && word.row != nullptr && word.row->value != nullptr &&
                i + 1 < arguments.size() && !arguments[i + 1].empty() && !IsMode(arguments[i + 1]) &&
                Classify(arguments[i + 1]).row == nullptr) {
                word.hasValue = true;
                // Moving i on keeps the value from being read again as a word of its own. In
                // "--style bar" the value is "bar"; in "--all /D" the "/D" stays the mode and
                // --all fails below for want of a value.
                word.value = arguments[++i];
            }
            if (word.row == nullptr) {
                std::string suggestion = Suggestion(w);
                Fail(o, "unknown option " + w + (suggestion.empty() ? "" : " (did you mean " + suggestion + "?)"));
            } else if (word.row->value == nullptr && word.hasValue) {
                Fail(o, "the option " + std::string(word.name) + " takes no value: " + w);
            } else if (word.row->value != nullptr && (!word.hasValue || word.value.empty())) {
                // "--all=" fails here as well, so the apply functions of options with a value
                // never see an empty one.
                Fail(o, "the option " + w + " needs a value: " + std::string(word.name) + "=" + word.row->value);
            } else {
                std::string error;
                // `w` still refers to the option's own word even when the value came from the next
                // one, so the message ends in "--new", not in the value.
                if (!word.row->apply(o, word.value, error)) Fail(o, error + ": " + w);
            }
            continue;
        }
        if (haveMode) {
            if (IsMode(w)) {
                // Holds for the same mode given twice, too.
                Fail(o, "one mode at a time: " + w + " after " + o.modeWord);
            } else if (o.error.empty() && !o.showUsage) {
                // A word that is no mode is answered by the usage text, here with the
                // reason, since the first word was a mode.
                o.error = w + " is not a mode (the mode is " + o.modeWord + ")";
                o.showUsage = true;
            }
            continue;
        }
        haveMode = true;
        // Kept as typed and set even if the word is no mode, because the messages quote it.
        o.modeWord = w;
        // An error found earlier takes precedence over the usage text.
        if (!ModeOf(w, o.mode) && o.error.empty()) o.showUsage = true;
    }
    // The interactive modes write only what the operator confirms on the screen.
    if (o.dryRun && (o.mode == RunMode::Manual || o.mode == RunMode::Build))
        Fail(o, "/N (--dry-run) works with /CA, /D and /A, which ask nothing; " +
                    (o.modeWord.empty() ? std::string("manual extraction") : o.modeWord) +
                    " writes only what is confirmed on its screen");
    // Worked out only now because the mode may follow the options: "--all=X /D" is as good as "/D
    // --all=X".
    const bool gathers = o.mode == RunMode::Process || o.mode == RunMode::GenerateAndProcess;
    if (o.allPath && !gathers) Fail(o, "/ALL works with /D and /A, which write the lists it gathers");
    if (o.webDir && !gathers) Fail(o, "/WEB works with /D and /A, which write the lists it gathers");
    // What only the master list or the web site uses needs one.
    if (!o.allPath && !o.webDir) {
        if (o.newDays) Fail(o, "/NEW needs /ALL or /WEB: the master list keeps new files, new.html lists them");
        if (o.headerPath || o.footerPath)
            Fail(o, "/HEADER and /FOOTER need /ALL or /WEB: they frame the master list and the web pages");
        if (o.only) Fail(o, "/ONLY needs /ALL or /WEB: it writes the master list or the web site alone");
    }
    // Stands apart from the checks above because /WEB does not satisfy it: this layout is used by
    // the master list alone.
    if (!o.allPath && o.allStyle) Fail(o, "/ALLSTYLE needs /ALL: it is the master list's layout");
    if (!o.webDir) {
        if (o.urlTemplate) Fail(o, "/URL needs /WEB: it links the file names of the web pages");
        if (o.siteTitle) Fail(o, "/TITLE needs /WEB: it is the web site's title");
    }
    return o;
}

std::vector<std::string> HelpText() {
    std::vector<std::string> lines = {
        "Usage: quillbox [MODE] [OPTION...]",
        "Writes the FILES.BBS lists of a SearchLight BBS's file areas.",
        "",
        "Modes (the first word that is not an option):",
        "  (none)  pick file areas one at a time and write their FILES.BBS (a terminal)",
        "  /CA     write QBX.CF, a command file with an entry for every file area",
        "  /CM     build QBX.CF by picking areas (a terminal)",
        "  /D      write the FILES.BBS of every entry of QBX.CF, asking nothing",
        "  /A      /CA, then /D, in one run",
        "  /MSD    skip the search for the configuration",
        "",
        "Options (anywhere: /NAME=VALUE, /NAME:VALUE, --name=value or --name value):",
    };
    // The option lines come from the table, so a new row shows up without a change here; the
    // modes, environment and exit codes are fixed text and have to be kept in step by hand.
    for (const OptionRow& row : kOptions) {
        std::string names = std::string("--") + row.name;
        if (row.value != nullptr) names += std::string("=") + row.value;
        std::string_view aliases = row.aliases;
        if (!aliases.empty()) {
            std::string list(aliases);
            // Turns "-h /? /H /HELP" into "-h,/?,/H,/HELP".
            std::replace(list.begin(), list.end(), ' ', ',');
            names += " (" + list + ")";
        }
        std::string line = "  " + names;
        // Pads to column 27: "  --new=DAYS" has 12 characters and gets 15 blanks. A longer line
        // gets one blank; without the test the unsigned subtraction would wrap to a huge count.
        line.append(line.size() < 27 ? 27 - line.size() : 1, ' ');
        lines.push_back(line + row.help);
    }
    const std::vector<std::string> rest = {
        "",
        "Environment:",
        "  SLBBS               the BBS home, for CONFIG.SL2 not in the current directory",
        "  QUILLBOX_DRIVE_X    the host directory that stands for DOS drive X:",
        "  QUILLBOX_EMS_PAGES  16 KB pages of expanded memory (default 2048; 0: none,",
        "                      the working data then lives in TEMPF.$$$)",
        "  QUILLBOX_LOG        the run log's file",
        "  NO_COLOR, TERM, LC_ALL, LC_CTYPE, LANG  colours, the terminal, its characters",
        "",
        "Exit codes:",
        "  0    done",
        "  1    cannot run or go on (configuration, QBX.CF, TEMPF.$$$, the master",
        "       list, the terminal)",
        "  2    a BBS record file failed after every retry",
        "  3    done, but some lists were not written (each is named)",
        "  64   a command line that cannot run (an unknown option, colliding files)",
        "  130  interrupted",
        "",
        "See quillbox(1).",
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

}  // namespace qbx
