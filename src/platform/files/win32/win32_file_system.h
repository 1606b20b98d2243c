#pragma once
// The file system on Windows, on the wide Win32 calls. Paths are the program's bytes
// (code page 437, "/" or "\" between names) and reach the system as UTF-16; Win32
// error codes become the DOS codes of the call's kind here and nowhere else.
//
// Files are opened with the DOS sharing of the nodes (read and write shared: deny-none)
// and also let others delete or rename them, as on POSIX; byte-range locks are
// LockFileEx's, which DOS programs under an emulator share, and fail at once. Names are
// looked up by the system without regard to case, so no listing is needed to find one.
// A directory handle keeps the directory's path for the lookups made in it. A few go by
// path (GetFileAttributesExW), one call a name; a run of lookups in one directory (a
// list's walk) goes through one listing of it, taken then, which serves until the
// program opens, closes, makes, renames or removes a file, and a name the listing has
// not is still looked up by path before it counts as missing.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/files/file_system.h"
#include "platform/files/win32/directory_listing.h"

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

    // Lookups by path in one directory, with nothing changed between them, after which
    // the directory is listed; or one for every kNamesPerLookup names its last listing
    // had, where that is more: a listing pays for itself only over a share of its names.
    static constexpr uint32_t kLookupsBeforeListing = 16;
    static constexpr uint32_t kNamesPerLookup = 32;

private:
    struct HeldDirectory {
        std::u16string path;  // ending in "\"
        uint32_t lookups = 0;  // by path since the listing was dropped
        std::size_t lastListed = 0;  // names in the last listing
        bool listed = false;  // the listing is this run's (it may be empty: not listable)
        win32::DirectoryListing listing;
    };
    // The program changed a file, or a run of lookups has ended: every listing is dropped.
    void Changed();
    FsError LookUpByPath(const std::u16string& path, Links links, FileInfo& info);

    std::unordered_map<intptr_t, HeldDirectory> directories_;  // by handle
    std::u16string name_;  // the path being looked up, kept for its buffer
};

}  // namespace qbx
