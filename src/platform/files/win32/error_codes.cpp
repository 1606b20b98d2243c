#include "platform/files/win32/error_codes.h"

#include <algorithm>
#include <array>

namespace qbx::win32 {
namespace {

struct ErrorRow {
    uint32_t error;
    uint16_t dos;
    const char* words;  // none: the DOS code's own words
};

// Sorted by the Win32 code; the Windows name of each in its comment.
constexpr std::array kRows{
    ErrorRow{0, dos::Ok, nullptr},                                 // ERROR_SUCCESS
    ErrorRow{1, dos::InvalidFunction, nullptr},                    // ERROR_INVALID_FUNCTION
    ErrorRow{2, dos::FileNotFound, nullptr},                       // ERROR_FILE_NOT_FOUND
    ErrorRow{3, dos::PathNotFound, nullptr},                       // ERROR_PATH_NOT_FOUND
    ErrorRow{4, dos::TooManyOpenFiles, nullptr},                   // ERROR_TOO_MANY_OPEN_FILES
    ErrorRow{5, dos::AccessDenied, nullptr},                       // ERROR_ACCESS_DENIED
    ErrorRow{6, dos::InvalidHandle, nullptr},                      // ERROR_INVALID_HANDLE
    ErrorRow{8, 8, "not enough memory"},                           // ERROR_NOT_ENOUGH_MEMORY
    ErrorRow{14, 8, "not enough memory"},                          // ERROR_OUTOFMEMORY
    ErrorRow{15, dos::PathNotFound, "no such drive"},              // ERROR_INVALID_DRIVE
    ErrorRow{17, 17, "not on the same drive"},                     // ERROR_NOT_SAME_DEVICE
    ErrorRow{18, dos::NoMoreFiles, "no more files"},               // ERROR_NO_MORE_FILES
    ErrorRow{19, 19, "the disk is write-protected"},               // ERROR_WRITE_PROTECT
    ErrorRow{21, 21, "the drive is not ready"},                    // ERROR_NOT_READY
    ErrorRow{23, 23, "data error on the disk"},                    // ERROR_CRC
    ErrorRow{29, 29, "the disk cannot be written"},                // ERROR_WRITE_FAULT
    ErrorRow{30, 30, "the disk cannot be read"},                   // ERROR_READ_FAULT
    ErrorRow{31, dos::GeneralFailure, nullptr},                    // ERROR_GEN_FAILURE
    ErrorRow{32, 32, "in use by another program"},                 // ERROR_SHARING_VIOLATION
    ErrorRow{33, dos::LockViolation, nullptr},                     // ERROR_LOCK_VIOLATION
    ErrorRow{36, dos::SharingBufferExceeded, nullptr},             // ERROR_SHARING_BUFFER_EXCEEDED
    // A read with an offset at or past the end of the file fails with this code.
    ErrorRow{38, dos::ReadPastEnd, nullptr},                       // ERROR_HANDLE_EOF
    ErrorRow{39, dos::WritePastEnd, nullptr},                      // ERROR_HANDLE_DISK_FULL
    ErrorRow{50, dos::InvalidFunction, nullptr},                   // ERROR_NOT_SUPPORTED
    ErrorRow{51, dos::PathNotFound, "the network path was not found"},  // ERROR_REM_NOT_LIST
    ErrorRow{53, dos::PathNotFound, "the network path was not found"},  // ERROR_BAD_NETPATH
    ErrorRow{59, dos::GeneralFailure, "network error"},            // ERROR_UNEXP_NET_ERR
    ErrorRow{64, dos::GeneralFailure, "the network connection was lost"},  // ERROR_NETNAME_DELETED
    ErrorRow{65, dos::AccessDenied, nullptr},                      // ERROR_NETWORK_ACCESS_DENIED
    ErrorRow{67, dos::PathNotFound, "the network path was not found"},  // ERROR_BAD_NET_NAME
    ErrorRow{80, 80, "the file exists"},                           // ERROR_FILE_EXISTS
    ErrorRow{82, 82, "the directory entry cannot be made"},        // ERROR_CANNOT_MAKE
    ErrorRow{87, dos::GeneralFailure, "invalid parameter"},        // ERROR_INVALID_PARAMETER
    // A pipe whose reader has gone.
    ErrorRow{109, dos::GeneralFailure, "broken pipe"},             // ERROR_BROKEN_PIPE
    ErrorRow{112, dos::WritePastEnd, nullptr},                     // ERROR_DISK_FULL
    ErrorRow{123, dos::FileNotFound, "not a valid file name"},     // ERROR_INVALID_NAME
    ErrorRow{158, dos::GeneralFailure, "the range is not locked"},  // ERROR_NOT_LOCKED
    ErrorRow{161, dos::PathNotFound, "not a valid path"},          // ERROR_BAD_PATHNAME
    ErrorRow{183, 80, "the file exists"},                          // ERROR_ALREADY_EXISTS
    ErrorRow{206, dos::PathNotFound, "the name is too long"},      // ERROR_FILENAME_EXCED_RANGE
    ErrorRow{225, dos::AccessDenied, "blocked by the virus scanner"},  // ERROR_VIRUS_INFECTED
    ErrorRow{232, dos::GeneralFailure, "broken pipe"},             // ERROR_NO_DATA
    ErrorRow{267, dos::PathNotFound, "a part of the path is not a directory"},  // ERROR_DIRECTORY
    ErrorRow{303, dos::AccessDenied, "the file is being deleted"},  // ERROR_DELETE_PENDING
    ErrorRow{1006, dos::InvalidHandle, "the file's drive has changed"},  // ERROR_FILE_INVALID
    ErrorRow{1117, dos::GeneralFailure, nullptr},                  // ERROR_IO_DEVICE
    ErrorRow{1167, 21, "the device is not connected"},             // ERROR_DEVICE_NOT_CONNECTED
    // ReplaceFileW: the file to be replaced is held, or the new one cannot take its place.
    ErrorRow{1175, dos::AccessDenied, "the old file is in use and cannot be replaced"},  // ERROR_UNABLE_TO_REMOVE_REPLACED
    ErrorRow{1176, dos::AccessDenied, "the new file cannot be put in place"},  // ERROR_UNABLE_TO_MOVE_REPLACEMENT
    ErrorRow{1177, dos::AccessDenied,                              // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2
             "the new file cannot be put in place, and the old one has been moved aside"},
    ErrorRow{1224, dos::AccessDenied, "mapped into memory by another program"},  // ERROR_USER_MAPPED_FILE
    ErrorRow{1231, dos::PathNotFound, "the network cannot be reached"},  // ERROR_NETWORK_UNREACHABLE
    ErrorRow{1232, dos::PathNotFound, "the server cannot be reached"},  // ERROR_HOST_UNREACHABLE
    ErrorRow{1295, dos::GeneralFailure, "disk quota exceeded"},    // ERROR_DISK_QUOTA_EXCEEDED
    ErrorRow{1392, dos::GeneralFailure, "the file or directory is damaged"},  // ERROR_FILE_CORRUPT
    ErrorRow{1450, 8, "not enough system resources"},              // ERROR_NO_SYSTEM_RESOURCES
    ErrorRow{1920, dos::AccessDenied, "the file cannot be accessed"},  // ERROR_CANT_ACCESS_FILE
    ErrorRow{1921, dos::AccessDenied, "too many levels of links"},  // ERROR_CANT_RESOLVE_FILENAME
};

static_assert(std::is_sorted(kRows.begin(), kRows.end(),
                             [](const ErrorRow& a, const ErrorRow& b) { return a.error < b.error; }));

const ErrorRow* Find(uint32_t error) {
    auto at = std::lower_bound(kRows.begin(), kRows.end(), error,
                               [](const ErrorRow& row, uint32_t e) { return row.error < e; });
    return at != kRows.end() && at->error == error ? &*at : nullptr;
}

constexpr uint32_t kNotLocked = 158;
constexpr uint32_t kQuotaExceeded = 1295;

}  // namespace

uint16_t DosCodeFromWin32(uint32_t error, IoKind kind) {
    switch (kind) {
        case IoKind::Write:
            // A file that may grow no further is a full disk to the program.
            if (error == kQuotaExceeded) return dos::WritePastEnd;
            break;
        case IoKind::Lock:
            // The range is unlocked, which is what an unlock asks; Linux answers so too.
            if (error == kNotLocked) return dos::Ok;
            break;
        case IoKind::Other:
        case IoKind::Read:
        case IoKind::Close: break;
    }
    const ErrorRow* row = Find(error);
    return row ? row->dos : dos::GeneralFailure;
}

std::string Win32ErrorText(uint32_t error) {
    const ErrorRow* row = Find(error);
    if (!row) return "system error " + std::to_string(error);
    return row->words ? row->words : DosErrorText(row->dos);
}

}  // namespace qbx::win32
