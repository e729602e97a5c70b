/*
 * Paints the visible part of a connection's screen buffer, limited to the region that needs it.
 * paintTerminal prepares colours and pens, reduces the region to one column span per row and calls
 * drawRow, which marks single and double-byte cells and draws by runs or by characters. Both ways
 * end in drawSegment, which fills the background and then collects glyphs for flushGlyphs. The
 * buffers in PaintScratch are reused between paints and must be sized before the first row is
 * drawn. The hover frame and find matches go over the finished rows, and the margins are filled
 * last.
 */
#include "view/terminal_painter.h"

#include "term/screen_buffer.h"
#include "term/selection.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstring>

namespace velmo {
namespace {

// A lead cell in the last column has no trail cell after it; the drawing code then treats it as a
// single cell.
enum CellKind : uint8_t { kSingleCell = 0, kLeadCell = 1, kTrailCell = 2 };

// Rounds down for negative values too, where plain division rounds towards zero: -1 / 8 is 0, but
// floorDiv(-1, 8) is -1. A pixel in the left margin thus falls in column -1 and not in column 0.
// The divisor must be positive.
int floorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// What one paint shares between its lines.
struct PaintContext {
    // The context holds references, so it may not outlive the paintTerminal call that built it.
    QPainter& p;
    const PaintInput& in;
    ScreenFont& font;
    PaintScratch& scratch;
    QColor colors[2][kColorTableSize]; // [selected][index]
    bool picture = false;
    OrderedSelection selection;
    int columns = 0;
    TextEncoding encoding = kDefaultTextEncoding; // the connection's: which glyph cache pairs use
};

// The line being drawn.
struct LineContext {
    // chars and attrs point into the buffer and kind into the shared scratch array, which the next
    // row overwrites; none may be kept beyond the row.
    const uint8_t* chars = nullptr;
    const uint8_t* attrs = nullptr;
    const uint8_t* kind = nullptr;
    ColumnRange selected;
    int y = 0;
    int spanBegin = 0, spanEnd = 0; // cells that must be drawn
};

// The end column is exclusive, so columns 2 to 5 give a width of three cells.
QRect cellsRect(const PaintContext& c, const LineContext& l, int begin, int end) {
    const ViewMetrics& m = c.in.metrics;
    return QRect(m.leftMargin + begin * m.cellWidth, l.y, (end - begin) * m.cellWidth, m.cellHeight);
}

// The source is the target rectangle moved by the picture's origin, so a viewport pixel shows the
// same picture pixel however the repaint is divided, and partial repaints join without a seam.
void drawPicture(QPainter& p, const BackgroundPicture& pic, const QRect& r, bool inverted) {
    const QRect source = r.translated(pic.origin);
    // Where the picture does not reach, solid black shows, or white for selected cells.
    if (!pic.image->rect().contains(source)) p.fillRect(r, inverted ? Qt::white : Qt::black);
    // This mode writes the inverse of the picture. It has to be set back, or whatever is painted
    // next would be inverted too.
    if (inverted) p.setCompositionMode(QPainter::RasterOp_NotSource);
    p.drawImage(r.topLeft(), *pic.image, source);
    if (inverted) p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The background index lies above the low four bits, and the text colour is in those bits: 0x07 is
// colour 7 on background 0. Only background 0 lets the picture through; other backgrounds cover
// it.
void fillCells(PaintContext& c, const QRect& r, uint8_t attr, bool selected) {
    const int background = (attr & kAttrBackgroundMask) >> 4;
    if (c.picture && background == 0) {
        drawPicture(c.p, c.in.picture, r, selected);
        return;
    }
    c.p.fillRect(r, c.colors[selected][background]);
}

// Blinking text disappears in the off phase, but as long as anything is selected all of it stays
// visible. Only the characters are left out; the background is filled either way.
bool textShown(const PaintContext& c, uint8_t attr) {
    return !(attr & kAttrBlink) || c.in.blinkPhase || !c.selection.empty;
}

// Draws the collected glyphs as one run and empties the lists. setRawData does not copy the
// arrays, so they may be cleared only after the drawing call.
void flushGlyphs(PaintContext& c, int face, float scale) {
    PaintScratch& s = c.scratch;
    if (s.glyphs.empty()) return;
    s.run.setRawFont(c.font.faces[static_cast<size_t>(face)]);
    s.run.setRawData(s.glyphs.data(), s.positions.data(), static_cast<int>(s.glyphs.size()));
    // The transform also scales the positions, so drawCharacters has divided them by the scale: x
    // 100 at scale 0.5 is stored as 200 and lands on 100 again, with the glyph at half width.
    if (scale != 1.0f) {
        const QTransform saved = c.p.transform();
        c.p.setTransform(QTransform::fromScale(scale, 1), true);
        c.p.drawGlyphRun(QPointF(0, 0), s.run);
        c.p.setTransform(saved);
    } else {
        c.p.drawGlyphRun(QPointF(0, 0), s.run);
    }
    s.glyphs.clear();
    s.positions.clear();
}

// The edges are given in eighths of the cell, and the added 4 rounds to the nearest pixel. In a
// cell 9 pixels wide, edge 4 gives (36 + 4) / 8 = 5. A left half ends there and a right half
// begins there, so neighbouring shapes meet without gap or overlap.
void drawBlock(PaintContext& c, const BlockShape& b, int x, int y, int width, const QColor& color) {
    const int height = c.in.metrics.cellHeight;
    const int x0 = x + (width * b.left + 4) / 8, x1 = x + (width * b.right + 4) / 8;
    const int y0 = y + (height * b.top + 4) / 8, y1 = y + (height * b.bottom + 4) / 8;
    QColor fill = color;
    if (b.alpha != 255) fill.setAlpha(b.alpha);
    c.p.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), fill);
}

// Glyphs of the characters starting in columns [from, to), each placed in its own cells.
void drawCharacters(PaintContext& c, const LineContext& l, int from, int to, bool selected, int index) {
    const QColor& color = c.colors[selected][index];
    const ViewMetrics& m = c.in.metrics;
    PaintScratch& s = c.scratch;
    const float baseline = static_cast<float>(l.y + c.font.ascent);
    // No glyphs are waiting while face is -1. Glyphs gather as long as face and scale stay the
    // same, because one run has a single font and a single transform.
    int face = -1;
    float scale = 1.0f;
    c.p.setPen(c.scratch.pens[selected][index]);
    for (int col = from; col < to;) {
        const bool pair = l.kind[col] == kLeadCell && col + 1 < c.columns;
        const GlyphSlot& slot = pair ? pairSlot(c.font, c.encoding, l.chars[col], l.chars[col + 1])
                                     : singleSlot(c.font, l.chars[col]);
        const int x = m.leftMargin + col * m.cellWidth;
        const int cells = pair ? 2 : 1;
        // Advanced before the two continue statements below, which would otherwise repeat the same
        // column forever.
        col += cells;
        if (slot.isBlock) {
            drawBlock(c, slot.block, x, l.y, cells * m.cellWidth, color);
            continue;
        }
        // A character without a glyph leaves only its background.
        if (slot.face == kNoFace) continue;
        if (slot.face != face || slot.scaleX != scale) {
            if (face >= 0) flushGlyphs(c, face, scale);
            face = slot.face;
            scale = slot.scaleX;
        }
        s.glyphs.push_back(slot.glyph);
        s.positions.emplace_back((static_cast<float>(x) + slot.xOffset) / scale, baseline);
    }
    // The last batch has no change of face after it to flush it.
    if (face >= 0) flushGlyphs(c, face, scale);
}

// Cells [cellBegin, cellEnd) in the colours of (attr, selected) with the characters that start in
// [charBegin, charEnd); clipped to those cells when `clip`, so that half of a character can show.
void drawSegment(PaintContext& c, const LineContext& l, int cellBegin, int cellEnd, int charBegin,
                 int charEnd, uint8_t attr, bool selected, bool clip) {
    // A segment that touches the span is drawn whole; the clip region set in paintTerminal cuts
    // off the excess.
    if (cellEnd <= l.spanBegin || cellBegin >= l.spanEnd) return;
    const QRect r = cellsRect(c, l, cellBegin, cellEnd);
    if (clip) {
        c.p.save();
        c.p.setClipRect(r, Qt::IntersectClip);
    }
    // The background must come first, as it covers everything in the segment's cells.
    fillCells(c, r, attr, selected);
    if (textShown(c, attr)) drawCharacters(c, l, charBegin, charEnd, selected, attr & 0x0F);
    if (clip) c.p.restore();
}

// One text call per run of equal attribute and selection; a character split between two runs is drawn
// in the second half's colours first, then the run clipped to its own cells.
void drawLineInRuns(PaintContext& c, const LineContext& l) {
    const int columns = c.columns;
    for (int col = 0; col < columns;) {
        const uint8_t attr = l.attrs[col];
        const bool selected = l.selected.contains(col);
        int end = col + 1;
        while (end < columns && l.attrs[end] == attr && l.selected.contains(end) == selected) ++end;
        // Take a pair in columns 4 and 5 with different attributes. The run ends at 5 with a lead
        // cell in column 4, so the whole character is drawn in column 5's colours, and then the
        // run up to column 5 is drawn over its left half, clipped. The next run starts at 6, so no
        // run begins on a trail cell.
        if (l.kind[end - 1] == kLeadCell && end < columns) {
            drawSegment(c, l, end - 1, end + 1, end - 1, end, l.attrs[end], l.selected.contains(end), false);
            drawSegment(c, l, col, end, col, end, attr, selected, true);
            col = end + 1;
        } else {
            drawSegment(c, l, col, end, col, end, attr, selected, false);
            col = end;
        }
    }
}

// Gives each character its own segment. The character range is only col to col + 1 even for a
// pair, since it counts the columns where characters start.
void drawLineByCharacter(PaintContext& c, const LineContext& l) {
    const int columns = c.columns;
    for (int col = 0; col < columns;) {
        const bool pair = l.kind[col] == kLeadCell && col + 1 < columns;
        const bool selected = l.selected.contains(col);
        // The two halves differ in attribute or selection: the whole pair is drawn in the second
        // half's colours, then the first cell again in its own, clipped to that cell.
        if (pair && (l.attrs[col] != l.attrs[col + 1] || selected != l.selected.contains(col + 1))) {
            drawSegment(c, l, col, col + 2, col, col + 1, l.attrs[col + 1], l.selected.contains(col + 1),
                        false);
            drawSegment(c, l, col, col + 1, col, col + 1, l.attrs[col], selected, true);
        } else {
            drawSegment(c, l, col, col + (pair ? 2 : 1), col, col + 1, l.attrs[col], selected, false);
        }
        col += pair ? 2 : 1;
    }
}

void drawUnderlines(PaintContext& c, const LineContext& l) {
    const LinkHooks* links = c.in.links;
    if (!links || !links->findLink || !links->linkTypeOf) return;
    const std::vector<LinkType>& types = c.in.options->linkTypes.rows;
    const ViewMetrics& m = c.in.metrics;
    std::vector<char>& text = c.scratch.linkText;
    // findLink gets a pointer without a length, so the line is copied and ended with a zero. That
    // is why paintTerminal makes the buffer one longer than the column count.
    std::memcpy(text.data(), l.chars, static_cast<size_t>(c.columns));
    text[static_cast<size_t>(c.columns)] = 0;
    for (int offset = 0; offset < c.columns;) {
        const std::optional<FoundLink> found = links->findLink(text.data() + offset);
        // A length of zero or less must end the loop, because the offset would not move on.
        if (!found || found->length <= 0 || found->start < 0) break;
        // The start counts from the offset: a search from column 20 that finds a link at 5 with
        // length 12 underlines columns 25 to 36 and goes on at 37.
        const int start = offset + found->start;
        if (start >= c.columns) break;
        const int length = std::min(found->length, c.columns - start);
        const int row = links->linkTypeOf(std::string_view(text.data() + start, static_cast<size_t>(length)));
        // A text that matches no row of the link types gets no underline, but the search still
        // continues behind it.
        if (row >= 0 && static_cast<size_t>(row) < types.size())
            c.p.fillRect(
                QRect(m.leftMargin + start * m.cellWidth, l.y + m.cellHeight - 1, length * m.cellWidth, 1),
                QColor(colorOf(types[static_cast<size_t>(row)].underlineColor)));
        offset = start + length;
    }
}

void drawRow(PaintContext& c, const TermConnection& conn, int row, int spanBegin, int spanEnd) {
    const ScreenBuffer& b = conn.screen;
    const ViewMetrics& m = c.in.metrics;
    LineContext l;
    l.y = m.topMargin + row * m.cellHeight;
    l.spanBegin = spanBegin;
    l.spanEnd = spanEnd;
    // Added in 64 bits, so that viewTop plus row cannot overflow. A row outside the buffer is
    // filled with background 0.
    const int64_t shown = int64_t{b.viewTop} + row;
    if (shown < 0 || shown >= b.scrollbackLines || static_cast<size_t>(shown) >= b.ring.size()) {
        fillCells(c, cellsRect(c, l, spanBegin, spanEnd), 0, false);
        return;
    }
    const int index = static_cast<int>(shown);
    const LineRef line = b.line(index);
    l.chars = line.chars();
    l.attrs = line.attrs();
    uint8_t* kind = c.scratch.cellKind.data();
    // The scan has to begin at column 0 even when the span starts later, since a byte's role
    // depends on those before it. The bytes 0x41, 0xA4, 0x40 become single, lead and trail, though
    // 0x40 alone would be a single cell.
    for (int i = 0; i < c.columns;) {
        const uint8_t ch = l.chars[i];
        if (ch == 0 || ch >= 0x7F) {
            kind[i] = kLeadCell;
            if (i + 1 < c.columns) kind[i + 1] = kTrailCell;
            // May step one past the column count after a lead in the last column, which simply
            // ends the loop.
            i += 2;
        } else {
            kind[i++] = kSingleCell;
        }
    }
    l.kind = kind;
    l.selected = selectedColumns(c.selection, index, c.columns);
    if (c.in.options->fastDrawing)
        drawLineInRuns(c, l);
    else
        drawLineByCharacter(c, l);
    // Underlines come after the text, because the background fills of the segments would erase
    // them.
    if (c.in.options->underlineLinks && line.hasLink()) drawUnderlines(c, l);
}

void fillBackground(PaintContext& c, const QRect& r) {
    // The margin rectangles have a negative or zero size when the text area reaches past the
    // client area; they are dropped here.
    if (r.isEmpty()) return;
    if (c.picture)
        drawPicture(c.p, c.in.picture, r, false);
    else
        c.p.fillRect(r, c.colors[0][0]);
}

// Drawn over the text, never into the buffer: the row's outline in a light, half-transparent grey.
void drawHoverFrame(QPainter& p, const ViewMetrics& m, int columns, int row) {
    const QRect cells(m.leftMargin, m.topMargin + row * m.cellHeight, columns * m.cellWidth, m.cellHeight);
    p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0, 0xA0), 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline is drawn one pixel wider and higher than its rectangle, so the rectangle
    // is reduced to stay inside the row.
    p.drawRect(cells.adjusted(0, 0, -1, -1));
}

// Drawn over the text like the hover frame: a half-transparent yellow over every match on the rows shown.
void drawFindMatches(QPainter& p, const ViewMetrics& m, const ScreenBuffer& b,
                     const std::vector<BufferMatch>& matches) {
    const QColor tint(0xFF, 0xD8, 0x00, 0x78);
    // Starts at the first match on or below the top row, so no row is negative, and stops at the
    // first one below the view. Both need the matches in line order.
    for (size_t i = matchAtOrAfter(matches, b.viewTop, 0); i < matches.size(); ++i) {
        const BufferMatch& match = matches[i];
        const int row = match.line - b.viewTop;
        if (row >= b.rows) break;
        p.fillRect(QRect(m.leftMargin + match.start * m.cellWidth, m.topMargin + row * m.cellHeight,
                         (match.end - match.start) * m.cellWidth, m.cellHeight),
                   tint);
    }
}

} // namespace

// The lowest byte of an entry is red, then green, then blue: 0x0000FF gives pure red.
QRgb colorOf(uint32_t entry) {
    return qRgb(static_cast<int>(entry & 0xFF), static_cast<int>((entry >> 8) & 0xFF),
                static_cast<int>((entry >> 16) & 0xFF));
}

// Turns a pixel rectangle into the cells it touches, with both ends inclusive. With no margin and
// cells 8 pixels wide, pixels 10 to 25 give columns 1 to 3. The results may be used only when it
// returns true.
bool cellSpanOf(const ViewMetrics& m, int columns, int rows, const QRect& r, int& firstColumn,
                int& lastColumn, int& firstRow, int& lastRow) {
    if (columns <= 0 || rows <= 0 || m.cellWidth <= 0 || m.cellHeight <= 0 || r.isEmpty()) return false;
    firstColumn = floorDiv(r.left() - m.leftMargin, m.cellWidth);
    lastColumn = floorDiv(r.right() - m.leftMargin, m.cellWidth);
    firstRow = floorDiv(r.top() - m.topMargin, m.cellHeight);
    lastRow = floorDiv(r.bottom() - m.topMargin, m.cellHeight);
    // Checked before the limits are applied: a rectangle wholly in the margin would otherwise be
    // moved onto the first or last column.
    if (lastColumn < 0 || firstColumn >= columns || lastRow < 0 || firstRow >= rows) return false;
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, columns - 1);
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, rows - 1);
    return true;
}

void paintTerminal(QPainter& p, const PaintInput& in, const QRegion& region) {
    if (!in.options || !in.font || !in.scratch || region.isEmpty()) return;
    PaintContext c{p, in, *in.font, *in.scratch, {}, false, {}, 0};
    PaintScratch& s = *in.scratch;
    // The pens stay in the scratch data and are rebuilt only when the colour table differs from
    // the copy saved with them.
    const bool newPens =
        !s.pensReady || std::memcmp(s.penTable, in.options->colorTable, sizeof s.penTable) != 0;
    for (int i = 0; i < kColorTableSize; ++i) {
        c.colors[0][i] = QColor(colorOf(in.options->colorTable[i]));
        // Selected cells use the inverted colour; the mask keeps the 24 colour bits, so 0x0000FF
        // becomes 0xFFFF00.
        c.colors[1][i] = QColor(colorOf(~in.options->colorTable[i] & 0xFFFFFF));
        if (newPens) {
            s.pens[0][i] = QPen(c.colors[0][i]);
            s.pens[1][i] = QPen(c.colors[1][i]);
        }
    }
    if (newPens) {
        std::memcpy(s.penTable, in.options->colorTable, sizeof s.penTable);
        s.pensReady = true;
    }
    c.picture = usableBackgroundMode(*in.options) != 0 && in.picture.image && !in.picture.image->isNull();
    p.save();
    p.setClipRegion(region, Qt::IntersectClip);
    const QRect client(QPoint(0, 0), in.client);
    const TermConnection* conn = in.connection;
    // Without a buffer the whole client area becomes background, and the painter is restored
    // before the early return.
    if (!conn || conn->screen.ring.empty()) {
        fillBackground(c, client);
        p.restore();
        return;
    }
    const ScreenBuffer& b = conn->screen;
    const ViewMetrics& m = in.metrics;
    const int columns = std::max(b.columns, 0), rows = std::max(b.rows, 0);
    c.columns = columns;
    c.encoding = conn->settings.encoding;
    c.selection = orderSelection(*conn);

    // The buffers only grow, so a later paint of the same width allocates nothing here.
    if (s.cellKind.size() < static_cast<size_t>(columns) + 1)
        s.cellKind.resize(static_cast<size_t>(columns) + 1);
    if (s.linkText.size() < static_cast<size_t>(columns) + 1)
        s.linkText.resize(static_cast<size_t>(columns) + 1);
    s.glyphs.reserve(static_cast<size_t>(columns));
    s.positions.reserve(static_cast<size_t>(columns));
    // The span from INT_MAX to -1 stands for an untouched row: its end lies before its start, so
    // the row is skipped, and the first rectangle replaces both values.
    s.rowSpans.assign(static_cast<size_t>(rows), {INT_MAX, -1});
    for (const QRect& r : region) {
        int c0, c1, r0, r1;
        if (!cellSpanOf(m, columns, rows, r, c0, c1, r0, r1)) continue;
        for (int row = r0; row <= r1; ++row) {
            // Rectangles over columns 2 to 5 and 40 to 42 of one row merge into 2 to 42. The cells
            // between are processed too, but the clip region keeps their pixels unchanged.
            auto& span = s.rowSpans[static_cast<size_t>(row)];
            span.first = std::min(span.first, c0);
            span.second = std::max(span.second, c1);
        }
    }
    for (int row = 0; row < rows; ++row) {
        const auto& span = s.rowSpans[static_cast<size_t>(row)];
        // The last column is inclusive in the span and exclusive for drawRow, hence the added one.
        if (span.second >= span.first) drawRow(c, *conn, row, span.first, span.second + 1);
    }
    // The frame and the match tint are half-transparent. They do not build up over repeated
    // paints, because the rows below were just redrawn and the clip covers the same pixels.
    if (in.hoverRow >= 0 && in.hoverRow < rows) drawHoverFrame(p, m, columns, in.hoverRow);
    if (in.findMatches) drawFindMatches(p, m, b, *in.findMatches);

    // Four strips surround the text: the top and bottom ones take the full width, the side ones
    // only the height of the rows, so no corner is filled twice.
    const int textTop = m.topMargin, textBottom = m.topMargin + rows * m.cellHeight;
    const int textLeft = m.leftMargin, textRight = m.leftMargin + columns * m.cellWidth;
    fillBackground(c, QRect(0, 0, client.width(), textTop));
    fillBackground(c, QRect(0, textBottom, client.width(), client.height() - textBottom));
    fillBackground(c, QRect(0, textTop, textLeft, textBottom - textTop));
    fillBackground(c, QRect(textRight, textTop, client.width() - textRight, textBottom - textTop));
    p.restore();
}

} // namespace velmo
