// Screen text with colours as Big5 text with ANSI SGR sequences, the form .ans files and hosts' editors
// take: the shortest change between two attributes, and the selection as coloured text. No Qt.
#pragma once

#include "term/term_connection.h"

#include <cstdint>
#include <string>

namespace velmo {

// The sequence that changes the rendition from attribute `from` to `to`: a reset for 7, nothing when
// the two are equal, otherwise ESC "[" parameters "m" (bright or blink turned off by a reset first).
std::string sgrDelta(uint8_t from, uint8_t to);

// The normalised selection (written back) as coloured text: ESC "[m" first, lines joined by CR LF, each
// starting from the default rendition; trailing blanks on the default background are left out. Empty
// for an empty selection.
std::string ansiText(TermConnection& c);

} // namespace velmo
