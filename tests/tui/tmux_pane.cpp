/*
 * Runs a command in a private tmux server and turns what its pane shows into cells that tests can
 * query. Every action on the pane is a separate tmux client call made through Tmux(), which finds
 * the server by the socket name set in the constructor. Capture() hands the raw output to
 * PaneScreen::Parse, which splits it into rows of glyphs with DOS colours. Keys sent to the pane
 * take effect in their own time, so tests follow them with WaitFor, which captures until a
 * condition holds and keeps the last capture.
 */
#include "tui/tmux_pane.h"

#include <unistd.h>

#include <atomic>
#include <thread>

#include "support/sgr_params.h"

namespace qbx::test {
namespace {

// ANSI colour order to DOS colour order (the same swap both ways: blue and red, cyan
// and brown).
constexpr int kDosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Tries fixed paths without consulting PATH; the empty result makes the constructor report a
// failure.
std::string TmuxProgram() {
    for (const char* p : {"/usr/bin/tmux", "/usr/local/bin/tmux", "/bin/tmux"})
        if (::access(p, X_OK) == 0) return p;
    return {};
}

// A byte that cannot lead a sequence counts as one, so loops that step by this length always
// advance.
std::size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Updates the running colours in place and ignores codes not listed. For example, 31;44 gives fg 4
// and bg 1, which PaneCell::Attr() makes 0x14.
void ApplySgr(const std::string& params, int& fg, int& bg) {
    const std::vector<int> codes = SgrParams(params);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        int c = codes[i];
        if (c == 0) {
            fg = bg = -1;
        } else if (c >= 30 && c <= 37) {
            fg = kDosOfAnsi[c - 30];
        } else if (c >= 90 && c <= 97) {
            fg = 8 + kDosOfAnsi[c - 90];
        } else if (c == 39) {
            fg = -1;
        } else if (c >= 40 && c <= 47) {
            bg = kDosOfAnsi[c - 40];
        } else if (c >= 100 && c <= 107) {
            // Bright backgrounds fold onto 0 to 7, the range a PaneCell background has.
            bg = kDosOfAnsi[c - 100];
        } else if (c == 49) {
            bg = -1;
        } else if (c == 38 || c == 48) {
            // Colours the program never sends: 5;n or 2;r;g;b, taken as unknown.
            int& which = c == 38 ? fg : bg;
            // Not -1, so LastUsedColumn still counts such a cell as used.
            which = 99;
            // Lands on the colour's last parameter, and the loop's own step then passes it: two on
            // for 38;5;n, four on for 38;2;r;g;b.
            if (i + 1 < codes.size()) i += codes[i + 1] == 5 ? 2 : 4;
        }
    }
}

}  // namespace

PaneScreen PaneScreen::Parse(std::string_view captured) {
    PaneScreen s;
    // Declared outside the loop because a colour stays in force across line ends until another
    // sequence changes it.
    int fg = -1, bg = -1;
    std::vector<PaneCell> row;
    for (std::size_t i = 0; i < captured.size();) {
        const auto c = static_cast<unsigned char>(captured[i]);
        if (c == '\n') {
            s.rows_.push_back(std::move(row));
            row.clear();
            ++i;
        } else if (c == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < captured.size() && static_cast<unsigned char>(captured[j]) < 0x40) ++j;
            // Only sequences ending in m set colours; others are dropped without making a cell.
            if (j < captured.size() && captured[j] == 'm')
                ApplySgr(std::string(captured.substr(i + 2, j - i - 2)), fg, bg);
            i = j + 1;
        } else {
            // Each character becomes one cell, so columns are right for glyphs one column wide. A
            // character cut off at the end takes just the bytes left.
            std::size_t n = std::min(Utf8Length(c), captured.size() - i);
            row.push_back(PaneCell{std::string(captured.substr(i, n)), fg, bg});
            i += n;
        }
    }
    // Keeps a last line that has no newline; a final newline adds no extra row.
    if (!row.empty()) s.rows_.push_back(std::move(row));
    return s;
}

int PaneScreen::Cols(int y) const {
    return y >= 1 && y <= Rows() ? static_cast<int>(rows_[static_cast<std::size_t>(y - 1)].size()) : 0;
}

// Positions off the screen give a shared cell with an empty glyph, so callers need no range check.
const PaneCell& PaneScreen::At(int x, int y) const {
    static const PaneCell outside{"", -1, -1};
    if (y < 1 || y > Rows() || x < 1 || x > Cols(y)) return outside;
    return rows_[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)];
}

std::string PaneScreen::Text(int x, int y, int n) const {
    std::string s;
    for (int i = 0; i < n && x + i <= Cols(y); ++i) s += At(x + i, y).glyph;
    return s;
}

int PaneScreen::LastUsedColumn(int y) const {
    for (int x = Cols(y); x >= 1; --x) {
        const PaneCell& c = At(x, y);
        if (c.glyph != " " || c.fg != -1 || c.bg != -1) return x;
    }
    return 0;
}

std::string PaneScreen::Row(int y) const {
    std::string s = Text(1, y, Cols(y));
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which erases the whole
    // string.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

int PaneScreen::Find(int y, std::string_view text) const {
    std::string row = Text(1, y, Cols(y));
    std::size_t at = row.find(text);
    if (at == std::string::npos) return 0;
    // The column is the number of characters before the match.
    int column = 1;
    // Steps by character, since the match is a byte offset: GAMES in "│ GAMES" is at byte 4, after
    // a three-byte glyph and a space, so the column is 3.
    for (std::size_t i = 0; i < at; i += Utf8Length(static_cast<unsigned char>(row[i]))) ++column;
    return column;
}

// Looks at one row at a time, so text that wraps onto the next row is not found.
bool PaneScreen::Contains(std::string_view text) const {
    for (int y = 1; y <= Rows(); ++y)
        if (Find(y, text) != 0) return true;
    return false;
}

// A result of -1 means that every cell has a default colour; cells past the row's end count as
// such.
int PaneScreen::AttrOf(int x, int y, int n) const {
    int attr = At(x, y).Attr();
    for (int i = 1; i < n; ++i)
        if (At(x + i, y).Attr() != attr) return -2;
    return attr;
}

std::string PaneScreen::Dump() const {
    std::string s;
    for (int y = 1; y <= Rows(); ++y) {
        char label[16];
        std::snprintf(label, sizeof label, "%2d|", y);
        s += label + Row(y) + "\n";
    }
    return s;
}

TmuxPane::TmuxPane(const std::string& socketDir, const std::string& cwd, const std::string& command, int cols,
                   int rows)
    : socketDir_(socketDir) {
    static std::atomic<int> counter{0};
    // The process id separates test processes running at once, the counter the panes within one
    // process. It must be set before the first Tmux() call.
    socket_ = "qbx-tui-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    if (TmuxProgram().empty()) {
        ADD_FAILURE() << "these tests need tmux";
        return;
    }
    RunResult r = Tmux(
        {"new-session", "-d", "-s", "qbx", "-x", std::to_string(cols), "-y", std::to_string(rows), "-c", cwd, command});
    EXPECT_EQ(r.exitCode, 0) << "tmux new-session: " << r.err;
    // Asks tmux for the size it really gave, since the tests count on exact rows and columns.
    std::string size = Format("#{pane_width}x#{pane_height}");
    EXPECT_EQ(size, std::to_string(cols) + "x" + std::to_string(rows)) << "the pane's size";
}

// Ends the pane even while its command still runs, as the fixture's scripts do in their closing
// sleep.
TmuxPane::~TmuxPane() { Tmux({"kill-server"}); }

RunResult TmuxPane::Tmux(const std::vector<std::string>& args) {
    // Options for tmux itself, which must stand before the command name.
    std::vector<std::string> all = {"-L", socket_, "-f", "/dev/null"};
    all.insert(all.end(), args.begin(), args.end());
    // Nothing of the user's: no TMUX of an enclosing session, a shell of our choosing.
    return RunProgram(TmuxProgram(), all, "/",
                      {{"LANG", "C.UTF-8"}, {"SHELL", "/bin/sh"}, {"HOME", socketDir_}, {"TMUX_TMPDIR", socketDir_}});
}

void TmuxPane::Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "qbx"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
}

void TmuxPane::Repeat(const std::string& key, int count) {
    Tmux({"send-keys", "-t", "qbx", "-N", std::to_string(count), key});
}

// With -l a word such as Enter is typed as letters, and -- lets the text begin with a dash.
void TmuxPane::Type(const std::string& text) { Tmux({"send-keys", "-t", "qbx", "-l", "--", text}); }

void TmuxPane::Resize(int cols, int rows) {
    RunResult r = Tmux({"resize-window", "-t", "qbx", "-x", std::to_string(cols), "-y", std::to_string(rows)});
    EXPECT_EQ(r.exitCode, 0) << "tmux resize-window: " << r.err;
}

// Parse needs -e for the colours and -N for the trailing spaces, which may be coloured.
PaneScreen TmuxPane::Capture() { return PaneScreen::Parse(Tmux({"capture-pane", "-p", "-e", "-N", "-t", "qbx"}).out); }

std::vector<std::string> TmuxPane::JoinedLines() {
    RunResult r = Tmux({"capture-pane", "-p", "-J", "-t", "qbx"});
    std::vector<std::string> lines = r.OutLines();
    // Joining with -J keeps trailing spaces, so they are cut here.
    for (std::string& l : lines) l.erase(l.find_last_not_of(' ') + 1);
    return lines;
}

std::string TmuxPane::Format(const std::string& format) {
    std::string out = Tmux({"display-message", "-p", "-t", "qbx", format}).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

testing::AssertionResult TmuxPane::WaitFor(const std::function<bool(const PaneScreen&)>& ready, const std::string& what,
                                           std::chrono::milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        // Captures before looking at the clock, so the condition is tried at least once. This
        // overwrites the screen that references from Last() point to.
        last_ = Capture();
        if (ready(last_)) return testing::AssertionSuccess();
        if (Clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return testing::AssertionFailure() << "timed out waiting for " << what << "; the pane shows:\n" << last_.Dump();
}

}  // namespace qbx::test
