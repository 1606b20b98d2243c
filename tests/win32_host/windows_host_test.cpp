// The rest of the host on Windows: DOS paths on the system's own drives, host text from
// UTF-16, the system's directories, local time for packed DOS times, and two processes
// meeting at a header lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/files/dos_paths.h"
#include "platform/files/dos_files.h"
#include "platform/files/host_paths.h"
#include "platform/files/win32/win32_file_system.h"
#include "platform/runtime/dos_system.h"
#include "platform/runtime/dos_time.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/win32/host_text.h"
#include "platform/files/output_stream.h"
#include "platform/files/retry_policy.h"
#include "platform/terminal/console.h"
#include "platform/terminal/video_memory.h"
#include "records/io_error_reports.h"
#include "records/record_file.h"
#include "win32_host/host_dir.h"

namespace qbx {
namespace {

// Checks the parts of the host layer that depend on Windows: drive paths, text conversion, system
// directories, packed times and record locks. Variables come from a FakeEnvironment, so the
// results do not hang on how the machine is set up, though drive C: and its Windows directory are
// the real ones. Most tests run a table of cases through one function. The last starts a second
// program that locks a file's header, waits for its signal, and only then sends the record layer
// against that lock.
TEST(WindowsHostTest, ADrivePathIsTheSystemsOwnUnlessAVariableMapsIt) {
    test::HostDir dir;
    std::filesystem::create_directories(dir.Root() / "BBS" / "DATA");
    Win32FileSystem fs;
    FakeEnvironment env;
    env.variables["QUILLBOX_DRIVE_Q"] = dir / "";
    DosPaths paths(fs, env);
    struct Case {
        const char* dosPath;
        uint16_t code;
        std::string dir;
    } cases[] = {
        // C: is wine's drive C:, as it is a Windows PC's.
        {"C:\\WINDOWS\\WIN.INI", 0, "C:/WINDOWS/"},
        {"c:\\windows\\system32\\X.DLL", 0, "C:/windows/system32/"},
        {"Q:\\BBS\\DATA\\CONFIG.SL2", 0, dir / "BBS/DATA/"},
        {"q:\\bbs\\data\\config.sl2", 0, dir / "bbs/data/"},
        {"Q:\\NOSUCH\\CONFIG.SL2", dos::PathNotFound, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosPath);
        // Only the directories have to exist: CONFIG.SL2 is never made, yet its path resolves. The
        // drive letter comes back as a capital, the names below it in the case they were given:
        // "c:\windows" gives "C:/windows".
        const HostPath hp = paths.Resolve(c.dosPath);
        EXPECT_EQ(hp.code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(hp.dir, c.dir);
        }
    }
    EXPECT_EQ(paths.DriveProblem("C:\\BBS\\X"), std::nullopt);
    EXPECT_EQ(paths.DriveProblem("Q:\\BBS\\X"), std::nullopt);
    // A drive the PC does not have is named, with the variable that maps it.
    const std::optional<std::string> missing = paths.DriveProblem("K:\\BBS\\X");
    // This relies on the machine having no drive K:, as no variable maps it here.
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("drive K: cannot be reached"), std::string::npos) << *missing;
    EXPECT_NE(missing->find("QUILLBOX_DRIVE_K"), std::string::npos) << *missing;
}

TEST(WindowsHostTest, HostTextIsCodePage437WithShortNamesOrAMarkForTheRest) {
    test::HostDir dir;
    const std::filesystem::path polish = dir.Root() / L"\u0141ukasz";
    std::filesystem::create_directories(polish);
    struct Case {
        std::u16string text;
        bool path;
        std::string expected;  // "" : an existing path of its own, looked at below
    } cases[] = {
        {u"/A", false, "/A"},
        {u"C:\\BBS\\Caf\u00E9", true, "C:\\BBS\\Caf\x82"},
        {u"x\u20ACy", false, "x?y"},
        {u"x\U0001F600y", false, "x?y"},
    };
    // The mark stands for a character, not for a UTF-16 unit: the euro sign is one unit and the
    // emoji two, a surrogate pair, yet each becomes a single "?".
    for (const Case& c : cases) EXPECT_EQ(win32::HostText(c.text, c.path), c.expected);
    // A path with a name outside code page 437, by its short name, which leads to it.
    const std::wstring wide = polish.wstring();
    // wchar_t is 16 bits wide on Windows, so the units are copied over one to one. The volume has
    // to keep short names for this directory, or there is nothing to fall back on.
    const std::string shortened = win32::HostText(std::u16string(wide.begin(), wide.end()), true);
    EXPECT_EQ(shortened.find('?'), std::string::npos) << shortened;
    Win32FileSystem fs;
    FileInfo info;
    // Freedom from "?" is not enough: the shortened path must open the directory it came from.
    ASSERT_FALSE(fs.Info(shortened, Links::Follow, info)) << shortened;
    EXPECT_EQ(info.kind, FileKind::Directory);
}

TEST(WindowsHostTest, TheSystemsDirectoriesAreToldWhateverTheCaseAndSeparator) {
    FakeEnvironment env;
    env.variables["ProgramFiles"] = "C:\\Program Files";
    env.variables["SystemRoot"] = "C:\\WINDOWS";
    struct Case {
        const char* dir;
        bool system;
    } cases[] = {
        {"C:/Program Files/Quillbox/", true},
        {"c:/program files/quillbox/", true},
        {"C:\\Windows\\System32\\", true},
        {"C:/Program Files Extra/", false},
        {"C:/BBS/", false},
        {"D:/Program Files/", false},
    };
    // Whole names are compared, not just leading characters: "Program Files Extra" begins like a
    // system directory but is not one. The drive counts too, so D:/Program Files/ is not one
    // either.
    for (const Case& c : cases) EXPECT_EQ(IsSystemDirectory(c.dir, env), c.system) << c.dir;
    EXPECT_TRUE(IsRootedHostPath("C:/BBS"));
    EXPECT_TRUE(IsRootedHostPath("//server/share/BBS"));
    EXPECT_FALSE(IsRootedHostPath("BBS/DATA"));
}

TEST(WindowsHostTest, PackedLocalTimesGoBackToTheMomentTheyCameFrom) {
    for (const DosDateTime t : {DosDateTime{1980, 1, 1, 0, 0, 0}, DosDateTime{1996, 7, 3, 12, 30, 44},
                                DosDateTime{2024, 1, 15, 23, 59, 58}, DosDateTime{2024, 7, 15, 6, 0, 0}}) {
        const uint32_t packed = PackDosDateTime(t);
        // Packed DOS times keep seconds in steps of two, so the samples all have even seconds.
        // January and July are both there, so a zone with summer time is tried on either side of
        // the change.
        EXPECT_EQ(PackHostTime(HostTimeFromPacked(packed)), packed) << t.year << "-" << t.month;
    }
    EXPECT_EQ(PackHostTime(0), PackDosDateTime({}));
}

// Returns at once and only counts, so the retries of the lock test take no real time.
struct CountingWaiter final : TickWaiter {
    void WaitTicks(int16_t) override { ++waits; }
    int waits = 0;
};

// Runs the holder beside this test (tests/wine/hold_file.cpp), until it holds the file.
class Holder {
public:
    Holder(const std::wstring& commandLine, const std::wstring& signal) : signal_(signal) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // CreateProcessW may write into its command line, so it gets a copy of its own.
        std::wstring line = commandLine;
        started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
        // Polls for at most 400 times 25 ms, ten seconds, and not at all when the process did not
        // start. The caller has to ask Holding() to learn how the wait ended.
        for (int i = 0; started_ && i < 400 && GetFileAttributesW(signal_.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
            Sleep(25);
    }
    ~Holder() {
        // Removing the signal is what tells the holder to let go; it looks every 50 ms. Waiting
        // for its exit afterwards frees the file before the test's directory is removed.
        DeleteFileW(signal_.c_str());
        if (!started_) return;
        WaitForSingleObject(pi_.hProcess, 10000);
        CloseHandle(pi_.hProcess);
        CloseHandle(pi_.hThread);
    }
    bool Holding() const { return started_ && GetFileAttributesW(signal_.c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    std::wstring signal_;
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

// The holder is expected beside the test's own executable, wherever the test is started from.
std::wstring HolderProgram() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (std::filesystem::path(self).parent_path() / L"hold_file.exe").wstring();
}

TEST(WindowsHostTest, TwoProcessesMeetAtAHeaderLock) {
    test::HostDir dir;
    std::string bytes(16 + 32, '\0');
    bytes[0] = 10;   // the header: 10 records of 16 bytes after 16 header bytes
    bytes[2] = 16;
    bytes[4] = 16;
    {
        Win32FileSystem fs;
        FileHandle h;
        ASSERT_FALSE(fs.Open(dir / "FILEDIR.SL2", {.access = Access::Write, .creation = Creation::Truncate}, h));
        std::size_t done = 0;
        ASSERT_FALSE(fs.WriteAt(h, bytes.data(), bytes.size(), 0, done));
        fs.Close(h);
    }
    const std::wstring signal = dir.Wide(L"held");
    // The paths are quoted because a temporary directory may have spaces in its name. "lock 0 12"
    // covers bytes 0 to 11, the start of the header. The holder is declared after the directory,
    // so it is destroyed first.
    Holder node(L"\"" + HolderProgram() + L"\" \"" + dir.Wide(L"FILEDIR.SL2") + L"\" lock 0 12 \"" + signal + L"\"",
                signal);
    ASSERT_TRUE(node.Holding());

    Win32FileSystem fs;
    FakeEnvironment env;
    DosPaths paths(fs, env);
    DosFiles files(fs, paths);
    VideoMemory video;
    StringOutput out;
    Console console(video, out, true);
    CountingWaiter waiter;
    FakeDosSystem dos;
    IoErrorReports reports(console, waiter);
    RecordFiles records(files, dos, waiter, reports);
    records.LockingEnabled = true;
    RecordFile rf;
    records.InitRecordFile(rf);
    rf.File.Name = dir / "FILEDIR.SL2";
    // The holder shares reading and writing, so the open succeeds; the clash comes only with the
    // lock.
    ASSERT_TRUE(records.OpenRecordFile(rf));
    // Tried as long as a lock is tried, a pause after each, then reported by its code.
    EXPECT_FALSE(records.LockRecordFile(rf));
    // Tied to the policy's own number, so a change of the retry count needs no change here.
    EXPECT_EQ(waiter.waits, kSharedFileRetry.lockCallTries);
    EXPECT_NE(out.text.find("LOCK Error 33 on file " + rf.File.Name), std::string::npos) << out.text;
    records.CloseRecordFile(rf);
}

}  // namespace
}  // namespace qbx
