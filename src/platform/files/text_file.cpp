/*
 * Reads and writes a text file through one buffer. While error_ is non-zero, the opening, reading
 * and writing calls return it without touching the file, until IOResult or Discard clears it. An
 * opening call sets mode_ and sink_; output gathers in buf_, and Flush carries it to a descriptor,
 * to memory, to a comparison with the present file or nowhere. Input comes through FillBuffer and
 * Peek, on which the reading calls are built. fileOffset_ is the file position of the buffer's
 * start when writing and of its end when reading.
 */
#include "platform/files/text_file.h"

#include <algorithm>
#include <cstring>

#include "platform/files/dos_errors.h"
#include "platform/runtime/program_exit.h"
#include "platform/files/retry_policy.h"

namespace qbx {
namespace {
constexpr char kCtrlZ = 0x1A;
}

// Output still in the buffer is dropped here, not flushed, and an unfinished replacement is
// abandoned: text that is to be kept needs a Close first.
TextFile::~TextFile() { ReleaseDescriptor(); }

// Lets go of the file without flushing and leaves error_ as it is. Putting sink_ back to
// Descriptor matters: OpenOutput and Reset never set it themselves and rely on this call.
void TextFile::ReleaseDescriptor() {
    if (replacing_) {
        files_.AbandonReplacement(replacement_, fd_);
        replacing_ = false;
    } else if (fd_.Valid()) {
        files_.Close(fd_);
    }
    fd_ = FileHandle();
    mode_ = Mode::Closed;
    sink_ = Sink::Descriptor;
}

void TextFile::Discard() {
    ReleaseDescriptor();
    error_ = 0;
}

void TextFile::Assign(std::string_view name) {
    ReleaseDescriptor();
    name_ = std::string(name);
}

// At least one byte, because with a size of 0 the loop in Write would never get any further. buf_
// gets its new length only at the next opening, while Write and FillBuffer go by bufSize_ at once,
// so the size is to be set while the file is closed.
void TextFile::SetTextBuf(std::size_t size) { bufSize_ = std::max<std::size_t>(size, 1); }

uint16_t TextFile::IOResult() {
    uint16_t e = error_;
    error_ = 0;
    return e;
}

uint16_t TextFile::OpenOutput(bool append) {
    if (error_ != 0) return error_;
    ReleaseDescriptor();
    FileHandle fd;
    uint16_t code = append ? files_.Open(name_, fd) : files_.Create(name_, fd);
    if (code != 0) return Fail(code);
    fileOffset_ = 0;
    if (append) {
        int64_t size = 0;
        code = files_.Size(fd, size);
        if (code != 0) {
            // fd_ does not hold this handle yet, so ReleaseDescriptor would not find it to close.
            files_.Close(fd);
            return Fail(code);
        }
        fileOffset_ = size;
        // A Ctrl-Z in the last 128 bytes marks the end: writing starts over it.
        char tail[128];
        // With a size of 1000 the tail starts at 872; a Ctrl-Z at tail[100] puts fileOffset_ at
        // 972 and the file is cut there. A file of 50 bytes is read from 0. A tail that cannot be
        // read is no failure: writing then starts at the full size.
        int64_t from = std::max<int64_t>(0, size - 128);
        std::size_t got = 0;
        if (size > 0 && ReadSome(fd, tail, from, static_cast<std::size_t>(size - from), got) == 0) {
            if (const void* z = std::memchr(tail, kCtrlZ, got)) {
                fileOffset_ = from + (static_cast<const char*>(z) - tail);
                files_.Truncate(fd, fileOffset_);
            }
        }
    }
    StartOutput(fd, fileOffset_);
    return 0;
}

// Leaves sink_ alone: callers release the old file first, which makes it Descriptor, and those
// with another sink set it after this call.
void TextFile::StartOutput(FileHandle fd, int64_t offset) {
    fd_ = fd;
    mode_ = Mode::Output;
    buf_.assign(bufSize_, 0);
    pos_ = 0;
    fileOffset_ = offset;
}

uint16_t TextFile::OpenReplacement(bool append, bool compareOnly) {
    if (error_ != 0) return error_;
    ReleaseDescriptor();
    outcome_ = ReplaceOutcome::Replaced;
    FileHandle fd;
    uint16_t code = files_.BeginReplacement(name_, replacement_, fd, compareOnly, regularOnly_);
    if (code != 0) return Fail(code);
    StartOutput(fd, 0);
    // Set before the present text is copied, so that ReleaseDescriptor abandons the replacement if
    // the copy fails instead of merely closing its handle.
    replacing_ = true;
    if (compareOnly) sink_ = Sink::Compared;
    if (append && !replacement_.temporary.empty() && replacement_.existed) {
        code = CopyPresentText(fd);
        if (code != 0) {
            ReleaseDescriptor();
            return Fail(code);
        }
    }
    return 0;
}

// Copies past buf_, straight from file to file. fileOffset_ serves as both the reading and the
// writing position, since the bytes keep their places, and ends where the appended text is to
// begin. An error is returned plainly; the caller records it.
uint16_t TextFile::CopyPresentText(FileHandle out) {
    FileHandle in;
    if (uint16_t code = files_.OpenForReading(replacement_.target, in); code != 0) return code;
    std::vector<char> chunk(65536);
    uint16_t code = 0;
    for (;;) {
        std::size_t got = 0;
        code = ReadSome(in, chunk.data(), fileOffset_, chunk.size(), got);
        if (code != 0 || got == 0) break;
        // A Ctrl-Z marks the end of the text: appending starts over it.
        const void* z = std::memchr(chunk.data(), kCtrlZ, got);
        std::size_t keep = z != nullptr ? static_cast<std::size_t>(static_cast<const char*>(z) - chunk.data()) : got;
        code = files_.WriteAt(out, chunk.data(), fileOffset_, keep);
        // The present text is the old file's own: it stays the same as far as it goes.
        if (code == 0) files_.CompareWritten(replacement_, chunk.data(), fileOffset_, keep);
        fileOffset_ += static_cast<int64_t>(keep);
        if (code != 0 || z != nullptr) break;
    }
    files_.Close(in);
    return code;
}

uint16_t TextFile::RewriteUnnamed(std::string_view dosName) {
    if (error_ != 0) return error_;
    ReleaseDescriptor();
    name_ = std::string(dosName);
    FileHandle fd;
    if (uint16_t code = files_.CreatePrivate(name_, fd); code != 0) return Fail(code);
    // On POSIX an open file outlives its name, so the text stays usable through fd until that is
    // closed, and then it is gone.
    files_.Delete(name_);
    StartOutput(fd, 0);
    return 0;
}

uint16_t TextFile::RewriteNowhere() {
    if (error_ != 0) return error_;
    ReleaseDescriptor();
    outcome_ = ReplaceOutcome::Replaced;
    StartOutput(FileHandle(), 0);
    sink_ = Sink::Nowhere;
    return 0;
}

uint16_t TextFile::RewriteInMemory() {
    if (error_ != 0) return error_;
    ReleaseDescriptor();
    outcome_ = ReplaceOutcome::Replaced;
    StartOutput(FileHandle(), 0);
    sink_ = Sink::Memory;
    // Nothing else empties memory_: the text is still there after Close, until the next
    // RewriteInMemory.
    memory_.clear();
    return 0;
}

uint16_t TextFile::ResetFromText(std::string text) {
    if (error_ != 0) return error_;
    ReleaseDescriptor();
    mode_ = Mode::Input;
    sink_ = Sink::Memory;
    // buf_ takes the length of the text here, whatever bufSize_ says. With atEnd_ set, Peek never
    // refills and so never reads from the invalid fd_. A Ctrl-Z in the text still ends it.
    buf_.assign(text.begin(), text.end());
    pos_ = 0;
    end_ = buf_.size();
    fileOffset_ = static_cast<int64_t>(end_);
    // The whole text is in the buffer: there is nothing more to read.
    atEnd_ = true;
    return 0;
}

// Flushes first, so that everything up to fileOffset_ can be read back from the sink. outFailed
// tells the caller whether the error came from `out` or from this file.
uint16_t TextFile::CopyTo(OutputStream& out, bool& outFailed) {
    outFailed = false;
    if (uint16_t code = Flush(); code != 0) return code;
    if (mode_ != Mode::Output) return Fail(dos::FileNotOpen);
    std::vector<char> chunk(65536);
    for (int64_t at = 0; at < fileOffset_;) {
        std::size_t got = 0;
        std::string_view piece;
        if (sink_ == Sink::Memory) {
            piece = std::string_view(memory_).substr(static_cast<std::size_t>(at), chunk.size());
            got = piece.size();
        } else {
            uint16_t code = files_.ReadSome(fd_, chunk.data(), at, chunk.size(), got);
            if (code != 0) return Fail(code);
            piece = std::string_view(chunk.data(), got);
        }
        // The file ends before what was written to it; without this check `at` would stand still
        // and the loop would never end.
        if (got == 0) return Fail(dos::ReadPastEnd);
        const FsError w = out.WriteChecked(piece);
        // A reader that has gone (a closed pipe) wants no more: that is no failure.
        if (w && w.system == FindingError(Finding::BrokenPipe).system) return 0;
        if (w) {
            outFailed = true;
            return Fail(w.code);
        }
        at += static_cast<int64_t>(got);
    }
    return 0;
}

uint16_t TextFile::Rewrite() { return OpenOutput(false); }
uint16_t TextFile::Replace() { return OpenReplacement(false); }
uint16_t TextFile::ReplaceAppending() { return OpenReplacement(true); }
uint16_t TextFile::ReplaceDry() { return OpenReplacement(false, true); }
uint16_t TextFile::Append() { return OpenOutput(true); }

uint16_t TextFile::Reset() {
    if (error_ != 0) return error_;
    ReleaseDescriptor();
    FileHandle fd;
    uint16_t code = files_.OpenForReading(name_, fd);
    if (code != 0) return Fail(code);
    fd_ = fd;
    mode_ = Mode::Input;
    buf_.assign(bufSize_, 0);
    pos_ = end_ = 0;
    fileOffset_ = 0;
    atEnd_ = false;
    return 0;
}

// When a write fails, pos_ keeps its value, so the text is still buffered and a later Flush, once
// IOResult has cleared the error, tries the same bytes at the same offset.
uint16_t TextFile::Flush() {
    if (error_ != 0) return error_;
    if (mode_ != Mode::Output) return 0;
    if (pos_ == 0) return 0;
    if (sink_ != Sink::Descriptor) {
        if (sink_ == Sink::Memory) memory_.append(buf_.data(), pos_);
        if (sink_ == Sink::Compared && replacement_.same)
            files_.CompareWritten(replacement_, buf_.data(), fileOffset_, pos_);
        fileOffset_ += static_cast<int64_t>(pos_);
        pos_ = 0;
        return 0;
    }
    uint16_t code = files_.WriteAt(fd_, buf_.data(), fileOffset_, pos_);
    if (code != 0) return Fail(code);
    const int64_t before = fileOffset_;
    fileOffset_ += static_cast<int64_t>(pos_);
    if (!UnderTemporaryName()) {
        pos_ = 0;
        return 0;
    }
    // A list that will be committed before it takes its place is sent to the disk as it
    // grows, so that the commit at the end waits for little; but one that holds the old
    // one's bytes so far may well be left unwritten, and goes to the disk only from its
    // first difference on.
    constexpr int64_t kWritebackStep = 1 << 20;
    // Read before the comparison below, so that a first difference found in this flush can be told
    // from one found earlier.
    const bool wasSame = replacement_.same;
    const bool differs = wasSame && !files_.CompareWritten(replacement_, buf_.data(), before, pos_);
    pos_ = 0;
    // At the first difference, all that was held back goes out at once if it comes to 1 MiB or
    // more. After that, a flush starts a commit only when it crosses a 1 MiB boundary: from
    // 1048000 to 1052096 the quotient goes from 0 to 1.
    if (differs ? fileOffset_ >= kWritebackStep : !wasSame && before / kWritebackStep != fileOffset_ / kWritebackStep)
        files_.StartCommit(fd_, 0, fileOffset_);
    return 0;
}

uint16_t TextFile::StartWriteback() {
    if (uint16_t code = Flush(); code != 0) return code;
    if (mode_ == Mode::Output && sink_ == Sink::Descriptor && UnderTemporaryName() && !replacement_.same &&
        fileOffset_ > 0)
        files_.StartCommit(fd_, 0, fileOffset_);
    return 0;
}

// Takes output back to an earlier position. With fileOffset_ 4096 and 100 bytes buffered,
// Rewind(4150) only sets pos_ to 54, while Rewind(1000) cuts the file to 1000 bytes and empties
// the buffer.
uint16_t TextFile::Rewind(int64_t position) {
    if (error_ != 0) return error_;
    if (mode_ != Mode::Output || position < 0 || position > Position()) return Fail(dos::FileNotOpen);
    if (position >= fileOffset_) {
        pos_ = static_cast<std::size_t>(position - fileOffset_);
        return 0;
    }
    // Written out already: only a file of the program's own is cut back, or what
    // went to no file at all.
    if (sink_ != Sink::Descriptor) {
        if (sink_ == Sink::Memory) memory_.resize(static_cast<std::size_t>(position));
        fileOffset_ = position;
        pos_ = 0;
        return 0;
    }
    if (replacing_ && !UnderTemporaryName()) return Fail(dos::AccessDenied);
    if (uint16_t code = files_.Truncate(fd_, position); code != 0) return Fail(code);
    fileOffset_ = position;
    pos_ = 0;
    return 0;
}

// A pending error is returned before anything is closed, so the file stays open until IOResult
// clears the error and Close is called again, or until something releases it.
uint16_t TextFile::Close() {
    if (error_ != 0) return error_;
    if (mode_ == Mode::Closed) return Fail(dos::FileNotOpen);
    uint16_t code = mode_ == Mode::Output ? Flush() : 0;
    if (sink_ == Sink::Compared && code == 0) {
        replacing_ = false;
        // No file holds the compared text, so its length is handed over here, along with an
        // invalid handle.
        replacement_.written = fileOffset_;
        files_.FinishReplacement(replacement_, FileHandle());
        outcome_ = replacement_.outcome;
        mode_ = Mode::Closed;
        sink_ = Sink::Descriptor;
        return 0;
    }
    if (sink_ != Sink::Descriptor) {
        ReleaseDescriptor();
        return code;
    }
    if (replacing_) {
        // Text that could not be written in full must not take the old file's place, so the
        // replacement is abandoned.
        if (code != 0) {
            ReleaseDescriptor();
            return code;
        }
        // Cleared first, so that a later ReleaseDescriptor does not abandon a replacement already
        // finished.
        replacing_ = false;
        uint16_t finished = files_.FinishReplacement(replacement_, fd_);
        outcome_ = replacement_.outcome;
        fd_ = FileHandle();
        mode_ = Mode::Closed;
        return finished != 0 ? Fail(finished) : 0;
    }
    // The descriptor is closed even if the flush failed; the flush's error is then the one
    // returned.
    uint16_t closeCode = files_.Close(fd_);
    fd_ = FileHandle();
    mode_ = Mode::Closed;
    if (code != 0) return code;
    return closeCode != 0 ? Fail(closeCode) : 0;
}

uint16_t TextFile::Write(std::string_view text) {
    // Text that leaves room in the buffer is only copied; the buffer goes out as soon
    // as it is full, as below.
    if (error_ == 0 && mode_ == Mode::Output && text.size() < bufSize_ - pos_) {
        // An empty text may come without characters to copy from (a null pointer).
        if (!text.empty()) std::memcpy(buf_.data() + pos_, text.data(), text.size());
        pos_ += text.size();
        return 0;
    }
    if (error_ != 0) return error_;
    if (mode_ != Mode::Output) return Fail(mode_ == Mode::Closed ? dos::FileNotOpen : rte::FileNotOpenForOutput);
    while (!text.empty()) {
        // With a buffer of 128 and pos_ at 100, a text of 300 bytes goes in as 28, 128 and 128,
        // each followed by a flush, and 16 stay buffered. If an earlier flush failed on a full
        // buffer, n is 0 at first and the flush is tried again before any text is taken.
        std::size_t n = std::min(text.size(), bufSize_ - pos_);
        std::memcpy(buf_.data() + pos_, text.data(), n);
        pos_ += n;
        text.remove_prefix(n);
        if (pos_ == bufSize_) {
            if (uint16_t code = Flush(); code != 0) return code;
        }
    }
    return 0;
}

uint16_t TextFile::WriteLn(std::string_view text) {
    // The two extra bytes are the line end. A line that would just fill the buffer takes the
    // slower way through Write, which flushes a full buffer.
    if (error_ == 0 && mode_ == Mode::Output && text.size() + 2 < bufSize_ - pos_) {
        char* at = buf_.data() + pos_;
        if (!text.empty()) std::memcpy(at, text.data(), text.size());
        at[text.size()] = '\r';
        at[text.size() + 1] = '\n';
        pos_ += text.size() + 2;
        return 0;
    }
    if (uint16_t code = Write(text); code != 0) return code;
    return Write("\r\n");
}

// Without a waiter there is one try. With one, refused tries are repeated at the same offset after
// a pause; a short read is not repeated, as the retry is made with its default for short reads.
uint16_t TextFile::ReadSome(FileHandle fd, char* buf, int64_t offset, std::size_t count, std::size_t& got) {
    if (waiter_ == nullptr) return files_.ReadSome(fd, buf, offset, count, got);
    TransferRetry retry(kSharedFileRetry, *waiter_);
    uint16_t code = 0;
    do {
        code = files_.ReadSome(fd, buf, offset, count, got);
    } while (retry.Again(code));
    return code;
}

// Overwrites the buffer from its start, so it may be called only when all of it has been consumed.
// A short read is normal; only a read of no bytes marks the end.
uint16_t TextFile::FillBuffer() {
    std::size_t got = 0;
    uint16_t code = ReadSome(fd_, buf_.data(), fileOffset_, bufSize_, got);
    if (code != 0) return Fail(code);
    fileOffset_ += static_cast<int64_t>(got);
    pos_ = 0;
    end_ = got;
    if (got == 0) atEnd_ = true;
    return 0;
}

// Gives the next character without consuming it, or -1 at the end, on an error (then code is
// non-zero) or at a Ctrl-Z. As the Ctrl-Z is not consumed, further calls stop at it too.
int TextFile::Peek(uint16_t& code) {
    code = 0;
    if (pos_ == end_) {
        if (atEnd_) return -1;
        code = FillBuffer();
        if (code != 0 || end_ == 0) return -1;
    }
    char c = buf_[pos_];
    if (c == kCtrlZ) return -1;
    // Through uint8_t, since a 0xFF byte in a signed char would come out as -1 and pass for the
    // end.
    return static_cast<uint8_t>(c);
}

// Stops in front of a line end and leaves it for ReadLn: repeated calls there give empty text and
// do not reach the next line.
uint16_t TextFile::Read(std::size_t max, std::string& out) {
    out.clear();
    if (error_ != 0) return error_;
    if (mode_ != Mode::Input) return Fail(mode_ == Mode::Closed ? dos::FileNotOpen : rte::FileNotOpenForInput);
    uint16_t code = 0;
    while (out.size() < max) {
        int c = Peek(code);
        if (code != 0) return code;
        if (c < 0 || c == '\r' || c == '\n') break;
        out += static_cast<char>(c);
        ++pos_;
    }
    return 0;
}

uint16_t TextFile::ReadLn() {
    if (error_ != 0) return error_;
    if (mode_ != Mode::Input) return Fail(mode_ == Mode::Closed ? dos::FileNotOpen : rte::FileNotOpenForInput);
    uint16_t code = 0;
    for (;;) {
        int c = Peek(code);
        if (code != 0) return code;
        if (c < 0) return 0;
        ++pos_;
        if (c == '\n') return 0;
        if (c == '\r') {
            // The line feed may lie beyond the end of the buffer; Peek refills it, so a CR LF pair
            // split between two reads still counts as one line end.
            c = Peek(code);
            if (code != 0) return code;
            if (c == '\n') ++pos_;
            return 0;
        }
    }
}

// What exceeds max is skipped: with max 3, "ABCDEFG" gives "ABC" and the next call starts on the
// following line.
uint16_t TextFile::ReadLine(std::size_t max, std::string& out) {
    if (uint16_t code = Read(max, out); code != 0) return code;
    return ReadLn();
}

uint16_t TextFile::Eof(bool& eof) {
    // Stays true on an error, so that a loop reading until the end stops.
    eof = true;
    if (error_ != 0) return error_;
    if (mode_ != Mode::Input) return Fail(mode_ == Mode::Closed ? dos::FileNotOpen : rte::FileNotOpenForInput);
    uint16_t code = 0;
    eof = Peek(code) < 0;
    return code;
}

}  // namespace qbx
