/*
 * Tests a compact store of the names in a directory that finds them without regard to case. Names
 * are put in with Add, Seal ends the filling, and ForEach then hands a visitor the stored forms
 * that match a name; Insert takes single names after the Seal, and Clear empties the store.
 * Lookups rest on 32-bit hashes, so a form that is not on disk may now and then be offered, but a
 * listed name must not be missed. The tests cover the matching and its order, late names, shared
 * hashes and the memory used.
 */
#include "platform/files/folded_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qbx {
namespace {

// The visitor returns false to ask for the next name, so the whole sequence is gathered in the
// order given.
std::vector<std::string> Candidates(const FoldedNames& names, const std::string& name) {
    std::vector<std::string> out;
    names.ForEach(name, [&](const char* c) {
        out.emplace_back(c);
        return false;
    });
    return out;
}

// Folds ASCII letters alone, by the distance of 32 between the cases: 'a' (97) becomes 'A' (65).
// Other bytes stay as they are.
std::string Folded(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

TEST(FoldedNamesTest, GivesTheNamesOnDiskThatMatchTheNameAsGivenFirst) {
    const std::string longLower = "a name of more than thirty-two bytes, lower case at its end.txt";
    struct Case {
        const char* what;
        std::vector<std::string> onDisk;
        std::string lookup;
        std::vector<std::string> expect;
    } cases[] = {
        {"upper case on disk", {"README.TXT", "OTHER.ZIP"}, "README.TXT", {"README.TXT"}},
        {"looked up in lower case", {"README.TXT"}, "readme.txt", {"README.TXT"}},
        {"lower case on disk", {"readme.txt"}, "README.TXT", {"readme.txt"}},
        {"mixed case on disk", {"ReadMe.Txt"}, "rEADmE.tXT", {"ReadMe.Txt"}},
        {"no letters", {"1234.567", "_-$!.~"}, "_-$!.~", {"_-$!.~"}},
        {"every case of one name, the given one first", {"FILES.BBS", "files.bbs", "Files.Bbs"}, "files.bbs",
         {"files.bbs", "FILES.BBS", "Files.Bbs"}},
        {"a name of another length does not match", {"FILES.BBS", "files.bbs.old"}, "FILES.BBS", {"FILES.BBS"}},
        {"missing", {"A.ZIP", "b.zip"}, "C.ZIP", {}},
        {"lower case past 32 bytes", {longLower}, Folded(longLower), {longLower}},
        {"lower case past 32 bytes, looked up as it is", {longLower, Folded(longLower)}, longLower,
         {longLower, Folded(longLower)}},
        {"too long to be on disk", {"A"}, std::string(256, 'A'), {}},
        {"an empty directory", {}, "A", {}},
    };
    for (const Case& c : cases) {
        FoldedNames names;
        for (const std::string& n : c.onDisk) names.Add(n);
        names.Seal();
        // The vectors are compared in order, so this also checks that the form looked up comes
        // before the other forms.
        EXPECT_EQ(Candidates(names, c.lookup), c.expect) << c.what;
    }
}

TEST(FoldedNamesTest, ANameMadeAfterTheListingIsFoundAndAClearedListingHoldsNothing) {
    FoldedNames names;
    names.Add("OLD.TXT");
    names.Seal();
    // These come after the Seal and no second Seal follows, so Insert must make each name findable
    // by itself. They are given out of alphabetical order and on both sides of "OLD.TXT".
    for (const char* n : {"new.txt", "NEW2.TXT", "Z.TXT", "A.TXT"}) names.Insert(n);
    EXPECT_EQ(Candidates(names, "NEW.TXT"), std::vector<std::string>{"new.txt"});
    EXPECT_EQ(Candidates(names, "new2.txt"), std::vector<std::string>{"NEW2.TXT"});
    EXPECT_EQ(Candidates(names, "OLD.TXT"), std::vector<std::string>{"OLD.TXT"});
    EXPECT_EQ(Candidates(names, "a.txt"), std::vector<std::string>{"A.TXT"});
    names.Clear();
    EXPECT_TRUE(Candidates(names, "OLD.TXT").empty());
}

// So many names that some of their 32-bit hashes are shared: a lookup still gives
// every listed name that matches, and nothing that is not a case form of the name
// looked up (what it gives is only tried, so a shared hash costs a failed call).
TEST(FoldedNamesTest, SharedHashesNeverHideANameNorGiveAnotherOne) {
    // The fixed seed gives the same names on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    auto randomName = [&] {
        std::string n;
        std::size_t length = 1 + random() % 12;
        for (std::size_t i = 0; i < length; ++i) {
            const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
            // The string holds 64 characters (26 + 26 + 10 + 2), so the remainder reaches each of
            // them and never runs past the end.
            n += letters[random() % 64];
        }
        return n;
    };
    std::set<std::string> onDisk;
    while (onDisk.size() < 150'000) onDisk.insert(randomName());
    FoldedNames names;
    for (const std::string& n : onDisk) names.Add(n);
    names.Seal();

    std::size_t looked = 0;
    for (const std::string& n : onDisk) {
        // Looks up one name in three, which keeps the test short while still sampling the whole
        // sorted set.
        if (++looked % 3 != 0) continue;
        std::vector<std::string> given = Candidates(names, Folded(n));
        EXPECT_NE(std::find(given.begin(), given.end(), n), given.end()) << n;
    }
    // A shared hash gives a case form of the name that is not there: rarely.
    int notThere = 0;
    for (int i = 0; i < 150'000; ++i) {
        std::string n = randomName();
        for (const std::string& g : Candidates(names, n)) {
            ASSERT_EQ(Folded(g), Folded(n)) << "looked up " << n;
            notThere += onDisk.count(g) == 0 ? 1 : 0;
        }
    }
    // 150,000 lookups against 150,000 names make 22.5 billion pairs; spread evenly over 2^32
    // hashes, about 5 would match by chance. The limit of 50 leaves room for that, but not for a
    // hash that spreads badly.
    EXPECT_LE(notThere, 50);
}

TEST(FoldedNamesTest, TakesAFewBytesAName) {
    struct Case {
        const char* what;
        bool lower;
        std::size_t perName;
    } cases[] = {{"upper-case names", false, 6}, {"lower-case names", true, 11}};
    // The upper-case names hold 988,890 characters in total, yet may take no more than 600,000
    // bytes, so storing their text in full would fail. Lower-case names are allowed 1,100,000
    // bytes.
    for (const Case& c : cases) {
        FoldedNames names;
        for (int i = 0; i < 100'000; ++i) names.Add((c.lower ? "f" : "F") + std::to_string(i) + (c.lower ? ".zip" : ".ZIP"));
        names.Seal();
        EXPECT_LE(names.Bytes(), 100'000 * c.perName) << c.what;
    }
}

}  // namespace
}  // namespace qbx
