#include "app/state_icons.h"

#include <QBitmap>
#include <QImage>
#include <QImageReader>

namespace velmo {

namespace {

std::vector<QPixmap> slices(const QImage& image, int width, int height, int count) {
    std::vector<QPixmap> out;
    if (width <= 0 || height <= 0) return out;
    for (int i = 0; i < count && (i + 1) * width <= image.width(); ++i)
        out.push_back(maskedPixmap(image.copy(i * width, 0, width, height)));
    return out;
}

// The shipped pictures are a few hundred pixels wide and 16 high. A damaged header can claim half a
// million rows, which Qt would allocate and convert at every start: such a file gives no pictures.
constexpr int kLargestPictureSide = 4096;

QImage readPicture(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kLargestPictureSide || size.height() > kLargestPictureSide)
        return {};
    return reader.read();
}

} // namespace

QPixmap maskedPixmap(const QImage& image) {
    QPixmap p = QPixmap::fromImage(image);
    p.setMask(QBitmap::fromImage(image.createMaskFromColor(0xFFFF00FF, Qt::MaskInColor)));
    return p;
}

std::vector<QPixmap> loadStateIcons(const std::string& path) {
    const QImage image = readPicture(path);
    if (image.isNull() || image.height() < kStateIconSize) return {};
    return slices(image.convertToFormat(QImage::Format_RGB32), kStateIconSize, kStateIconSize,
                  kStateIconRoom);
}

std::vector<QPixmap> loadToolbarImages(const std::string& path) {
    const QImage image = readPicture(path);
    if (image.isNull()) return {};
    return slices(image.convertToFormat(QImage::Format_RGB32), image.width() / kToolbarImageCount,
                  image.height(), kToolbarImageCount);
}

} // namespace velmo
