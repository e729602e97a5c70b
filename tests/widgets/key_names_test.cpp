/*
 * Checks how a modifier byte and a key code become the text shown for a combination, and the byte
 * form of the empty one.
 */
#include "widgets/key_names.h"

#include <gtest/gtest.h>

// Readable failures.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace velmo {
namespace {

// Modifiers appear in the order Ctrl, Alt, Shift. The keypad bit turns 33 from PageUp into Num
// PageUp, while 99 is Num 3 with or without it. Bits 0x01 and 0x02 add nothing.
TEST(KeyNames, CombinationTexts) {
    struct Case {
        uint8_t modifiers;
        uint16_t key;
        const char* text; // UTF-8
    };
    const Case cases[] = {
        {0, 0, "無"},
        {0x08 | 0x04, 116, "Ctrl+Shift+F5"},
        {0x10, 65, "Alt+A"},
        {0x08 | 0x10 | 0x04, 0x31, "Ctrl+Alt+Shift+1"},
        {0x08, 0, "Ctrl+"}, // Ctrl held, no key yet
        {0, 33, "PageUp"},
        {0x40, 33, "Num PageUp"},
        {0x40 | 0x04, 46, "Shift+Num Del"},
        {0, 46, "Del"},
        {0x40, 45, "Num Ins"},
        {0, 107, "+"},
        {0, 187, "+"},
        {0, 109, "-"},
        {0, 99, "Num 3"},
        {0x40, 99, "Num 3"},
        {0, 12, "Num Clear"},
        {0, 220, "\\"},
        {0, 8, "Backspace"},
        {0x40, 13, "Enter"}, // the keypad bit names only the doubled keys
        {0, 0x07, "無"},     // in neither table
        {0x08, 0x07, "Ctrl+"},
        {0x01 | 0x02, 0, "無"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.modifiers) << "/" << c.key);
        EXPECT_EQ(keyText(c.modifiers, c.key), QString::fromUtf8(c.text));
    }
    // These two bytes are 無 in Big5, so the byte form is not UTF-8.
    EXPECT_EQ(keyTextBytes(0, 0), "\xb5\x4c");
}

} // namespace
} // namespace velmo
