// The test host's WebSocket mode: QWebSocketServer in front of the script, on a thread of its own with
// its own event loop (a QCoreApplication must exist). Each accepted socket is upgraded by the server;
// then every binary frame from the client goes to the script and the script's bytes go out as binary
// frames. The request path, the Origin header and any text frames are recorded in the Session.
// WebSocket has no half close: the script's half-close ends the connection like close.
#pragma once

#include "tools/testhost/test_host.h"

#include <memory>

class QThread;

namespace velmo::testhost {

class WebSocketWorker;

class WebSocketFront final : public Front {
public:
    WebSocketFront();
    ~WebSocketFront() override;
    WebSocketFront(const WebSocketFront&) = delete;
    WebSocketFront& operator=(const WebSocketFront&) = delete;

    void accepted(TestHost& host, int fd, size_t record) override;
    void stop() override;

private:
    std::unique_ptr<QThread> thread_;
    WebSocketWorker* worker_ = nullptr; // lives on thread_
};

} // namespace velmo::testhost
