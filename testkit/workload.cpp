/*
 * Generates a repeatable BBS from a seed and computes file checksums. WriteWorkload draws the area
 * names and one shared list of file names, then gives each area a callback that makes entry i
 * through WorkloadFile. Random values come from Draw, which starts from seed, index and salt
 * alone, so an entry does not depend on the ones made before it. Within an entry the order of
 * draws counts: adding, dropping or moving one changes the values drawn after it, and so the
 * generated files.
 */
#include "testkit/workload.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace qbx::testkit {

namespace {

// One step of splitmix64: independent values from (seed, index, salt) without state,
// so an entry is the same whichever order the writers ask for it in.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A stream of pseudo-random values for one item. The nested mixing keeps seed 1, index 2 apart
// from seed 2, index 1, and the salt separates names, files and areas that share both. Between
// needs lo not above hi, and less than the full 64-bit range, for which hi - lo + 1 would wrap to
// 0.
class Draw {
public:
    Draw(uint64_t seed, uint64_t index, uint64_t salt) : state_(Mix(seed ^ Mix(index ^ Mix(salt)))) {}
    uint64_t Next() { return state_ = Mix(state_); }
    // A value from lo to hi, both included.
    uint64_t Between(uint64_t lo, uint64_t hi) { return lo + Next() % (hi - lo + 1); }

private:
    uint64_t state_;
};

constexpr std::string_view kNameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::array<std::string_view, 12> kExtensions = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF",
                                                          "DOC", "ARC", "COM", "PAK", "ZOO", "RAR"};
// Words rich in the letter groups of the description dictionary, so that stored lines
// take the space-and-dictionary coding.
constexpr std::array<std::string_view, 40> kWords = {
    "the",     "and",     "you",      "with",   "for",     "this",    "that",    "game",
    "program", "version", "install",  "running", "settings", "editor", "another", "there",
    "into",    "order",   "register", "shareware", "utility", "testing", "other", "interface",
    "printer", "network", "entered",  "modem",  "terminal", "archive", "contents", "seen",
    "then",    "here",    "thing",    "toolkit", "reading", "help",    "file",    "is"};

// Joins random words until the drawn target length is reached, without passing maxLength. A word
// that does not fit ends the text early: with a limit and target of 40 and 35 characters so far,
// "editor" would need 7 more with its space, so the text stays at 35.
std::string Words(Draw& d, std::size_t minLength, std::size_t maxLength) {
    std::size_t target = static_cast<std::size_t>(d.Between(minLength, maxLength));
    std::string s;
    for (;;) {
        std::string_view w = kWords[d.Next() % kWords.size()];
        std::size_t extra = (s.empty() ? 0 : 1) + w.size();
        if (s.size() + extra > maxLength) break;
        if (!s.empty()) s += ' ';
        s += w;
        if (s.size() >= target) break;
    }
    if (!s.empty()) s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

}  // namespace

std::vector<std::string> RandomSortedNames(std::size_t count, uint64_t seed, bool dotted) {
    std::vector<std::string> names;
    names.reserve(count);
    // Not reset between rounds, so replacements come from new draws. If 1000 names hold two
    // duplicates, 998 remain and attempts 1000 and 1001 fill the gap; those may clash too, hence
    // the outer loop.
    uint64_t attempt = 0;
    while (names.size() < count) {
        while (names.size() < count) {
            Draw d(seed, attempt++, 0x4E414D45);
            std::size_t length = static_cast<std::size_t>(d.Between(dotted ? 3 : 4, 8));
            std::string n;
            // The first character is one of the 26 letters; later ones may also be digits.
            for (std::size_t i = 0; i < length; ++i) n += kNameChars[d.Next() % (i == 0 ? 26 : kNameChars.size())];
            if (dotted) {
                n += '.';
                n += kExtensions[d.Next() % kExtensions.size()];
            }
            names.push_back(std::move(n));
        }
        // unique drops only equal neighbours, so the sort has to come first.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
    }
    return names;
}

DemoFile WorkloadFile(const std::string& name, std::size_t index, uint64_t seed) {
    Draw d(seed, index, 0x46494C45);
    DemoFile f;
    f.name = name;
    f.description = Words(d, 12, 40);
    // Half the entries get extended lines; a third of the others get line1 instead, about one in
    // six overall.
    if (d.Next() % 2 == 0) {
        for (int i = 0; i < 3; ++i) f.extended.push_back(Words(d, 20, 100));
    } else if (d.Next() % 3 == 0) {
        f.line1 = Words(d, 20, 60);
    }
    // Sparse files: any size costs no disk space.
    f.size = d.Between(0, 1) == 0 ? d.Between(0, 999'999) : d.Between(1'000'000, 60'000'000);
    // Noon, so that the date reads the same in every time zone within 11 hours of this one.
    f.date = {static_cast<int>(d.Between(1985, 2023)), static_cast<int>(d.Between(1, 12)),
              static_cast<int>(d.Between(1, 28)), 12, static_cast<int>(d.Between(0, 59)),
              static_cast<int>(2 * d.Between(0, 29))};
    return f;
}

DemoBbs WriteWorkload(const std::filesystem::path& root, const WorkloadSpec& plan) {
    DemoBbsSpec bbs;
    bbs.config.nodeCount = 1;
    bbs.writeCommandFile = plan.writeCommandFile;
    std::vector<std::string> areaNames = RandomSortedNames(plan.areas, plan.seed, false);
    // Every area has the same files; their names are drawn once.
    auto names = std::make_shared<std::vector<std::string>>(RandomSortedNames(plan.entries, plan.seed, true));
    for (std::size_t a = 0; a < plan.areas; ++a) {
        DemoArea area;
        area.name = areaNames[a];
        Draw d(plan.seed, a, 0x41524541);
        area.title = Words(d, 10, 40);
        area.shape = plan.shape;
        area.generatedCount = plan.entries;
        // The areas share their file names but not this seed, so the same name gets a different
        // description, size and date in each.
        const uint64_t seed = plan.seed + a;
        const bool onDisk = plan.filesOnDisk;
        // Holds copies and a shared pointer, so it stays usable after this function's locals are
        // gone. The index is not checked: i must be below plan.entries, the length of the list.
        area.generate = [names, seed, onDisk](std::size_t i) {
            DemoFile f = WorkloadFile((*names)[i], i, seed);
            f.onDisk = onDisk;
            return f;
        };
        bbs.areas.push_back(std::move(area));
    }
    return WriteDemoBbs(root, bbs);
}

uint64_t FileChecksum(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    uint64_t h = 0xCBF29CE484222325ull;
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            ::close(fd);
            throw std::runtime_error("cannot read " + path.string());
        }
        if (n == 0) break;
        // XOR before the multiplication is what makes this FNV-1a. The hash carries over from one
        // read to the next, so the size of the reads does not affect it.
        for (ssize_t i = 0; i < n; ++i) h = (h ^ buf[static_cast<std::size_t>(i)]) * 0x100000001B3ull;
    }
    ::close(fd);
    return h;
}

}  // namespace qbx::testkit
