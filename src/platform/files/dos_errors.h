#pragma once
// DOS error codes as the program sees them, and their words. Each backend of the file
// system makes its system's errors these codes.
#include <cstdint>

namespace qbx {

namespace dos {
inline constexpr uint16_t Ok = 0;
inline constexpr uint16_t InvalidFunction = 1;
inline constexpr uint16_t FileNotFound = 2;
inline constexpr uint16_t PathNotFound = 3;
inline constexpr uint16_t TooManyOpenFiles = 4;
inline constexpr uint16_t AccessDenied = 5;
inline constexpr uint16_t InvalidHandle = 6;
inline constexpr uint16_t NoMoreFiles = 18;
inline constexpr uint16_t GeneralFailure = 31;
inline constexpr uint16_t SharingViolation = 32;  // a file another program opened denying what is asked
inline constexpr uint16_t LockViolation = 33;
inline constexpr uint16_t SharingBufferExceeded = 36;
inline constexpr uint16_t ReadPastEnd = 100;   // run-time: a read ended before its count
inline constexpr uint16_t WritePastEnd = 101;  // run-time: a write ended before its count
inline constexpr uint16_t FileNotOpen = 103;   // run-time: the file variable is closed
}  // namespace dos

// What a failed call was doing: some errors mean something of their own to a read, a
// write, a byte-range lock or a close.
enum class IoKind : uint8_t { Other, Read, Write, Lock, Close };

// A few words for a message: "access denied", "path not found", ...
const char* DosErrorText(uint16_t code);

}  // namespace qbx
