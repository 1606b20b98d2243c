/*
 * Drives an input field with scripted keys on a console over in-memory video and checks the text
 * it leaves with, whether it was accepted, and the screens and cursor columns on the way. The
 * keyboard records screen and cursor when a key is read, before that key takes effect, so index 0
 * is the field as first drawn. The edit state lives outside the field and outlasts one edit, so
 * the table tests replace it before each case. Except in the last test, the field starts at column
 * 4 of row 14, so the cursor after n characters of an unscrolled text is in column 4 + n.
 */
#include "ui/input_field.h"

#include <gtest/gtest.h>

#include <string>

#include "area_fixture.h"
#include "platform/terminal/console.h"
#include "platform/files/output_stream.h"
#include "platform/terminal/video_memory.h"

namespace qbx::test {
namespace {

struct InputFieldTest : ::testing::Test {
    InputFieldTest() { console.SetTextAttr(0x1F); }

    // Edits at the " Save as " pop-up's place and gives the text the field left with;
    // whether it was accepted is kept in `accepted`.
    std::string Edit(const std::string& initial, const KeyScript& script) {
        keys.Play(script);
        accepted = field.EditField(4, 14, CountedString(initial), state);
        // Keys left over mean that some key ended the edit early. The text alone might still
        // match, for example if an ignored key were taken for Esc while the text is unchanged.
        EXPECT_TRUE(keys.keys.empty()) << "the edit ended before its last key";
        return field.FieldText(state).Str();
    }
    // The 74 columns of the field as shown at key read i (the last one: now).
    std::string Shown(std::size_t i) const { return RowText(keys.screens.at(i), 14, 4, 77); }
    // Reads the live video. After the field has returned, this is the only way to see the effect
    // of the last key, because no later key read recorded it.
    std::string ShownNow() const { return RowText(video.Cells(), 14, 4, 77); }
    static std::string Pad(std::string s) {
        s.resize(74, ' ');
        return s;
    }

    // The order of these members matters: the console is built on the video and the output, the
    // keyboard watches the same video, and the field takes console and keyboard. A member moved
    // above one it refers to would be handed an object that is not constructed yet.
    VideoMemory video;
    StringOutput out;
    Console console{video, out, true};
    WatchingKeyboard keys{video};
    InputField field{console, keys};
    // Holds the text that FieldText gives back and the insert mode. EditField starts in the mode
    // it finds here, so a test can set the mode beforehand.
    InputFieldState state;
    bool accepted = false;
};

TEST_F(InputFieldTest, EditingKeys) {
    using K = KeyScript;
    struct Case {
        const char* what;
        std::string initial;
        KeyScript keys;
        std::string result;
    };
    // The cursor starts after the last character, and the cases build on that: one Left from the
    // end of ABC puts the x between B and C. In overwrite mode a typed character replaces the one
    // at the cursor and is appended at the end of the text, so xyz over AB replaces two characters
    // and adds one.
    const Case cases[] = {
        {"Enter accepts the initial text", "C:\\FILES\\FILES.BBS", K().Enter(), "C:\\FILES\\FILES.BBS"},
        {"typing appends at the end", "AB", K().Text("cd").Enter(), "ABcd"},
        {"Backspace deletes before the cursor", "ABC", K().Byte(8).Byte(8).Enter(), "A"},
        {"Backspace at the start does nothing", "ABC", K().Ext(scan::Home).Byte(8).Enter(), "ABC"},
        {"Left and insert", "ABC", K().Ext(scan::Left).Text("x").Enter(), "ABxC"},
        {"Home and insert", "ABC", K().Ext(scan::Home).Text("x").Enter(), "xABC"},
        {"Home, Right, Right, End", "ABC", K().Ext(scan::Home).Ext(scan::Right).Ext(scan::End).Text("x").Enter(), "ABCx"},
        {"Right at the end stays", "AB", K().Ext(scan::Right).Text("x").Enter(), "ABx"},
        {"Left at the start stays", "AB", K().Ext(scan::Home).Ext(scan::Left).Text("x").Enter(), "xAB"},
        {"Del deletes at the cursor", "ABC", K().Ext(scan::Home).Ext(scan::Del).Enter(), "BC"},
        {"Del at the end does nothing", "ABC", K().Ext(scan::Del).Enter(), "ABC"},
        {"Ins: overwrite", "ABCD", K().Ext(scan::Home).Ext(scan::Ins).Text("xy").Enter(), "xyCD"},
        {"overwrite past the end appends", "AB", K().Ext(scan::Home).Ext(scan::Ins).Text("xyz").Enter(), "xyz"},
        {"Ins twice: insert again", "AB", K().Ext(scan::Home).Ext(scan::Ins).Ext(scan::Ins).Text("x").Enter(), "xAB"},
        {"Esc restores the initial text", "FILES.BBS", K().Byte(8).Text("XX").Ext(scan::Home).Ext(scan::Del).Esc().Enter(),
         "FILES.BBS"},
        {"after Esc the editing goes on", "FILES.BBS", K().Byte(8).Esc().Ext(scan::Home).Text("A:").Enter(), "A:FILES.BBS"},
        {"an empty initial text", "", K().Text("NEW.TXT").Enter(), "NEW.TXT"},
        {"everything deleted", "AB", K().Byte(8).Byte(8).Byte(8).Enter(), ""},
        {"control keys and other extended keys do nothing", "AB",
         K().Byte(9).Byte(2).Byte(0x7F).Ext(scan::F1).Ext(scan::Up).Ext(scan::PgDn).Enter(), "AB"},
        {"code page characters are typed in", "A", K().Byte(0x82).Byte(0xE1).Enter(), "A\x82\xE1"},
        // Alt+b's scan code is '0', Alt+]'s is Esc's code, Alt+Enter's is not Enter.
        {"Alt keys do nothing", "AB",
         K().Text("c").Ext(AltScan('b')).Ext(AltScan(']')).Ext(AltScan('\r')).Ext(AltScan(' ')).Enter(), "ABc"},
    };
    for (const Case& c : cases) {
        // Without a fresh state the insert mode could carry over. "Ins: overwrite" ends in
        // overwrite mode, so the single Ins of the next case would turn inserting back on and give
        // xyzAB instead of xyz.
        state = InputFieldState{};
        EXPECT_EQ(Edit(c.initial, c.keys), c.result) << c.what;
        EXPECT_TRUE(accepted) << c.what;
    }
}

TEST_F(InputFieldTest, TheEditingKeysOfShellsAndEditors) {
    using K = KeyScript;
    // A control letter arrives as its place in the alphabet: K is the 11th letter, hence 0x0B.
    // Ctrl-H would be 8, the byte Backspace sends.
    constexpr uint8_t CtrlA = 0x01, CtrlE = 0x05, CtrlK = 0x0B, CtrlU = 0x15, CtrlW = 0x17;
    const std::string path = "C:\\FILES\\GAMES\\FILES.BBS";
    struct Case {
        const char* what;
        std::string initial;
        KeyScript keys;
        std::string result;
        int cursor;  // the column of the cursor at the last key read
    } cases[] = {
        {"Ctrl-U clears the field", path, K().Byte(CtrlU).Text("NEW.TXT").Enter(), "NEW.TXT", 11},
        {"Ctrl-U with the cursor inside", path, K().Ext(scan::Left).Ext(scan::Left).Byte(CtrlU).Enter(), "", 4},
        {"Ctrl-K clears to the end", path, K().Ext(scan::Home).Ext(scan::Right).Ext(scan::Right).Byte(CtrlK).Enter(),
         "C:", 6},
        {"Ctrl-K at the end does nothing", "AB", K().Byte(CtrlK).Enter(), "AB", 6},
        {"Ctrl-A goes to the start", "AB", K().Byte(CtrlA).Text("x").Enter(), "xAB", 5},
        {"Ctrl-E goes to the end", "AB", K().Ext(scan::Home).Byte(CtrlE).Text("x").Enter(), "ABx", 7},
        {"Ctrl-W deletes the file name", path, K().Byte(CtrlW).Text("NEW.TXT").Enter(), "C:\\FILES\\GAMES\\NEW.TXT",
         26},
        {"Ctrl-W again: one directory a time", path, K().Byte(CtrlW).Byte(CtrlW).Enter(), "C:\\FILES\\", 13},
        {"Ctrl-W to the start", path, K().Byte(CtrlW).Byte(CtrlW).Byte(CtrlW).Byte(CtrlW).Enter(), "", 4},
        {"Ctrl-W takes the words of a sentence", "my new list", K().Byte(CtrlW).Byte(CtrlW).Enter(), "my ", 7},
        {"Ctrl-W inside a word keeps what follows the cursor", path,
         K().Ext(scan::Home).Ext(scan::Right).Ext(scan::Right).Ext(scan::Right).Ext(scan::Right).Byte(CtrlW).Enter(),
         "C:\\ILES\\GAMES\\FILES.BBS", 7},
        {"Ctrl-W at the start does nothing", "AB", K().Ext(scan::Home).Byte(CtrlW).Enter(), "AB", 4},
        {"the DOS keys still edit after them", path, K().Byte(CtrlU).Text("ab").Byte(8).Text("c").Enter(), "ac", 6},
    };
    for (const Case& c : cases) {
        state = InputFieldState{};
        EXPECT_EQ(Edit(c.initial, c.keys), c.result) << c.what;
        EXPECT_TRUE(accepted) << c.what;
        // The last key read is Enter, so this is where the keys before it left the cursor. After
        // Ctrl-W and NEW.TXT, 15 characters of the path are kept and 7 are typed: 4 + 22 = 26. In
        // the case inside a word, four Rights reach column 8 and deleting the F brings the cursor
        // back to 7.
        EXPECT_EQ(keys.cursors.back(), c.cursor) << c.what;
        // The field stays drawn after it returns. Comparing the full 74 columns also finds remains
        // of a longer text that a shortening key should have blanked.
        EXPECT_EQ(ShownNow(), Pad(c.result)) << c.what;
    }
    // Esc after Ctrl-U puts the name back, and a second Esc leaves the field.
    state = InputFieldState{};
    EXPECT_EQ(Edit(path, K().Byte(CtrlU).Esc().Esc()), path);
    EXPECT_FALSE(accepted);
}

TEST_F(InputFieldTest, EscOnTheInitialTextLeavesWithoutAccepting) {
    using K = KeyScript;
    struct Case {
        const char* what;
        KeyScript keys;
    };
    // The first Esc restores the text and the next one leaves, provided the text was not changed
    // in between. Cursor moves, Ins and Alt keys are no change. After Esc, X, Esc the X has merely
    // been taken out again, so one more Esc is needed.
    const Case cases[] = {
        {"Esc Esc on the untouched text", K().Esc().Esc()},
        {"Esc Esc after an edit", K().Byte(8).Text("XY").Esc().Esc()},
        {"moving the cursor keeps the text as it was", K().Esc().Ext(scan::Home).Ext(scan::Ins).Esc()},
        {"an edit after the first Esc takes two more", K().Esc().Text("X").Esc().Esc()},
        {"Alt keys between the two", K().Esc().Ext(AltScan('q')).Ext(AltScan(']')).Esc()},
    };
    for (const Case& c : cases) {
        state = InputFieldState{};
        // The field gives back the initial text here, just as Enter on an untouched text does, so
        // only the return value of EditField tells the two apart.
        EXPECT_EQ(Edit("C:\\FILES\\FILES.BBS", c.keys), "C:\\FILES\\FILES.BBS") << c.what;
        EXPECT_FALSE(accepted) << c.what;
        EXPECT_FALSE(video.CursorVisible()) << c.what;
    }
    // Had the first Esc left, the X would not be in the text.
    state = InputFieldState{};
    EXPECT_EQ(Edit("A", K().Esc().Text("X").Enter()), "AX");
    EXPECT_TRUE(accepted);
}

TEST_F(InputFieldTest, AtMost80Characters) {
    std::string s79(79, 'a');
    // With 79 characters one place is free: b takes it, c and d are dropped.
    EXPECT_EQ(Edit(s79, KeyScript().Text("bcd").Enter()), s79 + "b");
    EXPECT_EQ(Edit(s79 + "b", KeyScript().Ext(scan::Home).Text("x").Enter()), s79 + "b") << "full: no insert";
    EXPECT_EQ(Edit(std::string(100, 'z'), KeyScript().Enter()), std::string(80, 'z')) << "a longer initial text is cut";
    // Backspace leaves 79 characters, and Esc restores the initial text as it was cut to 80, not
    // the 100 characters passed in.
    EXPECT_EQ(Edit(std::string(100, 'z'), KeyScript().Byte(8).Esc().Enter()), std::string(80, 'z'));
    // Overwriting does not lengthen the text, so the limit does not stop it: x replaces the first
    // of the 79 a's, 78 remain, and the length stays 80.
    state.Insert = false;
    EXPECT_EQ(Edit(s79 + "b", KeyScript().Ext(scan::Home).Text("x").Enter()), "x" + std::string(78, 'a') + "b")
        << "full, overwriting still works";
}

TEST_F(InputFieldTest, DrawnInTheConsoleColoursWithTheCursorAtTheEditingPosition) {
    // The background differs from the console's 0x1F, so a stray write shows by its attribute even
    // where the character is a blank.
    video.Clear(0x4E);
    const auto before = video.Cells();
    Edit("AB\x01\r", KeyScript().Ext(scan::Home).Ext(scan::Right).Esc().Esc());
    EXPECT_EQ(Shown(0), Pad("AB\x01\r")) << "a control character is shown as its glyph";
    for (int x = 4; x <= 77; ++x) EXPECT_EQ(AttrAt(keys.screens[0], x, 14), 0x1F) << x;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            if (y == 14 && x >= 4 && x <= 77) continue;
            ASSERT_EQ(video.Char(x, y), before[VideoMemory::Offset(x, y)]) << x << ", " << y;
            ASSERT_EQ(video.Attr(x, y), 0x4E) << x << ", " << y;
        }
    // The reads are of Home, Right, Esc and Esc. Four characters put the cursor at 4 + 4 = 8,
    // where the \r counts as text because it came with the initial text and was not typed. The
    // first Esc moves the cursor back to the end even though no character had changed.
    EXPECT_EQ(keys.cursors, (std::vector<int>{8, 4, 5, 8})) << "after the text, at Home, one to the right, put back";
    EXPECT_FALSE(video.CursorVisible()) << "hidden again once left";
    EXPECT_EQ(console.TextAttr(), 0x1F);
}

TEST_F(InputFieldTest, ALongTextScrollsToKeepTheCursorInView) {
    std::string text;
    // The digits repeat only after ten columns, so a view that is off by one to nine columns reads
    // differently.
    for (int i = 0; i < 80; ++i) text += static_cast<char>('0' + i % 10);
    Edit(text, KeyScript().Ext(scan::Home).Ext(scan::End).Byte(8).Byte(8).Ext(scan::Home).Enter());
    // At the end the cursor stands after the 80th character, in the last column.
    EXPECT_EQ(Shown(0), text.substr(7) + " ");
    // The 74 columns hold 73 characters and the cursor's own cell, so a text of 80 is shown from
    // index 80 - 73 = 7, with the cursor in column 4 + 73 = 77.
    EXPECT_EQ(keys.cursors[0], 77);
    EXPECT_EQ(Shown(1), text.substr(0, 74)) << "Home: from the start";
    EXPECT_EQ(keys.cursors[1], 4);
    EXPECT_EQ(Shown(2), text.substr(7) + " ");
    EXPECT_EQ(Shown(3), text.substr(6, 73) + " ") << "shorter: the room after the text is only the cursor's";
    EXPECT_EQ(Shown(4), text.substr(5, 73) + " ");
    EXPECT_EQ(keys.cursors[4], 77);
    EXPECT_EQ(ShownNow(), text.substr(0, 74));

    // Typing at the end of a text that fills the field moves the view on by one a key.
    state = InputFieldState{};
    // 73 characters just fit beside the cursor's cell. The r makes 74 and the view starts at index
    // 1, the s makes 75 and it starts at index 2.
    std::string s73(73, 'q');
    Edit(s73, KeyScript().Text("rs").Enter());
    EXPECT_EQ(Shown(0), s73 + " ");
    EXPECT_EQ(Shown(1), s73.substr(1) + "r ");
    EXPECT_EQ(keys.cursors[1], 77);
    EXPECT_EQ(Shown(2), s73.substr(2) + "rs ");
}

TEST_F(InputFieldTest, NeverWritesTheLastColumn) {
    video.Clear(0x07);
    // Far more columns than there are from column 70 on, so the field has to stop at column 79 by
    // itself: ten columns, nine characters and the cursor's cell. A character put in column 80 of
    // the bottom row can make a screen scroll, which would move the w's up to row 24.
    field.VisibleColumns = 200;
    keys.Play(KeyScript().Text(std::string(90, 'w')).Enter());
    EXPECT_TRUE(field.EditField(70, 25, CountedString(""), state));
    EXPECT_EQ(video.Char(80, 25), ' ');
    EXPECT_EQ(video.Attr(80, 25), 0x07);
    EXPECT_EQ(video.RowText(24), std::string(80, ' ')) << "nothing scrolled";
    EXPECT_EQ(RowText(video.Cells(), 25, 70, 79), std::string(9, 'w') + " ");
    EXPECT_EQ(field.FieldText(state).Str(), std::string(80, 'w'));
}

}  // namespace
}  // namespace qbx::test
