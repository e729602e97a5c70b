// Dotted IPv4 addresses, as typed into the address bar.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmo {

// "a.b.c.d" with four decimal parts of 0..255 gives the address in host byte order; anything else
// (host names, missing or extra parts, signs, spaces) gives nothing and is to be resolved as a name.
std::optional<uint32_t> parseDottedIpv4(std::string_view text);

} // namespace velmo
