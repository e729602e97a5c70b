// The WebSocket transport over real loopback connections to the in-process test host in its WebSocket
// mode.
#include "platform/websocket_transport.h"
#include "tests/platform/transport_recorder.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/test_host.h"
#include "tools/testhost/websocket_front.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using test::runEventsFor;
using test::waitFor;

using Recorder = test::TransportRecorder;
using test::script;

// A test host, a recorder and the client transport that reports to it. The transport is declared
// after the host and the recorder, so it is destroyed before them and never reports to a recorder
// that is gone.
struct WsServed {
    testhost::TestHost host;
    Recorder events;
    std::unique_ptr<WebSocketTransport> transport;

    // Null when the host is started without WebSocket, so only tests with a WebSocket host may ask
    // it for a fingerprint or a certificate.
    std::shared_ptr<testhost::WebSocketFront> front;

    // Failures are noted with EXPECT because gtest's ASSERT macros cannot return from a
    // constructor; a test therefore runs on after a failed start. With the default port 0 the real
    // port is known only once the host has started, which is why endpoint() and params() ask the
    // host for it.
    explicit WsServed(const std::string& text, bool websocket = true, testhost::WebSocketTls tls = {},
                      uint16_t port = 0) {
        std::string error;
        if (websocket) front = std::make_shared<testhost::WebSocketFront>(tls);
        if (front) {
            EXPECT_TRUE(front->ready()) << front->error();
        }
        EXPECT_TRUE(host.start(script(text), port, &error, nullptr, testhost::Loopback::Ipv4, front))
            << error;
    }
    Endpoint endpoint() const {
        Endpoint e;
        e.kind = TransportKind::WebSocket;
        e.host = "127.0.0.1";
        e.port = host.port();
        return e;
    }
    WebSocketParams params() const {
        WebSocketParams p;
        p.host = "127.0.0.1";
        p.port = host.port();
        p.path = "/bbs";
        // Shorter than the 15 seconds connect() waits, so a timeout in the transport is seen as
        // its own error and not as -1.
        p.timeoutSeconds = 5;
        return p;
    }
    // Returns the first result the transport reported: 0 for success, an error code, or -1 if none
    // came in time. The recorder is not cleared here, so a second call must be preceded by a fresh
    // one, or the old result is returned at once.
    int connect(WebSocketParams p, WebSocketQuestions questions = {}) {
        transport = std::make_unique<WebSocketTransport>(events, std::move(p), std::move(questions));
        transport->connect(endpoint());
        if (!waitFor([&] { return !events.connected.empty(); }, 15s)) return -1;
        return events.connected[0];
    }
};

TEST(WebSocketTransport, CarriesBig5BothWaysInBinaryFramesWithTheSitesOrigin) {
    // The Big5 bytes go into the script raw, while the doubled backslashes leave \r\n for the
    // script parser to turn into a line end. The host sends "ok" only after it has received the
    // two expected bytes.
    WsServed s("send \xA4\xA4\xA4\xE5\\r\\n\nexpect \xA7\x41\nsend ok\n");
    WebSocketParams p = s.params();
    p.origin = "https://term.example.org";
    ASSERT_EQ(s.connect(p), 0) << s.transport->errorDetail();
    // Two characters of two bytes each plus CR LF make 6. The host is now waiting for the reply,
    // so the exact comparison below cannot be disturbed by the later "ok", which brings the total
    // to 8.
    ASSERT_TRUE(waitFor([&] { return s.events.data.size() >= 6; }));
    EXPECT_EQ(s.events.data, "\xA4\xA4\xA4\xE5\r\n");
    const uint8_t reply[] = {0xA7, 0x41};
    EXPECT_EQ(s.transport->send(reply, sizeof reply), sizeof reply);
    ASSERT_TRUE(waitFor([&] { return s.host.received(0).size() >= 2; }));
    EXPECT_EQ(s.host.received(0), "\xA7\x41");
    ASSERT_TRUE(waitFor([&] { return s.events.data.size() >= 8; }));
    testhost::Session session = s.host.session(0);
    EXPECT_EQ(session.path, "/bbs");
    EXPECT_EQ(session.origin, "https://term.example.org");
    // A text message must be UTF-8, which these Big5 bytes are not, so everything typed has to
    // travel in binary messages.
    EXPECT_EQ(session.textMessages, 0);
}

TEST(WebSocketTransport, AnEmptyOriginSendsNone) {
    WsServed s("send hi\n");
    ASSERT_EQ(s.connect(s.params()), 0) << s.transport->errorDetail();
    // The host keeps its session record on its own side, so a connected client does not yet prove
    // that the record is filled in.
    ASSERT_TRUE(s.host.waitForSession(
        0, [](const testhost::Session& x) { return x.established; }, 5s));
    EXPECT_FALSE(s.host.session(0).originSent);
}

TEST(WebSocketTransport, FailuresAndEnds) {
    struct Case {
        const char* name;
        const char* script;
        bool websocket; // false: a telnet host that never upgrades
        int connected;
        const char* data;
        int closed; // -1: no close expected
    };
    // Three bytes are one and a half Big5 characters, and the odd one must be delivered before the
    // close, not held back for its partner. In the reset row the pause lets "x" arrive first,
    // since a TCP reset may discard data that has not been read.
    const Case cases[] = {
        {"refused", "refuse\n", true, kErrorConnectionRefused, "", -1},
        {"silent", "stall\n", false, kErrorTimedOut, "", -1},
        {"not a WebSocket host", "send HTTP/1.1 404 Not Found\\r\\n\\r\\n\nclose\n", false,
         kErrorWebSocketHandshake, "", -1},
        {"close in the middle of a character", "send \xA4\xA4\xA4\nclose\n", true, 0, "\xA4\xA4\xA4", 0},
        {"reset", "send x\npause 100\nreset\n", true, 0, "x", kErrorConnectionReset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WsServed s(c.script, c.websocket);
        WebSocketParams p = s.params();
        // The silent host is given up on after this one second. The bound of 4000 ms below would
        // fail if the 5 seconds from params() were used instead.
        p.timeoutSeconds = 1;
        QElapsedTimer timer;
        timer.start();
        int result = s.connect(p);
        EXPECT_EQ(result, c.connected) << s.transport->errorDetail();
        EXPECT_LT(timer.elapsed(), 4000);
        if (c.closed >= 0) {
            ASSERT_TRUE(waitFor([&] { return !s.events.closed.empty(); }));
            EXPECT_EQ(s.events.data, c.data);
            EXPECT_EQ(s.events.closed[0], c.closed) << s.transport->errorDetail();
        }
        // Keeps the loop turning after the end, so that a late or repeated event has a chance to
        // show up in the recorder.
        runEventsFor(50ms);
        EXPECT_FALSE(s.events.eventAfterClose);
        // Releases the host from its stall step before it is destroyed at the end of the round.
        s.host.resumeStalled();
    }
}

TEST(WebSocketTransport, ALargeFrameReachesTheOwnerInChunks) {
    std::string big;
    // Each round adds 5 bytes, 100000 in all, which takes at least 25 chunks of 4096. As 5 does
    // not divide 4096, chunk borders also fall inside characters, and the changing digit helps to
    // show lost or swapped pieces.
    for (int i = 0; i < 20000; ++i) big += "\xA4\xA4\xA4\xE5" + std::to_string(i % 10);
    testhost::Script sc;
    sc.steps.push_back({testhost::StepKind::Send, big, 0});
    sc.steps.push_back({testhost::StepKind::Close, "", 0});
    testhost::TestHost host;
    ASSERT_TRUE(host.start(sc, 0, nullptr, nullptr, testhost::Loopback::Ipv4,
                           std::make_shared<testhost::WebSocketFront>()));
    Recorder events;
    WebSocketParams p;
    p.host = "127.0.0.1";
    WebSocketTransport transport(events, p);
    Endpoint e;
    e.kind = TransportKind::WebSocket;
    e.host = "127.0.0.1";
    e.port = host.port();
    transport.connect(e);
    ASSERT_TRUE(waitFor([&] { return !events.closed.empty(); }, 20s));
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not 100000 bytes of text.
    EXPECT_TRUE(events.data == big) << events.data.size() << " of " << big.size();
    EXPECT_LE(events.largestChunk(), 4096u);
}

// A host that sends faster than the terminal takes: the socket is read no faster than the owner takes,
// every byte still arrives, and the end comes after them.
TEST(WebSocketTransport, AFloodKeepsTheReceiveBufferNearItsLimit) {
    const size_t total = 48u << 20;
    testhost::Script sc;
    sc.steps.push_back({testhost::StepKind::Send, std::string(total, 'x'), 0});
    sc.steps.push_back({testhost::StepKind::Close, "", 0});
    testhost::TestHost host;
    ASSERT_TRUE(host.start(sc, 0, nullptr, nullptr, testhost::Loopback::Ipv4,
                           std::make_shared<testhost::WebSocketFront>()));
    Recorder events;
    WebSocketParams p;
    p.host = "127.0.0.1";
    WebSocketTransport transport(events, p);
    size_t largest = 0;
    // Runs inside onReceived, so the buffer is measured while the transport is still delivering,
    // when data is waiting, and not only after the stream has ended.
    events.afterChunk = [&] { largest = std::max(largest, transport.receiveBufferBytes()); };
    Endpoint e;
    e.kind = TransportKind::WebSocket;
    e.host = "127.0.0.1";
    e.port = host.port();
    transport.connect(e);
    ASSERT_TRUE(waitFor([&] { return !events.closed.empty(); }, 60s)) << events.data.size();
    EXPECT_EQ(events.data.size(), total);
    EXPECT_EQ(events.closed[0], 0) << transport.errorDetail();
    EXPECT_FALSE(events.eventAfterClose);
    // Once held back, what the socket had already read (one frame at most) still comes in; the string
    // doubles as it grows.
    EXPECT_LE(largest,
              2 * (WebSocketTransport::kReceiveQueueLimit + WebSocketTransport::kMaxFrameSize + 64 * 1024));
}

// A wss:// host with a throwaway certificate, and the questions the transport asked about it.
struct Asked {
    // The callback captures this, so the object must stay in place and alive for as long as the
    // transport may ask.
    std::vector<WebSocketCertificateQuestion> questions;
    bool answer = false;
    WebSocketQuestions callbacks() {
        WebSocketQuestions q;
        q.certificate = [this](const WebSocketCertificateQuestion& question,
                               std::function<void(bool)> reply) {
            questions.push_back(question);
            // The reply is given before the question callback returns, so the transport has to
            // cope with an immediate answer.
            reply(answer);
        };
        return q;
    }
};

// The extra PEM is sent along behind the host's own certificate, which lets a test present a chain
// containing a certificate whose key the host does not hold.
testhost::WebSocketTls withTls(std::string extra = {}) {
    testhost::WebSocketTls tls;
    tls.enabled = true;
    tls.extraCertificatePem = std::move(extra);
    return tls;
}

WebSocketParams secure(const WsServed& s) {
    WebSocketParams p = s.params();
    p.secure = true;
    return p;
}

TEST(WebSocketTransport, AnAcceptedCertificateHoldsForItsLeafOnItsHostAndPortOnly) {
    WsServed owner("send hi\n", true, withTls());
    ASSERT_FALSE(owner.front->fingerprint().empty());
    const std::string ownerDigest = owner.front->fingerprint();

    struct Case {
        const char* name;
        bool rememberForThisPort; // else for another port of the same host
        bool answer;
        int connected;
        size_t questions;
    };
    const Case cases[] = {
        {"remembered for this host and port", true, false, 0, 0},
        {"the same certificate on another port asks; accepted", false, true, 0, 1},
        {"the same certificate on another port asks; refused", false, false, kErrorTlsCertificate, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Asked asked;
        asked.answer = c.answer;
        WebSocketParams p = secure(owner);
        // Only the remembered entry gets the other port; the client still connects to the real
        // one. If the host listens on 5000, the entry names 5001 and must not match, though host
        // and fingerprint do.
        const uint16_t port = c.rememberForThisPort ? owner.host.port() : owner.host.port() + 1;
        p.acceptedCertificates = {acceptedCertificateEntry("127.0.0.1", port, ownerDigest)};
        owner.events = {};
        EXPECT_EQ(owner.connect(p, asked.callbacks()), c.connected) << owner.transport->errorDetail();
        // Fatal, because the checks below index the first question.
        ASSERT_EQ(asked.questions.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(asked.questions[0].fingerprint, ownerDigest);
            EXPECT_EQ(asked.questions[0].port, owner.host.port());
        }
        if (c.connected == 0) {
            EXPECT_TRUE(waitFor([&] { return owner.events.data == "hi"; }));
        }
        if (c.answer) {
            // The acceptance is remembered: the next connection goes in without a question.
            WebSocketParams again = owner.transport->params();
            // The parameters were copied out first, as they carry the new acceptance. The old
            // transport goes before the recorder is cleared, so it cannot add to the fresh record.
            owner.transport.reset();
            owner.events = {};
            Asked next;
            // next.answer is false, so a question would end in a refusal: success here can only
            // come from the remembered entry.
            EXPECT_EQ(owner.connect(again, next.callbacks()), 0) << owner.transport->errorDetail();
            EXPECT_TRUE(next.questions.empty());
        }
        // The transport must not outlive asked, whose callback it may still hold.
        owner.transport.reset();
    }
}

TEST(WebSocketTransport, AcceptedCertificateEntriesNameHostAndPort) {
    struct Case {
        const char* host;
        uint16_t port;
        const char* entry;
    };
    // An IPv6 address has colons of its own, so it is put in brackets to keep the port apart:
    // "::1:443" would be ambiguous.
    const Case cases[] = {
        {"ws.example.org", 443, "ws.example.org:443 ab12"},
        {"127.0.0.1", 8443, "127.0.0.1:8443 ab12"},
        {"::1", 443, "[::1]:443 ab12"},
    };
    for (const Case& c : cases) EXPECT_EQ(acceptedCertificateEntry(c.host, c.port, "ab12"), c.entry);
}

TEST(WebSocketTransport, AHostSendingARememberedCertificateBehindItsOwnIsAskedAboutItsOwn) {
    std::string ownerPem, ownerDigest;
    {
        // This host runs only to produce a certificate and its fingerprint, and is gone before the
        // second one starts.
        WsServed owner("send hi\n", true, withTls());
        ownerPem = owner.front->certificatePem();
        ownerDigest = owner.front->fingerprint();
    }
    // Holds only its own key; the chain claims the remembered certificate as its issuer.
    WsServed impostor("expect secret\n", true, withTls(ownerPem));
    // With equal fingerprints the question below would prove nothing.
    ASSERT_NE(impostor.front->fingerprint(), ownerDigest);
    Asked asked;
    WebSocketParams p = secure(impostor);
    // The entry names the port really used, so a port mismatch cannot be what raises the question;
    // only the leaf certificate differs.
    p.acceptedCertificates = {acceptedCertificateEntry("127.0.0.1", impostor.host.port(), ownerDigest)};
    EXPECT_EQ(impostor.connect(p, asked.callbacks()), kErrorTlsCertificate);
    ASSERT_EQ(asked.questions.size(), 1u);
    EXPECT_EQ(asked.questions[0].fingerprint, impostor.front->fingerprint());
    // The refusal has to come before the WebSocket session is set up, whatever number of TCP
    // connections the host has seen.
    for (size_t i = 0; i < impostor.host.connectionCount(); ++i)
        EXPECT_FALSE(impostor.host.session(i).established);
}

TEST(WebSocketTransport, AnEntryOfTheHostAloneGrantsNoPort) {
    WsServed s("send hi\n", true, withTls());
    Asked asked;
    WebSocketParams p = secure(s);
    // Host and fingerprint are both right, so the missing port is the only reason left for not
    // matching.
    p.acceptedCertificates = {"127.0.0.1 " + s.front->fingerprint()};
    EXPECT_EQ(s.connect(p, asked.callbacks()), kErrorTlsCertificate);
    EXPECT_EQ(asked.questions.size(), 1u);
}

// A host that upgrades by hand and then announces one frame larger than the transport takes: Qt would
// hold it whole before handing it on, so the stream ends with an error instead.
TEST(WebSocketTransport, AFrameLargerThanTheLimitEndsTheStream) {
    // This server lives in the test's own thread and is driven by the same event loop that waitFor
    // runs for the transport.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint64 size = WebSocketTransport::kMaxFrameSize * 2;
    QByteArray request;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [&, peer] {
            request += peer->readAll();
            // The request may arrive in pieces, so nothing is sent before its empty line. The
            // property marks the socket as answered, since later bytes from the client raise
            // readyRead again and must not cause a second handshake.
            if (!request.contains("\r\n\r\n") || peer->property("upgraded").toBool()) return;
            peer->setProperty("upgraded", true);
            // 19 is the length of the header name with its colon and space, so the key runs from
            // there to the end of the line.
            const int at = request.indexOf("Sec-WebSocket-Key: ") + 19;
            const QByteArray key = request.mid(at, request.indexOf("\r\n", at) - at);
            // The WebSocket standard's proof of a handshake: the Base64 form of the SHA-1 of the
            // client's key joined to this fixed GUID. With any other value the client would reject
            // the upgrade and the frame would never be tested.
            const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                               QCryptographicHash::Sha1)
                                          .toBase64();
            peer->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Accept: " +
                        accept + "\r\n\r\n");
            // A final binary frame without a mask, whose length field of 127 says that the real
            // length follows in 8 bytes, highest byte first.
            QByteArray header("\x82\x7f", 2);
            for (int i = 7; i >= 0; --i) header += static_cast<char>((size >> (8 * i)) & 0xff);
            peer->write(header);
            peer->write(QByteArray(static_cast<qsizetype>(size), 'x'));
        });
    });
    Recorder events;
    WebSocketParams p;
    p.host = "127.0.0.1";
    WebSocketTransport transport(events, p);
    Endpoint e;
    e.kind = TransportKind::WebSocket;
    e.host = "127.0.0.1";
    e.port = server.serverPort();
    transport.connect(e);
    ASSERT_TRUE(waitFor([&] { return !events.closed.empty(); }, 20s)) << events.data.size();
    // Exactly one successful connect is expected: the handshake was good, and the error belongs to
    // the close, with no part of the frame delivered.
    EXPECT_EQ(events.connected, std::vector<int>{0});
    EXPECT_TRUE(events.data.empty()) << events.data.size();
    EXPECT_EQ(events.closed[0], kErrorConnectionAborted) << transport.errorDetail();
}

} // namespace
} // namespace velmo
