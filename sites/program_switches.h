// Program-wide on/off switches that the fixed options record has no room for, kept as fields of the
// default site's side file (configDir + "Config\ext"), as sites/options.h keeps its newer options:
// "key=0" turns one off; without the field (or with any other value) it is on, so a fresh install and an
// older settings folder both have them.
#pragma once

#include "sites/options.h"

#include <string_view>

namespace velmo {

// Hovering over an image link previews the picture (page 超連結).
inline constexpr std::string_view kImagePreviewKey = "links.preview";
// A bell while the window is not active shows a desktop notification (page 一般).
inline constexpr std::string_view kDesktopNotifyKey = "notify.desktop";

bool programSwitch(const AppOptions& o, std::string_view key);
void setProgramSwitch(AppOptions& o, std::string_view key, bool on);

} // namespace velmo
