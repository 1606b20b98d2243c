/*
 * Writes the parts the pages have in common: the head and header, the table around the rows, the
 * cells of an entry and the footer. Each function appends to the caller's string and keeps no
 * state. They have to be called in the order of the page, since one opens elements that a later
 * one closes: page start, main start, table start, rows, table end, page end.
 */
#include "web/page_frame.h"

#include "web/html_text.h"
#include "web/page_names.h"
#include "web/url_template.h"

namespace qbx::web {

// `title` and `heading` are copied unescaped, so the caller passes finished HTML; the texts taken
// from `site` are escaped here. The header element is left open, so more can be added to it until
// AppendMainStart closes it.
void AppendPageStart(std::string& out, const Site& site, std::string_view title, std::string_view heading,
                     bool siteLink) {
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"";
    AppendHtmlUtf8(out, site.generator);
    out += "\">\n<title>";
    out += title;
    out += "</title>\n<link rel=\"stylesheet\" href=\"";
    out += kStyleSheet;
    out += "\">\n<script src=\"";
    out += kScript;
    out += "\" defer></script>\n</head>\n<body>\n<header>\n";
    if (!site.header.empty()) {
        out += "<pre class=\"frame\">";
        AppendHtmlLines(out, site.header);
        out += "</pre>\n";
    }
    if (siteLink) {
        out += "<p class=\"site\"><a href=\"";
        out += kIndexPage;
        out += "\">";
        AppendHtmlUtf8(out, site.title);
        out += "</a></p>\n";
    }
    out += "<h1>";
    out += heading;
    out += "</h1>\n";
}

void AppendMainStart(std::string& out) { out += "</header>\n<main>\n"; }

// Returns the offset of `extra` in `out`, taken before it is appended. A place known within
// `extra` plus this offset is its place in the page. `extra` is copied as it is and must be HTML
// already.
std::size_t AppendPageEnd(std::string& out, const Site& site, std::string_view extra) {
    out += "</main>\n<footer>\n";
    const std::size_t at = out.size();
    out += extra;
    if (!site.footer.empty()) {
        out += "<pre class=\"frame\">";
        AppendHtmlLines(out, site.footer);
        out += "</pre>\n";
    }
    out += "</footer>\n</body>\n</html>\n";
    return at;
}

// The ids are fixed and the label and aria attributes refer to them, so a page can hold only one
// such table. Caption, filter label and headings are copied unescaped.
void AppendTableStart(std::string& out, std::string_view tableClass, std::string_view caption,
                      std::string_view filterLabel, std::initializer_list<Column> columns) {
    out += "<p class=\"filter\" hidden><label for=\"filter\">";
    out += filterLabel;
    out += "</label> <input type=\"search\" id=\"filter\" aria-controls=\"files\" autocomplete=\"off\"> "
           "<span id=\"shown\" role=\"status\"></span></p>\n"
           "<div class=\"scroll\" tabindex=\"0\" role=\"region\" aria-labelledby=\"caption\">\n"
           "<table id=\"files\" class=\"";
    out += tableClass;
    out += "\">\n<caption id=\"caption\">";
    out += caption;
    out += "</caption>\n<thead>\n<tr>";
    for (const Column& c : columns) {
        out += "<th scope=\"col\"";
        // Text is the sort without an attribute; only numbers and dates are marked.
        if (c.sort == Column::Sort::Number) out += " data-sort=\"number\"";
        if (c.sort == Column::Sort::Date) out += " data-sort=\"date\"";
        if (c.filtered) out += " data-filter";
        out += '>';
        out += c.heading;
        out += "</th>";
    }
    out += "</tr>\n</thead>\n<tbody>\n";
}

void AppendTableEnd(std::string& out) { out += "</tbody>\n</table>\n</div>\n"; }

// Fills three columns in either case: name, size and date, or the name and one cell across the
// other two. The first cell is opened here and closed in the branch taken.
void AppendNameSizeDate(std::string& out, const Site& site, std::string_view area, const Entry& entry) {
    out += "<td>";
    // "." and ".." would name a folder, not the file.
    const bool linked = site.links != nullptr && entry.onDisk && !entry.name.empty() && entry.name != "." &&
                        entry.name != "..";
    if (linked) {
        out += "<a href=\"";
        site.links->AppendLink(out, area, entry.name);
        out += "\">";
    }
    AppendHtml(out, entry.name);
    if (linked) out += "</a>";
    if (entry.onDisk) {
        out += "</td><td>";
        // A negative size is shown as 0; the cast alone would turn -1 into 18446744073709551615.
        AppendDecimal(out, static_cast<uint64_t>(entry.size < 0 ? 0 : entry.size));
        out += "</td><td>";
        AppendIsoDate(out, entry.time);
        out += "</td>";
    } else {
        out += "</td><td colspan=\"2\" class=\"none\">not on disk</td>";
    }
}

void AppendDescription(std::string& out, const Entry& entry) {
    out += "<td>";
    AppendHtml(out, entry.description);
    for (std::string_view line : entry.lines) {
        // The line end is added outside AppendHtml, which would turn it into the screen glyph of
        // 0Ah.
        out += '\n';
        AppendHtml(out, line);
    }
    out += "</td>";
}

}  // namespace qbx::web
