// The text a user sees for a key combination ("Ctrl+Shift+F5", "Num 3", "無"), in the key dialogs and
// behind a TAB in menu texts.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace velmo {

// Modifier bits of a combination (Shift 0x04, Ctrl 0x08, Alt 0x10, keypad 0x40) and a virtual-key code;
// (0, 0) is no key at all.
std::string keyTextBytes(uint8_t modifiers, uint16_t key); // Big5
QString keyText(uint8_t modifiers, uint16_t key);

} // namespace velmo
