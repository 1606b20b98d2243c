#include "driver/extraction_run.h"

#include <algorithm>
#include <string>

#include "platform/key_decoder.h"
#include "platform/program_exit.h"

namespace qbx {

bool ExtractionRun::FindAreaPath(const CountedString& name) {
    areas_.LoadAreaList(FileAreas, CountedString());
    auto n = static_cast<uint16_t>(areas_.FileAreaCount & 0xFFFF);
    for (uint32_t i = 1; i <= n; ++i) {
        const AreaRecord* a = areas_.AreaAt(static_cast<int32_t>(i), FileAreas);
        if (a != nullptr && a->Name() == name) {
            state_.FilesPath = a->FilesPath();
            state_.FilesPath.CutTo(67);
            return true;
        }
    }
    return false;
}

uint16_t ExtractionRun::OpenOutput(const CountedString& fileName) {
    state_.OutputFile.Assign(fileName.View());
    state_.OutputBufferSize = static_cast<uint16_t>(std::min<uint32_t>(heap_.LargestFreeBlock(), 65520));
    state_.OutputFile.SetTextBuf(state_.OutputBufferSize);
    state_.OutputFile.Replace();
    return state_.OutputFile.IOResult();
}

void ExtractionRun::ReleaseOutputBuffer() { state_.OutputBufferSize = 0; }

void ExtractionRun::WriteListHeader() {
    state_.OutputFile.Write("This is a FILES.BBS of the directory ");
    state_.OutputFile.WriteLn(directory_.DirectoryName.View());
    state_.OutputFile.WriteLn();
}

void ExtractionRun::WriteTrailer() {
    state_.OutputFile.Write(std::to_string(state_.FileCount));
    state_.OutputFile.WriteLn(" files processed.");
}

uint16_t ExtractionRun::FinishOutput() {
    state_.OutputFile.Flush();
    state_.OutputFile.Close();
    return state_.OutputFile.IOResult();
}

void ExtractionRun::DiscardOutput() { state_.OutputFile.Discard(); }

void ExtractionRun::KeyboardCheck() {
    if (!state_.EscapeCheck && !keys_.KeyPressed()) return;
    const uint8_t k = keys_.ReadKey();
    // An extended key's scan code is read with it: Alt+] has 1Bh, the code of Esc.
    if (k == 0)
        keys_.ReadKey();
    else if (k == key::Esc)
        QuitDialog();
}

void ExtractionRun::Visit() {
    ++state_.FileCount;
    screens_.ShowProgress(static_cast<int32_t>(state_.FileCount));
    screens_.ShowClock();
    screens_.ShowStatus("Processing file description");
    KeyboardCheck();
    writer_.WriteEntry(entry_);
    KeyboardCheck();
}

void ExtractionRun::ReadAgain(int32_t record, int32_t known, FileEntry& into) {
    const std::size_t size = directory_.FileList.RecordSize;
    if (record < blockFirst_ || record >= blockFirst_ + blockCount_) {
        int32_t first = record - (record - 1) % kBlockRecords;
        int32_t last = std::max(record, std::min(first + kBlockRecords - 1, known));
        block_.resize(static_cast<std::size_t>(kBlockRecords) * FileEntry::Size);
        directory_.ReadFileEntries(first, last - first + 1, block_.data());
        blockFirst_ = first;
        blockCount_ = last - first + 1;
    }
    into.Bytes.fill(0);
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(record - blockFirst_) * size),
                size, into.Bytes.begin());
}

void ExtractionRun::WalkDirectory(int32_t root) {
    int32_t known = directory_.FileListRecordCount();
    visited_.assign(static_cast<std::size_t>(std::max(known, 0)) / 64 + 1, 0);
    auto seen = [&](int32_t r) {
        auto i = static_cast<std::size_t>(r) / 64;
        return i < visited_.size() && ((visited_[i] >> (r % 64)) & 1) != 0;
    };
    // A record is visited at most once, so a tree whose links loop still ends. A link
    // past the end is read like any other: records another node appended are there to
    // be read, and a list that is damaged or has shrunk gives the read report.
    auto usable = [&](int32_t r) {
        if (r < 1 || seen(r)) return false;
        if (r > known) {
            known = std::max(known, directory_.FileListRecordCount());
            if (r <= known) visited_.resize(static_cast<std::size_t>(known) / 64 + 1, 0);
        }
        return true;
    };
    auto mark = [&](int32_t r) {
        auto i = static_cast<std::size_t>(r) / 64;
        if (i < visited_.size()) visited_[i] |= uint64_t{1} << (r % 64);
    };

    // The entries read on the way down wait in their depth's slot, so the walk reads a
    // record once; only a tree deeper than the slots reads some of them twice.
    if (slots_.empty()) slots_.resize(kSlots);
    slotDepth_.assign(kSlots, 0);
    blockFirst_ = blockCount_ = 0;
    path_.clear();
    int32_t current = root;
    for (;;) {
        while (usable(current)) {
            mark(current);
            const std::size_t depth = path_.size();
            FileEntry& slot = slots_[depth % kSlots];
            directory_.ReadFileEntry(current, slot);
            slotDepth_[depth % kSlots] = depth + 1;
            path_.push_back(current);
            current = slot.Left();
            if (current != 0) screens_.ShowStatus("Seeking head of file list");
        }
        if (path_.empty()) break;
        int32_t r = path_.back();
        path_.pop_back();
        const std::size_t depth = path_.size();
        FileEntry& slot = slots_[depth % kSlots];
        if (slotDepth_[depth % kSlots] != depth + 1) {
            ReadAgain(r, known, slot);
            slotDepth_[depth % kSlots] = depth + 1;
        }
        entry_ = slot;
        state_.EntryBuffer = entry_.Bytes;
        Visit();
        current = entry_.Right();
    }
}

void ExtractionRun::QuitDialog() {
    console_.GotoXY(1, 11);
    console_.Message("Quit, Save and quit or Continue ?");
    // The cursor shows that a key is awaited.
    console_.Video().SetCursorVisible(true);
    for (;;) {
        console_.Flush();
        uint8_t k = ReadPlainKey(keys_);
        if (k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 0x20);
        if (k == 'Q') {
            // Nothing of the list is kept: the previous one stays as it was.
            DiscardOutput();
            config_.CloseBbsFiles();
            Halt(0);
        }
        if (k == 'S') {
            // The operator asked for the list as far as it is written.
            if (uint16_t code = FinishOutput(); code != 0) {
                config_.CloseBbsFiles();
                writer_.OutputFailed(code);
            }
            config_.CloseBbsFiles();
            Halt(0);
        }
        if (k == 0x0D) {
            console_.Video().SetCursorVisible(false);
            console_.GotoXY(1, 11);
            console_.ClrEol();
            return;
        }
    }
}

}  // namespace qbx
