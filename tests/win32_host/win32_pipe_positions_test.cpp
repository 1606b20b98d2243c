// A pipe takes no position: reads and writes at an offset go in order on it, and a
// pipe whose writer has gone reads as the end.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/files/win32/win32_file_system.h"

namespace qbx {
namespace {

TEST(Win32PipePositions, OffsetsAreIgnoredAndAGoneWriterIsTheEnd) {
    Win32FileSystem fs;
    HANDLE reader, writer;
    ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
    const FileHandle r(reinterpret_cast<intptr_t>(reader)), w(reinterpret_cast<intptr_t>(writer));
    std::size_t done = 0;
    ASSERT_FALSE(fs.WriteAt(w, "abc", 3, 100, done));
    EXPECT_EQ(done, 3u);
    ASSERT_FALSE(fs.WriteAt(w, "de", 2, 0, done));
    char buf[8] = {};
    ASSERT_FALSE(fs.ReadAt(r, buf, 5, 40, done));
    EXPECT_EQ(std::string(buf, done), "abcde");
    CloseHandle(writer);
    EXPECT_FALSE(fs.ReadAt(r, buf, sizeof buf, 0, done));
    EXPECT_EQ(done, 0u);
    CloseHandle(reader);
}

}  // namespace
}  // namespace qbx
