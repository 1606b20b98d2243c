#include "platform/files/win32/error_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace qbx::win32 {
namespace {

TEST(Win32ErrorCodesTest, EachCodeIsTheDosCodeOfTheOperation) {
    struct Case {
        uint32_t error;
        IoKind kind;
        uint16_t dos;
    } cases[] = {
        // The codes the reports use are DOS's own.
        {0, IoKind::Other, 0}, {2, IoKind::Other, 2}, {3, IoKind::Other, 3}, {4, IoKind::Other, 4},
        {5, IoKind::Other, 5}, {6, IoKind::Other, 6}, {32, IoKind::Other, 32}, {33, IoKind::Read, 33},
        {33, IoKind::Lock, 33}, {36, IoKind::Lock, 36}, {80, IoKind::Other, 80},
        // "Already exists" (CREATE_NEW, MoveFileEx without replacing) is "file exists".
        {183, IoKind::Other, 80},
        // A full disk is the run-time's short write, whatever the call.
        {112, IoKind::Write, 101}, {39, IoKind::Write, 101}, {112, IoKind::Other, 101},
        // A quota is a full disk only to a write, as EDQUOT is on Linux.
        {1295, IoKind::Write, 101}, {1295, IoKind::Other, 31},
        // A read with an offset past the end fails instead of reading nothing.
        {38, IoKind::Read, 100},
        // Unlocking a range that is not locked leaves it unlocked; anything else is a fault.
        {158, IoKind::Lock, 0}, {158, IoKind::Other, 31},
        // A file system without locks.
        {1, IoKind::Lock, 1}, {50, IoKind::Lock, 1},
        // Paths that cannot be reached are paths not found, as ENOENT and ENOTDIR are.
        {15, IoKind::Other, 3}, {51, IoKind::Other, 3}, {53, IoKind::Other, 3}, {67, IoKind::Other, 3},
        {161, IoKind::Other, 3}, {206, IoKind::Other, 3}, {267, IoKind::Other, 3}, {1231, IoKind::Other, 3},
        // A name Windows refuses (a control byte, '?') names no file on disk.
        {123, IoKind::Other, 2},
        // Held by another program in a way that may pass: access denied, which is retried.
        {1224, IoKind::Write, 5}, {1175, IoKind::Other, 5}, {303, IoKind::Other, 5}, {225, IoKind::Other, 5},
        {65, IoKind::Other, 5},
        // Drives, memory.
        {19, IoKind::Write, 19}, {21, IoKind::Read, 21}, {1167, IoKind::Other, 21}, {8, IoKind::Other, 8},
        {14, IoKind::Other, 8}, {1450, IoKind::Other, 8},
        // Faults of the device or the network, and codes without a meaning here.
        {31, IoKind::Read, 31}, {64, IoKind::Read, 31}, {1117, IoKind::Write, 31}, {87, IoKind::Other, 31},
        {7, IoKind::Other, 31}, {99999, IoKind::Other, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.error) + " kind " + std::to_string(static_cast<int>(c.kind)));
        EXPECT_EQ(DosCodeFromWin32(c.error, c.kind), c.dos);
    }
}

TEST(Win32ErrorCodesTest, CodesSayWhatHappenedInPlainWords) {
    struct Case {
        uint32_t error;
        std::string words;
    } cases[] = {
        // A code that is DOS's has the words the Linux build shows for it.
        {2, DosErrorText(2)}, {3, DosErrorText(3)}, {4, DosErrorText(4)}, {5, DosErrorText(5)},
        {6, DosErrorText(6)}, {33, DosErrorText(33)}, {36, DosErrorText(36)},
        {112, DosErrorText(101)}, {38, DosErrorText(100)}, {50, DosErrorText(1)},
        // Codes that tell more than their DOS code keep it in their words.
        {32, "in use by another program"},
        {80, "the file exists"},
        {183, "the file exists"},
        {53, "the network path was not found"},
        {1224, "mapped into memory by another program"},
        {1175, "the old file is in use and cannot be replaced"},
        {21, "the drive is not ready"},
        // A code not known here is named by its number.
        {12345, "system error 12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(Win32ErrorText(c.error), c.words);
    }
}

}  // namespace
}  // namespace qbx::win32
