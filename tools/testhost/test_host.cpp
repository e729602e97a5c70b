/*
 * One background thread owns the listening socket and the live connections, and a poll loop drives
 * them. Each round first advances the scripts, then sleeps until a socket, the wake pipe or the
 * nearest deadline needs attention, then reads, writes and accepts. Connection objects belong to
 * that thread alone and need no lock. What other threads may look at lives in records_ under
 * mutex_, and the thread follows its changes there with a notify on changed_, where the blocking
 * waits sleep. Requests go the other way as stopping_ and resumeCount_, set under the same mutex
 * and followed by a byte in the wake pipe.
 */
#include "tools/testhost/test_host.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace velmo::testhost {

using Clock = std::chrono::steady_clock;

// The host thread's own view of one connection.
struct TestHost::Connection {
    int fd = -1;
    // Index into records_. It stays valid while finished connections are erased from the thread's
    // vector, so it is not the position in that vector.
    size_t record = 0;
    size_t step = 0;
    // A waiting step is entered again on later rounds; this flag keeps its set-up, such as
    // computing a deadline, from being repeated.
    bool stepStarted = false;
    std::string out; // bytes of the current send step
    size_t outHead = 0;
    bool timed = false; // waiting for wakeAt
    Clock::time_point wakeAt{};
    bool stalled = false;
    // Value of resumeCount_ when the stall began; any other value ends the stall.
    unsigned stallResume = 0;
    size_t expectFrom = 0; // each expect looks only past what the previous one matched
    bool clientEnded = false;
    bool closing = false; // sent its end, reading until the client closes too
    // The descriptor is closed. The entry itself is erased only at the start of the next round.
    bool done = false;
};

namespace {
// How long a closing connection waits for the client's end before letting go.
constexpr auto kCloseLinger = std::chrono::seconds(5);
} // namespace

// Destroying a std::thread that is still joinable terminates the process, so the thread is joined
// first.
TestHost::~TestHost() {
    stop();
}

// The socket work happens on the caller's thread, so failures can be returned and port_ is known
// on return. Clients may connect as soon as listen succeeds; the backlog holds them until the
// thread accepts.
bool TestHost::start(Script script, uint16_t port, std::string* error, Log log, Loopback loopback) {
    // The message is built before close, which may overwrite errno.
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    // A refusing host has no thread, so its held descriptor is what shows that it is running.
    if (listenFd_ >= 0 || thread_.joinable()) {
        if (error) *error = "already running";
        return false;
    }
    script_ = std::move(script);
    log_ = std::move(log);
    const bool v6 = loopback == Loopback::Ipv6;
    listenFd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return fail("socket");
    // A refusing host must really hold its port, so only a listening one shares it with TIME_WAIT.
    int on = 1;
    if (!script_.refuse) ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address{};
    socklen_t length;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        in6->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&address);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), length) < 0) return fail("bind");
    // Bound but not listening: the system answers every connection attempt with a reset.
    if (!script_.refuse && ::listen(listenFd_, 16) < 0) return fail("listen");
    // With port 0 the system chose the port during bind, and only the socket can tell which one it
    // was.
    if (::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) < 0)
        return fail("getsockname");
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    {
        // Records are cleared here and not in stop, so they outlive a stopped host until the next
        // start. stopping_ must be false before the thread begins, or run would leave at once.
        std::lock_guard lock(mutex_);
        records_.clear();
        stopping_ = false;
    }
    if (script_.refuse) return true;
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) < 0) return fail("pipe");
    // Started last, because run uses the script, the pipe and the listening socket without a lock.
    thread_ = std::thread(&TestHost::run, this);
    return true;
}

// Each part checks whether there is anything to release, so a repeated call or one on a host that
// never started does nothing. The descriptors are closed after the join because run polls them
// until then.
void TestHost::stop() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            // Set before the wake. In the other order the thread could drain the byte, still see
            // false and go back to sleep.
            stopping_ = true;
        }
        wake();
        thread_.join();
    }
    for (int& fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

void TestHost::wake() {
    if (wakePipe_[1] < 0) return;
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &b, 1); // a full pipe already wakes the thread
}

// A counter lets one call end several stalls without anyone resetting a flag. A stall begun at
// count 3 ends when it becomes 4, while one that begins at 4 waits for the next bump.
void TestHost::resumeStalled() {
    {
        std::lock_guard lock(mutex_);
        ++resumeCount_;
    }
    wake();
}

// Callers here have released mutex_, so a log function may query the host without deadlocking.
void TestHost::logLine(const std::string& line) {
    if (log_) log_(line);
}

void TestHost::run() {
    std::vector<Connection> connections;
    std::vector<pollfd> fds;
    for (;;) {
        unsigned resume;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            // One copy serves the whole round. A bump made after it is followed by a byte in the
            // pipe, so poll returns and the next round sees it.
            resume = resumeCount_;
        }
        Clock::time_point now = Clock::now();
        for (Connection& c : connections) {
            if (!c.done) advance(c, now, resume);
        }
        // Erasing is confined to this point, before fds is built, so that connections[i] and fds[i
        // + 2] keep belonging together for the rest of the round.
        std::erase_if(connections, [](const Connection& c) { return c.done; });

        fds.clear();
        fds.push_back({wakePipe_[0], POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        int timeout = -1;
        for (const Connection& c : connections) {
            short events = 0;
            if (!c.stalled) {
                if (!c.clientEnded) events |= POLLIN;
                if (c.outHead < c.out.size()) events |= POLLOUT;
            }
            // A descriptor nobody waits on stays out: a hang-up would otherwise wake the loop for ever.
            fds.push_back({events ? c.fd : -1, events, 0});
            if (c.timed) {
                // Rounded up, since 0.4 ms cut down to 0 would make the loop spin until the
                // deadline. Waits above a minute are cut to 60'000 ms; the loop then wakes early
                // and computes the rest anew.
                auto left = std::chrono::ceil<std::chrono::milliseconds>(c.wakeAt - now).count();
                int ms = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
        }
        // After an interruption the revents are still the zeros set above, so the round falls
        // through harmlessly. Other errors end the loop and close the connections below.
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;

        if (fds[0].revents & POLLIN) {
            char drain[64];
            // Several wakes may have piled up; one round answers them all. The read end is
            // non-blocking, so an empty pipe ends the loop.
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection& c = connections[i];
            short revents = fds[i + 2].revents;
            if (c.done || fds[i + 2].fd < 0) continue;
            if ((revents & (POLLIN | POLLHUP | POLLERR)) && !c.clientEnded) readFrom(c);
            // readFrom may just have closed the descriptor, hence the second look at done. This
            // only empties the buffer; advance moves on to the next step in the following round.
            if (!c.done && (revents & POLLOUT)) writeTo(c);
        }
        if (fds[1].revents & POLLIN) {
            // Takes all waiting clients until accept4 fails, normally because none is left. They
            // are added after the loop over fds, as they have no slot there yet, and their first
            // step runs at the top of the next round without waiting for input.
            for (;;) {
                int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                Connection c;
                c.fd = fd;
                {
                    std::lock_guard lock(mutex_);
                    c.record = records_.size();
                    records_.emplace_back();
                }
                changed_.notify_all();
                logLine("connection " + std::to_string(c.record + 1) + " accepted");
                connections.push_back(std::move(c));
            }
        }
    }
    // Reached on stop or a poll failure; scripts are cut off wherever they stand.
    for (Connection& c : connections) {
        if (!c.done) finishConnection(c, Ending::Now);
    }
}

// Plays steps until one has to wait: break means the step is complete, return means try again next
// round. A call may come for an unrelated event, so each waiting step checks its own condition
// again.
void TestHost::advance(Connection& c, Clock::time_point now, unsigned resume) {
    const std::vector<Step>& steps = script_.steps;
    if (c.closing) {
        if (c.clientEnded || now >= c.wakeAt) finishConnection(c, Ending::Now);
        return;
    }
    while (!c.done) {
        if (c.step >= steps.size()) {
            // Played out: the connection stays open, recording, until the client goes.
            if (c.clientEnded) finishConnection(c, Ending::Now);
            return;
        }
        const Step& s = steps[c.step];
        switch (s.kind) {
        case StepKind::Send:
            if (!c.stepStarted) {
                c.out = s.bytes;
                c.outHead = 0;
                c.stepStarted = true;
            }
            // False means either that the socket is full, and run will poll for POLLOUT, or that
            // the connection is finished. Returning suits both.
            if (!writeTo(c)) return;
            break;
        case StepKind::Pause:
            if (!c.stepStarted) {
                c.stepStarted = true;
                c.timed = true;
                // Fixed once from the start of the pause, so wake-ups for other connections don't
                // prolong it.
                c.wakeAt = now + std::chrono::milliseconds(s.milliseconds);
            }
            if (now < c.wakeAt) return;
            c.timed = false;
            break;
        case StepKind::Stall:
            if (!c.stepStarted) {
                c.stepStarted = true;
                // While stalled, run asks for neither input nor output, so the client's bytes stay
                // in the system's buffers.
                setStalled(c, true);
                c.stallResume = resume;
                c.timed = s.milliseconds != kForever;
                c.wakeAt = now + std::chrono::milliseconds(std::max(s.milliseconds, 0));
            }
            // Whichever comes first ends the stall: a changed counter or the deadline. With
            // kForever wakeAt is not consulted.
            if (resume == c.stallResume && (s.milliseconds == kForever || now < c.wakeAt)) return;
            setStalled(c, false);
            c.timed = false;
            break;
        case StepKind::Expect: {
            bool found;
            {
                std::lock_guard lock(mutex_);
                const std::string& r = records_[c.record].received;
                // The search covers bytes that arrived before this step began, as long as no
                // earlier expect has used them.
                size_t at = r.find(s.bytes, c.expectFrom);
                found = at != std::string::npos;
                if (found) {
                    c.expectFrom = at + s.bytes.size();
                } else if (r.size() >= s.bytes.size()) {
                    // Only a match reaching into new bytes is still possible: keep searches short.
                    c.expectFrom = std::max(c.expectFrom, r.size() - s.bytes.size() + 1);
                }
            }
            // Checked after the search, so bytes sent just before the client's end still satisfy
            // the step.
            if (!found) {
                if (c.clientEnded) finishConnection(c, Ending::Now); // it can never come now
                return;
            }
            break;
        }
        case StepKind::Close:
            finishConnection(c, c.clientEnded ? Ending::Now : Ending::Orderly);
            // closing is set only by an orderly end, which also sets timed; the deadline must be
            // given here for poll to wake in time.
            if (c.closing) c.wakeAt = now + kCloseLinger;
            return;
        case StepKind::Reset:
            finishConnection(c, Ending::Reset);
            return;
        // Reading goes on, so later expects still work, but a later send step fails and ends the
        // connection.
        case StepKind::HalfClose:
            ::shutdown(c.fd, SHUT_WR);
            break;
        }
        ++c.step;
        c.stepStarted = false;
    }
}

// Reads at most one buffer per round. poll reports the socket again while more is waiting, so a
// busy client cannot hold up the others.
void TestHost::readFrom(Connection& c) {
    char buffer[16384];
    ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    std::string name = "connection " + std::to_string(c.record + 1);
    if (n > 0) {
        {
            std::lock_guard lock(mutex_);
            records_[c.record].received.append(buffer, static_cast<size_t>(n));
        }
        changed_.notify_all();
        if (log_)
            logLine(name + " received: " + encodeEscapes(std::string_view(buffer, static_cast<size_t>(n))));
        return;
    }
    c.clientEnded = true;
    {
        std::lock_guard lock(mutex_);
        records_[c.record].clientClosed = true;
    }
    changed_.notify_all();
    logLine(name + (n == 0 ? " client closed" : " client reset"));
    // After an error the socket is useless. After a plain end the client may still be reading, so
    // the script goes on.
    if (n < 0) finishConnection(c, Ending::Now);
}

// True once the buffer is empty. On false, done tells a finished connection from one waiting for
// room.
bool TestHost::writeTo(Connection& c) {
    while (c.outHead < c.out.size()) {
        // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and by
        // default kill the process.
        ssize_t n = ::send(c.fd, c.out.data() + c.outHead, c.out.size() - c.outHead, MSG_NOSIGNAL);
        if (n > 0) {
            c.outHead += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        finishConnection(c, Ending::Now);
        return false;
    }
    c.out.clear();
    c.outHead = 0;
    return true;
}

void TestHost::setStalled(Connection& c, bool stalled) {
    c.stalled = stalled;
    {
        std::lock_guard lock(mutex_);
        records_[c.record].stalled = stalled;
    }
    changed_.notify_all();
}

// An orderly end passes through here twice: the first call shuts down sending and sets closing,
// the second closes the descriptor. The check on closing keeps the record and the log line to a
// single time.
void TestHost::finishConnection(Connection& c, Ending how) {
    if (c.stalled) setStalled(c, false);
    if (!c.closing) {
        // Marked first, so a client that sees the end can already read it here.
        {
            std::lock_guard lock(mutex_);
            records_[c.record].hostClosed = true;
        }
        changed_.notify_all();
        logLine("connection " + std::to_string(c.record + 1) + (how == Ending::Reset ? " reset" : " closed"));
    }
    if (how == Ending::Orderly) {
        // Closing with unread bytes from the client would reset the stream and lose what is still on its
        // way to it; so end the sending side and read on until the client closes as well.
        ::shutdown(c.fd, SHUT_WR);
        c.closing = true;
        c.timed = true;
        return;
    }
    if (how == Ending::Reset) {
        // Lingering switched on with zero seconds makes close drop unsent data and send a reset.
        linger abortive{1, 0};
        ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    ::close(c.fd);
    c.fd = -1;
    c.done = true;
    c.timed = false;
}

size_t TestHost::connectionCount() const {
    std::lock_guard lock(mutex_);
    return records_.size();
}

// Returns a copy made under the lock, since the thread may still be appending. An unknown index
// gives an empty string.
std::string TestHost::received(size_t index) const {
    std::lock_guard lock(mutex_);
    return index < records_.size() ? records_[index].received : std::string();
}

bool TestHost::clientClosed(size_t index) const {
    std::lock_guard lock(mutex_);
    return index < records_.size() && records_[index].clientClosed;
}

bool TestHost::hostClosed(size_t index) const {
    std::lock_guard lock(mutex_);
    return index < records_.size() && records_[index].hostClosed;
}

bool TestHost::stalled(size_t index) const {
    std::lock_guard lock(mutex_);
    return index < records_.size() && records_[index].stalled;
}

// The condition is tested before sleeping, so something that has already happened returns at once.
bool TestHost::waitForConnections(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return records_.size() >= count; });
}

// Counts all bytes since the connection began, not those arriving after the call.
bool TestHost::waitForReceived(size_t index, size_t bytes, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(
        lock, timeout, [&] { return index < records_.size() && records_[index].received.size() >= bytes; });
}

// An orderly close counts from the moment sending ends, so the descriptor may stay open up to
// kCloseLinger longer.
bool TestHost::waitForHostClosed(size_t index, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return index < records_.size() && records_[index].hostClosed; });
}

bool TestHost::waitForClientClosed(size_t index, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return index < records_.size() && records_[index].clientClosed; });
}

// A stall can end again, so one that begins and ends before the waiter gets the lock goes
// unnoticed.
bool TestHost::waitForStalled(size_t index, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return index < records_.size() && records_[index].stalled; });
}

} // namespace velmo::testhost
