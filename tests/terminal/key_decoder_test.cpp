/*
 * Feeds chunks of bytes to KeyDecoder on a fake clock and compares the keys that come out, so
 * timeouts are exact and nothing really sleeps. TimedBytes hands out a byte once its arrival time
 * has come, and its waits advance the same clock the decoder reads; the two must share one
 * FakeTimeSource. DecodeAll drives a decoder until the input has ended, and RunTable does so for
 * each row of a table. A border between chunks is a pause, by default longer than the decoder's
 * timeout, so where a row splits its input matters.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/time_source.h"

namespace qbx {
namespace {

// Bytes that arrive in chunks, each `gap` after the one before, on the fake clock: a
// wait moves the clock on to the next arrival or by the time asked for.
class TimedBytes final : public ByteSource {
public:
    // The first chunk is there at once and the bytes of one chunk share one arrival time. With
    // {"\x1b", "[A"} and a gap of 60 ms, Esc arrives at 0 and both '[' and 'A' at 60 ms.
    TimedBytes(FakeTimeSource& time, std::vector<std::string> chunks, int64_t gap, bool endsAfter)
        : time_(time), endsAfter_(endsAfter) {
        int64_t at = time.NanosNow();
        for (const std::string& chunk : chunks) {
            for (char c : chunk) pending_.push_back({at, static_cast<uint8_t>(c)});
            at += gap;
        }
    }
    std::optional<uint8_t> Take() override {
        // Bytes given back come first, whatever the clock says, and the last one given back is the
        // first out. Whoever returns several must therefore return them in reverse order.
        if (!back_.empty()) {
            uint8_t b = back_.back();
            back_.pop_back();
            return b;
        }
        // No value means either nothing yet or nothing more; Ended tells the two apart. A byte due
        // exactly now counts as arrived.
        if (pending_.empty() || pending_.front().at > time_.NanosNow()) return std::nullopt;
        uint8_t b = pending_.front().byte;
        pending_.pop_front();
        return b;
    }
    void Unget(uint8_t b) override { back_.push_back(b); }
    // A negative time means no limit. Otherwise the clock moves by the shorter of the two times: a
    // wait of 50 ms with the next byte 30 ms away takes 30 ms.
    void Wait(int64_t nanos) override {
        ++waits;
        if (!pending_.empty()) {
            int64_t until = pending_.front().at - time_.NanosNow();
            time_.Sleep(nanos < 0 ? until : std::min(nanos, until));
        } else if (nanos >= 0) {
            time_.Sleep(nanos);
        } else {
            // Nothing can end this wait, so it is noted instead of carried out; Ended then turns
            // true and the loop in DecodeAll stops.
            hung = true;  // would wait for ever
        }
    }
    // Bytes given back are not counted, so DecodeAll asks this only after Decode has returned no
    // key.
    bool Ended() const override { return (endsAfter_ || hung) && pending_.empty(); }

    int waits = 0;
    bool hung = false;

private:
    struct Arrival {
        int64_t at;
        uint8_t byte;
    };
    FakeTimeSource& time_;
    // In order of arrival, so the front is always the next byte due.
    std::deque<Arrival> pending_;
    std::vector<uint8_t> back_;
    bool endsAfter_;
};

// A plain key carries its character code and scan 0; an extended key, made by E, has code 0 and
// its scan code.
constexpr Key P(uint8_t c) { return Key{c, 0}; }
constexpr Key E(uint8_t s) { return Key{0, s}; }

std::vector<Key> Plain(const std::string& s) {
    std::vector<Key> keys;
    for (char c : s) keys.push_back(P(static_cast<uint8_t>(c)));
    return keys;
}

// Turns keys into text so that a failed comparison prints both lists readably: P(0x0D) becomes
// "[d]" and E(0x48) becomes "[0 48]". The casts to int are needed because a uint8_t would be
// printed as a character.
std::string Show(const std::vector<Key>& keys) {
    std::ostringstream s;
    for (const Key& k : keys) {
        if (k.scan != 0)
            s << "[0 " << std::hex << int(k.scan) << "]";
        else
            s << "[" << std::hex << int(k.code) << "]";
    }
    return s.str();
}

struct Case {
    const char* what;
    std::vector<std::string> chunks;  // each arriving 60 ms after the one before
    std::vector<Key> keys;
};

// One millisecond in the nanoseconds the clock counts in.
constexpr int64_t Ms = 1'000'000;

// Every key the input makes, until it has ended.
std::vector<Key> DecodeAll(const std::vector<std::string>& chunks, bool sequences = true, int64_t gap = 60 * Ms,
                           bool endsAfter = true) {
    FakeTimeSource time(0, 0);
    TimedBytes bytes(time, chunks, gap, endsAfter);
    KeyDecoder decoder(bytes, time, sequences);
    std::vector<Key> keys;
    // The limit on rounds keeps a decoder that never finishes from hanging the run.
    for (int guard = 0; guard < 1000; ++guard) {
        if (auto k = decoder.Decode()) {
            keys.push_back(*k);
        } else if (bytes.Ended()) {
            break;
        } else {
            // No key yet but more input to come: move the clock on to the next arrival.
            bytes.Wait(-1);
        }
    }
    return keys;
}

void RunTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::vector<Key> got = DecodeAll(c.chunks);
        EXPECT_EQ(Show(got), Show(c.keys)) << c.what;
    }
}

// The row with a NUL gives the length of its string, since the literal alone would be cut at the
// NUL and leave no input.
TEST(KeyDecoder, PlainBytes) {
    RunTable({
        {"letters and digits", {"aZ9 "}, Plain("aZ9 ")},
        {"Enter is CR", {"\r"}, {P(0x0D)}},
        {"LF is Enter too", {"\n"}, {P(0x0D)}},
        {"DEL is Backspace", {"\x7f"}, {P(0x08)}},
        {"Ctrl-H is Backspace", {"\x08"}, {P(0x08)}},
        {"Tab and other control bytes as they are", {"\t\x01"}, {P(0x09), P(0x01)}},
        {"NUL is Ctrl-2, so a 0 is always followed by a scan code", {std::string("\0a", 2)}, {E(0x03), P('a')}},
    });
}

// A modifier parameter is read and dropped: "\x1b[1;5A" gives the same 0x48 as "\x1b[A". In the
// forms ending in '~' the first number picks the key, so "\x1b[3;5~" is still Del, 0x53. The
// sequences of a row arrive without pauses, so each must end at its own last byte.
TEST(KeyDecoder, XtermSequences) {
    RunTable({
        {"CSI arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {E(0x48), E(0x50), E(0x4D), E(0x4B)}},
        {"CSI Home and End", {"\x1b[H\x1b[F"}, {E(0x47), E(0x4F)}},
        {"SS3 arrows (application cursor keys)", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {E(0x48), E(0x50), E(0x4D), E(0x4B)}},
        {"SS3 Home and End", {"\x1bOH\x1bOF"}, {E(0x47), E(0x4F)}},
        {"SS3 F1 to F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {E(0x3B), E(0x3C), E(0x3D), E(0x3E)}},
        {"modifiers are not told apart", {"\x1b[1;5A\x1b[1;2H\x1b[1;3F\x1b[1;5D"}, {E(0x48), E(0x47), E(0x4F), E(0x4B)}},
        {"F1 to F4 with a modifier", {"\x1b[1;2P\x1b[1;5S"}, {E(0x3B), E(0x3E)}},
        {"old xterm modifier in SS3", {"\x1bO5A\x1bO2P"}, {E(0x48), E(0x3B)}},
        {"Ins Del PgUp PgDn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {E(0x52), E(0x53), E(0x49), E(0x51)}},
        {"Del with Ctrl", {"\x1b[3;5~"}, {E(0x53)}},
        {"F5 to F10", {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"},
         {E(0x3F), E(0x40), E(0x41), E(0x42), E(0x43), E(0x44)}},
        {"F11 and F12", {"\x1b[23~\x1b[24~"}, {E(0x85), E(0x86)}},
        {"Shift-Tab", {"\x1b[Z"}, {E(0x0F)}},
        {"keypad in application mode", {"\x1bOM\x1bOp\x1bOy\x1bOk"}, {P(0x0D), P('0'), P('9'), P('+')}},
    });
}

// Different terminals spell the same key differently, and every spelling must end in the same scan
// code. In the Linux console form the second '[' does not end the sequence but takes one more
// letter; rxvt puts '^', '$' or '@' where others have '~'.
TEST(KeyDecoder, LinuxConsoleRxvtTmuxAndScreen) {
    RunTable({
        {"Linux console F1 to F5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"},
         {E(0x3B), E(0x3C), E(0x3D), E(0x3E), E(0x3F)}},
        {"Linux console, tmux, screen Home and End", {"\x1b[1~\x1b[4~"}, {E(0x47), E(0x4F)}},
        {"rxvt Home and End", {"\x1b[7~\x1b[8~"}, {E(0x47), E(0x4F)}},
        {"rxvt Home with Ctrl, End with Shift, Ins with both", {"\x1b[7^\x1b[8$\x1b[2@"}, {E(0x47), E(0x4F), E(0x52)}},
        {"rxvt and vt220 F1 to F4", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}, {E(0x3B), E(0x3C), E(0x3D), E(0x3E)}},
        {"rxvt Shift and Ctrl arrows", {"\x1b[a\x1b[d\x1bOb\x1bOc"}, {E(0x48), E(0x4B), E(0x50), E(0x4D)}},
        {"tmux and screen application cursor keys", {"\x1bOA\x1bOD"}, {E(0x48), E(0x4B)}},
    });
}

// When a sequence breaks off, nothing typed is lost: Esc becomes a key and the bytes after it are
// read again as ordinary input. In "\x1b[3\x1b[B" the first three bytes come back as three keys,
// while the second Esc starts a sequence of its own and gives 0x50.
TEST(KeyDecoder, EscAloneAndBytesThatMakeNoSequence) {
    RunTable({
        {"Esc at the end of the input", {"\x1b"}, {P(0x1B)}},
        {"Esc, then a key after the timeout", {"\x1b", "[A"}, {P(0x1B), P('['), P('A')}},
        {"Esc, then O after the timeout", {"\x1b", "OA"}, {P(0x1B), P('O'), P('A')}},
        {"a sequence cut by the timeout", {"\x1b[1;", "5A"}, {P(0x1B), P('['), P('1'), P(';'), P('5'), P('A')}},
        {"a sequence cut by a control byte", {"\x1b[1\r"}, {P(0x1B), P('['), P('1'), P(0x0D)}},
        {"a sequence cut by another Esc", {"\x1b[3\x1b[B"}, {P(0x1B), P('['), P('3'), E(0x50)}},
        {"SS3 with a stray byte", {"\x1bO\x01"}, {P(0x1B), P('O'), P(0x01)}},
        {"Linux console form with a wrong letter", {"\x1b[[Z"}, {P(0x1B), P('['), P('['), P('Z')}},
        {"a parameter after an intermediate", {"\x1b[ 1~"}, {P(0x1B), P('['), P(' '), P('1'), P('~')}},
    });
    // A sequence too long to be one comes back byte for byte.
    std::string longOne = "\x1b[" + std::string(40, '1') + "~";
    // Esc is put in by hand and substr(1) leaves it out of the rest: 1 + 1 + 40 + 1 = 43 keys for
    // 43 bytes.
    std::vector<Key> want{P(0x1B)};
    for (char c : longOne.substr(1)) want.push_back(P(static_cast<uint8_t>(c)));
    EXPECT_EQ(Show(DecodeAll({longOne})), Show(want));
}

// Some literals are split, as in "\x1b" "a", because a hex escape would otherwise swallow a
// following hex digit. Scan 0xFF stands for an Alt key without a code of its own. After two Escs,
// the first is dropped only if the second starts a whole sequence: "\x1b\x1b[A" is just the arrow,
// but "\x1b\x1b[" is Esc and then Alt+[.
TEST(KeyDecoder, EscFollowedAtOnceByAByteIsOneAltKey) {
    RunTable({
        {"Alt+letter, in either case", {"\x1bq\x1bQ\x1bp\x1b" "a\x1bl\x1bz\x1bM"},
         {E(0x10), E(0x10), E(0x19), E(0x1E), E(0x26), E(0x2C), E(0x32)}},
        {"Alt+digit", {"\x1b" "1\x1b" "9\x1b" "0"}, {E(0x78), E(0x80), E(0x81)}},
        {"Alt with Shift is Alt with the key", {"\x1b!\x1b(\x1b)\x1b_\x1b?"}, {E(0x78), E(0x80), E(0x81), E(0x82), E(0x35)}},
        {"Alt+punctuation", {"\x1b-\x1b=\x1b]\x1b;\x1b'\x1b`\x1b\\\x1b,\x1b/"},
         {E(0x82), E(0x83), E(0x1B), E(0x27), E(0x28), E(0x29), E(0x2B), E(0x33), E(0x35)}},
        {"Alt+Enter, Alt+Backspace, Alt+Tab", {"\x1b\r\x1b\n\x1b\x7f\x1b\x08\x1b\t"},
         {E(0x1C), E(0x1C), E(0x0E), E(0x0E), E(0xA5)}},
        {"Alt+[ and Alt+O: an introducer with nothing after it", {"\x1b[", "x\x1bO", "y"},
         {E(0x1A), P('x'), E(0x18), P('y')}},
        {"Alt with a key the PC has no Alt code for", {"\x1b \x1b\x01" + std::string("\x1b\0", 2)},
         {E(0xFF), E(0xFF), E(0xFF)}},
        {"Alt with a UTF-8 character takes the whole character", {"\x1b\xc3\xa9z\x1b\xe2\x82\xacz"},
         {E(0xFF), P('z'), E(0xFF), P('z')}},
        {"Alt with a broken UTF-8 character gives back the rest", {"\x1b\xc3z"}, {E(0xFF), P('z')}},
        {"Esc, a pause, a letter: Esc and the letter", {"\x1b", "q"}, {P(0x1B), P('q')}},
        {"Esc Esc", {"\x1b\x1b"}, {P(0x1B), P(0x1B)}},
        {"Esc Esc Esc", {"\x1b\x1b\x1b"}, {P(0x1B), P(0x1B), P(0x1B)}},
        {"Esc, then Alt+letter", {"\x1b\x1bq"}, {P(0x1B), E(0x10)}},
        {"Esc Esc, a pause, a letter", {"\x1b\x1b", "q"}, {P(0x1B), P(0x1B), P('q')}},
        {"Alt with an arrow (Esc and its sequence) is the arrow", {"\x1b\x1b[A\x1b\x1bOB"}, {E(0x48), E(0x50)}},
        {"Esc, then Alt+[", {"\x1b\x1b["}, {P(0x1B), E(0x1A)}},
        {"Esc, then a broken sequence", {"\x1b\x1b[1\r"}, {P(0x1B), P(0x1B), P('['), P('1'), P(0x0D)}},
        {"Esc, a pause, an arrow", {"\x1b", "\x1b[A"}, {P(0x1B), E(0x48)}},
    });
}

TEST(KeyDecoder, NoAltKeyHasTheScanCodeOfAKeyThatMovesOrEdits) {
    // The keys the pick list and the input field act on; Esc and a byte never gives
    // one of them, nor a plain key.
    const uint8_t acted[] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
    for (int b = 1; b < 0x100; ++b) {
        // These three can begin something longer after Esc, and the tables above cover them.
        if (b == 0x1B || b == '[' || b == 'O') continue;
        std::vector<Key> keys = DecodeAll({std::string{'\x1b', static_cast<char>(b)}});
        // Must stop the test here, as keys[0] is read next.
        ASSERT_EQ(keys.size(), 1u) << b;
        EXPECT_EQ(keys[0].code, 0) << b;
        EXPECT_EQ(keys[0].scan, AltScan(static_cast<uint8_t>(b))) << b;
        for (uint8_t a : acted) EXPECT_NE(keys[0].scan, a) << b;
    }
}

// The letter at the end of each row shows that decoding goes on right after the sequence. Were a
// last byte left behind, as the 'c' of "\x1b[?1;2c", it would turn up as a typed letter.
TEST(KeyDecoder, WholeSequencesOfKeysWithoutAReadKeyFormArePassedOver) {
    RunTable({
        {"F13 and unknown numbers", {"\x1b[25~\x1b[99~x"}, {P('x')}},
        {"a private report", {"\x1b[?1;2cy"}, {P('y')}},
        {"an intermediate byte", {"\x1b[1 qz"}, {P('z')}},
        {"focus in, keypad 5, unknown SS3", {"\x1b[I\x1b[E\x1bOz!"}, {P('!')}},
    });
}

// The gaps lie just inside and just outside the limit, 49 and 51 ms; the exact 50 ms is left open.
TEST(KeyDecoder, TheEscTimeoutIsAbout50MsOfTheClock) {
    struct Gap {
        int64_t gap;
        bool joined;
    } gaps[] = {{0, true}, {30 * Ms, true}, {49 * Ms, true}, {51 * Ms, false}, {200 * Ms, false}};
    for (const Gap& g : gaps) {
        std::vector<Key> keys = DecodeAll({"\x1b", "[A"}, true, g.gap);
        if (g.joined)
            EXPECT_EQ(Show(keys), Show({E(0x48)})) << g.gap;
        else
            EXPECT_EQ(Show(keys), Show({P(0x1B), P('['), P('A')})) << g.gap;
    }
    // Each byte of a sequence gets the time anew.
    EXPECT_EQ(Show(DecodeAll({"\x1b", "[", "1", ";5", "A"}, true, 40 * Ms)), Show({E(0x48)}));

    // Lone Escs on input that goes on: the decoder waits 50 ms of the clock, no more,
    // also for two that came together.
    for (const std::string typed : {"\x1b", "\x1b\x1b"}) {
        FakeTimeSource time(0, 0);
        // The input pauses but does not end, so only the timeout can tell the decoder that nothing
        // follows the Esc.
        TimedBytes bytes(time, {typed}, 0, false);
        KeyDecoder decoder(bytes, time);
        for (std::size_t i = 0; i < typed.size(); ++i) {
            std::optional<Key> k = decoder.Decode();
            ASSERT_TRUE(k) << typed.size();
            EXPECT_EQ(*k, P(0x1B)) << typed.size();
        }
        // One timeout in total also for two Escs: the second must come out without another wait.
        EXPECT_EQ(time.Slept(), KeyDecoder::EscapeTimeoutNanos) << typed.size();
        EXPECT_FALSE(decoder.Decode()) << "nothing more, and no wait for it";
        EXPECT_EQ(time.Slept(), KeyDecoder::EscapeTimeoutNanos) << typed.size();
    }
}

// A valid character without a code page form vanishes whole, while malformed bytes come back one
// key each. The bytes C3 A9 give 0x82 when they arrive together and two keys when the 60 ms pause
// parts them.
TEST(KeyDecoder, Utf8CharactersBecomeTheirCodePageBytes) {
    RunTable({
        {"e acute, u umlaut, pound, block", {"\xc3\xa9\xc3\xbc\xc2\xa3\xe2\x96\x88"}, {P(0x82), P(0x81), P(0x9C), P(0xDB)}},
        {"no code page form: passed over", {"\xe2\x82\xac" "a\xe2\x98\xba" "b"}, Plain("ab")},
        {"a lead byte without its continuation", {"\xc3" "a"}, {P(0xC3), P('a')}},
        {"a continuation byte alone", {"\x80"}, {P(0x80)}},
        {"an overlong form", {"\xe0\x80\xaf"}, {P(0xE0), P(0x80), P(0xAF)}},
        {"cut by the end of the input", {"\xe2\x96"}, {P(0xE2), P(0x96)}},
        {"cut by the timeout", {"\xc3", "\xa9"}, {P(0xC3), P(0xA9)}},
    });
    EXPECT_EQ(Show(DecodeAll({"\xc3", "\xa9"}, true, 10 * Ms)), Show({P(0x82)})) << "a byte at a time, in time";
}

// Switching sequences off also stops the joining of UTF-8 bytes, but LF still becomes 0x0D and DEL
// 0x08.
TEST(KeyDecoder, WithoutSequencesEveryByteIsAKey) {
    EXPECT_EQ(Show(DecodeAll({"\x1b[A\n\x7f\xc3\xa9"}, false)),
              Show({P(0x1B), P('['), P('A'), P(0x0D), P(0x08), P(0xC3), P(0xA9)}));
}

}  // namespace
}  // namespace qbx
