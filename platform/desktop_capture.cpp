#include "platform/desktop_capture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace velmo {

bool desktopCaptureAvailable() {
    return QGuiApplication::platformName() == QLatin1String("xcb") && QGuiApplication::primaryScreen();
}

QImage captureDesktop() {
    if (!desktopCaptureAvailable()) return {};
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window 0 is the root window: the whole desktop, as the screen shows it.
    const QPixmap shot = screen->grabWindow(0);
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace velmo
