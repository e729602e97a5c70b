/*
 * Builds the background settings controls from the stored options and hands the edited values back
 * as one BackgroundChoice. The constructor reads the options once; from then on the controls hold
 * the state. choice() reads them on demand, and accept() uses that same reading to decide whether
 * the dialog may close. AppOptions is taken as const, so a cancelled dialog leaves it as it was.
 */
#include "dialogs/background_dialog.h"

#include "dialogs/page_controls.h"
#include "platform/qt_text.h"
#include "sites/options.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace velmo {

CBackgroundDlg::CBackgroundDlg(const AppOptions& o, bool desktopCapturable, QWidget* parent)
    : QDialog(parent), desktopCapturable_(desktopCapturable) {
    setWindowTitle(QStringLiteral("設定背景"));
    setObjectName(QStringLiteral("145"));
    setModal(true);
    // The position in this array is the mode number itself: 圖片並排 is mode 2 and its button gets id
    // 102. A new mode needs a text here, a higher kMaxBackgroundMode and a larger modes_ array.
    static const char* const kModes[] = {"不使用背景圖(單色背景)", "使用透明背景(桌面抓圖)", "圖片並排",
                                         "圖片置於中央", "圖片放大到整個視窗"};
    auto* layout = new QVBoxLayout(this);
    for (int m = 0; m <= kMaxBackgroundMode; ++m) {
        modes_[m] = named(new QRadioButton(QString::fromUtf8(kModes[m]), this), 100 + m);
        layout->addWidget(modes_[m]);
        // updateStatus() uses status_, which is created further down. That works because no button
        // is toggled before the stored mode is checked near the end of the constructor.
        connect(modes_[m], &QRadioButton::toggled, this, &CBackgroundDlg::updateStatus);
    }
    auto* bright = new QHBoxLayout;
    bright->addWidget(new QLabel(QStringLiteral("背景亮度："), this));
    brightness_ = named(new QSlider(Qt::Horizontal, this), 1078);
    brightness_->setRange(0, kMaxBackgroundBrightness);
    brightness_->setTickPosition(QSlider::TicksBelow);
    bright->addWidget(brightness_, 1);
    layout->addLayout(bright);

    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel(QStringLiteral("背景圖片路徑："), this));
    path_ = named(new QLineEdit(this), 1072);
    file->addWidget(path_, 1);
    browse_ = named(new QPushButton(QStringLiteral("瀏覽 (&B)"), this), 1080);
    file->addWidget(browse_);
    layout->addLayout(file);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    layout->addWidget(status_);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("確定"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CBackgroundDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString path =
            chooseOpenFile(this, QStringLiteral("點陣圖檔案(*.bmp)"), QStringLiteral("bmp"), path_->text());
        // An empty result means no file was chosen; the path already typed is kept.
        if (!path.isEmpty()) path_->setText(path);
    });

    // The result is used as an array index without a further check, so it has to lie in 0 to
    // kMaxBackgroundMode.
    modes_[usableBackgroundMode(o)]->setChecked(true);
    brightness_->setValue(usableBackgroundBrightness(o));
    path_->setText(big5ToQString(o.backgroundImagePath));
    updateStatus();
}

// Null for a mode outside 0 to kMaxBackgroundMode.
QRadioButton* CBackgroundDlg::modeButton(int mode) const {
    return mode >= 0 && mode <= kMaxBackgroundMode ? modes_[mode] : nullptr;
}

void CBackgroundDlg::updateStatus() {
    const bool desktop = modes_[1]->isChecked();
    status_->setText(desktop && !desktopCapturable_
                         ? QStringLiteral("這個桌面不允許抓圖，透明背景將不顯示圖片。")
                         : QString());
}

// The radio buttons share one parent and so exclude each other, which lets the loop stop at the
// first checked one. With none checked, the mode stays at its default of 0.
BackgroundChoice CBackgroundDlg::choice() const {
    BackgroundChoice c;
    for (int m = 0; m <= kMaxBackgroundMode; ++m)
        if (modes_[m]->isChecked()) {
            c.mode = m;
            break;
        }
    c.brightness = brightness_->value();
    c.path = qStringToBig5(path_->text());
    return c;
}

void CBackgroundDlg::accept() {
    const BackgroundChoice c = choice();
    // Modes 2 to 4 show a picture and need a path; modes 0 and 1 pass with an empty one. Returning
    // without QDialog::accept() keeps the dialog open with its values.
    if (c.path.empty() && c.mode >= 2) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmo"), QStringLiteral("請選擇背景圖!"),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    QDialog::accept();
}

} // namespace velmo
