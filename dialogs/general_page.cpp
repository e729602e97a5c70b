/*
 * Binds the general options to their controls. Two tables pair a control id and label with an
 * option byte, and the constructor, load() and store() all walk them, so a box in a table needs no
 * code of its own. The remaining controls are handled one by one. store() writes whatever the
 * controls hold, so load() has to run first or the options are overwritten with the controls'
 * initial values.
 */
#include "dialogs/general_page.h"

#include "dialogs/page_controls.h"
#include "sites/options.h"
#include "sites/program_switches.h"
#include "widgets/color_button.h"
#include "widgets/hotkey_edit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

namespace {

// Field modifier bits of the key-capture field: Shift 0x04, Ctrl 0x08, Alt 0x10.
constexpr uint8_t kFieldShift = 0x04, kFieldCtrl = 0x08, kFieldAlt = 0x10;

// The pointer to member lets one loop reach a different option for each box; the option has to be
// a uint8_t of AppOptions.
struct CheckField {
    int id;
    const char* text;
    uint8_t AppOptions::*field;
};

// The order here is the order on the page, filled row by row in two columns. Ids must be unique
// across both tables, because check() searches the whole page by id.
const CheckField kChecks[] = {
    {1099, "允許同時執行多個 Velmo 程式", &AppOptions::allowMultipleInstances},
    {1097, "結束程式若還有分頁開啟要詢問", &AppOptions::confirmExitWithTabs},
    {1098, "關閉BBS連線畫面若還在連線中要詢問", &AppOptions::confirmCloseConnected},
    {1057, "連點兩下連線標籤關閉連線", &AppOptions::dblClickClosesTab},
    {1053, "快速鍵切換連線時，連線標籤循環顯示", &AppOptions::tabSwitchWraps},
    {1055, "主視窗最小化時隱藏到系統列", &AppOptions::minimizeToTray},
    {1056, "關閉分頁後跳回上一個瀏覽的分頁", &AppOptions::returnToPreviousTab},
    {1096, "連線標籤顯示編號", &AppOptions::numberTabs},
    {1054, "使用按鈕式連線標籤", &AppOptions::buttonStyleTabs},
};

const CheckField kFullScreenChecks[] = {
    {1095, "主要工具列", &AppOptions::fullScreenMainToolbar},
    {1100, "位址列", &AppOptions::fullScreenAddressBar},
    {1102, "狀態列", &AppOptions::fullScreenStatusBar},
    {1104, "關閉連線按鈕", &AppOptions::fullScreenCloseButton},
    {1101, "連線標籤列", &AppOptions::fullScreenTabBar},
    {1103, "ANSI 色彩工具列", &AppOptions::fullScreenAnsiToolbar},
};

} // namespace

// Translates bit by bit, as the two layouts order the keys differently: stored 3 (Alt and Ctrl)
// becomes 0x10 | 0x08 = 0x18. Bits outside these three are dropped.
uint8_t hotkeyFieldModifiers(uint16_t stored) {
    return static_cast<uint8_t>(((stored & 1) ? kFieldAlt : 0) | ((stored & 2) ? kFieldCtrl : 0) |
                                ((stored & 4) ? kFieldShift : 0));
}

// The inverse of hotkeyFieldModifiers(): 0x18 becomes 1 | 2 = 3, and Shift alone, 0x04, becomes 4.
uint16_t storedHotkeyModifiers(uint8_t field) {
    return static_cast<uint16_t>(((field & kFieldAlt) ? 1 : 0) | ((field & kFieldCtrl) ? 2 : 0) |
                                 ((field & kFieldShift) ? 4 : 0));
}

CGeneralPage::CGeneralPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("102"));
    auto* layout = new QVBoxLayout(this);
    auto* checks = new QGridLayout;
    int n = 0;
    for (const CheckField& c : kChecks) {
        // The ninth entry has n = 8 and lands in row 4, column 0. The notification box is then
        // placed with n = 9, next to it in row 4, column 1.
        checks->addWidget(makeCheck(this, c.id, QString::fromUtf8(c.text)), n / 2, n % 2);
        ++n;
    }
    // Kept in the default site's side file, not in the fixed record.
    checks->addWidget(makeCheck(this, kDesktopNotifyCheckId, QStringLiteral("有訊息時顯示桌面通知")), n / 2,
                      n % 2);
    layout->addLayout(checks);
    makeCheck(this, kSiteListAtStartId, QStringLiteral("啟動時沒有開啟任何連線就顯示站台列表"));
    // Finding the box this way relies on makeCheck() having named it by its id and made it a child
    // of this page.
    layout->addWidget(check(kSiteListAtStartId));

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QStringLiteral("使用中標籤文字色彩"), this));
    tabColour_ = named(new ColorButton(QString(), this), 1134);
    colourRow->addWidget(tabColour_);
    colourRow->addSpacing(16);
    colourRow->addWidget(new QLabel(QStringLiteral("網址紀錄筆數"), this));
    history_ = makeNumber(this, 1006, kMinHistoryLimit, kMaxHistoryLimit);
    colourRow->addWidget(history_);
    colourRow->addStretch();
    layout->addLayout(colourRow);

    auto* hotkeyRow = new QHBoxLayout;
    hotkeyRow->addWidget(new QLabel(QStringLiteral("使用熱鍵快速呼叫 Velmo 主視窗"), this));
    hotkey_ = named(new HotkeyEdit(this), 1090);
    hotkeyRow->addWidget(hotkey_, 1);
    layout->addLayout(hotkeyRow);

    auto* group = new QGroupBox(QStringLiteral("全螢幕時要顯示的工具列"), this);
    auto* groupLayout = new QGridLayout(group);
    n = 0;
    for (const CheckField& c : kFullScreenChecks) {
        groupLayout->addWidget(makeCheck(group, c.id, QString::fromUtf8(c.text)), n / 3, n % 3);
        ++n;
    }
    // This id is in neither table, so load() and store() pass the box by.
    QCheckBox* web = makeCheck(group, 1105, QStringLiteral("Web 工具列"));
    web->hide(); // a bar this program does not have
    layout->addWidget(group);
    layout->addStretch();
}

// The search is recursive and so finds the boxes inside the full-screen group too. It gives null
// for an id that was not created, and load() and store() use the result unchecked, so the ids they
// ask for must all be made in the constructor.
QCheckBox* CGeneralPage::check(int id) const {
    return findChild<QCheckBox*>(controlName(id));
}

void CGeneralPage::load(const AppOptions& o) {
    for (const CheckField& c : kChecks) setFlag(check(c.id), o.*c.field);
    for (const CheckField& c : kFullScreenChecks) setFlag(check(c.id), o.*c.field);
    // This switch and the site-list box have no byte in the tables; they are read and written
    // through helper functions instead.
    setFlag(check(kDesktopNotifyCheckId), programSwitch(o, kDesktopNotifyKey));
    check(kSiteListAtStartId)->setChecked(siteListAtStart(o));
    tabColour_->setColour(o.activeTabTextColor);
    history_->setValue(o.historyLimit);
    hotkey_->setCombination(hotkeyFieldModifiers(o.hotkeyModifiers), o.hotkeyKey);
}

// Touches just the options this page shows; other fields of o keep their values, so the caller can
// pass the full set.
void CGeneralPage::store(AppOptions& o) const {
    for (const CheckField& c : kChecks) o.*c.field = flagOf(check(c.id));
    for (const CheckField& c : kFullScreenChecks) o.*c.field = flagOf(check(c.id));
    setProgramSwitch(o, kDesktopNotifyKey, flagOf(check(kDesktopNotifyCheckId)) != 0);
    setSiteListAtStart(o, check(kSiteListAtStartId)->isChecked());
    o.activeTabTextColor = tabColour_->colour();
    // Keeps the stored number within the limits whatever range the control itself allows.
    o.historyLimit = std::clamp(history_->value(), kMinHistoryLimit, kMaxHistoryLimit);
    o.hotkeyKey = hotkey_->key();
    o.hotkeyModifiers = storedHotkeyModifiers(hotkey_->modifiers());
}

} // namespace velmo
