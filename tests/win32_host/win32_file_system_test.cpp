// The Win32 backend of the file system, on the system itself (under wine in CI): what
// each call answers in the program's terms, the DOS sharing and locks between two
// opens, names without regard to case and in code page 437, files made and put in
// place while held.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files/dos_errors.h"
#include "platform/files/win32/win32_file_system.h"
#include "win32_host/host_dir.h"

namespace qbx {
namespace {

// Runs the Win32 backend on real files and compares each answer with the DOS error code, size or
// name its callers expect. The fixture gives each test a backend and an empty directory, and its
// helpers go through that same backend. Raw Win32 calls play the other program that holds a file,
// or look at the disk without the backend's help. An FsError counts as true when the call failed,
// so ASSERT_FALSE or EXPECT_FALSE around a call demands success. Many tests are sequences: a later
// check relies on what earlier calls left on the disk.
class Win32FileSystemTest : public ::testing::Test {
protected:
    // Makes a file with these bytes, as another program would.
    void Put(const std::string& path, const std::string& bytes) {
        FileHandle h;
        // Truncate makes the file when it is missing and empties it when it is there, so Put also
        // serves to replace contents. A failing ASSERT leaves only this helper: the test goes on,
        // with the failure recorded.
        ASSERT_FALSE(fs.Open(path, {.access = Access::Write, .creation = Creation::Truncate}, h));
        std::size_t done = 0;
        ASSERT_FALSE(fs.WriteAt(h, bytes.data(), bytes.size(), 0, done));
        ASSERT_EQ(done, bytes.size());
        fs.Close(h);
    }
    std::string Get(const std::string& path) {
        FileHandle h;
        // Whatever the reason an open fails, the answer is this marker, which keeps a missing file
        // apart from an empty one, read as "".
        if (fs.Open(path, {}, h)) return "<none>";
        // One read of at most 4096 bytes, cut below to the count that arrived. The files here are
        // far shorter; a longer one would come back without its tail.
        std::string out(4096, '\0');
        std::size_t done = 0;
        fs.ReadAt(h, out.data(), out.size(), 0, done);
        fs.Close(h);
        out.resize(done);
        return out;
    }
    std::vector<std::string> Names(const std::string& path) {
        std::vector<std::string> names;
        EXPECT_FALSE(fs.List(path, [&](const char* n) { names.emplace_back(n); }));
        // The order of a listing is no part of what is tested, so the names are sorted by their
        // bytes. Capitals come before small letters: "MixedCase.Zip" stands before "SUB", and
        // after "CAF\x90.TXT".
        std::sort(names.begin(), names.end());
        return names;
    }

    Win32FileSystem fs;
    // A new fixture is built for each test, so two tests can both use a name such as FILES.BBS
    // without meeting.
    test::HostDir dir;
};

TEST_F(Win32FileSystemTest, OpensAnswerAsDosDoes) {
    Put(dir / "THERE.DAT", "abc");
    struct Case {
        const char* what;
        std::string path;
        Creation creation;
        uint16_t code;
        int64_t size;  // after the open, when it succeeds
    } cases[] = {
        {"missing", dir / "MISSING.DAT", Creation::Existing, dos::FileNotFound, 0},
        {"through a missing directory", dir / "NODIR/X.DAT", Creation::Existing, dos::PathNotFound, 0},
        {"existing", dir / "there.dat", Creation::Existing, 0, 3},
        {"made when missing", dir / "NEW.DAT", Creation::OpenOrCreate, 0, 0},
        {"kept when there", dir / "THERE.DAT", Creation::OpenOrCreate, 0, 3},
        {"a taken name, exclusively", dir / "THERE.DAT", Creation::Exclusive, dos::AccessDenied, 0},
        {"a new name, exclusively", dir / "EXCL.DAT", Creation::Exclusive, 0, 0},
        {"emptied", dir / "THERE.DAT", Creation::Truncate, 0, 0},
        // Windows would read these as a stream inside a file, or as wildcards.
        {"a stream's name", dir / "THERE.DAT:HIDDEN", Creation::OpenOrCreate, dos::FileNotFound, 0},
        {"a wildcard", dir / "TH?RE.DAT", Creation::OpenOrCreate, dos::FileNotFound, 0},
        {"a name outside code page 437 cannot be given", dir / "A\x01" "B", Creation::OpenOrCreate,
         dos::FileNotFound, 0},
    };
    // The cases share one directory and run in order. THERE.DAT must answer 3 bytes before the
    // "emptied" case cuts it to 0, so moving that case up would break the ones that expect its
    // contents.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileHandle h;
        const FsError r = fs.Open(c.path, {.access = Access::ReadWrite, .creation = c.creation}, h);
        EXPECT_EQ(r.code, c.code);
        if (c.code == 0) {
            FileInfo info;
            ASSERT_FALSE(fs.Info(h, info));
            EXPECT_EQ(info.size, c.size);
            EXPECT_EQ(info.kind, FileKind::Regular);
            fs.Close(h);
        } else {
            // A refused open must leave the handle invalid, so there is nothing to close on this
            // branch.
            EXPECT_FALSE(h.Valid());
        }
    }
    // The refused cases must leave nothing behind: apart from the file put there first, only the
    // two names that were really made appear. A stream opened inside THERE.DAT would not show
    // here, which is why its case checks the code.
    EXPECT_EQ(Names(dir / ""), (std::vector<std::string>{"EXCL.DAT", "NEW.DAT", "THERE.DAT"}));
}

TEST_F(Win32FileSystemTest, ReadsAndWritesAtOffsetsAndAppends) {
    const std::string path = dir / "DATA.SL2";
    FileHandle h;
    ASSERT_FALSE(fs.Open(path, {.access = Access::ReadWrite, .creation = Creation::Truncate}, h));
    std::size_t done = 0;
    ASSERT_FALSE(fs.WriteAt(h, "0123456789", 10, 0, done));
    // Two bytes over the middle turn "0123456789" into "0123AB6789" without changing its length.
    // The read from offset 2 then asks for 16 bytes and gets the 8 that are left.
    ASSERT_FALSE(fs.WriteAt(h, "AB", 2, 4, done));
    char buf[16] = {};
    ASSERT_FALSE(fs.ReadAt(h, buf, sizeof buf, 2, done));
    EXPECT_EQ(std::string(buf, done), "23AB6789");
    // At and past the end: nothing, and no failure.
    EXPECT_FALSE(fs.ReadAt(h, buf, sizeof buf, 10, done));
    // The count has to be set to 0 by the call itself; before it, it still held the 8 of the
    // earlier read.
    EXPECT_EQ(done, 0u);
    // An offset of 2^40 does not fit in 32 bits. Were its high half dropped, this would read from
    // offset 0 and find data.
    EXPECT_FALSE(fs.ReadAt(h, buf, sizeof buf, int64_t{1} << 40, done));
    EXPECT_EQ(done, 0u);
    // Cutting at 6 keeps "0123AB", which is also the content the append part starts from.
    ASSERT_FALSE(fs.SetSize(h, 6));
    ASSERT_FALSE(fs.Flush(h));
    fs.Close(h);
    EXPECT_EQ(Get(path), "0123AB");

    // Opened to append, every write goes to the end, wherever another open wrote.
    FileHandle a, other;
    ASSERT_FALSE(fs.Open(path, {.access = Access::Write, .creation = Creation::OpenOrCreate, .append = true}, a));
    ASSERT_FALSE(fs.Open(path, {.access = Access::ReadWrite}, other));
    ASSERT_FALSE(fs.Write(a, "x", 1, done));
    // After the "x" the file is "0123ABx", 7 bytes; ten bytes at offset 0 cover it and make it 10
    // long. The "z" must then land at offset 10. An append that remembered its own position would
    // put it at 7, inside the other open's bytes.
    ASSERT_FALSE(fs.WriteAt(other, "yyyyyyyyyy", 10, 0, done));
    ASSERT_FALSE(fs.Write(a, "z", 1, done));
    fs.Close(a);
    fs.Close(other);
    EXPECT_EQ(Get(path), "yyyyyyyyyyz");
}

TEST_F(Win32FileSystemTest, OpensShareAsDosDenyNoneAndLocksAreExactAndImmediate) {
    const std::string path = dir / "NODES.SL2";
    Put(path, std::string(64, 'n'));
    FileHandle a, b;
    ASSERT_FALSE(fs.Open(path, {.access = Access::ReadWrite}, a));
    // The second open asks for writing too while the first is still open, so neither may deny the
    // other anything.
    ASSERT_FALSE(fs.Open(path, {.access = Access::ReadWrite}, b));
    struct Step {
        const char* what;
        FileHandle* on;
        bool lock;
        int64_t offset, length;
        uint16_t code;
    } steps[] = {
        {"the header, on one open", &a, true, 0, 12, 0},
        {"part of it, on another open of the same process", &b, true, 11, 1, dos::LockViolation},
        {"beside it", &b, true, 12, 4, 0},
        {"the byte that holds a file of the program's own, far past the data", &a, true, kHeldFileByte, 1, 0},
        {"that byte from the other open", &b, true, kHeldFileByte, 1, dos::LockViolation},
        {"a range that is not locked, unlocked", &a, false, 40, 4, 0},
        {"the header let go", &a, false, 0, 12, 0},
        {"and taken by the other", &b, true, 0, 12, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The steps build on each other. With bytes 0 to 11 locked through a, byte 11 is refused
        // to b but 12 to 15 are free, so a lock covers exactly its range. Locks belong to the open
        // and not to the process, which is why b is refused at all. A refusal comes at once,
        // without waiting for the holder, and unlocking a range nobody locked counts as success.
        EXPECT_EQ(fs.Lock(*s.on, s.lock, s.offset, s.length).code, s.code);
    }
    fs.Close(a);
    fs.Close(b);

    // A node that opened the file denying writes: an open for writing is refused as
    // in use (32), one for reading is not.
    HANDLE node = CreateFileW(dir.Wide(L"NODES.SL2").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(node, INVALID_HANDLE_VALUE);
    FileHandle w, r;
    // The raw open shares reading only, so any open that asks for write access collides with it,
    // even though it writes nothing itself.
    EXPECT_EQ(fs.Open(path, {.access = Access::ReadWrite}, w).code, dos::SharingViolation);
    EXPECT_FALSE(fs.Open(path, {.access = Access::Read}, r));
    fs.Close(r);
    CloseHandle(node);
}

TEST_F(Win32FileSystemTest, NamesAreFoundInAnyCaseAndListedInCodePage437) {
    EXPECT_TRUE(fs.NamesIgnoreCase());
    Put(dir / "MixedCase.Zip", "12345");
    Put(dir / "CAF\x90.TXT", "e");  // É in code page 437
    // A name with a character code page 437 does not have is no DOS name.
    HANDLE euro = CreateFileW(dir.Wide(L"PRICE\u20AC.TXT").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(euro, INVALID_HANDLE_VALUE);
    CloseHandle(euro);
    std::filesystem::create_directory(dir.Root() / "SUB");
    // The euro file is on the disk but left out of the listing, while the directory SUB is listed
    // like a file.
    EXPECT_EQ(Names(dir / ""), (std::vector<std::string>{"CAF\x90.TXT", "MixedCase.Zip", "SUB"}));
    // Asked with the Unicode name, past the backend: byte 0x90 must have been converted to U+00C9
    // on the way to the disk, not stored as a character of its own.
    EXPECT_TRUE(std::filesystem::exists(dir.Root() / L"CAF\u00C9.TXT"));

    FileHandle d;
    ASSERT_FALSE(fs.OpenDirectory(dir / "", d));
    struct Case {
        const char* name;
        uint16_t code;
        FileKind kind;
        int64_t size;
    } cases[] = {
        {"MIXEDCASE.ZIP", 0, FileKind::Regular, 5},
        {"mixedcase.zip", 0, FileKind::Regular, 5},
        {"CAF\x90.TXT", 0, FileKind::Regular, 1},
        {"SUB", 0, FileKind::Directory, 0},
        {"NOSUCH.ZIP", dos::FileNotFound, FileKind::Other, 0},
        {"A:B", dos::FileNotFound, FileKind::Other, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileInfo byHandle, byPath;
        // Each name is asked for twice, relative to the open directory and by its full path, and
        // both ways must agree on the code, the size and the time.
        const FsError r = fs.LookUp(d, c.name, Links::Follow, byHandle);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(fs.Info(dir / c.name, Links::Follow, byPath).code, c.code);
        // After a failure the infos are not looked at; the kind and size in those rows are only
        // fillers.
        if (c.code != 0) continue;
        EXPECT_EQ(byHandle.kind, c.kind);
        EXPECT_EQ(byHandle.size, c.size);
        EXPECT_EQ(byPath.size, c.size);
        EXPECT_EQ(byHandle.modified, byPath.modified);
    }
    // The directory's handle tells its time, as a listing's check needs.
    FileInfo held;
    ASSERT_FALSE(fs.Info(d, held));
    EXPECT_EQ(held.kind, FileKind::Directory);
    EXPECT_FALSE(held.removed);
    fs.Close(d);
    FileHandle notDir;
    // A regular file may not be opened as a directory. Only the refusal is checked, not its code.
    EXPECT_TRUE(fs.OpenDirectory(dir / "CAF\x90.TXT", notDir));
}

TEST_F(Win32FileSystemTest, AFileMadeHeldIsPutInPlaceWhileHeldKeepingTheTargetsAttributes) {
    const std::string target = dir / "FILES.BBS";
    const std::string temporary = dir / ".FILES.BBS.qbx0";
    Put(target, "old list");
    ASSERT_TRUE(SetFileAttributesW(dir.Wide(L"FILES.BBS").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    FileInfo old;
    // Taken before the replacement, as these attributes are given to the new file further down.
    ASSERT_FALSE(fs.Info(target, Links::NoFollow, old));

    FileHandle h, again;
    FsError error;
    ASSERT_EQ(fs.CreateHeld(temporary, NewFileAccess::OwnerOnly, h, error), NewFile::Made);
    // The second try must report the name as taken and leave the first handle usable, since
    // everything below is written through h.
    EXPECT_EQ(fs.CreateHeld(temporary, NewFileAccess::OwnerOnly, again, error), NewFile::Taken);
    // Another run that finds it takes it for no leftover: its byte is held.
    FileHandle other;
    ASSERT_FALSE(fs.Open(temporary, {.access = Access::ReadWrite, .noFollow = true}, other));
    EXPECT_EQ(fs.Lock(other, true, kHeldFileByte, 1).code, dos::LockViolation);
    fs.Close(other);

    std::size_t done = 0;
    ASSERT_FALSE(fs.WriteAt(h, "new list", 8, 0, done));
    ASSERT_FALSE(fs.Flush(h));
    ASSERT_FALSE(fs.GiveAttributes(h, old.attributes));
    // A name that is taken stays, when it may not be replaced.
    EXPECT_EQ(fs.PlaceHeld(h, temporary, target, true).code, dos::AccessDenied);
    ASSERT_FALSE(fs.PlaceHeld(h, temporary, target, false));
    // Still held under its new name, until it is closed.
    FileInfo placed, named;
    ASSERT_FALSE(fs.Info(h, placed));
    ASSERT_FALSE(fs.Info(target, Links::NoFollow, named));
    // The open handle and the target's name lead to the same file, so the new file itself was
    // moved into place and not copied.
    EXPECT_EQ(placed.id, named.id);
    fs.Close(h);
    EXPECT_EQ(Get(target), "new list");
    EXPECT_EQ(Get(temporary), "<none>");
    const DWORD attributes = GetFileAttributesW(dir.Wide(L"FILES.BBS").c_str());
    // The hidden attribute was set on the old file only, so finding it here shows that
    // GiveAttributes carried it over.
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(Win32FileSystemTest, ATargetHeldWithoutDeleteSharingIsInUseAndStaysAsItWas) {
    const std::string target = dir / "FILES.BBS";
    const std::string temporary = dir / ".FILES.BBS.qbx0";
    Put(target, "old list");
    FileHandle h;
    FsError error;
    ASSERT_EQ(fs.CreateHeld(temporary, NewFileAccess::Everyone, h, error), NewFile::Made);
    std::size_t done = 0;
    ASSERT_FALSE(fs.WriteAt(h, "new list", 8, 0, done));
    // A node (or a virus scanner) that reads it, sharing reads and writes but not its
    // deletion.
    HANDLE node = CreateFileW(dir.Wide(L"FILES.BBS").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(node, INVALID_HANDLE_VALUE);
    // Replacing a file means deleting the one that has the name, which this raw open does not
    // share. Reading is shared, so the check of the old contents below can still open it.
    EXPECT_EQ(fs.PlaceHeld(h, temporary, target, false).code, dos::SharingViolation);
    EXPECT_EQ(Get(target), "old list");
    CloseHandle(node);
    // The same handle and temporary name work again once the other program lets go: a refused
    // PlaceHeld can simply be tried again.
    EXPECT_FALSE(fs.PlaceHeld(h, temporary, target, false));
    fs.Close(h);
    EXPECT_EQ(Get(target), "new list");
}

TEST_F(Win32FileSystemTest, AFileRemovedWhileOpenIsGoneFromItsNameAndToldRemoved) {
    const std::string path = dir / "GONE.DAT";
    Put(path, "x");
    FileHandle h;
    ASSERT_FALSE(fs.Open(path, {.access = Access::ReadWrite}, h));
    // Removal succeeds while h is open for reading and writing, so the backend's own opens have to
    // share deletion.
    ASSERT_FALSE(fs.Remove(path));
    FileInfo info;
    ASSERT_FALSE(fs.Info(h, info));
    // Wine removes the name at the last close and tells nothing before.
    if (!test::UnderWine()) {
        EXPECT_TRUE(info.removed);
    }
    // Closed before the name is asked for again, because the name may last until the last handle
    // goes.
    fs.Close(h);
    FileInfo none;
    EXPECT_EQ(fs.Info(path, Links::Follow, none).code, dos::FileNotFound);
    EXPECT_EQ(fs.Remove(path).code, dos::FileNotFound);
}

TEST_F(Win32FileSystemTest, DirectoriesAreMadeOnceAndRenamesReplaceOrNotAsAsked) {
    EXPECT_FALSE(fs.MakeDirectory(dir / "WEB"));
    // A name already taken answers access denied, and a missing parent, as below, path not found;
    // callers can tell the two apart.
    EXPECT_EQ(fs.MakeDirectory(dir / "WEB").code, dos::AccessDenied);
    EXPECT_EQ(fs.MakeDirectory(dir / "NONE/WEB").code, dos::PathNotFound);

    Put(dir / "A.TXT", "a");
    Put(dir / "B.TXT", "b");
    // True forbids replacing, and both files must survive the refusal: the next rename still needs
    // A.TXT.
    EXPECT_EQ(fs.Rename(dir / "A.TXT", dir / "B.TXT", true).code, dos::AccessDenied);
    EXPECT_EQ(Get(dir / "B.TXT"), "b");
    EXPECT_FALSE(fs.Rename(dir / "A.TXT", dir / "B.TXT", false));
    EXPECT_EQ(Get(dir / "B.TXT"), "a");
    // A.TXT went away with the successful rename, so a second one finds no source.
    EXPECT_EQ(fs.Rename(dir / "A.TXT", dir / "C.TXT", false).code, dos::FileNotFound);
}

TEST_F(Win32FileSystemTest, APipeWhoseReaderHasGoneIsABrokenPipe) {
    HANDLE reader, writer;
    ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
    CloseHandle(reader);
    // The FileHandle is made from the raw handle's value; the test closes the writer itself at the
    // end.
    const FileHandle w(reinterpret_cast<intptr_t>(writer));
    std::size_t done = 0;
    const FsError r = fs.Write(w, "x", 1, done);
    EXPECT_TRUE(r);
    // Compared by the system's error and not the DOS code, since it is the system error that
    // identifies a broken pipe here.
    EXPECT_EQ(r.system, FindingError(Finding::BrokenPipe).system);
    FileInfo info;
    EXPECT_FALSE(fs.Info(w, info));
    EXPECT_EQ(info.kind, FileKind::Fifo);
    // A pipe keeps nothing to be written to a disk: its flush succeeds.
    EXPECT_FALSE(fs.Flush(w));
    CloseHandle(writer);
}

TEST_F(Win32FileSystemTest, WritabilityIsAskedWithoutWriting) {
    Put(dir / "RO.TXT", "r");
    Put(dir / "RW.TXT", "w");
    ASSERT_TRUE(SetFileAttributesW(dir.Wide(L"RO.TXT").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(fs.CheckWritable(dir / "RO.TXT").code, dos::AccessDenied);
    EXPECT_FALSE(fs.CheckWritable(dir / "RW.TXT"));
    // A directory can be asked about as well, and this one answers as writable.
    EXPECT_FALSE(fs.CheckWritable(dir / ""));
    EXPECT_EQ(fs.CheckWritable(dir / "NONE").code, dos::FileNotFound);
    FileInfo info;
    ASSERT_FALSE(fs.Info(dir / "RO.TXT", Links::Follow, info));
    EXPECT_TRUE(info.readOnly);
    // Windows can refuse to delete a read-only file, and HostDir ignores a failed removal, so the
    // directory could be left behind without this.
    SetFileAttributesW(dir.Wide(L"RO.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace qbx
