#include "platform/files/dos_errors.h"

#include <cerrno>

namespace qbx {

uint16_t DosCodeFromErrno(int err, IoKind kind) {
    switch (kind) {
        case IoKind::Read:
            // A region locked elsewhere answers EAGAIN where locks are enforced.
            if (err == EAGAIN) return dos::LockViolation;
            break;
        case IoKind::Write:
            if (err == EAGAIN) return dos::LockViolation;
            // A file that may grow no further is a full disk to the program.
            if (err == EFBIG) return dos::WritePastEnd;
#ifdef EDQUOT  // not every C library has quotas (mingw-w64 has none)
            if (err == EDQUOT) return dos::WritePastEnd;
#endif
            break;
        case IoKind::Lock:
            if (err == EAGAIN || err == EACCES) return dos::LockViolation;
            if (err == ENOLCK) return dos::SharingBufferExceeded;
            // A file system without these locks (some FUSE mounts) refuses the call itself.
            if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) return dos::InvalidFunction;
            break;
        case IoKind::Close:
            // An interrupted close has released the descriptor all the same.
            if (err == EINTR) return dos::Ok;
            break;
        case IoKind::Other: break;
    }
    switch (err) {
        case 0: return dos::Ok;
        case ENOENT: return dos::FileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG: return dos::PathNotFound;
        case EMFILE:
        case ENFILE: return dos::TooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ELOOP:
        case EEXIST: return dos::AccessDenied;
        case EBADF: return dos::InvalidHandle;
        case ENOSPC: return dos::WritePastEnd;
        default: return dos::GeneralFailure;
    }
}

const char* DosErrorText(uint16_t code) {
    switch (code) {
        case dos::Ok: return "no error";
        case dos::InvalidFunction: return "not supported by the file system";
        case dos::FileNotFound: return "file not found";
        case dos::PathNotFound: return "path not found";
        case dos::TooManyOpenFiles: return "too many open files";
        case dos::AccessDenied: return "permission denied";
        case dos::InvalidHandle: return "invalid handle";
        case dos::LockViolation: return "locked by another program";
        case dos::SharingBufferExceeded: return "no lock could be had";
        case dos::ReadPastEnd: return "the file ends too soon";
        case dos::WritePastEnd: return "disk full";
        case dos::FileNotOpen: return "file not open";
        default: return "input/output error";
    }
}

}  // namespace qbx
