// files.json byte for byte: each entry's line is what the JSON library itself writes
// for the same object (keys in the file's order, no spaces, UTF-8 kept as it is), for
// texts that the library must escape and texts that it need not.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime/cp437.h"
#include "tests/web/site_rig.h"
#include "web/files_json.h"
#include "web/page_names.h"

namespace qbx::web {
namespace {

using Json = nlohmann::ordered_json;
using testing::OwnEntry;

// The entry as an object of the library, dumped as the file has always held it.
std::string LibraryLine(OwnEntry& own, std::string_view page) {
    const Entry e = own.View();
    Json j;
    j["name"] = Cp437ToUtf8(e.name);
    if (e.onDisk) {
        j["size"] = e.size;
        const DosDateTime d = UnpackDosDateTime(e.time);
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
        j["date"] = date;
    }
    j["on_disk"] = e.onDisk;
    Json description = Json::array();
    bool any = !e.description.empty();
    for (std::string_view l : e.lines) any = any || !l.empty();
    if (any) {
        description.push_back(Cp437ToUtf8(e.description));
        for (std::string_view l : e.lines) description.push_back(Cp437ToUtf8(l));
    }
    j["description"] = description;
    j["page"] = std::string(page);
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(FilesJsonBytesTest, EachEntryIsTheLibrarysOwnEncodingOfIt) {
    std::string everyByte;
    for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
    std::vector<OwnEntry> entries = {
        {"DOOM.ZIP", true, 2394112, {1993, 12, 10, 0, 1, 0}, "The shareware episode", {"", "  more"}},
        {"GONE.ZIP", false, 0, {}, "", {}},
        {"BLANK", true, 0, {2000, 1, 1, 0, 0, 0}, "", {"", ""}},
        {"Q\"UOTE\\.TXT", true, 7, {2001, 2, 3, 0, 0, 0}, "say \"hi\" C:\\DOS\\", {"\\", "\""}},
        {std::string("\x01<\0", 3), true, 5, {2001, 2, 3, 0, 0, 0}, "caf\x82 \x07\t\r\n", {"\x1F\x7F"}},
        {"BOX.ANS", true, -1, {1980, 1, 1, 0, 0, 0}, "\xC9\xCD\xBB \xB0\xB1\xB2", {"plain", "\xE1\xFF"}},
        {"ALL.BIN", false, 0, {}, everyByte, {everyByte.substr(0, 32), everyByte.substr(127)}},
        {"", true, 9223372036854775807, {2107, 12, 31, 23, 59, 58}, "{}[],:", {}},
    };
    const Area area{"GAMES", "Games", "games"};
    StringSink sink;
    FilesJson json;
    json.Begin(sink, Site{});
    json.BeginArea(sink, area);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const uint32_t page = static_cast<uint32_t>(i % 3) + 1;
        json.Add(sink, entries[i].View(), page);
        expected.push_back(LibraryLine(entries[i], PageFileName("games", page)));
    }
    json.EndArea(sink);
    json.End(sink);

    // The entries' lines, between the area's head and its end.
    std::vector<std::string> lines;
    std::size_t at = sink.text.find('\n', sink.text.find("\"files\":[")) + 1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t end = sink.text.find('\n', at);
        std::string line = sink.text.substr(at, end - at);
        if (!line.empty() && line.back() == ',') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "entry " << i;
    Json parsed;
    EXPECT_NO_THROW(parsed = Json::parse(sink.text));
    EXPECT_EQ(parsed["areas"][0]["files"].size(), entries.size());
}

}  // namespace
}  // namespace qbx::web
