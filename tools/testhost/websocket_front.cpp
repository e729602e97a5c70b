/*
 * Carries bytes between WebSocket clients and the script's local stream. The constructor prepares
 * the TLS setup and starts a thread; accepted() and stop() then only post work to the worker
 * there, so its containers need no lock. A descriptor is first filed in waiting_, moves to links_
 * once the handshake is done, and ends in finished_ until it can be freed. Each link has a
 * socketpair: one end goes to the host, the other is watched by a notifier, and its end of stream
 * closes the WebSocket. A link is taken down only when both sides have ended, or at once by
 * closeAll().
 */
#include "tools/testhost/websocket_front.h"
#include "tools/testhost/throwaway_certificate.h"

#include <QCryptographicHash>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cerrno>
#include <map>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace velmo::testhost {

// One upgraded connection: the client's socket on one side, the script's local stream on the other.
struct WebSocketLink {
    TestHost* host = nullptr;
    size_t record = 0;
    int fd = -1; // the client's TCP socket, owned by `socket`
    QWebSocket* socket = nullptr;
    // The worker's end of the socketpair, non-blocking; -1 once closed, which flush() and
    // closeAll() test before using it.
    int local = -1;
    std::unique_ptr<QSocketNotifier> readable;
    std::shared_ptr<Link> link = std::make_shared<Link>();
    // Bytes from client frames that the socketpair has not taken yet, in order of arrival.
    QByteArray toLocal;
    // Both flags must be set before finishIfDone() takes the link apart, so whichever side ends
    // second triggers it.
    bool clientGone = false;
    bool scriptEnded = false;
};

class WebSocketWorker final : public QObject {
public:
    // tls null: plain ws://. The server itself stays in its plain mode: it is handed sockets that are
    // already encrypted.
    explicit WebSocketWorker(std::optional<QSslConfiguration> tls)
        : server_(QStringLiteral("velmo-testhost"), QWebSocketServer::NonSecureMode, this),
          tls_(std::move(tls)) {
        connect(&server_, &QWebSocketServer::newConnection, this, &WebSocketWorker::upgraded);
    }

    // Runs on the worker's thread. Once setSocketDescriptor succeeds the socket object owns fd and
    // closes it; only a refused descriptor is closed by hand.
    void accept(TestHost* host, int fd, size_t record) {
        QTcpSocket* tcp = tls_ ? new QSslSocket(this) : new QTcpSocket(this);
        if (!tcp->setSocketDescriptor(fd)) {
            ::close(fd);
            delete tcp;
            return;
        }
        // Filed before the handshake can finish, because upgraded() has only the client's port to
        // find the host and record by.
        waiting_[tcp->peerPort()] = {host, record, fd};
        if (!tls_) {
            server_.handleConnection(tcp);
            return;
        }
        // The cast holds because a set tls_ made this a QSslSocket above.
        auto* ssl = static_cast<QSslSocket*>(tcp);
        ssl->setSslConfiguration(*tls_);
        // The server sees the socket only after encryption is up, so it reads the upgrade request
        // as plain HTTP.
        connect(ssl, &QSslSocket::encrypted, this, [this, ssl] { server_.handleConnection(ssl); });
        // A client that refuses the certificate just goes away; its socket goes with it.
        connect(ssl, &QSslSocket::disconnected, this, [this, ssl] {
            // The erase succeeds only while the entry is still waiting. After upgraded() has
            // removed it, this handler leaves the socket alone.
            if (waiting_.erase(ssl->peerPort())) ssl->deleteLater();
        });
        ssl->startServerEncryption();
    }

    void closeAll() {
        for (auto& [socket, l] : links_) {
            QObject::disconnect(socket, nullptr, this, nullptr); // abort's `disconnected` must not reach us
            // The notifier goes before its descriptor is closed, so that it never watches a closed
            // or reused number.
            l->readable.reset();
            if (l->local >= 0) ::close(l->local);
            l->local = -1;
            socket->abort();
            delete socket;
        }
        links_.clear();
        // Links still waiting for their queued reapFinished() are freed now, since the worker is
        // about to leave this thread.
        reapFinished();
        server_.close();
    }

private:
    struct Waiting {
        TestHost* host;
        size_t record;
        int fd;
    };

    void upgraded() {
        while (QWebSocket* socket = server_.nextPendingConnection()) {
            auto found = waiting_.find(socket->peerPort());
            int pair[2];
            // The pair is made only when the port was found, so a failed lookup has no descriptors
            // to close.
            if (found == waiting_.end() ||
                ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto l = std::make_unique<WebSocketLink>();
            l->host = found->second.host;
            l->record = found->second.record;
            l->fd = found->second.fd;
            waiting_.erase(found);
            l->socket = socket;
            l->local = pair[1];
            QString origin = socket->origin();
            // The path keeps its percent escapes and leaves out the query: "/a%20b?x=1" is
            // recorded as "/a%20b".
            QByteArray path = socket->requestUrl().path(QUrl::FullyEncoded).toUtf8();
            l->host->updateSession(l->record, [&](Session& s) {
                s.origin = origin.toStdString();
                s.originSent = !origin.isEmpty();
                s.path = path.toStdString();
            });
            // The handlers keep a plain pointer. It stays good while the unique_ptr moves from
            // links_ to finished_, because the link itself does not move.
            WebSocketLink* raw = l.get();
            connect(socket, &QWebSocket::binaryMessageReceived, this, [this, raw](const QByteArray& bytes) {
                raw->toLocal += bytes;
                flush(*raw);
            });
            connect(socket, &QWebSocket::textMessageReceived, this, [raw](const QString&) {
                raw->host->updateSession(raw->record, [](Session& s) { ++s.textMessages; });
            });
            connect(socket, &QWebSocket::disconnected, this, [this, raw] {
                raw->clientGone = true;
                // Only the writing side is shut: the script reads end of stream, while what it
                // still writes can be drained until it closes its own end.
                if (raw->local >= 0) ::shutdown(raw->local, SHUT_WR);
                finishIfDone(*raw);
            });
            raw->readable = std::make_unique<QSocketNotifier>(raw->local, QSocketNotifier::Read);
            connect(raw->readable.get(), &QSocketNotifier::activated, this,
                    [this, raw] { fromScript(*raw); });
            links_[socket] = std::move(l);
            // Handed over last, when the signals are connected and the link is in links_. The host
            // gets its end of the pair and shares the Link whose `ending` fromScript() reads.
            raw->host->attach(raw->record, pair[0], raw->link);
        }
    }

    // Sends as much as the socketpair takes. With 10000 bytes pending and 4096 accepted, 5904 stay
    // at the front for the next round. MSG_NOSIGNAL turns a closed script end into an error
    // instead of a SIGPIPE that would kill the process.
    void flush(WebSocketLink& l) {
        while (!l.toLocal.isEmpty() && l.local >= 0) {
            ssize_t n =
                ::send(l.local, l.toLocal.constData(), static_cast<size_t>(l.toLocal.size()), MSG_NOSIGNAL);
            if (n > 0) {
                l.toLocal.remove(0, n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return; // full: the script is not reading (a stall); the rest waits for the next frame
        }
    }

    // Reads one chunk per activation; the notifier fires again while more is waiting. Zero bytes,
    // or an error other than EAGAIN and EINTR, counts as the end of the script.
    void fromScript(WebSocketLink& l) {
        char buffer[16384];
        ssize_t n = ::recv(l.local, buffer, sizeof buffer, 0);
        if (n > 0) {
            l.socket->sendBinaryMessage(QByteArray(buffer, static_cast<qsizetype>(n)));
            return;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        l.scriptEnded = true;
        // A stream at its end stays readable, so the notifier would otherwise fire without pause.
        l.readable->setEnabled(false);
        if (!l.clientGone) {
            if (l.link->ending.load() == LinkEnding::Reset) {
                // Linger on with a time of zero makes closing the TCP socket send a reset instead
                // of an orderly end. It must be set before abort() closes the descriptor.
                linger abortive{1, 0};
                ::setsockopt(l.fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                l.socket->abort();
            } else {
                // This starts the closing handshake; `disconnected` follows later, sets clientGone
                // and finishes the link.
                l.socket->close();
            }
        }
        // Needed when the client left first, as no further `disconnected` will come.
        finishIfDone(l);
    }

    void finishIfDone(WebSocketLink& l) {
        if (!l.clientGone || !l.scriptEnded) return;
        auto found = links_.find(l.socket);
        // A nested call may have finished the link already: abort() can emit `disconnected` inside
        // fromScript(), which then calls here again.
        if (found == links_.end()) return;
        // Closing the socket emits `disconnected` at once, so this can run inside fromScript or inside a
        // notifier's own signal: the link and its objects go only after the handlers have returned.
        std::unique_ptr<WebSocketLink> done = std::move(found->second);
        links_.erase(found);
        done->readable->setEnabled(false);
        ::close(done->local);
        done->local = -1;
        finished_.push_back(std::move(done));
        QMetaObject::invokeMethod(
            this, [this] { reapFinished(); }, Qt::QueuedConnection);
    }

    void reapFinished() {
        // The sockets go before their links, because their handlers point into the links.
        for (std::unique_ptr<WebSocketLink>& l : finished_) delete l->socket;
        finished_.clear();
    }

    QWebSocketServer server_;
    std::optional<QSslConfiguration> tls_;
    std::map<quint16, Waiting> waiting_; // accepted, handshake not done: by the client's port
    std::map<QWebSocket*, std::unique_ptr<WebSocketLink>> links_;
    std::vector<std::unique_ptr<WebSocketLink>> finished_; // ended inside a handler; freed after it
};

// On failure it returns with error_ set and worker_ null; accepted() then just closes descriptors
// and stop() does nothing.
WebSocketFront::WebSocketFront(WebSocketTls tls) : thread_(std::make_unique<QThread>()) {
    std::optional<QSslConfiguration> configuration;
    if (tls.enabled) {
        std::optional<ThrowawayCertificate> made = makeThrowawayCertificate(tls.extraCertificatePem, &error_);
        if (!made) return;
        QSslCertificate own(QByteArray::fromStdString(made->certificatePem), QSsl::Pem);
        QSslKey key(QByteArray::fromStdString(made->keyPem), QSsl::Ec, QSsl::Pem);
        if (own.isNull() || key.isNull()) {
            error_ = "Qt cannot read the certificate made";
            return;
        }
        // The host's own certificate must come first, as it is the one the private key belongs to.
        QList<QSslCertificate> chain{own};
        if (!tls.extraCertificatePem.empty())
            chain += QSslCertificate::fromData(QByteArray::fromStdString(tls.extraCertificatePem), QSsl::Pem);
        configuration = QSslConfiguration::defaultConfiguration();
        configuration->setLocalCertificateChain(chain);
        configuration->setPrivateKey(key);
        configuration->setPeerVerifyMode(QSslSocket::VerifyNone);
        certificatePem_ = made->certificatePem;
        fingerprint_ = own.digest(QCryptographicHash::Sha256).toHex().toStdString();
    }
    worker_ = new WebSocketWorker(std::move(configuration));
    // The worker has no parent, which moveToThread requires; server_ is its child and moves with
    // it.
    worker_->moveToThread(thread_.get());
    thread_->start();
}

WebSocketFront::~WebSocketFront() {
    stop();
}

// Takes over fd in either case. The call is queued so that the socket objects are made on the
// worker's thread. The host is kept by address and must outlive the front's work.
void WebSocketFront::accepted(TestHost& host, int fd, size_t record) {
    if (!worker_) {
        ::close(fd);
        return;
    }
    TestHost* h = &host;
    QMetaObject::invokeMethod(
        worker_, [w = worker_, h, fd, record] { w->accept(h, fd, record); }, Qt::QueuedConnection);
}

// Blocks until the worker has closed its links, so it must not be called on the worker's own
// thread, where it would deadlock. A second call finds worker_ null and returns.
void WebSocketFront::stop() {
    if (!worker_) return;
    // The worker comes back to this thread, so it is deleted here once its own has ended.
    QThread* here = QThread::currentThread();
    QMetaObject::invokeMethod(
        worker_,
        [w = worker_, here] {
            w->closeAll();
            // Only the thread an object lives on may move it away, hence inside the posted call.
            w->moveToThread(here);
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete worker_;
    worker_ = nullptr;
}

} // namespace velmo::testhost
