#pragma once
// The area pick list: the file areas in index order inside the caller's window, with
// a Quit item after them and, for the command-file builder, an "All areas" item
// before them. Names are read as they come into view, so a list of tens of thousands
// of areas costs a screenful of reads, not all of them.
//
// The items take 14 columns from the column after the left one and the rows between
// the top and the bottom row: in manual mode's pop-up (32, 2)-(47, 24) that is columns
// 33 to 46 and rows 3 to 23. Up, Down, PgUp, PgDn, Home and End move, a typed
// character jumps to the next area whose name starts with it (a to z in either case),
// Enter chooses, Esc is Quit; other keys, Alt keys among them, do nothing. The
// highlight stays where it was for the next pick.
#include <array>
#include <cstdint>

#include "bbsdata/area_lists.h"
#include "platform/runtime/counted_string.h"
#include "platform/terminal/keyboard.h"
#include "screen/direct_video.h"

namespace qbx {

class PickList {
public:
    static constexpr int ItemWidth = 14;
    static constexpr const char* AllLabel = "All areas";
    static constexpr const char* QuitLabel = "Quit";

    PickList(DirectVideo& video, AreaLists& areas, Keyboard& keys) : video_(video), areas_(areas), keys_(keys) {}

    // The settings, written by the driver before a pick.
    uint8_t FirstAttribute = 0x1F;   // the items
    uint8_t SecondAttribute = 0x1F;  // the highlighted item
    uint8_t LeftColumn = 32;
    uint8_t TopRow = 2;
    uint8_t BottomRow = 24;
    std::array<uint8_t, 3> FurtherBytes{0, 1, 1};  // kept; no use of them is made
    bool OfferAll = false;                          // the builder's "All areas" item

    // All the settings at once, as each caller writes them before its picks.
    void Configure(uint8_t first, uint8_t second, uint8_t left, uint8_t top, uint8_t bottom, bool offerAll) {
        FirstAttribute = first;
        SecondAttribute = second;
        LeftColumn = left;
        TopRow = top;
        BottomRow = bottom;
        FurtherBytes = {0, 1, 1};
        OfferAll = offerAll;
    }

    // The file-area list holds at least one area.
    bool PickListReady() const { return areas_.FileAreaCount > 0; }
    // The chosen area's name as the list holds it; empty for Quit and All.
    CountedString PickArea();

    bool QuitChosen = false;
    bool AllChosen = false;
    bool ItemChosen = false;

    // The attribute of the highlight: the second one, or, when it equals the first,
    // the first with foreground and background swapped (never blinking).
    uint8_t HighlightAttribute() const;

private:
    enum class Item { All, Area, Quit };
    struct CachedName {
        int32_t position = 0;  // 0: the slot is empty
        bool readable = false;
        CountedString name;
    };
    static constexpr std::size_t CacheSlots = 64;  // more than the rows of any window

    int32_t AreaCount() const { return areas_.FileAreaCount > 0 ? areas_.FileAreaCount : 0; }
    int32_t ItemCount() const { return AreaCount() + (OfferAll ? 2 : 1); }
    int Rows() const;
    Item KindOf(int32_t item) const;
    int32_t PositionOf(int32_t item) const { return item + (OfferAll ? 0 : 1); }
    int32_t ItemOf(int32_t position) const { return position - (OfferAll ? 0 : 1); }
    const CachedName& Name(int32_t position);

    void Draw();
    void DrawRow(int row);
    void MoveTo(int32_t item);
    void JumpTo(uint8_t ch);

    DirectVideo& video_;
    AreaLists& areas_;
    Keyboard& keys_;
    int32_t cursor_ = 0;  // the highlighted item, from 0
    int32_t top_ = 0;     // the item in the first row
    std::array<CachedName, CacheSlots> cache_{};
};

}  // namespace qbx
