// The interactive modes run in-process with the keys an operator types: Esc in the
// " Save as " field, Alt keys in the field, in the walk and in its quit dialog, and
// extended keys at the command-file builder's question.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal_ends.h"
#include "support/program_on_bbs.h"
#include "support/start_entry.h"

namespace qbx::test {
namespace {

namespace fs = std::filesystem;

// Keys in ReadKey form. The ones typed during the walk are seen by its look at the
// keyboard; the others only by a read that waits, as if typed once the program waits
// for them, so the walk never takes them.
class OperatorKeyboard final : public Keyboard {
public:
    struct Typed {
        uint8_t byte;
        bool duringWalk;
    };
    OperatorKeyboard& Key(uint8_t b, bool duringWalk = false) {
        keys.push_back({b, duringWalk});
        return *this;
    }
    OperatorKeyboard& Alt(uint8_t ch, bool duringWalk = false) {
        return Key(0, duringWalk).Key(AltScan(ch), duringWalk);
    }
    OperatorKeyboard& Ext(uint8_t scan, bool duringWalk = false) { return Key(0, duringWalk).Key(scan, duringWalk); }

    bool KeyPressed() override { return !keys.empty() && keys.front().duringWalk; }
    uint8_t ReadKey() override {
        if (keys.empty()) throw InputEnded{};
        uint8_t b = keys.front().byte;
        keys.pop_front();
        return b;
    }
    std::deque<Typed> keys;
};

constexpr bool kWalk = true;
const std::string kOldList = "An older list, to be kept as it is\r\n";

class OperatorKeys : public testing::Test, public ProgramOnBbs {
protected:
    OperatorKeys() : ProgramOnBbs(Plan()) {}
    static testkit::DemoBbsSpec Plan() {
        testkit::DemoBbsSpec plan;
        testkit::DemoArea games;
        games.name = "GAMES";
        games.title = "Games";
        for (const char* name : {"CHESS.ZIP", "DOOM.ZIP", "TETRIS.ARJ"})
            games.files.push_back({name, std::string("About ") + name, "", "", {}, false, 0, {1990, 1, 1, 0, 0, 0}});
        testkit::DemoArea utils;
        utils.name = "UTILS";
        utils.title = "Utilities";
        plan.areas = {games, utils};
        return plan;
    }

    int Run(OperatorKeyboard& keys, const std::string& parameter = "") {
        fs::remove(root / "bin" / "Quillbox.Log");
        fs::remove(bbs.FilesDir("UTILS") / "FILES.BBS");
        testkit::WriteFileBytes(bbs.FilesDir("GAMES") / "FILES.BBS", kOldList);
        out.text.clear();
        std::vector<std::string> parameters;
        if (!parameter.empty()) parameters.push_back(parameter);
        return ProgramOnBbs::Run(parameters, keys);
    }
    static std::string Read(const fs::path& p) {
        testkit::Bytes b = testkit::ReadFileBytes(p);
        return std::string(b.begin(), b.end());
    }
    // The log's messages without their time stamps.
    std::vector<std::string> LogMessages() const {
        std::vector<std::string> messages;
        for (const std::string& line : SplitLines(Read(root / "bin" / "Quillbox.Log")))
            messages.push_back(line.substr(20, line.size() - 21));
        return messages;
    }
    int Dialogs() const {
        int n = 0;
        for (std::size_t at = 0; (at = out.text.find("Quit, Save and quit or Continue ?", at)) != std::string::npos; ++at)
            ++n;
        return n;
    }
};

TEST_F(OperatorKeys, EscAndAltKeysDoWhatTheOperatorMeant) {
    const std::string gamesList =
        "This is a FILES.BBS of the directory GAMES\r\n\r\n"
        "CHESS.ZIP           0 00-00-1980 About CHESS.ZIP\r\n"
        "DOOM.ZIP            0 00-00-1980 About DOOM.ZIP\r\n"
        "TETRIS.ARJ          0 00-00-1980 About TETRIS.ARJ\r\n"
        "3 files processed.\r\n";
    const std::vector<std::string> started{test::StartEntry()};
    const std::vector<std::string> games{test::StartEntry(), "Processing Dir : GAMES", "Done Processing Dir : GAMES",
                                         "GAMES: 3 files not on disk"};
    const std::vector<std::string> utils{test::StartEntry(), "Processing Dir : UTILS", "Done Processing Dir : UTILS"};
    struct Case {
        const char* what;
        OperatorKeyboard keys;
        std::string gamesFile;  // FILES.BBS of GAMES after the run
        bool utilsWritten;
        std::vector<std::string> log;
        int dialogs;
    };
    using K = OperatorKeyboard;
    // Each run picks GAMES (Enter) and ends with Esc at the pick list.
    Case cases[] = {
        {"Esc Esc in the name's field: nothing written, back to the pick list",
         K().Key(key::Enter).Key(key::Esc).Key(key::Esc).Key(key::Esc), kOldList, false, started, 0},
        {"an edit, Esc, Esc", K().Key(key::Enter).Key(key::Backspace).Key('X').Key(key::Esc).Key(key::Esc).Key(key::Esc),
         kOldList, false, started, 0},
        {"Alt-b in the field is passed over", K().Key(key::Enter).Alt('b').Key(key::Esc).Key(key::Esc).Key(key::Esc),
         kOldList, false, started, 0},
        {"after leaving the field the next pick goes on as ever",
         K().Key(key::Enter).Key(key::Esc).Key(key::Esc).Ext(scan::Down).Key(key::Enter).Key(key::Enter).Key(key::Esc),
         kOldList, true, utils, 0},
        {"Esc once, then Enter: the default name", K().Key(key::Enter).Key(key::Esc).Key(key::Enter).Key(key::Esc),
         gamesList, false, games, 0},
        // Alt+]'s scan code is Esc's code: taken for a key of its own it would open the dialog.
        {"Alt keys during the walk open no dialog",
         K().Key(key::Enter).Key(key::Enter).Alt('q', kWalk).Alt(']', kWalk).Alt('s', kWalk).Key(key::Esc), gamesList,
         false, games, 0},
        // PgDn's scan code is 'Q', Del's 'S'.
        {"the quit dialog passes over Alt keys and other extended keys",
         K().Key(key::Enter)
             .Key(key::Enter)
             .Key(key::Esc, kWalk)
             .Alt('q', kWalk)
             .Alt('s', kWalk)
             .Ext(scan::PgDn, kWalk)
             .Ext(scan::Del, kWalk)
             .Key('x', kWalk)
             .Key(key::Enter, kWalk)
             .Key(key::Esc),
         gamesList, false, games, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.keys), 0);
        EXPECT_TRUE(c.keys.keys.empty()) << "keys left unread";
        EXPECT_EQ(Read(bbs.FilesDir("GAMES") / "FILES.BBS"), c.gamesFile);
        EXPECT_EQ(fs::exists(bbs.FilesDir("UTILS") / "FILES.BBS"), c.utilsWritten);
        EXPECT_EQ(LogMessages(), c.log);
        EXPECT_EQ(Dialogs(), c.dialogs);
        EXPECT_EQ(err.text, "");
    }
}

TEST_F(OperatorKeys, TheBuilderAsksAgainForRewriteOrAppendAfterAnExtendedKey) {
    const std::string commandFile = "An older command file\r\n";
    // Ins has the scan code 'R', F7 'A', Alt+R 13h; each is read whole and asked again.
    struct Case {
        const char* what;
        OperatorKeyboard keys;
        std::string after;
    } cases[] = {
        {"Ins, F7, Alt+R, then a: appended to",
         OperatorKeyboard().Ext(scan::Ins).Ext(0x41).Alt('r').Key('a').Key(key::Esc), commandFile},
        {"Del, then r: rewritten", OperatorKeyboard().Ext(scan::Del).Key('r').Key(key::Esc), ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::WriteFileBytes(bbs.home / "QBX.CF", commandFile);
        EXPECT_EQ(Run(c.keys, "/CM"), 0);
        EXPECT_TRUE(c.keys.keys.empty()) << "keys left unread";
        EXPECT_EQ(Read(bbs.home / "QBX.CF"), c.after);
    }
}

}  // namespace
}  // namespace qbx::test
