/*
 * Stands in front of another FileSystem and turns chosen calls into failures. Each operation here
 * first goes through Check, which counts the call and walks the rules added by Fail; when a rule
 * answers, the real file system is not called, Close excepted. The filters work on paths but many
 * calls bring only a handle, so paths_ keeps the path of handles opened here: Opened fills it and
 * Close takes the entry out.
 */
#include "platform/files/fault_file_system.h"

#include <utility>

namespace qbx {

// Rules add up, and Check asks them in the order they were added. nth is stored as the number of
// matching calls to let pass: nth 3 with times 2 passes two calls, fails the third and fourth, and
// passes the rest.
void FaultFileSystem::Fail(FsCall call, FsError error, int nth, int times, Filter filter) {
    rules_.push_back({call, error, nth - 1, times, std::move(filter)});
}

FsError FaultFileSystem::Check(FsCall call, const std::string& path) {
    // Counted before a rule is looked at, so Calls includes the calls that were made to fail.
    ++calls_[static_cast<int>(call)];
    for (Rule& r : rules_) {
        if (r.done || r.call != call) continue;
        if (r.filter && !r.filter(path)) continue;
        if (r.countdown > 0) {
            // This rule lets the call pass, but a later one may still fail it. A rule that fails a
            // call ends the walk, so the rules after it do not count that call.
            --r.countdown;
            continue;
        }
        // With times 0 the rule is never done and keeps failing calls until ClearFaults.
        if (r.times > 0 && --r.times == 0) r.done = true;
        ++injected_;
        return r.error;
    }
    return {};
}

FsError FaultFileSystem::Check(FsCall call, FileHandle handle) {
    static const std::string none;
    auto it = paths_.find(handle.Value());
    return Check(call, it != paths_.end() ? it->second : none);
}

void FaultFileSystem::Opened(FileHandle handle, const std::string& path) {
    // Callers need not look at the result of the open first: an invalid handle adds nothing.
    // Assigning replaces an old entry, since a system may give the same handle value out again.
    if (handle.Valid()) paths_[handle.Value()] = path;
}

FsError FaultFileSystem::Open(const std::string& path, const OpenOptions& options, FileHandle& handle) {
    // Cleared first, so that an injected failure cannot leave the caller holding an older handle.
    handle = FileHandle();
    if (FsError e = Check(FsCall::Open, path); e) return e;
    FsError r = real_.Open(path, options, handle);
    Opened(handle, path);
    return r;
}

NewFile FaultFileSystem::CreateHeld(const std::string& path, NewFileAccess access, FileHandle& handle,
                                    FsError& error) {
    handle = FileHandle();
    if ((error = Check(FsCall::CreateHeld, path))) return NewFile::Failed;
    NewFile made = real_.CreateHeld(path, access, handle, error);
    Opened(handle, path);
    return made;
}

FsError FaultFileSystem::Close(FileHandle handle) {
    // Check needs the path, so it runs before the entry is erased. Its answer waits until the real
    // close has run, or an injected failure would leak the handle; it then wins over the real
    // answer.
    const FsError e = Check(FsCall::Close, handle);
    paths_.erase(handle.Value());
    const FsError r = real_.Close(handle);
    return e ? e : r;
}

FsError FaultFileSystem::ReadAt(FileHandle handle, void* buf, std::size_t count, int64_t offset,
                                std::size_t& done) {
    done = 0;
    if (FsError e = Check(FsCall::ReadAt, handle); e) return e;
    return real_.ReadAt(handle, buf, count, offset, done);
}

FsError FaultFileSystem::WriteAt(FileHandle handle, const void* buf, std::size_t count, int64_t offset,
                                 std::size_t& done) {
    done = 0;
    if (FsError e = Check(FsCall::WriteAt, handle); e) return e;
    return real_.WriteAt(handle, buf, count, offset, done);
}

FsError FaultFileSystem::Write(FileHandle handle, const void* buf, std::size_t count, std::size_t& done) {
    done = 0;
    if (FsError e = Check(FsCall::Write, handle); e) return e;
    return real_.Write(handle, buf, count, done);
}

FsError FaultFileSystem::SetSize(FileHandle handle, int64_t size) {
    if (FsError e = Check(FsCall::SetSize, handle); e) return e;
    return real_.SetSize(handle, size);
}

FsError FaultFileSystem::Flush(FileHandle handle) {
    if (FsError e = Check(FsCall::Flush, handle); e) return e;
    return real_.Flush(handle);
}

FsError FaultFileSystem::Lock(FileHandle handle, bool lock, int64_t offset, int64_t length) {
    // Unlocks count as Lock calls too: in lock, unlock, lock, the second locking is the third
    // call.
    if (FsError e = Check(FsCall::Lock, handle); e) return e;
    return real_.Lock(handle, lock, offset, length);
}

FsError FaultFileSystem::Info(FileHandle handle, FileInfo& info) {
    if (FsError e = Check(FsCall::InfoOfHandle, handle); e) return e;
    return real_.Info(handle, info);
}

FsError FaultFileSystem::Info(const std::string& path, Links links, FileInfo& info) {
    if (FsError e = Check(FsCall::InfoOfPath, path); e) return e;
    return real_.Info(path, links, info);
}

FsError FaultFileSystem::SetModified(FileHandle handle, FileTime modified) {
    if (FsError e = Check(FsCall::SetModified, handle); e) return e;
    return real_.SetModified(handle, modified);
}

FsError FaultFileSystem::ReadLink(const std::string& path, std::string& target) {
    if (FsError e = Check(FsCall::ReadLink, path); e) return e;
    return real_.ReadLink(path, target);
}

FsError FaultFileSystem::CheckWritable(const std::string& directory) {
    if (FsError e = Check(FsCall::CheckWritable, directory); e) return e;
    return real_.CheckWritable(directory);
}

FsError FaultFileSystem::OpenDirectory(const std::string& path, FileHandle& handle) {
    handle = FileHandle();
    if (FsError e = Check(FsCall::OpenDirectory, path); e) return e;
    FsError r = real_.OpenDirectory(path, handle);
    Opened(handle, path);
    return r;
}

FsError FaultFileSystem::LookUp(FileHandle directory, const char* name, Links links, FileInfo& info) {
    // A name is looked up in a directory: the filter sees the path of both.
    auto it = paths_.find(directory.Value());
    std::string path = it != paths_.end() ? it->second : std::string();
    // "/data" and "A.TXT" give "/data/A.TXT", and "/" gives "/A.TXT" without a doubled slash. For
    // a directory not opened here the filter sees the bare name.
    if (!path.empty() && path.back() != '/') path += '/';
    if (FsError e = Check(FsCall::LookUp, path + name); e) return e;
    return real_.LookUp(directory, name, links, info);
}

FsError FaultFileSystem::List(const std::string& directory, const NameReceiver& each) {
    if (FsError e = Check(FsCall::List, directory); e) return e;
    return real_.List(directory, each);
}

FsError FaultFileSystem::MakeDirectory(const std::string& path) {
    if (FsError e = Check(FsCall::MakeDirectory, path); e) return e;
    return real_.MakeDirectory(path);
}

FsError FaultFileSystem::Remove(const std::string& path) {
    if (FsError e = Check(FsCall::Remove, path); e) return e;
    return real_.Remove(path);
}

FsError FaultFileSystem::Rename(const std::string& from, const std::string& to, bool noReplace) {
    // The filter sees the old name only, so a rule cannot pick a rename by its target.
    if (FsError e = Check(FsCall::Rename, from); e) return e;
    return real_.Rename(from, to, noReplace);
}

FsError FaultFileSystem::PlaceHeld(FileHandle held, const std::string& from, const std::string& to,
                                   bool noReplace) {
    if (FsError e = Check(FsCall::PlaceHeld, from); e) return e;
    FsError r = real_.PlaceHeld(held, from, to, noReplace);
    // From here on, filters see the handle under its new name. After a failure it keeps the old
    // one.
    if (!r) Opened(held, to);
    return r;
}

FsError FaultFileSystem::GiveAttributes(FileHandle handle, const FileAttributes& attributes) {
    if (FsError e = Check(FsCall::GiveAttributes, handle); e) return e;
    return real_.GiveAttributes(handle, attributes);
}

}  // namespace qbx
