// A picture of the whole desktop for the transparent background. Only an X11 display lets a program
// read the screen; elsewhere (Wayland, the offscreen platform) there is no picture.
#pragma once

#include <QImage>

namespace velmo {

// True when captureDesktop can give a picture on this display.
bool desktopCaptureAvailable();
// The primary screen's contents now, or a null image.
QImage captureDesktop();

} // namespace velmo
