// What the hotkey dialog edits: every record of the UI file as a tree node with the keys of its
// command, and the rules for giving, taking and showing keys. No widgets here.
#pragma once

#include "sites/ui_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

struct HotkeyKey {
    uint8_t modifiers = 0; // Shift 0x04, Ctrl 0x08, Alt 0x10
    uint16_t key = 0;      // virtual-key code; 0 = none
    bool operator==(const HotkeyKey&) const = default;
};

// One record of the menu description. `record.text` is the node's current text.
struct HotkeyNode {
    MenuRecord record;
    int keyList = -1; // its entries in HotkeyModel::keyLists; -1 for a separator

    bool isSeparator() const { return record.isSeparator(); }
    bool isItem() const { return record.isItem(); }
};

// The entries of a group in list order: at least one, key 0 when it has none. Every place of a command
// gets the same keys and loses the same keys, so the items of one command share one list; a popup has
// its own. The model thus grows with the file, not with items times accelerators.
struct HotkeyModel {
    uint16_t rootChildCount = 0;
    std::vector<HotkeyNode> nodes; // tree order
    std::vector<std::vector<HotkeyKey>> keyLists;

    // Empty for a separator.
    const std::vector<HotkeyKey>& keysOf(int node) const;
    bool hasKey(int node) const;
};

// The node being edited and its mnemonic field, which shape the text of that node when it is rebuilt.
struct HotkeySelection {
    int node = -1;
    char mnemonic = 0; // 0: the field is empty
};

// Every record becomes a node; an item collects the accelerator records with its command id, in record
// order (flags without 0x01 and 0x02). Time and memory are linear in the records and accelerators.
HotkeyModel makeHotkeyModel(const UiDefinition& ui);

// The first item node with exactly this key, or -1.
int findKeyOwner(const HotkeyModel& m, HotkeyKey k);
// Node texts: up to the first TAB; for the selected node, when shown in the menu, its mnemonic from the
// field; then TAB and the key text of its first key.
// `first`: the node's first key (key 0: none).
std::string rebuiltText(const MenuRecord& r, HotkeyKey first, bool selected, char mnemonic);
void rebuildText(HotkeyModel& m, int node, const HotkeySelection& sel);

// Takes the key from every item of the command: a further entry of a group goes, the only one is
// cleared.
void removeKeyFromCommand(HotkeyModel& m, uint16_t command, HotkeyKey k, const HotkeySelection& sel);
// Puts the key in front of every item group of the command (taking the place of an empty first entry).
void addKeyToCommand(HotkeyModel& m, uint16_t command, HotkeyKey k, const HotkeySelection& sel);

// The file form: accelerator records for every key in list order (flags | 0x03), one per distinct
// flags and key, then the records with the nodes' texts.
UiDefinition uiDefinitionOf(const HotkeyModel& m);

} // namespace velmo
