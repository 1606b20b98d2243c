#pragma once
// Where the program's own text goes: standard output and standard error, or a
// string in tests.
#include <string>
#include <string_view>

#include "platform/files/posix/syscalls.h"

namespace qbx {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void Write(std::string_view bytes) = 0;
    // Writes all of `bytes` and tells how that went: 0, or -errno of the write that
    // failed. For output that must arrive (a list sent to standard output).
    virtual int WriteChecked(std::string_view bytes) {
        Write(bytes);
        return 0;
    }
};

class FdOutput final : public OutputStream {
public:
    FdOutput(SysCalls& sys, int fd) : sys_(sys), fd_(fd) {}
    // A failing standard output has nowhere to be reported; the text is dropped.
    void Write(std::string_view bytes) override { WriteChecked(bytes); }
    int WriteChecked(std::string_view bytes) override;

private:
    SysCalls& sys_;
    int fd_;
};

class StringOutput final : public OutputStream {
public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

}  // namespace qbx
