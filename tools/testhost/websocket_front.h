// The test host's WebSocket mode: QWebSocketServer in front of the script, on a thread of its own with
// its own event loop (a QCoreApplication must exist). Each accepted socket is upgraded by the server;
// then every binary frame from the client goes to the script and the script's bytes go out as binary
// frames. The request path, the Origin header and any text frames are recorded in the Session.
// WebSocket has no half close: the script's half-close ends the connection like close. With TLS (wss://)
// every connection is encrypted first with a throwaway certificate made when the front is made.
#pragma once

#include "tools/testhost/test_host.h"

#include <memory>
#include <string>

class QThread;

namespace velmo::testhost {

class WebSocketWorker;

struct WebSocketTls {
    bool enabled = false;
    // Sent after the host's own certificate, which then names it as its issuer: the chain a host holding
    // only its own key sends to pose as the owner of that certificate (PEM; empty: none).
    std::string extraCertificatePem;
};

class WebSocketFront final : public Front {
public:
    explicit WebSocketFront(WebSocketTls tls = {});
    ~WebSocketFront() override;
    WebSocketFront(const WebSocketFront&) = delete;
    WebSocketFront& operator=(const WebSocketFront&) = delete;

    void accepted(TestHost& host, int fd, size_t record) override;
    void stop() override;

    // False when TLS was asked for and no certificate could be made; error() says why.
    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The host's own certificate (PEM) and its SHA-256 digest in lower-case hex; empty without TLS.
    const std::string& certificatePem() const { return certificatePem_; }
    const std::string& fingerprint() const { return fingerprint_; }

private:
    std::string error_, certificatePem_, fingerprint_;
    std::unique_ptr<QThread> thread_;
    WebSocketWorker* worker_ = nullptr; // lives on thread_
};

} // namespace velmo::testhost
