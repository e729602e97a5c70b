#include "platform/websocket_transport.h"

#include <QCryptographicHash>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <cstring>

namespace velmo {

namespace {

int socketErrorOf(QAbstractSocket::SocketError e) {
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return kErrorConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return kErrorLookupFailed;
    case QAbstractSocket::SocketTimeoutError:
        return kErrorTimedOut;
    case QAbstractSocket::NetworkError:
        return kErrorHostUnreachable;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInvalidUserDataError:
    case QAbstractSocket::SslInternalError:
        return kErrorTlsCertificate;
    default:
        break;
    }
    return kErrorConnectionReset;
}

std::string digestOf(const QSslCertificate& c) {
    return c.digest(QCryptographicHash::Sha256).toHex().toStdString();
}

} // namespace

std::string acceptedCertificateEntry(const std::string& host, uint16_t port, const std::string& digest) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + " " + digest;
}

WebSocketTransport::WebSocketTransport(TransportEvents& events, WebSocketParams params,
                                       WebSocketQuestions questions)
    : events_(events), params_(std::move(params)), questions_(std::move(questions)) {
    timeout_.setSingleShot(true);
    QObject::connect(&timeout_, &QTimer::timeout, &context_, [this] {
        if (phase_ != Phase::Connecting) return;
        errorDetail_ = "no answer";
        fail(kErrorTimedOut);
    });
}

WebSocketTransport::~WebSocketTransport() {
    close();
}

ConnectStart WebSocketTransport::connect(const Endpoint& endpoint) {
    close();
    params_.host = endpoint.host;
    params_.port = endpoint.port;
    if (!endpoint.path.empty()) params_.path = endpoint.path;
    for (const auto& [key, value] : endpoint.options) {
        if (key == "secure") params_.secure = value == "1";
        if (key == "origin") params_.origin = value;
    }
    allowedErrors_.clear();
    open();
    return ConnectStart::Connecting;
}

void WebSocketTransport::open() {
    phase_ = Phase::Connecting;
    errorDetail_.clear();
    lastSocketError_ = 0;
    socket_ = std::make_unique<QWebSocket>(QString::fromStdString(params_.origin));
    QWebSocket* ws = socket_.get();
    QObject::connect(ws, &QWebSocket::connected, &context_, [this] {
        if (phase_ != Phase::Connecting) return;
        lastSocketError_ = 0;
        timeout_.stop();
        phase_ = Phase::Connected;
        events_.onConnected(0); // last: the owner may destroy this transport
    });
    QObject::connect(ws, &QWebSocket::binaryMessageReceived, &context_, [this](const QByteArray& bytes) {
        if (phase_ == Phase::Connected) queueBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
    });
    QObject::connect(ws, &QWebSocket::textMessageReceived, &context_, [this](const QString& text) {
        QByteArray bytes = text.toUtf8();
        if (phase_ == Phase::Connected) queueBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
    });
    // Qt 6.4 names the signal `error`. While connecting it may come before or after `disconnected`.
    QObject::connect(ws, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), &context_,
                     [this](QAbstractSocket::SocketError e) {
                         lastSocketError_ = socketErrorOf(e);
                         if (socket_ && phase_ != Phase::Idle)
                             errorDetail_ = socket_->errorString().toStdString();
                         // A host that answers without upgrading is reported as refused too.
                         if (errorDetail_.find("andshake") != std::string::npos)
                             lastSocketError_ = kErrorWebSocketHandshake;
                         if (phase_ == Phase::Connecting)
                             fail(lastSocketError_ ? lastSocketError_ : kErrorWebSocketHandshake);
                     });
    QObject::connect(ws, &QWebSocket::sslErrors, &context_,
                     [this](const QList<QSslError>& errors) { onSslErrors(errors); });
    QObject::connect(ws, &QWebSocket::disconnected, &context_, [this] { onDisconnected(); });
    if (!allowedErrors_.isEmpty()) ws->ignoreSslErrors(allowedErrors_);

    QUrl url;
    url.setScheme(params_.secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(QString::fromStdString(params_.host));
    url.setPort(params_.port);
    std::string path = params_.path.empty() ? std::string("/") : params_.path;
    url.setPath(QString::fromStdString(path), QUrl::TolerantMode);
    timeout_.start(std::max(1, params_.timeoutSeconds) * 1000);
    ws->open(QNetworkRequest(url));
}

void WebSocketTransport::onSslErrors(const QList<QSslError>& errors) {
    if (phase_ != Phase::Connecting || !socket_) return;
    // Only the host's own certificate counts: the handshake proved the host holds its key. Any other
    // certificate of the chain is the host's to choose, a remembered one included.
    const QSslCertificate leaf = socket_->sslConfiguration().peerCertificate();
    const std::string digest = leaf.isNull() ? std::string() : digestOf(leaf);
    QList<QSslError> leafErrors;
    for (const QSslError& e : errors)
        if (!leaf.isNull() && e.certificate() == leaf) leafErrors.append(e);
    const auto& accepted = params_.acceptedCertificates;
    const std::string entry = acceptedCertificateEntry(params_.host, params_.port, digest);
    if (!digest.empty() && leafErrors.size() == errors.size() &&
        std::find(accepted.begin(), accepted.end(), entry) != accepted.end()) {
        socket_->ignoreSslErrors(leafErrors);
        return;
    }
    WebSocketCertificateQuestion q;
    q.host = params_.host;
    q.port = params_.port;
    q.subject = leaf.subjectDisplayName().toStdString();
    q.issuer = leaf.issuerDisplayName().toStdString();
    q.fingerprint = digest;
    for (const QSslError& e : errors) q.errors += e.errorString().toStdString() + "\n";
    errorDetail_ = q.errors;
    if (!questions_.certificate || digest.empty()) {
        fail(kErrorTlsCertificate);
        return;
    }
    // The handshake cannot wait for the user: this attempt ends and, if accepted, a new one starts.
    phase_ = Phase::Asking;
    timeout_.stop();
    QList<QSslError> seen = errors;
    dropSocket();
    std::weak_ptr<int> alive = alive_;
    questions_.certificate(q, [this, alive, entry, seen](bool accept) {
        if (alive.expired() || phase_ != Phase::Asking) return;
        if (!accept) {
            fail(kErrorTlsCertificate);
            return;
        }
        params_.acceptedCertificates.push_back(entry);
        // Each error names its certificate, so these hold only for the chain the user was shown.
        allowedErrors_ = seen;
        open();
    });
}

void WebSocketTransport::onDisconnected() {
    if (phase_ == Phase::Connecting) {
        // The error signal that says why may still follow: it decides, unless none comes.
        std::weak_ptr<int> alive = alive_;
        QMetaObject::invokeMethod(
            &context_,
            [this, alive] {
                if (alive.expired() || phase_ != Phase::Connecting) return;
                fail(lastSocketError_ ? lastSocketError_ : kErrorWebSocketHandshake);
            },
            Qt::QueuedConnection);
        return;
    }
    if (phase_ != Phase::Connected) return;
    phase_ = Phase::Ended;
    // The host's close frame is its orderly end: the socket then ends without an error. Without one the
    // stream broke; Qt names a reset "the remote host closed", so the error decides, not its kind. The
    // error signal comes after this one, so the end is decided one turn of the loop later.
    std::weak_ptr<int> alive = alive_;
    QMetaObject::invokeMethod(
        &context_,
        [this, alive] {
            if (alive.expired()) return;
            closePending_ = true;
            closeError_ = lastSocketError_;
            post();
        },
        Qt::QueuedConnection);
}

void WebSocketTransport::fail(int error) {
    phase_ = Phase::Ended;
    timeout_.stop();
    dropSocket();
    // Reported from the event loop: fail may run inside the owner's call (the timer never does).
    std::weak_ptr<int> alive = alive_;
    QMetaObject::invokeMethod(
        &context_,
        [this, alive, error] {
            if (!alive.expired()) events_.onConnected(error);
        },
        Qt::QueuedConnection);
}

void WebSocketTransport::dropSocket() {
    if (!socket_) return;
    socket_->disconnect(&context_);
    socket_->abort();
    // Deleted from the event loop: this may run inside one of the socket's own signals.
    socket_.release()->deleteLater();
}

void WebSocketTransport::queueBytes(const char* data, size_t size) {
    if (size == 0) return;
    frames_.emplace_back(data, size);
    post();
}

void WebSocketTransport::post() {
    if (posted_) return;
    posted_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { deliver(); }, Qt::QueuedConnection);
}

void WebSocketTransport::deliver() {
    posted_ = false;
    if (!frames_.empty()) {
        const std::string& f = frames_.front();
        size_t n = std::min(f.size() - frameHead_, sizeof chunk_);
        std::memcpy(chunk_, f.data() + frameHead_, n);
        frameHead_ += n;
        if (frameHead_ == f.size()) {
            frames_.pop_front();
            frameHead_ = 0;
        }
        if (!frames_.empty() || closePending_) post();
        events_.onReceived(chunk_, n); // last: the owner may destroy this transport
        return;
    }
    if (closePending_) {
        closePending_ = false;
        events_.onClosed(closeError_);
    }
}

size_t WebSocketTransport::send(const uint8_t* data, size_t size) {
    if (phase_ != Phase::Connected || !socket_ || size == 0) return 0;
    if (static_cast<size_t>(socket_->bytesToWrite()) >= kSendQueueLimit) return 0;
    size_t taken = std::min(size, kSendQueueLimit - static_cast<size_t>(socket_->bytesToWrite()));
    socket_->sendBinaryMessage(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(taken)));
    return taken;
}

void WebSocketTransport::close() {
    timeout_.stop();
    dropSocket();
    frames_.clear();
    frameHead_ = 0;
    closePending_ = false;
    phase_ = Phase::Idle;
    // Events already posted find nothing; answers to a pending question are dropped.
    alive_ = std::make_shared<int>(0);
    posted_ = false;
}

} // namespace velmo
