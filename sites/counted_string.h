// The string form of every binary file: uint32 N (little-endian), then N bytes. Writers store the text and
// one 0 byte; readers keep the text up to the first 0 byte.
#pragma once

#include "sites/byte_io.h"

#include <string>
#include <string_view>

namespace velmo {

// A count larger than the bytes left reads only what is there (and the reader is then at its end, failed).
// Returns false when the count itself could not be read or the bytes were cut short; `text` then holds
// what could be read, or is unchanged when not even the count was there.
bool readCountedString(ByteReader& in, std::string& text);
void writeCountedString(ByteWriter& out, std::string_view text);

} // namespace velmo
