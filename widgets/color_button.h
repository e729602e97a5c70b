// A button that shows a colour: the colour buttons of the option pages and the colour dialog. Clicking
// opens the colour chooser on the shown colour; a chosen colour is shown (the caller reads it back).
#pragma once

#include <QColor>
#include <QPushButton>
#include <cstdint>

namespace velmo {

// Stored colours are 0x00BBGGRR.
QColor colorFromStored(uint32_t stored);
uint32_t storedFromColor(const QColor& c);

class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(const QString& label = {}, QWidget* parent = nullptr);

    uint32_t colour() const { return colour_; }
    void setColour(uint32_t stored);
    // Without a colour the button is drawn in the button face colour.
    void clearColour();
    bool hasColour() const { return hasColour_; }

signals:
    void colourChosen(uint32_t stored);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void choose();

    uint32_t colour_ = 0;
    bool hasColour_ = true;
};

} // namespace velmo
