// Links in screen text: web-style addresses ("scheme://...") and e-mail addresses, found without any
// markup, and the row of the link-type table each belongs to. One finder serves the refresh step's
// hasLink flag, painting, the mouse and opening. Every search ends at the first 0 byte or at the end
// of the text, whichever comes first, so a lead byte in the last column never steps past the line.
#pragma once

#include "sites/options.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmo {

struct LinkSpan {
    int start = 0;  // byte offset in the searched text
    int length = 0; // bytes
};

// The link class: ASCII letters, digits and "!$&'()*+,-./:;=?@_|~%#".
bool isLinkByte(uint8_t b);
// The scheme class: ASCII letters, digits and "+-.".
bool isSchemeByte(uint8_t b);

std::optional<LinkSpan> findMailAddress(std::string_view text);
// The first link: a "://" address, or an e-mail address that comes earlier.
std::optional<LinkSpan> findLink(std::string_view text, const LinkTypeTable& types);
// The row of `types` a link belongs to, -1 for none.
int linkTypeOf(std::string_view link, const LinkTypeTable& types);

// The refresh step's test over one line's cells.
bool lineHasLink(const uint8_t* chars, int columns, const LinkTypeTable& types);
// The link that covers byte `column` of a line, searching link after link from the line's start.
std::optional<LinkSpan> linkAtColumn(const uint8_t* chars, int columns, int column,
                                     const LinkTypeTable& types);

} // namespace velmo
