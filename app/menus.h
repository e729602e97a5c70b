// The UI file's model as widgets: the menu bar with one action per shown item (its data is the command
// id), and the accelerator table matched against key events by virtual-key code.
#pragma once

#include "sites/ui_file.h"

#include <QMenuBar>
#include <functional>
#include <vector>

class QKeyEvent;
class QMenu;

namespace velmo {

using CommandHandler = std::function<void(int command)>;

// Builds the menus of the shown records; records inside a popup that is not shown are left out whole.
// Choosing an item calls `onCommand` with its id.
QMenuBar* buildMenuBar(const UiDefinition& ui, const CommandHandler& onCommand, QWidget* parent = nullptr);

// The popup at a top-level position of the bar (separators and items count), or null.
QMenu* topLevelPopup(QMenuBar* bar, int position);
// The popup of the item at `position` of a menu, or null.
QMenu* childPopup(QMenu* menu, int position);
// Puts `menu` in place of the popup at a top-level position, keeping its label. False when there is none.
bool replaceTopLevelPopup(QMenuBar* bar, int position, QMenu* menu);

// The command id an action stands for (0 for separators and popups).
int commandOf(const QAction* action);
// Every command action in a menu and its submenus.
std::vector<QAction*> commandActions(QMenu* menu);

// The accelerator form of a key press: modifier flags (kAccelShift, kAccelControl, kAccelAlt) and
// virtual-key code. False for keys without a code and for the modifier keys themselves.
bool acceleratorKeyOf(const QKeyEvent& event, uint8_t& modifiers, uint16_t& key);
// The command of the first record that matches, or 0. Records without kAccelVirtKey match the typed
// character.
int findAccelerator(const std::vector<AcceleratorRecord>& table, uint8_t modifiers, uint16_t key,
                    char32_t typed = 0);
int findAccelerator(const std::vector<AcceleratorRecord>& table, const QKeyEvent& event);

} // namespace velmo
