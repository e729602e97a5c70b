#include "sites/notation.h"

#include "tests/sites/sites_fixture.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace std::string_literals;

struct NotationCase {
    std::string text;
    std::string bytes;
};

TEST(NotationToBytes, ConvertsEachForm) {
    const NotationCase cases[] = {
        {"^[[2J", "\x1b[2J"},
        {"^M^J", "\r\n"},
        {"^@", "\0"s},
        {"^_", "\x1f"},
        {"^\\x", "\x1cx"},      // "^\" is a control byte, not an escape
        {"^^M", "^M"},          // "^^" is a plain "^", then "M"
        {"^m", "^"},            // unknown letter dropped
        {"^1a", "^a"},          // digits likewise
        {"^", "^"},             // a final "^"
        {"a^\xa5\x5c", "a^\\"}, // a lead byte after "^" is dropped, its trail read on its own
        {"\\x1b", "\x1b"},
        {"\\X1B", "\x1b"},
        {"\\x0a", "\n"},
        {"\\x00", "\0"s},
        {"\\xzz", "\x53"},  // 35 * 16 + 35 = 595, modulo 256
        {"\\xG0", "\x00"s}, // "G" counts 16: 256 wraps to 0
        {"\\n", "\\n"},     // only the "\" is consumed
        {"\\", "\\"},
        {"\\\\x41", "\\A"},
        {"\xa5\\\xaf\xe0", "\xa5\\\xaf\xe0"}, // "功能": the trail byte "\" starts no escape
        {"\xa5^M", "\xa5^M"},                 // nor does a trail byte "^"
        {"\xa5", "\xa5"},                     // lead byte at the end
        {"\x7f\x41", "\x7f\x41"},
        {"ab\0^M"s, "ab"}, // the text ends at its first 0 byte
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(notationToBytes(c.text), c.bytes) << "text: " << c.text;
}

TEST(NotationToBytes, KeepsEscapesCutShortByTheEnd) {
    const NotationCase cases[] = {
        {"\\x", "\\x"},
        {"\\x4", "\\x4"},
        {"A\\X4", "A\\X4"},
    };
    for (const auto& c : cases) EXPECT_EQ(notationToBytes(c.text), c.bytes) << "text: " << c.text;
}

TEST(BytesToNotation, WritesControlBytesInNotation) {
    const NotationCase cases[] = {
        {"^[[A", "\x1b[A"}, {"^A^Z", "\x01\x1a"},
        {"^^", "\x1e"},     {"\x1f", "\x1f"}, // 0x1F has no "^" form here and is copied
        {"\\x7f", "\x7f"},  {"\xa5\\\xaf\xe0", "\xa5\\\xaf\xe0"},
        {"a", "a\0^A"s}, // up to the first 0 byte
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(bytesToNotation(c.bytes), c.text) << "bytes: " << c.text;
}

TEST(Notation, EverySingleByteComesBackExcept0x1E) {
    for (int b = 1; b < 256; ++b) {
        std::string byte(1, static_cast<char>(b));
        std::string back = notationToBytes(bytesToNotation(byte));
        if (b == 0x1E)
            EXPECT_EQ(back, "^");
        else
            EXPECT_EQ(back, byte) << "byte " << b;
    }
}

TEST(Notation, RandomTextNeverGrows) {
    std::mt19937 rng(4242);
    for (int i = 0; i < 5000; ++i) {
        std::string text = test::randomBytes(rng, 64);
        std::string bytes = notationToBytes(text);
        // Every form consumes at least as many bytes as it yields.
        EXPECT_LE(bytes.size(), text.substr(0, text.find('\0')).size());
        // Shown text is at most twice (four times for 0x7F) as long as its bytes.
        EXPECT_LE(bytesToNotation(bytes).size(), 4 * bytes.size());
    }
}

} // namespace
} // namespace velmo
