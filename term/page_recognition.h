// Mouse browsing: what a BBS page on the screen is (a list with the host's cursor mark, an article
// reader, or neither), which rows a click picks, and the keys a click or a wheel notch sends. Plain
// functions over the screen; the view runs them when the screen changes or the pointer moves to
// another row, never per paint.
#pragma once

#include "sites/site_settings.h"
#include "term/screen_buffer.h"

#include <bitset>
#include <cstdint>

namespace velmo {

enum class PageKind : uint8_t { None, List, Reader };

struct PageLayout {
    PageKind kind = PageKind::None;
    int rows = 0;                // screen rows recognised
    int markRow = -1;            // lists: the screen row holding the cursor mark
    std::bitset<kMaxRows> items; // lists: screen rows a click moves to (the mark's row included)
};

// The keys to send, as the virtual-key codes the key map is looked up with; key 0: nothing.
struct BrowseKeys {
    uint16_t key = 0;
    int count = 0;
    bool operator==(const BrowseKeys&) const = default;
};

// Lists: the cursor's row holds a mark (">", "●" or "→") as its first text within the first columns;
// the items are the rows between the header (row 0 and any other text above) and the footer (the last
// row and any other text below) whose first text starts where the mark's row has its mark or item, or,
// in a numbered list, that hold a number (or "★") ending in the column the mark row's number ends in.
// Reader: the last row shows the reader's status ("瀏覽 ... 第 ... 頁"). A reader is looked for first.
PageLayout recognisePage(const ScreenBuffer& b);

// Whether a click on the screen row does something: an item of a list, any row of a reader.
bool isClickable(const PageLayout& page, int row);
// Whether the row is a list item the pointer highlights.
bool isItemRow(const PageLayout& page, int row);

// A click on a screen row: Up or Down as many times as rows lie between the mark and an item, Enter on
// the mark's row; in a reader Page Down in the lower half, Page Up in the upper half.
BrowseKeys clickKeys(const PageLayout& page, int row);
// Wheel notches (positive: away from the user): Up or Down per notch on a list, Page Up or Page Down
// in a reader, nothing elsewhere (the view then scrolls).
BrowseKeys wheelKeys(const PageLayout& page, int notches);

} // namespace velmo
