#pragma once
// The host's wall clock in local time, and sleeping. The fake advances on every read,
// so waits in tests cost no real time.
#include <cstdint>

namespace qbx {

struct LocalTime {
    int year = 1980, month = 1, day = 1;  // month 1-12
    int hour = 0, minute = 0, second = 0;
    int64_t nanos = 0;                    // within the second
    int64_t dayNumber = 0;                // days since 1970-01-01 of this local date
};

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual LocalTime Now() = 0;
    // Nanoseconds from some fixed moment, without a conversion to local time: cheap
    // enough for the throttles and timeouts that read it many times a second.
    virtual int64_t Elapsed() = 0;
    // Elapsed's clock read coarsely and at a fraction of its price, for a throttle's
    // first look: never ahead of Elapsed and less than CoarseResolution() behind it.
    // A source without such a clock answers a resolution of 0.
    virtual int64_t CoarseResolution() const { return 0; }
    virtual int64_t ElapsedCoarse() { return Elapsed(); }
    virtual void Sleep(int64_t nanoseconds) = 0;
};

class HostTimeSource final : public TimeSource {
public:
    HostTimeSource();
    LocalTime Now() override;
    int64_t Elapsed() override;
    int64_t CoarseResolution() const override { return coarseResolution_; }
    int64_t ElapsedCoarse() override;
    void Sleep(int64_t nanoseconds) override;

private:
    // The progress screen reads the clock for every entry: a second already broken
    // down into local time is not broken down again.
    int64_t lastSecond_ = -1;
    LocalTime last_;
    int64_t coarseResolution_ = 0;
};

// Local time is taken as UTC here, so tests do not depend on the machine's zone.
class FakeTimeSource final : public TimeSource {
public:
    explicit FakeTimeSource(int64_t startNanos = 0, int64_t stepNanos = 1'000'000)
        : now_(startNanos), step_(stepNanos) {}
    LocalTime Now() override;
    // The same clock as Now, and it advances on a read as Now does.
    int64_t Elapsed() override {
        ++reads_;
        int64_t t = now_;
        now_ += step_;
        return t;
    }
    void Sleep(int64_t nanoseconds) override { now_ += nanoseconds; slept_ += nanoseconds; }

    void Set(int64_t nanos) { now_ = nanos; }
    void SetStep(int64_t stepNanos) { step_ = stepNanos; }
    int64_t NanosNow() const { return now_; }
    int64_t Slept() const { return slept_; }
    int64_t Reads() const { return reads_; }
    static int64_t At(int year, int month, int day, int hour, int minute, int second, int64_t nanos = 0);

private:
    int64_t now_;
    int64_t step_;
    int64_t slept_ = 0;
    int64_t reads_ = 0;
};

LocalTime BreakDownUtc(int64_t nanosSinceEpoch);
int64_t DaysFromCivil(int year, int month, int day);

}  // namespace qbx
