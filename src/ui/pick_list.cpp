/*
 * Runs a scrolling list in which an optional leading entry, the areas and a closing quit entry
 * share one item numbering from 0. A pick clears the result flags and the name cache, brings
 * highlight and scroll position back into range, then loops on keys. Movement goes through MoveTo,
 * which keeps the highlight in view and redraws only what changed, while Enter turns the item into
 * a flag and perhaps a name. Drawing, letter jumps and the final choice all read names through the
 * same cache.
 */
#include "ui/pick_list.h"

#include <algorithm>

#include "platform/terminal/key_decoder.h"

namespace qbx {
namespace {

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c; }

}  // namespace

uint8_t PickList::HighlightAttribute() const {
    if (SecondAttribute != FirstAttribute) return SecondAttribute;
    // For 0x1F this gives 0x70 | 0x01 = 0x71. The mask 0x07 drops the foreground's intensity bit,
    // which would become the blink bit. Where both colours are the same, as in 0x11, swapping
    // changes nothing, so the background bits are flipped instead: 0x61.
    auto swapped = static_cast<uint8_t>(((FirstAttribute & 0x07) << 4) | ((FirstAttribute >> 4) & 0x0F));
    return swapped != FirstAttribute ? swapped : static_cast<uint8_t>(FirstAttribute ^ 0x70);
}

int PickList::Rows() const { return std::max(1, BottomRow - TopRow - 1); }

// With three areas and OfferAll set, item 0 is All, 1 to 3 are areas and 4 is Quit; without it, 0
// to 2 are areas and 3 is Quit.
PickList::Item PickList::KindOf(int32_t item) const {
    if (OfferAll && item == 0) return Item::All;
    if (item == ItemCount() - 1) return Item::Quit;
    return Item::Area;
}

const PickList::CachedName& PickList::Name(int32_t position) {
    // Positions 64 apart share a slot: 5 and 69 both use slot 5, and the later one replaces the
    // earlier. The returned reference thus holds only until another position claims the slot.
    // Unreadable records are cached too.
    CachedName& slot = cache_[static_cast<std::size_t>(position) % CacheSlots];
    if (slot.position != position) {
        slot.position = position;
        const AreaRecord* area = areas_.AreaAt(position, FileAreas);
        slot.readable = area != nullptr;
        slot.name = area != nullptr ? area->Name() : CountedString();
    }
    return slot;
}

void PickList::DrawRow(int row) {
    const int32_t item = top_ + row;
    // Starting from blanks wipes the rest of a longer old label, and the whole row when it lies
    // past the last item.
    CountedString text(std::string(ItemWidth, ' '));
    if (item < ItemCount()) {
        std::string_view label;
        CountedString name;
        switch (KindOf(item)) {
            case Item::All: label = AllLabel; break;
            case Item::Quit: label = QuitLabel; break;
            case Item::Area:
                name = Name(PositionOf(item)).name;
                label = name.View();
                break;
        }
        // One blank leads the row, so 13 characters are left; more would run past the end of text.
        label = label.substr(0, ItemWidth - 1);
        std::copy(label.begin(), label.end(), text.Data() + 1);
    }
    const uint8_t attr = item == cursor_ ? HighlightAttribute() : FirstAttribute;
    video_.VidWriteStr(static_cast<uint8_t>(LeftColumn + 1), static_cast<uint8_t>(TopRow + 1 + row),
                       static_cast<uint8_t>(attr & 0x0F), static_cast<uint8_t>(attr >> 4), text);
}

void PickList::Draw() {
    for (int row = 0; row < Rows(); ++row) DrawRow(row);
}

void PickList::MoveTo(int32_t item) {
    item = std::clamp<int32_t>(item, 0, ItemCount() - 1);
    const int32_t old = cursor_;
    const int32_t oldTop = top_;
    cursor_ = item;
    if (cursor_ < top_) top_ = cursor_;
    if (cursor_ >= top_ + Rows()) top_ = cursor_ - Rows() + 1;
    if (top_ != oldTop) {
        Draw();
    } else if (old != cursor_) {
        // The scroll position is unchanged, so the old item is still in view and two rows suffice.
        DrawRow(old - top_);
        DrawRow(cursor_ - top_);
    }
}

void PickList::JumpTo(uint8_t ch) {
    const int32_t count = AreaCount();
    if (count == 0) return;
    const uint8_t wanted = Upper(ch);
    // From the area after the highlighted one round to the highlighted one itself.
    const int32_t from = KindOf(cursor_) == Item::Area ? PositionOf(cursor_) : 0;
    // With five areas and the fourth highlighted, the order is 5, 1, 2, 3, 4.
    for (int32_t i = 1; i <= count; ++i) {
        int32_t position = (from + i - 1) % count + 1;
        const CachedName& n = Name(position);
        if (n.readable && !n.name.Empty() && Upper(static_cast<uint8_t>(n.name[0])) == wanted) {
            MoveTo(ItemOf(position));
            return;
        }
    }
}

CountedString PickList::PickArea() {
    QuitChosen = AllChosen = ItemChosen = false;
    // The list may have been loaded again since the last pick.
    cache_.fill(CachedName{});
    cursor_ = std::clamp<int32_t>(cursor_, 0, ItemCount() - 1);
    top_ = std::clamp<int32_t>(top_, std::max(0, cursor_ - Rows() + 1), cursor_);
    // Leaves no blank rows below the last item while earlier ones could fill them; the highlight
    // stays in view because it never exceeds ItemCount() - 1.
    top_ = std::min(top_, std::max(0, ItemCount() - Rows()));
    Draw();
    for (;;) {
        uint8_t k = keys_.ReadKey();
        if (k == 0) {
            switch (keys_.ReadKey()) {
                case scan::Up: MoveTo(cursor_ - 1); break;
                case scan::Down: MoveTo(cursor_ + 1); break;
                case scan::PgUp: MoveTo(cursor_ - Rows()); break;
                case scan::PgDn: MoveTo(cursor_ + Rows()); break;
                case scan::Home: MoveTo(0); break;
                case scan::End: MoveTo(ItemCount() - 1); break;
                default: break;
            }
        } else if (k == key::Esc) {
            QuitChosen = true;
            return {};
        } else if (k == key::Enter) {
            switch (KindOf(cursor_)) {
                case Item::Quit: QuitChosen = true; return {};
                case Item::All: AllChosen = true; return {};
                case Item::Area: {
                    const CachedName& n = Name(PositionOf(cursor_));
                    // An index entry whose record cannot be read names no area.
                    if (!n.readable) break;
                    ItemChosen = true;
                    return n.name;
                }
            }
        } else if (k > ' ' && k != 0x7F) {
            JumpTo(k);
        }
    }
}

}  // namespace qbx
