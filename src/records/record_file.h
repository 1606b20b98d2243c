#pragma once
// Shared record files: the 12-byte header, record counts and reads, and the
// transfers that ride out what other BBS nodes do to a file (access denied, a region
// locked elsewhere, an end of file that has moved). The header is written only while
// its byte range is locked, and only multi-node systems lock at all.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/dos_files.h"
#include "platform/runtime/dos_system.h"
#include "platform/runtime/program_exit.h"
#include "platform/runtime/tick_waiter.h"
#include "records/io_error_reports.h"

namespace qbx {

// An operating-system file bound to a name (the name as the caller gave it).
struct BoundFile {
    std::string Name;
    FileHandle Handle;
    bool Open() const { return Handle.Valid(); }
};

struct RecordFileHeader {
    uint16_t HeaderTag = 0;
    uint16_t RecordSize = 0;
    int32_t DataStart = 0;
    int32_t FirstFree = 0;
    static RecordFileHeader Decode(const uint8_t* p);
    void Encode(uint8_t* p) const;
};

// A record file: open while its handle is, its record size and data start those of the
// header it was opened or made with.
struct RecordFile {
    BoundFile File;
    int16_t LockCount = 0;
    RecordFileHeader Header;

    bool IsOpen() const { return File.Open(); }
    uint16_t RecordSize() const { return Header.RecordSize; }
    int32_t DataStart() const { return Header.DataStart; }
};

class RecordFiles {
public:
    RecordFiles(DosFiles& files, DosSystem& dos, TickWaiter& waiter, IoErrorReports& reports)
        : files_(files), dos_(dos), waiter_(waiter), reports_(reports) {}

    // Module start-up: reads the DOS version, clears the state and registers the
    // end-of-run report.
    void StartUp(ExitStack& exits);

    bool LockingEnabled = false;
    // Whether the run may write the BBS's own files. A run that may not (the master
    // list alone; a dry run) keeps an index that needs a rebuild in memory, reads a
    // missing description file as empty and leaves a short node table as it is.
    bool WriteBbsFiles = true;
    uint16_t LastIOError = 0;
    DosVersion Dos{7, 10};

    void InitRecordFile(RecordFile& rf);
    // Read and write, or read only where the program may only read: a record file
    // opened here is only read. A file another node opened denying what is asked (32)
    // is tried again, as a transfer that is denied access is.
    bool OpenRecordFile(RecordFile& rf);
    // Makes a new record file under `createName`, exclusively and never through a
    // link, while reports keep naming rf's file: records of `recordSize` bytes after
    // the 12-byte header and `applicationBytes` zero bytes. True only when its header
    // is written (on a multi-node system that takes the header lock) and its zeros;
    // a write that fails after every retry is answered in LastIOError, with the file
    // left open for its owner to close and remove.
    bool CreateRecordFile(RecordFile& rf, std::string_view createName, uint16_t recordSize, int32_t applicationBytes);
    // The file is closed whatever the close answers; its code matters only for a file
    // that was written.
    uint16_t CloseRecordFile(RecordFile& rf);
    int32_t RecordCount(RecordFile& rf);
    int64_t RecordOffset(const RecordFile& rf, int32_t n) const {
        return (static_cast<int64_t>(n) - 1) * rf.RecordSize() + rf.DataStart();
    }
    // A record number below 1 is reported as a read past the end (100). Inline: a
    // record read at the first try costs no call between the caller and the file layer.
    void ReadRecord(RecordFile& rf, int32_t n, void* buffer) {
        if (n >= 1 && rf.File.Open()) {
            LastIOError = files_.ReadAt(rf.File.Handle, buffer, RecordOffset(rf, n), rf.RecordSize());
            if (LastIOError == 0) return;
        }
        ReadRecordAgain(rf, n, buffer);
    }

    void ReadAt(BoundFile& file, void* buffer, int64_t offset, uint16_t count);
    void WriteAt(BoundFile& file, const void* buffer, int64_t offset, uint16_t count);
    void CommitFile(BoundFile& file);
    // A failure met outside these transfers (a flush or close of a file written, a
    // record number that names no record), reported as theirs are: READ and WRITE end
    // the program.
    void ReportFailure(BoundFile& file, ReportKind kind, uint16_t code);
    void ReadHeaderExtension(BoundFile& file, uint8_t buffer[12]);
    int32_t HeaderExtensionFirst(BoundFile& file);
    int32_t HeaderExtensionThird(BoundFile& file);

    void ReadHeader(RecordFile& rf);
    // False when the header lock could not be had and the header stays unwritten.
    bool WriteHeader(RecordFile& rf, const RecordFileHeader& header);
    bool LockRecordFile(RecordFile& rf);
    void UnlockRecordFile(RecordFile& rf);
    uint16_t LockRegion(bool lock, FileHandle handle, int64_t offset, int64_t length);

    DosFiles& Files() { return files_; }
    // A pause between tries of something another run is doing, as between transfers.
    void Pause(int16_t ticks) { waiter_.WaitTicks(ticks); }

private:
    // Tries a read or write until it goes through or is given up, then reports it.
    template <class Try>
    void Transfer(BoundFile& file, ReportKind kind, Try tryOnce);
    // The same after a first try that answered LastIOError.
    template <class Try>
    void TransferAfter(BoundFile& file, ReportKind kind, Try tryOnce);
    // The retries after a first try that answered LastIOError: true once a try went
    // through, false (the code in LastIOError) when they are given up.
    template <class Try>
    bool Retried(BoundFile& file, ReportKind kind, Try tryOnce);
    // WriteAt that answers a write given up instead of reporting it: 0 or the code.
    uint16_t WriteOrAnswer(BoundFile& file, const void* buffer, int64_t offset, uint16_t count);
    // ReadRecord after a first try that did not go through, or for a record number
    // below 1 or a file not open.
    void ReadRecordAgain(RecordFile& rf, int32_t n, void* buffer);

    DosFiles& files_;
    DosSystem& dos_;
    TickWaiter& waiter_;
    IoErrorReports& reports_;
};

}  // namespace qbx
