#include "web/files_json.h"

#include <algorithm>
#include <array>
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

// Printable ASCII but the quote and the backslash: the same in code page 437, UTF-8
// and a JSON string.
constexpr std::array<bool, 256> kPlainJson = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) t[c] = c != '"' && c != '\\';
    return t;
}();

void AppendInteger(std::string& out, int64_t value) {
    if (value < 0) out += '-';
    AppendDecimal(out, value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
}

}  // namespace

FilesJson::FilesJson()
    : scratch_(std::string()),
      serializer_(nlohmann::detail::output_adapter<char, std::string>(text_), ' ', Json::error_handler_t::replace) {}

void FilesJson::AppendString(std::string_view cp437) {
    if (std::all_of(cp437.begin(), cp437.end(), [](char c) { return kPlainJson[static_cast<unsigned char>(c)]; })) {
        text_ += '"';
        text_ += cp437;
        text_ += '"';
        return;
    }
    std::string& s = scratch_.get_ref<std::string&>();
    s.clear();
    AppendCp437AsUtf8(s, cp437);
    serializer_.dump(scratch_, false, false, 0);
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

// The keys in the order the file shows them, as the library writes an object of them:
// without spaces.
void FilesJson::Add(Sink& sink, const Entry& entry, uint32_t page) {
    text_.assign(firstEntry_ ? "\n" : ",\n");
    firstEntry_ = false;
    text_ += "{\"name\":";
    AppendString(entry.name);
    if (entry.onDisk) {
        text_ += ",\"size\":";
        AppendInteger(text_, entry.size);
        text_ += ",\"date\":\"";
        AppendIsoDate(text_, entry.time);
        text_ += "\",\"on_disk\":true";
    } else {
        text_ += ",\"on_disk\":false";
    }
    text_ += ",\"description\":[";
    bool any = !entry.description.empty();
    for (std::string_view l : entry.lines) any = any || !l.empty();
    if (any) {
        AppendString(entry.description);
        for (std::string_view l : entry.lines) {
            text_ += ',';
            AppendString(l);
        }
    }
    text_ += "],\"page\":\"";
    AppendPageFileName(text_, areaPage_, page);
    text_ += "\"}";
    sink.Write(text_);
}

void FilesJson::EndArea(Sink& sink) { sink.Write(firstEntry_ ? "]}" : "\n]}"); }

void FilesJson::End(Sink& sink) { sink.Write(firstArea_ ? "]}\n" : "\n]}\n"); }

}  // namespace qbx::web
