// A test host on a loopback port (127.0.0.1 or ::1): plays a Script on every accepted connection and
// records what each client sent. It runs its own thread with plain POSIX sockets, so tests that drive the
// Qt event loop (or plain blocking clients) can talk to it in the same process. start and stop belong to
// one thread and nothing else may run during stop; the other members may be called from any thread.
//
// Without a Front the stream is the raw TCP stream (a telnet host). A Front (SSH, WebSocket) takes each
// accepted socket, speaks its protocol and hands the script a local stream of the plain bytes, so the
// same scripts and recording serve every transport.
#pragma once

#include "tools/testhost/script.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmo::testhost {

// Which loopback address the host listens on.
enum class Loopback : uint8_t { Ipv4, Ipv6 };

// What a Front learned about a client: its log-in and terminal (SSH), its request (WebSocket).
struct Session {
    bool established = false; // the protocol's handshake is done and the script runs
    std::string failure;      // why the handshake ended the connection, if it did
    std::string user;
    std::string authMethod;                     // the method that let the client in: "none", "password", ...
    std::vector<std::string> publicKeysOffered; // base64 of every public key the client offered
    std::string terminalType;
    int columns = 0;
    int rows = 0;
    std::vector<std::pair<int, int>> windowChanges; // columns, rows of every change after the first
    std::string path;                               // WebSocket request path
    std::string origin;                             // WebSocket Origin header, empty when none came
    bool originSent = false;
    int textMessages = 0; // WebSocket text frames from the client (the byte stream travels in binary ones)
};

// How the script ended a Front's stream; the Front reads it when its local stream ends.
enum class LinkEnding : uint8_t { Open, HalfClosed, Closing, Reset, Gone };
struct Link {
    std::atomic<LinkEnding> ending{LinkEnding::Open};
};

class TestHost;

struct Front {
    virtual ~Front() = default;
    // On the host's thread, for every accepted socket (the Front owns `fd` now) and its record index.
    // Once its handshake is done the Front calls TestHost::attach with its local end of the stream.
    virtual void accepted(TestHost& host, int fd, size_t record) = 0;
    // After the host's thread has ended: ends every session and joins whatever the Front started.
    virtual void stop() = 0;
};

class TestHost {
public:
    // Called on the host's thread with one line per event (accepted, received, closed).
    using Log = std::function<void(const std::string& line)>;

    TestHost() = default;
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Binds 127.0.0.1:port, or [::1]:port (0 picks a free port) and starts serving. False, with `error`
    // set, when the port cannot be had (or the machine has no IPv6 loopback) or the host already runs.
    // A front, when given, speaks its protocol on every accepted socket before the script runs.
    bool start(Script script, uint16_t port = 0, std::string* error = nullptr, Log log = nullptr,
               Loopback loopback = Loopback::Ipv4, std::shared_ptr<Front> front = nullptr);
    // Closes every connection and the port; what was recorded stays readable.
    void stop();
    uint16_t port() const { return port_; }

    size_t connectionCount() const;
    // Bytes the client of connection `index` (0-based, in accept order) has sent so far.
    std::string received(size_t index) const;
    // The client ended its sending side (or the connection broke).
    bool clientClosed(size_t index) const;
    // The host is done with the connection (script closed it, it broke, or the host stopped).
    bool hostClosed(size_t index) const;

    // What the connection's Front recorded (all empty for a telnet host).
    Session session(size_t index) const;
    // Waits until `test` holds for the session of connection `index`; false on timeout.
    bool waitForSession(size_t index, const std::function<bool(const Session&)>& test,
                        std::chrono::milliseconds timeout) const;

    // For Fronts, from any thread: runs the script on `fd` (a local stream carrying the plain bytes) for
    // connection `record`; the host owns `fd` from now on and reports how it ends through `link`.
    void attach(size_t record, int fd, std::shared_ptr<Link> link);
    // Changes the session of connection `record` under the host's lock and wakes the waiters.
    void updateSession(size_t record, const std::function<void(Session&)>& change);
    void logLine(const std::string& line);

    // The connection is in a stall step right now.
    bool stalled(size_t index) const;
    // Ends every stall in progress, including those without a time limit. A stall that has not begun
    // yet is not ended: wait for it with waitForStalled first.
    void resumeStalled();

    // Blocking waits for clients on other threads; false on timeout.
    bool waitForConnections(size_t count, std::chrono::milliseconds timeout) const;
    bool waitForReceived(size_t index, size_t bytes, std::chrono::milliseconds timeout) const;
    bool waitForClientClosed(size_t index, std::chrono::milliseconds timeout) const;
    bool waitForHostClosed(size_t index, std::chrono::milliseconds timeout) const;
    bool waitForStalled(size_t index, std::chrono::milliseconds timeout) const;

private:
    struct Record {
        std::string received;
        bool clientClosed = false;
        bool hostClosed = false;
        bool stalled = false;
        Session session;
    };
    struct Connection;
    enum class Ending : uint8_t { Orderly, Reset, Now };

    void run();
    void wake();
    void advance(Connection& c, std::chrono::steady_clock::time_point now, unsigned resume);
    void readFrom(Connection& c);
    bool writeTo(Connection& c);
    void finishConnection(Connection& c, Ending how);
    void setStalled(Connection& c, bool stalled);
    void adoptAttached(std::vector<Connection>& connections);

    Script script_;
    Log log_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread thread_;
    std::shared_ptr<Front> front_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Record> records_;
    bool stopping_ = false;
    unsigned resumeCount_ = 0; // bumped by resumeStalled
    struct Attached {
        size_t record;
        int fd;
        std::shared_ptr<Link> link;
    };
    std::vector<Attached> attached_; // handed over by a Front, not yet taken by the host's thread
};

} // namespace velmo::testhost
