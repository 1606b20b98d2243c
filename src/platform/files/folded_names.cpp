/*
 * Reduces names to a hash of their upper-case form and puts each in one of three lists by how much
 * its key needs kept: the hash alone, the hash with a bit for each lower-case letter, or the whole
 * name. Names go in by Add and then one Seal sorts the lists, which HasPlain and Insert rely on.
 */
#include "platform/files/folded_names.h"

namespace qbx {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

}  // namespace

// Bits in lower are set but never cleared here, so the key must come in new. A name longer than
// kMaxName gets only fits = false, and Add and Insert then drop it. "Read" gives folded "READ" and
// lower 14 (bits 1 to 3).
void FoldedNames::MakeKey(std::string_view name, Key& key) {
    key.fits = name.size() <= kMaxName;
    if (!key.fits) return;
    key.size = name.size();
    // FNV-1a over the upper-case form, then mixed so that names differing in their last
    // byte spread over the whole range.
    uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - ('a' - 'A'));
            if (i < 32) key.lower |= uint32_t{1} << i;
            else key.lowerBeyond32 = true;
        }
        key.folded[i] = c;
        // Made unsigned first, or bytes over 127 would be sign-extended where char is signed and
        // change the hash.
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    key.folded[name.size()] = '\0';
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    key.hash = h;
}

// Only name is folded here; folded must already be in upper case, or equal names would not match.
bool FoldedNames::SameFolded(std::string_view name, std::string_view folded) {
    if (name.size() != folded.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (Upper(name[i]) != folded[i]) return false;
    return true;
}

void FoldedNames::Clear() {
    plain_.clear();
    cased_.clear();
    long_.clear();
}

void FoldedNames::Place(std::string_view name, const Key& key, bool sorted) {
    if (key.Plain()) {
        // upper_bound needs a list already in order; Add skips it and appends, leaving the order
        // to Seal. Duplicates are kept.
        plain_.insert(sorted ? std::upper_bound(plain_.begin(), plain_.end(), key.hash) : plain_.end(), key.hash);
    } else if (!key.lowerBeyond32) {
        Cased c{key.hash, key.lower};
        cased_.insert(sorted ? std::upper_bound(cased_.begin(), cased_.end(), c) : cased_.end(), c);
    } else {
        Long l{key.hash, std::string(name)};
        auto at = sorted ? std::upper_bound(long_.begin(), long_.end(), l) : long_.end();
        long_.insert(at, std::move(l));
    }
}

void FoldedNames::Add(std::string_view name) {
    Key key;
    MakeKey(name, key);
    if (key.fits) Place(name, key, false);
}

void FoldedNames::Seal() {
    std::sort(plain_.begin(), plain_.end());
    std::sort(cased_.begin(), cased_.end());
    std::stable_sort(long_.begin(), long_.end());
}

void FoldedNames::Insert(std::string_view name) {
    Key key;
    MakeKey(name, key);
    if (key.fits) Place(name, key, true);
}

// Only hashes are compared, so two names with the same hash cannot be told apart here.
bool FoldedNames::HasPlain(uint32_t hash) const { return std::binary_search(plain_.begin(), plain_.end(), hash); }

std::size_t FoldedNames::Bytes() const {
    std::size_t n = plain_.capacity() * sizeof(uint32_t) + cased_.capacity() * sizeof(Cased) +
                    long_.capacity() * sizeof(Long);
    for (const Long& l : long_) n += l.name.capacity();
    return n;
}

}  // namespace qbx
