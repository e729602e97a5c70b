// Page "一般" (dialog 102) of the options sheet: start-up, tab and tray behaviour, the active tab's
// text colour, the history length, the global hotkey and the bars shown in full-screen mode.
// The site-list-at-start box (control 1190) is newer than the dialog; its option is kept in the default
// site's side file (sites/options.h).
#pragma once

#include <QWidget>
#include <cstdint>

class QCheckBox;
class QSpinBox;

namespace velmo {

struct AppOptions;
class ColorButton;
class HotkeyEdit;

// The stored hotkey modifiers (1 Alt, 2 Ctrl, 4 Shift) and those of the key-capture field.
// The desktop notification switch, an addition of this program's own with an id of its own.
inline constexpr int kDesktopNotifyCheckId = 2102;

uint8_t hotkeyFieldModifiers(uint16_t stored);
uint16_t storedHotkeyModifiers(uint8_t field);

inline constexpr int kSiteListAtStartId = 1190;

class CGeneralPage : public QWidget {
    Q_OBJECT
public:
    explicit CGeneralPage(QWidget* parent = nullptr);

    void load(const AppOptions& o);
    // Numbers are clamped into their ranges.
    void store(AppOptions& o) const;

    ColorButton* tabColourButton() const { return tabColour_; } // 1134
    HotkeyEdit* hotkeyEdit() const { return hotkey_; }          // 1090
    QSpinBox* historyLimitEdit() const { return history_; }     // 1006

private:
    QCheckBox* check(int id) const;

    ColorButton* tabColour_ = nullptr;
    HotkeyEdit* hotkey_ = nullptr;
    QSpinBox* history_ = nullptr;
};

} // namespace velmo
