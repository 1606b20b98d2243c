#pragma once
// The file system on Windows, on the wide Win32 calls. Paths are the program's bytes
// (code page 437, "/" or "\" between names) and reach the system as UTF-16; Win32
// error codes become the DOS codes of the call's kind here and nowhere else.
//
// Files are opened with the DOS sharing of the nodes (read and write shared: deny-none)
// and also let others delete or rename them, as on POSIX; byte-range locks are
// LockFileEx's, which DOS programs under an emulator share, and fail at once. Names are
// looked up by the system without regard to case, so no listing is needed to find one.
// A directory handle keeps the directory's path for the lookups made in it, which go
// by path (GetFileAttributesExW): one call a name.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/files/file_system.h"

namespace qbx {

class Win32FileSystem final : public FileSystem {
public:
    bool NamesIgnoreCase() const override { return true; }
    FileHandle StandardStream(int n) override;
    std::string DriveRoot(char letter) const override;
    FsError Open(const std::string& path, const OpenOptions& options, FileHandle& handle) override;
    NewFile CreateHeld(const std::string& path, NewFileAccess access, FileHandle& handle, FsError& error) override;
    FsError Close(FileHandle handle) override;
    FsError ReadAt(FileHandle handle, void* buf, std::size_t count, int64_t offset, std::size_t& done) override;
    FsError WriteAt(FileHandle handle, const void* buf, std::size_t count, int64_t offset,
                    std::size_t& done) override;
    FsError Write(FileHandle handle, const void* buf, std::size_t count, std::size_t& done) override;
    FsError SetSize(FileHandle handle, int64_t size) override;
    FsError Flush(FileHandle handle) override;
    void StartFlush(FileHandle, int64_t, int64_t) override {}
    FsError Lock(FileHandle handle, bool lock, int64_t offset, int64_t length) override;
    FsError Info(FileHandle handle, FileInfo& info) override;
    FsError Info(const std::string& path, Links links, FileInfo& info) override;
    FsError SetModified(FileHandle handle, FileTime modified) override;
    FsError ReadLink(const std::string& path, std::string& target) override;
    FsError CheckWritable(const std::string& path) override;
    FsError OpenDirectory(const std::string& path, FileHandle& handle) override;
    FsError LookUp(FileHandle directory, const char* name, Links links, FileInfo& info) override;
    FsError List(const std::string& directory, const NameReceiver& each) override;
    FsError MakeDirectory(const std::string& path) override;
    FsError Remove(const std::string& path) override;
    FsError Rename(const std::string& from, const std::string& to, bool noReplace) override;
    FsError PlaceHeld(FileHandle held, const std::string& from, const std::string& to, bool noReplace) override;
    FsError GiveAttributes(FileHandle handle, const FileAttributes& attributes) override;

private:
    // The path of each directory handle open, ending in "\", for the lookups in it.
    std::unordered_map<intptr_t, std::u16string> directories_;
    std::u16string name_;  // the path being looked up, kept for its buffer
};

}  // namespace qbx
