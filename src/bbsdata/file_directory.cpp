#include "bbsdata/file_directory.h"

#include "platform/dos_errors.h"

namespace qbx {

void FileDirectory::StartUp(ExitStack& exits) {
    records_.InitRecordFile(FileList);
    records_.InitRecordFile(DescriptionFile);
    exits.Register("CloseFileDirectory", [this] {
        if (FileList.IsOpen) CloseFileDirectory();
    });
}

bool FileDirectory::OpenFileDirectory(const CountedString& name) {
    if (FileList.IsOpen) CloseFileDirectory();
    knownDescriptions_ = 0;
    const AreaRecord* area = areas_.FindArea(name, FileAreas);
    if (area == nullptr) return false;
    std::string base = area->DataPath().Str() + name.Str();

    records_.InitRecordFile(FileList);
    FileList.File.Name = base + ".SL2";
    if (!records_.OpenRecordFile(FileList)) return false;
    // A record size the entry buffer cannot hold makes the list unusable.
    if (FileList.RecordSize == 0 || FileList.RecordSize > FileEntry::Size) {
        records_.CloseRecordFile(FileList);
        return false;
    }
    DirectoryName = name;
    DirectoryName.CutTo(8);
    records_.ReadAt(FileList.File, Header.Bytes.data(), 12, DirectoryHeader::Size);
    areas_.RefreshIndexEntry(name, Header.Attribute(), Header.Flags());

    records_.InitRecordFile(DescriptionFile);
    DescriptionFile.File.Name = base + ".EDF";
    FindData found;
    uint16_t seen = files_.FindFirst(DescriptionFile.File.Name, attr::ReadOnly | attr::Hidden | attr::System |
                                                                    attr::Archive, found);
    if (seen == 0 && found.FullSize < 12) {
        // Too short to hold its header: its descriptions count as absent, and the
        // file is left as it is.
    } else if (!records_.OpenRecordFile(DescriptionFile)) {
        // Only a file that does not exist is created; an existing one is never truncated.
        if (records_.LastIOError == dos::FileNotFound) {
            DescriptionFile.RecordSize = 256;
            DescriptionFile.DataStart = 128;
            records_.CreateRecordFile(DescriptionFile);
        }
    }
    return true;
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
    return DescriptionFile.IsOpen && DescriptionFile.RecordSize != 0 && DescriptionFile.RecordSize <= 256;
}

}  // namespace qbx
