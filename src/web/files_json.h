#pragma once
// files.json: every area written and its entries, for other tools —
//   {"generator":"quillbox VERSION","generated":"2026-12-25T04:17:00","areas":[
//   {"name":"GAMES","title":"Games for DOS","page":"games.html","files":[
//   {"name":"DOOM.ZIP","size":2394112,"date":"1993-12-10","on_disk":true,
//    "description":["The shareware episode","..."],"page":"games.html"},
//   ...]}]}
// — one entry a line, each encoded on its own as it comes, so memory stays flat. The
// library's serializer escapes every text but those of printable ASCII alone (no quote,
// no backslash), which stand for themselves and are copied as they are. A
// file not on disk has "on_disk":false and neither size nor date; the description
// holds the one-line description and the further lines (none when all are empty);
// every text is UTF-8, code page 437 glyphs included.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "web/site.h"

namespace qbx::web {

class FilesJson {
public:
    FilesJson();
    // The serializer writes into the object's own text.
    FilesJson(const FilesJson&) = delete;
    FilesJson& operator=(const FilesJson&) = delete;
    void Begin(Sink& sink, const Site& site);
    void BeginArea(Sink& sink, const Area& area);
    // `page`: the page that lists the entry.
    void Add(Sink& sink, const Entry& entry, uint32_t page);
    void EndArea(Sink& sink);
    void End(Sink& sink);

    // Where the document stands before an area begins, so that an area written can be
    // taken back: the caller drops what went out since, and restores this.
    struct Mark {
        bool firstArea = true;
    };
    Mark Position() const { return {firstArea_}; }
    void Restore(Mark mark) { firstArea_ = mark.firstArea; }

private:
    using Json = nlohmann::ordered_json;
    // A text of code page 437 as a JSON string, at the end of text_.
    void AppendString(std::string_view cp437);

    std::string text_;
    // Reused from text to text: the string keeps its room.
    Json scratch_;
    nlohmann::detail::serializer<Json> serializer_;
    bool firstArea_ = true, firstEntry_ = true;
    std::string_view areaPage_;
};

}  // namespace qbx::web
