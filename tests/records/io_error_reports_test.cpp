/*
 * Checks what the I/O error reports print, when they end the program and when they pause. Each
 * table case gets a fresh rig, which captures the lines and the waits, so nothing carries over to
 * the next case. An end of the program arrives as a ProgramExit exception carrying the exit code.
 */
#include <gtest/gtest.h>

#include "support/program_end.h"
#include "support/rig.h"

namespace qbx {
namespace {

TEST(IoErrorReportsTest, OneLinePerFailedOperation) {
    struct Case {
        ReportKind kind;
        uint16_t code;
        std::string line;
        bool ends;
    } cases[] = {
        {ReportKind::Read, 5, "READ Error 5 on file FILEDIR.SL2", true},
        {ReportKind::Write, 101, "WRITE Error 101 on file FILEDIR.SL2", true},
        {ReportKind::Lock, 33, "LOCK Error 33 on file FILEDIR.SL2", false},
        {ReportKind::Unlock, 158, "UNLOCK Error 158 on file FILEDIR.SL2", false},
    };
    for (const Case& c : cases) {
        test::Rig rig;
        // Stays -1 when the report returns, as it does for Lock and Unlock; Read and Write end the
        // run and leave 2 here.
        int code = -1;
        try {
            EndingAsDecided([&] { rig.reports.ReportFileError("FILEDIR.SL2", c.kind, c.code); });
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, c.ends ? 2 : -1) << c.line;
        EXPECT_EQ(rig.Lines(), std::vector<std::string>{c.line});
    }
}

TEST(IoErrorReportsTest, OtherShareCodesReturnForARetry) {
    test::Rig rig;
    // Both calls must come back without printing: a ProgramExit from either would escape the test
    // body and fail it.
    rig.reports.ReportShareError(33);
    rig.reports.ReportShareError(5);
    EXPECT_TRUE(rig.Lines().empty());
}

TEST(IoErrorReportsTest, TheEndOfRunReportAndItsAdvice) {
    struct Case {
        uint16_t code;
        std::vector<std::string> lines;
    } cases[] = {
        {0, {}},
        {5, {"I/O Error Code = 5"}},
        {4,
         {"I/O Error Code = 4",
          "This error may be due to lack of file handles. Raise the limit of open files",
          "(ulimit -n) in the shell that starts the program and try again.", ""}},
        {100,
         {"I/O Error Code = 100",
          "This error usually indicates that a data file is corrupt. If the error occured",
          "on a message subboard or file area, use the CONFIG program to repair the area.",
          "If it occured on the User or Alias file, run User/Balance. If you cannot",
          "resolve the problem, try restoring the affected files from your last backup.", ""}},
    };
    for (const Case& c : cases) {
        test::Rig rig;
        rig.reports.ExitErrorReport(c.code);
        EXPECT_EQ(rig.Lines(), c.lines) << c.code;
        // Code 0 neither prints nor pauses. The other codes pause exactly once, whether or not
        // advice follows the first line, as 5 with its single line shows.
        EXPECT_EQ(rig.waiter.waits, c.code == 0 ? std::vector<int16_t>{} : std::vector<int16_t>{4});
    }
}

}  // namespace
}  // namespace qbx
