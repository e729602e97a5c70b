// The selection as plain text for the clipboard: the selected bytes of every line without their
// trailing spaces, lines joined by CR LF. No Qt.
#pragma once

#include "term/term_connection.h"

#include <string>

namespace velmo {

// Empty for an empty selection. Normalises the selection first.
std::string plainText(TermConnection& c);

} // namespace velmo
