#pragma once
// index.html: one row per area of the run — its name (a link to its first page), its
// title, its number of files, their total size and the newest file's date — and a row
// of totals, the date of the run and links to new.html (when written) and files.json.
// An area that could not be written this run is marked; its name still links to its
// page where the page of an earlier run is kept.
#include <span>

#include "web/area_pages.h"
#include "web/site.h"

namespace qbx::web {

struct AreaSummary {
    Area area;
    AreaTally tally;
    bool written = true;
    bool earlierPageKept = false;  // when not written: its page of an earlier run is there
};

void RenderIndex(Sink& sink, const Site& site, std::span<const AreaSummary> areas);

}  // namespace qbx::web
