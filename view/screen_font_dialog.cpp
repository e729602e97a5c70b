/*
 * Lets the user pick a family, style and pixel size while a sample label shows the result. The
 * three controls are the only state: chosenFont reads them afresh for the sample and for the final
 * answer alike. A change of family refills the style list, which in turn refreshes the sample; a
 * change of style or size refreshes the sample directly.
 */
#include "view/screen_font_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace velmo {

namespace {

constexpr int kMinPixels = 6, kMaxPixels = 72;

// MatchFixedString compares the whole text without regard to case, so a family name in another
// case is still found.
QListWidgetItem* findItem(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchFixedString);
    return found.isEmpty() ? nullptr : found.front();
}

} // namespace

QStringList screenFontFamilies() {
    QStringList out;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family)) continue;
        if (QFontDatabase::isFixedPitch(family) ||
            QFontDatabase::writingSystems(family).contains(QFontDatabase::TraditionalChinese))
            out << family;
    }
    out.sort(Qt::CaseInsensitive);
    return out;
}

QFont drawnFont(const QFont& stored) {
    // QFontInfo reports the family that Qt really matched, which can differ from the one
    // requested. The new font starts from that name, so the dialog can find it in its list.
    QFont f(QFontInfo(stored).family());
    f.setWeight(stored.weight());
    f.setItalic(stored.italic());
    // pixelSize() is -1 for a font sized in points; such a font keeps the default size here, and
    // the dialog then opens at 16.
    if (stored.pixelSize() > 0) f.setPixelSize(stored.pixelSize());
    return f;
}

ScreenFontDialog::ScreenFontDialog(const QFont& drawn, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("字型"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("字型(&F)："), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("字型樣式(&Y)："), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("大小(&S)："), this), 0, 2);
    families_ = new QListWidget(this);
    families_->addItems(screenFontFamilies());
    styles_ = new QListWidget(this);
    size_ = new QSpinBox(this);
    size_->setRange(kMinPixels, kMaxPixels);
    size_->setSuffix(QStringLiteral(" px"));
    grid->addWidget(families_, 1, 0);
    grid->addWidget(styles_, 1, 1);
    grid->addWidget(size_, 1, 2, Qt::AlignTop);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    layout->addLayout(grid, 1);
    sample_ = new QLabel(QStringLiteral("AaBbYyZz 中文字型 123"), this);
    sample_->setMinimumHeight(60);
    sample_->setAlignment(Qt::AlignCenter);
    sample_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    layout->addWidget(sample_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("確定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    size_->setValue(drawn.pixelSize() > 0 ? drawn.pixelSize() : 16);
    // The first selection is made before the signals are connected, so fillStyles has to be called
    // by hand below. It also draws the first sample.
    if (QListWidgetItem* item = findItem(families_, QFontInfo(drawn).family()))
        families_->setCurrentItem(item);
    else if (families_->count() > 0)
        families_->setCurrentRow(0);
    fillStyles(QFontDatabase::styleString(drawn));
    connect(families_, &QListWidget::currentTextChanged, this,
            [this] { fillStyles(styles_->currentItem() ? styles_->currentItem()->text() : QString()); });
    connect(styles_, &QListWidget::currentTextChanged, this, &ScreenFontDialog::updateSample);
    connect(size_, &QSpinBox::valueChanged, this, &ScreenFontDialog::updateSample);
    resize(520, 380);
}

void ScreenFontDialog::fillStyles(const QString& keep) {
    // Clearing and refilling would emit currentTextChanged for half-built states. With the signals
    // blocked, the sample is updated once, at the end, when a style is current again.
    const QSignalBlocker block(styles_);
    styles_->clear();
    if (QListWidgetItem* family = families_->currentItem())
        styles_->addItems(QFontDatabase::styles(family->text()));
    QListWidgetItem* item = findItem(styles_, keep);
    // A style the new family lacks falls back to its first one, so the list has a current item
    // unless it is empty.
    if (!item && styles_->count() > 0) item = styles_->item(0);
    if (item) styles_->setCurrentItem(item);
    updateSample();
}

QFont ScreenFontDialog::chosenFont() const {
    const QString family = families_->currentItem() ? families_->currentItem()->text() : QString();
    const QString style = styles_->currentItem() ? styles_->currentItem()->text() : QString();
    QFont f = QFontDatabase::font(family, style, 12);
    // Qt returns the application's default font when family and style do not match, so the family
    // is set again. The 12 points passed above are only a placeholder that the pixel size
    // replaces.
    f.setFamily(family);
    f.setPixelSize(size_->value());
    return f;
}

void ScreenFontDialog::updateSample() {
    sample_->setFont(chosenFont());
}

std::optional<QFont> runScreenFontDialog(const QFont& stored, QWidget* parent) {
    ScreenFontDialog dialog(drawnFont(stored), parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Read while the dialog still exists, since the choice lives in its controls.
    return dialog.chosenFont();
}

} // namespace velmo
