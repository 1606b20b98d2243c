#pragma once
// DOS's answers about itself and the multitaskers' interfaces. No DOS multitasker
// answers its check on Linux; the host's release-time-slice call is supported and
// sleeps about a millisecond, so a waiting program uses almost no processor time.
#include <cstdint>

#include "platform/runtime/time_source.h"

namespace qbx {

struct DosVersion {
    uint8_t major;
    uint8_t minor;  // hundredths: 3.30 is major 3, minor 30
    bool AtLeast330() const { return major > 3 || (major == 3 && minor >= 30); }
};

class DosSystem {
public:
    virtual ~DosSystem() = default;
    virtual DosVersion Version() = 0;
    virtual uint8_t DesqviewCheck() = 0;             // AL after INT 21h AX=2B01h
    virtual uint8_t WindowsEnhancedCheck() = 0;      // AL after INT 2Fh AX=1600h
    virtual uint16_t WindowsStandardCheck() = 0;     // AX after INT 2Fh AX=4680h
    virtual uint8_t DoubleDosCheck() = 0;            // AL after INT 21h AH=E4h
    virtual void DesqviewRelease() = 0;              // INT 15h AX=1000h
    virtual void DoubleDosRelease() = 0;             // INT 21h AX=EE01h
    virtual uint8_t HostRelease() = 0;               // AL after INT 2Fh AX=1680h
    virtual void DosIdle() = 0;                      // INT 28h
    // DESQview's video buffer (INT 10h AH=FEh): given the segment the program assumes,
    // the segment to write to. Only asked when DESQview answered its check.
    virtual uint16_t DesqviewVideoBuffer(uint16_t assumedSegment) { return assumedSegment; }
};

class HostDosSystem final : public DosSystem {
public:
    explicit HostDosSystem(TimeSource& time) : time_(time) {}
    DosVersion Version() override { return {7, 10}; }
    uint8_t DesqviewCheck() override { return 0xFF; }
    uint8_t WindowsEnhancedCheck() override { return 0x00; }
    uint16_t WindowsStandardCheck() override { return 0x4680; }
    uint8_t DoubleDosCheck() override { return 0x00; }
    void DesqviewRelease() override {}
    void DoubleDosRelease() override {}
    uint8_t HostRelease() override {
        time_.Sleep(1'000'000);
        return 0x00;
    }
    void DosIdle() override { time_.Sleep(1'000'000); }

private:
    TimeSource& time_;
};

// Answers as configured and counts the calls.
class FakeDosSystem final : public DosSystem {
public:
    DosVersion Version() override { return version; }
    uint8_t DesqviewCheck() override { return desqview; }
    uint8_t WindowsEnhancedCheck() override { return windowsEnhanced; }
    uint16_t WindowsStandardCheck() override { return windowsStandard; }
    uint8_t DoubleDosCheck() override { return doubleDos; }
    void DesqviewRelease() override { ++desqviewReleases; }
    void DoubleDosRelease() override { ++doubleDosReleases; }
    uint8_t HostRelease() override {
        ++hostReleases;
        return hostReleaseAnswer;
    }
    void DosIdle() override { ++idleCalls; }
    uint16_t DesqviewVideoBuffer(uint16_t assumedSegment) override {
        ++videoBufferCalls;
        lastAssumedSegment = assumedSegment;
        return desqviewVideoSegment != 0 ? desqviewVideoSegment : assumedSegment;
    }

    DosVersion version{7, 10};
    uint8_t desqview = 0xFF, windowsEnhanced = 0x00, doubleDos = 0x00, hostReleaseAnswer = 0x00;
    uint16_t windowsStandard = 0x4680;
    int desqviewReleases = 0, doubleDosReleases = 0, hostReleases = 0, idleCalls = 0;
    uint16_t desqviewVideoSegment = 0;  // 0: the assumed segment comes back
    uint16_t lastAssumedSegment = 0;
    int videoBufferCalls = 0;
};

}  // namespace qbx
