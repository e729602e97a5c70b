#include "widgets/hotkey_edit.h"

#include "widgets/key_names.h"
#include "platform/virtual_keys.h"
#include "sites/keymap.h"

#include <QKeyEvent>

namespace velmo {

HotkeyEdit::HotkeyEdit(QWidget* parent) : QLineEdit(parent) {
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    // A middle-button paste is an edit as well; the field goes back to its combination at once.
    connect(this, &QLineEdit::textEdited, this, [this] { showCombination(); });
    showCombination();
}

void HotkeyEdit::setCombination(uint8_t modifiers, uint16_t key) {
    modifiers_ = modifiers;
    key_ = key;
    showCombination();
}

void HotkeyEdit::showCombination() {
    setText(keyText(modifiers_, key_));
}

bool HotkeyEdit::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // Every key belongs to the field: no menu accelerator, mnemonic or default button fires.
        e->accept();
        return true;
    case QEvent::KeyPress: // before the focus chain takes Tab
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    case QEvent::KeyRelease:
        keyReleaseEvent(static_cast<QKeyEvent*>(e));
        return true;
    default:
        return QLineEdit::event(e);
    }
}

void HotkeyEdit::keyPressEvent(QKeyEvent* e) {
    e->accept();
    // A held key would start a new combination with each repeat and lose the modifiers shown.
    if (e->isAutoRepeat()) return;
    VirtualKey v = virtualKeyOf(*e);
    if (v.code == 0) return;
    if (key_ != 0) modifiers_ = key_ = 0;
    if ((acceptedKeys_ & kAcceptKeypad) && isDoubledNavigationKey(v.code) && !v.extended)
        modifiers_ |= kModKeypad;
    bool captured = false;
    if (v.code == vk::Shift) {
        if (acceptedKeys_ & kModShift) modifiers_ |= kModShift;
    } else if (v.code == vk::Control) {
        if (acceptedKeys_ & kModCtrl) modifiers_ |= kModCtrl;
    } else if (v.code == vk::Menu) {
        if (acceptedKeys_ & kModAlt) modifiers_ |= kModAlt;
    } else if (v.code == vk::Back && modifiers_ == 0 && !(acceptedKeys_ & kAcceptBackspace)) {
        // Backspace alone is how the user empties the field.
    } else {
        key_ = v.code;
        captured = true;
    }
    showCombination();
    if (captured) emit keyCaptured();
}

void HotkeyEdit::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    if (e->isAutoRepeat() || key_ != 0) return;
    uint16_t code = virtualKeyOf(*e).code;
    if (code == vk::Shift) modifiers_ &= ~kModShift;
    if (code == vk::Control) modifiers_ &= ~kModCtrl;
    if (code == vk::Menu) modifiers_ &= ~kModAlt;
    showCombination();
}

void HotkeyEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (key_ == 0) {
        modifiers_ = 0;
        showCombination();
    }
}

void HotkeyEdit::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
}

void HotkeyEdit::inputMethodEvent(QInputMethodEvent* e) {
    e->accept();
}

} // namespace velmo
