// Cell metrics of the terminal view and the arithmetic between cells and pixels. No Qt here, so the
// rules (font following the window, margins, scroll positions) are tested as plain numbers.
#pragma once

#include <cstdint>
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

// The cell under a client point: the visible row (clamped to rows - 1) and the column (0 .. columns).
struct CellPoint {
    int column = 0;
    int row = 0;
};
CellPoint cellAtPoint(const ViewMetrics& m, int columns, int rows, int x, int y);
// A selection end snaps to the nearest cell boundary. With `dbcsMouse` (and the line's cells given) a
// point on the second half of a double-byte character goes after it and one on its first half before
// it; otherwise the right half of a cell goes after it. The first cell always gives column 0.
int snapColumn(const ViewMetrics& m, int columns, const uint8_t* chars, bool dbcsMouse, int x, int column);

} // namespace velmo
