// A telnet test host on a loopback port (127.0.0.1 or ::1): plays a Script on every accepted connection and
// records what each client sent. It runs its own thread with plain POSIX sockets, so tests that drive the Qt
// event loop (or plain blocking clients) can talk to it in the same process. start and stop belong to one
// thread and nothing else may run during stop; the other members may be called from any thread.
#pragma once

#include "tools/testhost/script.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmo::testhost {

// Which loopback address the host listens on.
enum class Loopback : uint8_t { Ipv4, Ipv6 };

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
    bool start(Script script, uint16_t port = 0, std::string* error = nullptr, Log log = nullptr,
               Loopback loopback = Loopback::Ipv4);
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
    void logLine(const std::string& line);

    Script script_;
    Log log_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Record> records_;
    bool stopping_ = false;
    unsigned resumeCount_ = 0; // bumped by resumeStalled
};

} // namespace velmo::testhost
