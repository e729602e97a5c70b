// Dialog 145 "設定背景": the background mode, the brightness and the picture file. The values are the
// dialog's until OK has validated them; the caller stores them then.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace velmo {

struct AppOptions;

struct BackgroundChoice {
    int mode = 0;
    int brightness = 4;
    std::string path; // Big5
};

class CBackgroundDlg : public QDialog {
    Q_OBJECT
public:
    // Without `desktopCapturable` the status line says that mode 1 shows no picture on this display.
    CBackgroundDlg(const AppOptions& o, bool desktopCapturable, QWidget* parent = nullptr);

    BackgroundChoice choice() const;
    void accept() override;

    QRadioButton* modeButton(int mode) const;                 // ids 100-104
    QSlider* brightnessSlider() const { return brightness_; } // 1078
    QLineEdit* pathEdit() const { return path_; }             // 1072
    QPushButton* browseButton() const { return browse_; }     // 1080
    QLabel* statusLabel() const { return status_; }

private:
    void updateStatus();

    QRadioButton* modes_[5] = {};
    QSlider* brightness_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLabel* status_ = nullptr;
    bool desktopCapturable_ = false;
};

} // namespace velmo
