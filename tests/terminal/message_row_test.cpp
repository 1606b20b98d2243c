// While the screen is shown, messages go on the message row: cut to it, the rest of
// the row blanked, the cursor and the colours left alone, errors kept for afterwards.
#include <gtest/gtest.h>

#include "platform/terminal/console.h"

namespace qbx {
namespace {

TEST(MessageRowTest, EachLineReplacesTheLastWithinTheRowAndErrorsAreToldAfterTheScreen) {
    VideoMemory video;
    StringOutput out, err;
    Console con(video, out, err, false);
    con.ClrScr();
    con.SetMessageRow(MessageRow{.row = 5, .first = 3, .last = 20, .attr = 0x1E, .keepErrors = true});
    video.Put(2, 5, 0xBA, 0x1F);
    video.Put(21, 5, 0xBA, 0x1F);
    con.GotoXY(7, 9);
    con.SetTextAttr(0x07);
    auto row = [&] { return video.RowText(5).substr(2, 18); };
    enum Kind { Message, Error, Added, Part };
    struct Step {
        Kind kind;
        std::string text;
        std::string shown;  // columns 3 to 20 afterwards
    } steps[] = {
        {Message, "hello", "hello             "},
        {Error, "a problem line far too long for the row", "a problem line far"},
        {Part, "Please wait", "Please wait       "},
        {Error, "", "Please wait       "},  // an empty line does not wipe the last one
        {Added, "not written", "not written       "},  // the program's own: no prefix on the screen
        {Error, "warning", "warning           "},
    };
    for (const Step& s : steps) {
        switch (s.kind) {
            case Message: con.Message(s.text); break;
            case Error: con.ErrorMessage(s.text); break;
            case Added: con.AddedError(s.text); break;
            case Part: con.MessagePart(s.text); break;
        }
        EXPECT_EQ(row(), s.shown) << s.text;
        for (int x = 3; x <= 20; ++x) EXPECT_EQ(video.Attr(x, 5), 0x1E) << s.text << " " << x;
        EXPECT_EQ(video.Char(2, 5), 0xBA) << "the frame stays";
        EXPECT_EQ(video.Char(21, 5), 0xBA) << "the frame stays";
        EXPECT_EQ(con.WhereX(), 7) << s.text;
        EXPECT_EQ(con.WhereY(), 9) << s.text;
        EXPECT_EQ(con.TextAttr(), 0x07) << s.text;
    }
    EXPECT_EQ(video.RowText(9), std::string(80, ' ')) << "nothing at the cursor";
    EXPECT_EQ(out.text + err.text, "") << "nothing echoed while the screen is shown";
    con.WriteKeptErrors();
    const std::string told = "a problem line far too long for the row\n\nquillbox: not written\nwarning\n";
    EXPECT_EQ(err.text, told) << "whole, in order, the program's own with its prefix";
    con.WriteKeptErrors();
    EXPECT_EQ(err.text, told) << "told once";

    // Without the row, messages are the run-time's again, at the cursor.
    con.SetMessageRow(std::nullopt);
    con.Message("here");
    EXPECT_EQ(video.RowText(9).substr(6, 4), "here");
    EXPECT_EQ(row(), "warning           ");
}

TEST(MessageRowTest, WhereMessagesAreLinesTheRowChangesNothing) {
    for (bool keep : {true, false}) {
        VideoMemory video;
        StringOutput out, err;
        Console lines(video, out, err, true);
        lines.SetMessageRow(MessageRow{.row = 11, .first = 3, .last = 79, .attr = 0x1F, .keepErrors = keep});
        lines.Message("note");
        lines.ErrorMessage("problem");
        lines.AddedError("not written");
        lines.WriteKeptErrors();
        EXPECT_EQ(out.text, "note\n");
        EXPECT_EQ(err.text, "problem\nquillbox: not written\n") << "once, as it came";
        EXPECT_EQ(lines.MessageRowWrites(), 0u);
    }
    // On a terminal, before the first drawing call, the same.
    VideoMemory video;
    StringOutput out, err;
    Console early(video, out, err, false);
    early.SetMessageRow(MessageRow{});
    early.ErrorMessage("early");
    early.WriteKeptErrors();
    EXPECT_EQ(err.text, "early\n");
}

TEST(MessageRowTest, ErrorsAreKeptOnlyWhereTheRowSaysSo) {
    VideoMemory video;
    StringOutput out, err;
    Console con(video, out, err, false);
    con.ClrScr();
    con.SetMessageRow(MessageRow{.row = 11, .first = 3, .last = 79, .attr = 0x1F, .keepErrors = false});
    con.ErrorMessage("Invalid file name or path");
    EXPECT_EQ(video.RowText(11).substr(2, 25), "Invalid file name or path");
    EXPECT_EQ(con.MessageRowWrites(), 1u);
    con.WriteKeptErrors();
    EXPECT_EQ(err.text, "");
}

}  // namespace
}  // namespace qbx
