/*
 * Maps a host errno, passed as a positive number, to a DOS error code; several causes share one
 * code, so EEXIST and EROFS both become AccessDenied, and unlisted values become GeneralFailure.
 */
#include "platform/dos_errors.h"

#include <cerrno>

namespace qbx {

uint16_t DosCodeFromErrno(int err) {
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
