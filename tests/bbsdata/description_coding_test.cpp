/*
 * Checks the decoding of stored description lines against fixed tables, then against lines made by
 * a separate encoder. A first byte of 2 to 6 selects the steps: 2 and 3 turn a high byte into a
 * space and its low seven bits, 4 and 5 replace low codes from a dictionary, and 6 does both.
 * Runs, written as byte 1, a count and a character, are expanded in every mode, after the space
 * step and before the dictionary. The tables fix this order and the cut at 255 characters; the
 * random tests look for texts that do not come back.
 */
#include "bbsdata/description_coding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testkit/description_encoder.h"

namespace qbx {
namespace {

// Decoding works in place, so the stored text is first copied into a counted string and the
// caller's text is untouched.
std::string Decode(const std::string& stored) {
    CountedString line(stored);
    DecodeDescriptionLine(line);
    return line.Str();
}

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// The texts are std::string and not char pointers because both sides may contain zero bytes, which
// the s suffix on the literals keeps.
struct DecodeCase {
    const char* name;
    std::string stored;
    std::string decoded;
};

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

// Both tables use this; the prefixes Steps and Cuts keep their test names apart.
std::string CaseName(const testing::TestParamInfo<DecodeCase>& p) { return p.param.name; }

TEST_P(DecodeTable, DecodesToThePlainLine) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(Decode(c.stored), c.decoded);
}

using namespace std::string_literals;

// In the first case 1C gives "the", E3 gives a space and "c", and 12 gives "at". In
// SpaceStepOnTheCountByte, 85 becomes 20 05, so the run reads 20 as its count and 05 as its
// character: 32 times 05. Expanded runs are not scanned again, so a run of two markers leaves both
// in the line. Some literals are split because a hex escape would otherwise swallow following
// letters such as "abc".
const DecodeCase kModes[] = {
    {"SpaceAndDictionaryTogether", "\x06\x1C\xE3\x12"s, "the cat"},
    {"RunOfFive", "ab\x01\x05-c"s, "ab-----c"},
    {"CountZeroIsThirteen", "ab\x01\x00-c"s, "ab" + Repeat('-', 13) + "c"},
    {"FirstByte01IsARunNotAMode", "\x01\x03x"s, "xxx"},
    {"FirstByte07IsText", "\x07" "abc"s, "\x07" "abc"s},
    {"HighByteIsTextWithoutSpaceStep", "\xE3z"s, "\xE3z"s},
    {"Mode2Spaces", "\x02\xE1\x03"s, " a\x03"s},
    {"Byte80IsASpaceAndNul", "\x02\x80\xFF"s, " \x00 \x7F"s},
    {"Mode3SpacesLikeMode2", "\x03\xE1\x03"s, " a\x03"s},
    {"Mode4Dictionary", "\x04\xE1\x03"s, "\xE1th"s},
    {"Mode5DictionaryLikeMode4", "\x05\xE1\x03"s, "\xE1th"s},
    {"Mode6Both", "\x06\xE1\x03"s, " ath"},
    {"SecondByteIsNeverAMode", "\x02\x03x"s, "\x03x"s},
    {"SpaceStepOnTheCountByte", "\x02\x01\x85x"s, Repeat('\x05', 32) + "x"},
    {"SpaceStepOnTheCharacterByte", "\x02\x01\x04\xC1"s, "    A"},
    {"SpaceStepMakesARunMarker", "\x02\x81\x03z"s, " zzz"},
    {"SpaceStepBeforeDictionary", "\x06\x9C"s, " the"},
    {"RunOfCodesThenDictionaryMode4", "\x04\x01\x03\x09"s, "tetete"},
    {"RunOfCodesThenDictionaryMode5", "\x05\x01\x02\x1C"s, "thethe"},
    {"RunOfCodesThenDictionaryMode6", "\x06\x01\x02\x1F"s, "inging"},
    {"TabBecomesTe", "\x04" "a\x09" "b"s, "ateb"},
    {"TabStaysWithoutDictionary", "a\x09" "b"s, "a\x09" "b"s},
    {"SelfEntries", "\x04\x0D\x1A\x0F"s, "\x0D\x1A" "CR"s},
    {"EmptyEntriesRemoved", "\x04x\x00y\x02z"s, "xyz"},
    {"LoneMarkerRemovedByDictionary", "\x04x\x01"s, "x"},
    {"EmptyLine", ""s, ""},
    {"OnlyAModeByte", "\x06"s, ""},
    {"OnlyMode2", "\x02"s, ""},
    {"MarkerAtTheEndStays", "ab\x01"s, "ab\x01"s},
    {"MarkerWithOneByteStays", "ab\x01" "c"s, "ab\x01" "c"s},
    {"OnlyMarkerAndCount", "\x01\x02"s, "\x01\x02"s},
    {"TwoRuns", "\x01\x03" "a\x01\x02" "b"s, "aaabb"},
    {"RunOfMarkersIsNotSearchedAgain", "\x01\x02\x01\x04q"s, "\x01\x01\x04q"s},
    {"RunOfThreeMarkers", "\x01\x03\x01\x02z"s, "\x01\x01\x01\x02z"s},
    {"RunAfterRunOfMarkers", "\x01\x02\x01\x01\x02y"s, "\x01\x01yy"s},
};
INSTANTIATE_TEST_SUITE_P(Steps, DecodeTable, testing::ValuesIn(kModes),
                         CaseName);

// A run is cut to 255 less the line's length with the token in it.
const DecodeCase kCuts[] = {
    {"RoomForThree", Repeat('a', 249) + "\x01\x10" "b"s, Repeat('a', 249) + "bbb"},
    {"CountCutToTwoCopiesItsOwnCharacter", Repeat('a', 248) + "\x01\x10" "bxy"s, Repeat('a', 248) + "bbxy"},
    {"CountCutToOneCopiesItsOwnCharacter", Repeat('a', 249) + "\x01\x10" "bxy"s, Repeat('a', 249) + "bxy"},
    {"CountCutToZeroRemovesTheToken", Repeat('a', 250) + "\x01\x10" "bxy"s, Repeat('a', 250) + "xy"},
    {"ThirteenCutToo", Repeat('a', 245) + "\x01\x00" "b"s, Repeat('a', 245) + Repeat('b', 7)},
    {"EarlierRunsCountInTheLength", "\x01\xFF" "a\x01\x05" "b"s, Repeat('a', 249) + "bbb"},
    {"SpaceStepCutAt255", "\x02" + Repeat('\xE1', 200), [] {
         // Each of the 200 bytes becomes two characters. 127 pairs fill 254, and the 128th has
         // room for its space alone.
         std::string s;
         for (int i = 0; i < 127; ++i) s += " a";
         return s + " ";
     }()},
    {"DictionaryStepCutAt255", "\x04" + Repeat('\x1C', 100), [] {
         // 85 entries of three letters fill exactly 255, so the remaining codes add nothing.
         std::string s;
         for (int i = 0; i < 85; ++i) s += "the";
         return s;
     }()},
    {"DictionaryCutInsideAnEntry", "\x04" + Repeat('x', 253) + "\x1C"s, Repeat('x', 253) + "th"},
    // Both steps: the space step's cut comes before the dictionary's.
    {"BothStepsSpaceStepCuts", "\x06" + Repeat('\xE1', 200), [] {
         // The space step has already cut the line to 255, and no dictionary code is left in it,
         // so the result equals that of mode 2.
         std::string s;
         for (int i = 0; i < 127; ++i) s += " a";
         return s + " ";
     }()},
    {"BothStepsSpaceStepCutsBeforeEmptyEntries", "\x06" + Repeat('\x80', 130), Repeat(' ', 128)},
    {"BothStepsDictionaryCuts", "\x06" + Repeat('\x9C', 100), [] {
         // The space step makes 200 characters, which fit. The dictionary then makes four out of
         // each pair: 63 fill 252, and " th" takes the last three places.
         std::string s;
         for (int i = 0; i < 63; ++i) s += " the";
         return s + " th";
     }()},
    {"BothStepsWithARunTheSpaceStepMade", "\x06" "a\x81\x03\x1Cz"s, "a thethethez"},
    {"BothStepsSpacesBeforeEmptyEntries", "\x06" "a\x80\x82" "b"s, "a  b"},
    // Markers past the first eight bytes, in a whole word of the line and in its tail.
    {"BothStepsMarkerInALongLine", "\x06" "abcdefgh" "\x01\x03" "zijklmnop"s, "abcdefghzzzijklmnop"},
    {"BothStepsSpaceStepMarkerInALongLine", "\x06" "abcdefghijklmnop" "\x81\x03z"s, "abcdefghijklmnop zzz"},
    {"BothStepsNulAndSpacedNulAreNoMarkers", "\x06" "ab\x00\x80" "cdefgh\x80"s, "ab cdefgh "},
};
// The room for a run is worked out with the rest of the line counted in. With 248 letters and the
// five bytes 01 10 "bxy" the length is 253, so the run shrinks to 2 and "xy" still follows. With
// 250 letters no room is left and the token vanishes.
INSTANTIATE_TEST_SUITE_P(Cuts, DecodeTable, testing::ValuesIn(kCuts),
                         CaseName);

// The encoder and the decoder are written independently; each text must come back.
class RoundTrip : public testing::Test {
protected:
    // The seed is fixed so that a failing text turns up again on the next run. Each test gets a
    // fresh fixture and so starts from the same state.
    std::mt19937 rng{20240115};

    // About one step in twenty adds a run of 4 to 301 equal characters and one in five adds a
    // common word, so that runs and dictionary codes come up often; the rest add single
    // characters.
    std::string RandomText(const std::string& alphabet, std::size_t maxLength) {
        std::uniform_int_distribution<std::size_t> len(0, maxLength);
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        std::uniform_int_distribution<int> roll(0, 99);
        std::string s;
        std::size_t n = len(rng);
        while (s.size() < n) {
            int r = roll(rng);
            if (r < 5) {
                s.append(std::min<std::size_t>(n - s.size(), 4 + static_cast<std::size_t>(roll(rng)) * 3),
                         alphabet[pick(rng)]);
            } else if (r < 25) {
                static const char* words[] = {" the", " and", "ing ", "you", " CR", " at", "th", "re", "  "};
                // The 9 must match the number of words above.
                s += words[static_cast<std::size_t>(roll(rng)) % 9];
            } else {
                s += alphabet[pick(rng)];
            }
        }
        // A run is limited to the space left but a word may overshoot by up to three characters;
        // this cuts it back to n.
        s.resize(n);
        return s;
    }

    // A stored line must fit a counted string and hold no return, which would end the line early
    // in the description file.
    void ExpectRoundTrip(const std::string& text, const std::string& stored) {
        ASSERT_LE(stored.size(), 255u);
        ASSERT_EQ(stored.find('\x0D'), std::string::npos);
        ASSERT_EQ(Decode(stored), text);
    }
};

TEST_F(RoundTrip, PrintableTextsComeBack) {
    std::string printable;
    for (int c = 0x20; c < 0x7F; ++c) printable += static_cast<char>(c);
    for (int i = 0; i < 20000; ++i) {
        std::string text = RandomText(printable, 255);
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectRoundTrip(text, testkit::EncodeDescriptionLine(text));
    }
}

TEST_F(RoundTrip, EveryModeThatAcceptsATextGivesItBack) {
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        if (c != 0x0D) bytes += static_cast<char>(c);
    // These are the mode and marker bytes, some dictionary codes and high bytes, packed into a
    // small alphabet so that they often meet.
    const std::string nasty = "\x01\x02\x03\x04\x05\x06\x09\x1A -the\xE3\x80\xFF";
    int stored = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = RandomText(i % 2 ? bytes : nasty, 255);
        SCOPED_TRACE(testing::PrintToString(text));
        // Mode 0 stands for no mode byte. Mode 1 is left out because a leading byte 1 begins a
        // run.
        for (uint8_t mode : {uint8_t{0}, uint8_t{2}, uint8_t{3}, uint8_t{4}, uint8_t{5}, uint8_t{6}}) {
            std::string coded;
            try {
                coded = testkit::EncodeDescriptionLine(text, mode);
            } catch (const std::invalid_argument&) {
                // Not every text can be written in every mode, so a refusal is no failure here.
                // The count of accepted ones is checked after the loop, or a encoder that refused
                // everything would pass.
                continue;
            }
            ++stored;
            ExpectRoundTrip(text, coded);
        }
        // With the mode left to the encoder these texts must be accepted: the call is outside the
        // try, so a refusal fails the test.
        if (text.size() <= 252 && text.find('\x01') == std::string::npos)
            ExpectRoundTrip(text, testkit::EncodeDescriptionLine(text));
    }
    EXPECT_GT(stored, 20000);
}

TEST(Encoder, UsesTheCodesWhereTheyPay) {
    const std::string text = "the cat sat on the mat and you sang" + Repeat('-', 40);
    std::string coded = testkit::EncodeDescriptionLine(text);
    EXPECT_LT(coded.size(), text.size() / 2);
    EXPECT_EQ(Decode(coded), text);
    // A count of 13 would be the return byte itself, so it is stored as 0.
    EXPECT_EQ(testkit::EncodeDescriptionLine(Repeat('=', 13), 0), "\x01\x00="s);
}

// Besides the return and the length of 256, these are texts that would decode to something else:
// in mode 2 the byte E3 would become a space and "c", and in mode 4 a tab would become "te". Mode
// 1 does not exist.
TEST(Encoder, RefusesWhatNoLineCanHold) {
    EXPECT_THROW(testkit::EncodeDescriptionLine("a\rb"), std::invalid_argument);
    EXPECT_THROW(testkit::EncodeDescriptionLine(Repeat('a', 256)), std::invalid_argument);
    EXPECT_THROW(testkit::EncodeDescriptionLine("\xE3", 2), std::invalid_argument);
    EXPECT_THROW(testkit::EncodeDescriptionLine("a\tb", 4), std::invalid_argument);
    EXPECT_THROW(testkit::EncodeDescriptionLine("ab", 1), std::invalid_argument);
}

}  // namespace
}  // namespace qbx
