#pragma once
// A FileSystem for tests: passes every call to another one, except that chosen calls
// answer a chosen failure, once or from then on, and it counts what it injected. The
// failures are the interface's own (a DOS code, and the system's number where the test
// gives one), so a test on any system can show what the layers above make of another
// system's answers: a sharing violation (32) where a node opened a file denying
// writes, a read inside a range another program locked (33) where locks are
// mandatory. Every backend's tests can use it over their backend.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/file_system.h"

namespace qbx {

enum class FsCall : uint8_t {
    Open,
    CreateHeld,
    Close,
    ReadAt,
    WriteAt,
    Write,
    SetSize,
    Flush,
    Lock,
    InfoOfHandle,
    InfoOfPath,
    SetModified,
    ReadLink,
    CheckWritable,
    OpenDirectory,
    LookUp,
    List,
    MakeDirectory,
    Remove,
    Rename,
    PlaceHeld,
    GiveAttributes,
    Count
};

class FaultFileSystem final : public FileSystem {
public:
    explicit FaultFileSystem(FileSystem& real) : real_(real) {}

    // Makes `call` answer `error`: the first time at its `nth` call from now (1 = the
    // next one), then `times` calls in a row (0 = every call from then on). A filter,
    // when given, picks the calls that count by the path they name or, for a call on a
    // handle, the path the handle was opened with ("" when this did not open it).
    // A close that fails has released the handle all the same.
    using Filter = std::function<bool(const std::string& path)>;
    void Fail(FsCall call, FsError error, int nth = 1, int times = 1, Filter filter = {});
    void ClearFaults() { rules_.clear(); }
    int Injected() const { return injected_; }
    int Calls(FsCall call) const { return calls_[static_cast<int>(call)]; }
    // Answers that names are looked up without regard to case by the system, as a
    // Windows file system would, whatever the one below does.
    void SetNamesIgnoreCase(bool ignore) { ignoreCase_ = ignore; }

    bool NamesIgnoreCase() const override { return ignoreCase_ || real_.NamesIgnoreCase(); }
    FileHandle StandardStream(int n) override { return real_.StandardStream(n); }
    std::string DriveRoot(char letter) const override { return real_.DriveRoot(letter); }
    FsError Open(const std::string& path, const OpenOptions& options, FileHandle& handle) override;
    NewFile CreateHeld(const std::string& path, NewFileAccess access, FileHandle& handle, FsError& error) override;
    FsError Close(FileHandle handle) override;
    FsError ReadAt(FileHandle handle, void* buf, std::size_t count, int64_t offset, std::size_t& done) override;
    FsError WriteAt(FileHandle handle, const void* buf, std::size_t count, int64_t offset,
                    std::size_t& done) override;
    FsError Write(FileHandle handle, const void* buf, std::size_t count, std::size_t& done) override;
    FsError SetSize(FileHandle handle, int64_t size) override;
    FsError Flush(FileHandle handle) override;
    void StartFlush(FileHandle handle, int64_t offset, int64_t length) override {
        real_.StartFlush(handle, offset, length);
    }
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
    struct Rule {
        FsCall call;
        FsError error;
        int countdown;  // matching calls still to pass before failing
        int times;      // failures left, 0 = unlimited
        Filter filter;
        bool done = false;
    };
    // The failure to inject into this call, or none.
    FsError Check(FsCall call, const std::string& path);
    FsError Check(FsCall call, FileHandle handle);
    void Opened(FileHandle handle, const std::string& path);

    FileSystem& real_;
    std::vector<Rule> rules_;
    std::array<int, static_cast<int>(FsCall::Count)> calls_{};
    int injected_ = 0;
    bool ignoreCase_ = false;
    std::unordered_map<intptr_t, std::string> paths_;  // of the handles this opened
};

}  // namespace qbx
