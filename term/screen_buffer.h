// The terminal screen and its scroll-back: one array of equally wide lines, the screen being the last
// `rows` of them. Scrolling moves line pointers; the pointer array is a ring, so scrolling the whole
// buffer by k lines costs O(k), not O(scrollbackLines).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace velmo {

inline constexpr uint8_t kDefaultAttr = 7; // light grey on black
inline constexpr int kMaxBufferLines = 32767;

// Attribute byte: bits 0-2 foreground, bit 3 bright, bits 4-6 background, bit 7 blink.
inline constexpr uint8_t kAttrForegroundMask = 0x07;
inline constexpr uint8_t kAttrBright = 0x08;
inline constexpr uint8_t kAttrBackgroundMask = 0x70;
inline constexpr uint8_t kAttrBlink = 0x80;

// Bytes of one line's block for `columns` cells.
constexpr int lineBlockSize(int columns) {
    return 2 * columns + 10;
}

// Every line's block is followed by at least this many bytes of the same allocation (the next block, or
// padding after the last), so that a 16-byte load and store at any cell stays inside it.
inline constexpr int kLineBlockSlack = 16;

// One line's raw block, laid out as
//   chars[columns] terminator reserved dirtyLast dirtyFirst dirty attrs[columns] reserved hasLink reserved[3]
// so `chars` reads as a NUL-terminated string once the refresh step has zeroed the terminator.
class LineRef {
public:
    LineRef(uint8_t* block, int columns) : p_(block), c_(columns) {}
    uint8_t* block() const { return p_; }
    int columns() const { return c_; }
    uint8_t* chars() const { return p_; }
    uint8_t* attrs() const { return p_ + c_ + 5; }
    uint8_t& terminator() const { return p_[c_]; }
    uint8_t& dirtyLast() const { return p_[c_ + 2]; }
    uint8_t& dirtyFirst() const { return p_[c_ + 3]; }
    uint8_t& dirty() const { return p_[c_ + 4]; }
    uint8_t& hasLink() const { return p_[2 * c_ + 6]; }

private:
    uint8_t* p_;
    int c_;
};

struct ScreenBuffer {
    // Geometry. The connection mirrors these into its SiteSettings after every resize.
    int scrollbackLines = 72; // total lines, screen included
    int columns = 80;
    int rows = 24;
    bool documentMode = false; // the whole buffer is one page (ANSI editor)

    int firstScreenLine = 0;
    int lastScreenLine = 0;
    int cursorX = 0;
    int cursorY = 0; // absolute line index
    int scrollTop = 0;
    int scrollBottom = 23;
    int savedX = 0;
    int savedY = 0;
    uint8_t savedAttr = kDefaultAttr;
    uint8_t attr = kDefaultAttr;
    uint8_t reverseVideo = 0;
    bool insertMode = true;
    int viewTop = 0;

    // Line `index` (0 = oldest). `index` must be within 0 .. scrollbackLines - 1.
    LineRef line(int index) const { return LineRef(lineBlock(index), columns); }
    uint8_t* lineBlock(int index) const {
        int i = ringStart + index;
        if (i >= scrollbackLines) i -= scrollbackLines;
        return ring[static_cast<size_t>(i)];
    }
    // Exchanges the blocks at two line indexes.
    void swapLines(int a, int b);

    // Storage: `ring` holds one pointer per line; logical index i lives at ring[(ringStart + i) % N].
    std::vector<uint8_t*> ring;
    int ringStart = 0;
    // A full-screen line feed marks every line it moves, scroll-back included. Scroll-back lines
    // outside unmarkedFrom .. unmarkedTo - 1 carry that whole-line mark already, so only this range
    // (lines not marked since the buffer was laid out or since a page push) needs marking.
    int unmarkedFrom = 0, unmarkedTo = 0;
    // After a full-screen line feed every line from the one above the screen down to this one carries a
    // whole-line mark, until a refresh or a clear takes marks away; till then the next full-screen line
    // feeds mark only the line they bring in. -1: not known.
    int wholeMarkedTo = -1;
    std::vector<std::unique_ptr<uint8_t[]>> chunks; // line blocks, allocated a batch at a time
    // Blocks of the newest chunk not yet in use: a growing document takes its new lines from here, and a
    // new chunk is as large as the document, so growing to N lines allocates O(log N) times.
    uint8_t* spareBlocks = nullptr;
    int spareCount = 0;
    // Every line marked since the last refresh lies in dirtyLinesFrom .. dirtyLinesTo (none when From >
    // To), so a document's refresh walks only what changed, not the whole document.
    mutable int dirtyLinesFrom = kMaxBufferLines;
    mutable int dirtyLinesTo = -1;
};

inline void noteDirtyLine(const ScreenBuffer& b, int index) {
    if (index < b.dirtyLinesFrom) b.dirtyLinesFrom = index;
    if (index > b.dirtyLinesTo) b.dirtyLinesTo = index;
}
inline void forgetDirtyLines(const ScreenBuffer& b) {
    b.dirtyLinesFrom = kMaxBufferLines;
    b.dirtyLinesTo = -1;
}

// Creates all lines. Uses scrollbackLines, columns, rows and documentMode as set by the caller
// (raised or clamped into their ranges first).
void allocateBuffer(ScreenBuffer& b);
void resizeBuffer(ScreenBuffer& b, int lineCount, int columns, int rows);

void clearLine(ScreenBuffer& b, int index);
bool isBlankLine(const ScreenBuffer& b, int index);
// Column one past the last non-blank cell of the line (0 when blank). Callers that move the cursor
// there update the caret themselves.
int textEndColumn(const ScreenBuffer& b, int index);
void markDirty(const ScreenBuffer& b, int index, int column);
void markWholeLine(const ScreenBuffer& b, int index);

void lineFeed(ScreenBuffer& b);
// ESC D: sets no dirty ranges; the caller invalidates the whole view.
void scrollRegionUp(ScreenBuffer& b);
void scrollRegionDown(ScreenBuffer& b);
void eraseInLine(ScreenBuffer& b, int mode);
void eraseInDisplay(ScreenBuffer& b, int mode);
void insertLines(ScreenBuffer& b, int count);
void deleteLines(ScreenBuffer& b, int count);
void insertChars(ScreenBuffer& b, int count);
void deleteChars(ScreenBuffer& b, int count);
void growDocument(ScreenBuffer& b);

// Walking from column 0, a byte of 0 or of 0x7F and above starts a two-byte character. True when
// `column` is such a first byte. Never reads past `columns`.
bool isDbcsLead(const uint8_t* chars, int columns, int column);

// Clamps the cursor, saved cursor and scroll region onto the screen (after resizes and restores).
void clampCursorAndRegion(ScreenBuffer& b);

} // namespace velmo
