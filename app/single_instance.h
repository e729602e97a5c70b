// One running instance per user: the first start listens on a local socket named after "Velmo" in the
// user's own runtime folder; a later start asks it the two questions and hands over its command line.
//
// Requests on the socket (one reply byte each):
//   'Q' n            the instance query: n = 0 "several instances allowed?", n = 1 "locked?"
//   'O' u32 length   then `length` bytes of UTF-8: an open request, nothing more
//   'A'              bring the window back to the front
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace velmo {

inline constexpr int kQueryAllowsMultiple = 0, kQueryLocked = 1;
inline constexpr uint32_t kMaxHandOverBytes = 64 * 1024;
// A running instance that does not answer within this time is left alone.
inline constexpr int kInstanceTimeoutMs = 1500;

// <the user's runtime folder>/Velmo; without one, a name in a folder of the user's own (never the shared
// temporary folder).
QString defaultInstanceName();

struct InstanceHandlers {
    // The answer to the instance query (0 or 1).
    std::function<int(int which)> query;
    std::function<void(const QString& text)> openRequest;
    std::function<void()> bringToFront;
};

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(InstanceHandlers handlers, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens under `name`, reachable only by this user. A leftover socket of an instance that is gone is
    // replaced; a live one keeps its name (false).
    bool listen(const QString& name);
    bool isListening() const;

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    InstanceHandlers handlers_;
    QLocalServer* server_ = nullptr;
};

enum class HandOver {
    NoTarget,   // none runs, it allows several instances, it is locked, or it did not answer in time
    HandedOver, // the running instance took the command line; this start ends here
};

// Steps of a second start: the two queries, then the command line (when not empty), then the window to
// the front. Blocks for at most about `timeoutMs` per step.
HandOver handToRunningInstance(const QString& name, const QString& commandLine,
                               int timeoutMs = kInstanceTimeoutMs);

} // namespace velmo
