/*
 * Writes the log through the DOS file layer, with a fake clock that makes the stamps predictable,
 * and collects error messages in a string.
 */
#include <gtest/gtest.h>

#include "overlaid/run_log.h"
#include "support/rig.h"
#include "support/start_entry.h"
#include "support/temp_dir.h"

namespace qbx {
namespace {

TEST(RunLogTest, AppendsStampedLines) {
    test::ScratchDir dir;
    test::Rig rig;
    FakeTimeSource time(FakeTimeSource::At(2026, 12, 22, 9, 5, 7), 0);
    DosClock clock(time);
    StringOutput errors;
    std::string name = dir / "Quillbox.Log";
    RunLog log(rig.files, clock, errors, name);
    log.LogStart();
    log.LogLine("Processing Dir : GAMES");
    // A second RunLog on the same name has to append, so the two lines of the first must still be
    // there.
    RunLog again(rig.files, clock, errors, name);
    again.LogLine("Done Processing Dir : GAMES");
    EXPECT_EQ(dir.ReadText("Quillbox.Log"),
              "12-22-2026 09:05:07 " + test::StartEntry() + "\r\n"
              "12-22-2026 09:05:07 Processing Dir : GAMES\r\n"
              "12-22-2026 09:05:07 Done Processing Dir : GAMES\r\n");
    EXPECT_EQ(errors.text, "");
}

TEST(RunLogTest, ALogThatCannotBeWrittenCostsOneLineOnStandardError) {
    test::Rig rig;
    FakeTimeSource time;
    DosClock clock(time);
    StringOutput errors;
    std::string name = "/nonexistent-dir/Quillbox.Log";
    RunLog log(rig.files, clock, errors, name);
    log.LogStart();
    log.LogLine("more");
    // Both calls above fail to write, yet one message is expected: later failures stay silent. DOS
    // error 3 is path not found, as the directory is missing.
    EXPECT_EQ(errors.text, "Quillbox: cannot write the log file /nonexistent-dir/Quillbox.Log (DOS error 3)\n");
}

}  // namespace
}  // namespace qbx
