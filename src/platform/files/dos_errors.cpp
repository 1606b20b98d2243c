/*
 * Gives the fixed English phrase for a DOS error code, for use in messages. The result is a string
 * literal for every code, so it is never null and must not be freed.
 */
#include "platform/files/dos_errors.h"

namespace qbx {

const char* DosErrorText(uint16_t code) {
    switch (code) {
        case dos::Ok: return "no error";
        case dos::InvalidFunction: return "not supported by the file system";
        case dos::FileNotFound: return "file not found";
        case dos::PathNotFound: return "path not found";
        case dos::TooManyOpenFiles: return "too many open files";
        case dos::AccessDenied: return "permission denied";
        case dos::InvalidHandle: return "invalid handle";
        case dos::SharingViolation: return "in use by another program";
        case dos::LockViolation: return "locked by another program";
        case dos::SharingBufferExceeded: return "no lock could be had";
        case dos::ReadPastEnd: return "the file ends too soon";
        case dos::WritePastEnd: return "disk full";
        case dos::FileNotOpen: return "file not open";
        // NoMoreFiles and GeneralFailure have no case of their own and end here too.
        default: return "input/output error";
    }
}

}  // namespace qbx
