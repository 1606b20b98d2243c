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
    if (!OpenDescriptionFile() && records_.LastIOError == dos::FileNotFound) CreateDescriptionFile(base);
    return true;
}

void FileDirectory::CreateDescriptionFile(const std::string& base) {
    // The new file is made whole (its header and empty area) under a name of its own,
    // and only then takes its name, in one step that never replaces a file: an end of
    // the program at any moment leaves no half-made file, and a file another node has
    // made meanwhile is kept and used.
    std::string name = DescriptionFile.File.Name;
    DescriptionFile.File.Name = base + ".ED$";
    DescriptionFile.RecordSize = 256;
    DescriptionFile.DataStart = 128;
    bool made = records_.CreateRecordFile(DescriptionFile);
    records_.CloseRecordFile(DescriptionFile);
    uint16_t code = made ? files_.Rename(DescriptionFile.File.Name, name, true) : dos::PathNotFound;
    if (made && code != 0) files_.Delete(DescriptionFile.File.Name);
    records_.InitRecordFile(DescriptionFile);
    DescriptionFile.File.Name = name;
    if (code == 0 || code == dos::AccessDenied) OpenDescriptionFile();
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
    knownDescriptions_ = 0;
    records_.CloseRecordFile(FileList);
    records_.CloseRecordFile(DescriptionFile);
}

int32_t FileDirectory::FileListRoot() { return records_.HeaderExtensionFirst(FileList.File); }

void FileDirectory::ReadFileEntries(int32_t first, int32_t count, uint8_t* buffer) {
    records_.ReadAt(FileList.File, buffer, records_.RecordOffset(FileList, first),
                    static_cast<uint16_t>(count * FileList.RecordSize));
}

void FileDirectory::ReadFileEntry(int32_t record, FileEntry& buffer) {
    buffer.Bytes.fill(0);
    records_.ReadRecord(FileList, record, buffer.Bytes.data());
}

int32_t FileDirectory::DescriptionRecordCount(int32_t atLeast) {
    if (knownDescriptions_ < atLeast) knownDescriptions_ = records_.RecordCount(DescriptionFile);
    return knownDescriptions_;
}

bool FileDirectory::DescriptionsUsable() const {
    return DescriptionFile.IsOpen && DescriptionFile.RecordSize != 0 && DescriptionFile.RecordSize <= 256 &&
           DescriptionFile.DataStart >= 0;
}

}  // namespace qbx
