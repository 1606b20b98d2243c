#pragma once
// A file-area list on disk, loaded through the program's data layer as the program
// loads it, and a keyboard that plays a script of keys and keeps the screen as it
// stood at each key read.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/runtime/little_endian.h"
#include "platform/terminal/keyboard.h"
#include "screen/direct_video.h"
#include "support/data_layer_fixture.h"
#include "testkit/area_list_writer.h"
#include "testkit/file_bytes.h"

namespace qbx::test {

namespace fs = std::filesystem;

using Cells = std::array<uint8_t, VideoMemory::Rows * VideoMemory::Cols * 2>;

// Keys in ReadKey form: plain bytes, and extended keys as 0 and the scan code.
struct KeyScript {
    std::deque<uint8_t> bytes;
    KeyScript& Ext(uint8_t s) {
        bytes.push_back(0);
        bytes.push_back(s);
        return *this;
    }
    KeyScript& Text(const std::string& t) {
        for (char c : t) bytes.push_back(static_cast<uint8_t>(c));
        return *this;
    }
    KeyScript& Byte(uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    KeyScript& Enter() { return Byte(key::Enter); }
    KeyScript& Esc() { return Byte(key::Esc); }
};

class WatchingKeyboard final : public Keyboard {
public:
    explicit WatchingKeyboard(const VideoMemory& video) : video_(video) {}
    void Play(const KeyScript& script) {
        keys = script.bytes;
        screens.clear();
        cursors.clear();
        second_ = false;
    }
    bool KeyPressed() override { return !keys.empty(); }
    uint8_t ReadKey() override {
        // What the operator sees while the program waits for a key.
        if (!second_) {
            screens.push_back(video_.Cells());
            cursors.push_back(video_.CursorVisible() ? video_.CursorX() : 0);
        }
        if (keys.empty()) Halt(1);
        uint8_t k = keys.front();
        keys.pop_front();
        second_ = k == 0 && !second_;
        return k;
    }
    std::deque<uint8_t> keys;
    std::vector<Cells> screens;
    std::vector<int> cursors;  // the visible cursor's column at each key, 0 when hidden

private:
    const VideoMemory& video_;
    bool second_ = false;
};

inline std::string RowText(const Cells& c, int y, int x1, int x2) {
    std::string s;
    for (int x = x1; x <= x2; ++x) s += static_cast<char>(c[VideoMemory::Offset(x, y)]);
    return s;
}
inline uint8_t AttrAt(const Cells& c, int x, int y) { return c[VideoMemory::Offset(x, y) + 1]; }

struct AreaFixture : ::testing::Test, DataLayer {
    AreaFixture() : DataLayer("64") {}
    ~AreaFixture() override { End(); }

    // The file areas in that order, loaded as the program loads them.
    // brokenEntry: the index entry at that position names a spare record at the end of
    // the list, outside its tree, which another node cuts off once the list is loaded:
    // the entry then names a record the list lacks.
    void LoadAreas(const std::vector<std::string>& names, int brokenEntry = 0) {
        std::vector<testkit::AreaSpec> specs;
        for (const std::string& n : names) specs.push_back({n, "", "Title of " + n, "", 0, 0, {}});
        fs::path list = Data("FILEDIR.SL2"), index = Data("FILEDIR.SQX");
        auto layout = testkit::WriteAreaList(list, specs);
        uint64_t listSize = fs::file_size(list);
        if (brokenEntry > 0)
            testkit::AppendFileBytes(list, testkit::AreaRecordBytes({"SPARE", "", "", "", 0, 0, {}}, {}));
        testkit::WriteAreaIndex(index, list, specs, layout);
        if (brokenEntry > 0) {
            testkit::Bytes spare(2);
            PutU16(spare.data(), static_cast<uint16_t>(names.size() + 1));
            testkit::PatchFileBytes(index, static_cast<uint64_t>(brokenEntry - 1) * 16, spare);
            testkit::CopyFileTime(list, index);
        }
        if (!started) {
            Start();
            started = true;
        }
        ASSERT_TRUE(areas.LoadAreaList(FileAreas, CountedString()));
        ASSERT_EQ(areas.FileAreaCount, static_cast<int32_t>(names.size()));
        if (brokenEntry > 0) testkit::ResizeFile(list, listSize);
    }

    // Every cell but those of the rectangle as it was.
    static ::testing::AssertionResult SameOutside(const Cells& before, const Cells& after, int x1, int y1, int x2,
                                                  int y2) {
        for (int y = 1; y <= VideoMemory::Rows; ++y)
            for (int x = 1; x <= VideoMemory::Cols; ++x) {
                if (x >= x1 && x <= x2 && y >= y1 && y <= y2) continue;
                std::size_t o = VideoMemory::Offset(x, y);
                if (before[o] != after[o] || before[o + 1] != after[o + 1])
                    return ::testing::AssertionFailure() << "cell (" << x << ", " << y << ") was written";
            }
        return ::testing::AssertionSuccess();
    }

    void FillPattern() {
        for (std::size_t i = 0; i < rig.video.Cells().size(); i += 2) {
            rig.video.Cells()[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
            rig.video.Cells()[i + 1] = 0x4E;
        }
    }

    DirectVideo direct{rig.video, rig.console, rig.dos};
    WatchingKeyboard keys{rig.video};
    bool started = false;
};

}  // namespace qbx::test
