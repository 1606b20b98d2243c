// The files of a directory the program keeps for itself (a web site): names taken
// exactly as given, links never followed, the directory made when it is missing.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"

namespace qbx {

uint16_t DosFiles::MakeDirectories(std::string_view dosPath) {
    // Each directory from the top: the ones there are resolved as DOS paths are, the
    // first one missing and all below it are made as named.
    std::size_t at = 0;
    while (at <= dosPath.size()) {
        std::size_t end = dosPath.find_first_of("\\/", at);
        if (end == std::string_view::npos) end = dosPath.size();
        const std::string_view head = dosPath.substr(0, end);
        at = end + 1;
        // The root, a drive ("C:") and empty components need nothing made.
        if (end == 0 || head.back() == ':' || head.back() == '/' || head.back() == '\\') continue;
        std::string host;
        int r = paths_.CheckDirectory(std::string(head) + "/", host);
        if (r == 0) continue;
        if (r != -ENOENT) return DosCodeFromErrno(-r);
        HostPath hp = paths_.Resolve(head);
        if (hp.code != 0) return hp.code;
        const int m = sys_.Mkdir((hp.dir + hp.leaf).c_str(), 0777);
        if (m < 0 && m != -EEXIST) return DosCodeFromErrno(-m);
        paths_.NoteCreated(hp.dir, hp.leaf);
    }
    return 0;
}

uint16_t DosFiles::ListNames(const std::string& hostDir, const NameReceiver& each) {
    const int r = sys_.ListDirectory(hostDir.empty() ? "." : hostDir.c_str(), each);
    return r < 0 ? DosCodeFromErrno(-r) : 0;
}

HostKind DosFiles::KindOfName(const std::string& hostPath) {
    struct stat st;
    if (sys_.Lstat(hostPath.c_str(), &st) != 0) return HostKind::Missing;
    if (S_ISLNK(st.st_mode)) return HostKind::Link;
    return S_ISREG(st.st_mode) ? HostKind::Regular : HostKind::Other;
}

uint16_t DosFiles::OpenOwnForReading(const std::string& hostPath, int& fd) {
    fd = -1;
    const int r = sys_.Open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
    if (r == -ELOOP) return dos::AccessDenied;
    if (r < 0) return DosCodeFromErrno(-r);
    struct stat st;
    const int s = sys_.Fstat(r, &st);
    if (s < 0 || !S_ISREG(st.st_mode)) {
        sys_.Close(r);
        return s < 0 ? DosCodeFromErrno(-s) : dos::AccessDenied;
    }
    fd = r;
    return 0;
}

uint16_t DosFiles::RemoveName(const std::string& hostPath) {
    const int r = sys_.Unlink(hostPath.c_str());
    if (r < 0) return DosCodeFromErrno(-r);
    const std::size_t slash = hostPath.rfind('/');
    paths_.NoteDeleted(slash == std::string::npos ? std::string() : hostPath.substr(0, slash + 1),
                       slash == std::string::npos ? hostPath : hostPath.substr(slash + 1));
    return 0;
}

}  // namespace qbx
