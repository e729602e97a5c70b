// Message boxes with the program's fixed texts: the icon, caption and buttons each one asks for. A box
// given no caption shows the program's name; questions default to "確認". Buttons read "確定", "取消",
// "是", "否".
#pragma once

#include <QString>

class QWidget;

namespace velmo {

// The window title with no tab, and the caption of a box given none.
inline constexpr const char* kProgramTitle = "Velmo";

QString programName();    // kProgramTitle
QString confirmCaption(); // "確認"

void showErrorMessage(QWidget* parent, const QString& text, const QString& caption = {});
void showInformationMessage(QWidget* parent, const QString& text, const QString& caption = {});
// True for OK / Yes.
bool askOkCancel(QWidget* parent, const QString& text, const QString& caption = confirmCaption());
bool askYesNo(QWidget* parent, const QString& text, const QString& caption = confirmCaption());

} // namespace velmo
