// The key-capture field of every key dialog: a line edit that never holds typed characters and always
// shows the key text of the combination captured so far.
#pragma once

#include <QLineEdit>
#include <cstdint>

namespace velmo {

// Accepted-keys mask bits beside the modifier bits Shift 0x04, Ctrl 0x08 and Alt 0x10.
inline constexpr uint8_t kAcceptKeypad = 0x40;    // tell keypad navigation keys apart
inline constexpr uint8_t kAcceptBackspace = 0x80; // Backspace alone is a key, not "clear the field"
inline constexpr uint8_t kDefaultAcceptedKeys = 0x1C;

class HotkeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HotkeyEdit(QWidget* parent = nullptr);

    uint8_t modifiers() const { return modifiers_; }
    uint16_t key() const { return key_; }
    bool hasKey() const { return key_ != 0; }
    // Shows a combination as if it had been captured; (0, 0) empties the field.
    void setCombination(uint8_t modifiers, uint16_t key);
    void clearCombination() { setCombination(0, 0); }

    uint8_t acceptedKeys() const { return acceptedKeys_; }
    void setAcceptedKeys(uint8_t mask) { acceptedKeys_ = mask; }

signals:
    // A key other than Shift, Ctrl or Alt was captured (UWM_KEY_CAPTURED); the text already shows it.
    void keyCaptured();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    void showCombination();

    uint8_t modifiers_ = 0;
    uint16_t key_ = 0;
    uint8_t acceptedKeys_ = kDefaultAcceptedKeys;
};

} // namespace velmo
