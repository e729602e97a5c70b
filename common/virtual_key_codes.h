// Win32 virtual-key codes: the key numbers that key map and UI files store. Every layer names keys by
// these codes; the table that turns Qt keys into them is in platform/virtual_keys.h.
#pragma once

#include <cstdint>

namespace velmo {

namespace vk {
inline constexpr uint16_t Back = 0x08;
inline constexpr uint16_t Tab = 0x09;
inline constexpr uint16_t Clear = 0x0C;
inline constexpr uint16_t Return = 0x0D;
inline constexpr uint16_t Shift = 0x10;
inline constexpr uint16_t Control = 0x11;
inline constexpr uint16_t Menu = 0x12; // Alt
inline constexpr uint16_t Pause = 0x13;
inline constexpr uint16_t Capital = 0x14;
inline constexpr uint16_t Escape = 0x1B;
inline constexpr uint16_t Space = 0x20;
inline constexpr uint16_t Prior = 0x21; // Page Up
inline constexpr uint16_t Next = 0x22;  // Page Down
inline constexpr uint16_t End = 0x23;
inline constexpr uint16_t Home = 0x24;
inline constexpr uint16_t Left = 0x25;
inline constexpr uint16_t Up = 0x26;
inline constexpr uint16_t Right = 0x27;
inline constexpr uint16_t Down = 0x28;
inline constexpr uint16_t Snapshot = 0x2C; // Print Screen
inline constexpr uint16_t Insert = 0x2D;
inline constexpr uint16_t Delete = 0x2E;
inline constexpr uint16_t Digit0 = 0x30;  // '0'..'9' are 0x30..0x39
inline constexpr uint16_t LetterA = 0x41; // 'A'..'Z' are 0x41..0x5A
inline constexpr uint16_t LeftWin = 0x5B;
inline constexpr uint16_t Apps = 0x5D;
inline constexpr uint16_t Numpad0 = 0x60; // keypad digits 0x60..0x69
inline constexpr uint16_t Multiply = 0x6A;
inline constexpr uint16_t Add = 0x6B;
inline constexpr uint16_t Subtract = 0x6D;
inline constexpr uint16_t Decimal = 0x6E;
inline constexpr uint16_t Divide = 0x6F;
inline constexpr uint16_t F1 = 0x70; // F1..F24 are 0x70..0x87
inline constexpr uint16_t NumLock = 0x90;
inline constexpr uint16_t Scroll = 0x91;
inline constexpr uint16_t OemSemicolon = 0xBA;
inline constexpr uint16_t OemPlus = 0xBB;
inline constexpr uint16_t OemComma = 0xBC;
inline constexpr uint16_t OemMinus = 0xBD;
inline constexpr uint16_t OemPeriod = 0xBE;
inline constexpr uint16_t OemSlash = 0xBF;
inline constexpr uint16_t OemBackquote = 0xC0;
inline constexpr uint16_t OemOpenBracket = 0xDB;
inline constexpr uint16_t OemBackslash = 0xDC;
inline constexpr uint16_t OemCloseBracket = 0xDD;
inline constexpr uint16_t OemQuote = 0xDE;
} // namespace vk

// Page Up, Page Down, End, Home, the arrows, Insert and Delete: the keys that exist twice, once in the
// navigation block (Win32 marks them extended) and once on the numeric keypad.
constexpr bool isDoubledNavigationKey(uint16_t code) {
    return (code >= vk::Prior && code <= vk::Down) || code == vk::Insert || code == vk::Delete;
}

} // namespace velmo
