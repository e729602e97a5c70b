// The one-line status text at the bottom of the main window (control 5): a sunken field whose TAB
// characters expand to tab stops, and what it says for the current tab.
#pragma once

#include <QFrame>
#include <QString>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace velmo
