#pragma once
// The names of a site's pages. An area's pages are named from its name: lower case,
// every character but a-z 0-9 _ as '_', and a suffix _2, _3, ... where that name is
// taken (by another area, by a page of the site itself or by a name some system keeps
// for a device). Its first page is BASE.html, the next BASE-2.html, BASE-3.html, ...:
// no base holds a '-', so the -N suffix is only ever a page number and no area's page
// can have the name of another's.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace qbx::web {

inline constexpr std::string_view kIndexPage = "index.html";
inline constexpr std::string_view kNewFilesPage = "new.html";
inline constexpr std::string_view kFilesJson = "files.json";
inline constexpr std::string_view kStyleSheet = "quillbox.css";
inline constexpr std::string_view kScript = "quillbox.js";

class PageNames {
public:
    PageNames();
    // The base of an area's page names, unique among the bases given out so far; call
    // it for the areas in the run's order, so that a clash resolves the same way each
    // run.
    std::string Assign(std::string_view areaName);

private:
    std::unordered_set<std::string> taken_;
};

// The file name of page `page` (from 1) of the area with this base.
std::string PageFileName(std::string_view base, uint32_t page);
void AppendPageFileName(std::string& out, std::string_view base, uint32_t page);

// Whether a file name is one this program gives a page: an area's page or the index
// or new.html. Only such a file that also carries the generator mark may be removed.
bool IsPageFileName(std::string_view fileName);
// Whether the start of a file (its first few kilobytes) carries the mark every page of
// this program has: <meta name="generator" content="quillbox ...">.
bool CarriesGeneratorMark(std::string_view start);

}  // namespace qbx::web
