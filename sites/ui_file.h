// The UI file (configDir + "UI"): the accelerator table and the menu tree of the main window, read into a
// plain model and written back. No Qt here; app/menus.h turns the model into widgets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Accelerator flags (the platform's accelerator entry).
inline constexpr uint8_t kAccelVirtKey = 0x01, kAccelNoInvert = 0x02, kAccelShift = 0x04,
                         kAccelControl = 0x08, kAccelAlt = 0x10;
inline constexpr uint8_t kAccelModifierMask = kAccelShift | kAccelControl | kAccelAlt;

// Menu record flags; a flags byte of 0 is a separator (and the record is that one byte).
inline constexpr uint8_t kRecordShown = 0x01, kRecordPopup = 0x02;

// Menu flags handed to the platform's append-menu call, as far as anything reads them.
inline constexpr uint16_t kMenuGrayed = 0x0001, kMenuDisabled = 0x0002, kMenuChecked = 0x0008,
                          kMenuPopup = 0x0010, kMenuSeparator = 0x0800;

// Deepest nesting of popups the reader keeps (the shipped file nests three). Records below a deeper popup
// are read past and left out, so no menu or tree widget sees a hostile depth.
inline constexpr size_t kMaxMenuDepth = 16;

inline constexpr size_t kAcceleratorRecordSize = 6;
inline constexpr size_t kMenuRecordHeaderSize = 7;

// Top-level menus whose position other code relies on.
inline constexpr int kContextMenuPosition = 1;
inline constexpr int kSettingsMenuPosition = 2;
inline constexpr int kDbcsMenuChild = 7; // child of the settings menu: the double-byte popup
inline constexpr int kFavouritesMenuPosition = 3;
inline constexpr int kHistoryMenuPosition = 4;
inline constexpr int kEditorMenuPosition = 5;

struct AcceleratorRecord {
    uint8_t flags = 0;
    uint8_t reserved = 0; // kept as read, written as kept
    uint16_t key = 0;     // virtual-key code (a character code without kAccelVirtKey)
    uint16_t command = 0;
};

// One record of the menu description, in file order (depth first). A popup's children follow it and
// name it as their parent.
struct MenuRecord {
    uint8_t flags = 0;      // 0 separator; kRecordShown, kRecordPopup
    uint16_t value = 0;     // command id of an item; child count of a popup as stored
    uint16_t menuFlags = 0; // for a popup only the low byte is used
    std::string text;       // Big5, up to its first 0 byte; "&" mnemonic, TAB before the key text
    int parent = -1;        // index of the enclosing popup; -1 at the top level

    bool isSeparator() const { return flags == 0; }
    bool isPopup() const { return flags != 0 && (flags & kRecordPopup) != 0; }
    bool isShown() const { return (flags & kRecordShown) != 0; }
    bool isItem() const { return flags != 0 && (flags & kRecordPopup) == 0; }
};

struct UiDefinition {
    std::vector<AcceleratorRecord> accelerators;
    uint16_t rootChildCount = 0; // as stored; the records hold what was actually read
    std::vector<MenuRecord> records;
    bool complete = true; // false when the data ended before every count was met
};

// Reads what the bytes hold; never past them. A count larger than the data stops reading there (the
// records read so far stay, `complete` is false). Records more than kMaxMenuDepth popups deep are left
// out. Returns false only when not even the accelerator count
// was there.
bool parseUiFile(std::string_view bytes, UiDefinition& out);
// The file form: popup child counts and the root count are those of the records themselves.
std::string uiFileBytes(const UiDefinition& ui);

bool readUiFile(const std::string& path, UiDefinition& out);
bool writeUiFile(const std::string& path, const UiDefinition& ui);

// Indices of the records directly under `parent` (-1: the top level), in order.
std::vector<int> childrenOf(const UiDefinition& ui, int parent);
// False for a record inside a popup that is not shown (its whole subtree stays out of the menus).
bool reachesMenu(const UiDefinition& ui, int index);

// The character after the first "&" (0 when there is none or it ends the text).
char mnemonicOf(std::string_view text);
// The text up to its first TAB.
std::string_view textBeforeTab(std::string_view text);

} // namespace velmo
