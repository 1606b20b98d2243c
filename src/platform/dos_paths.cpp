/*
 * Turns DOS paths into host paths. The last component is split off as the leaf and each directory
 * before it is matched on the host, exact spelling first, then ignoring case. Directories once
 * resolved stay in dirCache_; listings_ keeps directory listings by folded name, each with the
 * modification time that tells whether it is still current. NoteCreated and NoteDeleted keep a
 * loaded listing in step with the program's own changes.
 */
#include "platform/dos_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_errors.h"

namespace qbx {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// Folds ASCII letters only: 'a' (97) becomes 'A' (65), while bytes from 80h up stay as they are.
std::string DosPaths::FoldCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

// Copies the directory and leaf out, so the result outlives both the caller's path and the cache
// entry. Code 0 means the directory was resolved; the leaf is not looked up.
HostPath DosPaths::Resolve(std::string_view dosPath) {
    HostPath result;
    const std::string* dir = nullptr;
    std::string_view leaf;
    result.code = ResolveInPlace(dosPath, dir, leaf);
    if (result.code != 0) return result;
    result.dir = *dir;
    result.leaf = std::string(leaf);
    return result;
}

// On success dirOut points into dirCache_ and leafOut views the caller's text, so neither is a
// copy. On failure dirOut is left unset.
uint16_t DosPaths::ResolveInPlace(std::string_view dosPath, const std::string*& dirOut, std::string_view& leafOut) {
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
    // The drive test looks at the first two characters only. "C:NAME" has no separator, so the
    // leaf is cut after the colon and the directory is the drive's own root.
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

    // The key is built in a buffer kept for the run, so a lookup of a known directory
    // allocates nothing.
    key_.clear();
    if (drive) {
        // Clearing bit 20h makes the letter upper case ('c' 63h becomes 'C' 43h), so "c:\DOCS\"
        // and "C:\DOCS\" share one entry. The rest of the key keeps its spelling.
        key_ += static_cast<char>(dosPath[0] & ~0x20);
        key_ += ':';
        key_ += rest;
    } else {
        key_ += dirPart;
    }
    if (auto it = dirCache_.find(key_); it != dirCache_.end()) {
        dirOut = &it->second;
        return 0;
    }

    std::string base;
    if (drive) {
        char letter = static_cast<char>(dosPath[0] & ~0x20);
        std::optional<std::string> root = env_.Get(std::string("QUILLBOX_DRIVE_") + letter);
        if (!root) root = env_.Get(std::string("QUILLBOX_DRIVE_") + static_cast<char>(letter | 0x20));
        if (!root || root->empty()) return dos::PathNotFound;
        base = *root;
        // Names are appended directly to the directory from here on, so it must be empty or end in
        // '/'.
        if (base.back() != '/') base += '/';
    } else if (!dosPath.empty() && dosPath[0] == '/') {
        // Only a leading '/' starts at the host root. A leading '\' without a drive leaves base
        // empty and yields an empty component, skipped below, so "\DOCS\A.TXT" gives the directory
        // "DOCS/" under the current one.
        base = "/";
        rest = dirPart.substr(1);
    }

    std::string dir = base;
    std::size_t pos = 0;
    while (pos < rest.size()) {
        std::size_t end = pos;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        std::string name(rest.substr(pos, end - pos));
        pos = end + 1;
        if (name.empty()) continue;
        std::optional<std::string> found = ResolveComponent(dir, name);
        if (!found) return dos::PathNotFound;
        dir += *found + "/";
    }
    // Only successes are stored: a directory that was missing is searched for again next time and
    // found once it has been made.
    dirOut = &dirCache_.emplace(key_, std::move(dir)).first->second;
    return 0;
}

// Gives a host path as text even when the directory cannot be resolved. With drive C at "/data"
// and no NODIR there, "C:\NODIR\A.TXT" becomes "/data/NODIR/A.TXT"; for an unmapped drive the text
// says which variable to set.
std::string DosPaths::DescribeHostPath(std::string_view dosPath) {
    if (std::size_t nul = dosPath.find('\0'); nul != std::string_view::npos) dosPath = dosPath.substr(0, nul);
    HostPath hp = Resolve(dosPath);
    if (hp.code == 0) return hp.dir + hp.leaf;
    std::string rest(dosPath);
    std::string base;
    bool drive = rest.size() >= 2 && rest[1] == ':' &&
                 ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
    if (drive) {
        char letter = static_cast<char>(rest[0] & ~0x20);
        std::optional<std::string> root = env_.Get(std::string("QUILLBOX_DRIVE_") + letter);
        if (!root) root = env_.Get(std::string("QUILLBOX_DRIVE_") + static_cast<char>(letter | 0x20));
        if (!root || root->empty())
            return std::string("drive ") + letter + ": is not mapped; set QUILLBOX_DRIVE_" + letter +
                   " to the host directory of " + letter + ":";
        base = *root;
        if (base.back() != '/') base += '/';
        rest = rest.substr(2);
        while (!rest.empty() && IsSeparator(rest.front())) rest.erase(0, 1);
    }
    for (char& c : rest)
        if (c == '\\') c = '/';
    return base + rest;
}

// Yields the host's spelling of one directory name. An exact match that is not a directory ends
// the search without trying other spellings.
std::optional<std::string> DosPaths::ResolveComponent(const std::string& dir, const std::string& name) {
    if (name == "." || name == "..") return name;
    struct stat st;
    std::string exact = dir + name;
    if (sys_.Stat(exact.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return std::nullopt;
        return name;
    }
    std::optional<std::string> other = FindIgnoringCase(dir, name);
    if (!other) return std::nullopt;
    std::string alt = dir + *other;
    // The name may come from a listing loaded earlier, so the host is asked whether it is still
    // there and a directory.
    if (sys_.Stat(alt.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return other;
}

bool DosPaths::DirTime(const std::string& dir, struct timespec& t) {
    struct stat st;
    // An empty directory string stands for the current directory, which stat needs as ".".
    std::string path = dir.empty() ? std::string(".") : dir;
    if (sys_.Stat(path.c_str(), &st) != 0) return false;
    t = st.st_mtim;
    return true;
}

bool DosPaths::LoadListing(const std::string& dir, Listing& listing) {
    std::vector<std::string> names;
    struct timespec before {};
    // The time is taken before the names are read: a change during the reading then leaves an
    // older stamp, and the next comparison reloads.
    if (!DirTime(dir, before)) return false;
    if (sys_.ListDirectory(dir.empty() ? "." : dir.c_str(), [&](const char* n) { names.emplace_back(n); }) != 0)
        return false;
    listing.mtime = before;
    listing.byFolded.clear();
    listing.byFolded.reserve(names.size());
    // emplace keeps the first entry for a key, so of "Readme" and "README" the one the host lists
    // first is found.
    for (std::string& n : names) listing.byFolded.emplace(FoldCase(n), std::move(n));
    return true;
}

// The pointer returned stays owned by listings_. Null means the directory's time or its names
// could not be read.
DosPaths::Listing* DosPaths::GetListing(const std::string& dir, bool refreshIfChanged) {
    auto it = listings_.find(dir);
    if (it == listings_.end()) {
        auto listing = std::make_unique<Listing>();
        if (!LoadListing(dir, *listing)) return nullptr;
        return listings_.emplace(dir, std::move(listing)).first->second.get();
    }
    if (refreshIfChanged) {
        struct timespec now {};
        if (!DirTime(dir, now)) return nullptr;
        if (!SameTime(now, it->second->mtime) && !LoadListing(dir, *it->second)) return nullptr;
    }
    return it->second.get();
}

std::optional<std::string> DosPaths::FindIgnoringCase(const std::string& dir, const std::string& leaf) {
    std::string folded = FoldCase(leaf);
    // The first pass takes the listing as it stands, which costs no host call once loaded; only a
    // miss makes the second pass compare times and reload if the directory changed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Listing* listing = GetListing(dir, attempt == 1);
        if (listing == nullptr) return std::nullopt;
        auto it = listing->byFolded.find(folded);
        if (it != listing->byFolded.end()) return it->second;
    }
    return std::nullopt;
}

// True only when a loaded listing lacks the name and the directory's time still matches. False
// means not known, not that the name exists.
bool DosPaths::KnownMissing(const std::string& dir, const std::string& leaf) {
    auto it = listings_.find(dir);
    if (it == listings_.end()) return false;
    if (it->second->byFolded.count(FoldCase(leaf)) != 0) return false;
    struct timespec now {};
    return DirTime(dir, now) && SameTime(now, it->second->mtime);
}

void DosPaths::NoteCreated(const std::string& dir, const std::string& leaf) {
    auto it = listings_.find(dir);
    if (it == listings_.end()) return;
    it->second->byFolded.emplace(FoldCase(leaf), leaf);
    // Taking over the new time keeps the program's own change from forcing a reload.
    DirTime(dir, it->second->mtime);
}

void DosPaths::NoteDeleted(const std::string& dir, const std::string& leaf) {
    auto it = listings_.find(dir);
    if (it == listings_.end()) return;
    auto entry = it->second->byFolded.find(FoldCase(leaf));
    // The entry goes only if it holds this very spelling; deleting "README" leaves an entry that
    // stands for "Readme".
    if (entry != it->second->byFolded.end() && entry->second == leaf) it->second->byFolded.erase(entry);
    DirTime(dir, it->second->mtime);
}

}  // namespace qbx
