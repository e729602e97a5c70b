#include "app/status_text.h"

#include "platform/qt_text.h"
#include "term/term_connection.h"

#include <QPainter>

namespace velmo {

QString statusTextFor(const TermConnection* c) {
    if (!c) return {};
    if (c->isDocument()) {
        return QStringLiteral("ANSI彩色編輯\t編輯模式：") +
               (c->screen.insertMode ? QStringLiteral("插入") : QStringLiteral("取代")) +
               QStringLiteral("\t檔案：") +
               (c->address.empty() ? QStringLiteral("尚未儲存") : big5ToQString(c->address));
    }
    const unsigned s = c->connectedSeconds;
    return QStringLiteral("\t連線時間：%1 小時 %2 分 %3 秒　　位址：%4")
        .arg(s / 3600)
        .arg((s / 60) % 60)
        .arg(s % 60)
        .arg(big5ToQString(c->address));
}

StatusText::StatusText(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("5"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void StatusText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

void StatusText::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect().adjusted(4, 0, -4, 0),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextSingleLine, text_);
}

} // namespace velmo
