// Throughput of the telnet layer and interpreter on three kinds of host output, and the memory a full
// scroll-back takes.
#include "term/interpreter.h"
#include "term/telnet.h"
#include "term/term_connection.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>
#include <string>

namespace {

using namespace velmo;

struct NullTransport : Transport {
    size_t send(const uint8_t*, size_t size) override { return size; }
};

const char kBig5Sample[] = "\xa4\xb5\xa4\xd1\xae\xf0\xad\xd4\xab\xdc\xa6\x6e\xa1\x41\xa7\xda\xad\xcc\xa5"
                           "\x68\xa4\xbd\xb6\xe9\xb4\xb2\xa8\x42\xa1\x43"; // 今天氣候很好，我們去公園散步。

std::string scrollingText() {
    std::string s;
    while (s.size() < (1u << 20)) {
        for (int k = 0; k < 2; ++k) s += kBig5Sample;
        s += " line " + std::to_string(s.size() % 997) + "\r\n";
    }
    return s;
}

std::string ansiArt() {
    std::string s;
    int n = 0;
    while (s.size() < (1u << 20)) {
        for (int row = 1; row <= 24; ++row) {
            s += "\x1b[" + std::to_string(row) + ";1H";
            for (int col = 0; col < 39; ++col, ++n) {
                s += "\x1b[" + std::to_string(n % 2) + ";" + std::to_string(30 + n % 8) + ";" +
                     std::to_string(40 + (n / 8) % 8) + "m";
                s += "\xa1\xbd"; // a full block, two cells
            }
        }
    }
    return s;
}

std::string pageRepaints() {
    std::string s;
    while (s.size() < (1u << 20)) {
        s += "\x1b[2J\x1b[H";
        for (int row = 0; row < 24; ++row) {
            s += "\x1b[1;33m[" + std::to_string(row) + "]\x1b[m ";
            for (int k = 0; k < 2; ++k) s += kBig5Sample;
            s += "\r\n";
        }
    }
    return s;
}

void runStream(benchmark::State& state, const std::string& data) {
    TermConnection c;
    NullTransport transport;
    c.state = Connected;
    c.transport = &transport;
    c.settings.scrollbackLines = static_cast<int32_t>(state.range(0));
    allocateConnectionScreen(c);
    uint8_t buffer[kReceiveBufferSize]; // as a transport's receive buffer
    for (auto _ : state) {
        for (size_t at = 0; at < data.size(); at += kReceiveBufferSize) {
            size_t n = std::min(kReceiveBufferSize, data.size() - at);
            std::memcpy(buffer, data.data() + at, n);
            processReceivedChunk(c, buffer, n);
        }
        benchmark::DoNotOptimize(c.screen.cursorX);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void BM_ScrollingBig5Text(benchmark::State& state) {
    static const std::string data = scrollingText();
    runStream(state, data);
}
void BM_AnsiArt(benchmark::State& state) {
    static const std::string data = ansiArt();
    runStream(state, data);
}
void BM_PageRepaints(benchmark::State& state) {
    static const std::string data = pageRepaints();
    runStream(state, data);
}
BENCHMARK(BM_ScrollingBig5Text)->Arg(72)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnsiArt)->Arg(72)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageRepaints)->Arg(72)->Arg(32767)->Unit(benchmark::kMillisecond);

// Heap bytes (allocator overhead included) taken by a buffer of 32767 lines of 160 columns, against the lines
// themselves plus the line array.
size_t heapInUse() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_FullScrollbackMemory(benchmark::State& state) {
    for (auto _ : state) {
        size_t before = heapInUse();
        {
            ScreenBuffer b;
            b.scrollbackLines = kMaxBufferLines;
            b.columns = 160;
            b.rows = 24;
            allocateBuffer(b);
            benchmark::DoNotOptimize(b.ring.data());
            state.counters["allocated"] = static_cast<double>(heapInUse() - before);
        }
    }
    state.counters["lines+array"] = static_cast<double>(size_t(kMaxBufferLines) * size_t(lineBlockSize(160)) +
                                                        size_t(kMaxBufferLines) * sizeof(uint8_t*));
}
BENCHMARK(BM_FullScrollbackMemory)->Iterations(1);

} // namespace
