#include "records/record_file.h"

#include <vector>

#include "platform/dos_errors.h"
#include "platform/little_endian.h"
#include "platform/retry_policy.h"

namespace qbx {

RecordFileHeader RecordFileHeader::Decode(const uint8_t* p) {
    return {GetU16(p), GetU16(p + 2), GetI32(p + 4), GetI32(p + 8)};
}

void RecordFileHeader::Encode(uint8_t* p) const {
    PutU16(p, HeaderTag);
    PutU16(p + 2, RecordSize);
    PutI32(p + 4, DataStart);
    PutI32(p + 8, FirstFree);
}

void RecordFiles::StartUp(ExitStack& exits) {
    LastIOError = 0;
    Dos = dos_.Version();
    LockingEnabled = false;
    exits.Register("ExitErrorReport", [this] { reports_.ExitErrorReport(LastIOError); });
}

void RecordFiles::InitRecordFile(RecordFile& rf) {
    rf.File.Handle = -1;
    rf.IsOpen = false;
    rf.LockCount = 0;
    rf.RecordSize = 0;
    rf.DataStart = 0;
}

void RecordFiles::ReadAt(BoundFile& file, void* buffer, int64_t offset, uint16_t count) {
    TransferRetry retry(kSharedFileRetry, waiter_);
    for (bool first = true;; first = false) {
        LastIOError = file.Open() ? files_.ReadAt(file.Handle, buffer, offset, count) : dos::FileNotOpen;
        // Another node may have just appended: the file is looked at once more.
        if (LastIOError == dos::ReadPastEnd && first) {
            RefreshFileSize(file);
            continue;
        }
        if (!retry.Again(LastIOError)) break;
    }
    if (LastIOError != 0) reports_.ReportFileError(file.Name, ReportKind::Read, LastIOError);
}

void RecordFiles::WriteAt(BoundFile& file, const void* buffer, int64_t offset, uint16_t count) {
    TransferRetry retry(kSharedFileRetry, waiter_);
    do {
        LastIOError = file.Open() ? files_.WriteAt(file.Handle, buffer, offset, count) : dos::FileNotOpen;
    } while (retry.Again(LastIOError));
    if (LastIOError != 0) reports_.ReportFileError(file.Name, ReportKind::Write, LastIOError);
}

void RecordFiles::RefreshFileSize(BoundFile& file) {
    // Every descriptor of a file sees one size on Linux, so appended records are
    // visible through this one already; nothing needs to be copied back.
    int64_t size = 0;
    if (file.Open()) {
        if (uint16_t code = files_.Size(file.Handle, size); code != 0) RunError(code, "RefreshFileSize");
    }
}

bool RecordFiles::OpenRecordFile(RecordFile& rf) {
    rf.IsOpen = false;
    int fd = -1;
    LastIOError = files_.Open(rf.File.Name, fd);
    if (LastIOError != 0) return false;
    rf.File.Handle = fd;
    rf.LockCount = 0;
    rf.IsOpen = true;
    ReadHeader(rf);
    rf.RecordSize = rf.Header.RecordSize;
    rf.DataStart = rf.Header.DataStart;
    return true;
}

bool RecordFiles::CreateRecordFile(RecordFile& rf, std::string_view createName) {
    rf.IsOpen = false;
    int fd = -1;
    LastIOError = files_.CreateTemporaryAt(createName, 0666, fd);
    if (LastIOError != 0) return false;
    rf.File.Handle = fd;
    rf.DataStart += 12;
    rf.Header = {10, rf.RecordSize, rf.DataStart, 0};
    rf.LockCount = 0;
    rf.IsOpen = true;
    if (!WriteHeader(rf, rf.Header)) {
        LastIOError = dos::LockViolation;
        return false;
    }
    if (rf.DataStart > 12) {
        std::vector<uint8_t> zeros(static_cast<std::size_t>(rf.DataStart - 12), 0);
        WriteAt(rf.File, zeros.data(), 12, static_cast<uint16_t>(zeros.size()));
    }
    return true;
}

void RecordFiles::CloseRecordFile(RecordFile& rf) {
    if (!rf.IsOpen) return;
    if (rf.LockCount > 0) {
        rf.LockCount = 1;
        UnlockRecordFile(rf);
    }
    files_.Close(rf.File.Handle);
    rf.File.Handle = -1;
    rf.IsOpen = false;
}

int32_t RecordFiles::RecordCount(RecordFile& rf) {
    int64_t size = 0;
    if (uint16_t code = rf.File.Open() ? files_.Size(rf.File.Handle, size) : dos::FileNotOpen; code != 0)
        RunError(code, "RecordCount");
    // A record size of 0 makes the file unusable; its owner refuses it at open.
    if (rf.RecordSize == 0) return 0;
    int64_t n = (size - rf.DataStart) / rf.RecordSize;
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    return static_cast<int32_t>(n);
}

void RecordFiles::ReadRecord(RecordFile& rf, int32_t n, void* buffer) {
    if (n < 1) {
        // Records count from 1: a number below names no record of the file, as one
        // past its end names none.
        ReportFailure(rf.File, ReportKind::Read, dos::ReadPastEnd);
        return;
    }
    ReadAt(rf.File, buffer, RecordOffset(rf, n), rf.RecordSize);
}

void RecordFiles::ReportFailure(BoundFile& file, ReportKind kind, uint16_t code) {
    LastIOError = code;
    reports_.ReportFileError(file.Name, kind, code);
}

void RecordFiles::CommitFile(BoundFile& file) {
    // DOS 3.30 and later commit the handle; earlier ones close a duplicate, which on
    // this platform comes to the same flush.
    files_.Commit(file.Handle);
}

void RecordFiles::ReadHeaderExtension(BoundFile& file, uint8_t buffer[12]) { ReadAt(file, buffer, 12, 12); }

int32_t RecordFiles::HeaderExtensionFirst(BoundFile& file) {
    uint8_t b[12];
    ReadHeaderExtension(file, b);
    return GetI32(b);
}

int32_t RecordFiles::HeaderExtensionThird(BoundFile& file) {
    uint8_t b[12];
    ReadHeaderExtension(file, b);
    return GetI32(b + 8);
}

void RecordFiles::ReadHeader(RecordFile& rf) {
    uint8_t b[12];
    ReadAt(rf.File, b, 0, 12);
    rf.Header = RecordFileHeader::Decode(b);
}

bool RecordFiles::WriteHeader(RecordFile& rf, const RecordFileHeader& header) {
    uint8_t copy[12];
    header.Encode(copy);
    if (!LockRecordFile(rf)) return false;
    WriteAt(rf.File, copy, 0, 12);
    UnlockRecordFile(rf);
    return true;
}

bool RecordFiles::LockRecordFile(RecordFile& rf) {
    if (rf.LockCount > 0) {
        ++rf.LockCount;
        return true;
    }
    uint16_t code = LockRegion(true, rf.File.Handle, 0, 12);
    if (code == 0) {
        rf.LockCount = 1;
        return true;
    }
    reports_.ReportFileError(rf.File.Name, ReportKind::Lock, code);
    return false;
}

void RecordFiles::UnlockRecordFile(RecordFile& rf) {
    if (rf.LockCount <= 0) return;
    --rf.LockCount;
    if (rf.LockCount == 0) {
        uint16_t code = LockRegion(false, rf.File.Handle, 0, 12);
        if (code != 0) reports_.ReportFileError(rf.File.Name, ReportKind::Unlock, code);
    }
}

uint16_t RecordFiles::LockRegion(bool lock, int handle, int64_t offset, int64_t length) {
    if (!LockingEnabled) return 0;
    if (!Dos.AtLeast330()) reports_.ReportDosTooOld();
    int tries = 0;
    uint16_t code = 0;
    do {
        code = files_.LockRange(handle, lock, offset, length);
        if (code != 0) {
            reports_.ReportShareError(code);
            waiter_.WaitTicks(kSharedFileRetry.pauseTicks);
            ++tries;
        }
    } while (code != 0 && tries < kSharedFileRetry.lockCallTries);
    return code;
}

}  // namespace qbx
