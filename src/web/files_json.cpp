#include "web/files_json.h"

#include <cstdio>

#include "web/html_text.h"
#include "web/page_names.h"

namespace qbx::web {
namespace {

using Json = nlohmann::ordered_json;

// Every text given is UTF-8 already; should one not be, it is mended, not refused.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string Utf8(std::string_view cp437) {
    std::string s;
    AppendCp437AsUtf8(s, cp437);
    return s;
}

// The date and time of the run as 2026-12-25T04:17:00.
std::string IsoDateTime(const DosDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

void SetText(Json& value, std::string_view cp437) {
    std::string& s = value.get_ref<std::string&>();
    s.clear();
    AppendCp437AsUtf8(s, cp437);
}

}  // namespace

FilesJson::FilesJson() {
    // The keys in the order the file shows them.
    onDisk_ = Json{{"name", ""}, {"size", 0}, {"date", ""}, {"on_disk", true}, {"description", Json::array()},
                   {"page", ""}};
    missing_ = Json{{"name", ""}, {"on_disk", false}, {"description", Json::array()}, {"page", ""}};
}

void FilesJson::Begin(Sink& sink, const Site& site) {
    text_ = "{\"generator\":";
    text_ += Dump(Json(std::string(site.generator)));
    text_ += ",\"generated\":";
    text_ += Dump(Json(IsoDateTime(site.generated)));
    text_ += ",\"areas\":[";
    sink.Write(text_);
    firstArea_ = true;
}

void FilesJson::BeginArea(Sink& sink, const Area& area) {
    text_ = firstArea_ ? "\n" : ",\n";
    firstArea_ = false;
    Json head{{"name", Utf8(area.name)}, {"title", Utf8(area.title)}, {"page", PageFileName(area.page, 1)}};
    std::string start = Dump(head);
    start.pop_back();  // the object goes on with its files
    text_ += start;
    text_ += ",\"files\":[";
    sink.Write(text_);
    firstEntry_ = true;
    areaPage_ = area.page;
}

void FilesJson::Add(Sink& sink, const Entry& entry, uint32_t page) {
    Json& j = entry.onDisk ? onDisk_ : missing_;
    SetText(j["name"], entry.name);
    if (entry.onDisk) {
        j["size"] = entry.size;
        std::string& date = j["date"].get_ref<std::string&>();
        date.clear();
        AppendIsoDate(date, entry.time);
    }
    auto& lines = j["description"].get_ref<Json::array_t&>();
    bool any = !entry.description.empty();
    for (std::string_view l : entry.lines) any = any || !l.empty();
    const std::size_t count = any ? entry.lines.size() + 1 : 0;
    if (lines.size() > count) lines.resize(count);
    while (lines.size() < count) lines.emplace_back("");
    for (std::size_t i = 0; i < count; ++i) SetText(lines[i], i == 0 ? entry.description : entry.lines[i - 1]);
    std::string& p = j["page"].get_ref<std::string&>();
    p.clear();
    AppendPageFileName(p, areaPage_, page);

    text_ = firstEntry_ ? "\n" : ",\n";
    firstEntry_ = false;
    text_ += Dump(j);
    sink.Write(text_);
}

void FilesJson::EndArea(Sink& sink) { sink.Write(firstEntry_ ? "]}" : "\n]}"); }

void FilesJson::End(Sink& sink) { sink.Write(firstArea_ ? "]}\n" : "\n]}\n"); }

}  // namespace qbx::web
