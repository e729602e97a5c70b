// A property sheet: pages on tabs and the buttons "確定" and "取消" (no Help button). A page that is
// editing a row locks the sheet: OK, Cancel and the window's Close do nothing until it is done.
#pragma once

#include <QDialog>
#include <functional>

class QPushButton;
class QTabWidget;

namespace velmo {

class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit CPropertySheet(const QString& caption, QWidget* parent = nullptr);

    void addPage(QWidget* page, const QString& title);
    QTabWidget* tabs() const { return tabs_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    void setLocked(bool locked);
    bool locked() const { return locked_; }

    // Runs when OK is pressed; false keeps the sheet open.
    std::function<bool()> onConfirm;
    std::function<void()> onCancel;

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTabWidget* tabs_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool locked_ = false;
};

} // namespace velmo
