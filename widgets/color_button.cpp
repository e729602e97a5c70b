#include "widgets/color_button.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace velmo {

QColor colorFromStored(uint32_t stored) {
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

uint32_t storedFromColor(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

ColorButton::ColorButton(const QString& label, QWidget* parent) : QPushButton(label, parent) {
    setMinimumSize(40, 24);
    connect(this, &QPushButton::clicked, this, &ColorButton::choose);
}

void ColorButton::setColour(uint32_t stored) {
    colour_ = stored & 0xFFFFFF;
    hasColour_ = true;
    update();
}

void ColorButton::clearColour() {
    hasColour_ = false;
    update();
}

void ColorButton::choose() {
    // The non-native chooser: the same on every desktop, and tests can answer it.
    QColorDialog dialog(colorFromStored(colour_), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid()) return;
    setColour(storedFromColor(dialog.selectedColor()));
    emit colourChosen(colour_);
}

// Raised edge (sunken while pressed), filled with the colour; the label is black on a light colour
// (a channel above 128), white otherwise.
void ColorButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString label = option.text;
    option.text.clear();
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    if (hasColour_) {
        const QColor c = colorFromStored(colour_);
        p.fillRect(rect().adjusted(4, 4, -4, -4), c);
        const bool light = c.red() > 128 || c.green() > 128 || c.blue() > 128;
        p.setPen(light ? Qt::black : Qt::white);
    }
    if (!label.isEmpty()) p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, label);
}

} // namespace velmo
