// Live connections over loopback to the test host, run as its own process (velmo-testhost) so that its
// memory, descriptors and threads stay out of the figures:
// - 100 connections at once, each receiving a scrolling Big5 stream: total throughput, and the longest
//   time one event kept the GUI thread busy;
// - 1000 drop-and-reconnect cycles of one connection: heap in use and open descriptors before and after
//   (telnet, and SSH with fewer cycles);
// - a 10 MB Big5 stream over telnet, SSH and WebSocket in the same run: throughput of each;
// - 20 SSH sessions at once receiving: the longest time one event kept the GUI thread busy;
// - a 256 MB flood over telnet, SSH and WebSocket: the peak resident memory of this process while it
//   lasts (the host sends faster than the terminal takes, so whatever a transport queues shows).
#include "bench/connections_timing.h"
#include "platform/network.h"
#include "sites/options.h"
#include "term/connection_list.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace velmo::bench {
namespace {

const char kBig5Sample[] = "\xa4\xb5\xa4\xd1\xae\xf0\xad\xd4\xab\xdc\xa6\x6e\xa1\x41\xa7\xda\xad\xcc\xa5"
                           "\x68\xa4\xbd\xb6\xe9\xb4\xb2\xa8\x42\xa1\x43"; // 今天氣候很好，我們去公園散步。

std::string scrollingBig5(size_t bytes) {
    std::string s;
    int n = 0;
    while (s.size() < bytes) {
        s += "\x1b[1;3" + std::to_string(n % 8) + "m";
        s += kBig5Sample;
        s += "\x1b[m ";
        s += kBig5Sample;
        s += " " + std::to_string(n++) + "\r\n";
    }
    return s;
}

std::filesystem::path benchDir() {
    auto dir = std::filesystem::temp_directory_path() / ("velmo_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// The test host as a child process; its first output line gives the port.
struct HostProcess {
    QProcess process;
    uint16_t port = 0;
    int accepted = 0;

    bool start(const std::string& script, TransportKind kind = TransportKind::Telnet, bool tls = false) {
        const auto path = benchDir() / "script";
        std::ofstream(path, std::ios::binary) << script;
        process.setProgram(QString::fromStdString(VELMO_BIN_DIR "/velmo-testhost"));
        QStringList arguments;
        if (kind == TransportKind::Ssh) arguments << "--ssh";
        if (kind == TransportKind::WebSocket) arguments << "--websocket";
        if (tls) arguments << "--tls";
        arguments << QString::fromStdString(path.string());
        process.setArguments(arguments);
        process.start();
        if (!process.waitForStarted(5000)) return false;
        while (process.waitForReadyRead(5000)) {
            while (process.canReadLine()) {
                const std::string line = process.readLine().trimmed().toStdString();
                const auto colon = line.rfind(':');
                if (line.rfind("listening on", 0) == 0 && colon != std::string::npos) {
                    port = static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));
                    // One line per event; only the accepts are counted.
                    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
                        while (process.canReadLine())
                            if (process.readLine().endsWith("accepted\n")) ++accepted;
                    });
                    return true;
                }
            }
        }
        return false;
    }
    ~HostProcess() {
        process.terminate();
        process.waitForFinished(5000);
    }
};

// Runs the event loop until `done` holds or the time is up.
bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    QTimer wake; // an event now and then, so the loop returns to look at `done`
    wake.start(5);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct Setup {
    AppOptions options;
    PlatformNetwork network;
    ConnectionList list;
    Setup() {
        list.network = &network;
        list.options = &options;
        list.keyboardDir = VELMO_BIN_DIR "/keyboard/";
        options.defaultSite.scrollbackLines = 1000;
        // Every test host has a new key: trusted without asking, and no key of the user's is tried.
        network.ssh.knownHosts = "/dev/null";
        network.ssh.publicKey = false;
        network.sshQuestions.hostKey = [](const SshHostKeyQuestion&,
                                          std::function<void(SshHostKeyAnswer)> a) {
            a(SshHostKeyAnswer::AcceptOnce);
        };
    }
    ~Setup() { destroyAllConnections(list); }
};

void hundredConnectionsReceiving(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string stream = scrollingBig5(static_cast<size_t>(state.range(1)));
    const auto file = benchDir() / "stream";
    std::ofstream(file, std::ios::binary) << stream;
    HostProcess host;
    if (!host.start("send-file " + file.string() + "\nclose\n")) {
        state.SkipWithError("the test host did not start");
        return;
    }
    for (auto _ : state) {
        Setup s;
        s.options.defaultSite.autoReconnect = 0;
        resetEventTiming();
        const auto start = std::chrono::steady_clock::now();
        // A few at a time: the host's listen queue is short, and a connection the system completed but
        // the host has not yet accepted would wait for a retransmission.
        const int acceptedBefore = host.accepted;
        for (int i = 0; i < count; ++i) {
            openConnection(s.list, "127.0.0.1", "bench", std::to_string(host.port), "");
            if (i % 8 == 7 || i == count - 1)
                runUntil([&] { return host.accepted - acceptedBefore > i; }, std::chrono::seconds(10));
        }
        const double openSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool finished = runUntil(
            [&] {
                for (auto& c : s.list.connections)
                    if (c->state() != ConnectionState::Disconnected) return false;
                return true;
            },
            std::chrono::seconds(120));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!finished) {
            state.SkipWithError("the streams did not end in time");
            return;
        }
        state.SetIterationTime(seconds);
        const EventTiming& t = eventTiming();
        state.counters["longest_event_ms"] = t.longestSeconds * 1000;
        state.counters["mean_event_us"] = t.events ? t.totalSeconds / static_cast<double>(t.events) * 1e6 : 0;
        state.counters["events"] = static_cast<double>(t.events);
        state.counters["all_open_ms"] = openSeconds * 1000;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count *
                            static_cast<int64_t>(stream.size()));
}
BENCHMARK(hundredConnectionsReceiving)
    ->Args({100, 1 << 20})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The connection's address form of each kind for the test host on `port`.
const char* kindName(TransportKind kind) {
    return kind == TransportKind::Ssh ? "ssh" : kind == TransportKind::WebSocket ? "websocket" : "telnet";
}
std::string benchAddress(TransportKind kind) {
    return kind == TransportKind::Ssh         ? "bbs@127.0.0.1"
           : kind == TransportKind::WebSocket ? "ws://127.0.0.1/bbs"
                                              : "127.0.0.1";
}

bool allDisconnected(const ConnectionList& list) {
    for (auto& c : list.connections)
        if (c->state() != ConnectionState::Disconnected) return false;
    return true;
}

// One connection receiving a 10 MB Big5 stream, over each kind in turn.
void bigStreamThroughput(benchmark::State& state) {
    const auto kind = static_cast<TransportKind>(state.range(0));
    state.SetLabel(kindName(kind));
    const std::string stream = scrollingBig5(10u << 20);
    const auto file = benchDir() / "big_stream";
    std::ofstream(file, std::ios::binary) << stream;
    HostProcess host;
    if (!host.start("send-file " + file.string() + "\nclose\n", kind)) {
        state.SkipWithError("the test host did not start");
        return;
    }
    for (auto _ : state) {
        Setup s;
        s.options.defaultSite.autoReconnect = 0;
        resetEventTiming();
        const auto start = std::chrono::steady_clock::now();
        openConnection(s.list, benchAddress(kind), "bench", std::to_string(host.port), "", Origin::User,
                       kind);
        if (!runUntil([&] { return allDisconnected(s.list); }, std::chrono::seconds(120))) {
            state.SkipWithError("the stream did not end in time");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["longest_event_ms"] = eventTiming().longestSeconds * 1000;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(bigStreamThroughput)
    ->Arg(static_cast<int>(TransportKind::Telnet))
    ->Arg(static_cast<int>(TransportKind::Ssh))
    ->Arg(static_cast<int>(TransportKind::WebSocket))
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// 20 SSH sessions at once, each receiving a scrolling stream: the GUI thread's longest event.
// The resident peak since the last reset (VmHWM); writing 5 to clear_refs resets it to the present.
long residentPeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}
void resetResidentPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// range(1) 1: the WebSocket over TLS (the host's throwaway certificate accepted when asked).
void floodPeakMemory(benchmark::State& state) {
    const auto kind = static_cast<TransportKind>(state.range(0));
    const bool tls = state.range(1) != 0;
    state.SetLabel(tls ? "websocket tls" : kindName(kind));
    const size_t size = 256u << 20;
    const auto file = benchDir() / "flood";
    if (!std::filesystem::exists(file) || std::filesystem::file_size(file) != size)
        std::ofstream(file, std::ios::binary) << scrollingBig5(size).substr(0, size);
    HostProcess host;
    if (!host.start("send-file " + file.string() + "\nclose\n", kind, tls)) {
        state.SkipWithError("the test host did not start");
        return;
    }
    for (auto _ : state) {
        Setup s;
        s.options.defaultSite.autoReconnect = 0;
        s.network.webSocketQuestions.certificate = [](const WebSocketCertificateQuestion&,
                                                      std::function<void(bool)> accept) { accept(true); };
        malloc_trim(0);
        resetResidentPeak();
        const long before = residentPeakKb();
        const auto start = std::chrono::steady_clock::now();
        openConnection(s.list, tls ? "wss://127.0.0.1/bbs" : benchAddress(kind), "bench",
                       std::to_string(host.port), "", Origin::User, kind);
        if (!runUntil([&] { return allDisconnected(s.list); }, std::chrono::seconds(300))) {
            state.SkipWithError("the flood did not end in time");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["rss_before_mb"] = static_cast<double>(before) / 1024;
        state.counters["rss_peak_mb"] = static_cast<double>(residentPeakKb()) / 1024;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(floodPeakMemory)
    ->Args({static_cast<int>(TransportKind::Telnet), 0})
    ->Args({static_cast<int>(TransportKind::Ssh), 0})
    ->Args({static_cast<int>(TransportKind::WebSocket), 0})
    ->Args({static_cast<int>(TransportKind::WebSocket), 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void sshSessionsReceiving(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string stream = scrollingBig5(static_cast<size_t>(state.range(1)));
    const auto file = benchDir() / "ssh_stream";
    std::ofstream(file, std::ios::binary) << stream;
    HostProcess host;
    if (!host.start("send-file " + file.string() + "\nclose\n", TransportKind::Ssh)) {
        state.SkipWithError("the test host did not start");
        return;
    }
    for (auto _ : state) {
        Setup s;
        s.options.defaultSite.autoReconnect = 0;
        resetEventTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            openConnection(s.list, benchAddress(TransportKind::Ssh), "bench", std::to_string(host.port), "",
                           Origin::User, TransportKind::Ssh);
        if (!runUntil([&] { return allDisconnected(s.list); }, std::chrono::seconds(120))) {
            state.SkipWithError("the streams did not end in time");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const EventTiming& t = eventTiming();
        state.counters["longest_event_ms"] = t.longestSeconds * 1000;
        state.counters["mean_event_us"] = t.events ? t.totalSeconds / static_cast<double>(t.events) * 1e6 : 0;
        state.counters["events"] = static_cast<double>(t.events);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count *
                            static_cast<int64_t>(stream.size()));
}
BENCHMARK(sshSessionsReceiving)
    ->Args({20, 1 << 20})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

size_t openDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

size_t heapInUse() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// Counts successful connects, as the window side would see them.
struct ConnectCounter final : ListEvents {
    int connects = 0;
    void tabImageChanged(TermConnection& c) override {
        if (c.tabImage == kTabConnected) ++connects;
    }
};

void dropAndReconnectCycles(benchmark::State& state) {
    const int cycles = static_cast<int>(state.range(0));
    const auto kind = static_cast<TransportKind>(state.range(1));
    state.SetLabel(kindName(kind));
    HostProcess host;
    if (!host.start("send \\e[2J\\e[1;1H" + std::string(kBig5Sample) + "\nclose\n", kind)) {
        state.SkipWithError("the test host did not start");
        return;
    }
    for (auto _ : state) {
        Setup s;
        ConnectCounter counter;
        s.list.events = &counter;
        // Every drop reconnects at once; switching that off lets the connection come to rest.
        auto cycle = [&](int n) {
            s.options.defaultSite.autoReconnect = 1;
            const int target = counter.connects + n;
            TermConnection& c = *s.list.connections.front();
            reconnect(s.list, c);
            bool ok = runUntil([&] { return counter.connects >= target; }, std::chrono::seconds(300));
            s.options.defaultSite.autoReconnect = 0;
            ok = ok && runUntil([&] { return c.state() == ConnectionState::Disconnected; },
                                std::chrono::seconds(30));
            return ok;
        };
        s.options.defaultSite.autoReconnect = 0;
        openConnection(s.list, benchAddress(kind), "cycle", std::to_string(host.port), "", Origin::User,
                       kind);
        runUntil([&] { return s.list.connections.front()->state() == ConnectionState::Disconnected; },
                 std::chrono::seconds(30));
        if (!cycle(20)) { // warm up: every allocation that is kept has been made
            state.SkipWithError("warm-up cycles did not finish");
            return;
        }
        const size_t fdsBefore = openDescriptors(), heapBefore = heapInUse();
        const int connectsBefore = counter.connects;
        resetEventTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!cycle(cycles)) {
            state.SkipWithError("cycles did not finish");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const size_t fdsAfter = openDescriptors(), heapAfter = heapInUse();
        state.counters["fds_before"] = static_cast<double>(fdsBefore);
        state.counters["fds_after"] = static_cast<double>(fdsAfter);
        state.counters["heap_before_kb"] = static_cast<double>(heapBefore) / 1024;
        state.counters["heap_after_kb"] = static_cast<double>(heapAfter) / 1024;
        state.counters["cycles"] = counter.connects - connectsBefore;
        state.counters["longest_event_ms"] = eventTiming().longestSeconds * 1000;
    }
}
BENCHMARK(dropAndReconnectCycles)
    ->Args({1000, static_cast<int>(TransportKind::Telnet)})
    ->Args({300, static_cast<int>(TransportKind::Ssh)})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmo::bench
