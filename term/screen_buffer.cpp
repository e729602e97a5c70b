#include "term/screen_buffer.h"

#include "term/block_stores.h"

#include <algorithm>
#include <cstring>

namespace velmo {
namespace {

// Erases blank a line or two at a time, every few control sequences.
inline void fillCells(uint8_t* p, uint8_t value, int n) {
    if (n >= 16)
        fillBlocks(p, value, n);
    else
        std::memset(p, value, static_cast<size_t>(n));
}

void clearBlock(uint8_t* p, int columns) {
    fillCells(p, ' ', columns);
    std::memset(p + columns, 0, 5);
    fillCells(p + columns + 5, kDefaultAttr, columns);
    std::memset(p + 2 * columns + 5, 0, 5);
}

void clearDirty(LineRef l) {
    l.dirty() = l.dirtyFirst() = l.dirtyLast() = 0;
}

int physical(const ScreenBuffer& b, int index) {
    int i = b.ringStart + index;
    return i >= b.scrollbackLines ? i - b.scrollbackLines : i;
}

uint8_t*& slot(ScreenBuffer& b, int index) {
    return b.ring[static_cast<size_t>(physical(b, index))];
}

void reverseLines(ScreenBuffer& b, int first, int last) {
    while (first < last) std::swap(slot(b, first++), slot(b, last--));
}

// Rotates the lines first .. last so that line first + k becomes line first.
void rotateLinesUp(ScreenBuffer& b, int first, int last, int k) {
    int len = last - first + 1;
    if (len <= 1) return;
    k %= len;
    if (k == 0) return;
    reverseLines(b, first, first + k - 1);
    reverseLines(b, first + k, last);
    reverseLines(b, first, last);
}

// How many line feeds ahead the block a full-screen line feed will reuse is fetched: enough to hide a
// trip to memory behind the text written in between.
constexpr int kPrefetchLines = 4;

void prefetchBlock(const uint8_t* p, int columns) {
    for (int off = 0; off < lineBlockSize(columns); off += 64) __builtin_prefetch(p + off, 1);
}

// markWholeLine over the lines first .. last (valid indexes), walking the ring without a look-up per
// line: a full-screen line feed marks every screen line.
void markWholeLines(ScreenBuffer& b, int first, int last) {
    if (first > last) return;
    const int dirtyAt = b.columns + 2; // dirtyLast, dirtyFirst, dirty
    const auto lastColumn = static_cast<uint8_t>(b.columns - 1);
    uint8_t* const* slot = b.ring.data() + physical(b, first);
    uint8_t* const* const ringEnd = b.ring.data() + b.scrollbackLines;
    for (int i = first; i <= last; ++i) {
        uint8_t* p = *slot + dirtyAt;
        p[0] = lastColumn;
        p[1] = 0;
        p[2] = 1;
        if (++slot == ringEnd) slot = b.ring.data();
    }
}

bool validLine(const ScreenBuffer& b, int index) {
    return index >= 0 && index < b.scrollbackLines;
}

// Keeps the region inside the screen; an empty or inverted one means the whole screen.
void normaliseRegion(ScreenBuffer& b) {
    if (b.scrollTop >= 0 && b.scrollTop < b.scrollBottom && b.scrollBottom < b.rows)
        return; // as it nearly always is
    b.scrollBottom = std::clamp(b.scrollBottom, 0, b.rows - 1);
    b.scrollTop = std::clamp(b.scrollTop, 0, b.rows - 1);
    if (b.scrollTop >= b.scrollBottom) {
        b.scrollTop = 0;
        b.scrollBottom = b.rows - 1;
    }
}

std::unique_ptr<uint8_t[]> allocateBlocks(int count, int columns) {
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(lineBlockSize(columns));
    auto blocks = std::unique_ptr<uint8_t[]>(new uint8_t[bytes + kLineBlockSlack]);
    std::memset(blocks.get() + bytes, 0, kLineBlockSlack);
    return blocks;
}

} // namespace

void ScreenBuffer::swapLines(int a, int b) {
    wholeMarkedTo = -1;
    std::swap(ring[static_cast<size_t>(physical(*this, a))], ring[static_cast<size_t>(physical(*this, b))]);
}

void allocateBuffer(ScreenBuffer& b) {
    b.columns = std::clamp(b.columns, 1, 255);
    b.rows = std::clamp(b.rows, 1, kMaxBufferLines);
    b.scrollbackLines = std::clamp(b.scrollbackLines, b.rows, kMaxBufferLines);
    b.lastScreenLine = b.scrollbackLines - 1;
    b.cursorX = 0;
    b.scrollTop = 0;
    b.scrollBottom = b.rows - 1;
    int top = b.documentMode ? 0 : b.scrollbackLines - b.rows;
    b.firstScreenLine = b.cursorY = b.viewTop = top;
    b.savedX = 0;
    b.savedY = top;
    b.savedAttr = kDefaultAttr;
    b.unmarkedFrom = 0;
    b.unmarkedTo = top;
    b.wholeMarkedTo = -1;

    b.chunks.clear();
    b.chunks.push_back(allocateBlocks(b.scrollbackLines, b.columns));
    b.spareBlocks = nullptr;
    b.spareCount = 0;
    forgetDirtyLines(b);
    b.ring.assign(static_cast<size_t>(b.scrollbackLines), nullptr);
    b.ringStart = 0;
    uint8_t* p = b.chunks.back().get();
    for (int i = 0; i < b.scrollbackLines; ++i, p += lineBlockSize(b.columns)) {
        b.ring[static_cast<size_t>(i)] = p;
        clearBlock(p, b.columns);
    }
}

void clearLine(ScreenBuffer& b, int index) {
    b.wholeMarkedTo = -1;
    if (validLine(b, index)) clearBlock(b.lineBlock(index), b.columns);
}

bool isBlankLine(const ScreenBuffer& b, int index) {
    LineRef l = b.line(index);
    for (int x = 0; x < b.columns; ++x)
        if (l.chars()[x] != ' ' || l.attrs()[x] != kDefaultAttr) return false;
    return true;
}

int textEndColumn(const ScreenBuffer& b, int index) {
    if (!validLine(b, index)) return 0;
    LineRef l = b.line(index);
    for (int x = b.columns - 1; x >= 0; --x)
        if (l.chars()[x] != ' ' || l.attrs()[x] != kDefaultAttr) return x + 1;
    return 0;
}

void markDirty(const ScreenBuffer& b, int index, int column) {
    if (!validLine(b, index)) return;
    LineRef l = b.line(index);
    auto c = static_cast<uint8_t>(std::clamp(column, 0, b.columns));
    noteDirtyLine(b, index);
    if (!l.dirty()) {
        l.dirty() = 1;
        l.dirtyFirst() = l.dirtyLast() = c;
    } else {
        if (c < l.dirtyFirst()) l.dirtyFirst() = c;
        if (c > l.dirtyLast()) l.dirtyLast() = c;
    }
}

void markWholeLine(const ScreenBuffer& b, int index) {
    if (!validLine(b, index)) return;
    noteDirtyLine(b, index);
    LineRef l = b.line(index);
    l.dirty() = 1;
    l.dirtyFirst() = 0;
    l.dirtyLast() = static_cast<uint8_t>(b.columns - 1);
}

void lineFeed(ScreenBuffer& b) {
    if (b.documentMode) {
        // A document has no scroll region to rotate: the cursor moves down, growing the page.
        if (b.cursorY >= b.lastScreenLine) growDocument(b);
        if (b.cursorY < b.lastScreenLine) ++b.cursorY;
        return;
    }
    normaliseRegion(b);
    int top = b.firstScreenLine + b.scrollTop;
    int bottom = b.firstScreenLine + b.scrollBottom;
    if (b.cursorY < bottom) {
        ++b.cursorY;
        return;
    }
    if (b.scrollTop == 0) {
        // The range runs from the oldest line to the region's bottom: rotate the whole ring by one, then
        // put back the few screen lines below the region.
        int n = b.scrollbackLines;
        b.ringStart = b.ringStart + 1 == n ? 0 : b.ringStart + 1;
        if (bottom < n - 1) rotateLinesUp(b, bottom, n - 1, n - 1 - bottom);
        clearBlock(b.lineBlock(bottom), b.columns);
        if (b.wholeMarkedTo == bottom && b.unmarkedFrom == b.unmarkedTo) {
            // Marked by the line feed before, and moved up one: only the new bottom line is not.
            LineRef l = b.line(bottom);
            l.dirty() = 1;
            l.dirtyFirst() = 0;
            l.dirtyLast() = static_cast<uint8_t>(b.columns - 1);
        } else {
            // Every line of the range moved and is marked. Older scroll-back lines were marked when they
            // passed, except those of the unmarked range, which moved up one with the rest.
            markWholeLines(b, std::max(b.unmarkedFrom - 1, 0), b.unmarkedTo - 2);
            b.unmarkedFrom = b.unmarkedTo = 0;
            markWholeLines(b, std::max(b.firstScreenLine - 1, 0), bottom);
            b.wholeMarkedTo = bottom;
        }
        // The oldest lines are the ones the next scrolls reuse; with a long scroll-back they are far out
        // of cache by now, so start fetching them.
        prefetchBlock(b.lineBlock(std::min(kPrefetchLines, n - 1)), b.columns);
    } else {
        rotateLinesUp(b, top, bottom, 1);
        clearLine(b, bottom);
        for (int i = top; i <= bottom; ++i) markWholeLine(b, i);
    }
}

void scrollRegionUp(ScreenBuffer& b) {
    normaliseRegion(b);
    int top = b.firstScreenLine + b.scrollTop;
    int bottom = b.firstScreenLine + b.scrollBottom;
    rotateLinesUp(b, top, bottom, 1);
    clearLine(b, bottom);
}

void scrollRegionDown(ScreenBuffer& b) {
    normaliseRegion(b);
    int top = b.firstScreenLine + b.scrollTop;
    int bottom = b.firstScreenLine + b.scrollBottom;
    rotateLinesUp(b, top, bottom, bottom - top);
    clearLine(b, top);
    for (int i = top; i <= bottom; ++i) markWholeLine(b, i);
}

void eraseInLine(ScreenBuffer& b, int mode) {
    b.cursorX = std::clamp(b.cursorX, 0, b.columns);
    if (!validLine(b, b.cursorY)) return;
    LineRef l = b.line(b.cursorY);
    int from = 0, to = b.columns; // blank [from, to)
    if (mode == 1) {
        to = b.cursorX;
    } else if (mode == 2) {
        l.terminator() = 0;
    } else {
        from = b.cursorX;
    }
    fillCells(l.chars() + from, ' ', to - from);
    fillCells(l.attrs() + from, kDefaultAttr, to - from);
    noteDirtyLine(b, b.cursorY);
    l.dirty() = 1;
    l.dirtyFirst() = 0;
    l.dirtyLast() = static_cast<uint8_t>(b.columns);
}

namespace {

void eraseDocument(ScreenBuffer& b, int mode) {
    // In a document the page is erased where it stands; nothing is pushed anywhere.
    int cy = std::clamp(b.cursorY, 0, b.lastScreenLine);
    int cx = std::clamp(b.cursorX, 0, b.columns);
    LineRef l = b.line(cy);
    int firstLine = 0, lastLine = b.lastScreenLine;
    if (mode == 0) {
        std::memset(l.chars() + cx, ' ', static_cast<size_t>(b.columns - cx));
        std::memset(l.attrs() + cx, kDefaultAttr, static_cast<size_t>(b.columns - cx));
        firstLine = cy + 1;
        markWholeLine(b, cy);
    } else if (mode == 1) {
        std::memset(l.chars(), ' ', static_cast<size_t>(cx));
        std::memset(l.attrs(), kDefaultAttr, static_cast<size_t>(cx));
        lastLine = cy - 1;
        markWholeLine(b, cy);
    }
    for (int i = firstLine; i <= lastLine; ++i) {
        clearLine(b, i);
        markWholeLine(b, i);
    }
}

} // namespace

void eraseInDisplay(ScreenBuffer& b, int mode) {
    if (b.documentMode) {
        eraseDocument(b, mode);
        return;
    }
    const int n = b.scrollbackLines, r = b.rows;
    b.wholeMarkedTo = -1;
    // Push the page: the old screen becomes the newest R scroll-back lines and the R oldest lines are
    // reused as the new screen.
    b.ringStart = (b.ringStart + r) % n;
    uint8_t* const* const ringEnd = b.ring.data() + n;
    uint8_t* const* slot = b.ring.data() + physical(b, std::max(n - 2 * r, 0));
    for (int i = std::max(n - 2 * r, 0); i < n - r; ++i) {
        clearDirty(LineRef(*slot, b.columns));
        if (++slot == ringEnd) slot = b.ring.data();
    }
    // The pushed page is unmarked now, and so is what was unmarked before, R lines further up.
    b.unmarkedFrom = std::max(b.unmarkedFrom < b.unmarkedTo ? b.unmarkedFrom - r : n - 2 * r, 0);
    b.unmarkedTo = n - r;
    slot = b.ring.data() + physical(b, n - r);
    for (int i = n - r; i < n; ++i) {
        clearBlock(*slot, b.columns);
        if (++slot == ringEnd) slot = b.ring.data();
    }
    markWholeLines(b, n - r, n - 1);
    noteDirtyLine(b, n - r);
    noteDirtyLine(b, n - 1);
    if (n < 2 * r || mode == 2) return;

    const int cy = std::clamp(b.cursorY, b.firstScreenLine, b.lastScreenLine);
    const int cx = std::clamp(b.cursorX, 0, b.columns);
    const size_t block = static_cast<size_t>(lineBlockSize(b.columns));
    LineRef cur = b.line(cy), old = b.line(cy - r);
    if (mode == 1) {
        std::memcpy(cur.chars() + cx, old.chars() + cx, static_cast<size_t>(b.columns - cx));
        std::memcpy(cur.attrs() + cx, old.attrs() + cx, static_cast<size_t>(b.columns - cx));
        for (int i = cy + 1; i <= b.lastScreenLine; ++i) {
            std::memcpy(b.lineBlock(i), b.lineBlock(i - r), block);
            markWholeLine(b, i);
        }
    } else {
        for (int i = b.firstScreenLine; i < cy; ++i) {
            std::memcpy(b.lineBlock(i), b.lineBlock(i - r), block);
            markWholeLine(b, i);
        }
        std::memcpy(cur.chars(), old.chars(), static_cast<size_t>(cx));
        std::memcpy(cur.attrs(), old.attrs(), static_cast<size_t>(cx));
    }
}

void insertLines(ScreenBuffer& b, int count) {
    normaliseRegion(b);
    int n = std::clamp(count, 1, b.rows);
    int bottom = b.firstScreenLine + b.scrollBottom;
    if (b.cursorY > bottom || b.cursorY < b.firstScreenLine) return;
    int len = bottom - b.cursorY + 1;
    n = std::min(n, len);
    // The lines pushed past the bottom come round to the cursor line and are blanked.
    rotateLinesUp(b, b.cursorY, bottom, len - n);
    for (int i = b.cursorY; i < b.cursorY + n; ++i) clearLine(b, i);
    for (int i = b.cursorY; i <= bottom; ++i) markWholeLine(b, i);
}

void deleteLines(ScreenBuffer& b, int count) {
    if (b.cursorY < b.firstScreenLine || b.cursorY > b.lastScreenLine) return;
    int n = std::clamp(count, 1, b.lastScreenLine - b.cursorY + 1);
    rotateLinesUp(b, b.cursorY, b.lastScreenLine, n);
    for (int i = b.lastScreenLine - n + 1; i <= b.lastScreenLine; ++i) clearLine(b, i);
    for (int i = b.cursorY; i <= b.lastScreenLine; ++i) markWholeLine(b, i);
}

void insertChars(ScreenBuffer& b, int count) {
    if (!validLine(b, b.cursorY)) return;
    int x = std::clamp(b.cursorX, 0, b.columns);
    int n = std::min(std::max(count, 1), b.columns - x);
    LineRef l = b.line(b.cursorY);
    if (n > 0) {
        size_t moved = static_cast<size_t>(b.columns - x - n);
        std::memmove(l.chars() + x + n, l.chars() + x, moved);
        std::memmove(l.attrs() + x + n, l.attrs() + x, moved);
        std::memset(l.chars() + x, ' ', static_cast<size_t>(n));
        std::memset(l.attrs() + x, kDefaultAttr, static_cast<size_t>(n));
    }
    markDirty(b, b.cursorY, 0);
    markDirty(b, b.cursorY, b.columns);
}

void deleteChars(ScreenBuffer& b, int count) {
    b.cursorX = std::clamp(b.cursorX, 0, b.columns);
    if (!validLine(b, b.cursorY)) return;
    int x = b.cursorX;
    markDirty(b, b.cursorY, x);
    int n = std::min(std::max(count, 1), b.columns - x);
    LineRef l = b.line(b.cursorY);
    if (n > 0) {
        size_t moved = static_cast<size_t>(b.columns - x - n);
        std::memmove(l.chars() + x, l.chars() + x + n, moved);
        std::memmove(l.attrs() + x, l.attrs() + x + n, moved);
        std::memset(l.chars() + b.columns - n, ' ', static_cast<size_t>(n));
        std::memset(l.attrs() + b.columns - n, kDefaultAttr, static_cast<size_t>(n));
    }
    l.terminator() = 0;
    markDirty(b, b.cursorY, b.columns);
}

void resizeBuffer(ScreenBuffer& b, int lineCount, int columns, int rows) {
    rows = std::clamp(rows, 1, kMaxBufferLines);
    columns = std::clamp(columns, 1, 255);
    // Never fewer lines than rows: the screen must lie inside the buffer.
    const int n = std::clamp(lineCount, rows, kMaxBufferLines);
    const int oldN = b.scrollbackLines, oldC = b.columns;
    b.rows = rows;
    b.scrollBottom = rows - 1;

    if (columns == oldC && n >= oldN && b.ringStart == 0) {
        // Same width, growing (document growth): every block stays where it is; the pointer array grows
        // geometrically and the new lines come from the spare blocks.
        if (b.ring.capacity() < static_cast<size_t>(n))
            b.ring.reserve(std::min(std::max(static_cast<size_t>(n), 2 * b.ring.capacity()),
                                    static_cast<size_t>(kMaxBufferLines)));
        b.ring.resize(static_cast<size_t>(n), nullptr);
        for (int i = oldN; i < n; ++i) {
            if (b.spareCount == 0) {
                const int batch = std::clamp(std::max(n - i, oldN), 1, kMaxBufferLines - i);
                b.chunks.push_back(allocateBlocks(batch, columns));
                b.spareBlocks = b.chunks.back().get();
                b.spareCount = batch;
            }
            uint8_t* p = b.spareBlocks;
            b.spareBlocks += lineBlockSize(columns);
            --b.spareCount;
            b.ring[static_cast<size_t>(i)] = p;
            clearBlock(p, columns);
        }
    } else {
        // Re-lay every kept line into one new batch of the new width. Only a width change re-lays the
        // line itself; otherwise the block moves as it is, marks and terminator included.
        std::vector<uint8_t*> lines(static_cast<size_t>(n), nullptr);
        const int kept = std::min(n, oldN);
        auto chunk = allocateBlocks(n, columns);
        uint8_t* p = chunk.get();
        const int common = std::min(oldC, columns);
        for (int i = 0; i < n; ++i, p += lineBlockSize(columns)) {
            lines[static_cast<size_t>(i)] = p;
            if (i < kept && columns == oldC) {
                std::memcpy(p, b.lineBlock(i), static_cast<size_t>(lineBlockSize(columns)));
                continue;
            }
            clearBlock(p, columns);
            if (i >= kept) continue;
            LineRef from(b.lineBlock(i), oldC), to(p, columns);
            std::memcpy(to.chars(), from.chars(), static_cast<size_t>(common));
            std::memcpy(to.attrs(), from.attrs(), static_cast<size_t>(common));
            std::memcpy(to.attrs() + columns, from.attrs() + oldC, 4);
        }
        b.chunks.clear();
        b.chunks.push_back(std::move(chunk));
        b.spareBlocks = nullptr;
        b.spareCount = 0;
        b.ring = std::move(lines);
        b.ringStart = 0;
        // Kept marks are not tracked through a re-lay: the next refresh looks at every line.
        noteDirtyLine(b, 0);
        noteDirtyLine(b, n - 1);
    }

    b.columns = columns;
    b.scrollbackLines = n;
    b.lastScreenLine = n - 1;
    b.firstScreenLine = b.documentMode ? 0 : n - rows;
    // The kept marks are not tracked through a resize: treat the whole scroll-back as unmarked.
    b.unmarkedFrom = 0;
    b.unmarkedTo = b.firstScreenLine;
    b.wholeMarkedTo = -1;
    if (b.documentMode)
        b.viewTop = std::clamp(b.viewTop, 0, n - rows);
    else if (b.viewTop > b.firstScreenLine)
        b.viewTop = b.firstScreenLine;
    if (b.cursorY >= n) {
        b.viewTop = n - rows;
        b.cursorY = n - 1;
    }
    clampCursorAndRegion(b);
}

void growDocument(ScreenBuffer& b) {
    if (b.scrollbackLines >= kMaxBufferLines) return;
    resizeBuffer(b, b.scrollbackLines + b.rows, b.columns, b.rows);
}

bool isDbcsLead(const uint8_t* chars, int columns, int column) {
    if (column < 0 || column >= columns) return false;
    int i = 0;
    while (i < column) i += (chars[i] == 0 || chars[i] >= 0x7F) ? 2 : 1;
    return i == column && (chars[column] == 0 || chars[column] >= 0x7F);
}

void clampCursorAndRegion(ScreenBuffer& b) {
    b.cursorX = std::clamp(b.cursorX, 0, b.columns);
    b.cursorY = std::clamp(b.cursorY, b.firstScreenLine, b.lastScreenLine);
    b.savedX = std::clamp(b.savedX, 0, b.columns);
    b.savedY = std::clamp(b.savedY, b.firstScreenLine, b.lastScreenLine);
    normaliseRegion(b);
}

} // namespace velmo
