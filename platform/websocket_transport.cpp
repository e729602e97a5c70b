#include "platform/websocket_transport.h"

#include <QAbstractSocket>
#include <QCryptographicHash>
#include <QNetworkRequest>
#include <QPointer>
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
    // Frames, not messages: a long message is handed on as it comes instead of being held whole twice.
    QObject::connect(ws, &QWebSocket::binaryFrameReceived, &context_, [this](const QByteArray& bytes, bool) {
        if (phase_ == Phase::Connected) queueBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
    });
    QObject::connect(ws, &QWebSocket::textFrameReceived, &context_, [this](const QString& text, bool) {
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
    // Qt holds a frame and a message whole before handing them on; a host may not make either huge.
    // The socket's read buffer must hold one whole frame, or a frame that size could never be read.
    ws->setMaxAllowedIncomingFrameSize(kMaxFrameSize);
    ws->setMaxAllowedIncomingMessageSize(kMaxMessageSize);
    ws->setReadBufferSize(kMaxFrameSize + kLargestFrameHeader);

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
            // A frame or message over the limit is refused by closing in order, from this side.
            if (closeError_ == 0 && socket_ &&
                socket_->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
                closeError_ = kErrorConnectionAborted;
                errorDetail_ = socket_->closeReason().toStdString();
            }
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
    if (paused_) paused_->blockSignals(false);
    paused_ = nullptr;
    if (!socket_) return;
    socket_->disconnect(&context_);
    socket_->abort();
    // Deleted from the event loop: this may run inside one of the socket's own signals.
    socket_.release()->deleteLater();
}

void WebSocketTransport::queueBytes(const char* data, size_t size) {
    if (size == 0) return;
    received_.append(data, size);
    if (received_.size() - receivedHead_ > kReceiveQueueLimit) pauseReading();
    post();
}

// QWebSocket has no way to stop reading, but it reads only when its socket says readyRead. Held back,
// the socket fills its bounded read buffer and then stops reading, and the host's sending stalls in
// TCP. The socket is QWebSocket's own child; without one found nothing pauses and the frame and
// message limits still hold.
void WebSocketTransport::pauseReading() {
    if (paused_ || !socket_) return;
    paused_ = socket_->findChild<QAbstractSocket*>(QString(), Qt::FindDirectChildrenOnly);
    if (paused_) paused_->blockSignals(true);
}

void WebSocketTransport::resumeReading() {
    QPointer<QAbstractSocket> inner = paused_;
    paused_ = nullptr;
    if (!inner) return;
    inner->blockSignals(false);
    // A socket whose buffer filled stops reading until a read of its own; what QWebSocket reads may end
    // inside the buffer. Setting the size again lets it read on.
    inner->setReadBufferSize(0);
    inner->setReadBufferSize(kMaxFrameSize + kLargestFrameHeader);
    // What was held back is told again: the data waiting in the buffer, then an end that came meanwhile.
    if (inner->bytesAvailable() > 0) emit inner->readyRead();
    if (!inner || paused_ || !socket_) return; // dropped, or held back again
    if (inner->state() == QAbstractSocket::UnconnectedState) {
        if (inner->error() != QAbstractSocket::UnknownSocketError) emit inner->errorOccurred(inner->error());
        emit inner->stateChanged(QAbstractSocket::UnconnectedState);
    }
}

void WebSocketTransport::post() {
    if (posted_) return;
    posted_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { deliver(); }, Qt::QueuedConnection);
}

void WebSocketTransport::deliver() {
    posted_ = false;
    size_t waiting = received_.size() - receivedHead_;
    if (waiting > 0) {
        size_t n = std::min(waiting, sizeof chunk_);
        std::memcpy(chunk_, received_.data() + receivedHead_, n);
        receivedHead_ += n;
        // The taken front goes once it is as large as the limit, so the buffer never holds the stream.
        if (receivedHead_ == received_.size()) {
            received_.clear();
            receivedHead_ = 0;
        } else if (receivedHead_ >= kReceiveQueueLimit) {
            received_.erase(0, receivedHead_);
            receivedHead_ = 0;
        }
        if (received_.size() - receivedHead_ <= kReceiveQueueLimit / 2) resumeReading();
        if (receivedHead_ < received_.size() || closePending_) post();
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
    received_.clear();
    received_.shrink_to_fit();
    receivedHead_ = 0;
    closePending_ = false;
    phase_ = Phase::Idle;
    // Events already posted find nothing; answers to a pending question are dropped.
    alive_ = std::make_shared<int>(0);
    posted_ = false;
}

} // namespace velmo
