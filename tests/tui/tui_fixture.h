#pragma once
// A demo BBS and the built program, run in a tmux pane from the BBS home. A small
// shell script around the program keeps the terminal's settings (stty -g) from before
// and after the run and prints them with the exit code below the program's last
// screen, where the test reads them from the pane.
#include <cstdio>
#include <memory>

#include "e2e/bbs_fixture.h"
#include "tui/tmux_pane.h"

namespace qbx::test {

class TuiTest : public BbsTest {
protected:
    struct Ended {
        int exitCode = -1;
        std::string sttyBefore, sttyAfter;
        std::vector<std::string> lines;  // the pane's lines, wrapped ones joined
    };

    // `env`: further NAME=VALUE words for the program's environment.
    std::unique_ptr<TmuxPane> Start(const std::vector<std::string>& args, int cols = 80, int rows = 25,
                                    const std::string& env = "") {
        // The script outlives an interrupt typed for the program; the program itself
        // starts with the signal's default action.
        std::string script = "trap : INT\nbefore=$(stty -g)\n" + bbs.driveVariable + "=" + Quote(bbs.root.string()) +
                             " " + env + " " + Quote(program);
        for (const std::string& a : args) script += " " + Quote(a);
        script +=
            "\ncode=$?\nafter=$(stty -g)\n"
            "printf '== exit %s\\n== stty before %s\\n== stty after %s\\n' \"$code\" \"$before\" \"$after\"\n"
            "exec sleep 600\n";
        testkit::WriteFileBytes(dir / "run.sh", script);
        return std::make_unique<TmuxPane>(dir.Path().string(), bbs.home.string(),
                                          "/bin/sh " + Quote((dir / "run.sh").string()), cols, rows);
    }

    // The program with nothing after it but its exit code ("== exit N"), written
    // without a line end where the program left the cursor, so that the pane shows
    // whether the end scrolled the screen.
    std::unique_ptr<TmuxPane> StartAlone(const std::vector<std::string>& args, int cols, int rows) {
        std::string script = bbs.driveVariable + "=" + Quote(bbs.root.string()) + " " + Quote(program);
        for (const std::string& a : args) script += " " + Quote(a);
        script += "\nprintf '== exit %s' \"$?\"\nexec sleep 600\n";
        testkit::WriteFileBytes(dir / "alone.sh", script);
        return std::make_unique<TmuxPane>(dir.Path().string(), bbs.home.string(),
                                          "/bin/sh " + Quote((dir / "alone.sh").string()), cols, rows);
    }

    // Waits for the program to end; false (with a failure) when it does not.
    bool WaitForEnd(TmuxPane& pane, Ended& ended) {
        testing::AssertionResult done =
            pane.WaitFor([](const PaneScreen& s) { return s.Contains("== stty after "); }, "the end of the program");
        EXPECT_TRUE(done);
        if (!done) return false;
        ended.lines = pane.JoinedLines();
        for (const std::string& l : ended.lines) {
            if (l.rfind("== exit ", 0) == 0) ended.exitCode = std::atoi(l.c_str() + 8);
            if (l.rfind("== stty before ", 0) == 0) ended.sttyBefore = l.substr(15);
            if (l.rfind("== stty after ", 0) == 0) ended.sttyAfter = l.substr(14);
        }
        return true;
    }

    // Waits for the program to end with this exit code and the terminal as it found
    // it; false (with a failure) when it does not end.
    bool EndsWith(TmuxPane& pane, int exitCode) {
        Ended ended;
        if (!WaitForEnd(pane, ended)) return false;
        EXPECT_EQ(ended.exitCode, exitCode);
        ExpectTerminalRestored(pane, ended);
        return true;
    }

    // The terminal is as the program found it: its settings, the modes the screen
    // used (autowrap off, cursor hidden) and the colours put back.
    static void ExpectTerminalRestored(TmuxPane& pane, const Ended& ended) {
        EXPECT_FALSE(ended.sttyBefore.empty());
        EXPECT_EQ(ended.sttyAfter, ended.sttyBefore);
        EXPECT_EQ(pane.Format("#{wrap_flag} #{cursor_flag} #{alternate_on}"), "1 1 0");
        PaneScreen s = pane.Capture();
        int row = 1;
        while (row <= s.Rows() && s.Find(row, "== exit ") != 1) ++row;
        // The script's text after the run comes in the terminal's own colours.
        EXPECT_EQ(s.At(1, row).glyph, "=");
        EXPECT_EQ(s.At(1, row).fg, -1);
        EXPECT_EQ(s.At(1, row).bg, -1);
    }

    // The lines the program left above the script's report.
    static std::vector<std::string> ProgramLines(const Ended& ended) {
        std::vector<std::string> out;
        for (const std::string& l : ended.lines) {
            if (l.rfind("== exit ", 0) == 0) break;
            out.push_back(l);
        }
        return out;
    }

    // A FILES.BBS entry's first line.
    static std::string First(const std::string& name, long size, const std::string& date, const std::string& text) {
        char line[128];
        std::snprintf(line, sizeof line, "%-12s %8ld %s %s\r\n", name.c_str(), size, date.c_str(), text.c_str());
        return line;
    }
    static std::string More(const std::string& text) { return kIndent + text + "\r\n"; }

    static std::string Quote(const std::string& s) {
        std::string q = "'";
        for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }

    // Waits for a screen that holds the text anywhere.
    static std::function<bool(const PaneScreen&)> Shows(std::string text) {
        return [text](const PaneScreen& s) { return s.Contains(text); };
    }
};

}  // namespace qbx::test
