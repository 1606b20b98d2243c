#pragma once
// files.json: every area written and its entries, for other tools —
//   {"generator":"quillbox VERSION","generated":"2026-12-25T04:17:00","areas":[
//   {"name":"GAMES","title":"Games for DOS","page":"games.html","files":[
//   {"name":"DOOM.ZIP","size":2394112,"date":"1993-12-10","on_disk":true,
//    "description":["The shareware episode","..."],"page":"games.html"},
//   ...]}]}
// — one entry a line, each encoded on its own as it comes, so memory stays flat. A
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
    // Reused from entry to entry: their strings keep their room.
    nlohmann::ordered_json onDisk_, missing_;
    std::string text_;
    bool firstArea_ = true, firstEntry_ = true;
    std::string_view areaPage_;
};

}  // namespace qbx::web
