// Desktop notifications of host messages: a bell while the main window is not active shows the tab's
// name and the line the host wrote before the bell (in the connection's code table); one per tab,
// replaced by the next. Clicking it raises the window on that tab. Without a notification service the
// tray icon's message stands in while the icon is shown; otherwise nothing. The switch is on page 一般.
#pragma once

#include <QObject>
#include <QString>

namespace velmo {

class DesktopNotifier;
class MainFrame;
struct TermConnection;

class MessageNotices : public QObject {
    Q_OBJECT
public:
    // notifier: the desktop's service (made a child when it has no parent); null: the session bus's,
    // reached at the first bell.
    explicit MessageNotices(MainFrame& frame, DesktopNotifier* notifier = nullptr);

    void bell(TermConnection& c);
    // The tab behind key becomes current in a raised window; a closed tab's key does nothing.
    void open(quintptr key);

private:
    void useNotifier(DesktopNotifier* notifier);

    MainFrame& frame_;
    DesktopNotifier* notifier_ = nullptr;
    quintptr trayKey_ = 0; // what the tray's last message was about
};

// Installs MessageNotices for the frame on the session bus's service.
void installMessageNotices(MainFrame& frame);

} // namespace velmo
