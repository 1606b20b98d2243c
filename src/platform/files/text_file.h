#pragma once
// The run-time's text files: a name bound with Assign, opened by Rewrite (create,
// truncating), Append or Reset, written and read through a buffer whose size
// SetTextBuf chooses. Lines are written with CR LF; reading accepts CR LF, LF or CR
// and treats Ctrl-Z as the end of the file.
//
// A list is written with Replace (or ReplaceAppending, which starts from the file's
// present text): under a temporary name beside the file, which Close puts in its
// place in one step once everything is on disk — unless it holds the file's very
// bytes, which then stays as it was. Any other end — Discard, an error, the object's
// end — removes the temporary and leaves the file as it was.
//
// Given a waiter, a read that another node refuses (access denied, a locked region)
// is tried again as the shared BBS files are; without one, its code stands at once.
//
// Errors follow the run-time's checked-later mode: an operation that fails leaves its
// code for IOResult, and every operation after it does nothing until IOResult has
// been asked. Each call also returns its code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_files.h"
#include "platform/files/output_stream.h"
#include "platform/runtime/tick_waiter.h"

namespace qbx {

class TextFile {
public:
    explicit TextFile(DosFiles& files, TickWaiter* waiter = nullptr) : files_(files), waiter_(waiter) {}
    ~TextFile();  // releases the descriptor; a buffer not yet written out is lost, and
                  // an unfinished replacement is removed
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    void Assign(std::string_view name);
    const std::string& Name() const { return name_; }
    void SetTextBuf(std::size_t size);
    std::size_t BufferSize() const { return bufSize_; }

    uint16_t Rewrite();
    uint16_t Append();
    uint16_t Reset();
    uint16_t Replace();
    uint16_t ReplaceAppending();
    // A Replace for a dry run: the checks a Replace makes, but nothing is written and
    // no temporary made; what is written is only compared with the file's bytes, and
    // Close leaves the file as it was, its Outcome Unchanged or WouldChange.
    uint16_t ReplaceDry();
    // For the replacements that follow: the file of exactly the name given, which must
    // be a regular file or none; a link, FIFO or device there is refused (5).
    void SetRegularOnly(bool regularOnly) { regularOnly_ = regularOnly; }
    // A file of the program's own that nothing else sees: made under `dosName` and
    // removed at once, so no end leaves anything of it. CopyTo reads it back.
    uint16_t RewriteUnnamed(std::string_view dosName);
    // Output that goes nowhere: every write is taken and dropped (a list the run
    // formats but must not write).
    uint16_t RewriteNowhere();
    // Output kept in memory (a file the run makes but must not write), and input read
    // from such a text.
    uint16_t RewriteInMemory();
    const std::string& MemoryText() const { return memory_; }
    uint16_t ResetFromText(std::string text);
    // Everything written so far (to an unnamed file or in memory), in order, into
    // `out`; a reader of `out` that has gone
    // (a closed pipe) ends it without a failure. `outFailed` tells that the code is
    // that of a write to `out`.
    uint16_t CopyTo(OutputStream& out, bool& outFailed);
    uint16_t Close();
    // Ends the file without writing anything more: a replacement is removed.
    void Discard();
    bool Replacing() const { return replacing_; }
    // Whether the file is written under a temporary name (not in place, as a device
    // or FIFO is).
    bool UnderTemporaryName() const { return replacing_ && !replacement_.temporary.empty(); }
    // The host path of the file written (a replacement's target).
    const std::string& TargetPath() const { return replacement_.target; }
    // What the last replacement's Close did: Unchanged when the file already held the
    // very bytes written, and was left as it was; after ReplaceDry, WouldChange when it
    // did not.
    ReplaceOutcome Outcome() const { return outcome_; }
    bool IsOpen() const { return mode_ != Mode::Closed; }

    uint16_t Write(std::string_view text);
    uint16_t WriteLn(std::string_view text = {});
    // Writes out what the buffer holds.
    uint16_t Flush();
    // Flush, and a replacement under a temporary name that differs from its file (or
    // replaces none) starts on its way to the disk without waiting: the Close after
    // waits for less, and the Closes of several files written so overlap their writes.
    uint16_t StartWriteback();
    // Output: bytes written so far, buffered ones included.
    int64_t Position() const { return fileOffset_ + static_cast<int64_t>(pos_); }
    // Output: drops what was written after `position` (a Position of this file), so
    // that writing goes on from there. A device or FIFO written in place cannot take
    // back what has gone out: 5.
    uint16_t Rewind(int64_t position);

    // Up to `max` characters of the current line; stops before its end.
    uint16_t Read(std::size_t max, std::string& out);
    // Skips the rest of the line and its line end.
    uint16_t ReadLn();
    uint16_t ReadLine(std::size_t max, std::string& out);
    uint16_t Eof(bool& eof);

    uint16_t IOResult();
    // A failure's code on this file in words, for a message.
    std::string Cause(uint16_t code) { return files_.Cause(name_, code); }

private:
    enum class Mode { Closed, Input, Output };
    // Where output goes, and input comes from; Compared: nowhere, once compared with
    // the file it would replace.
    enum class Sink { Descriptor, Memory, Nowhere, Compared };
    uint16_t Fail(uint16_t code) {
        if (error_ == 0) error_ = code;
        return code;
    }
    uint16_t OpenOutput(bool append);
    // Output from `offset` on through an empty buffer.
    void StartOutput(FileHandle fd, int64_t offset);
    uint16_t OpenReplacement(bool append, bool compareOnly = false);
    uint16_t CopyPresentText(FileHandle fd);
    uint16_t FillBuffer();
    uint16_t ReadSome(FileHandle fd, char* buf, int64_t offset, std::size_t count, std::size_t& got);
    // The next byte of input without taking it: -1 at the end of the file.
    int Peek(uint16_t& code);
    void ReleaseDescriptor();

    DosFiles& files_;
    TickWaiter* waiter_;
    std::string name_;
    Mode mode_ = Mode::Closed;
    FileHandle fd_;
    std::size_t bufSize_ = 128;
    std::vector<char> buf_;
    std::size_t pos_ = 0;   // output: bytes held; input: next byte
    std::size_t end_ = 0;   // input: bytes held
    int64_t fileOffset_ = 0;
    bool atEnd_ = false;
    uint16_t error_ = 0;
    bool replacing_ = false;
    Replacement replacement_;
    Sink sink_ = Sink::Descriptor;
    std::string memory_;
    ReplaceOutcome outcome_ = ReplaceOutcome::Replaced;
    bool regularOnly_ = false;
};

}  // namespace qbx
