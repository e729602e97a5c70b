#include "app/state_icons.h"

#include <QBitmap>
#include <QImage>

namespace velmo {

namespace {

std::vector<QPixmap> slices(const QImage& image, int width, int height, int count) {
    std::vector<QPixmap> out;
    if (width <= 0 || height <= 0) return out;
    for (int i = 0; i < count && (i + 1) * width <= image.width(); ++i)
        out.push_back(maskedPixmap(image.copy(i * width, 0, width, height)));
    return out;
}

} // namespace

QPixmap maskedPixmap(const QImage& image) {
    QPixmap p = QPixmap::fromImage(image);
    p.setMask(QBitmap::fromImage(image.createMaskFromColor(0xFFFF00FF, Qt::MaskInColor)));
    return p;
}

std::vector<QPixmap> loadStateIcons(const std::string& path) {
    const QImage image(QString::fromStdString(path));
    if (image.isNull() || image.height() < kStateIconSize) return {};
    return slices(image.convertToFormat(QImage::Format_RGB32), kStateIconSize, kStateIconSize,
                  kStateIconRoom);
}

std::vector<QPixmap> loadToolbarImages(const std::string& path) {
    const QImage image(QString::fromStdString(path));
    if (image.isNull()) return {};
    return slices(image.convertToFormat(QImage::Format_RGB32), image.width() / kToolbarImageCount,
                  image.height(), kToolbarImageCount);
}

} // namespace velmo
