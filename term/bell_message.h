// The text a bell is about: the screen line the host wrote last before ringing, as a message line of a
// BBS shows it. Read when the bell arrives, in the middle of the run that wrote the line, so the lines
// written since the last refresh are still marked. No Qt.
#pragma once

#include "term/screen_buffer.h"

#include <string>

namespace velmo {

// At most this many bytes of the line are kept (a whole screen row of any usual width).
inline constexpr size_t kMaxBellMessageBytes = 240;

// The caret's line when it was written since the last refresh and holds text, else the lowest written
// line with text, else the caret's line; trailing blanks dropped, cut at a character boundary.
std::string bellMessageLine(const ScreenBuffer& b);

} // namespace velmo
