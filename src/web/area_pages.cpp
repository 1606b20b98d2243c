/*
 * Builds the linked HTML pages that list one area's files. Add gathers table rows in memory, and
 * EndPage wraps them in head and tail and writes them out, either when an entry arrives after a
 * full page or from Finish for the last one. The final number of pages is unknown while pages are
 * being written, so each shows an expected count in a padded field and passes the field's offsets
 * on when it is closed. PatchPageCount can then overwrite the fields without moving any other
 * byte.
 */
#include "web/area_pages.h"

#include <algorithm>

#include "web/html_text.h"
#include "web/page_frame.h"
#include "web/page_names.h"

namespace qbx::web {

// The number may have at most kPageCountWidth digits, because the padding length is an unsigned
// subtraction.
std::string PageCountField(uint32_t pages) {
    std::string digits;
    AppendDecimal(digits, pages);
    return std::string(kPageCountWidth - digits.size(), ' ') + digits;
}

void PatchPageCount(std::string& page, std::span<const uint64_t> places, uint32_t pages) {
    const std::string field = PageCountField(pages);
    for (uint64_t at : places) page.replace(at, kPageCountWidth, field);
}

// Rounds up, with one page as the least: at 100 entries a page, 0 and 100 entries give 1 page and
// 101 give 2.
uint32_t AreaPages::PagesFor(uint64_t entries) {
    return static_cast<uint32_t>(std::max<uint64_t>(1, (entries + kEntriesPerPage - 1) / kEntriesPerPage));
}

AreaPages::AreaPages(const Site& site, const Area& area, PageFiles& files, uint64_t expectedEntries)
    : site_(site), area_(area), files_(files), shown_(PagesFor(expectedEntries)) {
    AppendHtml(heading_, area_.name);
    if (!area_.title.empty()) {
        heading_ += ": ";
        AppendHtml(heading_, area_.title);
    }
}

void AreaPages::Add(const Entry& entry) {
    // A full page is closed only once a further entry exists, so its next link has a target and an
    // exact multiple leaves no empty last page.
    if (tally_.files > 0 && tally_.files % kEntriesPerPage == 0) {
        EndPage(true);
        ++page_;
    }
    ++tally_.files;
    // Entries not on disk are listed and counted as files but add nothing to the bytes or the
    // newest time; a negative size counts as 0.
    if (entry.onDisk) {
        tally_.bytes += static_cast<uint64_t>(std::max<int64_t>(entry.size, 0));
        tally_.newest = std::max(tally_.newest, entry.time);
    }
    rows_ += "<tr>";
    AppendNameSizeDate(rows_, site_, area_.name, entry);
    AppendDescription(rows_, entry);
    rows_ += "</tr>\n";
}

// Later calls write nothing more and return the same number.
uint32_t AreaPages::Finish() {
    if (!finished_) {
        EndPage(false);
        finished_ = true;
    }
    return page_;
}

// The place of the page count is recorded as an offset in `out`.
void AreaPages::AppendNavigation(std::string& out, std::string_view label, bool hasNext) {
    out += "<nav aria-label=\"";
    out += label;
    out += "\"><p class=\"pages\">page ";
    AppendDecimal(out, page_);
    out += " of ";
    countPlaces_.push_back(out.size());
    out += PageCountField(shown_);
    if (page_ > 1) {
        out += " <a href=\"";
        AppendPageFileName(out, area_.page, page_ - 1);
        out += "\" rel=\"prev\">previous page</a>";
    }
    if (hasNext) {
        out += " <a href=\"";
        AppendPageFileName(out, area_.page, page_ + 1);
        out += "\" rel=\"next\">next page</a>";
    }
    out += " <a href=\"";
    out += kIndexPage;
    out += "\">index</a></p></nav>\n";
}

void AreaPages::EndPage(bool hasNext) {
    name_.clear();
    AppendPageFileName(name_, area_.page, page_);
    countPlaces_.clear();

    std::string title = heading_;
    if (page_ > 1) {
        title += ", page ";
        AppendDecimal(title, page_);
    }
    title += " \u2013 ";
    AppendHtmlUtf8(title, site_.title);

    head_.clear();
    AppendPageStart(head_, site_, title, heading_, true);
    AppendNavigation(head_, "Pages", hasNext);
    AppendMainStart(head_);
    std::string caption = "The files of ";
    AppendHtml(caption, area_.name);
    if (page_ > 1) {
        caption += ", page ";
        AppendDecimal(caption, page_);
    }
    tail_.clear();
    if (tally_.files == 0) {
        head_ += "<p class=\"empty\">This area has no files.</p>\n";
    } else {
        AppendTableStart(head_, "files", caption, "Filter by name or description",
                         {{"Name", Column::Sort::Text, true},
                          {"Size", Column::Sort::Number, false},
                          {"Date", Column::Sort::Date, false},
                          {"Description", Column::Sort::Text, true}});
        AppendTableEnd(tail_);
    }
    // The second navigation's place counts from the start of the page.
    const std::size_t tailStart = head_.size() + rows_.size();
    std::string nav;
    AppendNavigation(nav, "Pages (end)", hasNext);
    // AppendNavigation recorded this place relative to nav, so the start of the tail and the
    // position of nav within it are added. With 6000 bytes of head and rows, nav at 40 and the
    // field at 60, the place is 6100.
    countPlaces_.back() += tailStart + AppendPageEnd(tail_, site_, nav);

    Sink& sink = files_.Open(name_);
    // The recorded offsets hold only for this order of writing.
    sink.Write(head_);
    sink.Write(rows_);
    sink.Write(tail_);
    files_.Close(name_, countPlaces_);
    rows_.clear();
}

}  // namespace qbx::web
