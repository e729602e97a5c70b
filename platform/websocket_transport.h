// A WebSocket stream (Qt WebSockets) to a BBS host: ws:// or wss:// with TLS through Qt and the
// system's certificates. The byte stream travels in binary frames both ways (text frames from a host are
// taken as their UTF-8 bytes); the site's Origin header is sent when it is not empty. A certificate that
// does not verify is refused unless the host's own (leaf) certificate is one the user accepted for this
// host and port before, and every error is about that certificate, or the user accepts it now through
// the question callback, which may answer later: the attempt then starts again with the errors shown
// allowed. Received frames reach the owner one chunk per event.
#pragma once

#include "term/transport.h"

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWebSocket;

namespace velmo {

// What a stream needs besides its endpoint. The endpoint gives host, port and path, and among its
// options "secure" ("1": wss://) and "origin", which override the fields here.
struct WebSocketParams {
    bool secure = false; // wss://
    std::string host;
    uint16_t port = 80;
    std::string path = "/";
    std::string origin; // empty: no Origin header
    // Certificates the user accepted, each an acceptedCertificateEntry: one is let through only for the
    // host and port it was accepted for.
    std::vector<std::string> acceptedCertificates;
    int timeoutSeconds = 20;
};

struct WebSocketCertificateQuestion {
    std::string host;
    uint16_t port = 0;
    std::string subject;
    std::string issuer;
    std::string fingerprint; // of the host's own certificate: SHA-256, lower-case hex
    std::string errors;      // what failed, one line each
};

struct WebSocketQuestions {
    // Answered on the GUI thread, now or later; answering after the transport is gone is safe.
    std::function<void(const WebSocketCertificateQuestion&, std::function<void(bool accept)>)> certificate;
};

// How an accepted certificate is remembered, one line of text: "host:port digest" ("[::1]:443 ..." for an
// IPv6 address), the digest the SHA-256 in lower-case hex. Entries of an older form, "host digest", name
// no port and so match none: such a host is asked about once more.
std::string acceptedCertificateEntry(const std::string& host, uint16_t port, const std::string& digest);

class WebSocketTransport final : public Transport {
public:
    static constexpr size_t kSendQueueLimit = 1 << 20;
    // Received bytes waiting for the owner; beyond this the socket is not read until half is taken.
    static constexpr size_t kReceiveQueueLimit = 256 * 1024;
    // The largest frame and message a host may send; a larger one ends the stream with an error.
    // BBS hosts send a screen or less per frame.
    static constexpr size_t kMaxFrameSize = 1 << 20;
    static constexpr size_t kMaxMessageSize = 4 << 20;

    WebSocketTransport(TransportEvents& events, WebSocketParams params, WebSocketQuestions questions = {});
    ~WebSocketTransport() override;
    WebSocketTransport(const WebSocketTransport&) = delete;
    WebSocketTransport& operator=(const WebSocketTransport&) = delete;

    // Qt looks the host up itself (and TLS needs its name), so this never reports a look-up.
    ConnectStart connect(const Endpoint& endpoint) override;
    size_t send(const uint8_t* data, size_t size) override;
    void close() override;

    const std::string& errorDetail() const { return errorDetail_; }
    // The memory the received bytes not yet delivered take, taken front included.
    size_t receiveBufferBytes() const { return received_.capacity(); }
    // Digests accepted during this transport's life, added to params().acceptedCertificates.
    const WebSocketParams& params() const { return params_; }

private:
    enum class Phase : uint8_t { Idle, Connecting, Asking, Connected, Ended };

    void open();
    void dropSocket();
    void onSslErrors(const QList<QSslError>& errors);
    void onDisconnected();
    void fail(int error);
    void queueBytes(const char* data, size_t size);
    void pauseReading();
    void resumeReading();
    void post();
    void deliver();

    TransportEvents& events_;
    WebSocketParams params_;
    WebSocketQuestions questions_;
    Phase phase_ = Phase::Idle;
    std::unique_ptr<QWebSocket> socket_;
    QList<QSslError> allowedErrors_; // accepted by the user for the next attempt
    static constexpr size_t kLargestFrameHeader = 14;
    std::string received_; // from receivedHead_ on: not delivered yet
    size_t receivedHead_ = 0;
    QPointer<QAbstractSocket> paused_; // the socket held back while the owner is behind
    bool posted_ = false;
    bool closePending_ = false;
    int closeError_ = 0;
    int lastSocketError_ = 0;
    std::string errorDetail_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // answers check it
    QTimer timeout_;
    uint8_t chunk_[4096];
    QObject context_;
};

} // namespace velmo
