/*
 * Reads the text in one pass from left to right, shifting each part into the low byte of the
 * result, and succeeds only if the fourth part ends the text.
 */
#include "term/ipv4_address.h"

namespace velmo {

std::optional<uint32_t> parseDottedIpv4(std::string_view text) {
    uint32_t address = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        size_t digits = 0;
        uint32_t part = 0;
        // Three digits at most: keeps "0000001" and overflowing parts out.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
            part = part * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || part > 255) return std::nullopt;
        address = (address << 8) | part;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.') return std::nullopt;
            ++i;
        }
    }
    if (i != text.size()) return std::nullopt;
    return address;
}

} // namespace velmo
