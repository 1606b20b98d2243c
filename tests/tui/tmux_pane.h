#pragma once
// The program in a real terminal: a tmux server of the test's own (its own socket,
// no user configuration) with one pane of a chosen size, driven with send-keys and
// read back with capture-pane. The server is killed when the object goes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_program.h"

namespace qbx::test {

// One cell of a captured pane: its glyph (UTF-8) and its colours as DOS colour
// numbers (foreground 0 to 15, background 0 to 7); -1 where the terminal's default
// colours are in force.
struct PaneCell {
    std::string glyph = " ";
    int fg = -1;
    int bg = -1;
    // The DOS attribute byte, or -1 when either colour is the default.
    int Attr() const { return fg < 0 || bg < 0 ? -1 : bg * 16 + fg; }
};

// A capture of the pane. Columns and rows count from 1, as on the program's screen.
class PaneScreen {
public:
    // The output of capture-pane -p -e -N: SGR sequences between the characters, the
    // colours carried from one line to the next.
    static PaneScreen Parse(std::string_view captured);

    int Rows() const { return static_cast<int>(rows_.size()); }
    int Cols(int y) const;
    const PaneCell& At(int x, int y) const;
    // `n` cells from column x of row y (fewer at the end of the row).
    std::string Text(int x, int y, int n) const;
    // The last column of row y whose cell is not a space in the default colours; 0
    // for a row with nothing on it.
    int LastUsedColumn(int y) const;
    // The whole row without its trailing spaces.
    std::string Row(int y) const;
    // The column where `text` starts on row y, or 0.
    int Find(int y, std::string_view text) const;
    bool Contains(std::string_view text) const;
    // The attribute that every one of the n cells from (x, y) has, or -2 when they differ.
    int AttrOf(int x, int y, int n) const;
    // The screen as text, for failure messages.
    std::string Dump() const;

private:
    std::vector<std::vector<PaneCell>> rows_;
};

class TmuxPane {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds DefaultWait{30};

    // Starts `command` (run by /bin/sh) in `cwd` in a pane of cols x rows. The
    // server's socket is made in `socketDir`, which tmux does not clean up after it.
    TmuxPane(const std::string& socketDir, const std::string& cwd, const std::string& command, int cols, int rows);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Keys by tmux's names (Enter, Escape, Down, BSpace ...), sent in one command.
    void Keys(const std::vector<std::string>& keys);
    // One key `count` times.
    void Repeat(const std::string& key, int count);
    // Characters typed as they are.
    void Type(const std::string& text);
    // The window takes a new size, as a terminal's window resized by its user.
    void Resize(int cols, int rows);

    PaneScreen Capture();
    // The pane's text with wrapped lines joined, without colours.
    std::vector<std::string> JoinedLines();
    // A tmux format (#{cursor_x} ...) evaluated for the pane.
    std::string Format(const std::string& format);

    // Polls the pane until `ready` holds for a capture, which is kept in `last`.
    testing::AssertionResult WaitFor(const std::function<bool(const PaneScreen&)>& ready, const std::string& what,
                                     std::chrono::milliseconds timeout = DefaultWait);
    const PaneScreen& Last() const { return last_; }

private:
    RunResult Tmux(const std::vector<std::string>& args);

    std::string socketDir_;
    std::string socket_;
    PaneScreen last_;
};

}  // namespace qbx::test
