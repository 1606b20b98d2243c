/*
 * Runs the multitasker code against a fake DOS and a fake time source: detection of the host,
 * release of time slices, waits in clock ticks and the step to the next day. The fake DOS counts
 * the calls it receives, which shows where a release went. Waits are measured as the difference
 * between two NanosNow readings of the one time source that the clock also uses, so the tests do
 * not depend on the speed of the machine.
 */
#include <gtest/gtest.h>

#include "bbsconfig/multitasker.h"

namespace qbx {
namespace {

// One millisecond in the nanoseconds that NanosNow counts.
constexpr int64_t kMs = 1'000'000;

// The clock is built on time and mt on dos and clock, so the members must stay declared in this
// order. Each test gets a new fixture and its call counters do not carry over.
struct Waits : ::testing::Test {
    FakeTimeSource time{FakeTimeSource::At(2026, 12, 22, 10, 0, 0), kMs};
    FakeDosSystem dos;
    DosClock clock{time};
    Multitasker mt{dos, clock};
};

// From the second row on, each row silences the check that won the row before, while the checks
// after it still answer, so the rows prove the order and not just the values.
TEST_F(Waits, DetectionTakesTheFirstCheckThatAnswers) {
    struct Case {
        uint8_t desqview, enhanced;
        uint8_t dosMajor;
        uint16_t standard;
        uint8_t doubleDos;
        uint8_t kind;
    } cases[] = {
        {0xFF, 0x00, 7, 0x4680, 0x00, 0},  // plain DOS
        {0x01, 0x03, 20, 0x0000, 0x01, 2}, // DESQview wins over everything
        {0xFF, 0x03, 20, 0x0000, 0x01, 4}, // Windows enhanced
        {0xFF, 0x80, 20, 0x0000, 0x01, 5}, // 80h is not enhanced mode; OS/2
        {0xFF, 0x00, 7, 0x0000, 0x01, 3},  // standard mode or the task switcher
        {0xFF, 0x00, 7, 0x4680, 0x01, 1},  // DoubleDOS
    };
    for (const Case& c : cases) {
        FakeDosSystem d;
        d.desqview = c.desqview;
        d.windowsEnhanced = c.enhanced;
        d.version = {c.dosMajor, 0};
        d.windowsStandard = c.standard;
        d.doubleDos = c.doubleDos;
        Multitasker m(d, clock);
        // Both fields start with the opposite of what is expected, which proves that detection
        // itself sets them, whatever kind it finds.
        m.WaitMethod = 0;
        m.HostReleaseWorks = false;
        m.DetectMultitasker();
        EXPECT_EQ(m.MultitaskerKind, c.kind);
        EXPECT_EQ(m.WaitMethod, 1);
        EXPECT_TRUE(m.HostReleaseWorks);
    }
}

TEST_F(Waits, ReleasesGoToTheMultitaskerFound) {
    mt.MultitaskerKind = 2;
    mt.ReleaseTimeSlice();
    mt.MultitaskerKind = 1;
    mt.ReleaseTimeSlice();
    EXPECT_EQ(dos.desqviewReleases, 1);
    EXPECT_EQ(dos.doubleDosReleases, 1);
    EXPECT_EQ(dos.hostReleases, 0);

    // Plain DOS: the host call is tried once, then only the idle call is made.
    mt.MultitaskerKind = 0;
    // The answer 80h means the host call is not supported. The first of the three releases makes
    // the host call and the idle call, the other two only the idle call: 1 and 3.
    dos.hostReleaseAnswer = 0x80;
    for (int i = 0; i < 3; ++i) mt.ReleaseTimeSlice();
    EXPECT_EQ(dos.hostReleases, 1);
    EXPECT_EQ(dos.idleCalls, 3);
    EXPECT_FALSE(mt.HostReleaseWorks);
}

TEST_F(Waits, EachClockWaitsAboutTheTicksAsked) {
    for (int methodValue : {0, 1, 2}) {
        auto method = static_cast<uint8_t>(methodValue);
        for (int nValue : {9, 4, 1}) {
            auto n = static_cast<int16_t>(nValue);
            int64_t start = time.NanosNow();
            mt.WaitMethod = method;
            mt.WaitTicks(n);
            // Nanoseconds to seconds to ticks, at 18.2065 ticks a second. For 9 ticks the bounds
            // below admit about 0.492 to 0.610 seconds.
            double ticks = static_cast<double>(time.NanosNow() - start) / 1e9 * 18.2065;
            EXPECT_GE(ticks, n - 0.05) << int(method) << " " << n;
            EXPECT_LE(ticks, n + 2.1) << int(method) << " " << n;
        }
    }
}

// With nothing to wait for, method 1 still gives up exactly one time slice.
TEST_F(Waits, ShortAndOddWaits) {
    for (int nValue : {0, -1}) {
        auto n = static_cast<int16_t>(nValue);
        int before = dos.hostReleases;
        mt.WaitMethod = 1;
        mt.WaitTicks(n);
        EXPECT_EQ(dos.hostReleases - before, 1) << n;
    }
    // Method 3 names no clock: the wait must return at once, without a release and without even
    // reading the time.
    int before = dos.hostReleases;
    int64_t reads = time.Reads();
    mt.WaitMethod = 3;
    mt.WaitTicks(9);
    EXPECT_EQ(dos.hostReleases, before);
    EXPECT_EQ(time.Reads(), reads);
}

TEST_F(Waits, TheDosClockCountsHundredthsAcrossTheSecond) {
    // 9 ticks are 49 hundredths; from 0.95 the hundredths wrap to 0 and count on.
    time.Set(FakeTimeSource::At(2026, 12, 22, 10, 0, 0, 950 * kMs));
    // A step of one hundredth makes the elapsed time countable in the unit WaitDosClock works in;
    // the upper bound of 52 leaves room for a few extra readings.
    time.SetStep(10 * kMs);
    mt.WaitMethod = 1;
    int64_t start = time.NanosNow();
    mt.WaitDosClock(9);
    int64_t hundredths = (time.NanosNow() - start) / (10 * kMs);
    EXPECT_GE(hundredths, 49);
    EXPECT_LE(hundredths, 52);
}

TEST_F(Waits, TheBiosClockCountsAcrossThe16BitWrap) {
    // Tick 65535 falls at 3600.0 s * 65535 / 65543.3 ... just before one hour.
    time.Set(FakeTimeSource::At(2026, 12, 22, 0, 59, 59, 0));
    // At 00:59:59 the low word is about 65525, so 60 ticks end near 65585, which is 49 after the
    // wrap. The asserts below make sure the start lies close enough before it.
    time.SetStep(5 * kMs);
    uint32_t t0 = DosClock::TicksOf(BreakDownUtc(time.NanosNow()));
    ASSERT_LT(t0 & 0xFFFF, 65535u);
    ASSERT_GT(t0 & 0xFFFF, 65500u);
    int64_t start = time.NanosNow();
    mt.WaitBiosClock(60);
    double ticks = static_cast<double>(time.NanosNow() - start) / 1e9 * 18.2065;
    EXPECT_GE(ticks, 59.9);
    EXPECT_LE(ticks, 62);
}

TEST_F(Waits, MidnightDuringAWaitKeepsTheDosDateRight) {
    for (int methodValue : {0, 2}) {
        auto method = static_cast<uint8_t>(methodValue);
        // The start is 100 ms before midnight and 9 ticks last about 494 ms, so the day changes
        // during the wait. 2028 is a leap year, hence the 29th.
        time.Set(FakeTimeSource::At(2028, 2, 28, 23, 59, 59, 900 * kMs));
        DosClock c(time);
        Multitasker m(dos, c);
        m.WaitMethod = method;
        int64_t start = time.NanosNow();
        m.WaitTicks(9);
        DosDate d = c.GetDate();
        EXPECT_EQ(d.year, 2028);
        EXPECT_EQ(d.month, 2);
        EXPECT_EQ(d.day, 29) << int(method);
        EXPECT_LT(time.NanosNow() - start, 700 * kMs) << int(method);  // about 9 ticks, not a day
    }
}

TEST_F(Waits, AdvanceDateStepsOneDay) {
    struct Case {
        DosDate from, to;
    } cases[] = {
        {{2028, 2, 28}, {2028, 2, 29}}, {{2027, 2, 28}, {2027, 3, 1}}, {{2026, 12, 31}, {2027, 1, 1}},
        {{2026, 4, 30}, {2026, 5, 1}},  {{2026, 12, 22}, {2026, 12, 23}},
    };
    // Each row sets its own start date, so no row depends on the one before.
    for (const Case& c : cases) {
        ASSERT_TRUE(clock.SetDate(c.from));
        mt.AdvanceDate();
        DosDate d = clock.GetDate();
        EXPECT_EQ(d.year, c.to.year);
        EXPECT_EQ(d.month, c.to.month);
        EXPECT_EQ(d.day, c.to.day);
    }
    // Index 1 is February. The first row went through a leap year, and the table must not keep 29
    // days from it.
    EXPECT_EQ(mt.DaysInMonth[1], 28);
}

TEST_F(Waits, SettingTheDateLeavesTheTimeAlone) {
    DosTime before = clock.GetTime();
    ASSERT_TRUE(clock.SetDate({2030, 1, 2}));
    // 30 February is refused and the date set before it stays, as the day 2 below shows.
    EXPECT_FALSE(clock.SetDate({2030, 2, 30}));
    DosDate d = clock.GetDate();
    EXPECT_EQ(d.year, 2030);
    EXPECT_EQ(d.day, 2);
    // Only the hour is compared, as the fake time may move on between the two readings.
    EXPECT_EQ(clock.GetTime().hour, before.hour);
}

}  // namespace
}  // namespace qbx
