// The files of a directory the program keeps for itself (a web site): names taken
// exactly as given, links never followed, the directory made when it is missing.
#include "platform/files/dos_errors.h"
#include "platform/files/dos_files.h"

namespace qbx {

uint16_t DosFiles::MakeDirectories(std::string_view dosPath) {
    // Each directory from the top: one that is there is found as DOS paths find it
    // (in any case), the first one missing and all below it are made as named.
    std::size_t at = 0;
    while (at <= dosPath.size()) {
        std::size_t end = dosPath.find_first_of("\\/", at);
        if (end == std::string_view::npos) end = dosPath.size();
        const std::string_view head = dosPath.substr(0, end);
        at = end + 1;
        // The root, a drive ("C:") and empty components need nothing made.
        if (head.empty() || head.back() == ':' || head.back() == '/' || head.back() == '\\') continue;
        HostPath hp = paths_.Resolve(head);
        if (hp.code != 0) return hp.code;
        FileInfo info;
        FsError found = fs_.Info(hp.dir + hp.leaf, Links::Follow, info);
        if (found.code == dos::FileNotFound || found.code == dos::PathNotFound) {
            if (std::optional<std::string> other = paths_.FindIgnoringCase(hp.dir, hp.leaf)) {
                found = fs_.Info(hp.dir + *other, Links::Follow, info);
            } else {
                // Another run may make it at the same moment: then it is there all the same.
                const FsError made = fs_.MakeDirectory(hp.dir + hp.leaf);
                if (made && (fs_.Info(hp.dir + hp.leaf, Links::Follow, info) || info.kind != FileKind::Directory))
                    return made.code;
                paths_.NoteCreated(hp.dir, hp.leaf);
                continue;
            }
        }
        if (found) return found.code;
        if (info.kind != FileKind::Directory) return dos::PathNotFound;
    }
    return 0;
}

uint16_t DosFiles::ListNames(const std::string& hostDir, const NameReceiver& each) {
    return fs_.List(hostDir.empty() ? "." : hostDir, each).code;
}

HostKind DosFiles::KindOfName(const std::string& hostPath) {
    FileInfo info;
    if (fs_.Info(hostPath, Links::NoFollow, info)) return HostKind::Missing;
    if (info.kind == FileKind::Link) return HostKind::Link;
    return info.kind == FileKind::Regular ? HostKind::Regular : HostKind::Other;
}

uint16_t DosFiles::OpenOwnForReading(const std::string& hostPath, FileHandle& fd) {
    fd = FileHandle();
    FileHandle h;
    const OpenOptions options{.access = Access::Read, .noFollow = true};
    if (FsError r = fs_.Open(hostPath, options, h); r) return r.code;
    FileInfo info;
    const FsError s = fs_.Info(h, info);
    if (s || info.kind != FileKind::Regular) {
        fs_.Close(h);
        return s ? s.code : dos::AccessDenied;
    }
    fd = h;
    return 0;
}

uint16_t DosFiles::RemoveName(const std::string& hostPath) {
    if (FsError r = fs_.Remove(hostPath); r) return r.code;
    const std::size_t slash = hostPath.rfind('/');
    paths_.NoteDeleted(slash == std::string::npos ? std::string() : hostPath.substr(0, slash + 1),
                       slash == std::string::npos ? hostPath : hostPath.substr(slash + 1));
    return 0;
}

}  // namespace qbx
