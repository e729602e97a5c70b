// A small screen painted by the view's painter, and pixel helpers: write cells with attributes, paint
// into an image, then ask which colours a cell's pixels hold.
#pragma once

#include "sites/options.h"
#include "term/screen_buffer.h"
#include "term/term_connection.h"
#include "view/screen_font.h"
#include "view/terminal_painter.h"

#include <QImage>
#include <QPainter>
#include <cstring>
#include <string_view>

namespace velmo::test {

// "█" in Big5: drawn as a rectangle filling its two cells in the foreground colour, so colour checks
// need no antialiasing tolerance.
inline constexpr std::string_view kFullBlock = "\xa2\x69";
inline constexpr std::string_view kMiddleChar = "\xa4\xa4"; // "中"

inline AppOptions defaultOptions() {
    AppOptions o;
    applyResetOptions(o);
    return o;
}

// Colour table entries are 0x00BBGGRR.
inline QRgb tableColor(const AppOptions& o, int index) {
    return colorOf(o.colorTable[index]);
}

inline QRgb inverted(QRgb c) {
    return qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c));
}

struct PaintFixture {
    AppOptions options = defaultOptions();
    TermConnection connection;
    ScreenFont font;
    PaintScratch scratch;
    LinkHooks links;
    ViewMetrics metrics;
    BackgroundPicture picture;
    bool blinkPhase = true;

    explicit PaintFixture(int columns = 12, int rows = 3) {
        ScreenBuffer& b = connection.screen;
        b.columns = columns;
        b.rows = rows;
        b.scrollbackLines = 2 * rows;
        allocateBuffer(b);
        loadScreenFont(font, options.screenFont);
        metrics.cellWidth = font.cellWidth;
        metrics.cellHeight = font.cellHeight;
    }

    ScreenBuffer& screen() { return connection.screen; }

    // Writes bytes at (column, visible row) with one attribute.
    void put(int row, int column, std::string_view bytes, uint8_t attr) {
        LineRef l = screen().line(screen().viewTop + row);
        for (size_t i = 0; i < bytes.size() && column + static_cast<int>(i) < screen().columns; ++i) {
            l.chars()[column + i] = static_cast<uint8_t>(bytes[i]);
            l.attrs()[column + i] = attr;
        }
    }
    void setAttr(int row, int column, uint8_t attr) {
        screen().line(screen().viewTop + row).attrs()[column] = attr;
    }

    QSize textSize() const {
        return QSize(connection.screen.columns * metrics.cellWidth,
                     connection.screen.rows * metrics.cellHeight);
    }

    PaintInput input(QSize client, bool withConnection = true) {
        PaintInput in;
        in.options = &options;
        in.connection = withConnection ? &connection : nullptr;
        in.metrics = metrics;
        in.font = &font;
        in.blinkPhase = blinkPhase;
        in.picture = picture;
        in.links = &links;
        in.client = client;
        in.scratch = &scratch;
        return in;
    }

    // Paints `region` (default: everything) into an image first filled with `canvas`.
    QImage paint(QSize client = QSize(), const QRegion& region = QRegion(), QRgb canvas = qRgb(255, 0, 255),
                 bool withConnection = true) {
        if (client.isEmpty()) client = textSize();
        QImage image(client, QImage::Format_RGB32);
        image.fill(canvas);
        QPainter p(&image);
        paintTerminal(p, input(client, withConnection), region.isEmpty() ? QRegion(image.rect()) : region);
        return image;
    }

    QRect cell(int column, int row, int cells = 1) const {
        return QRect(metrics.leftMargin + column * metrics.cellWidth,
                     metrics.topMargin + row * metrics.cellHeight, cells * metrics.cellWidth,
                     metrics.cellHeight);
    }
};

// Pixels of `r` (clipped to the image) that have exactly colour `c`.
inline int countColor(const QImage& image, const QRect& r, QRgb c) {
    int n = 0;
    const QRect clipped = r & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF)) ++n;
    return n;
}

inline int area(const QRect& r) {
    return r.width() * r.height();
}

// True when every pixel of `r` has colour `c`.
inline bool allColor(const QImage& image, const QRect& r, QRgb c) {
    return countColor(image, r, c) == area(r & image.rect());
}

// Pixels of `r` that differ from the background colour `bg`: the glyph's ink.
inline int inkPixels(const QImage& image, const QRect& r, QRgb bg) {
    return area(r & image.rect()) - countColor(image, r, bg);
}

} // namespace velmo::test
