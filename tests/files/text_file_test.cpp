/*
 * Drives TextFile over real files with a fault-injecting layer beneath it, checking both the bytes
 * and how often the system is called. Assign names the file and SetTextBuf sizes the buffer before
 * Rewrite, Reset or Append opens it. Written bytes gather in the buffer until it fills or Close
 * sends the rest, and injected read errors show which refusals are waited out.
 */
#include <gtest/gtest.h>

#include "platform/files/dos_errors.h"
#include "platform/files/text_file.h"
#include "support/rig.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

TEST(TextFileTest, WritesCrLfLinesThroughItsBuffer) {
    testkit::TempDir dir;
    test::Rig rig;
    TextFile f(rig.files);
    f.Assign((dir / "out.txt").string());
    f.SetTextBuf(8);
    ASSERT_EQ(f.Rewrite(), 0);
    EXPECT_EQ(f.WriteLn("first line"), 0);
    EXPECT_EQ(f.Write("second"), 0);
    // By now 18 bytes have gone in, two buffers of 8 and 2 over, so some text still waits in
    // memory and Close has to write it.
    int writesBefore = rig.sys.Calls(Sys::Pwrite);
    EXPECT_EQ(f.WriteLn(), 0);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_GT(rig.sys.Calls(Sys::Pwrite), writesBefore);
    EXPECT_EQ(dir.ReadText("out.txt"), "first line\r\nsecond\r\n");
}

TEST(TextFileTest, ALargeBufferWritesInWholeBlocks) {
    testkit::TempDir dir;
    test::Rig rig;
    TextFile f(rig.files);
    f.Assign((dir / "big.txt").string());
    f.SetTextBuf(65520);
    ASSERT_EQ(f.Rewrite(), 0);
    std::string line(98, 'x');
    for (int i = 0; i < 2000; ++i) f.WriteLn(line);  // 200,000 bytes
    // Each line is 98 bytes plus CR and LF. Three full buffers of 65,520 take 196,560 of the
    // 200,000 bytes, and the last 3,440 wait for Close, which makes the fourth write.
    EXPECT_EQ(rig.sys.Calls(Sys::Pwrite), 3);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(rig.sys.Calls(Sys::Pwrite), 4);
    EXPECT_EQ(dir.Read("big.txt").size(), 200000u);
}

TEST(TextFileTest, AFailedWriteIsKeptForIOResultAndStopsLaterWrites) {
    test::Rig rig;
    TextFile f(rig.files);
    // This Linux device opens normally and fails each write with no space left. The 4-byte buffer
    // can't hold six characters, so the first Write already meets the error.
    f.Assign("/dev/full");
    f.SetTextBuf(4);
    ASSERT_EQ(f.Rewrite(), 0);
    EXPECT_EQ(f.Write("abcdef"), dos::WritePastEnd);
    EXPECT_EQ(f.WriteLn("more"), dos::WritePastEnd);  // skipped, the code stays
    EXPECT_EQ(f.IOResult(), dos::WritePastEnd);
    EXPECT_EQ(f.IOResult(), 0);
}

TEST(TextFileTest, ReadsLinesWithAnyLineEndAndStopsAtCtrlZ) {
    testkit::TempDir dir;
    dir.WriteText("in.txt", "  GAMES         C:\\FILES\\GAMES\\FILES.BBS\r\nunix\nold mac\rlast\x1agarbage");
    test::Rig rig;
    TextFile f(rig.files);
    f.Assign((dir / "in.txt").string());
    ASSERT_EQ(f.Reset(), 0);
    std::string a, b, c, rest;
    // Fixed-width reads split the line as 2, 12 and 2 characters; the fourth asks for 255 but
    // stops before the line end. ReadLn then steps over the CR LF, or the loop would begin with an
    // empty line.
    ASSERT_EQ(f.Read(2, a), 0);
    ASSERT_EQ(f.Read(12, b), 0);
    ASSERT_EQ(f.Read(2, c), 0);
    ASSERT_EQ(f.Read(255, rest), 0);
    EXPECT_EQ(a, "  ");
    EXPECT_EQ(b, "GAMES       ");
    EXPECT_EQ(rest, "C:\\FILES\\GAMES\\FILES.BBS");
    ASSERT_EQ(f.ReadLn(), 0);
    std::vector<std::string> lines;
    bool eof = false;
    while (f.Eof(eof) == 0 && !eof) {
        std::string line;
        ASSERT_EQ(f.ReadLine(255, line), 0);
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"unix", "old mac", "last"}));
}

TEST(TextFileTest, AReadAnotherNodeRefusesIsTriedAgainWhenAWaiterIsGiven) {
    struct Case {
        const char* what;
        bool waiter;
        int err;
        int times;  // refused reads in a row; 0: every read
        uint16_t code;
        std::vector<int16_t> waits;
    } cases[] = {
        {"denied a while", true, EACCES, 5, 0, std::vector<int16_t>(5, 9)},
        {"denied for good", true, EACCES, 0, dos::AccessDenied, std::vector<int16_t>(121, 9)},
        {"a locked region: one pause", true, EAGAIN, 0, dos::LockViolation, {9}},
        {"no waiter: at once", false, EACCES, 1, dos::AccessDenied, {}},
        {"other errors: at once", true, EIO, 1, dos::GeneralFailure, {}},
    };
    testkit::TempDir dir;
    // Longer than the buffer, so that later reads meet the refusal too.
    dir.WriteText("QBX.CF", "  GAMES         C:\\FILES\\GAMES\\FILES.BBS\r\nGames for DOS\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Rig rig;
        TextFile f(rig.files, c.waiter ? &rig.waiter : nullptr);
        f.Assign((dir / "QBX.CF").string());
        // The first line is 42 bytes with its CR LF, so three fills of 16 cover it and bring in 6
        // bytes of the second. The rest of that line needs another read, which is the one refused.
        f.SetTextBuf(16);
        ASSERT_EQ(f.Reset(), 0);
        std::string first;
        ASSERT_EQ(f.ReadLine(255, first), 0);  // read before any refusal
        rig.sys.Fail(Sys::Pread, c.err, 1, c.times);
        std::string second;
        EXPECT_EQ(f.ReadLine(255, second), c.code);
        EXPECT_EQ(rig.waiter.waits, c.waits);
        if (c.code == 0) {
            EXPECT_EQ(first, "  GAMES         C:\\FILES\\GAMES\\FILES.BBS");
            EXPECT_EQ(second, "Games for DOS");
        }
    }
}

TEST(TextFileTest, AppendWritesOverATrailingCtrlZ) {
    testkit::TempDir dir;
    dir.WriteText("log", "one\r\n\x1a");
    test::Rig rig;
    TextFile f(rig.files);
    f.Assign((dir / "log").string());
    ASSERT_EQ(f.Append(), 0);
    f.WriteLn("two");
    ASSERT_EQ(f.Close(), 0);
    EXPECT_EQ(dir.ReadText("log"), "one\r\ntwo\r\n");
    TextFile missing(rig.files);
    // Append needs a file that exists and doesn't create one.
    missing.Assign((dir / "none").string());
    EXPECT_EQ(missing.Append(), dos::FileNotFound);
}

}  // namespace
}  // namespace qbx
