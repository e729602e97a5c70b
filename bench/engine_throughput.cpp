// Throughput of the telnet layer and interpreter alone on each kind of host output, and the memory a full
// scroll-back takes. engine_live_path.cpp runs a live connection's whole receive path and
// engine_libvterm.cpp runs libvterm over the same streams.
#include "bench/engine_streams.h"
#include "term/connection_list.h"
#include "term/interpreter.h"
#include "term/telnet.h"
#include "term/term_connection.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>
#include <string>

namespace {

using namespace velmo;
using namespace velmo::bench;

// The shown connection of a window that paints nothing: the refresh step does all its work.
struct ShownEvents : ScreenEvents {
    bool isCurrent(const TermConnection&) const override { return true; }
};

struct NullTransport : Transport {
    size_t send(const uint8_t*, size_t size) override { return size; }
};

void runStream(benchmark::State& state, const std::string& data) {
    TermConnection c;
    NullTransport transport;
    ShownEvents events;
    enterState(c, ConnectionState::Connected);
    c.transport = &transport;
    c.events = &events;
    c.settings.columns = kBenchColumns;
    c.settings.rows = kBenchRows;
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

#define VELMO_INTERPRETER_STREAM(name, make)                                                                 \
    void BM_##name(benchmark::State& state) {                                                                \
        static const std::string data = make();                                                              \
        runStream(state, data);                                                                              \
    }                                                                                                        \
    BENCHMARK(BM_##name)->Arg(72)->Arg(32767)->Unit(benchmark::kMillisecond)

VELMO_INTERPRETER_STREAM(ScrollingBig5Text, scrollingText);
VELMO_INTERPRETER_STREAM(AnsiArt, ansiArt);
VELMO_INTERPRETER_STREAM(PageRepaints, pageRepaints);
VELMO_INTERPRETER_STREAM(VariedArt, variedArt);
VELMO_INTERPRETER_STREAM(ColouredPages, colouredPages);
VELMO_INTERPRETER_STREAM(ColouredMenus, colouredMenus);
VELMO_INTERPRETER_STREAM(ControlsOnly, controlsOnly);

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
