/*
 * Checks the mapping from virtual-key codes to X11 keysyms against a table of pairs, and that a
 * GlobalHotkey refuses to register when Qt does not run on xcb.
 */
#include "platform/global_hotkey.h"

#include "platform/virtual_keys.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(GlobalHotkey, VirtualKeysMapToX11Keysyms) {
    struct Case {
        uint16_t code;
        uint32_t keysym;
    };
    // Letters come out in lower case. Function keys run on without a gap: F1 is 0xFFBE, so F1 + 11
    // is 0xFFC9. Codes without a keysym, such as 0x07 and 0, give 0.
    const Case cases[] = {
        {'A', 'a'},
        {'Z', 'z'},
        {'0', '0'},
        {vk::F1, 0xFFBE},
        {vk::F1 + 11, 0xFFC9},
        {vk::Numpad0 + 5, 0xFFB5},
        {vk::Prior, 0xFF55},
        {vk::Delete, 0xFFFF},
        {vk::OemQuote, '\''},
        {vk::Space, ' '},
        {0x07, 0},
        {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(keysymOfVirtualKey(c.code), c.keysym) << c.code;
}

TEST(GlobalHotkey, RegistersNothingWithoutX11) {
    if (QGuiApplication::platformName() == "xcb") GTEST_SKIP() << "runs on an X display";
    GlobalHotkey hotkey;
    EXPECT_FALSE(hotkey.registerKey('V', kHotkeyControl | kHotkeyAlt));
    EXPECT_FALSE(hotkey.registered());
    EXPECT_FALSE(hotkey.registerKey(0, 0));
}

} // namespace
} // namespace velmo
