/*
 * Turns the records of a UI definition into Qt menus and matches key presses against its
 * accelerator table. The menu bar is built in one pass over the records, and each item carries its
 * command id as action data, which is what commandOf reads back. The popup helpers address menus
 * by position, so separators and plain items count too. On the keyboard side, a Qt event is first
 * reduced to modifier flags and a virtual-key code, then compared with the records in table order.
 */
#include "app/menus.h"

#include "platform/qt_text.h"
#include "platform/virtual_keys.h"

#include <QKeyEvent>
#include <QMenu>

namespace velmo {

namespace {

// The action is a child of its container and goes with it. The handler is copied into the
// connection, so the caller's own object need not outlive the menus.
void addItem(QWidget* container, const MenuRecord& r, const CommandHandler& onCommand) {
    if (r.menuFlags & kMenuSeparator) {
        if (auto* m = qobject_cast<QMenu*>(container))
            m->addSeparator();
        else if (auto* b = qobject_cast<QMenuBar*>(container))
            b->addSeparator();
        return;
    }
    auto* action = new QAction(big5ToQString(r.text), container);
    const int command = r.value;
    action->setData(command);
    if (r.menuFlags & kMenuChecked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    if (r.menuFlags & (kMenuGrayed | kMenuDisabled)) action->setEnabled(false);
    QObject::connect(action, &QAction::triggered, container, [onCommand, command] {
        if (onCommand) onCommand(command);
    });
    container->addAction(action);
}

} // namespace

QMenuBar* buildMenuBar(const UiDefinition& ui, const CommandHandler& onCommand, QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    // Widget of each popup record that reached the menus; null for everything else.
    std::vector<QWidget*> built(ui.records.size(), nullptr);
    // One pass is enough because a parent's record comes before its children: built[r.parent] must
    // already be filled when a child is reached. A negative parent means the bar itself.
    for (size_t i = 0; i < ui.records.size(); ++i) {
        const MenuRecord& r = ui.records[i];
        QWidget* container = bar;
        if (r.parent >= 0) {
            container = built[r.parent];
            if (!container) continue; // inside a popup that is not shown
        }
        if (r.isSeparator()) {
            if (auto* m = qobject_cast<QMenu*>(container))
                m->addSeparator();
            else
                bar->addSeparator();
        } else if (r.isPopup()) {
            // built[i] stays null here, so the children are skipped by the container check above,
            // and their own popups in turn.
            if (!r.isShown()) continue; // the reader left out popups nested past kMaxMenuDepth
            auto* menu = new QMenu(big5ToQString(r.text), container);
            if (r.menuFlags & (kMenuGrayed | kMenuDisabled)) menu->menuAction()->setEnabled(false);
            if (auto* m = qobject_cast<QMenu*>(container))
                m->addMenu(menu);
            else
                bar->addMenu(menu);
            built[i] = menu;
        } else if (r.isShown()) {
            addItem(container, r, onCommand);
        }
    }
    return bar;
}

QMenu* topLevelPopup(QMenuBar* bar, int position) {
    if (!bar) return nullptr;
    const QList<QAction*> actions = bar->actions();
    if (position < 0 || position >= actions.size()) return nullptr;
    return actions[position]->menu();
}

QMenu* childPopup(QMenu* menu, int position) {
    if (!menu) return nullptr;
    const QList<QAction*> actions = menu->actions();
    if (position < 0 || position >= actions.size()) return nullptr;
    return actions[position]->menu();
}

// The new menu takes over the old one's title because the bar shows the text of the menu's own
// action. Passing the menu already in place changes nothing and returns true.
bool replaceTopLevelPopup(QMenuBar* bar, int position, QMenu* menu) {
    if (!bar || !menu) return false;
    const QList<QAction*> actions = bar->actions();
    if (position < 0 || position >= actions.size() || !actions[position]->menu()) return false;
    QAction* old = actions[position];
    QMenu* oldMenu = old->menu();
    if (oldMenu == menu) return true;
    menu->setTitle(old->text());
    // Inserting before the old action and only then removing it keeps the position: with popups A,
    // B, C, replacing position 1 gives A, new, B, C and then A, new, C.
    bar->insertMenu(old, menu);
    bar->removeAction(old);
    // Only a popup the bar owns is deleted, and not until control is back in the event loop, as
    // one of its actions may still be running.
    if (oldMenu->parent() == bar) oldMenu->deleteLater();
    return true;
}

int commandOf(const QAction* action) {
    if (!action || action->isSeparator() || action->menu()) return 0;
    return action->data().toInt();
}

// Walks the submenus with a stack instead of recursion. A menu's own items come before those of
// its submenus, and the last submenu is visited first: item A, submenu with B, submenu with C
// gives A, C, B.
std::vector<QAction*> commandActions(QMenu* menu) {
    std::vector<QAction*> out;
    if (!menu) return out;
    std::vector<QMenu*> pending{menu};
    while (!pending.empty()) {
        QMenu* m = pending.back();
        pending.pop_back();
        for (QAction* a : m->actions()) {
            if (a->menu())
                pending.push_back(a->menu());
            else if (!a->isSeparator())
                out.push_back(a);
        }
    }
    return out;
}

// When the result is false, `modifiers` and `key` are left as the caller set them.
bool acceleratorKeyOf(const QKeyEvent& event, uint8_t& modifiers, uint16_t& key) {
    const VirtualKey v = virtualKeyOf(event);
    if (v.code == 0 || v.code == vk::Shift || v.code == vk::Control || v.code == vk::Menu ||
        v.code == vk::LeftWin)
        return false;
    modifiers = 0;
    const Qt::KeyboardModifiers m = event.modifiers();
    if (m & Qt::ShiftModifier) modifiers |= kAccelShift;
    if (m & Qt::ControlModifier) modifiers |= kAccelControl;
    if (m & Qt::AltModifier) modifiers |= kAccelAlt;
    key = v.code;
    return true;
}

int findAccelerator(const std::vector<AcceleratorRecord>& table, uint8_t modifiers, uint16_t key,
                    char32_t typed) {
    for (const AcceleratorRecord& a : table) {
        if (a.flags & kAccelVirtKey) {
            // The modifiers must match exactly: a record for Ctrl+F5 does not fire on
            // Ctrl+Shift+F5.
            if (a.key == key && (a.flags & kAccelModifierMask) == modifiers) return a.command;
        } else if (typed != 0 && a.key == typed && (a.flags & kAccelAlt) == (modifiers & kAccelAlt)) {
            return a.command;
        }
    }
    return 0;
}

// Only the first code point of the event's text is compared; a key that types nothing passes 0,
// which no character record matches.
int findAccelerator(const std::vector<AcceleratorRecord>& table, const QKeyEvent& event) {
    uint8_t modifiers = 0;
    uint16_t key = 0;
    if (!acceleratorKeyOf(event, modifiers, key)) return 0;
    const QList<uint> typed = event.text().toUcs4();
    return findAccelerator(table, modifiers, key, typed.isEmpty() ? 0 : static_cast<char32_t>(typed[0]));
}

} // namespace velmo
