/*
 * Translates key codes in both directions by trying the contiguous ranges (digits, letters,
 * F-keys) arithmetically first and then scanning one constant table for everything else. Going
 * from Qt, the key and its keypad flag together pick a code, from which the extended flag is then
 * derived; going back, the code alone picks the row, and the caller's keypad wish matters only for
 * doubled navigation keys. The round trip can lose detail, since several Qt keys share one code.
 * Nothing here keeps state between calls.
 */
#include "platform/virtual_keys.h"

#include <QKeyEvent>

namespace velmo {
namespace {

// Needed because one Qt key can stand for two physical keys: Qt::Key_Asterisk gives vk::Multiply
// from the keypad but the 8 key's code from the main block.
enum class Form : uint8_t {
    Any,    // with or without Qt::KeypadModifier
    Main,   // only without it
    Keypad, // only with it
};

// A Qt key may appear in several rows, so it identifies a row only together with the form.
struct Row {
    int qtKey;
    Form form;
    uint16_t code;
};

// Reverse lookups take the first row of a code, so each code's plain key comes before its shifted
// symbols. Letters, digits and F-keys are ranges handled beside the table.
constexpr Row kRows[] = {
    {Qt::Key_Backspace, Form::Any, vk::Back},
    {Qt::Key_Tab, Form::Any, vk::Tab},
    {Qt::Key_Backtab, Form::Any, vk::Tab},
    {Qt::Key_Clear, Form::Any, vk::Clear},
    {Qt::Key_Return, Form::Any, vk::Return},
    {Qt::Key_Enter, Form::Any, vk::Return},
    {Qt::Key_Shift, Form::Any, vk::Shift},
    {Qt::Key_Control, Form::Any, vk::Control},
    {Qt::Key_Alt, Form::Any, vk::Menu},
    {Qt::Key_AltGr, Form::Any, vk::Menu},
    {Qt::Key_Pause, Form::Any, vk::Pause},
    {Qt::Key_CapsLock, Form::Any, vk::Capital},
    {Qt::Key_Escape, Form::Any, vk::Escape},
    {Qt::Key_Space, Form::Any, vk::Space},
    {Qt::Key_PageUp, Form::Any, vk::Prior},
    {Qt::Key_PageDown, Form::Any, vk::Next},
    {Qt::Key_End, Form::Any, vk::End},
    {Qt::Key_Home, Form::Any, vk::Home},
    {Qt::Key_Left, Form::Any, vk::Left},
    {Qt::Key_Up, Form::Any, vk::Up},
    {Qt::Key_Right, Form::Any, vk::Right},
    {Qt::Key_Down, Form::Any, vk::Down},
    {Qt::Key_Print, Form::Any, vk::Snapshot},
    {Qt::Key_Insert, Form::Any, vk::Insert},
    {Qt::Key_Delete, Form::Any, vk::Delete},
    {Qt::Key_Meta, Form::Any, vk::LeftWin},
    {Qt::Key_Menu, Form::Any, vk::Apps},
    {Qt::Key_NumLock, Form::Any, vk::NumLock},
    {Qt::Key_ScrollLock, Form::Any, vk::Scroll},
    // Keypad operators; on the main keyboard the same Qt keys are other physical keys.
    {Qt::Key_Asterisk, Form::Keypad, vk::Multiply},
    {Qt::Key_Plus, Form::Keypad, vk::Add},
    {Qt::Key_Minus, Form::Keypad, vk::Subtract},
    {Qt::Key_Period, Form::Keypad, vk::Decimal},
    {Qt::Key_Comma, Form::Keypad, vk::Decimal}, // layouts with a decimal comma
    {Qt::Key_Slash, Form::Keypad, vk::Divide},
    // Shifted digits of a US layout.
    {Qt::Key_ParenRight, Form::Main, vk::Digit0 + 0},
    {Qt::Key_Exclam, Form::Main, vk::Digit0 + 1},
    {Qt::Key_At, Form::Main, vk::Digit0 + 2},
    {Qt::Key_NumberSign, Form::Main, vk::Digit0 + 3},
    {Qt::Key_Dollar, Form::Main, vk::Digit0 + 4},
    {Qt::Key_Percent, Form::Main, vk::Digit0 + 5},
    {Qt::Key_AsciiCircum, Form::Main, vk::Digit0 + 6},
    {Qt::Key_Ampersand, Form::Main, vk::Digit0 + 7},
    {Qt::Key_Asterisk, Form::Main, vk::Digit0 + 8},
    {Qt::Key_ParenLeft, Form::Main, vk::Digit0 + 9},
    // Punctuation keys, plain then shifted.
    {Qt::Key_Semicolon, Form::Main, vk::OemSemicolon},
    {Qt::Key_Colon, Form::Main, vk::OemSemicolon},
    {Qt::Key_Equal, Form::Main, vk::OemPlus},
    {Qt::Key_Plus, Form::Main, vk::OemPlus},
    {Qt::Key_Comma, Form::Main, vk::OemComma},
    {Qt::Key_Less, Form::Main, vk::OemComma},
    {Qt::Key_Minus, Form::Main, vk::OemMinus},
    {Qt::Key_Underscore, Form::Main, vk::OemMinus},
    {Qt::Key_Period, Form::Main, vk::OemPeriod},
    {Qt::Key_Greater, Form::Main, vk::OemPeriod},
    {Qt::Key_Slash, Form::Main, vk::OemSlash},
    {Qt::Key_Question, Form::Main, vk::OemSlash},
    {Qt::Key_QuoteLeft, Form::Main, vk::OemBackquote},
    {Qt::Key_AsciiTilde, Form::Main, vk::OemBackquote},
    {Qt::Key_BracketLeft, Form::Main, vk::OemOpenBracket},
    {Qt::Key_BraceLeft, Form::Main, vk::OemOpenBracket},
    {Qt::Key_Backslash, Form::Main, vk::OemBackslash},
    {Qt::Key_Bar, Form::Main, vk::OemBackslash},
    {Qt::Key_BracketRight, Form::Main, vk::OemCloseBracket},
    {Qt::Key_BraceRight, Form::Main, vk::OemCloseBracket},
    {Qt::Key_Apostrophe, Form::Main, vk::OemQuote},
    {Qt::Key_QuoteDbl, Form::Main, vk::OemQuote},
};

// Both directions use this bound, so they cover the same F-keys. Qt defines keys beyond F24, which
// match no range or row and give 0.
constexpr int kFunctionKeys = 24;

// The keypad flag changes the result for digits and for rows tied to one form; letters and F-keys
// ignore it.
uint16_t codeOf(int qtKey, bool keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<uint16_t>((keypad ? vk::Numpad0 : vk::Digit0) + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<uint16_t>(vk::LetterA + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys)
        return static_cast<uint16_t>(vk::F1 + (qtKey - Qt::Key_F1));
    // A row with the right key but the wrong form does not end the search, as a later row may hold
    // the other form.
    for (const Row& r : kRows) {
        if (r.qtKey != qtKey) continue;
        // For a Main row the inner comparison is false, so it matches only when keypad is false.
        // Qt::Key_Equal from the keypad therefore finds no row and yields 0.
        if (r.form == Form::Any || (r.form == Form::Keypad) == keypad) return r.code;
    }
    return 0;
}

} // namespace

VirtualKey virtualKeyFromQt(int qtKey, bool keypad) {
    VirtualKey v;
    v.code = codeOf(qtKey, keypad);
    // Home from the navigation block and Home from the keypad share a code; this flag is what
    // tells them apart.
    v.extended = isDoubledNavigationKey(v.code) && !keypad;
    return v;
}

VirtualKey virtualKeyOf(const QKeyEvent& event) {
    return virtualKeyFromQt(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

// The digit range answers before the table, so vk::Digit0 + 8 returns Qt::Key_8 and never the
// asterisk row.
QtKey qtKeyFromVirtualKey(uint16_t code, bool keypadVariant) {
    if (code >= vk::Digit0 && code <= vk::Digit0 + 9) return {Qt::Key_0 + (code - vk::Digit0), false};
    if (code >= vk::Numpad0 && code <= vk::Numpad0 + 9) return {Qt::Key_0 + (code - vk::Numpad0), true};
    if (code >= vk::LetterA && code <= vk::LetterA + 25) return {Qt::Key_A + (code - vk::LetterA), false};
    if (code >= vk::F1 && code < vk::F1 + kFunctionKeys) return {Qt::Key_F1 + (code - vk::F1), false};
    for (const Row& r : kRows) {
        if (r.code != code) continue;
        // Keypad-only rows set the flag whatever the caller asked: vk::Decimal returns
        // Qt::Key_Period with keypad true, its comma row being second.
        bool keypad = r.form == Form::Keypad || (keypadVariant && isDoubledNavigationKey(code));
        return {r.qtKey, keypad};
    }
    return {};
}

} // namespace velmo
