#include "sites/notation.h"

#include <cstdint>

namespace velmo {

namespace {

std::string_view upToNul(std::string_view s) {
    size_t zero = s.find('\0');
    return zero == std::string_view::npos ? s : s.substr(0, zero);
}

// A digit of "\x": upper-cased, then "0"-"9" count their value and everything else its code minus 55, so
// "G" is 16 and "Z" 35; the byte value wraps modulo 256.
unsigned hexDigitValue(uint8_t c) {
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    if (c >= '0' && c <= '9') return c - '0';
    return static_cast<unsigned>(c) - 55u;
}

} // namespace

std::string notationToBytes(std::string_view input) {
    std::string_view text = upToNul(input);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == '^') {
            if (i + 1 >= text.size()) {
                out.push_back('^');
                break;
            }
            uint8_t next = static_cast<uint8_t>(text[i + 1]);
            if (next >= 0x40 && next <= 0x5F && next != '^')
                out.push_back(static_cast<char>(next - 0x40));
            else
                out.push_back('^'); // "^^", and an unknown letter is dropped
            i += 2;
        } else if (c == '\\') {
            // An escape cut short by the end of the text is kept as typed rather than completed with
            // bytes that are not there.
            if (i + 3 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
                unsigned v = 16u * hexDigitValue(static_cast<uint8_t>(text[i + 2])) +
                             hexDigitValue(static_cast<uint8_t>(text[i + 3]));
                out.push_back(static_cast<char>(v & 0xFF));
                i += 4;
            } else {
                out.push_back('\\');
                ++i;
            }
        } else if (c >= 0x7F) {
            // A double-byte character: its trail byte may be "\" or "^" and stays what it is.
            size_t n = i + 1 < text.size() ? 2 : 1;
            out.append(text.substr(i, n));
            i += n;
        } else {
            out.push_back(static_cast<char>(c));
            ++i;
        }
    }
    return out;
}

std::string bytesToNotation(std::string_view input) {
    std::string_view bytes = upToNul(input);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        uint8_t b = static_cast<uint8_t>(ch);
        if (b >= 0x01 && b <= 0x1E) {
            out.push_back('^');
            out.push_back(static_cast<char>(b + 0x40));
        } else if (b == 0x7F) {
            out += "\\x7f";
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

} // namespace velmo
