// The find dialog of cmd::Find: modeless, find only, with the whole-words box relabelled
// "尋找整個緩衝區(&B)" (search the whole buffer rather than the live screen), and the count of matches
// ("3/17") the view highlights while it is open.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmo {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    bool down() const;
    bool matchCase() const;
    bool wholeBuffer() const;

    QLineEdit* textEdit() const { return edit_; }
    QCheckBox* wholeBufferBox() const { return wholeBuffer_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QRadioButton* upButton() const { return up_; }
    QRadioButton* downButton() const { return down_; }
    QPushButton* findNextButton() const { return findNext_; }
    QLabel* countLabel() const { return count_; }
    void setCount(const QString& text);

signals:
    // "找下一個(&F)" was pressed (or Enter typed) with a text.
    void findNext();
    // The text or the case box changed: the highlights follow as the user types.
    void searchChanged();

private:
    QLineEdit* edit_ = nullptr;
    QCheckBox* wholeBuffer_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QRadioButton* up_ = nullptr;
    QRadioButton* down_ = nullptr;
    QPushButton* findNext_ = nullptr;
    QLabel* count_ = nullptr;
};

} // namespace velmo
