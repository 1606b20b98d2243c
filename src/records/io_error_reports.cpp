/*
 * Turns file error codes into console messages and decides which of them stop the run by throwing
 * RecordFileFailure. Each message is written before the throw, so the catcher need not report it
 * again. The closing report only advises: it prints, flushes and waits.
 */
#include "records/io_error_reports.h"

#include <string>
#include <vector>


namespace qbx {
namespace {

const char* KindWord(ReportKind kind) {
    switch (kind) {
        case ReportKind::Lock: return "LOCK";
        case ReportKind::Unlock: return "UNLOCK";
        case ReportKind::Read: return "READ";
        case ReportKind::Write: return "WRITE";
    }
    return "";
}

}  // namespace

// A failed read with code 5 on USERS gives "READ Error 5 on file USERS". Lock and unlock failures
// return after the line, which lets RecordFiles::LockRecordFile answer false to its caller.
void IoErrorReports::ReportFileError(std::string_view fileName, ReportKind kind, uint16_t code) {
    std::string line = KindWord(kind);
    line += " Error ";
    line += std::to_string(code);
    line += " on file ";
    line += fileName;
    console_.ErrorMessage(line);
    if (kind == ReportKind::Read || kind == ReportKind::Write) throw RecordFileFailure{kind, code};
}

void IoErrorReports::ReportShareError(uint16_t code) {
    std::vector<const char*> text;
    switch (code) {
        case 1:
            text = {"File locking not supported.  The file system holding the BBS files has no",
                    "open-file-description locks (NFS and some FUSE mounts lack them)."};
            break;
        case 6: text = {"Invalid file handle"}; break;
        case 36:
            text = {"No file lock available.  The system's lock table is full, or the file",
                    "system's lock service (NFS lockd) did not answer."};
            break;
        // Other codes return silently, so RecordFiles::LockRegion can pause and try the lock
        // again.
        default: return;
    }
    console_.ErrorMessage("");
    for (const char* line : text) console_.ErrorMessage(line);
    throw RecordFileFailure{ReportKind::Lock, code};
}

void IoErrorReports::ReportDosTooOld() {
    console_.ErrorMessage("DOS 3.3 or higher is required for running multinode systems.");
    throw RecordFileFailure{ReportKind::Lock, 0};
}

void IoErrorReports::ExitErrorReport(uint16_t code) {
    // With no error recorded there is neither output nor a pause at the end.
    if (code == 0) return;
    console_.ErrorMessage("I/O Error Code = " + std::to_string(code));
    if (code == 4) {
        console_.ErrorMessage("This error may be due to lack of file handles. Raise the limit of open files");
        console_.ErrorMessage("(ulimit -n) in the shell that starts the program and try again.");
        console_.ErrorMessage("");
    }
    if (code == 100) {
        console_.ErrorMessage("This error usually indicates that a data file is corrupt. If the error occured");
        console_.ErrorMessage("on a message subboard or file area, use the CONFIG program to repair the area.");
        console_.ErrorMessage("If it occured on the User or Alias file, run User/Balance. If you cannot");
        console_.ErrorMessage("resolve the problem, try restoring the affected files from your last backup.");
        console_.ErrorMessage("");
    }
    // The flush comes before the wait so that the advice is handed on before the pause starts, not
    // after it.
    console_.Flush();
    waiter_.WaitTicks(4);
}

}  // namespace qbx
