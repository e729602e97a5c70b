/*
 * Builds the text of a key combination from modifier prefixes in a fixed order and one key name,
 * in Big5 bytes that keyText converts for Qt. Digits and letters name themselves; other codes are
 * looked up in two tables, where the keypad bit decides whether the first is tried. A code found
 * in neither adds no text.
 */
#include "widgets/key_names.h"

#include "platform/qt_text.h"
#include "sites/keymap.h"

#include <string_view>

namespace velmo {
namespace {

struct KeyName {
    uint16_t code;
    const char* text;
};

// Keys that exist twice: their names without the keypad bit.
constexpr KeyName kDoubledKeyNames[] = {
    {33, "PageUp"}, {34, "PageDown"}, {35, "End"},  {36, "Home"},   {37, "Left"},
    {38, "Up"},     {39, "Right"},    {40, "Down"}, {45, "Insert"}, {46, "Del"},
};

// The first row of a code wins.
constexpr KeyName kKeyNames[] = {
    {8, "Backspace"},     {9, "Tab"},           {12, "Num Clear"}, {13, "Enter"},     {16, "Shift"},
    {17, "Ctrl"},         {18, "Alt"},          {19, "Pause"},     {20, "Caps Lock"}, {27, "Esc"},
    {32, "Space"},        {45, "Num Ins"},      {46, "Num Del"},   {35, "Num End"},   {40, "Num Down"},
    {34, "Num PageDown"}, {37, "Num Left"},     {39, "Num Right"}, {36, "Num Home"},  {38, "Num Up"},
    {33, "Num PageUp"},   {44, "Print Screen"}, {96, "Num 0"},     {97, "Num 1"},     {98, "Num 2"},
    {99, "Num 3"},        {100, "Num 4"},       {101, "Num 5"},    {102, "Num 6"},    {103, "Num 7"},
    {104, "Num 8"},       {105, "Num 9"},       {110, "Num ."},    {106, "*"},        {107, "+"},
    {109, "-"},           {111, "/"},           {112, "F1"},       {113, "F2"},       {114, "F3"},
    {115, "F4"},          {116, "F5"},          {117, "F6"},       {118, "F7"},       {119, "F8"},
    {120, "F9"},          {121, "F10"},         {122, "F11"},      {123, "F12"},      {144, "Num Lock"},
    {145, "Scroll Lock"}, {186, ";"},           {187, "+"},        {188, ","},        {189, "-"},
    {190, "."},           {191, "/"},           {192, "`"},        {219, "["},        {220, "\\"},
    {221, "]"},           {222, "'"},
};

// The only text here outside ASCII, and the reason the result must be decoded as Big5.
constexpr std::string_view kNothing = "\xb5\x4c"; // "無" in Big5

// Null when the code is not in the table, which the caller uses to go on to the next one.
const char* nameIn(const KeyName* begin, const KeyName* end, uint16_t code) {
    for (const KeyName* k = begin; k != end; ++k)
        if (k->code == code) return k->text;
    return nullptr;
}

} // namespace

std::string keyTextBytes(uint8_t modifiers, uint16_t key) {
    std::string text;
    if (modifiers & kModCtrl) text += "Ctrl+";
    if (modifiers & kModAlt) text += "Alt+";
    if (modifiers & kModShift) text += "Shift+";
    // These key codes equal the ASCII capitals and digits. Lower case must stay out: 97 is 'a' in
    // ASCII but "Num 1" in the table.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        text += static_cast<char>(key);
    } else {
        const char* name = nullptr;
        // Code 45 gives "Insert" without the keypad bit and "Num Ins" with it. Keys that exist
        // once, such as 13, miss the first table and get their name from the second either way.
        if (!(modifiers & kModKeypad))
            name = nameIn(std::begin(kDoubledKeyNames), std::end(kDoubledKeyNames), key);
        if (!name) name = nameIn(std::begin(kKeyNames), std::end(kKeyNames), key);
        if (name) text += name;
    }
    // Modifiers alone keep their trailing plus, as in "Ctrl+". The keypad bit adds no text, so
    // with key 0 and no other modifier it also ends here as kNothing.
    return text.empty() ? std::string(kNothing) : text;
}

QString keyText(uint8_t modifiers, uint16_t key) {
    return big5ToQString(keyTextBytes(modifiers, key));
}

} // namespace velmo
