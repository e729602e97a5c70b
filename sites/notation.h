// Control-character notation of user-typed texts sent to a host: "^" + character for control bytes and
// "\x" + two digits for any byte; Big5 characters pass through untouched.
#pragma once

#include <string>
#include <string_view>

namespace velmo {

// The result may hold 0 bytes; its size counts them. Reads `text` up to its first 0 byte.
std::string notationToBytes(std::string_view text);
// Up to the first 0 byte of `bytes`.
std::string bytesToNotation(std::string_view bytes);

} // namespace velmo
