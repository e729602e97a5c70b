// Page "其他BBS設定" (dialog 401) of the options sheet: drawing, copying and Enter behaviour, the ANSI
// editor's page size and the sound and caption flash of a new message.
#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace velmo {

struct AppOptions;

class COtherBbsPage : public QWidget {
    Q_OBJECT
public:
    explicit COtherBbsPage(QWidget* parent = nullptr);

    void load(const AppOptions& o);
    // The editor's columns and rows are clamped into 40-200 and 24-32767.
    void store(AppOptions& o) const;

    QLineEdit* soundFileEdit() const { return soundFile_; } // 1056
    QPushButton* browseButton() const { return browse_; }   // 1066

private:
    QCheckBox* check(int id) const;

    QSpinBox* columns_ = nullptr;
    QSpinBox* rows_ = nullptr;
    QRadioButton* silent_ = nullptr;
    QRadioButton* speaker_ = nullptr;
    QRadioButton* wave_ = nullptr;
    QLineEdit* soundFile_ = nullptr;
    QPushButton* browse_ = nullptr;
};

} // namespace velmo
