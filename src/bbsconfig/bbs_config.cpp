#include "bbsconfig/bbs_config.h"

#include <vector>

#include "bbsconfig/string_helpers.h"
#include "platform/files/dos_errors.h"

namespace qbx {

void BbsConfig::InitBbsConfig() {
    ConfigOpen = NodesOpen = ChatOpen = false;
    files_.SetOpenMode(0x42);
    BbsDir = CountedString();
    Main = MainConfig{};
}

bool BbsConfig::FoundConfig(uint32_t& size) {
    // A host directory (SLBBS=/srv/bbs) is ended the host's way, so that the names
    // made from it, which messages show, have one kind of separator.
    if (BbsDir.Length() > 0 && BbsDir.View()[0] == '/') {
        if (BbsDir.View().back() != '/' && BbsDir.View().back() != '\\') BbsDir.Append('/');
    } else {
        AddBackslash(BbsDir);
    }
    FindData found;
    if (files_.FindFirst(BbsDir.Str() + "CONFIG.SL2", attr::ReadOnly | attr::Archive, found) != 0) return false;
    size = found.FullSize > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(found.FullSize);
    return true;
}

void BbsConfig::Release(BoundFile& file) {
    if (file.Open()) files_.Close(file.Handle);
    file.Handle = FileHandle();
}

// A file opened again by a later load first gives back the descriptor it had.
bool BbsConfig::OpenExisting(BoundFile& file, const std::string& name, uint16_t* code, bool* writable) {
    Release(file);
    file.Name = name;
    FileHandle fd;
    bool canWrite = false;
    uint16_t opened = files_.OpenShared(name, fd, canWrite);
    if (writable != nullptr) *writable = canWrite;
    if (code != nullptr) *code = opened;
    if (opened != 0) return false;
    file.Handle = fd;
    return true;
}

int64_t BbsConfig::SizeOf(BoundFile& file) {
    int64_t size = 0;
    // A size that cannot be had is reported as a failed read of the file is.
    if (uint16_t code = file.Open() ? files_.Size(file.Handle, size) : dos::FileNotOpen; code != 0)
        records_.ReportFailure(file, ReportKind::Read, code);
    return size;
}

bool BbsConfig::LoadBbsConfig(uint8_t flags) {
    bool ok = true;
    MissingFile.clear();
    MissingCode = 0;
    VersionMismatched = false;
    if (flags & config_flags::Config) {
        uint32_t size = 0;
        bool found = FoundConfig(size);
        if (!found && BbsDir.Empty()) {
            std::string slbbs = env_.Get("SLBBS").value_or("");
            BbsDir = CountedString(std::string_view(slbbs).substr(0, 60));
            found = FoundConfig(size);
        }
        if (!found) {
            ok = false;
        } else if (size != MainConfig::Size) {
            VersionMismatch();
            return false;
        } else if (!OpenExisting(ConfigFile, BbsDir.Str() + "CONFIG.SL2", &MissingCode)) {
            MissingFile = ConfigFile.Name;
            ok = false;
        } else {
            ConfigOpen = true;
        }
    }
    if (ok) {
        ReadMainConfig();
        records_.LockingEnabled = Main.NodeCount() > 1;
        multitasker_.WaitMethod = Main.WaitMethod();
        if (Main.ConfigVersion() < 200) {
            VersionMismatch();
            return false;
        }
    }
    if (ok && (flags & config_flags::Nodes)) {
        std::string inData = Main.DataDir().Str() + "NODES.SL2";
        bool writable = false;
        if (!OpenExisting(NodeFile, inData, &MissingCode, &writable) &&
            !OpenExisting(NodeFile, BbsDir.Str() + "NODES.SL2", nullptr, &writable)) {
            MissingFile = inData;
            ok = false;
        } else {
            NodesOpen = true;
            // A node's record the table does not hold reads as an empty one.
            if (ExtendNodeTable(writable) || Main.NodeNumber() < NodeRecordCount())
                ReadNodeRecord(NodeRecord.data(), Main.NodeNumber());
            else
                NodeRecord.fill(0);
        }
    }
    if (ok && (flags & config_flags::Chat)) {
        CountedString dir = Main.ChatDir();
        if (dir.Empty()) dir = Main.DataDir();
        std::string name = dir.Str() + "CHAT.SL2";
        Release(ChatFile);
        ChatFile.Name = name;
        FileHandle fd;
        uint16_t code = files_.Open(name, fd);
        if (code == dos::FileNotFound) code = files_.Create(name, fd);
        if (code != 0) {
            ok = false;
        } else {
            ChatFile.Handle = fd;
            if (ChatRecordCount() <= Main.NodeCount()) ExtendTable(ChatFile, 512, Main.NodeCount());
            ChatOpen = true;
        }
    }
    if (!ok) CloseBbsFiles();
    return ok;
}

bool BbsConfig::ExtendNodeTable(bool writable) {
    int32_t n = NodeRecordCount();
    if (n > Main.NodeCount()) return true;
    if (!records_.WriteBbsFiles) return false;
    if (!writable) {
        console_.ErrorMessage(std::string(kMessagePrefix) + NodeFile.Name + " (" +
                              files_.DescribeHostPath(NodeFile.Name) + "): " +
                              files_.Cause(NodeFile.Name, dos::AccessDenied) + "; it holds " +
                              std::to_string(n) + " of " + std::to_string(Main.NodeCount() + 1) +
                              " node records and is not extended this run");
        return false;
    }
    ExtendTable(NodeFile, 128, Main.NodeCount());
    return true;
}

static_assert(MainConfig::Size <= UINT16_MAX, "the configuration is read in one record-file transfer");

void BbsConfig::ReadMainConfig() {
    Main.Bytes.fill(0);
    // Read as the record files are, riding out a node that holds the file; what cannot
    // be read after every try gives the READ report.
    records_.ReadAt(ConfigFile, Main.Bytes.data(), 0, static_cast<uint16_t>(MainConfig::Size));
}

void BbsConfig::SaveMainConfig() {
    records_.WriteAt(ConfigFile, Main.Bytes.data(), 0, static_cast<uint16_t>(MainConfig::Size));
}

void BbsConfig::CloseBbsFiles() {
    // The flags stay set, so a second call closes again; a file already closed is
    // passed over (its descriptor number may belong to another file by then).
    for (BoundFile* f : {&ConfigFile, &NodeFile, &ChatFile}) Release(*f);
}

void BbsConfig::VersionMismatch() {
    console_.ErrorMessage("Version mismatch -- Please run CONFIG program");
    VersionMismatched = true;
    CloseBbsFiles();
}

void BbsConfig::ExtendTable(BoundFile& file, uint16_t recordSize, int32_t last) {
    const int64_t size = SizeOf(file);
    const int64_t whole = size / recordSize * recordSize;
    // A partial record at the old end becomes an empty record, before the table grows:
    // an end of the run between the two leaves every record whole.
    if (size > whole) {
        std::vector<uint8_t> zeros(static_cast<std::size_t>(size - whole), 0);
        records_.WriteAt(file, zeros.data(), whole, static_cast<uint16_t>(zeros.size()));
    }
    // The new size is set in one step, so that a failure leaves the table as it was or
    // whole; the new records read as zeros.
    if (uint16_t code = files_.Truncate(file.Handle, (static_cast<int64_t>(last) + 1) * recordSize); code != 0)
        records_.ReportFailure(file, ReportKind::Write, code);
}

int32_t BbsConfig::NodeRecordCount() { return static_cast<int32_t>(SizeOf(NodeFile) / 128); }

void BbsConfig::ReadNodeRecord(uint8_t* buffer, int32_t n) {
    records_.ReadAt(NodeFile, buffer, static_cast<int64_t>(n) * 128, 128);
}

int32_t BbsConfig::ChatRecordCount() { return static_cast<int32_t>(SizeOf(ChatFile) / 512); }

}  // namespace qbx
