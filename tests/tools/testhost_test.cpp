// The telnet test host: its script format, and what plain blocking clients see of it.
#include "tools/testhost/script.h"
#include "tools/testhost/test_host.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Handed to posix_spawn so that the tool inherits this process's environment; a program has to
// declare the variable itself.
extern char** environ;

namespace velmo::testhost {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---- script format

TEST(TestHostScript, ParsesEveryCommand) {
    // Covers the lenient side of the format: comments and empty lines make no steps, blanks before
    // a command are skipped, and the carriage return of a CRLF line ending is not part of the
    // bytes to send. A duration without a unit is in milliseconds.
    const char* text = "# a comment\n"
                       "\n"
                       "send login: \\e[1mguest\\x00\\xff\\\\\r\n"
                       "  expect \\r\n"
                       "pause 250\n"
                       "pause 3s\n"
                       "pause 40ms\n"
                       "stall\n"
                       "stall 2s\n"
                       "half-close\n"
                       "reset\n"
                       "close\n";
    Script s;
    std::string error;
    ASSERT_TRUE(parseScript(text, s, error)) << error;
    EXPECT_FALSE(s.refuse);
    struct Expected {
        StepKind kind;
        std::string bytes;
        int milliseconds;
    };
    // The length 19 is spelled out because the bytes contain a NUL, where a plain literal would
    // stop: 7 for "login: ", 4 for the escape sequence, 5 for guest and 3 for NUL, FF and
    // backslash.
    const std::vector<Expected> expected = {
        {StepKind::Send, std::string("login: \x1b[1mguest\0\xff\\", 19), 0},
        {StepKind::Expect, "\r", 0},
        {StepKind::Pause, "", 250},
        {StepKind::Pause, "", 3000},
        {StepKind::Pause, "", 40},
        {StepKind::Stall, "", kForever},
        {StepKind::Stall, "", 2000},
        {StepKind::HalfClose, "", 0},
        {StepKind::Reset, "", 0},
        {StepKind::Close, "", 0},
    };
    // Must stop the test on a mismatch, since the loop indexes both lists by the same count.
    ASSERT_EQ(s.steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.steps[i].kind, expected[i].kind);
        EXPECT_EQ(s.steps[i].bytes, expected[i].bytes);
        EXPECT_EQ(s.steps[i].milliseconds, expected[i].milliseconds);
    }

    // Parsed into the Script that still holds the ten steps from above: parsing has to replace the
    // old content, not add to it.
    ASSERT_TRUE(parseScript("refuse\n", s, error)) << error;
    EXPECT_TRUE(s.refuse);
    EXPECT_TRUE(s.steps.empty());
}

TEST(TestHostScript, RejectsBadLinesWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"send ok\nbogus\n", "line 2: unknown command \"bogus\""},
        {"send\n", "line 1: send needs bytes"},
        {"expect \n", "line 1: expect needs bytes"},
        {"send \\q\n", "line 1: bad escape in \"\\q\""},
        {"send \\x4\n", "line 1: bad escape in \"\\x4\""},
        {"send ends with \\\n", "line 1: bad escape in \"ends with \\\""},
        {"# c\n\npause\n", "line 3: pause needs a duration"},
        {"pause soon\n", "line 1: bad duration \"soon\""},
        {"pause -5\n", "line 1: bad duration \"-5\""},
        {"pause 99999999s\n", "line 1: bad duration \"99999999s\""},
        {"stall 1x\n", "line 1: bad duration \"1x\""},
        {"close now\n", "line 1: close takes no argument"},
        {"refuse all\n", "line 1: refuse takes no argument"},
        {"send-file /nonexistent/velmo\n", "line 1: cannot read /nonexistent/velmo"},
    };
    for (const Case& c : cases) {
        Script s;
        std::string error;
        EXPECT_FALSE(parseScript(c.text, s, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(TestHostScript, SendFileReadsRelativeToTheScript) {
    // The process id keeps test processes running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("velmo-testhost-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string bytes("\x1b[1;33m\xa4\xa4\xa4\xe5\0\xff", 12);
    std::ofstream(dir / "screen.ans", std::ios::binary) << bytes;
    Script s;
    std::string error;
    // The last argument is the directory that relative send-file names start from. The file is
    // read during parsing, so its content is already in the step afterwards.
    EXPECT_TRUE(parseScript("send-file screen.ans\n", s, error, dir.string())) << error;
    ASSERT_EQ(s.steps.size(), 1u);
    EXPECT_EQ(s.steps[0].bytes, bytes);
    std::filesystem::remove_all(dir);
}

TEST(TestHostScript, EscapesRoundTrip) {
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string decoded;
    ASSERT_TRUE(decodeEscapes(encodeEscapes(all), decoded));
    EXPECT_EQ(decoded, all);
    // CR, LF, ESC and backslash have short escapes; FF becomes \x with upper-case digits, the same
    // form the tool prints for received bytes.
    EXPECT_EQ(encodeEscapes(std::string("a\r\n\x1b\\\xff", 6)), "a\\r\\n\\e\\\\\\xFF");
}

TEST(TestHostScript, Big5TrailBytesAreNoEscapes) {
    // 閱讀 is BE 5C C5 AA: its first trail byte is the escape byte.
    std::string decoded;
    // The 5C after BE belongs to the character and is copied with it. The backslash after the
    // bracket follows no lead byte, so \e there does become ESC.
    ASSERT_TRUE(decodeEscapes("[\xbe\\\xc5\xaa]\\e", decoded));
    EXPECT_EQ(decoded, "[\xbe\\\xc5\xaa]\x1b");
}

// ---- the host over loopback

struct Client {
    // -1 means no socket yet. Going out of scope closes the connection, which one test uses to
    // make the client leave.
    int fd = -1;
    ~Client() {
        if (fd >= 0) ::close(fd);
    }
    // 0 or the errno of the connect.
    int connectTo(uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Five seconds without data end a recv with an error, so a silent host fails a test
        // instead of hanging it.
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // errno is read directly after the failed connect, before another call can overwrite it.
        return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
    }
    void send(const std::string& bytes) const {
        // MSG_NOSIGNAL turns writing to a closed connection into an error instead of a signal that
        // would kill the test process. A failed ASSERT leaves only this method; the calling test
        // runs on.
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    std::string read(size_t size) const {
        std::string out;
        char buffer[4096];
        // TCP may deliver the bytes in any portions, so this collects until size is reached. It
        // never asks for more than is missing, which leaves later bytes for the next read. The
        // result is shorter after an end of stream, an error or the timeout.
        while (out.size() < size) {
            ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, size - out.size()), 0);
            if (n <= 0) break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }
    // Everything up to the end of the stream; `error` gets the errno that ended it, or 0.
    std::string readToEnd(int* error = nullptr) const {
        std::string out;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                out.append(buffer, static_cast<size_t>(n));
                continue;
            }
            // A recv of 0 is an orderly end. A timeout arrives here as well, with its own errno,
            // so callers that check for 0 can tell the two apart.
            if (error) *error = n == 0 ? 0 : errno;
            return out;
        }
    }
    bool quietFor(int milliseconds) const {
        pollfd p{fd, POLLIN, 0};
        // poll returns 0 only when the time runs out. An end of stream makes the socket readable
        // too, so a closing host does not count as quiet.
        return ::poll(&p, 1, milliseconds) == 0;
    }
};

Script parsed(const char* text) {
    Script s;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(parseScript(text, s, error)) << error;
    return s;
}

TEST(TestHost, PlaysTheScriptAndRecordsTheClient) {
    TestHost host;
    ASSERT_TRUE(host.start(parsed("send login: \nexpect guest\\r\nsend welcome\\r\\n\nclose\n")));
    ASSERT_NE(host.port(), 0);
    Client c;
    ASSERT_EQ(c.connectTo(host.port()), 0);
    EXPECT_EQ(c.read(7), "login: ");
    EXPECT_TRUE(c.quietFor(100)) << "went on before the expected bytes came";
    // The expected text arrives in two sends. After "gu" the host must stay quiet, and it must
    // match "guest\r" across both.
    c.send("gu");
    EXPECT_TRUE(c.quietFor(50));
    c.send("est\r");
    int error = -1;
    EXPECT_EQ(c.readToEnd(&error), "welcome\r\n");
    EXPECT_EQ(error, 0);
    ASSERT_TRUE(host.waitForConnections(1, 1s));
    EXPECT_EQ(host.received(0), "guest\r");
    EXPECT_TRUE(host.hostClosed(0));
}

TEST(TestHost, PauseHoldsBackTheNextStep) {
    TestHost host;
    ASSERT_TRUE(host.start(parsed("send a\npause 200\nsend b\n")));
    Client c;
    ASSERT_EQ(c.connectTo(host.port()), 0);
    EXPECT_EQ(c.read(1), "a");
    auto start = Clock::now();
    EXPECT_EQ(c.read(1), "b");
    // The clock starts only after "a" has been read, when part of the 200 ms may already be over;
    // hence the slightly lower bound.
    EXPECT_GE(Clock::now() - start, 190ms);
}

TEST(TestHost, EndingsAsTheClientSeesThem) {
    struct Case {
        const char* script;
        int readError;          // errno that ends the client's reading, 0 for end of stream
        bool stillRecordsAfter; // the host keeps reading after its end
    };
    // Each script waits for "go" before its ending, so x has been read by then and a reset cannot
    // discard it.
    const Case cases[] = {
        {"send x\nexpect go\nclose\n", 0, false},
        {"send x\nexpect go\nhalf-close\n", 0, true},
        {"send x\nexpect go\nreset\n", ECONNRESET, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script);
        TestHost host;
        ASSERT_TRUE(host.start(parsed(k.script)));
        Client c;
        ASSERT_EQ(c.connectTo(host.port()), 0);
        EXPECT_EQ(c.read(1), "x");
        c.send("go");
        int error = -1;
        EXPECT_EQ(c.readToEnd(&error), "");
        EXPECT_EQ(error, k.readError);
        // After a half-close only the host's sending side has ended. The client can still send,
        // and the record grows from "go" to the 5 bytes of "go on".
        if (k.stillRecordsAfter) {
            c.send(" on");
            EXPECT_TRUE(host.waitForReceived(0, 5, 5s));
            EXPECT_EQ(host.received(0), "go on");
            EXPECT_FALSE(host.hostClosed(0));
        }
    }
}

TEST(TestHost, CloseWithUnreadClientBytesStillDeliversEverything) {
    // While stalled the host leaves the client's bytes unread; closing must not turn into a reset.
    std::string big(200000, 'b');
    // The stall leaves time for "early" to arrive unread. The large step is appended by hand
    // instead of being written into the script text.
    Script script = parsed("stall 100\n");
    script.steps.push_back(Step{StepKind::Send, big, 0});
    script.steps.push_back(Step{StepKind::Close, "", 0});
    TestHost host;
    ASSERT_TRUE(host.start(script));
    Client c;
    ASSERT_EQ(c.connectTo(host.port()), 0);
    c.send("early");
    int error = -1;
    // On Linux, closing a socket with unread input sends a reset, which can destroy data still on
    // its way. Receiving all 200000 bytes and then an orderly end shows that this did not happen.
    EXPECT_EQ(c.readToEnd(&error).size(), big.size());
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(host.waitForReceived(0, 5, 5s));
    EXPECT_EQ(host.received(0), "early");
}

TEST(TestHost, RefusingHostTurnsConnectionsAway) {
    TestHost host;
    ASSERT_TRUE(host.start(parsed("refuse\n")));
    // A refusing host still has a port number, which gives the client something to be refused at.
    ASSERT_NE(host.port(), 0);
    Client c;
    EXPECT_EQ(c.connectTo(host.port()), ECONNREFUSED);
    EXPECT_EQ(host.connectionCount(), 0u);
}

TEST(TestHost, StallNeitherReadsNorSendsUntilResumed) {
    TestHost host;
    ASSERT_TRUE(host.start(parsed("stall\nsend after\n")));
    Client c;
    ASSERT_EQ(c.connectTo(host.port()), 0);
    ::fcntl(c.fd, F_SETFL, O_NONBLOCK);
    std::string sent;
    std::string chunk(65536, 'z');
    // Fills the buffers on both sides until the non-blocking send fails. The bound of 1024 chunks,
    // 64 MiB, ends the loop even if the host keeps reading.
    for (int i = 0; i < 1024; ++i) {
        ssize_t n = ::send(c.fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (n < 0) break;
        // A send may take only part of the chunk, so just the n accepted bytes are counted; the
        // host has to receive exactly that many later.
        sent.append(chunk, 0, static_cast<size_t>(n));
    }
    EXPECT_EQ(errno, EAGAIN) << "the stalled host kept taking bytes";
    EXPECT_TRUE(c.quietFor(100));
    EXPECT_EQ(host.received(0), "");

    // The client's bytes can all be on their way before the host has even accepted it.
    ASSERT_TRUE(host.waitForStalled(0, 5s));
    // Must follow the wait above, so that there is a stall to resume. Blocking mode is then
    // restored because the read below has to wait for "after".
    host.resumeStalled();
    ::fcntl(c.fd, F_SETFL, 0);
    EXPECT_TRUE(host.waitForReceived(0, sent.size(), 10s));
    EXPECT_EQ(host.received(0).size(), sent.size());
    EXPECT_EQ(c.read(5), "after");
    EXPECT_FALSE(host.stalled(0));
}

TEST(TestHost, TimedStallEndsByItself) {
    TestHost host;
    ASSERT_TRUE(host.start(parsed("stall 150ms\nsend x\n")));
    Client c;
    // Started before connecting, so the whole stall falls inside the measured time.
    auto start = Clock::now();
    ASSERT_EQ(c.connectTo(host.port()), 0);
    EXPECT_EQ(c.read(1), "x");
    EXPECT_GE(Clock::now() - start, 140ms);
}

TEST(TestHost, EveryConnectionPlaysTheScriptAndIsRecordedApart) {
    TestHost host;
    ASSERT_TRUE(host.start(parsed("send hi\nexpect .\nclose\n")));
    Client a, b;
    ASSERT_EQ(a.connectTo(host.port()), 0);
    ASSERT_EQ(b.connectTo(host.port()), 0);
    EXPECT_EQ(a.read(2), "hi");
    EXPECT_EQ(b.read(2), "hi");
    // Both connections are accepted before a byte is sent, so sending from b first cannot change
    // which index belongs to which client.
    ASSERT_TRUE(host.waitForConnections(2, 5s));
    b.send("second.");
    a.send("first.");
    EXPECT_EQ(a.readToEnd(), "");
    EXPECT_EQ(b.readToEnd(), "");
    // Accept order is connect order here: a connected first.
    EXPECT_EQ(host.received(0), "first.");
    EXPECT_EQ(host.received(1), "second.");
    // An index without a connection gives an empty record rather than a failure.
    EXPECT_EQ(host.received(2), "");
}

TEST(TestHost, ClientLeavingBeforeAnExpectEndsTheConnection) {
    TestHost host;
    ASSERT_TRUE(host.start(parsed("expect never\nsend unreachable\n")));
    {
        // The inner block closes the client as it ends, with "bye" sent and the expected text
        // never delivered.
        Client c;
        ASSERT_EQ(c.connectTo(host.port()), 0);
        c.send("bye");
    }
    ASSERT_TRUE(host.waitForClientClosed(0, 5s));
    EXPECT_EQ(host.received(0), "bye");
    // The host gives up the pending expect and closes its side as well, instead of waiting for
    // bytes that can no longer come.
    EXPECT_TRUE(host.waitForHostClosed(0, 5s));
}

TEST(TestHost, StopEndsOpenConnections) {
    TestHost host;
    ASSERT_TRUE(host.start(parsed("stall\n")));
    Client c;
    ASSERT_EQ(c.connectTo(host.port()), 0);
    ASSERT_TRUE(host.waitForConnections(1, 5s));
    // The script is in a stall without a duration, so stop has to break off a step that would not
    // end by itself.
    host.stop();
    EXPECT_EQ(c.readToEnd(), "");
    EXPECT_TRUE(host.hostClosed(0));
    Client late;
    // After stop the port no longer listens, so a new client is refused.
    EXPECT_EQ(late.connectTo(host.port()), ECONNREFUSED);
}

// ---- the command-line tool

struct Tool {
    // -1 means there is no process to wait for, which the destructor relies on.
    pid_t pid = -1;
    FILE* out = nullptr;
    bool run(const std::vector<std::string>& args) {
        int pipeFds[2];
        // Both ends close themselves when the tool starts. Only the copy made on descriptor 1
        // survives, because dup2 does not carry the flag over.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        std::string program = std::string(VELMO_BIN_DIR) + "/velmo-testhost";
        std::vector<char*> argv{program.data()};
        // argv needs writable strings, and these copies own them; they must stay alive and unmoved
        // until the spawn call.
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        // This process has already closed its writing end, so reading reports an end as soon as
        // the tool exits.
        out = ::fdopen(pipeFds[0], "r");
        return r == 0;
    }
    std::string line() {
        char buffer[512];
        // Blocks until the tool has written a line. An empty result stands for the end of the
        // output as well as for an empty line.
        if (!std::fgets(buffer, sizeof buffer, out)) return "";
        std::string s = buffer;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    int wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Once reaped, the process id may be given to another process. Resetting it keeps the
        // destructor from killing that one.
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Tool() {
        // A test that stops early leaves the tool running; it is killed and then reaped so that no
        // zombie remains.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            wait();
        }
        if (out) std::fclose(out);
    }
};

TEST(TestHostTool, ServesAScriptFileAndWritesRecords) {
    auto dir = std::filesystem::temp_directory_path() / ("velmo-testhost-tool-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "script") << "send \\xFF\\xFD\\x18\nexpect \\xFF\\xFB\\x18\nsend ok\nclose\n";

    Tool tool;
    ASSERT_TRUE(tool.run({"--record", dir.string(), (dir / "script").string()}));
    std::string first = tool.line();
    const std::string prefix = "listening on 127.0.0.1:";
    // Checked before the port is parsed, because stoi throws when it finds no number.
    ASSERT_EQ(first.substr(0, prefix.size()), prefix) << first;
    int port = std::stoi(first.substr(prefix.size()));

    Client c;
    ASSERT_EQ(c.connectTo(static_cast<uint16_t>(port)), 0);
    EXPECT_EQ(c.read(3), "\xFF\xFD\x18");
    c.send("\xFF\xFB\x18");
    EXPECT_EQ(c.readToEnd(), "ok");
    // The tool numbers connections from 1, here and in the record's file name, while TestHost
    // counts from 0.
    EXPECT_EQ(tool.line(), "connection 1 accepted");
    EXPECT_EQ(tool.line(), "connection 1 received: \\xFF\\xFB\\x18");
    EXPECT_EQ(tool.line(), "connection 1 closed");

    ::kill(tool.pid, SIGTERM);
    // An exit code of 0 means the tool handled SIGTERM and ended normally; death by the signal
    // would give -1.
    EXPECT_EQ(tool.wait(), 0);
    std::ifstream record(dir / "connection-1.bin", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "\xFF\xFB\x18");
    std::filesystem::remove_all(dir);
}

TEST(TestHostTool, BadScriptFailsWithTheLine) {
    auto path = std::filesystem::temp_directory_path() / ("velmo-bad-script-" + std::to_string(getpid()));
    std::ofstream(path) << "send ok\nwobble\n";
    Tool tool;
    ASSERT_TRUE(tool.run({path.string()}));
    // Standard output ends without a "listening on" line: the script is checked before the host
    // starts to serve. Exit code 1 reports the failure.
    EXPECT_EQ(tool.line(), "");
    EXPECT_EQ(tool.wait(), 1);
    std::filesystem::remove(path);
}

} // namespace
} // namespace velmo::testhost
