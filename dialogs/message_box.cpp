/*
 * Builds modal message boxes with uniform captions and button labels. The four public box
 * functions pass their icon and button set to run, which blocks until the box is closed and
 * returns the button chosen; the two questions reduce that to a bool.
 */
#include "dialogs/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <utility>

namespace velmo {

namespace {

// Returns the standard button that closed the box, as an int.
int run(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& caption,
        QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption.isEmpty() ? programName() : caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText); // texts carry file names, addresses and hosts' words
    // The same texts as Qt's zh_TW translation, also where that translation is not installed.
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {{QMessageBox::Ok, "確定"},
                                                                         {QMessageBox::Cancel, "取消"},
                                                                         {QMessageBox::Yes, "是"},
                                                                         {QMessageBox::No, "否"}};
    // The box holds only the buttons asked for, and button() gives null for the others, so the
    // whole table can be tried on each box.
    for (const auto& [which, label] : texts)
        if (QAbstractButton* b = box.button(which)) b->setText(QString::fromUtf8(label));
    return box.exec();
}

} // namespace

QString programName() {
    return QString::fromLatin1(kProgramTitle);
}

QString confirmCaption() {
    return QStringLiteral("確認");
}

void showErrorMessage(QWidget* parent, const QString& text, const QString& caption) {
    run(parent, QMessageBox::Critical, text, caption, QMessageBox::Ok);
}

void showInformationMessage(QWidget* parent, const QString& text, const QString& caption) {
    run(parent, QMessageBox::Information, text, caption, QMessageBox::Ok);
}

// Closing the box with Escape counts as Cancel and gives false.
bool askOkCancel(QWidget* parent, const QString& text, const QString& caption) {
    return run(parent, QMessageBox::Question, text, caption, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

// Here No is the escape button, so Escape gives false as well.
bool askYesNo(QWidget* parent, const QString& text, const QString& caption) {
    return run(parent, QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace velmo
