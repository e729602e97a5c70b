// Painting the client area of the terminal view from the current connection's buffer: the rows with
// their colours, blinking, selection and two-cell characters, the link underlines, the margins and the
// frame of a hovered list item and the tint of the find's matches.
// Works on any QPainter (the widget, an off-screen image, a benchmark).
#pragma once

#include "sites/options.h"
#include "term/buffer_search.h"
#include "term/term_connection.h"
#include "view/link_hooks.h"
#include "view/screen_font.h"
#include "view/view_metrics.h"

#include <QGlyphRun>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <vector>

class QPainter;

namespace velmo {

// The prepared picture behind the text; the pixel behind client point p is image(p + origin).
struct BackgroundPicture {
    const QImage* image = nullptr;
    QPoint origin;
};

// Work arrays reused between paints, so painting allocates nothing once they have grown.
struct PaintScratch {
    std::vector<uint8_t> cellKind;             // per column of the line being drawn
    std::vector<std::pair<int, int>> rowSpans; // columns to draw per visible row
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    QGlyphRun run;
    std::vector<char> linkText;
    // Pens of the colour table and its complements, rebuilt when the table changes.
    QPen pens[2][kColorTableSize];
    uint32_t penTable[kColorTableSize] = {};
    bool pensReady = false;
};

struct PaintInput {
    const AppOptions* options = nullptr;
    const TermConnection* connection = nullptr; // null: no tab open
    ViewMetrics metrics;
    ScreenFont* font = nullptr;
    bool blinkPhase = true;
    BackgroundPicture picture;
    const LinkHooks* links = nullptr;
    QSize client;
    PaintScratch* scratch = nullptr;
    int hoverRow = -1; // visible row framed while the pointer is over a list item; -1: none
    // Matches of the find, in buffer order, tinted over the text; null: none.
    const std::vector<BufferMatch>* findMatches = nullptr;
};

// Colour table entries (0x00BBGGRR) as Qt colours.
QRgb colorOf(uint32_t tableEntry);

// Paints the parts of the client area that `region` covers (and nothing outside it).
void paintTerminal(QPainter& p, const PaintInput& in, const QRegion& region);

// The column and row span of a client rectangle, clamped into the grid; false when it misses the grid.
bool cellSpanOf(const ViewMetrics& m, int columns, int rows, const QRect& r, int& firstColumn,
                int& lastColumn, int& firstRow, int& lastRow);

} // namespace velmo
