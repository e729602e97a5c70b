/*
 * Composes the status text of a connection and shows it in a sunken frame. Tabs divide the text
 * into parts: statusTextFor writes them, and StatusText::setText splits at them and gives each
 * part its own label.
 */
#include "app/status_text.h"

#include "platform/qt_text.h"
#include "term/connection_list.h"
#include "term/term_connection.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velmo {

QString statusTextFor(const TermConnection* c) {
    if (!c) return {};
    if (c->isDocument()) {
        return QStringLiteral("ANSI彩色編輯\t編輯模式：") +
               (c->screen.insertMode ? QStringLiteral("插入") : QStringLiteral("取代")) +
               QStringLiteral("\t檔案：") +
               (c->address.empty() ? QStringLiteral("尚未儲存")
                                   : QString::fromUtf8(c->address)); // a file name
    }
    const QString address = big5ToQString(formatAddress(c->kind, c->address, c->port));
    // An old error matters only while the connection is down. The leading tab makes the first part
    // empty, so the message lands in the second.
    if (c->state() == ConnectionState::Disconnected && c->lastConnectError != 0) {
        QString text = QStringLiteral("\t連線失敗");
        const std::string_view reason = connectFailureReason(c->lastConnectError);
        if (!reason.empty()) text += QStringLiteral("：") + big5ToQString(reason);
        // A running countdown takes precedence; the notice that no automatic retry follows appears
        // only without one.
        if (c->retryInSeconds > 0)
            text += QStringLiteral("　　%1 秒後重試").arg(c->retryInSeconds);
        else if (failureNeedsUser(c->lastConnectError))
            text += QStringLiteral("　　不再自動重新連線");
        return text + QStringLiteral("　　位址：") + address;
    }
    // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds. The address is filled in last,
    // so a "%1" inside it cannot be taken for a placeholder by a later arg call.
    const unsigned s = c->connectedSeconds;
    return QStringLiteral("\t連線時間：%1 小時 %2 分 %3 秒　　位址：%4")
        .arg(s / 3600)
        .arg((s / 60) % 60)
        .arg(s % 60)
        .arg(address);
}

StatusText::StatusText(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("5"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(4, 0, 4, 0);
    row_->setSpacing(16);
    // The stretch stays behind the labels, which are inserted at index labels_.size(), and so
    // keeps them to the left.
    row_->addStretch(1);
}

void StatusText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    const QStringList parts = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\t'));
    // Labels are only ever added. A shorter text clears and hides the surplus ones, and a later
    // longer text uses them again.
    while (labels_.size() < static_cast<size_t>(parts.size())) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        row_->insertWidget(static_cast<int>(labels_.size()), label);
        labels_.push_back(label);
    }
    for (size_t i = 0; i < labels_.size(); ++i) {
        const bool used = i < static_cast<size_t>(parts.size());
        labels_[i]->setText(used ? parts[static_cast<int>(i)] : QString());
        // An empty part (the connection text starts with one) takes no room.
        labels_[i]->setVisible(used && !parts[static_cast<int>(i)].isEmpty());
    }
}

// isHidden reports the label's own setting, so the parts can be read even while the window is not
// on screen; isVisible would then be false for every label.
QStringList StatusText::parts() const {
    QStringList out;
    for (const QLabel* l : labels_)
        if (!l->isHidden()) out << l->text();
    return out;
}

} // namespace velmo
