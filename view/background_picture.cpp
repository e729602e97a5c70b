/*
 * Loads, darkens and lays out the background picture. The steps run in that order:
 * composeBackground() expects a source that is already darkened and does not change its
 * brightness.
 */
#include "view/background_picture.h"

#include "platform/qt_text.h"

#include <QPainter>
#include <algorithm>

namespace velmo {

void darkenPicture(QImage& picture, int brightness) {
    if (picture.isNull()) return;
    brightness = std::clamp(brightness, 0, 10);
    if (brightness == 10) return;
    // The loop below treats each row as QRgb values, which needs 32-bit pixels.
    if (picture.format() != QImage::Format_RGB32) picture = picture.convertToFormat(QImage::Format_RGB32);
    uint8_t table[256];
    // Worked out once per level instead of per pixel: at brightness 7, level 255 becomes 1785 / 10
    // = 178.
    for (int b = 0; b < 256; ++b) table[b] = static_cast<uint8_t>(b * brightness / 10);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgb(table[qRed(p)], table[qGreen(p)], table[qBlue(p)]);
        }
    }
}

QImage composeBackground(int mode, const QImage& source, QSize screenSize, QSize clientSize) {
    if (source.isNull() || mode == kBackgroundNone) return {};
    if (mode == kBackgroundDesktop) return source;
    const QSize size = mode == kBackgroundTiled ? screenSize : clientSize;
    if (size.isEmpty()) return {};
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    switch (mode) {
    case kBackgroundTiled:
        for (int x = 0; x < size.width(); x += source.width())
            for (int y = 0; y < size.height(); y += source.height()) p.drawImage(x, y, source);
        break;
    case kBackgroundCentred:
        // A source larger than the area gives negative offsets and loses both edges equally: 1000
        // wide in 800 starts at -100.
        p.drawImage((size.width() - source.width()) / 2, (size.height() - source.height()) / 2, source);
        break;
    case kBackgroundStretched:
        p.drawImage(QRect(QPoint(0, 0), size), source);
        break;
    default:
        // An unknown mode gives a null picture, like mode 0.
        return {};
    }
    return out;
}

QImage loadBackgroundFile(const std::string& big5Path) {
    if (big5Path.empty()) return {};
    QImage picture(big5ToQString(big5Path));
    if (picture.isNull()) return {};
    // The same format darkenPicture() works in, so it need not convert again.
    return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace velmo
