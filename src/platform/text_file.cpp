/*
 * Buffered text files with a held error code: while error_ is nonzero, opening, reading, writing,
 * flushing and closing return it without acting, until IOResult fetches and clears it. Assign
 * names the file, then Reset, Rewrite or Append opens it in one direction. Output gathers in buf_
 * and goes out at fileOffset_ when the buffer fills, or on Flush or Close. Input comes through
 * Peek, which refills the same buffer and takes a Ctrl-Z as the end of the text.
 */
#include "platform/text_file.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_errors.h"
#include "platform/program_exit.h"

namespace qbx {
namespace {
constexpr char kCtrlZ = 0x1A;
}

TextFile::~TextFile() { ReleaseDescriptor(); }

// Does not flush, so output still pending in buf_ is dropped; Close is the path that writes it.
// Setting fd_ to -1 makes a second call harmless.
void TextFile::ReleaseDescriptor() {
    if (fd_ >= 0) files_.Close(fd_);
    fd_ = -1;
    mode_ = Mode::Closed;
}

void TextFile::Assign(std::string_view name) {
    ReleaseDescriptor();
    name_ = std::string(name);
}

// A size of 0 would leave Write looping without copying a byte, hence the minimum of 1. buf_ takes
// its size when the file is opened, so this has to be called before that.
void TextFile::SetTextBuf(std::size_t size) { bufSize_ = std::max<std::size_t>(size, 1); }

uint16_t TextFile::IOResult() {
    uint16_t e = error_;
    error_ = 0;
    return e;
}

uint16_t TextFile::OpenOutput(bool append) {
    if (error_ != 0) return error_;
    ReleaseDescriptor();
    int fd = -1;
    uint16_t code = append ? files_.Open(name_, fd) : files_.Create(name_, fd);
    if (code != 0) return Fail(code);
    fileOffset_ = 0;
    if (append) {
        int64_t size = 0;
        code = files_.Size(fd, size);
        if (code != 0) {
            // fd_ has not taken the descriptor yet, so nothing else would close it.
            files_.Close(fd);
            return Fail(code);
        }
        fileOffset_ = size;
        // A Ctrl-Z in the last 128 bytes marks the end: writing starts over it.
        char tail[128];
        // For a size of 300, from is 172 and a Ctrl-Z at tail[100] puts fileOffset_ at 272. A file
        // of 50 bytes is searched whole from 0. If the tail cannot be read, appending simply
        // starts at the end.
        int64_t from = std::max<int64_t>(0, size - 128);
        std::size_t got = 0;
        if (size > 0 && files_.ReadSome(fd, tail, from, static_cast<std::size_t>(size - from), got) == 0) {
            if (const void* z = std::memchr(tail, kCtrlZ, got)) {
                fileOffset_ = from + (static_cast<const char*>(z) - tail);
                files_.Truncate(fd, fileOffset_);
            }
        }
    }
    fd_ = fd;
    mode_ = Mode::Output;
    buf_.assign(bufSize_, 0);
    pos_ = 0;
    return 0;
}

uint16_t TextFile::Rewrite() { return OpenOutput(false); }
uint16_t TextFile::Append() { return OpenOutput(true); }

uint16_t TextFile::Reset() {
    if (error_ != 0) return error_;
    ReleaseDescriptor();
    int fd = -1;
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

uint16_t TextFile::Flush() {
    if (error_ != 0) return error_;
    if (mode_ != Mode::Output) return 0;
    if (pos_ == 0) return 0;
    // On failure pos_ and fileOffset_ stay as they are, so the same bytes are still pending for
    // the same place.
    uint16_t code = files_.WriteAt(fd_, buf_.data(), fileOffset_, pos_);
    if (code != 0) return Fail(code);
    fileOffset_ += static_cast<int64_t>(pos_);
    pos_ = 0;
    return 0;
}

uint16_t TextFile::Close() {
    if (error_ != 0) return error_;
    if (mode_ == Mode::Closed) return Fail(dos::FileNotOpen);
    // A failed flush still goes on to close the descriptor, and its code is answered ahead of the
    // close's own.
    uint16_t code = mode_ == Mode::Output ? Flush() : 0;
    uint16_t closeCode = files_.Close(fd_);
    fd_ = -1;
    mode_ = Mode::Closed;
    if (code != 0) return code;
    return closeCode != 0 ? Fail(closeCode) : 0;
}

uint16_t TextFile::Write(std::string_view text) {
    if (error_ != 0) return error_;
    if (mode_ != Mode::Output) return Fail(mode_ == Mode::Closed ? dos::FileNotOpen : rte::FileNotOpenForOutput);
    while (!text.empty()) {
        // With a 128-byte buffer and pos_ at 100, 50 bytes go in as 28, a flush, then 22 at the
        // start.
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
    if (uint16_t code = Write(text); code != 0) return code;
    return Write("\r\n");
}

uint16_t TextFile::FillBuffer() {
    std::size_t got = 0;
    uint16_t code = files_.ReadSome(fd_, buf_.data(), fileOffset_, bufSize_, got);
    if (code != 0) return Fail(code);
    fileOffset_ += static_cast<int64_t>(got);
    pos_ = 0;
    end_ = got;
    if (got == 0) atEnd_ = true;
    return 0;
}

// Looks at the next byte without consuming it; callers advance pos_ themselves. The answer -1
// means end, Ctrl-Z or a failed read, and only code tells the failure apart.
int TextFile::Peek(uint16_t& code) {
    code = 0;
    if (pos_ == end_) {
        if (atEnd_) return -1;
        code = FillBuffer();
        if (code != 0 || end_ == 0) return -1;
    }
    char c = buf_[pos_];
    if (c == kCtrlZ) return -1;
    // The cast keeps byte 0xFF at 255, where a signed char would give -1 and look like the end.
    return static_cast<uint8_t>(c);
}

uint16_t TextFile::Read(std::size_t max, std::string& out) {
    out.clear();
    if (error_ != 0) return error_;
    if (mode_ != Mode::Input) return Fail(mode_ == Mode::Closed ? dos::FileNotOpen : rte::FileNotOpenForInput);
    uint16_t code = 0;
    while (out.size() < max) {
        int c = Peek(code);
        if (code != 0) return code;
        // The line ending is left unread, so repeated reads stay on this line until ReadLn passes
        // it.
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
            // CR LF counts as one ending, even when a refill falls between the two; a CR alone
            // also ends the line.
            c = Peek(code);
            if (code != 0) return code;
            if (c == '\n') ++pos_;
            return 0;
        }
    }
}

// What exceeds max is skipped: with max 3, the line ABCDE gives ABC and the next call starts on
// the following line.
uint16_t TextFile::ReadLine(std::size_t max, std::string& out) {
    if (uint16_t code = Read(max, out); code != 0) return code;
    return ReadLn();
}

uint16_t TextFile::Eof(bool& eof) {
    eof = true;
    if (error_ != 0) return error_;
    if (mode_ != Mode::Input) return Fail(mode_ == Mode::Closed ? dos::FileNotOpen : rte::FileNotOpenForInput);
    uint16_t code = 0;
    eof = Peek(code) < 0;
    return code;
}

}  // namespace qbx
