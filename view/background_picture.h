// The background picture behind the text: the desktop snapshot or a picture file, darkened once by the
// brightness option and composed for the mode (tiled over the screen, centred or stretched over the
// client area). Painting only copies rectangles of the result.
#pragma once

#include <QImage>
#include <QSize>
#include <string>

namespace velmo {

struct AppOptions;

inline constexpr int kBackgroundNone = 0, kBackgroundDesktop = 1, kBackgroundTiled = 2,
                     kBackgroundCentred = 3, kBackgroundStretched = 4;

// Every colour channel times brightness / 10 (integer division); 10 leaves the picture as it is.
void darkenPicture(QImage& picture, int brightness);

// The prepared picture of a darkened source: mode 1 and 2 pictures are screen-sized (mode 1 is the
// snapshot itself), modes 3 and 4 client-sized. Null for mode 0 or a null source.
QImage composeBackground(int mode, const QImage& source, QSize screenSize, QSize clientSize);

// Whether a mode's picture is addressed in screen coordinates (the desktop snapshot).
inline bool backgroundOnScreen(int mode) {
    return mode == kBackgroundDesktop;
}
// Whether a mode's picture depends on the client size, so that a resize rebuilds it.
inline bool backgroundFollowsClient(int mode) {
    return mode == kBackgroundCentred || mode == kBackgroundStretched;
}

// The picture file of modes 2-4 (backgroundImagePath, Big5), in 32-bit form; null when it cannot be read.
QImage loadBackgroundFile(const std::string& big5Path);

} // namespace velmo
