// The one-line status text at the bottom of the main window (control 5): a sunken field whose parts
// (the pieces of its text between TAB characters) stand in separate labels side by side, and what it says
// for the current tab.
#pragma once

#include <QFrame>
#include <QString>
#include <vector>

class QLabel;
class QHBoxLayout;

namespace velmo {

struct TermConnection;

inline constexpr int kStatusTextHeight = 18;

// Empty without a tab; the editing mode and file of a document; otherwise the connection time and address.
QString statusTextFor(const TermConnection* c);

class StatusText : public QFrame {
    Q_OBJECT
public:
    explicit StatusText(QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The texts of the labels shown, one per non-empty part.
    QStringList parts() const;

private:
    QString text_;
    QHBoxLayout* row_ = nullptr;
    std::vector<QLabel*> labels_;
};

} // namespace velmo
