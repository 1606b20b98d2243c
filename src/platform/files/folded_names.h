#pragma once
// The names of one directory as a lookup without regard to case (a to z) needs them,
// at a few bytes a name: a 32-bit hash of each name's upper-case form and, for a name
// with lower-case letters, which of its letters are lower case. A lookup gives the
// names on disk that may match a name; the file call made on each tells which one
// exists. A hash two names share costs a failed call, never a wrong answer: every name
// the directory held when it was read is given for every name that matches it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qbx {

class FoldedNames {
public:
    // The longest name a directory entry can have.
    static constexpr std::size_t kMaxName = 255;

    void Clear();
    // While the directory is read: in any order; a name given twice is harmless.
    void Add(std::string_view name);
    // After the last Add, before the first lookup.
    void Seal();
    // A name made since the directory was read. A name removed since stays: a lookup
    // of it costs a failed call, and no name still there can be lost with it.
    void Insert(std::string_view name);

    // Calls `each(candidate)` (a NUL-terminated name) for every name on disk that may
    // match `name` without regard to case, `name` itself first when it may be there,
    // until `each` answers true; answers whether one did.
    template <typename Each>
    bool ForEach(std::string_view name, Each each) const;

    // The bytes the names take.
    std::size_t Bytes() const;

private:
    // A name of at most 32 bytes with lower-case letters: bit i of `lower` is set when
    // byte i is a lower-case letter.
    struct Cased {
        uint32_t hash;
        uint32_t lower;
        bool operator<(const Cased& o) const { return hash != o.hash ? hash < o.hash : lower < o.lower; }
    };
    struct Long {
        uint32_t hash;
        std::string name;
        bool operator<(const Long& o) const { return hash < o.hash; }
    };
    // What a lookup works from: the upper-case form, its hash and where the letters
    // are lower case; `fits` is false for a name too long to be on disk.
    struct Key {
        char folded[kMaxName + 1];
        std::size_t size = 0;
        uint32_t hash = 0;
        uint32_t lower = 0;
        bool lowerBeyond32 = false;
        bool fits = false;
        bool Plain() const { return lower == 0 && !lowerBeyond32; }
    };
    static void MakeKey(std::string_view name, Key& key);
    void Place(std::string_view name, const Key& key, bool sorted);
    bool HasPlain(uint32_t hash) const;
    static bool SameFolded(std::string_view name, std::string_view folded);

    std::vector<uint32_t> plain_;  // names that are their own upper-case form
    std::vector<Cased> cased_;
    std::vector<Long> long_;  // longer names with lower-case letters
};

template <typename Each>
bool FoldedNames::ForEach(std::string_view name, Each each) const {
    Key key;
    MakeKey(name, key);
    if (!key.fits) return false;
    char candidate[kMaxName + 1];
    auto give = [&](std::string_view n) {
        n.copy(candidate, n.size());
        candidate[n.size()] = '\0';
        return each(static_cast<const char*>(candidate));
    };
    const std::string_view folded(key.folded, key.size);
    const bool plainHit = HasPlain(key.hash);
    // The name as given first.
    bool exact = false;
    if (key.Plain()) {
        exact = plainHit;
    } else if (!key.lowerBeyond32) {
        exact = std::binary_search(cased_.begin(), cased_.end(), Cased{key.hash, key.lower});
    } else {
        for (auto it = std::lower_bound(long_.begin(), long_.end(), Long{key.hash, {}});
             it != long_.end() && it->hash == key.hash && !exact; ++it)
            exact = it->name == name;
    }
    if (exact && give(name)) return true;
    if (!key.Plain() && plainHit && give(folded)) return true;
    for (auto it = std::lower_bound(cased_.begin(), cased_.end(), Cased{key.hash, 0});
         it != cased_.end() && it->hash == key.hash; ++it) {
        if (!key.lowerBeyond32 && it->lower == key.lower) continue;  // the name as given
        // The candidate is this name with the entry's letters in lower case; an entry
        // whose lower case falls on no letter of it is another name's.
        folded.copy(candidate, key.size);
        bool fitsName = key.size >= 32 || (it->lower >> key.size) == 0;
        for (std::size_t i = 0; fitsName && i < key.size && i < 32; ++i) {
            if (((it->lower >> i) & 1) == 0) continue;
            if (candidate[i] < 'A' || candidate[i] > 'Z') fitsName = false;
            else candidate[i] = static_cast<char>(candidate[i] + ('a' - 'A'));
        }
        candidate[key.size] = '\0';
        if (fitsName && each(static_cast<const char*>(candidate))) return true;
    }
    // A long name is kept whole, so it must be this one's to be given.
    for (auto it = std::lower_bound(long_.begin(), long_.end(), Long{key.hash, {}});
         it != long_.end() && it->hash == key.hash; ++it) {
        if (it->name == name || !SameFolded(it->name, folded)) continue;
        if (give(it->name)) return true;
    }
    return false;
}

}  // namespace qbx
