/*
 * A page of check boxes, editor dimensions and sound settings for the program's options. Two
 * tables link check boxes to option fields, and the constructor, load and store all walk them, so
 * the three stay in step. load fills the controls from a record and store writes them to one;
 * neither keeps a reference to it.
 */
#include "dialogs/other_bbs_page.h"

#include "dialogs/page_controls.h"
#include "platform/qt_text.h"
#include "sites/options.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

namespace {

// One check box: its control number, its label and the option it stands for. The member pointer
// lets the same loop read and write different fields, so a new option of this kind needs just a
// table row.
struct CheckField {
    int id;
    const char* text;
    uint8_t AppOptions::*field;
};

const CheckField kChecks[] = {
    {1051, "字體大小隨視窗大小動態調整", &AppOptions::fontFollowsWindow},
    {1050, "選取文字之後放開滑鼠即自動複製", &AppOptions::copyOnSelect},
    {1096, "斷線後按Enter重新連線", &AppOptions::enterReconnects},
    {1099, "沒有連線時按Enter開啟上次連線", &AppOptions::enterOpensLastSite},
    {1095, "BBS畫面不使用逐字輸出 (速度快一倍但遇亂碼會發生文字對齊錯誤)", &AppOptions::fastDrawing},
    {1045, "斷線之後自動關閉BBS畫面", &AppOptions::closeTabOnDisconnect},
    {1098, "複製完畢自動取消選取", &AppOptions::clearSelectionAfterCopy},
};

// Kept apart from kChecks because these boxes go inside the sound group.
const CheckField kSoundChecks[] = {
    {1053, "來訊閃爍視窗標題", &AppOptions::flashOnMessage},
    {1054, "自動切換到有來訊的連線 (不建議)", &AppOptions::switchToMessageTab},
};

} // namespace

COtherBbsPage::COtherBbsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("401"));
    auto* layout = new QVBoxLayout(this);
    for (const CheckField& c : kChecks) layout->addWidget(makeCheck(this, c.id, QString::fromUtf8(c.text)));

    auto* editor = new QGroupBox(QStringLiteral("ANSI彩色編輯器設定"), this);
    auto* editorLayout = new QHBoxLayout(editor);
    columns_ = makeNumber(editor, 1004, kMinAnsiEditorColumns, kMaxAnsiEditorColumns);
    rows_ = makeNumber(editor, 1005, kMinAnsiEditorRows, kMaxAnsiEditorRows);
    editorLayout->addWidget(new QLabel(QStringLiteral("每列最大字數："), editor));
    editorLayout->addWidget(columns_);
    editorLayout->addWidget(new QLabel(QStringLiteral("每頁顯示列數："), editor));
    editorLayout->addWidget(rows_);
    editorLayout->addStretch();
    layout->addWidget(editor);

    auto* sound = new QGroupBox(QStringLiteral("來訊音效設定"), this);
    auto* soundLayout = new QGridLayout(sound);
    silent_ = named(new QRadioButton(QStringLiteral("靜音"), sound), 1063);
    speaker_ = named(new QRadioButton(QStringLiteral("PC喇叭"), sound), 1064);
    wave_ = named(new QRadioButton(QStringLiteral("撥放WAV檔案"), sound), 1065);
    soundLayout->addWidget(silent_, 0, 0);
    soundLayout->addWidget(speaker_, 0, 1);
    soundLayout->addWidget(wave_, 0, 2);
    soundFile_ = named(new QLineEdit(sound), 1056);
    browse_ = named(new QPushButton(QStringLiteral("瀏覽"), sound), 1066);
    soundLayout->addWidget(soundFile_, 1, 0, 1, 2);
    soundLayout->addWidget(browse_, 1, 2);
    // Rows 0 and 1 hold the radio buttons and the file line, so the two check boxes land in rows 2
    // and 3, across all three columns.
    int row = 2;
    for (const CheckField& c : kSoundChecks)
        soundLayout->addWidget(makeCheck(sound, c.id, QString::fromUtf8(c.text)), row++, 0, 1, 3);
    layout->addWidget(sound);
    layout->addStretch();

    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString path = chooseOpenFile(this, QStringLiteral("WAV音效檔 (*.wav)"), QStringLiteral("wav"),
                                            soundFile_->text());
        // An empty path leaves the field as it was.
        if (!path.isEmpty()) soundFile_->setText(path);
    });
}

// Looks the box up by object name. The search goes through nested children, which the boxes inside
// the sound group need; a number without a check box gives null.
QCheckBox* COtherBbsPage::check(int id) const {
    return findChild<QCheckBox*>(controlName(id));
}

void COtherBbsPage::load(const AppOptions& o) {
    for (const CheckField& c : kChecks) setFlag(check(c.id), o.*c.field);
    for (const CheckField& c : kSoundChecks) setFlag(check(c.id), o.*c.field);
    columns_->setValue(o.ansiEditorColumns);
    rows_->setValue(o.ansiEditorRows);
    (o.soundMode == 0 ? silent_ : o.soundMode == 1 ? speaker_ : wave_)->setChecked(true);
    soundFile_->setText(big5ToQString(o.soundFilePath));
}

void COtherBbsPage::store(AppOptions& o) const {
    for (const CheckField& c : kChecks) o.*c.field = flagOf(check(c.id));
    for (const CheckField& c : kSoundChecks) o.*c.field = flagOf(check(c.id));
    // The clamp keeps the record within the limits by itself, without leaning on the controls.
    o.ansiEditorColumns = std::clamp(columns_->value(), kMinAnsiEditorColumns, kMaxAnsiEditorColumns);
    o.ansiEditorRows = std::clamp(rows_->value(), kMinAnsiEditorRows, kMaxAnsiEditorRows);
    o.soundMode = silent_->isChecked() ? 0 : speaker_->isChecked() ? 1 : 2;
    // Stored in every sound mode, so a chosen file is still there after a spell of silence.
    o.soundFilePath = qStringToBig5(soundFile_->text());
}

} // namespace velmo
