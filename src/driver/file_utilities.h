#pragma once
// Small questions about files on disk. One lookup of a file gives both its size and
// its date, so a file list entry costs one system call.
#include <cstdint>
#include <string>

#include "platform/runtime/counted_string.h"
#include "platform/files/dos_files.h"
#include "platform/runtime/environment.h"

namespace qbx {

struct FileFacts {
    bool found = false;
    uint16_t code = 0;   // find-first's answer
    int64_t size = 0;    // 0 when the file is missing
    uint32_t time = 0;   // packed DOS date and time, 0 when missing
    // The file could not be looked up (its directory is missing or cannot be searched,
    // an I/O error): whether it is on disk is not known. Only "no more files", from a
    // directory that was looked at, means that it is missing.
    bool Failed() const { return code != 0 && code != dos::NoMoreFiles; }
};

class FileUtilities {
public:
    FileUtilities(DosFiles& files, const Environment& env) : files_(files), env_(env) {}

    // Inline: a list looks up every entry's file, and a frame less between the writer
    // and the system call is a return less made after it.
    FileFacts LookUp(std::string_view name) {
        FindData found;
        FileFacts facts;
        facts.code = files_.FindFirst(name, attr::ReadOnly | attr::Hidden | attr::System | attr::Archive, found);
        if (facts.code != 0) return facts;
        facts.found = true;
        facts.size = static_cast<int64_t>(found.FullSize);
        facts.time = found.Time;
        return facts;
    }
    int64_t FileSizeOf(const CountedString& name) { return LookUp(name.View()).size; }
    bool FileExists(const CountedString& name);
    // Non-empty lines of a text file; -2 when it cannot be read.
    int32_t CountLines(const CountedString& name);
    // The program's directory, ending in a separator.
    std::string ProgramDirectory() const { return env_.ProgramDirectory(); }
    std::string CurrentDirectory() const { return env_.CurrentDirectory(); }
    DosFiles& Files() { return files_; }

private:
    DosFiles& files_;
    const Environment& env_;
};

}  // namespace qbx
