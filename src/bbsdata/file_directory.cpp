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
    const AreaRecord* area = areas_.FindArea(name, FileAreas);
    if (area == nullptr) return false;
    std::string base = area->DataPath().Str() + name.Str();

    records_.InitRecordFile(FileList);
    FileList.File.Name = base + ".SL2";
    if (!records_.OpenRecordFile(FileList)) return false;
    // A record size the entry buffer cannot hold, or entries that would start before
    // the file does, make the list unusable.
    if (FileList.RecordSize == 0 || FileList.RecordSize > FileEntry::Size || FileList.DataStart < 0) {
        records_.CloseRecordFile(FileList);
        return false;
    }
    DirectoryName = name;
    DirectoryName.CutTo(8);
    records_.ReadAt(FileList.File, Header.Bytes.data(), 12, DirectoryHeader::Size);
    areas_.RefreshIndexEntry(name, Header.Attribute(), Header.Flags());

    records_.InitRecordFile(DescriptionFile);
    DescriptionFile.File.Name = base + ".EDF";
    if (!OpenDescriptionFile() && records_.LastIOError == dos::FileNotFound) {
        // Only a file that does not exist is created; an existing one is never
        // truncated, not even one another node made since the open was tried.
        DescriptionFile.RecordSize = 256;
        DescriptionFile.DataStart = 128;
        if (!records_.CreateRecordFile(DescriptionFile, true) && records_.LastIOError == dos::FileExists)
            OpenDescriptionFile();
    }
    return true;
}

bool FileDirectory::OpenDescriptionFile() {
    FindData found;
    uint16_t seen = files_.FindFirst(DescriptionFile.File.Name,
                                     attr::ReadOnly | attr::Hidden | attr::System | attr::Archive, found);
    // Too short to hold its header: its descriptions count as absent, and the file is
    // left as it is.
    if (seen == 0 && found.FullSize < 12) return false;
    return records_.OpenRecordFile(DescriptionFile);
}

void FileDirectory::CloseFileDirectory() {
    records_.CloseRecordFile(FileList);
    records_.CloseRecordFile(DescriptionFile);
}

int32_t FileDirectory::FileListRoot() { return records_.HeaderExtensionFirst(FileList.File); }

void FileDirectory::ReadFileEntry(int32_t record, FileEntry& buffer) {
    buffer.Bytes.fill(0);
    records_.ReadRecord(FileList, record, buffer.Bytes.data());
}

bool FileDirectory::DescriptionsUsable() const {
    return DescriptionFile.IsOpen && DescriptionFile.RecordSize != 0 && DescriptionFile.RecordSize <= 256 &&
           DescriptionFile.DataStart >= 0;
}

}  // namespace qbx
