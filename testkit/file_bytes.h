#pragma once
// Whole-file reads and writes, in-place patches and DOS time stamps for test files.
// Every failure throws std::runtime_error naming the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace qbx::testkit {

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(std::string_view s);

Bytes ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);
// Overwrites bytes at `offset` of an existing file (extending it when they reach past
// its end).
void PatchFileBytes(const std::filesystem::path& path, uint64_t offset, const Bytes& bytes);
void AppendFileBytes(const std::filesystem::path& path, const Bytes& bytes);
void ResizeFile(const std::filesystem::path& path, uint64_t size);

// Packed DOS date and time (local time, 2-second steps) of the file's last change.
uint32_t FileDosTime(const std::filesystem::path& path);
void SetFileDosTime(const std::filesystem::path& path, uint32_t packed);
// Moves the file's time stamp by `seconds` (negative: older), exactly, in host time.
void ShiftFileTime(const std::filesystem::path& path, int64_t seconds);
// Gives `target` the time stamp of `source` moved by `seconds`, exactly, in host time.
void CopyFileTime(const std::filesystem::path& source, const std::filesystem::path& target, int64_t seconds = 0);
// Sets the time stamp down to its whole even second, so that it packs to a DOS time
// without loss and any later shift by a second or more packs differently.
void RoundFileTimeToDos(const std::filesystem::path& path);

// The filler of bytes that no program interprets: never zero, and different from one
// offset to the next, so a byte carried through or read from the wrong place shows.
inline uint8_t PatternByte(std::size_t offset) {
    auto v = static_cast<uint8_t>((offset * 0x9D + 0x3B) & 0xFF);
    return v == 0 ? uint8_t{0xFF} : v;
}

}  // namespace qbx::testkit
