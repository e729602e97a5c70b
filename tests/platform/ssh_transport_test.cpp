// The SSH transport over real loopback connections to the in-process test host in its SSH mode.
#include "platform/ssh_transport.h"
#include "tests/platform/transport_recorder.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/ssh_front.h"
#include "tools/testhost/test_host.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using test::runEventsFor;
using test::waitFor;
using testhost::SshAuth;
using testhost::SshFront;
using testhost::SshOptions;

// For tests that start their own TestHost instead of using SshServed.
Endpoint loopback(uint16_t port) {
    Endpoint e;
    e.kind = TransportKind::Ssh;
    e.host = "127.0.0.1";
    e.port = port;
    return e;
}

using Recorder = test::TransportRecorder;
using test::script;

// A file that does not exist reads as "", the same as an empty one, so the tests can use this to
// show that nothing was saved.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A host in SSH mode, a client transport with its own known_hosts files in a temporary folder, and
// questions answered by whatever the test sets.
struct SshServed {
    // Declaration order is part of the design: transport comes last and is destroyed first, while
    // the recorder it reports to and the lists its callbacks fill still exist. Those callbacks
    // capture this, so the object must stay where it is once a transport is open.
    testhost::TestHost host;
    std::shared_ptr<SshFront> front;
    QTemporaryDir dir;
    Recorder events;
    std::vector<SshHostKeyQuestion> hostKeyQuestions;
    std::vector<SshPromptQuestion> promptQuestions;
    SshHostKeyAnswer hostKeyAnswer = SshHostKeyAnswer::AcceptOnce;
    // Used up over the whole life of the object, not per connection: the answer is picked by how
    // many prompts were recorded before.
    std::vector<std::optional<std::vector<std::string>>> promptAnswers; // in order; then cancel
    bool holdHostKeyAnswer = false;
    bool keepAnswers = false; // "記住密碼" ticked on every answer
    std::function<void(SshHostKeyAnswer)> heldAnswer;
    std::unique_ptr<SshTransport> transport;

    // The checks are EXPECT because gtest's ASSERT macros return from the function and cannot be
    // used in a constructor. A failed start is reported, but the test body still runs.
    explicit SshServed(const std::string& text, SshOptions options = {}) {
        front = std::make_shared<SshFront>(options);
        EXPECT_TRUE(front->ready()) << front->error();
        std::string error;
        EXPECT_TRUE(host.start(script(text), 0, &error, nullptr, testhost::Loopback::Ipv4, front)) << error;
    }
    std::string userKnownHosts() const { return dir.filePath("user_known_hosts").toStdString(); }
    std::string ownKnownHosts() const { return dir.filePath("own_known_hosts").toStdString(); }

    Endpoint endpoint() const {
        Endpoint e;
        e.kind = TransportKind::Ssh;
        e.host = "127.0.0.1";
        e.port = host.port();
        return e;
    }
    // Baseline values for the tests to change. The terminal type and size here give way to the
    // endpoint's options where those are set, as the first test checks with VT220 and 100x30.
    SshParams params() const {
        SshParams p;
        p.host = "127.0.0.1";
        p.user = "bbs";
        p.terminalType = "VT100";
        p.columns = 80;
        p.rows = 24;
        p.knownHosts = userKnownHosts();
        p.ownKnownHosts = ownKnownHosts();
        p.sshDir = dir.path().toStdString();
        p.publicKey = false;
        p.timeoutSeconds = 5;
        return p;
    }
    SshQuestions questions() {
        SshQuestions q;
        q.hostKey = [this](const SshHostKeyQuestion& question, std::function<void(SshHostKeyAnswer)> answer) {
            hostKeyQuestions.push_back(question);
            // Holding the answer back leaves the transport waiting on the user, and the test then
            // calls heldAnswer whenever it likes, even after close().
            if (holdHostKeyAnswer) {
                heldAnswer = std::move(answer);
            } else {
                answer(hostKeyAnswer);
            }
        };
        q.prompts = [this](const SshPromptQuestion& question,
                           std::function<void(std::optional<std::vector<std::string>>, bool)> answer) {
            // Taken before the push, so it is the index of this question. With the answers {wrong,
            // right} the first prompt gets "nope" at index 0, the second "secret" at index 1, and
            // a third would be cancelled.
            size_t i = promptQuestions.size();
            promptQuestions.push_back(question);
            answer(i < promptAnswers.size() ? promptAnswers[i] : std::nullopt, keepAnswers);
        };
        return q;
    }
    // Starts the connection and returns without waiting, for tests that act while it is still
    // being set up. Any earlier transport is replaced.
    void open(SshParams p, std::optional<Endpoint> e = std::nullopt) {
        transport = std::make_unique<SshTransport>(events, std::move(p), questions());
        transport->connect(e ? *e : endpoint());
    }
    // Returns what the transport reported, 0 for success, or -1 if nothing came within 15 s. A
    // test that connects twice must reset events first: an old entry in connected would end the
    // wait at once and be returned as the new result.
    int connect(SshParams p, std::optional<Endpoint> e = std::nullopt) {
        open(std::move(p), std::move(e));
        if (!waitFor([&] { return !events.connected.empty(); }, 15s)) return -1;
        return events.connected[0];
    }
    int connect() { return connect(params()); }
};

TEST(SshTransport, OpensAPtyWithTheSiteTerminalAndCarriesBig5BothWays) {
    // "中文" in Big5, then the host waits for the client's Big5 reply.
    SshServed s("send \xA4\xA4\xA4\xE5\\r\\n\nexpect \xA7\x41\n");
    // What the connection passes from the site's settings.
    Endpoint e = s.endpoint();
    e.options = {{"terminal", "VT220"}, {"columns", "100"}, {"rows", "30"}};
    ASSERT_EQ(s.connect(s.params(), e), 0) << s.transport->errorDetail();
    testhost::Session session = s.host.session(0);
    EXPECT_EQ(session.user, "bbs");
    EXPECT_EQ(session.authMethod, "none");
    EXPECT_EQ(session.terminalType, "VT220");
    EXPECT_EQ(session.columns, 100);
    EXPECT_EQ(session.rows, 30);
    // Six bytes are two double-byte characters plus CR and LF. They may arrive in pieces, so the
    // test waits for the length before it compares.
    ASSERT_TRUE(waitFor([&] { return s.events.data.size() >= 6; }));
    EXPECT_EQ(s.events.data, "\xA4\xA4\xA4\xE5\r\n");

    const uint8_t reply[] = {0xA7, 0x41};
    EXPECT_EQ(s.transport->send(reply, sizeof reply), sizeof reply);
    ASSERT_TRUE(s.host.waitForReceived(0, 2, 5s));
    EXPECT_EQ(s.host.received(0), "\xA7\x41");

    s.transport->resize(132, 50);
    EXPECT_TRUE(s.host.waitForSession(
        0, [](const testhost::Session& x) { return !x.windowChanges.empty(); }, 5s));
    // Comparing the whole list also shows that the initial 100x30 went out with the pty request
    // and not as an extra window change.
    EXPECT_EQ(s.host.session(0).windowChanges, (std::vector<std::pair<int, int>>{{132, 50}}));
    EXPECT_FALSE(s.events.eventAfterClose);
}

TEST(SshTransport, FirstContactAsksWithKeyTypeAndFingerprintAndSavesOnlyWhenTold) {
    SshServed s("send hi\n");
    s.hostKeyAnswer = SshHostKeyAnswer::AcceptOnce;
    ASSERT_EQ(s.connect(), 0) << s.transport->errorDetail();
    ASSERT_EQ(s.hostKeyQuestions.size(), 1u);
    EXPECT_EQ(s.hostKeyQuestions[0].keyType, "ssh-ed25519");
    // rfind with position 0 looks only at the start, so this is a prefix test.
    EXPECT_EQ(s.hostKeyQuestions[0].fingerprint.rfind("SHA256:", 0), 0u) << s.hostKeyQuestions[0].fingerprint;
    EXPECT_EQ(s.hostKeyQuestions[0].port, s.host.port());
    EXPECT_EQ(readFile(s.ownKnownHosts()), "");

    // Accepted and kept: the next contact asks nothing.
    s.events = Recorder{};
    // AcceptOnce left no record, so this second contact must ask again, which brings the count to
    // 2. The third contact finds the saved line and the count stays there.
    s.hostKeyAnswer = SshHostKeyAnswer::AcceptAndSave;
    ASSERT_EQ(s.connect(), 0);
    EXPECT_EQ(s.hostKeyQuestions.size(), 2u);
    const std::string saved = readFile(s.ownKnownHosts());
    EXPECT_NE(saved.find(s.front->keyBase64()), std::string::npos);
    // One line per key, and the file is the user's alone (it tells where the user goes).
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 1) << saved;
    // Without the final newline, a key appended later would run into this line.
    EXPECT_EQ(saved.back(), '\n');
    struct stat st {};
    ASSERT_EQ(::stat(s.ownKnownHosts().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    s.events = Recorder{};
    ASSERT_EQ(s.connect(), 0);
    EXPECT_EQ(s.hostKeyQuestions.size(), 2u);

    s.events = Recorder{};
    // A second SshServed has its own temporary folder, so the key saved above cannot answer for
    // this host.
    SshServed refused("send hi\n");
    refused.hostKeyAnswer = SshHostKeyAnswer::Reject;
    EXPECT_EQ(refused.connect(), kErrorSshHostKeyRejected);
    EXPECT_EQ(readFile(refused.ownKnownHosts()), "");
}

TEST(SshTransport, AChangedHostKeyIsRefusedWithoutAQuestionAndNotReplaced) {
    SshServed s("send hi\n");
    // Another host's key written down for this host and port, in either file.
    SshFront other;
    for (bool own : {false, true}) {
        std::string path = own ? s.ownKnownHosts() : s.userKnownHosts();
        // The known_hosts form for a port other than 22 is the host in brackets, a colon and the
        // port. Without the port the entry would not stand for this test host.
        std::string line = "[127.0.0.1]:" + std::to_string(s.host.port()) + " " + other.keyType() + " " +
                           other.keyBase64() + "\n";
        // The temporary stream is closed at the end of the statement, so the line is on disk
        // before the transport reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << line;
        // Empties the other file, so that each pass proves the refusal from one file alone.
        std::ofstream(own ? s.userKnownHosts() : s.ownKnownHosts(), std::ios::trunc);
        s.events = Recorder{};
        EXPECT_EQ(s.connect(), kErrorSshHostKeyChanged) << (own ? "own file" : "user's file");
        EXPECT_TRUE(s.hostKeyQuestions.empty());
        EXPECT_EQ(readFile(path), line);
    }
}

TEST(SshTransport, AnUnansweredHostKeyQuestionWaitsBeyondTheTimeout) {
    SshServed s("send hi\n");
    s.holdHostKeyAnswer = true;
    SshParams p = s.params();
    // The quiet wait below is 2.5 s, more than twice this limit, so a timer still running during
    // the question would have reported by then.
    p.timeoutSeconds = 1;
    s.open(p);
    ASSERT_TRUE(waitFor([&] { return s.heldAnswer != nullptr; }));
    runEventsFor(2500ms);
    EXPECT_TRUE(s.events.connected.empty());
    s.heldAnswer(SshHostKeyAnswer::AcceptOnce);
    // Success and failure both end this wait, as either adds an entry to connected.
    ASSERT_TRUE(waitFor([&] { return !s.events.connected.empty(); }));
    // The host may have given up meanwhile; what matters is that no timer answered for the user.
    EXPECT_EQ(s.hostKeyQuestions.size(), 1u);
}

TEST(SshTransport, ClosingWhileTheUserIsAskedEndsAtOnceWithoutEvents) {
    SshServed s("send hi\n");
    s.holdHostKeyAnswer = true;
    s.open(s.params());
    ASSERT_TRUE(waitFor([&] { return s.heldAnswer != nullptr; }));
    QElapsedTimer timer;
    timer.start();
    s.transport->close();
    EXPECT_LT(timer.elapsed(), 1000);
    // Called while the closed transport still exists, so it is the transport that has to drop the
    // answer. The events run afterwards would deliver anything it had posted by mistake.
    s.heldAnswer(SshHostKeyAnswer::AcceptOnce); // late answers are dropped
    s.transport.reset();
    runEventsFor(200ms);
    EXPECT_TRUE(s.events.connected.empty());
}

struct AuthCase {
    const char* name;
    SshAuth auth;
    std::vector<std::optional<std::vector<std::string>>> answers;
    std::string keptPassword;
    int expected;
    const char* method;    // what the host recorded, for a success
    size_t questions;      // prompts the user saw
    const char* detailHas; // for a failure
};

// Each case gives exactly the answers it expects to be asked for. One prompt too many would be
// cancelled by SshServed and still be counted, so "three wrong passwords" would show 4 questions
// instead of 3.
TEST(SshTransport, AuthenticationTriesNoneThenAsksForKeyboardInteractiveOrPassword) {
    using Answers = std::vector<std::optional<std::vector<std::string>>>;
    const std::vector<std::string> right{"secret"}, wrong{"nope"};
    const AuthCase cases[] = {
        {"password", SshAuth::Password, Answers{right}, "", 0, "password", 1, ""},
        {"password second try", SshAuth::Password, Answers{wrong, right}, "", 0, "password", 2, ""},
        {"kept password, not asked", SshAuth::Password, Answers{}, "secret", 0, "password", 0, ""},
        {"keyboard-interactive", SshAuth::KeyboardInteractive, Answers{right}, "", 0, "keyboard-interactive",
         1, ""},
        {"three wrong passwords", SshAuth::Password, Answers{wrong, wrong, wrong}, "", kErrorSshAuthFailed,
         "", 3, "offered: password"},
        {"cancelled", SshAuth::Password, Answers{std::nullopt}, "", kErrorSshAuthFailed, "", 1, "cancelled"},
        {"nothing accepted", SshAuth::Refuse, Answers{wrong, wrong, wrong, wrong, wrong, wrong}, "",
         kErrorSshAuthFailed, "", 6, "offered: keyboard-interactive,password"},
    };
    for (const AuthCase& c : cases) {
        SCOPED_TRACE(c.name);
        SshOptions options;
        options.auth = c.auth;
        SshServed s("send in\n", options);
        s.promptAnswers = c.answers;
        SshParams p = s.params();
        // In the kept-password case no answers are prepared, so success with 0 questions can only
        // come from this password.
        p.password = c.keptPassword;
        EXPECT_EQ(s.connect(p), c.expected) << s.transport->errorDetail();
        EXPECT_EQ(s.promptQuestions.size(), c.questions);
        if (c.expected == 0) {
            EXPECT_EQ(s.host.session(0).authMethod, c.method);
            EXPECT_TRUE(waitFor([&] { return s.events.data == "in"; }));
        } else {
            EXPECT_NE(s.transport->errorDetail().find(c.detailHas), std::string::npos)
                << s.transport->errorDetail();
            // What the screen shows after "登入失敗": the host's methods, without our own words.
            const std::string offered = c.detailHas;
            // "offered: " is 9 characters long, so "offered: password" leaves "password". The
            // cancelled case has no such prefix and skips the check.
            if (offered.rfind("offered: ", 0) == 0) {
                EXPECT_EQ(s.transport->offeredLogins(), offered.substr(9));
            }
        }
        for (const SshPromptQuestion& q : s.promptQuestions) {
            EXPECT_EQ(q.user, "bbs");
            // Fatal, because the next line reads the first prompt. The loop has nothing to do in
            // the case where no question was asked.
            ASSERT_FALSE(q.prompts.empty());
            EXPECT_FALSE(q.prompts[0].echo);
        }
    }
}

TEST(SshTransport, BadHostsFailWithinTheTimeoutAndTheLoopKeepsRunning) {
    struct Case {
        const char* name;
        const char* script; // a telnet host stands for hosts that do not speak SSH
        bool ssh;
        const char* keyExchange;
        int expected;
    };
    const Case cases[] = {
        {"refused", "refuse\n", false, "", kErrorConnectionRefused},
        {"silent", "stall\n", false, "", kErrorTimedOut},
        {"garbage", "send \\x01\\x02garbage\\r\\n\\xFF\\xFF\nclose\n", false, "", kErrorSshProtocol},
        {"only unknown algorithms", "send hi\n", true, "diffie-hellman-group1-sha1", kErrorSshProtocol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testhost::TestHost host;
        std::shared_ptr<SshFront> front;
        // Without SSH, front stays null and the host plays its script on the bare connection.
        if (c.ssh) {
            SshOptions o;
            o.keyExchange = c.keyExchange;
            front = std::make_shared<SshFront>(o);
            ASSERT_TRUE(front->ready()) << front->error();
        }
        ASSERT_TRUE(host.start(script(c.script), 0, nullptr, nullptr, testhost::Loopback::Ipv4, front));
        Recorder events;
        SshParams p;
        p.host = "127.0.0.1";
        p.publicKey = false;
        p.knownHosts = "/dev/null";
        p.timeoutSeconds = 1;
        // No question callbacks are given: each of these hosts fails before a key exchange is
        // complete, so there is no host key to ask about.
        SshTransport transport(events, p, {});
        QElapsedTimer timer;
        timer.start();
        int loops = 0;
        transport.connect(loopback(host.port()));
        ASSERT_TRUE(waitFor([&] {
            // Counts how often the condition is tested while the test waits. A connect that
            // blocked this thread would leave the count low, which the check for the silent host
            // would show.
            ++loops;
            return !events.connected.empty();
        }));
        EXPECT_EQ(events.connected[0], c.expected) << transport.errorDetail();
        // The time limit is 1 s; the rest is slack for a slow machine.
        EXPECT_LT(timer.elapsed(), 4000);
        if (c.expected == kErrorTimedOut) {
            EXPECT_GT(loops, 20); // the GUI thread went on meanwhile
        }
        // A connection that never opened is reported through connected alone, without a closed
        // event as well.
        EXPECT_TRUE(events.closed.empty());
        if (c.ssh) {
            EXPECT_NE(transport.errorDetail().find("kex"), std::string::npos) << transport.errorDetail();
        }
        host.resumeStalled();
    }
}

TEST(SshTransport, TheHostsEndComesAfterAllItsDataAndAResetIsAnError) {
    struct Case {
        const char* name;
        const char* script;
        const char* data;
        int closed;
    };
    // The reset script pauses for 100 ms so that "x" can be read first, since a TCP reset may
    // discard data still waiting at the receiver.
    const Case cases[] = {
        // Ends in the middle of a double-byte character: every byte still arrives, then the end.
        {"close in the middle of a character", "send \xA4\xA4\xA4\nclose\n", "\xA4\xA4\xA4", 0},
        {"half close", "send bye\nhalf-close\n", "bye", 0},
        {"reset", "send x\npause 100\nreset\n", "x", kErrorConnectionReset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SshServed s(c.script);
        // Even a host that ends right after its data must first be reported as connected, with the
        // end as a separate event.
        ASSERT_EQ(s.connect(), 0) << s.transport->errorDetail();
        ASSERT_TRUE(waitFor([&] { return !s.events.closed.empty(); }));
        EXPECT_EQ(s.events.data, c.data);
        EXPECT_EQ(s.events.closed[0], c.closed) << s.transport->errorDetail();
        // Leaves time for a stray event after the end, which the recorder would flag.
        runEventsFor(50ms);
        EXPECT_FALSE(s.events.eventAfterClose);
    }
}

TEST(SshTransport, ALargeStreamArrivesWholeInOrder) {
    std::string big;
    // Each round adds 5 bytes, 200,000 in all. The digit runs from 0 to 9, so the pattern repeats
    // only every 50 bytes and most lost or swapped pieces show up.
    for (int i = 0; i < 40000; ++i) big += "\xA4\xA4\xA4\xE5" + std::to_string(i % 10);
    testhost::Script sc;
    sc.steps.push_back({testhost::StepKind::Send, big, 0});
    // The close gives the test its signal: once closed is reported, all the data must have been
    // delivered.
    sc.steps.push_back({testhost::StepKind::Close, "", 0});
    auto front = std::make_shared<SshFront>();
    testhost::TestHost host;
    ASSERT_TRUE(host.start(sc, 0, nullptr, nullptr, testhost::Loopback::Ipv4, front));
    Recorder events;
    SshParams p;
    p.host = "127.0.0.1";
    p.publicKey = false;
    p.knownHosts = "/dev/null";
    SshQuestions q;
    // /dev/null holds no keys, so the host is unknown and the question does come; accepting once
    // saves nothing.
    q.hostKey = [](const SshHostKeyQuestion&, std::function<void(SshHostKeyAnswer)> a) {
        a(SshHostKeyAnswer::AcceptOnce);
    };
    SshTransport transport(events, p, q);
    transport.connect(loopback(host.port()));
    ASSERT_TRUE(waitFor([&] { return !events.closed.empty(); }, 20s));
    EXPECT_EQ(events.data.size(), big.size());
    // EXPECT_TRUE on the comparison keeps a failure from printing both long strings.
    EXPECT_TRUE(events.data == big);
}

// A host that sends faster than the terminal takes: the inbox holds about its limit, not the stream,
// even though the reader is never quite caught up.
TEST(SshTransport, AFloodKeepsTheInboxNearItsLimit) {
    // 48 MiB, or 50,331,648 bytes: an inbox without a limit would have room to grow far beyond the
    // bound checked below.
    const size_t total = 48u << 20;
    testhost::Script sc;
    sc.steps.push_back({testhost::StepKind::Send, std::string(total, 'x'), 0});
    sc.steps.push_back({testhost::StepKind::Close, "", 0});
    auto front = std::make_shared<SshFront>();
    testhost::TestHost host;
    ASSERT_TRUE(host.start(sc, 0, nullptr, nullptr, testhost::Loopback::Ipv4, front));
    Recorder events;
    SshParams p;
    p.host = "127.0.0.1";
    p.publicKey = false;
    p.knownHosts = "/dev/null";
    SshQuestions q;
    q.hostKey = [](const SshHostKeyQuestion&, std::function<void(SshHostKeyAnswer)> a) {
        a(SshHostKeyAnswer::AcceptOnce);
    };
    SshTransport transport(events, p, q);
    size_t largest = 0;
    // Set before connect so that the first data is measured too. It keeps the peak, because the
    // buffer size at the end would say nothing about the flood.
    events.afterChunk = [&] { largest = std::max(largest, transport.receiveBufferBytes()); };
    transport.connect(loopback(host.port()));
    ASSERT_TRUE(waitFor([&] { return !events.closed.empty(); }, 60s));
    // Holding the host back must not lose anything: the full total still has to arrive.
    EXPECT_EQ(events.data.size(), total);
    // The bound is a multiple of the limit because the inbox may go somewhat over it before
    // reading stops.
    EXPECT_LE(largest, 4 * SshTransport::kReceiveQueueLimit);
}

} // namespace
} // namespace velmo
