#include "term/page_recognition.h"

#include "common/virtual_key_codes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace velmo {
namespace {

// Menus put their items further in than lists; a mark past this is taken for text.
constexpr int kMarkColumns = 40;

constexpr std::string_view kMarks[] = {">", "\xa1\xb4" /* ● */, "\xa1\xf7" /* → */};
constexpr std::string_view kStar = "\xa1\xb9";             // ★: a pinned article in place of its number
constexpr std::string_view kBrowsing = "\xc2\x73\xc4\xfd"; // 瀏覽
constexpr std::string_view kOrdinal = "\xb2\xc4";          // 第
constexpr std::string_view kPage = "\xad\xb6";             // 頁

struct Row {
    const uint8_t* chars = nullptr;
    int columns = 0;

    bool blankAt(int column) const { return chars[column] == ' ' || chars[column] == 0; }
    bool digitAt(int column) const {
        return column >= 0 && column < columns && chars[column] >= '0' && chars[column] <= '9';
    }
    bool holds(int column, std::string_view text) const {
        return column >= 0 && column + static_cast<int>(text.size()) <= columns &&
               std::memcmp(chars + column, text.data(), text.size()) == 0;
    }
    // The first non-blank column at or after `from`; `columns` when there is none.
    int textFrom(int from) const {
        int column = std::max(from, 0);
        while (column < columns && blankAt(column)) ++column;
        return column;
    }
    // Where `text` starts at or after `from`, walking whole characters (a trail byte never starts a
    // match); -1 when it does not occur.
    int find(int from, std::string_view text) const {
        for (int column = std::max(from, 0); column < columns;) {
            if (holds(column, text)) return column;
            column += chars[column] >= 0x81 ? 2 : 1;
        }
        return -1;
    }
};

Row screenRow(const ScreenBuffer& b, int row) {
    return {b.line(b.firstScreenLine + row).chars(), b.columns};
}

// The cursor's row as the mark row of a list, in columns.
struct MarkRow {
    int markColumn = 0;
    int itemColumn = 0; // where the item's text begins after the mark
    int numberEnd = -1; // one past the item number's last digit; -1: no number
};

bool readMarkRow(const Row& r, MarkRow& m) {
    m.markColumn = r.textFrom(0);
    if (m.markColumn >= std::min(kMarkColumns, r.columns)) return false;
    int markEnd = -1;
    for (std::string_view mark : kMarks)
        if (r.holds(m.markColumn, mark)) markEnd = m.markColumn + static_cast<int>(mark.size());
    if (markEnd < 0) return false;
    m.itemColumn = r.textFrom(markEnd);
    if (m.itemColumn >= r.columns) return false;
    if (r.digitAt(m.itemColumn)) {
        m.numberEnd = m.itemColumn;
        while (r.digitAt(m.numberEnd)) ++m.numberEnd;
    }
    return true;
}

enum class RowKind : uint8_t { Blank, Item, Other };

RowKind classify(const Row& r, const MarkRow& m) {
    const int first = r.textFrom(0);
    if (first >= r.columns) return RowKind::Blank;
    if (first < m.markColumn) return RowKind::Other;
    if (m.numberEnd < 0) return first <= m.itemColumn ? RowKind::Item : RowKind::Other;
    // Numbers are right-aligned: an item's number ends where the mark row's does.
    if (r.holds(first, kStar) && first < m.numberEnd) return RowKind::Item;
    if (!r.digitAt(m.numberEnd - 1) || r.digitAt(m.numberEnd)) return RowKind::Other;
    for (int column = first; column < m.numberEnd; ++column)
        if (!r.digitAt(column)) return RowKind::Other;
    return RowKind::Item;
}

bool isReaderStatus(const Row& r) {
    const int browsing = r.find(0, kBrowsing);
    if (browsing < 0) return false;
    const int ordinal = r.find(browsing + static_cast<int>(kBrowsing.size()), kOrdinal);
    return ordinal >= 0 && r.find(ordinal + static_cast<int>(kOrdinal.size()), kPage) >= 0;
}

} // namespace

PageLayout recognisePage(const ScreenBuffer& b) {
    PageLayout page;
    if (b.ring.empty() || b.columns <= 0 || b.rows < 3 || b.rows > kMaxRows || b.firstScreenLine < 0 ||
        b.firstScreenLine + b.rows > b.scrollbackLines)
        return page;
    page.rows = b.rows;
    if (isReaderStatus(screenRow(b, b.rows - 1))) {
        page.kind = PageKind::Reader;
        return page;
    }
    // Row 0 is the header and the last row the footer whatever they hold.
    const int markRow = b.cursorY - b.firstScreenLine;
    if (markRow < 1 || markRow > b.rows - 2) return page;
    MarkRow m;
    if (!readMarkRow(screenRow(b, markRow), m)) return page;
    page.kind = PageKind::List;
    page.markRow = markRow;
    page.items.set(static_cast<size_t>(markRow));
    for (int step : {-1, 1}) {
        for (int row = markRow + step; row >= 1 && row <= b.rows - 2; row += step) {
            const RowKind kind = classify(screenRow(b, row), m);
            if (kind == RowKind::Other) break;
            if (kind == RowKind::Item) page.items.set(static_cast<size_t>(row));
        }
    }
    return page;
}

bool isItemRow(const PageLayout& page, int row) {
    return page.kind == PageKind::List && row >= 0 && row < page.rows &&
           page.items.test(static_cast<size_t>(row));
}

bool isClickable(const PageLayout& page, int row) {
    if (page.kind == PageKind::Reader) return row >= 0 && row < page.rows;
    return isItemRow(page, row);
}

BrowseKeys clickKeys(const PageLayout& page, int row) {
    if (!isClickable(page, row)) return {};
    if (page.kind == PageKind::Reader) return {row >= page.rows / 2 ? vk::Next : vk::Prior, 1};
    if (row == page.markRow) return {vk::Return, 1};
    return {row < page.markRow ? vk::Up : vk::Down, std::abs(row - page.markRow)};
}

BrowseKeys wheelKeys(const PageLayout& page, int notches) {
    if (notches == 0) return {};
    switch (page.kind) {
    case PageKind::List:
        return {notches > 0 ? vk::Up : vk::Down, std::abs(notches)};
    case PageKind::Reader:
        return {notches > 0 ? vk::Prior : vk::Next, std::abs(notches)};
    case PageKind::None:
        break;
    }
    return {};
}

} // namespace velmo
