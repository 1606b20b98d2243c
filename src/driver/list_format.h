#pragma once
// One writer for every format: a format is told of its document, of each area and of
// each entry, in the order of the walk, and writes what it makes of them wherever it
// writes. The area lists (CLASSIC, BAR, PLAIN, DATED) write into their list file; the
// master list into its own file, its entries in one of those layouts; the formats a
// run asks for besides (the web pages) into files of their own.
//
// The calls, for a run's document:
//   BeginDocument, then per area BeginArea, AddEntry for every entry the format
//   Lists, then EndArea — or AbandonArea when the area's list was not written —, and
//   after the last area EndDocument; Note once the run is done.
// An area list is a document of one area: BeginArea, its entries, EndArea. A format
// that is destroyed before EndDocument leaves whatever it would have replaced as it
// was.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/list_entry.h"

namespace qbx {

// Where a format's text goes.
class ListSink {
public:
    virtual void Write(std::string_view text) = 0;

protected:
    ~ListSink() = default;
};

class StringSink final : public ListSink {
public:
    void Write(std::string_view text) override { text_.append(text); }
    std::string& Text() { return text_; }

private:
    std::string text_;
};

struct ListArea {
    std::string_view name;   // the area's own name, as its record has it
    std::string_view title;
    int32_t records = 0;     // the record count of its file list: the entries to come
};

// What a format that cannot go on says: the lines the run shows before it ends.
struct FormatFailure {
    std::vector<std::string> lines;
};

class ListFormat {
public:
    virtual ~ListFormat() = default;

    virtual bool BeginDocument(FormatFailure&) { return true; }
    virtual void BeginArea(const ListArea&) {}
    // Whether the format lists this entry at all (DATED lists only files on disk).
    virtual bool Lists(const ListEntry&) const { return true; }
    // An entry the format lists; false when the document leaves it out all the same
    // (the master list's /NEW).
    virtual bool AddEntry(const ListEntry& entry) = 0;
    virtual void EndArea() {}
    // The area's list was not written: its part is taken back. False when that cannot
    // be done (what went out cannot be called back).
    virtual bool AbandonArea(FormatFailure&) { return true; }
    // An area the run names but whose list is not written before anything of it is
    // read (its files directory, list or file list cannot be opened): no BeginArea
    // comes for it. A document that shows every area of the run marks it.
    virtual void AreaNotRead(const ListArea&) {}
    virtual bool EndDocument(FormatFailure&) { return true; }
    // A warning for the end of the run (files dated in the future, say); "" for none.
    virtual std::string Note() const { return {}; }
};

}  // namespace qbx
