/*
 * Reads and writes length-prefixed strings; the count covers the closing 0 byte, so "ab" is stored
 * as 3, 'a', 'b', 0.
 */
#include "sites/counted_string.h"

namespace velmo {

bool readCountedString(ByteReader& in, std::string& text) {
    uint32_t n = 0;
    if (!in.readU32(n)) return false;
    size_t available = in.remaining();
    size_t take = n <= available ? n : available;
    std::string_view raw(reinterpret_cast<const char*>(in.data + in.pos), take);
    // Moves over all counted bytes, though the text stops at the first 0, so the next read starts
    // at the next field.
    in.pos += take;
    size_t zero = raw.find('\0');
    text.assign(raw.substr(0, zero));
    if (take < n) {
        in.failed = true;
        return false;
    }
    return true;
}

void writeCountedString(ByteWriter& out, std::string_view text) {
    size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    out.writeU32(static_cast<uint32_t>(text.size() + 1));
    out.writeBytes(text.data(), text.size());
    out.writeU8(0);
}

} // namespace velmo
