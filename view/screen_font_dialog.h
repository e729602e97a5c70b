// The font command's dialog: the faces the terminal can draw with (every face that has Traditional
// Chinese characters, and every fixed-pitch face; the painter puts each glyph in its own cell, so no
// other limit is needed), their styles and sizes. It opens on the face actually drawn, in its style.
#pragma once

#include <QDialog>
#include <QFont>
#include <QStringList>
#include <optional>

class QListWidget;
class QSpinBox;
class QLabel;

namespace velmo {

// Sorted, without private faces.
QStringList screenFontFamilies();

class ScreenFontDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScreenFontDialog(const QFont& drawn, QWidget* parent = nullptr);

    QFont chosenFont() const;
    QListWidget* familyList() const { return families_; }
    QListWidget* styleList() const { return styles_; }
    QSpinBox* sizeBox() const { return size_; }

private:
    void fillStyles(const QString& keep);
    void updateSample();

    QListWidget* families_ = nullptr;
    QListWidget* styles_ = nullptr;
    QSpinBox* size_ = nullptr;
    QLabel* sample_ = nullptr;
};

// The font the view draws with, as the dialog should open on it: the family that fallback found, the
// stored weight and slant, the pixel size.
QFont drawnFont(const QFont& stored);

// Runs the dialog; nothing on cancel.
std::optional<QFont> runScreenFontDialog(const QFont& stored, QWidget* parent);

} // namespace velmo
