// The program on a pseudo-terminal, under the environment a sysop's session may have:
// what reaches the terminal, byte for byte, follows TERM, NO_COLOR and the locale.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "e2e/bbs_fixture.h"
#include "terminal/pty.h"
#include "support/sgr_params.h"

namespace qbx {
namespace {

// The terminal text holds standard error in every run, and standard output too unless it was
// redirected.
struct PtyRun {
    int exitCode = -1;
    std::string terminal;  // every byte the terminal was sent
    std::string redirected;  // what went to standard output, when it was redirected
};

// The pairs to type are a text to wait for and the keys to send then. They are used in order, each
// once; a text counts as shown if it appears anywhere in the output since the start.
struct PtyOptions {
    // Standard output into a file instead of the terminal.
    bool redirectOutput = false;
    // The terminal is the program's controlling terminal (/dev/tty).
    bool controlling = true;
    // Typed once the terminal has shown the text.
    std::vector<std::pair<std::string, std::string>> typeWhenShown;
};

class TerminalCapsTest : public test::BbsTest {
protected:
    // The bytes 82h in the description give the file a text beyond ASCII. Each is followed by a
    // letter that is no hex digit; one from a to f would be read as part of the escape.
    void SetUp() override {
        Make(OneArea("GAMES", {{"CHESS.ZIP", "Chess \x82l\x82gant", "", "", {}, false, 0, {}}}));
    }

    // Forks a child that takes the slave side as its terminal and becomes the program, while the
    // parent reads the master side until the child ends. The environment is taken by value, so
    // adding the drive leaves the caller's map alone.
    PtyRun RunOnPty(const std::vector<std::string>& args, std::map<std::string, std::string> env,
                    const PtyOptions& options = {}) {
        env[bbs.driveVariable] = bbs.root.string();
        Pty pty;
        EXPECT_TRUE(pty.Ok());
        // Set before the fork, so the program finds 80 by 25 from its first look.
        pty.SetSize(80, 25);
        const std::string outFile = (dir / "stdout.txt").string();
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid();
            // Only a session leader without a terminal can take one, hence setsid first. When this
            // step is left out, the child has no controlling terminal, though its descriptors 0
            // and 2 still lead to the pty.
            if (options.controlling) ::ioctl(pty.slave, TIOCSCTTY, 0);
            ::dup2(pty.slave, 0);
            ::dup2(pty.slave, 2);
            if (options.redirectOutput)
                ::dup2(::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            else
                ::dup2(pty.slave, 1);
            // Must not return: the child would run on into the parent's loop below as a second
            // copy of the test.
            test::ExecProgram(program, args, bbs.home.string(), env);
        }
        PtyRun run;
        std::size_t typed = 0;
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            // Read on every turn, because a terminal holds only a limited amount unread; a program
            // that fills it blocks in its write and never ends.
            run.terminal += pty.Drain();
            if (typed < options.typeWhenShown.size() &&
                run.terminal.find(options.typeWhenShown[typed].first) != std::string::npos)
                pty.Type(options.typeWhenShown[typed++].second);
            // WNOHANG makes this return 0 while the program still runs, so the loop goes on
            // reading and typing.
            if (::waitpid(pid, &status, WNOHANG) == pid) break;
            // Limits a program that waits for keys nobody sends. It is killed and then waited for,
            // so that no process is left behind and status is set for the exit code.
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the program did not end; the terminal shows:\n" << run.terminal;
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
        }
        // Picks up what the program wrote between the last read and its end.
        run.terminal += pty.Drain();
        run.exitCode = test::ShellExitCode(status);
        if (options.redirectOutput) run.redirected = ReadText(outFile);
        return run;
    }

    // The parameters of every SGR sequence sent.
    static std::set<int> SgrCodes(const std::string& bytes) {
        std::set<int> codes;
        // For ESC[0;31m at index 0 the parameters start at 2 and the m is at 6, so 4 characters,
        // "0;31", are taken and 0 and 31 are added.
        for (std::size_t at = 0; (at = bytes.find("\x1b[", at)) != std::string::npos; at += 2) {
            std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
            // Skips sequences that end in another letter, such as ESC[2J, those with a private
            // mark, such as ESC[?25l, and one cut off at the end of the output.
            if (end == std::string::npos || bytes[end] != 'm') continue;
            for (int c : test::SgrParams(bytes.substr(at + 2, end - at - 2))) codes.insert(c);
        }
        return codes;
    }
    // Covers foreground and background colours, plain and bright. The resets to the default
    // colours, 39 and 49, count as well, so a run without colour may not send even those.
    static bool HasColour(const std::set<int>& codes) {
        for (int c : codes)
            if ((c >= 30 && c <= 49) || (c >= 90 && c <= 107)) return true;
        return false;
    }
    // The cast matters where char is signed: there 82h is -126 and would not compare as above 7Fh.
    static bool HasHighByte(const std::string& bytes) {
        for (char b : bytes)
            if (static_cast<uint8_t>(b) >= 0x80) return true;
        return false;
    }
};

TEST_F(TerminalCapsTest, WhatReachesTheTerminalFollowsTermNoColorAndTheLocale) {
    const std::string utf8 = "C.UTF-8";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // LC_ALL takes precedence over LANG, which the last case relies on: its LANG is UTF-8, yet
        // no high bytes are expected.
        std::map<std::string, std::string> env;
        PtyOptions options;
        int exitCode;
        bool drawn;       // the screen was drawn (the terminal was cleared)
        bool anyEscape;   // any escape sequence at all
        bool colour;      // SGR colour codes
        bool highBytes;   // bytes above 7Fh
    } cases[] = {
        // The usual terminal, to show that the others differ for their reason.
        {"xterm, UTF-8", {"/D"}, {{"TERM", "xterm"}, {"LANG", utf8}}, {}, 0, true, true, true, true},
        {"TERM=dumb, batch", {"/D"}, {{"TERM", "dumb"}, {"LANG", utf8}}, {}, 0, false, false, false, false},
        {"TERM=dumb, manual", {}, {{"TERM", "dumb"}, {"LANG", utf8}}, {}, 1, false, false, false, false},
        {"NO_COLOR, batch", {"/D"}, {{"TERM", "xterm"}, {"LANG", utf8}, {"NO_COLOR", "1"}}, {}, 0, true, true, false,
         true},
        {"LANG=C, batch", {"/D"}, {{"TERM", "xterm"}, {"LANG", "C"}}, {}, 0, true, true, true, false},
        {"no locale at all, /CA", {"/CA"}, {{"TERM", "xterm"}}, {}, 0, true, true, true, false},
        {"NO_COLOR and LANG=C, manual",
         {},
         {{"TERM", "xterm-256color"}, {"LC_ALL", "C"}, {"LANG", utf8}, {"NO_COLOR", "yes"}},
         {false, true, {{"Quit", "\x1b"}}},
         0,
         true,
         true,
         false,
         false},
    };
    for (const Case& c : cases) {
        PtyRun run = RunOnPty(c.args, c.env, c.options);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.terminal;
        EXPECT_EQ(run.terminal.find("\x1b[2J") != std::string::npos, c.drawn) << c.what;
        EXPECT_EQ(run.terminal.find('\x1b') != std::string::npos, c.anyEscape) << c.what;
        EXPECT_EQ(HasColour(SgrCodes(run.terminal)), c.colour) << c.what;
        EXPECT_EQ(HasHighByte(run.terminal), c.highBytes) << c.what;
        // A carriage return fails this check too, being below 20h: lines must end in a bare line
        // feed.
        if (!c.anyEscape) {
            // Line mode: nothing but text and line ends.
            for (char b : run.terminal)
                EXPECT_TRUE(static_cast<uint8_t>(b) >= 0x20 || b == '\n') << c.what << ": byte " << int(b);
        }
        // Without colour the screen may still use reset (0), blink (5) and reverse (7), and the
        // codes that end the latter two (25 and 27).
        if (!c.colour && c.anyEscape) {
            for (int code : SgrCodes(run.terminal)) {
                EXPECT_TRUE(code == 0 || code == 5 || code == 7 || code == 25 || code == 27)
                    << c.what << ": SGR " << code;
            }
        }
    }
}

TEST_F(TerminalCapsTest, ADumbTerminalGetsTheBatchModesAsLinesAndRefusesTheInteractiveOnes) {
    PtyRun batch = RunOnPty({"/CA"}, {{"TERM", "dumb"}, {"LANG", "C.UTF-8"}});
    EXPECT_EQ(batch.exitCode, 0);
    // Compared as a whole, and with standard error on the same terminal, so a stray warning would
    // fail it as well.
    EXPECT_EQ(batch.terminal,
              "Finding SearchLight Main Config.\nInitializing File Directory List.\n"
              "Logging Date to Quillbox's log file.\nCreating COMMAND FIlE, please wait.\n"
              "Done creating COMMAND FIlE!!\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"/cm"}}) {
        PtyRun manual = RunOnPty(args, {{"TERM", "dumb"}});
        EXPECT_EQ(manual.exitCode, 1);
        EXPECT_NE(manual.terminal.find("quillbox: this mode cannot draw on this type of terminal (TERM=dumb).\n"
                                       "quillbox: /CA, /D and /A work in any terminal, and without one.\n"),
                  std::string::npos)
            << manual.terminal;
    }
}

// An interactive mode whose output is redirected draws on the terminal its keys come
// from; without one it says so instead of waiting for keys on nothing.
TEST_F(TerminalCapsTest, AnInteractiveModeWithItsOutputRedirectedDrawsOnTheControllingTerminal) {
    PtyOptions toFile;
    toFile.redirectOutput = true;
    // Escape is held back until the screen shows "Quit"; without a key the mode would run into the
    // time limit.
    toFile.typeWhenShown = {{"Quit", "\x1b"}};
    PtyRun drawn = RunOnPty({}, {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}}, toFile);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.terminal;
    EXPECT_NE(drawn.terminal.find("\x1b[2J"), std::string::npos) << "the screen is drawn on the terminal";
    EXPECT_NE(drawn.terminal.find("GAMES"), std::string::npos);
    EXPECT_EQ(drawn.redirected,
              "Finding SearchLight Main Config.\nInitializing File Directory List.\n"
              "Logging Date to Quillbox's log file.\n")
        << "the messages before the screen stay plain lines in the file";

    PtyOptions noTerminal;
    noTerminal.redirectOutput = true;
    // Standard input and standard error are still the pty; only /dev/tty is out of reach, and that
    // alone makes the program refuse.
    noTerminal.controlling = false;
    PtyRun refused = RunOnPty({"/CM"}, {{"TERM", "xterm"}}, noTerminal);
    EXPECT_EQ(refused.exitCode, 1);
    // Standard output goes to the file, so the refusal is all the terminal gets and can be
    // compared exactly.
    EXPECT_EQ(refused.terminal,
              "quillbox: this mode needs a terminal; standard output is none, nor is /dev/tty.\n"
              "quillbox: /CA, /D and /A work in any terminal, and without one.\n");
    // A batch mode into a file is line mode, whatever the terminal.
    PtyOptions batchToFile;
    batchToFile.redirectOutput = true;
    PtyRun batch = RunOnPty({"/CA"}, {{"TERM", "xterm"}}, batchToFile);
    EXPECT_EQ(batch.exitCode, 0);
    // An empty terminal also shows that nothing was written to standard error.
    EXPECT_EQ(batch.terminal, "");
    EXPECT_NE(batch.redirected.find("Done creating COMMAND FIlE!!\n"), std::string::npos);
}

}  // namespace
}  // namespace qbx
