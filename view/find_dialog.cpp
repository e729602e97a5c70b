/*
 * Builds the find dialog and reports what the user does through two signals, leaving the search
 * itself to the receiver. The receiver reads the options through the getters when a signal arrives
 * and writes the match count back with setCount().
 */
#include "view/find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmo {

FindDialog::FindDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("尋找"));
    // The dialog deletes itself when closed, so it must be made with new, and pointers to it end
    // with the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    edit_ = new QLineEdit(text, this);
    auto* label = new QLabel(QStringLiteral("尋找目標(&N):"), this);
    label->setBuddy(edit_);
    wholeBuffer_ = new QCheckBox(QStringLiteral("尋找整個緩衝區(&B)"), this);
    matchCase_ = new QCheckBox(QStringLiteral("大小寫須相符(&C)"), this);
    auto* direction = new QGroupBox(QStringLiteral("方向"), this);
    // Both buttons have the group box as parent, which makes them exclude each other: checking one
    // clears the other.
    up_ = new QRadioButton(QStringLiteral("向上(&U)"), direction);
    down_ = new QRadioButton(QStringLiteral("向下(&D)"), direction);
    down_->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);
    findNext_ = new QPushButton(QStringLiteral("找下一個(&F)"), this);
    // Enter in the text field presses this button.
    findNext_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edit_, 0, 1, 1, 2);
    grid->addWidget(findNext_, 0, 3);
    grid->addWidget(wholeBuffer_, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2, 2, 1);
    grid->addWidget(cancel, 1, 3);
    grid->addWidget(matchCase_, 2, 0, 1, 2);
    count_ = new QLabel(this);
    grid->addWidget(count_, 2, 3);
    // Connected after the field got its first text, so that text emits no searchChanged; the
    // caller has to start with it itself.
    connect(edit_, &QLineEdit::textChanged, this, &FindDialog::searchChanged);
    connect(matchCase_, &QCheckBox::toggled, this, &FindDialog::searchChanged);

    auto enable = [this] { findNext_->setEnabled(!edit_->text().isEmpty()); };
    // Called once by hand, because the initial text raises no textChanged to set the button's
    // state.
    enable();
    connect(edit_, &QLineEdit::textChanged, this, enable);
    connect(findNext_, &QPushButton::clicked, this, [this] {
        if (!edit_->text().isEmpty()) emit findNext();
    });
    connect(cancel, &QPushButton::clicked, this, &FindDialog::close);
}

void FindDialog::setCount(const QString& text) {
    count_->setText(text);
}

QString FindDialog::text() const {
    return edit_->text();
}
bool FindDialog::down() const {
    return down_->isChecked();
}
bool FindDialog::matchCase() const {
    return matchCase_->isChecked();
}
bool FindDialog::wholeBuffer() const {
    return wholeBuffer_->isChecked();
}

} // namespace velmo
