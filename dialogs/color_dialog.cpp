/*
 * Shows the sixteen terminal colours as two rows of eight buttons and reads them back as a table.
 * The table passed in is copied into the buttons, which hold the edited state from then on, and
 * colours() collects it again. Button, table entry and control id share one index, so their order
 * must stay the same throughout.
 */
#include "dialogs/color_dialog.h"

#include "dialogs/page_controls.h"
#include "widgets/color_button.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo {

// Takes the colours from a scratch AppOptions that has been through applyResetOptions(), so the
// button here and a reset of the options cannot drift apart.
ColourTable defaultColourTable() {
    AppOptions reset;
    applyResetOptions(reset);
    ColourTable t{};
    std::copy(std::begin(reset.colorTable), std::end(reset.colorTable), t.begin());
    return t;
}

ColorDialog::ColorDialog(const uint32_t (&table)[kColorTableSize], QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("BBS畫面色彩設定"));
    setObjectName(QStringLiteral("142"));
    setModal(true);
    static const char* const kNames[] = {"黑", "紅", "綠", "黃", "藍", "紫", "青", "白"};
    auto* layout = new QVBoxLayout(this);
    for (int group = 0; group < 2; ++group) {
        auto* box =
            new QGroupBox(group == 0 ? QStringLiteral("正常色彩") : QStringLiteral("高亮度色彩"), this);
        auto* row = new QGridLayout(box);
        for (int i = 0; i < 8; ++i) {
            // The bright colours follow the eight normal ones: bright red is group 1, i 1, hence
            // index 9 and control id 14.
            const int index = group * 8 + i;
            auto* b = named(new ColorButton(QString::fromUtf8(kNames[i]), box), 5 + index);
            b->setColour(table[index]);
            b->setMinimumSize(44, 32);
            row->addWidget(b, 0, i);
            buttons_[static_cast<size_t>(index)] = b;
        }
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(this);
    defaults_ = named(buttons->addButton(QStringLiteral("預設值"), QDialogButtonBox::ResetRole), 3);
    buttons->addButton(QStringLiteral("確定"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Changes the buttons and nothing else: the caller gets the defaults through colours(), and
    // Cancel still drops them.
    connect(defaults_, &QPushButton::clicked, this, [this] {
        const ColourTable t = defaultColourTable();
        for (int i = 0; i < kColorTableSize; ++i)
            buttons_[static_cast<size_t>(i)]->setColour(t[static_cast<size_t>(i)]);
    });
    layout->addWidget(buttons);
}

ColourTable ColorDialog::colours() const {
    ColourTable t{};
    for (int i = 0; i < kColorTableSize; ++i)
        t[static_cast<size_t>(i)] = buttons_[static_cast<size_t>(i)]->colour();
    return t;
}

} // namespace velmo
