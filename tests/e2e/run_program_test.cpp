// The helper that runs the program for the tests: an input larger than a pipe holds is
// written while the output is read, so a program that answers as it reads does not
// stall, and one that stops reading early ends the run normally.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "testkit/temp_dir.h"

namespace qbx::test {
namespace {

TEST(RunProgramTest, ALargeInputIsWrittenWhileTheOutputIsRead) {
    testkit::TempDir dir;
    std::string input;
    for (int i = 0; input.size() < 1024 * 1024; ++i) input += "line " + std::to_string(i) + "\n";
    const struct {
        const char* what;
        std::string script;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {"echoed as read, on both streams", "tee /dev/stderr", 0, input, input},
        {"read in part", "head -c 10; exit 3", 3, input.substr(0, 10), ""},
        {"not read at all", "exit 0", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = RunProgram("/bin/sh", {"-c", c.script}, dir.Path().string(), {}, input);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out.size(), c.out.size());
        EXPECT_TRUE(r.out == c.out);
        EXPECT_TRUE(r.err == c.err);
    }
}

}  // namespace
}  // namespace qbx::test
