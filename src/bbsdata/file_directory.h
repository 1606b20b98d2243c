#pragma once
// The directory database of one file area: its file list (NAME.SL2: a header and a
// tree of file entries) and its extended description file (NAME.EDF), both in the
// area's data path. One directory is open at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "bbsdata/area_lists.h"
#include "bbsdata/file_records.h"
#include "bbsdata/tree_walk.h"
#include "platform/runtime/counted_string.h"
#include "platform/runtime/program_exit.h"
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
    // The same for the area at an index position of the file-area list, by its own
    // record: its name and data path.
    bool OpenArea(uint16_t position);
    // The same for an area whose record the caller holds (read at that position).
    bool OpenArea(uint16_t position, const AreaRecord& area);
    const DirectoryProblem& Problem() const { return problem_; }
    // The area's description file is missing and was not made: the run may not write
    // the BBS's files, or this one may not be made. A missing file holds no
    // description, so the area's extended descriptions read as empty, as from the new
    // empty file.
    bool DescriptionsAbsent() const { return descriptionsAbsent_; }
    // The description file that may not be made and its code, the first time the run
    // meets it (so that it is told once); else empty.
    const DirectoryProblem& Unmade() const { return unmade_; }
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
    // Opens the file list and description file of the area `name` in `dataPath`; its
    // index entry is refreshed by `refresh`.
    template <class Refresh>
    bool Open(const CountedString& dataPath, const CountedString& name, Refresh&& refresh);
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
    bool descriptionsAbsent_ = false;
    DirectoryProblem unmade_;
    std::vector<std::string> toldUnmade_;
};

}  // namespace qbx
