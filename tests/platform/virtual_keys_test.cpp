/*
 * Checks the mapping between Qt keys and virtual key codes in both directions. A table fixes the
 * Qt-to-code direction for chosen keys, a second test goes through real QKeyEvent objects, and the
 * last walks the codes 1 to 255 out to Qt and back, so the two directions have to agree. The
 * extended flag is what separates a key of the navigation block from the keypad key with the same
 * code.
 */
#include "platform/virtual_keys.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(VirtualKeys, QtKeysGiveThePhysicalKeysCode) {
    struct Case {
        int qtKey;
        bool keypad;
        // 0 stands for a Qt key that has no virtual key, as in the volume row that ends the table.
        uint16_t code;
        bool extended;
    };
    const Case cases[] = {
        // The doubled navigation keys: extended in the navigation block, plain on the keypad.
        {Qt::Key_Up, false, vk::Up, true},
        {Qt::Key_Up, true, vk::Up, false},
        {Qt::Key_PageUp, false, vk::Prior, true},
        {Qt::Key_PageDown, true, vk::Next, false},
        {Qt::Key_Insert, false, vk::Insert, true},
        {Qt::Key_Delete, true, vk::Delete, false},
        {Qt::Key_Clear, true, vk::Clear, false},
        {Qt::Key_Enter, true, vk::Return, false},
        {Qt::Key_Return, false, vk::Return, false},
        // Digits and operators differ by where they are.
        {Qt::Key_0, false, 0x30, false},
        {Qt::Key_0, true, vk::Numpad0, false},
        {Qt::Key_9, true, vk::Numpad0 + 9, false},
        {Qt::Key_Asterisk, false, 0x38, false}, // Shift+8
        {Qt::Key_Asterisk, true, vk::Multiply, false},
        {Qt::Key_Plus, false, vk::OemPlus, false},
        {Qt::Key_Plus, true, vk::Add, false},
        {Qt::Key_Minus, false, vk::OemMinus, false},
        {Qt::Key_Minus, true, vk::Subtract, false},
        {Qt::Key_Period, true, vk::Decimal, false},
        {Qt::Key_Slash, true, vk::Divide, false},
        {Qt::Key_Slash, false, vk::OemSlash, false},
        // Shifted symbols are the key beneath them.
        {Qt::Key_Exclam, false, 0x31, false},
        {Qt::Key_ParenRight, false, 0x30, false},
        {Qt::Key_Colon, false, vk::OemSemicolon, false},
        {Qt::Key_QuoteDbl, false, vk::OemQuote, false},
        {Qt::Key_AsciiTilde, false, vk::OemBackquote, false},
        {Qt::Key_Bar, false, vk::OemBackslash, false},
        {Qt::Key_Equal, false, vk::OemPlus, false},
        {Qt::Key_Backtab, false, vk::Tab, false},
        {Qt::Key_A, false, 0x41, false},
        {Qt::Key_Z, false, 0x5A, false},
        {Qt::Key_F1, false, vk::F1, false},
        {Qt::Key_F12, false, vk::F1 + 11, false},
        {Qt::Key_Backspace, false, vk::Back, false},
        {Qt::Key_Escape, false, vk::Escape, false},
        {Qt::Key_Print, false, vk::Snapshot, false},
        {Qt::Key_NumLock, true, vk::NumLock, false},
        {Qt::Key_Shift, false, vk::Shift, false},
        {Qt::Key_Control, false, vk::Control, false},
        {Qt::Key_Alt, false, vk::Menu, false},
        {Qt::Key_VolumeUp, false, 0, false},
    };
    for (const Case& c : cases) {
        // Failures in the loop all report the same source line, so the trace names the row by its
        // Qt key in hex.
        SCOPED_TRACE(testing::Message() << std::hex << c.qtKey << (c.keypad ? " keypad" : ""));
        VirtualKey v = virtualKeyFromQt(c.qtKey, c.keypad);
        EXPECT_EQ(v.code, c.code);
        EXPECT_EQ(v.extended, c.extended);
    }
}

TEST(VirtualKeys, KeyEventsUseTheKeypadModifier) {
    // Shift is held in both events, so the keypad bit has to be picked out of the modifiers, and
    // it alone makes the difference.
    QKeyEvent keypadHome(QEvent::KeyPress, Qt::Key_Home, Qt::KeypadModifier | Qt::ShiftModifier);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(virtualKeyOf(keypadHome).code, vk::Home);
    EXPECT_FALSE(virtualKeyOf(keypadHome).extended);
    EXPECT_TRUE(virtualKeyOf(home).extended);
}

TEST(VirtualKeys, EveryCodeWithAQtKeyComesBackToItself) {
    int withKey = 0;
    for (int code = 1; code < 256; ++code) {
        for (bool keypadVariant : {false, true}) {
            QtKey q = qtKeyFromVirtualKey(static_cast<uint16_t>(code), keypadVariant);
            // A key of 0 means that Qt has no key for this code, so there is nothing to bring
            // back.
            if (q.key == 0) continue;
            ++withKey;
            VirtualKey v = virtualKeyFromQt(q.key, q.keypad);
            EXPECT_EQ(v.code, code) << std::hex << code;
            // vk::Up, for example, comes back extended from the plain variant and not extended
            // from the keypad variant.
            EXPECT_EQ(v.extended, isDoubledNavigationKey(v.code) && !keypadVariant) << std::hex << code;
        }
    }
    // A code counts at most twice, once for each variant, so passing 200 takes more than 100
    // different codes. Without this floor the loop would also pass if it skipped everything.
    EXPECT_GT(withKey, 2 * 100);
    EXPECT_EQ(qtKeyFromVirtualKey(vk::Numpad0 + 3).key, Qt::Key_3);
    EXPECT_TRUE(qtKeyFromVirtualKey(vk::Numpad0 + 3).keypad);
    EXPECT_EQ(qtKeyFromVirtualKey(0x38).key, Qt::Key_8); // the plain key, not its shifted "*"
    EXPECT_EQ(qtKeyFromVirtualKey(vk::OemPlus).key, Qt::Key_Equal);
    EXPECT_FALSE(qtKeyFromVirtualKey(vk::Up).keypad);
    EXPECT_TRUE(qtKeyFromVirtualKey(vk::Up, true).keypad);
    // Asking for the keypad variant changes only keys that have one here: Return stays the main
    // key, although keypad Enter maps to the same code.
    EXPECT_FALSE(qtKeyFromVirtualKey(vk::Return, true).keypad);
    EXPECT_EQ(qtKeyFromVirtualKey(0xFF).key, 0);
}

} // namespace
} // namespace velmo
