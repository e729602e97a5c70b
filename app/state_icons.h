// The pictures of Icons.bmp (16 x 16 state icons of tabs, site tree and favourites menu) and Toolbar.bmp
// (the 17 button images side by side), magenta transparent. A missing or damaged file gives none.
#pragma once

#include <QPixmap>
#include <string>
#include <vector>

namespace velmo {

inline constexpr int kStateIconSize = 16;
inline constexpr int kStateIconRoom = 9;
inline constexpr int kToolbarImageCount = 17;

// Magenta (0xFF00FF) pixels become transparent.
QPixmap maskedPixmap(const QImage& image);
std::vector<QPixmap> loadStateIcons(const std::string& path);
// Image width = bitmap width / 17, height = bitmap height.
std::vector<QPixmap> loadToolbarImages(const std::string& path);

} // namespace velmo
