#pragma once
// The file system on POSIX (Linux): every call goes through the system-call table, made
// again after an interruption, so a test that puts the fault injector below reaches
// every call the program makes. Handles are descriptors; errno becomes the DOS code of
// the call's kind here and nowhere else. Files are opened with O_CLOEXEC and never on
// descriptor 0, 1 or 2; byte-range locks are open-file-description locks; a new file
// of the program's own is made without a name (O_TMPFILE), held and only then named.
#include <memory>
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/posix/interrupt_retry.h"
#include "platform/files/posix/syscalls.h"

namespace qbx {

class PosixFileSystem final : public FileSystem {
public:
    // On the host's own calls.
    PosixFileSystem();
    // On calls a test gives (the fault injector over the host's calls).
    explicit PosixFileSystem(SysCalls& calls);

    // The descriptor of a handle, and the handle of a descriptor, for the POSIX code
    // beside this backend (the terminal's, the tests').
    static int Descriptor(FileHandle handle) { return static_cast<int>(handle.Value()); }
    static FileHandle Handle(int fd) { return fd >= 0 ? FileHandle(fd) : FileHandle(); }

    bool NamesIgnoreCase() const override { return false; }
    FileHandle StandardStream(int n) override { return FileHandle(n); }
    FsError Open(const std::string& path, const OpenOptions& options, FileHandle& handle) override;
    NewFile CreateHeld(const std::string& path, NewFileAccess access, FileHandle& handle, FsError& error) override;
    FsError Close(FileHandle handle) override;
    FsError ReadAt(FileHandle handle, void* buf, std::size_t count, int64_t offset, std::size_t& done) override;
    FsError WriteAt(FileHandle handle, const void* buf, std::size_t count, int64_t offset,
                    std::size_t& done) override;
    FsError Write(FileHandle handle, const void* buf, std::size_t count, std::size_t& done) override;
    FsError SetSize(FileHandle handle, int64_t size) override;
    FsError Flush(FileHandle handle) override;
    void StartFlush(FileHandle handle, int64_t offset, int64_t length) override;
    FsError Lock(FileHandle handle, bool lock, int64_t offset, int64_t length) override;
    FsError Info(FileHandle handle, FileInfo& info) override;
    FsError Info(const std::string& path, Links links, FileInfo& info) override;
    FsError SetModified(FileHandle handle, FileTime modified) override;
    FsError ReadLink(const std::string& path, std::string& target) override;
    FsError CheckWritable(const std::string& directory) override;
    FsError OpenDirectory(const std::string& path, FileHandle& handle) override;
    FsError LookUp(FileHandle directory, const char* name, Links links, FileInfo& info) override;
    FsError List(const std::string& directory, const NameReceiver& each) override;
    FsError MakeDirectory(const std::string& path) override;
    FsError Remove(const std::string& path) override;
    FsError Rename(const std::string& from, const std::string& to, bool noReplace) override;
    FsError PlaceHeld(FileHandle held, const std::string& from, const std::string& to, bool noReplace) override;
    FsError GiveAttributes(FileHandle handle, const FileAttributes& attributes) override;

private:
    // Whether `path` names the file open on `fd`: 1 it does, 0 it names another file,
    // -errno when it names none.
    int Names(int fd, const std::string& path);

    std::unique_ptr<PosixSysCalls> own_;  // the host's calls, when no others were given
    InterruptRetrySysCalls sys_;
};

}  // namespace qbx
