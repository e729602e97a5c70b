/*
 * Measures, compares and splits Big5 text without a code table. All three functions walk from the
 * start of the text by charLength(), because a byte seen alone cannot be told apart as a lead or a
 * trail.
 */
#include "common/big5_text.h"

#include <cstdint>

namespace velmo {

namespace {

bool startsPair(char c) {
    return static_cast<uint8_t>(c) >= 0x80;
}

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length of the character at i: 2 for a lead byte that has a byte after it, else 1.
size_t charLength(std::string_view s, size_t i) {
    // The trail byte's value is not checked, and a high byte at the very end counts as one.
    return startsPair(s[i]) && i + 1 < s.size() ? 2 : 1;
}

} // namespace

size_t big5PrefixLength(std::string_view text, size_t maxBytes) {
    size_t n = 0;
    while (n < text.size()) {
        size_t step = charLength(text, n);
        // With A4 40 41 and a limit of 1 the result is 0, not half a character.
        if (n + step > maxBytes) break;
        n += step;
    }
    return n;
}

bool big5EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    size_t i = 0;
    while (i < a.size()) {
        size_t step = charLength(a, i);
        if (step == 2) {
            // Trail bytes can equal ASCII letters, so pairs must match exactly.
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
        } else if (foldAscii(a[i]) != foldAscii(b[i])) {
            return false;
        }
        i += step;
    }
    return true;
}

std::vector<std::string_view> splitBig5(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        if (text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = ++i;
        } else {
            i += charLength(text, i);
        }
    }
    // The last piece is added even when empty, so empty text gives one part. The parts are views
    // into text, which must outlive them.
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace velmo
