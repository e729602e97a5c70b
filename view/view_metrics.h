// Cell metrics of the terminal view and the arithmetic that turns cells into pixels. No Qt here, so the
// rules (font following the window, margins, scroll positions) are tested as plain numbers.
#pragma once

#include <optional>

namespace velmo {

struct ViewMetrics {
    int cellWidth = 6;
    int cellHeight = 12; // before the first measurement
    int leftMargin = 0;
    int topMargin = 0;
};

// Smallest font the window may shrink the text to: a minimised or tiny window must not store a 0 (or
// unreadable) size in the options.
inline constexpr int kMinFollowFontHeight = 8;
inline constexpr int kMinFollowCharWidth = 8; // full-width character, so 4 per cell

struct FollowedFontSize {
    int height = 0; // stored into screenFont.height
    int width = 0;  // stored into screenFont.width: half the full-width character
};

// The font size that makes C columns and R rows fill a W x H client area (both even). Nothing when the
// window has no area or the geometry has no columns or rows.
std::optional<FollowedFontSize> followWindowFontSize(int clientWidth, int clientHeight, int columns,
                                                     int rows);

// Centres the text block; the margins go negative when the window is too small.
void computeMargins(ViewMetrics& m, int clientWidth, int clientHeight, int columns, int rows);

// Scroll codes of the vertical scroll bar.
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbTrack, Other };

// The new position for a scroll code from position `position` in 0 .. `maximum` with `rows` per page.
int scrolledPosition(ScrollCode code, int position, int maximum, int rows, int thumb);
// The new position after a wheel turn of `delta` (120 per notch, positive away from the user).
int wheelPosition(int delta, int position, int maximum);

} // namespace velmo
