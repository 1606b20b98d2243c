#include "platform/files/dos_paths.h"

#include <algorithm>
#include <cstring>

#include "platform/files/dos_errors.h"

namespace qbx {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string DosPaths::FoldCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string DosPaths::ShownPath(std::string_view path) {
    std::string out(path);
    if (!out.empty() && out[0] == '/')
        for (char& c : out)
            if (c == '\\') c = '/';
    return out;
}

DosPaths::~DosPaths() {
    for (Directory* d : held_) fs_.Close(d->handle);
}

HostPath DosPaths::Resolve(std::string_view dosPath) {
    HostPath result;
    Directory* dir = nullptr;
    std::string_view leaf;
    result.code = ResolveInPlace(dosPath, dir, leaf);
    if (result.code != 0) return result;
    result.dir = dir->path;
    result.leaf = std::string(leaf);
    return result;
}

uint16_t DosPaths::ResolveInPlace(std::string_view dosPath, Directory*& dirOut, std::string_view& leafOut) {
    // A list's lookups name one directory after another: a path that is the last one's
    // directory part and a name (no separator, no NUL) is in that directory. The part
    // ends in a separator or is a drive, so the name cannot be taken for a drive.
    if (lastDirectory_ != nullptr && !lastHead_.empty() && dosPath.size() >= lastHead_.size() &&
        dosPath.compare(0, lastHead_.size(), lastHead_) == 0) {
        const std::string_view name = dosPath.substr(lastHead_.size());
        if (std::none_of(name.begin(), name.end(), [](char c) { return IsSeparator(c) || c == '\0'; })) {
            leafOut = name;
            dirOut = lastDirectory_;
            return 0;
        }
    }
    // DOS paths are ASCIIZ: nothing after a NUL byte belongs to the path.
    if (std::size_t nul = dosPath.find('\0'); nul != std::string_view::npos) dosPath = dosPath.substr(0, nul);

    std::size_t lastSep = std::string_view::npos;
    for (std::size_t i = dosPath.size(); i > 0; --i) {
        if (IsSeparator(dosPath[i - 1])) {
            lastSep = i - 1;
            break;
        }
    }
    std::string_view dirPart = lastSep == std::string_view::npos ? std::string_view() : dosPath.substr(0, lastSep + 1);
    std::string_view leaf = lastSep == std::string_view::npos ? dosPath : dosPath.substr(lastSep + 1);

    std::string_view rest = dirPart;
    bool drive = dosPath.size() >= 2 && dosPath[1] == ':' &&
                 ((dosPath[0] >= 'A' && dosPath[0] <= 'Z') || (dosPath[0] >= 'a' && dosPath[0] <= 'z'));
    if (drive) {
        if (lastSep == std::string_view::npos) {
            leaf = dosPath.substr(2);  // "C:NAME"
            rest = {};
        } else {
            rest = dirPart.substr(2);
        }
    }
    leafOut = leaf;
    // A list's lookups name one directory after another: the last one is known at once.
    const std::string_view head = dosPath.substr(0, static_cast<std::size_t>(leaf.data() - dosPath.data()));
    if (lastDirectory_ != nullptr && head == lastHead_) {
        dirOut = lastDirectory_;
        return 0;
    }

    // The key is built in a buffer kept for the run, so a lookup of a known directory
    // allocates nothing.
    key_.clear();
    if (drive) {
        key_ += static_cast<char>(dosPath[0] & ~0x20);
        key_ += ':';
        key_ += rest;
    } else {
        key_ += dirPart;
    }
    if (auto it = dirCache_.find(key_); it != dirCache_.end()) {
        dirOut = it->second;
        lastHead_.assign(head);
        lastDirectory_ = dirOut;
        return 0;
    }

    std::string base;
    if (drive) {
        char letter = static_cast<char>(dosPath[0] & ~0x20);
        std::optional<std::string> root = env_.Get(std::string("QUILLBOX_DRIVE_") + letter);
        if (!root) root = env_.Get(std::string("QUILLBOX_DRIVE_") + static_cast<char>(letter | 0x20));
        if (!root || root->empty()) root = fs_.DriveRoot(letter);
        if (root->empty()) {
            resolveError_ = {};  // no host call failed: the drive is not mapped
            return dos::PathNotFound;
        }
        base = *root;
        if (base.back() != '/') base += '/';
    } else if (!dosPath.empty() && dosPath[0] == '/') {
        base = "/";
        rest = dirPart.substr(1);
    }

    std::string dir = base;
    // As on DOS, ".." goes up within the path as written and at a drive's root (or the
    // host's) stays there, so a path never leads above the directory of its drive. A
    // path from the current directory may go above it.
    const bool rooted = !base.empty();
    std::vector<std::size_t> parents;  // where `dir` ended before each component taken
    std::size_t pos = 0;
    while (pos < rest.size()) {
        std::size_t end = pos;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        std::string name(rest.substr(pos, end - pos));
        pos = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == ".." && !parents.empty()) {
            dir.resize(parents.back());
            parents.pop_back();
            continue;
        }
        if (name == ".." && rooted) continue;
        if (name == "..") {
            dir += "../";
            continue;
        }
        std::optional<std::string> found = ResolveComponent(dir, name);
        if (!found) return dos::PathNotFound;  // why is in resolveError_
        parents.push_back(dir.size());
        dir += *found + "/";
    }
    dirOut = &DirectoryAt(dir);
    dirCache_.emplace(key_, dirOut);
    lastHead_.assign(head);
    lastDirectory_ = dirOut;
    return 0;
}

std::optional<std::string> DosPaths::DriveProblem(std::string_view dosPath) {
    const bool drive = dosPath.size() >= 2 && dosPath[1] == ':' &&
                       ((dosPath[0] >= 'A' && dosPath[0] <= 'Z') || (dosPath[0] >= 'a' && dosPath[0] <= 'z'));
    if (!drive) return std::nullopt;
    const char letter = static_cast<char>(dosPath[0] & ~0x20);
    std::string variable = std::string("QUILLBOX_DRIVE_") + letter;
    std::optional<std::string> root = env_.Get(variable);
    if (!root) {
        root = env_.Get(std::string("QUILLBOX_DRIVE_") + static_cast<char>(letter | 0x20));
        if (root) variable.back() = static_cast<char>(letter | 0x20);
    }
    const bool mapped = root && !root->empty();
    const std::string own = mapped ? std::string() : fs_.DriveRoot(letter);
    if (!mapped && own.empty())
        return std::string("drive ") + letter + ": is not mapped; set QUILLBOX_DRIVE_" + letter +
               " to the host directory of " + letter + ":";
    FileInfo info;
    const FsError r = fs_.Info(mapped ? *root : own, Links::Follow, info);
    if (!r && info.kind == FileKind::Directory) return std::nullopt;
    // The system's own drive, which is not there (or not ready).
    if (!mapped)
        return std::string("drive ") + letter + ": cannot be reached (" + (r ? DosErrorText(r.code) : "not a directory") +
               "); QUILLBOX_DRIVE_" + letter + " maps it to a host directory";
    const char* why = !r ? "not a directory"
                      : r.code == dos::FileNotFound || r.system == FindingError(Finding::NotDirectory).system
                          ? "no such directory"
                          : nullptr;
    return variable + "=" + *root + ": " + (why != nullptr ? why : DosErrorText(r.code));
}

std::string DosPaths::DescribeHostPath(std::string_view dosPath) {
    if (std::size_t nul = dosPath.find('\0'); nul != std::string_view::npos) dosPath = dosPath.substr(0, nul);
    if (std::optional<std::string> problem = DriveProblem(dosPath)) return *problem;
    // A path of the current directory is shown from the root, as every other one.
    std::string here;
    if (!dosPath.empty() && !IsSeparator(dosPath[0]) && !(dosPath.size() >= 2 && dosPath[1] == ':')) {
        here = env_.CurrentDirectory();
        if (!here.empty() && here.back() != '/') here += '/';
    }
    HostPath hp = Resolve(dosPath);
    if (hp.code == 0) return here + hp.dir + hp.leaf;
    std::string rest(dosPath);
    std::string base;
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
        const char letter = static_cast<char>(rest[0] & ~0x20);
        std::optional<std::string> root = env_.Get(std::string("QUILLBOX_DRIVE_") + letter);
        if (!root) root = env_.Get(std::string("QUILLBOX_DRIVE_") + static_cast<char>(letter | 0x20));
        base = root && !root->empty() ? *root : fs_.DriveRoot(letter);
        if (base.empty() || base.back() != '/') base += '/';
        rest = rest.substr(2);
        while (!rest.empty() && IsSeparator(rest.front())) rest.erase(0, 1);
    }
    for (char& c : rest)
        if (c == '\\') c = '/';
    return (base.empty() ? here : base) + rest;
}

std::optional<std::string> DosPaths::ResolveComponent(const std::string& dir, const std::string& name) {
    if (name == "." || name == "..") return name;
    FileInfo info;
    std::string exact = dir + name;
    FsError r = fs_.Info(exact, Links::Follow, info);
    if (!r) {
        if (info.kind != FileKind::Directory) return Unresolved(FindingError(Finding::NotDirectory));
        return name;
    }
    // Only a name that is not there is looked for in another case; any other failure
    // is the answer.
    if (r.code != dos::FileNotFound) return Unresolved(r);
    listingError_ = {};
    std::optional<std::string> other = FindIgnoringCase(dir, name);
    if (!other) return Unresolved(listingError_ ? listingError_ : FindingError(Finding::NotFound));
    std::string alt = dir + *other;
    r = fs_.Info(alt, Links::Follow, info);
    if (r) return Unresolved(r);
    if (info.kind != FileKind::Directory) return Unresolved(FindingError(Finding::NotDirectory));
    return other;
}

FsError DosPaths::CheckDirectory(std::string_view dosPath, std::string& hostDir) {
    hostDir.clear();
    resolveError_ = {};
    Directory* dir = nullptr;
    std::string_view leaf;
    if (ResolveInPlace(dosPath, dir, leaf) != 0) return resolveError_ ? resolveError_ : FindingError(Finding::NoDevice);
    hostDir = dir->path;
    // The directory is looked at now, not taken from what was resolved before: it may
    // have gone since.
    FileInfo info;
    if (FsError r = fs_.Info(dir->path.empty() ? "." : dir->path, Links::Follow, info); r) return r;
    return info.kind == FileKind::Directory ? FsError{} : FindingError(Finding::NotDirectory);
}

DosPaths::Directory& DosPaths::DirectoryAt(const std::string& path) {
    auto it = directories_.find(path);
    if (it == directories_.end()) {
        auto d = std::make_unique<Directory>();
        d->path = path;
        it = directories_.emplace(path, std::move(d)).first;
    }
    return *it->second;
}

DosPaths::Directory* DosPaths::Known(const std::string& path) {
    auto it = directories_.find(path);
    return it == directories_.end() ? nullptr : it->second.get();
}

FileHandle DosPaths::Handle(Directory& dir) {
    if (dir.handle.Valid()) {
        if (held_.back() != &dir) {
            held_.erase(std::find(held_.begin(), held_.end(), &dir));
            held_.push_back(&dir);
        }
        return dir.handle;
    }
    FileHandle h;
    if (fs_.OpenDirectory(dir.path.empty() ? "." : dir.path, h)) return FileHandle();
    if (held_.size() == kHeldDirectories) Release(*held_.front());
    dir.handle = h;
    held_.push_back(&dir);
    return h;
}

void DosPaths::Release(Directory& dir) {
    if (!dir.handle.Valid()) return;
    fs_.Close(dir.handle);
    dir.handle = FileHandle();
    held_.erase(std::find(held_.begin(), held_.end(), &dir));
}

FsError DosPaths::StatAtOther(Directory& dir, const char* name, FileInfo& info, bool follow) {
    const Links links = follow ? Links::Follow : Links::NoFollow;
    if (FileHandle h = Handle(dir); h.Valid()) return fs_.LookUp(h, name, links, info);
    path_.assign(dir.path).append(name);
    return fs_.Info(path_, links, info);
}

FsError DosPaths::DirTime(Directory& dir, FileTime& t) {
    FileInfo info;
    FileHandle h = Handle(dir);
    FsError r = h.Valid() ? fs_.Info(h, info) : FsError{};
    if (h.Valid() && !r && info.removed) {
        // The directory was removed while it was held: the one at its path now counts.
        Release(dir);
        h = Handle(dir);
        if (h.Valid()) r = fs_.Info(h, info);
    }
    if (!h.Valid()) r = fs_.Info(dir.path.empty() ? "." : dir.path, Links::Follow, info);
    if (r) return r;
    t = info.modified;
    return {};
}

FsError DosPaths::LoadListing(Directory& dir) {
    FileTime before;
    if (FsError t = DirTime(dir, before); t) return listingError_ = t;
    if (!dir.listing) dir.listing = std::make_unique<Directory::Listing>();
    FoldedNames& names = dir.listing->names;
    names.Clear();
    FsError r = fs_.List(dir.path.empty() ? "." : dir.path, [&](const char* n) { names.Add(n); });
    if (r) {
        dir.listing.reset();
        return listingError_ = r;
    }
    names.Seal();
    dir.listing->mtime = before;
    return {};
}

DosPaths::Directory::Listing* DosPaths::GetListing(Directory& dir, bool refreshIfChanged) {
    if (!dir.listing) return !LoadListing(dir) ? dir.listing.get() : nullptr;
    if (refreshIfChanged) {
        FileTime now;
        if (FsError t = DirTime(dir, now); t) {
            listingError_ = t;
            return nullptr;
        }
        if (now != dir.listing->mtime && LoadListing(dir)) return nullptr;
    }
    return dir.listing.get();
}

FsError DosPaths::StatListed(Directory& dir, FileInfo& info, std::string& found, bool fresh) {
    const FsError missing = FindingError(Finding::NotFound);
    FsError r = missing;
    auto look = [&](const char* name) {
        r = StatAt(dir, name, info, true);
        if (r.code == dos::FileNotFound) return false;
        found.assign(name);
        return true;
    };
    // A directory that cannot be listed cannot tell that a name is missing from it: the
    // failure is the lookup's. One that has gone is no directory any more.
    auto unlisted = [](FsError e) { return e.code == dos::FileNotFound ? FindingError(Finding::NotDirectory) : e; };
    if (fresh) {
        if (FsError l = LoadListing(dir); l) return unlisted(l);
    }
    if (dir.listing->names.ForEach(name_, look)) return r;
    // Nothing of that name was listed, or what was has gone: a directory unchanged
    // since it was read has no such file.
    if (fresh) return missing;
    FileTime now;
    if (FsError t = DirTime(dir, now); t) return unlisted(t);
    if (now == dir.listing->mtime) return missing;
    if (FsError l = LoadListing(dir); l) return unlisted(l);
    dir.listing->names.ForEach(name_, look);
    return r;
}

std::optional<std::string> DosPaths::FindIgnoringCase(Directory& dir, std::string_view leaf) {
    std::vector<std::string> candidates;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Directory::Listing* listing = GetListing(dir, attempt == 1);
        if (listing == nullptr) return std::nullopt;
        candidates.clear();
        listing->names.ForEach(leaf, [&](const char* name) {
            candidates.emplace_back(name);
            return false;
        });
        // One candidate is the caller's to try; of several, the first that is there.
        if (candidates.size() == 1) return candidates.front();
        for (const std::string& c : candidates) {
            FileInfo info;
            if (!StatAt(dir, c.c_str(), info, false)) return c;
        }
    }
    return std::nullopt;
}

std::optional<std::string> DosPaths::FindIgnoringCase(const std::string& dir, const std::string& leaf) {
    return FindIgnoringCase(DirectoryAt(dir), leaf);
}

void DosPaths::NoteCreated(const std::string& dir, const std::string& leaf) {
    Directory* d = Known(dir);
    if (d == nullptr || !d->listing) return;
    d->listing->names.Insert(leaf);
    DirTime(*d, d->listing->mtime);
}

void DosPaths::NoteDeleted(const std::string& dir, const std::string&) {
    // The name stays listed (see FoldedNames): only the time moves on, so that the
    // program's own change does not make the listing be read again.
    Directory* d = Known(dir);
    if (d == nullptr || !d->listing) return;
    DirTime(*d, d->listing->mtime);
}

std::size_t DosPaths::ListingBytes() const {
    std::size_t n = 0;
    for (const auto& [path, d] : directories_)
        if (d->listing) n += d->listing->names.Bytes();
    return n;
}

}  // namespace qbx
