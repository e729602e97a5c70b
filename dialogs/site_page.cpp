/*
 * Builds the form for one site's options and copies values between its controls and a SiteSettings
 * record. Two tables list the numbered check boxes and spin boxes; the constructor creates them by
 * id first and then places each one in a layout by looking it up again. load() fills the controls
 * and also remembers the record's key map name and whether it held a mouse browsing choice.
 * store() relies on both to leave alone what the user did not decide, so load() has to come first.
 */
#include "dialogs/site_page.h"

#include "common/big5_text.h"
#include "dialogs/keymap_controls.h"
#include "dialogs/page_controls.h"
#include "platform/qt_text.h"
#include "sites/notation.h"
#include "sites/site_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace velmo {

namespace {

constexpr int kMaxSeconds = std::numeric_limits<int32_t>::max();
constexpr int kMinPasteWrap = 40, kMaxPasteWrap = 160;

// Ties a check box to the byte of the record it shows. The member pointer lets load() and store()
// walk the table with s.*c.field instead of naming each flag.
struct CheckField {
    int id;
    const char* text;
    uint8_t SiteSettings::*field;
};

// A row added here is created, loaded and stored without further code, but the constructor still
// has to place its box in a layout. An id may stand here only once, because check() returns a
// single box for it.
const CheckField kChecks[] = {
    {110, "如果閒置", &SiteSettings::idleSendEnabled},
    {109, "如果在", &SiteSettings::autoReconnect},
    {1056, "貼上文字太長超過", &SiteSettings::pasteWrapEnabled},
    {1096, "BBS畫面右方顯示捲軸", &SiteSettings::showScrollbar},
    {1053, "文字超出畫面自動換行 (UNIX主機需要)", &SiteSettings::autoWrap},
    {1052, "本地端回應 (MUD需要)", &SiteSettings::localEcho},
    {1098, "滑鼠選取", &SiteSettings::dbcsMouse},
    {1095, "方向鍵", &SiteSettings::dbcsArrowKeys},
    {1100, "Backspace 鍵", &SiteSettings::dbcsBackspace},
    {1099, "Delete鍵", &SiteSettings::dbcsDelete},
};

// The 32-bit numbers of the block: int32 fields and their edits.
struct NumberField {
    int id;
    int minimum, maximum;
};

// Each range is used twice: to make the spin box and again by clampTo() when storing. Unlike a
// check box row, a row here does not name its field, so a new id also needs its own line in load()
// and in store().
const NumberField kNumbers[] = {
    {1001, 0, kMaxSeconds},
    {1000, 0, kMaxSeconds},
    {100, 0, kMaxSeconds},
    {1060, kMinPasteWrap, kMaxPasteWrap},
    {1002, kMinScrollbackLines, kMaxScrollbackLines},
    {1004, kMinColumns, kMaxColumns},
    {1005, kMinRows, kMaxRows},
};

// Forces a value into the range its id has in kNumbers: for id 1060, 200 becomes 160, 10 becomes
// 40 and 80 stays. An id that is not in the table has no range, and its value comes back
// unchanged.
int clampTo(int id, int value) {
    for (const NumberField& n : kNumbers)
        if (n.id == id) return std::clamp(value, n.minimum, n.maximum);
    return value;
}

} // namespace

QString notationHelpText() {
    return QStringLiteral("本欄空白，則送出零字元，可用控制字元。\n控制字元使用方式如下：\n"
                          "可以^表示Ctrl，例如^M就等於Ctrl+M。也可以用\\x直接加上\n"
                          "字元的十六進位碼，例如\\x7f，\\x0a...等 ( 詳見說明文件。");
}

CSitePage::CSitePage(std::string keyboardDir, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("390"));
    // These two loops must run before the layouts are built: number() and check() find controls by
    // object name and would return null for one that does not exist yet.
    for (const NumberField& n : kNumbers) makeNumber(this, n.id, n.minimum, n.maximum);
    for (const CheckField& c : kChecks) makeCheck(this, c.id, QString::fromUtf8(c.text));
    auto* layout = new QVBoxLayout(this);

    siteFields_ = new QGroupBox(QStringLiteral("連線方式"), this);
    siteFieldRows_ = new QFormLayout(siteFields_);
    // Hidden while it has no rows; the first addSiteFieldRow() call below shows it.
    siteFields_->hide();
    layout->addWidget(siteFields_);
    encoding_ = new QComboBox(this);
    encoding_->setObjectName(QStringLiteral("encoding"));
    // The enum value is kept as item data, and load() and store() go by that, so the order and
    // wording of the items carry no meaning.
    for (TextEncoding e : {TextEncoding::Big5Uao, TextEncoding::Big5})
        encoding_->addItem(
            QString::fromLatin1(encodingName(e).data(), static_cast<int>(encodingName(e).size())),
            static_cast<int>(e));
    addSiteFieldRow(QStringLiteral("文字編碼："), encoding_);
    origin_ = new QLineEdit(this);
    origin_->setObjectName(QStringLiteral("origin"));
    origin_->setPlaceholderText(QStringLiteral("空白：不送出"));
    addSiteFieldRow(QStringLiteral("WebSocket Origin："), origin_);
    publicKey_ = new QCheckBox(QStringLiteral("SSH 登入時提供我的公開金鑰（代理程式與 ~/.ssh）"), this);
    publicKey_->setObjectName(QStringLiteral("publickey"));
    addSiteFieldRow(QString(), publicKey_);
    mouseBrowse_ = new QCheckBox(QStringLiteral("滑鼠瀏覽"), this);
    mouseBrowse_->setObjectName(QStringLiteral("mouseBrowse"));
    mouseBrowse_->setToolTip(QStringLiteral("在選單、列表與文章中，以滑鼠點選、滾輪送出方向鍵與翻頁鍵"));
    addSiteFieldRow(QString(), mouseBrowse_);

    auto* idle = new QHBoxLayout;
    idle->addWidget(check(110));
    idle->addWidget(number(1001));
    idle->addWidget(new QLabel(QStringLiteral("秒後送出下列字串"), this));
    idleString_ = named(new QLineEdit(this), 1003);
    idle->addWidget(idleString_, 1);
    auto* help = named(new QPushButton(QStringLiteral("說明"), this), 1097);
    idle->addWidget(help);
    layout->addLayout(idle);

    auto* reconnect = new QHBoxLayout;
    reconnect->addWidget(check(109));
    reconnect->addWidget(number(1000));
    reconnect->addWidget(new QLabel(QStringLiteral("秒內斷線，就在"), this));
    reconnect->addWidget(number(100));
    reconnect->addWidget(new QLabel(QStringLiteral("秒後自動重新連線"), this));
    reconnect->addStretch();
    layout->addLayout(reconnect);

    auto* paste = new QHBoxLayout;
    paste->addWidget(check(1056));
    paste->addWidget(number(1060));
    paste->addWidget(new QLabel(QStringLiteral("字元就自動換行"), this));
    paste->addStretch();
    layout->addLayout(paste);

    auto* esc = new QHBoxLayout;
    esc->addWidget(new QLabel(QStringLiteral("貼上彩色文字把 ESC 轉換成："), this));
    esc_ = named(new QComboBox(this), 1009);
    // Being editable lets load() show a stored replacement that is not among the items;
    // setCurrentText() on a fixed list would ignore such a text. The terminal type box is editable
    // for the same reason.
    esc_->setEditable(true);
    esc_->addItems(
        {QStringLiteral("^U"), QStringLiteral("^C^H^H"), QStringLiteral("^[^["), QStringLiteral("^[")});
    esc->addWidget(esc_, 1);
    layout->addLayout(esc);

    auto* terminal = new QGroupBox(QStringLiteral("終端機設定"), this);
    auto* grid = new QGridLayout(terminal);
    grid->addWidget(new QLabel(QStringLiteral("螢幕緩衝區儲存文字行數"), terminal), 0, 0);
    grid->addWidget(number(1002), 0, 1);
    grid->addWidget(check(1096), 0, 2, 1, 2);
    // Here 行 means a column and 列 a row, so 行數 belongs to 1004, the columns, and 列數 to 1005, the
    // rows. Reading 行 as a line would swap the two screen dimensions.
    grid->addWidget(new QLabel(QStringLiteral("行數："), terminal), 1, 0);
    grid->addWidget(number(1004), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("列數："), terminal), 1, 2);
    grid->addWidget(number(1005), 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("終端機型態："), terminal), 2, 0);
    terminal_ = named(new QComboBox(terminal), 1006);
    terminal_->setEditable(true);
    terminal_->addItems({QStringLiteral("ANSI"), QStringLiteral("VT100"), QStringLiteral("VT220")});
    grid->addWidget(terminal_, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("鍵盤按鍵對映："), terminal), 3, 0);
    keyMaps_ = new KeyMapControls(std::move(keyboardDir), terminal);
    grid->addWidget(keyMaps_, 3, 1, 1, 3);
    grid->addWidget(check(1053), 4, 0, 1, 2);
    grid->addWidget(check(1052), 4, 2, 1, 2);
    layout->addWidget(terminal);

    auto* dbcs = new QGroupBox(QStringLiteral("自動偵測中文雙位元組"), this);
    auto* dbcsLayout = new QHBoxLayout(dbcs);
    for (int id : {1098, 1095, 1100, 1099}) dbcsLayout->addWidget(check(id));
    layout->addWidget(dbcs);
    layout->addStretch();

    connect(help, &QPushButton::clicked, this, [this] {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmo"), notationHelpText(), QMessageBox::Ok,
                        this);
        box.exec();
    });
}

// The search covers all descendants, so a control is still found after a layout has moved it into
// a group box. The result is null for an id that was never made, and the callers here use it
// untested, so they pass only ids from the table.
QSpinBox* CSitePage::number(int id) const {
    return findChild<QSpinBox*>(controlName(id));
}

QCheckBox* CSitePage::check(int id) const {
    return findChild<QCheckBox*>(controlName(id));
}

// The group takes over the field through its layout, and showing the group again for later rows
// changes nothing.
void CSitePage::addSiteFieldRow(const QString& label, QWidget* field) {
    siteFieldRows_->addRow(label, field);
    siteFields_->show();
}

void CSitePage::load(const SiteSettings& s) {
    for (const CheckField& c : kChecks) setFlag(check(c.id), s.*c.field);
    number(1001)->setValue(s.idleSeconds);
    number(1000)->setValue(s.reconnectWithinSeconds);
    number(100)->setValue(s.reconnectDelaySeconds);
    // The upper limit is applied while the value is still unsigned. A stored 4000000000 becomes
    // 160 here; cast to int first, it would turn negative and end up at the low end instead.
    number(1060)->setValue(static_cast<int>(std::min<uint32_t>(s.pasteWrapColumn, kMaxPasteWrap)));
    number(1002)->setValue(s.scrollbackLines);
    number(1004)->setValue(s.columns);
    number(1005)->setValue(s.rows);
    idleString_->setText(big5ToQString(s.idleString));
    terminal_->setCurrentText(big5ToQString(s.terminalType));
    // Kept for store(), which falls back to this name when the key map list has no selection to
    // report.
    storedKeyMap_ = keyMapNameOf(s);
    keyMaps_->setSelectedName(storedKeyMap_);
    // The replacement is stored as raw bytes and shown in caret notation, so the byte 0x15 appears
    // as ^U. The idle string above is shown as stored, without this translation.
    esc_->setCurrentText(big5ToQString(bytesToNotation(s.escReplacement)));
    // An encoding that is not in the list gives index -1, which leaves the box without a
    // selection; store() then keeps the record's own value.
    encoding_->setCurrentIndex(encoding_->findData(static_cast<int>(s.encoding)));
    const std::optional<std::string_view> origin = findExtra(s.extras, kWebSocketOriginKey);
    origin_->setText(origin ? QString::fromUtf8(origin->data(), static_cast<int>(origin->size()))
                            : QString());
    publicKey_->setChecked(sshPublicKeyAllowed(s.extras));
    // Remembers whether the record holds a choice of its own, since the box cannot show that: no
    // choice looks the same as a stored yes. If there was none and the box stays ticked, store()
    // writes nothing; if the user unticks it, store() writes a no.
    mouseBrowseStored_ = storedMouseBrowsing(s.extras).has_value();
    mouseBrowse_->setChecked(storedMouseBrowsing(s.extras).value_or(true));
}

// Writes the controls back into the given record and leaves fields without a control as they are.
// Numbers are clamped before they are narrowed to the field's type, so the cast works on a value
// already in range.
void CSitePage::store(SiteSettings& s) const {
    for (const CheckField& c : kChecks) s.*c.field = flagOf(check(c.id));
    s.idleSeconds = clampTo(1001, number(1001)->value());
    s.reconnectWithinSeconds = clampTo(1000, number(1000)->value());
    s.reconnectDelaySeconds = clampTo(100, number(100)->value());
    s.pasteWrapColumn = static_cast<uint32_t>(clampTo(1060, number(1060)->value()));
    s.scrollbackLines = clampTo(1002, number(1002)->value());
    s.columns = static_cast<uint16_t>(clampTo(1004, number(1004)->value()));
    s.rows = static_cast<uint16_t>(clampTo(1005, number(1005)->value()));
    s.idleString = qStringToBig5(idleString_->text());
    std::string type = qStringToBig5(terminal_->currentText());
    // The limit counts bytes, and a Big5 character can take two. Cutting at the prefix length
    // keeps a character from being split, which would leave a stray lead byte at the end.
    type.resize(big5PrefixLength(type, kMaxTerminalTypeBytes));
    s.terminalType = type;
    const std::string chosen = keyMaps_->selectedName();
    // An empty selection means the list could not show the stored name, not that the user cleared
    // it, so the name from load() is written back.
    setKeyMapName(s, chosen.empty() ? storedKeyMap_ : chosen);
    // The reverse of load(): the text ^C^H^H is stored as the three bytes 03 08 08.
    s.escReplacement = notationToBytes(qStringToBig5(esc_->currentText()));
    if (encoding_->currentIndex() >= 0)
        s.encoding = static_cast<TextEncoding>(encoding_->currentData().toInt());
    // A value the side file cannot hold (a line break) keeps the stored one.
    const std::string origin = origin_->text().trimmed().toStdString();
    // An emptied box removes the entry rather than storing an empty text, so the record goes back
    // to having no Origin at all.
    if (origin.empty())
        removeExtra(s.extras, kWebSocketOriginKey);
    else
        setExtra(s.extras, kWebSocketOriginKey, origin);
    allowSshPublicKey(s.extras, publicKey_->isChecked());
    // A site that never chose keeps following the default site until the box changes.
    if (mouseBrowseStored_ || !mouseBrowse_->isChecked())
        storeMouseBrowsing(s.extras, mouseBrowse_->isChecked());
}

} // namespace velmo
