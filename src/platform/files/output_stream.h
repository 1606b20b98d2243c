#pragma once
// Where the program's own text goes: standard output and standard error, or a
// string in tests.
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace qbx {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void Write(std::string_view bytes) = 0;
    // Writes all of `bytes` and tells how that went: nothing, or the failure of the
    // write that failed. For output that must arrive (a list sent to standard output).
    virtual FsError WriteChecked(std::string_view bytes) {
        Write(bytes);
        return {};
    }
};

// Output to an open file of the host (standard output, standard error, the terminal).
class FileOutput final : public OutputStream {
public:
    FileOutput(FileSystem& fs, FileHandle handle) : fs_(fs), handle_(handle) {}
    // A failing standard output has nowhere to be reported; the text is dropped.
    void Write(std::string_view bytes) override { WriteChecked(bytes); }
    FsError WriteChecked(std::string_view bytes) override;

private:
    FileSystem& fs_;
    FileHandle handle_;
};

class StringOutput final : public OutputStream {
public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

}  // namespace qbx
