// The one table that turns Qt keys into Win32 virtual-key codes and back.
#pragma once

#include "common/virtual_key_codes.h"

#include <cstdint>

class QKeyEvent;

namespace velmo {

struct VirtualKey {
    uint16_t code = 0; // 0: the Qt key has no virtual-key code
    // The Win32 extended-key flag as far as anything reads it: set for the navigation-block twins of
    // the doubled keys, clear for their keypad forms (and for every other key).
    bool extended = false;
};

// `keypad` is whether Qt reported the key from the numeric keypad (Qt::KeypadModifier). Shifted symbols
// give the code of the physical key ("!" is the "1" key), as Win32 does for a US layout.
VirtualKey virtualKeyFromQt(int qtKey, bool keypad);
VirtualKey virtualKeyOf(const QKeyEvent& event);

struct QtKey {
    int key = 0; // a Qt::Key, 0 when the code has none
    bool keypad = false;
};

// The Qt key that makes `code`; `keypadVariant` asks for the keypad form of a doubled navigation key.
QtKey qtKeyFromVirtualKey(uint16_t code, bool keypadVariant = false);

} // namespace velmo
