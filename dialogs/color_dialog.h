// Dialog 142 "BBS畫面色彩設定": the sixteen terminal colours on buttons, with the default table.
#pragma once

#include "sites/options.h"

#include <QDialog>
#include <array>

class QPushButton;

namespace velmo {

class ColorButton;

using ColourTable = std::array<uint32_t, kColorTableSize>;
ColourTable defaultColourTable();

class ColorDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColorDialog(const uint32_t (&table)[kColorTableSize], QWidget* parent = nullptr);

    ColourTable colours() const;
    ColorButton* button(int index) const { return buttons_[static_cast<size_t>(index)]; } // ids 5-20
    QPushButton* defaultsButton() const { return defaults_; }                             // 3

private:
    std::array<ColorButton*, kColorTableSize> buttons_{};
    QPushButton* defaults_ = nullptr;
};

} // namespace velmo
