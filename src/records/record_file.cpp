#include "records/record_file.h"

#include <vector>

#include "platform/files/dos_errors.h"
#include "platform/runtime/little_endian.h"
#include "platform/files/retry_policy.h"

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
    rf.File.Handle = FileHandle();
    rf.LockCount = 0;
    rf.Header = {};
}

template <class Try>
void RecordFiles::Transfer(BoundFile& file, ReportKind kind, Try tryOnce) {
    LastIOError = file.Open() ? tryOnce() : dos::FileNotOpen;
    // Most transfers go through at the first try and need none of what follows.
    if (LastIOError != 0) TransferAfter(file, kind, tryOnce);
}

template <class Try>
bool RecordFiles::Retried(BoundFile& file, ReportKind kind, Try tryOnce) {
    // Only a read can end short because another node has just appended; on Linux
    // every descriptor of a file sees one size, so the records it wrote are there to
    // be read at once.
    TransferRetry retry(kSharedFileRetry, waiter_,
                        kind == ReportKind::Read ? ShortReads::RetryOnce : ShortReads::GiveUp);
    for (;; LastIOError = file.Open() ? tryOnce() : dos::FileNotOpen) {
        switch (retry.After(LastIOError)) {
            case TransferStep::Done:
                return true;
            case TransferStep::RetryShortRead:
                continue;
            case TransferStep::WaitAndRetry:
                retry.Pause();
                continue;
            case TransferStep::PauseAndGiveUp:
                retry.Pause();
                return false;
            case TransferStep::GiveUp:
                return false;
        }
    }
}

template <class Try>
void RecordFiles::TransferAfter(BoundFile& file, ReportKind kind, Try tryOnce) {
    if (!Retried(file, kind, tryOnce)) reports_.ReportFileError(file.Name, kind, LastIOError);
}

uint16_t RecordFiles::WriteOrAnswer(BoundFile& file, const void* buffer, int64_t offset, uint16_t count) {
    auto tryOnce = [&] { return files_.WriteAt(file.Handle, buffer, offset, count); };
    LastIOError = file.Open() ? tryOnce() : dos::FileNotOpen;
    if (LastIOError != 0 && !Retried(file, ReportKind::Write, tryOnce)) return LastIOError;
    return 0;
}

void RecordFiles::ReadAt(BoundFile& file, void* buffer, int64_t offset, uint16_t count) {
    Transfer(file, ReportKind::Read, [&] { return files_.ReadAt(file.Handle, buffer, offset, count); });
}

void RecordFiles::WriteAt(BoundFile& file, const void* buffer, int64_t offset, uint16_t count) {
    Transfer(file, ReportKind::Write, [&] { return files_.WriteAt(file.Handle, buffer, offset, count); });
}

bool RecordFiles::OpenRecordFile(RecordFile& rf) {
    rf.File.Handle = FileHandle();
    FileHandle fd;
    bool writable = false;
    // A node that holds the file denying what is asked (where the system has sharing
    // modes) is waited out as a transfer waits out one that denies access.
    TransferRetry retry(kSharedFileRetry, waiter_);
    do {
        LastIOError = files_.OpenShared(rf.File.Name, fd, writable);
    } while (LastIOError == dos::SharingViolation && retry.Again(LastIOError));
    if (LastIOError != 0) return false;
    rf.File.Handle = fd;
    rf.LockCount = 0;
    ReadHeader(rf);
    return true;
}

bool RecordFiles::CreateRecordFile(RecordFile& rf, std::string_view createName, uint16_t recordSize,
                                   int32_t applicationBytes) {
    rf.File.Handle = FileHandle();
    FileHandle fd;
    LastIOError = files_.CreateTemporaryAt(createName, NewFileAccess::Everyone, fd);
    if (LastIOError != 0) return false;
    rf.File.Handle = fd;
    rf.LockCount = 0;
    // The header is written under its lock, as WriteHeader writes it; a write that
    // fails (a full disk) is the answer, not the end of the run: the caller names it.
    const RecordFileHeader header{10, recordSize, 12 + applicationBytes, 0};
    uint8_t bytes[12];
    header.Encode(bytes);
    if (!LockRecordFile(rf)) {
        LastIOError = dos::LockViolation;
        return false;
    }
    uint16_t code = WriteOrAnswer(rf.File, bytes, 0, 12);
    UnlockRecordFile(rf);
    if (code == 0) rf.Header = header;
    if (code == 0 && applicationBytes > 0) {
        std::vector<uint8_t> zeros(static_cast<std::size_t>(applicationBytes), 0);
        code = WriteOrAnswer(rf.File, zeros.data(), 12, static_cast<uint16_t>(zeros.size()));
    }
    LastIOError = code;
    return code == 0;
}

uint16_t RecordFiles::CloseRecordFile(RecordFile& rf) {
    if (!rf.IsOpen()) return 0;
    if (rf.LockCount > 0) {
        rf.LockCount = 1;
        UnlockRecordFile(rf);
    }
    uint16_t code = files_.Close(rf.File.Handle);
    rf.File.Handle = FileHandle();
    return code;
}

int32_t RecordFiles::RecordCount(RecordFile& rf) {
    int64_t size = 0;
    // A size that cannot be had is a failure of the file, reported as a failed read is.
    if (uint16_t code = rf.IsOpen() ? files_.Size(rf.File.Handle, size) : dos::FileNotOpen; code != 0)
        ReportFailure(rf.File, ReportKind::Read, code);
    // A record size of 0 makes the file unusable; its owner refuses it at open.
    if (rf.RecordSize() == 0) return 0;
    int64_t n = (size - rf.DataStart()) / rf.RecordSize();
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    return static_cast<int32_t>(n);
}

void RecordFiles::ReadRecordAgain(RecordFile& rf, int32_t n, void* buffer) {
    if (n < 1) {
        // Records count from 1: a number below names no record of the file, as one
        // past its end names none.
        ReportFailure(rf.File, ReportKind::Read, dos::ReadPastEnd);
        return;
    }
    const int64_t offset = RecordOffset(rf, n);
    const uint16_t count = rf.RecordSize();
    auto tryOnce = [&] { return files_.ReadAt(rf.File.Handle, buffer, offset, count); };
    // A file not open has had no try yet.
    if (!rf.File.Open()) LastIOError = dos::FileNotOpen;
    TransferAfter(rf.File, ReportKind::Read, tryOnce);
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
    rf.Header = header;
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

uint16_t RecordFiles::LockRegion(bool lock, FileHandle handle, int64_t offset, int64_t length) {
    if (!LockingEnabled) return 0;
    if (!Dos.AtLeast330()) reports_.ReportDosTooOld();
    for (int tries = 1;; ++tries) {
        uint16_t code = files_.LockRange(handle, lock, offset, length);
        if (code == 0) return 0;
        // A lock service that cannot lock at all ends the program here.
        reports_.ReportShareError(code);
        waiter_.WaitTicks(kSharedFileRetry.pauseTicks);
        if (tries == kSharedFileRetry.lockCallTries) return code;
    }
}

}  // namespace qbx
