#include "bbsdata/file_directory.h"

#include <algorithm>

#include "platform/files/dos_errors.h"
#include "platform/files/retry_policy.h"

namespace qbx {

void FileDirectory::StartUp(ExitStack& exits) {
    records_.InitRecordFile(FileList);
    records_.InitRecordFile(DescriptionFile);
    exits.Register("CloseFileDirectory", [this] {
        if (FileList.IsOpen()) CloseFileDirectory();
    });
}

bool FileDirectory::Refuse(const std::string& file, uint16_t code, std::string cause) {
    problem_ = {file, code, std::move(cause)};
    CloseFileDirectory();
    // The caller names the problem; the report at the end of the run is for a failure
    // that stops it, so it does not tell this one again.
    records_.LastIOError = 0;
    return false;
}

namespace {
std::string UnusableHeader(const RecordFile& rf) {
    return "unusable header (record size " + std::to_string(rf.RecordSize()) + ", data start " +
           std::to_string(rf.DataStart()) + ")";
}
}  // namespace

bool FileDirectory::OpenFileDirectory(const CountedString& name) {
    if (FileList.IsOpen()) CloseFileDirectory();
    knownDescriptions_ = 0;
    problem_ = {};
    const AreaRecord* area = areas_.FindArea(name, FileAreas);
    if (area == nullptr) return Refuse("", 0, "no file area of this name");
    return Open(area->DataPath(), name,
                [&](uint8_t attribute, uint32_t flags) { areas_.RefreshIndexEntry(name, attribute, flags); });
}

bool FileDirectory::OpenArea(uint16_t position) {
    if (FileList.IsOpen()) CloseFileDirectory();
    knownDescriptions_ = 0;
    problem_ = {};
    const AreaRecord* area = areas_.AreaAt(position, FileAreas);
    if (area == nullptr) return Refuse("", 0, "no file area of this name");
    return OpenArea(position, *area);
}

bool FileDirectory::OpenArea(uint16_t position, const AreaRecord& area) {
    if (FileList.IsOpen()) CloseFileDirectory();
    knownDescriptions_ = 0;
    problem_ = {};
    const CountedString name = area.Name();
    return Open(area.DataPath(), name, [&](uint8_t attribute, uint32_t flags) {
        areas_.RefreshIndexEntryAt(position, attribute, flags);
    });
}

template <class Refresh>
bool FileDirectory::Open(const CountedString& dataPath, const CountedString& name, Refresh&& refresh) {
    std::string base = dataPath.Str() + name.Str();
    descriptionsAbsent_ = false;
    unmade_ = {};

    records_.InitRecordFile(FileList);
    FileList.File.Name = base + ".SL2";
    // A list too short for its headers (empty, cut short) holds no entries to read:
    // the area is refused before anything is read from it.
    constexpr uint64_t kHeaders = 12 + DirectoryHeader::Size;
    FindData found;
    if (files_.FindFirst(FileList.File.Name, attr::ReadOnly | attr::Hidden | attr::System | attr::Archive, found) ==
            0 &&
        found.FullSize < kHeaders)
        return Refuse(FileList.File.Name, 0,
                      found.FullSize == 0 ? std::string("empty (0 bytes)")
                                          : "shorter than its " + std::to_string(kHeaders) + "-byte header (" +
                                                std::to_string(found.FullSize) + " bytes)");
    if (!records_.OpenRecordFile(FileList)) return Refuse(FileList.File.Name, records_.LastIOError);
    // A record size the entry buffer cannot hold, or entries that would start before
    // the file does, make the list unusable.
    if (FileList.RecordSize() == 0 || FileList.RecordSize() > FileEntry::Size || FileList.DataStart() < 0)
        return Refuse(FileList.File.Name, 0, UnusableHeader(FileList));
    DirectoryName = name;
    DirectoryName.CutTo(8);
    records_.ReadAt(FileList.File, Header.Bytes.data(), 12, DirectoryHeader::Size);
    refresh(Header.Attribute(), Header.Flags());

    records_.InitRecordFile(DescriptionFile);
    DescriptionFile.File.Name = base + ".EDF";
    if (!OpenDescriptionFile()) {
        if (!problem_.File.empty()) return false;
        if (records_.LastIOError != dos::FileNotFound) return Refuse(DescriptionFile.File.Name, records_.LastIOError);
        if (!records_.WriteBbsFiles) {
            descriptionsAbsent_ = true;
            return true;
        }
        if (!CreateDescriptionFile(base)) return false;
        if (descriptionsAbsent_) return true;
    }
    if (!DescriptionsUsable()) return Refuse(DescriptionFile.File.Name, 0, UnusableHeader(DescriptionFile));
    return true;
}

uint16_t FileDirectory::MakeDescriptionFile(const std::string& temporary, const std::string& target, bool& held) {
    held = false;
    // A write that fails for good ends the program from inside the creation; what was
    // made of the file goes all the same, removed while this run still holds it. Once
    // the file has its name, nothing is removed.
    struct Made {
        RecordFiles& records;
        DosFiles& files;
        RecordFile& file;
        const std::string& temporary;
        ~Made() {
            if (!file.IsOpen()) return;
            files.RemoveOwnTemporary(file.File.Handle, temporary);
            records.CloseRecordFile(file);
        }
    } made{records_, files_, DescriptionFile, temporary};
    const bool written = records_.CreateRecordFile(DescriptionFile, temporary, 256, 128);
    if (!DescriptionFile.IsOpen()) {
        held = records_.LastIOError == dos::LockViolation;
        return records_.LastIOError;
    }
    uint16_t code = written ? files_.CommitChecked(DescriptionFile.File.Handle) : records_.LastIOError;
    if (code != 0) return code;
    // In place while still held, in one step that never replaces a file.
    code = files_.PlaceTemporary(DescriptionFile.File.Handle, temporary, target, true);
    // Another node's file has taken the name meanwhile: it is the one used.
    return code == dos::AccessDenied ? 0 : code;
}

bool FileDirectory::CreateDescriptionFile(const std::string& base) {
    // The new file is made whole (its header and empty area) under a name of its own,
    // and only then takes its name, in one step that never replaces a file: an end of
    // the program at any moment leaves no half-made file, and a file another node has
    // made meanwhile is kept and used. Reports name the file being made.
    std::string name = DescriptionFile.File.Name;
    std::string temporary, target;
    HostKind kind = HostKind::Missing;
    uint16_t code = files_.LocateHostFile(base + ".ED$", temporary, kind);
    if (code == 0) code = files_.LocateHostFile(name, target, kind);
    for (int tries = 1; code == 0; ++tries) {
        bool held = false;
        code = MakeDescriptionFile(temporary, target, held);
        if (!held || tries == kSharedFileRetry.accessDeniedTries) break;
        // Another run is making this very file: its file is used once it is in place.
        records_.Pause(kSharedFileRetry.pauseTicks);
        FindData found;
        if (files_.FindFirst(name, attr::ReadOnly | attr::Hidden | attr::System | attr::Archive, found) == 0) {
            code = 0;
            break;
        }
    }
    records_.InitRecordFile(DescriptionFile);
    DescriptionFile.File.Name = name;
    if (code == dos::AccessDenied) {
        // One the program may not make (a directory it may only read) is gone without:
        // the list is the one the new empty file would give.
        if (std::find(toldUnmade_.begin(), toldUnmade_.end(), name) == toldUnmade_.end()) {
            toldUnmade_.push_back(name);
            unmade_ = {name, code, {}};
        }
        records_.LastIOError = 0;
        descriptionsAbsent_ = true;
        return true;
    }
    if (code != 0) return Refuse(name, code);
    if (!OpenDescriptionFile()) return problem_.File.empty() ? Refuse(name, records_.LastIOError) : false;
    return true;
}

bool FileDirectory::OpenDescriptionFile() {
    FindData found;
    uint16_t seen = files_.FindFirst(DescriptionFile.File.Name,
                                     attr::ReadOnly | attr::Hidden | attr::System | attr::Archive, found);
    // Too short to hold its header: the descriptions cannot be read, and the file is
    // left as it is.
    if (seen == 0 && found.FullSize < 12)
        return Refuse(DescriptionFile.File.Name, 0, "shorter than its 12-byte header");
    return records_.OpenRecordFile(DescriptionFile);
}

void FileDirectory::CloseFileDirectory() {
    knownDescriptions_ = 0;
    records_.CloseRecordFile(FileList);
    records_.CloseRecordFile(DescriptionFile);
}

int32_t FileDirectory::FileListRoot() { return records_.HeaderExtensionFirst(FileList.File); }

void FileDirectory::ReadFileEntry(int32_t record, FileEntry& buffer) {
    buffer.Bytes.fill(0);
    records_.ReadRecord(FileList, record, buffer.Bytes.data());
}

int32_t FileDirectory::DescriptionRecordCount(int32_t atLeast) {
    if (knownDescriptions_ < atLeast) knownDescriptions_ = records_.RecordCount(DescriptionFile);
    return knownDescriptions_;
}

bool FileDirectory::DescriptionsUsable() const {
    return DescriptionFile.IsOpen() && DescriptionFile.RecordSize() != 0 && DescriptionFile.RecordSize() <= 256 &&
           DescriptionFile.DataStart() >= 0;
}

}  // namespace qbx
