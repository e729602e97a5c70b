// SSH keep-alive against the test host's SSH mode: a session with nothing to say sends SSH_MSG_IGNORE
// after the site's idle time, and nothing without one. A relay between the two counts what the client
// writes on the wire, which is the only place an ignored message can be seen.
#include "platform/ssh_transport.h"
#include "tests/platform/transport_recorder.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/ssh_front.h"
#include "tools/testhost/test_host.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using test::runEventsFor;
using test::waitFor;

// One client connection relayed to 127.0.0.1:target, counting the bytes the client sends.
class CountingRelay {
public:
    // Binds to port 0 so that the kernel picks a free port, which getsockname reads back. If a
    // step fails, port_ stays 0 and no thread starts, so a caller must check port() before use.
    explicit CountingRelay(uint16_t target) : target_(target) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        // Started last, because run() uses listener_ at once and must find it bound and listening.
        thread_ = std::thread([this] { run(); });
    }
    // Both poll loops in run() wake at least every 50 ms to look at stop_, so the join is short.
    // The listener is closed only after the join, since the thread may still be polling it; after
    // a failed constructor there is no thread to join.
    ~CountingRelay() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    uint16_t port() const { return port_; }
    // Read on the test's thread while run() is still adding, hence the atomic counter.
    size_t clientBytes() const { return clientBytes_; }

private:
    void run() {
        pollfd l{listener_, POLLIN, 0};
        // A timeout (0) and an error (-1) both go round again; only a waiting client or stop_ ends
        // the loop.
        while (!stop_ && ::poll(&l, 1, 50) <= 0) {
        }
        if (stop_) return;
        const int client = ::accept(listener_, nullptr, nullptr);
        const int host = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(target_);
        if (client >= 0 && ::connect(host, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            char buffer[16384];
            // The order matters below: index 0 is the client and 1 the host, so 1 - i is the other
            // side, and only bytes read at index 0 are counted.
            pollfd fds[2] = {{client, POLLIN, 0}, {host, POLLIN, 0}};
            while (!stop_) {
                if (::poll(fds, 2, 50) <= 0) continue;
                bool ended = false;
                for (int i = 0; i < 2; ++i) {
                    // Hang-ups and errors are read as well: the read then returns 0 or -1, which
                    // is how the relay learns that a side has gone.
                    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                    // An end on either side ends the whole relay; a half-close is not passed on as
                    // one.
                    if (n <= 0) {
                        ended = true;
                        break;
                    }
                    // Counted before it is forwarded, so whatever the host has already reacted to
                    // is in the count.
                    if (i == 0) clientBytes_ += static_cast<size_t>(n);
                    if (::write(fds[1 - i].fd, buffer, static_cast<size_t>(n)) != n) ended = true;
                }
                if (ended) break;
            }
        }
        if (client >= 0) ::close(client);
        ::close(host);
    }

    uint16_t target_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> clientBytes_{0};
    std::thread thread_;
};

TEST(SshKeepAlive, AnIdleSessionSendsIgnoredMessagesOnlyWhenTheSiteAsks) {
    struct Case {
        const char* what;
        const char* keepalive; // the endpoint's option, as the connection hands it over
        bool traffic;
    } cases[] = {{"every second", "1", true}, {"none", "0", false}};
    // Host, relay and transport are new for each case, so no count carries over. The transport is
    // declared after the relay and the host and is therefore destroyed before them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testhost::TestHost host;
        auto front = std::make_shared<testhost::SshFront>();
        ASSERT_TRUE(front->ready()) << front->error();
        std::string error;
        ASSERT_TRUE(
            host.start(test::script("send in\n"), 0, &error, nullptr, testhost::Loopback::Ipv4, front))
            << error;
        CountingRelay relay(host.port());
        ASSERT_NE(relay.port(), 0);

        QTemporaryDir dir;
        SshParams p;
        p.host = "127.0.0.1";
        p.knownHosts = dir.filePath("user_known_hosts").toStdString();
        p.ownKnownHosts = dir.filePath("own_known_hosts").toStdString();
        p.sshDir = dir.path().toStdString();
        p.timeoutSeconds = 5;
        SshQuestions q;
        // The known_hosts files sit in a fresh folder, so the host key is unknown and has to be
        // accepted here for the session to open.
        q.hostKey = [](const SshHostKeyQuestion&, std::function<void(SshHostKeyAnswer)> a) {
            a(SshHostKeyAnswer::AcceptOnce);
        };
        test::TransportRecorder events;
        SshTransport transport(events, p, q);
        Endpoint e;
        e.kind = TransportKind::Ssh;
        e.host = "127.0.0.1";
        // The client must go through the relay. With the host's own port the count would stay 0,
        // and the case without keep-alive would pass without proving anything.
        e.port = relay.port();
        e.options = {{"keepalive", c.keepalive}};
        transport.connect(e);
        ASSERT_TRUE(waitFor([&] { return !events.connected.empty(); }, 15s));
        ASSERT_EQ(events.connected[0], 0) << transport.errorDetail();
        ASSERT_TRUE(waitFor([&] { return events.data == "in"; }));
        runEventsFor(300ms); // the handshake's last words
        const size_t before = relay.clientBytes();
        // With a keep-alive of one second, 3.5 s leaves room for about three idle periods, and the
        // check needs only one of them to produce traffic.
        runEventsFor(3500ms);
        const size_t idle = relay.clientBytes() - before;
        if (c.traffic) {
            EXPECT_GT(idle, 0u) << "nothing went to the host in 3.5 s of quiet";
        } else {
            EXPECT_EQ(idle, 0u);
        }
        EXPECT_EQ(host.received(0), "") << "an ignored message is no data for the host's program";
        EXPECT_TRUE(events.closed.empty()) << "the session ended while idle";
        transport.close();
    }
}

} // namespace
} // namespace velmo
