/*
 * Builds the index page as one string and hands it to the sink in a single write. RenderIndex goes
 * through the areas twice: first to sum them up, since the summary line stands above the table,
 * then to write a row for each. The area rows and the totals row share AppendFigures, so their
 * last three cells have the same form.
 */
#include "web/index_page.h"

#include <algorithm>
#include <cstdio>

#include "web/html_text.h"
#include "web/page_frame.h"
#include "web/page_names.h"

namespace qbx::web {
namespace {

// Keeps the last two digits, padded with a zero: 7 gives 07 and 123 gives 23. The value must not
// be negative.
void AppendTwoDigits(std::string& out, int v) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

void AppendRunTime(std::string& out, const DosDateTime& t) {
    // A negative year would turn into a huge number in the unsigned cast, so it is held at 0.
    AppendDecimal(out, static_cast<uint64_t>(std::max(t.year, 0)));
    out += '-';
    AppendTwoDigits(out, t.month);
    out += '-';
    AppendTwoDigits(out, t.day);
    out += ' ';
    AppendTwoDigits(out, t.hour);
    out += ':';
    AppendTwoDigits(out, t.minute);
}

void AppendFigures(std::string& out, const AreaTally& t) {
    out += "<td>";
    AppendDecimal(out, t.files);
    out += "</td><td>";
    AppendDecimal(out, t.bytes);
    out += "</td><td>";
    // Without a file on disk the cell stays empty; AppendIsoDate would make 1980-00-00 of the 0.
    if (t.newest != 0) AppendIsoDate(out, t.newest);
    out += "</td>";
}

}  // namespace

void RenderIndex(Sink& sink, const Site& site, std::span<const AreaSummary> areas) {
    AreaTally total;
    uint64_t written = 0;
    for (const AreaSummary& a : areas) {
        // Areas that failed show no figures in their rows, so they must not count in the totals
        // either.
        if (!a.written) continue;
        ++written;
        total.files += a.tally.files;
        total.bytes += a.tally.bytes;
        // Packed times compare as plain numbers, the date being in the high half, and the 0 of an
        // area without files never wins.
        total.newest = std::max(total.newest, a.tally.newest);
    }

    std::string out;
    std::string title;
    AppendHtmlUtf8(title, site.title);
    // The title is escaped beforehand because AppendPageStart copies title and heading as they
    // are.
    AppendPageStart(out, site, title, title, false);
    AppendMainStart(out);
    out += "<p class=\"summary\">";
    AppendDecimal(out, total.files);
    out += total.files == 1 ? " file in " : " files in ";
    AppendDecimal(out, written);
    out += written == 1 ? " area" : " areas";
    out += ", written ";
    AppendRunTime(out, site.generated);
    out += ".</p>\n<p class=\"more\">";
    if (site.newDays > 0) {
        out += "<a href=\"";
        out += kNewFilesPage;
        out += "\">The files of the last ";
        AppendDecimal(out, static_cast<uint64_t>(site.newDays));
        out += site.newDays == 1 ? " day</a> " : " days</a> ";
    }
    out += "<a href=\"";
    out += kFilesJson;
    out += "\">Every area and file as JSON</a></p>\n";

    // Five columns: each row below must fill all five, two cells of its own and three for the
    // figures, empty ones where the area failed.
    AppendTableStart(out, "areas", "The file areas", "Filter by area or title",
                     {{"Area", Column::Sort::Text, true},
                      {"Title", Column::Sort::Text, true},
                      {"Files", Column::Sort::Number, false},
                      {"Size", Column::Sort::Number, false},
                      {"Newest", Column::Sort::Date, false}});
    for (const AreaSummary& a : areas) {
        out += a.written ? "<tr><td>" : "<tr class=\"failed\"><td>";
        // A failed area without an earlier page gets no link, as there is no page to lead to.
        const bool linked = a.written || a.earlierPageKept;
        if (linked) {
            out += "<a href=\"";
            AppendPageFileName(out, a.area.page, 1);
            out += "\">";
        }
        AppendHtml(out, a.area.name);
        if (linked) out += "</a>";
        out += "</td><td>";
        AppendHtml(out, a.area.title);
        if (a.written) {
            out += "</td>";
            AppendFigures(out, a.tally);
        } else {
            out += a.earlierPageKept ? " <strong>not written this run: its page is the one of an earlier run</strong>"
                                     : " <strong>not written this run</strong>";
            out += "</td><td></td><td></td><td></td>";
        }
        out += "</tr>\n";
    }
    // The table is closed by hand, not with AppendTableEnd, because the tfoot has to come between
    // the tbody and the end of the table.
    out += "</tbody>\n<tfoot>\n<tr><th scope=\"row\" colspan=\"2\">Total</th>";
    AppendFigures(out, total);
    out += "</tr>\n</tfoot>\n</table>\n</div>\n";
    AppendPageEnd(out, site, "");
    sink.Write(out);
}

}  // namespace qbx::web
