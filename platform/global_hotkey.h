// The program's one global hotkey: a key grab on the X11 root window, seen through a native event
// filter. Where the display is not X11 (or libxcb cannot be reached) registering does nothing.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

namespace velmo {

// Modifier bits of the stored hotkey.
inline constexpr uint16_t kHotkeyAlt = 1, kHotkeyControl = 2, kHotkeyShift = 4;

// The X11 keysym of a virtual-key code, 0 when there is none.
uint32_t keysymOfVirtualKey(uint16_t code);

class GlobalHotkey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit GlobalHotkey(QObject* parent = nullptr);
    ~GlobalHotkey() override;

    // Replaces any registered key; key 0 registers nothing. False when the key could not be grabbed
    // (callers stay silent).
    bool registerKey(uint16_t virtualKey, uint16_t modifiers);
    void unregisterKey();
    bool registered() const { return keycode_ != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activated();

private:
    uint8_t keycode_ = 0;
    uint16_t xModifiers_ = 0;
    bool filterInstalled_ = false;
};

} // namespace velmo
