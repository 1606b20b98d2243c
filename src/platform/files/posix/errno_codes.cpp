#include "platform/files/posix/errno_codes.h"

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

}  // namespace qbx
