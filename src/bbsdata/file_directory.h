#pragma once
// The directory database of one file area: its file list (NAME.SL2: a header and a
// tree of file entries) and its extended description file (NAME.EDF), both in the
// area's data path. One directory is open at a time.
#include <cstdint>

#include "bbsdata/area_lists.h"
#include "bbsdata/file_records.h"
#include "bbsdata/tree_walk.h"
#include "platform/counted_string.h"
#include "platform/program_exit.h"
#include "records/record_file.h"

namespace qbx {

// Why a directory could not be opened: the file at fault (its DOS name; empty when
// no area has the name) and the DOS code or, for a file that opens but cannot be
// used, a cause in words.
struct DirectoryProblem {
    std::string File;
    uint16_t Code = 0;
    std::string Cause;
};

class FileDirectory {
public:
    FileDirectory(RecordFiles& records, AreaLists& areas, DosFiles& files)
        : records_(records), areas_(areas), files_(files) {}

    // Module start-up: both files closed; they are closed at the end of the run.
    void StartUp(ExitStack& exits);
    // False, with the problem kept, when the area is unknown or its file list or
    // extended description file cannot be opened, created or used: a list written
    // without them would lose entries or descriptions.
    bool OpenFileDirectory(const CountedString& name);
    const DirectoryProblem& Problem() const { return problem_; }
    void CloseFileDirectory();
    // Read from the file on every call: 0 when the directory has no entries.
    int32_t FileListRoot();
    void ReadFileEntry(int32_t record, FileEntry& buffer);
    // Walks the file tree from `root` in order, each entry at most once; a link that
    // names no entry of the list gives the read report.
    void WalkFileList(int32_t root, const TreeWalkOptions& options, const TreeVisitor& visitor) {
        walk_.Walk(FileList, FileEntry::Size, root, options, visitor);
    }
    // The same with the visitor's calls as callables (see TreeWalk).
    template <class Visit, class SeekingLeft>
    void WalkFileList(int32_t root, const TreeWalkOptions& options, Visit&& visit, SeekingLeft&& seekingLeft) {
        walk_.Walk(FileList, FileEntry::Size, root, options, visit, seekingLeft);
    }
    int32_t FileListRecordCount() { return records_.RecordCount(FileList); }
    // Whether extended descriptions can be read for this directory.
    bool DescriptionsUsable() const;
    // The description file's record count, read again only when a record past the
    // count known so far is asked for (another node may have appended).
    int32_t DescriptionRecordCount(int32_t atLeast);

    RecordFile FileList;
    RecordFile DescriptionFile;
    DirectoryHeader Header;
    CountedString DirectoryName;  // at most 8 characters

private:
    bool Refuse(const std::string& file, uint16_t code, std::string cause = {});
    bool OpenDescriptionFile();
    bool CreateDescriptionFile(const std::string& base);
    // Makes the file under `temporary` and puts it at `target` (host paths); `held`
    // tells that another run holds the temporary's name, making the same file.
    uint16_t MakeDescriptionFile(const std::string& temporary, const std::string& target, bool& held);

    RecordFiles& records_;
    AreaLists& areas_;
    DosFiles& files_;
    TreeWalk walk_{records_};
    int32_t knownDescriptions_ = 0;
    DirectoryProblem problem_;
};

}  // namespace qbx
