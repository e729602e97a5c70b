// Byte-level helpers over Big5 text that keep double-byte characters whole: a byte of 0x80 or above
// takes the byte after it, so a trail byte is never taken for ";", "\" or a letter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// The longest prefix of at most maxBytes bytes that does not end inside a double-byte character.
size_t big5PrefixLength(std::string_view text, size_t maxBytes);
// Equal when they differ only in the case of ASCII letters outside double-byte characters.
bool big5EqualsIgnoringCase(std::string_view a, std::string_view b);
// Splits at every separator byte that is not the second byte of a double-byte character.
std::vector<std::string_view> splitBig5(std::string_view text, char separator);

} // namespace velmo
