/*
 * Checks which file log lines end up in, how they are stamped and what is said when the log cannot
 * be written. The single-process tests set a fixed or default time source, log through a RunLog
 * and compare the file, or the text collected for standard error, byte for byte. The last test
 * forks, lets parent and child append to one log at the same moment, and then parses the result.
 * Message gives both the writers and the parser the same text for a writer and number, so the
 * expected lines need not be stored.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <functional>

#include "driver/run_log.h"
#include "support/rig.h"
#include "support/start_entry.h"
#include "testkit/temp_dir.h"

namespace qbx {
namespace {

// A second RunLog on the same name must continue the file the first one began. Stamps are
// month-day-year, so December 22 reads 12-22, and lines end in CR LF.
TEST(RunLogTest, AppendsStampedLines) {
    testkit::TempDir dir;
    test::Rig rig;
    FakeTimeSource time(FakeTimeSource::At(2026, 12, 22, 9, 5, 7), 0);
    DosClock clock(time);
    StringOutput errors;
    std::string name = dir / "Quillbox.Log";
    RunLog log(rig.files, clock, errors, name);
    log.LogStart();
    log.LogLine("Processing Dir : GAMES");
    RunLog again(rig.files, clock, errors, name);
    again.LogLine("Done Processing Dir : GAMES");
    EXPECT_EQ(dir.ReadText("Quillbox.Log"),
              "12-22-2026 09:05:07 " + test::StartEntry() + "\r\n"
              "12-22-2026 09:05:07 Processing Dir : GAMES\r\n"
              "12-22-2026 09:05:07 Done Processing Dir : GAMES\r\n");
    EXPECT_EQ(errors.text, "");
}

// Two calls fail here, yet the expected text holds one complaint: a log that stays unwritable must
// not repeat itself with each line.
TEST(RunLogTest, ALogThatCannotBeWrittenCostsOneLineOnStandardError) {
    test::Rig rig;
    FakeTimeSource time;
    DosClock clock(time);
    StringOutput errors;
    std::string name = "/nonexistent-dir/Quillbox.Log";
    RunLog log(rig.files, clock, errors, name);
    log.LogStart();
    log.LogLine("more");
    EXPECT_EQ(errors.text, "quillbox: cannot write the run log /nonexistent-dir/Quillbox.Log: path not found\n");
}

TEST(RunLogTest, WhereTheLinesGo) {
    namespace fs = std::filesystem;
    // Both lines carry the same stamp because the time source is set to one moment for the case.
    const std::string lines = "01-02-2026 03:04:05 one\r\n01-02-2026 03:04:05 two\r\n";
    struct Case {
        const char* what;
        std::function<void(const testkit::TempDir&)> make;
        const char* given;
        const char* written;  // the file that holds the lines; nullptr: none
        std::string text;     // what it holds then, or the complaint's end
    } cases[] = {
        {"a new file", [](const testkit::TempDir&) {}, "Quillbox.Log", "Quillbox.Log", lines},
        {"an existing file of another case", [](const testkit::TempDir& d) { d.WriteText("QUILLBOX.LOG", "old\r\n"); },
         "Quillbox.Log", "QUILLBOX.LOG", "old\r\n" + lines},
        {"a link, followed",
         [](const testkit::TempDir& d) {
             d.WriteText("real.log", "old\r\n");
             // The target is relative, so it resolves inside the temporary directory, and
             // read_symlink later gives back this same bare name to compare.
             fs::create_symlink("real.log", d / "Quillbox.Log");
         },
         "Quillbox.Log", "real.log", "old\r\n" + lines},
        {"a FIFO nobody reads, never waited on",
         [](const testkit::TempDir& d) { ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0); }, "fifo", nullptr,
         "no process reads the FIFO\n"},
        {"a directory", [](const testkit::TempDir& d) { d.Mkdir("Quillbox.Log"); }, "Quillbox.Log", nullptr,
         "it is a directory, not a file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        c.make(dir);
        test::Rig rig;
        FakeTimeSource time(FakeTimeSource::At(2026, 1, 2, 3, 4, 5), 0);
        DosClock clock(time);
        StringOutput errors;
        std::string name = dir / c.given;
        RunLog log(rig.files, clock, errors, name);
        // The umask belongs to the whole process, so it is put back straight after the writes,
        // before a check can leave the loop body.
        mode_t old = ::umask(027);
        log.LogLine("one");
        log.LogLine("two");
        ::umask(old);
        if (c.written == nullptr) {
            // Exact equality also shows that the second line added no second complaint.
            EXPECT_EQ(errors.text, "quillbox: cannot write the run log " + name + ": " + c.text);
            continue;
        }
        EXPECT_EQ(errors.text, "");
        // Reading by the expected name, not the given one, shows which file received the lines:
        // QUILLBOX.LOG keeps its old text and gains both.
        EXPECT_EQ(dir.ReadText(c.written), c.text);
        if (fs::is_symlink(dir / c.given)) {
            EXPECT_EQ(fs::read_symlink(dir / c.given), c.written);  // the link stays
        }
    }
    // A new log is made for everyone to add to, as far as the umask allows.
    testkit::TempDir dir;
    test::Rig rig;
    FakeTimeSource time;
    DosClock clock(time);
    StringOutput errors;
    std::string name = dir / "Quillbox.Log";
    RunLog log(rig.files, clock, errors, name);
    mode_t old = ::umask(027);
    log.LogLine("one");
    ::umask(old);
    struct stat st{};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // Read and write for all is 0666; the umask 027 takes away group write and all rights of
    // others, leaving 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Lines of different lengths, many longer than a 128-byte buffer, so that a line
// written in pieces or at an offset taken beforehand would show.
std::string Message(char writer, int n) {
    // The padding cycles through 0, 60, 120 and 180 characters. For n = 3 the message is 4 + 180 =
    // 184 characters, and with the 20-character stamp and CR LF the line takes 206 bytes.
    return std::string(1, writer) + "-" + std::to_string(n) + " " + std::string(static_cast<std::size_t>(n % 4 * 60), writer);
}

// Builds its own RunLog, so after the fork the two processes share the file's name but no log
// object.
void WriteLines(const std::string& name, char writer, int count) {
    test::Rig rig;
    FakeTimeSource time(FakeTimeSource::At(2026, 12, 22, 9, 5, 7), 0);
    DosClock clock(time);
    StringOutput errors;
    RunLog log(rig.files, clock, errors, name);
    for (int n = 0; n < count; ++n) log.LogLine(Message(writer, n));
}

TEST(RunLogTest, TwoRunsLoggingAtOnceKeepEveryLineWhole) {
    constexpr int kLines = 400;
    testkit::TempDir dir;
    std::string name = dir / "Quillbox.Log";
    // Both writers start together once the child is ready.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips destructors and exit handlers that belong to the
    // parent's test. Code 3 marks a failed handshake and fails the status check below.
    if (child == 0) {
        char b = 0;
        if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &b, 1) != 1) ::_exit(3);
        WriteLines(name, 'B', kLines);
        ::_exit(0);
    }
    char b = 0;
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    WriteLines(name, 'A', kLines);
    int status = 0;
    // Waiting comes before reading, since the child may still be appending when the parent has
    // finished.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);

    std::string text = dir.ReadText("Quillbox.Log");
    ASSERT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");
    // The number expected next from each writer; a lost, repeated or reordered line breaks the
    // match at once.
    std::map<char, int> next{{'A', 0}, {'B', 0}};
    int lines = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string line = text.substr(at, end - at);
        at = end + 2;
        ++lines;
        // The length check comes first because line[20], the writer's letter, follows the
        // 20-character stamp. The shortest valid line, with "A-0 ", has 24 characters.
        ASSERT_GT(line.size(), 21u) << line;
        ASSERT_EQ(line.substr(0, 20), "12-22-2026 09:05:07 ") << line;
        char writer = line[20];
        // Looked up with count, since next[writer] would quietly add an unknown letter.
        ASSERT_TRUE(next.count(writer)) << line;
        // Each writer's lines whole and in its own order.
        ASSERT_EQ(line.substr(20), Message(writer, next[writer])) << line;
        ++next[writer];
    }
    // The totals catch lines missing from the end, which the order check alone would miss.
    EXPECT_EQ(lines, 2 * kLines);
    EXPECT_EQ(next['A'], kLines);
    EXPECT_EQ(next['B'], kLines);
}

}  // namespace
}  // namespace qbx
