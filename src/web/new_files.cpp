/*
 * Picks the newest files out of all entries offered and writes them as one table. Offer fills a
 * heap of bounded size, Withdraw takes an area out again, and Render sorts the heap in place,
 * writes it and empties it. The heap calls and the sort must all use Before, or the order they
 * rely on breaks. count_ goes on beyond the limit: it is both the number of new files and the
 * order number of the next one.
 */
#include "web/new_files.h"

#include <algorithm>

#include "web/html_text.h"
#include "web/page_frame.h"
#include "web/page_names.h"

namespace qbx::web {

NewFiles::NewFiles(uint16_t firstDay, std::size_t limit) : firstDay_(firstDay), limit_(limit) {
    // The heap never grows beyond the limit, so this one allocation of slots is enough.
    heap_.reserve(limit_);
}

// Stands in for "less than" in the heap functions, which put the greatest element on top: here the
// file that goes last. The order number settles equal times.
bool NewFiles::Before(const Kept& a, const Kept& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.order < b.order;
}

bool NewFiles::Offer(const Entry& entry, std::size_t area, uint32_t page) {
    // The shift drops the time of day, so a file of the first day counts whatever its hour.
    if (!entry.onDisk || (entry.time >> 16) < firstDay_) return false;
    const uint64_t order = count_++;
    // With a limit of 0 the heap counts as full while empty, and front() below would have nothing
    // to read.
    if (limit_ == 0) return true;
    // The heap's top is the file that would go last; a file that would go after it
    // when the heap is full is counted and not kept.
    Kept probe;
    // Before reads only these two fields, so no text is copied for a file that is then turned
    // away.
    probe.time = entry.time;
    probe.order = order;
    if (heap_.size() == limit_) {
        // At equal times the newcomer has the higher order number and stays out.
        if (!Before(probe, heap_.front())) return true;
        // Moves the top to the back, where it is overwritten; push_heap below expects the new
        // element there too.
        std::pop_heap(heap_.begin(), heap_.end(), Before);
    } else {
        heap_.emplace_back();
    }
    // The slot at the back is reused: its strings keep their room.
    Kept& k = heap_.back();
    k.time = entry.time;
    k.order = order;
    k.area = area;
    k.page = page;
    k.size = entry.size;
    k.name.assign(entry.name);
    k.description.assign(entry.description);
    // The vector only grows. When a file of two lines takes the slot of one with five, three old
    // lines remain behind, and lineCount keeps them from being read.
    if (k.lines.size() < entry.lines.size()) k.lines.resize(entry.lines.size());
    for (std::size_t i = 0; i < entry.lines.size(); ++i) k.lines[i].assign(entry.lines[i]);
    k.lineCount = entry.lines.size();
    std::push_heap(heap_.begin(), heap_.end(), Before);
    return true;
}

// `offered` is the number of times Offer returned true for the area, kept or not. When the area is
// the one offered last, the order numbers go on where it began and stay distinct.
void NewFiles::Withdraw(std::size_t area, uint64_t offered) {
    std::erase_if(heap_, [area](const Kept& k) { return k.area == area; });
    // Erasing from the middle breaks the heap order, which the next Offer or Render needs.
    std::make_heap(heap_.begin(), heap_.end(), Before);
    count_ -= std::min(count_, offered);
}

void NewFiles::Render(Sink& sink, const Site& site, std::span<const Area> areas) {
    // Leaves the newest file first. The result is no longer a heap for Offer to work on, hence the
    // clear() at the end.
    std::sort_heap(heap_.begin(), heap_.end(), Before);

    std::string out, heading = "The files of the last ";
    AppendDecimal(heading, static_cast<uint64_t>(std::max(site.newDays, 0)));
    heading += site.newDays == 1 ? " day" : " days";
    std::string title = heading + " \u2013 ";
    AppendHtmlUtf8(title, site.title);
    AppendPageStart(out, site, title, heading, true);
    AppendMainStart(out);

    out += "<p class=\"summary\">";
    AppendDecimal(out, count_);
    out += count_ == 1 ? " file" : " files";
    out += " dated ";
    AppendIsoDate(out, static_cast<uint32_t>(firstDay_) << 16);
    out += " or later, newest first.";
    // With 1,200 files counted and 1,000 kept, the line says that 200 more are on the pages of
    // their areas.
    if (count_ > heap_.size()) {
        out += " Only the newest ";
        AppendDecimal(out, heap_.size());
        out += " are listed here: ";
        AppendDecimal(out, count_ - heap_.size());
        out += count_ - heap_.size() == 1 ? " more is" : " more are";
        out += " on the pages of their areas.";
    }
    out += "</p>\n";

    if (heap_.empty()) {
        out += "<p class=\"empty\">No file is that new.</p>\n";
    } else {
        AppendTableStart(out, "new", "The newest files", "Filter by name or description",
                         {{"Name", Column::Sort::Text, true},
                          {"Size", Column::Sort::Number, false},
                          {"Date", Column::Sort::Date, false},
                          {"Area", Column::Sort::Text, false},
                          {"Description", Column::Sort::Text, true}});
        for (const Kept& k : heap_) {
            // The index is the one given to Offer, so `areas` must have the same order as then.
            const Area& area = areas[k.area];
            // The views point into the kept strings, so the heap must not change while the row is
            // written.
            lineViews_.assign(k.lines.begin(), k.lines.begin() + static_cast<std::ptrdiff_t>(k.lineCount));
            Entry e;
            e.name = k.name;
            e.onDisk = true;
            e.size = k.size;
            e.time = k.time;
            e.description = k.description;
            e.lines = lineViews_;
            out += "<tr>";
            AppendNameSizeDate(out, site, area.name, e);
            out += "<td><a href=\"";
            AppendPageFileName(out, area.page, k.page);
            out += "\">";
            AppendHtml(out, area.name);
            out += "</a></td>";
            AppendDescription(out, e);
            out += "</tr>\n";
        }
        AppendTableEnd(out);
    }
    AppendPageEnd(out, site, "");
    sink.Write(out);
    heap_.clear();
}

}  // namespace qbx::web
