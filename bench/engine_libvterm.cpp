// libvterm, the yardstick: the same streams as engine_throughput.cpp, decoded to UTF-8 beforehand (not
// timed), fed in receive-sized chunks to a libvterm screen of the same geometry. Lines scrolled off the
// top go into a scroll-back ring of the same length, and damage is flushed after every chunk, as the
// engine's refresh step does after every run.
#include "bench/engine_streams.h"
#include "common/big5_codec.h"

#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velmo::bench;

constexpr size_t kChunk = 4096;

struct Scrollback {
    std::vector<VTermScreenCell> cells; // lines x columns
    size_t lines = 0, next = 0;
};

int damage(VTermRect, void*) {
    return 1;
}

int pushLine(int cols, const VTermScreenCell* cells, void* user) {
    auto* sb = static_cast<Scrollback*>(user);
    if (sb->lines == 0) return 1;
    const size_t n = static_cast<size_t>(std::min(cols, kBenchColumns));
    std::memcpy(&sb->cells[sb->next * kBenchColumns], cells, n * sizeof(VTermScreenCell));
    sb->next = sb->next + 1 == sb->lines ? 0 : sb->next + 1;
    return 1;
}

void runStream(benchmark::State& state, const std::string& big5) {
    const std::string utf8 = velmo::big5ToUtf8(big5);
    const auto totalLines = static_cast<size_t>(state.range(0));
    Scrollback sb;
    sb.lines = totalLines > kBenchRows ? totalLines - kBenchRows : 0;
    sb.cells.resize(sb.lines * kBenchColumns);

    std::unique_ptr<VTerm, void (*)(VTerm*)> vt(vterm_new(kBenchRows, kBenchColumns), vterm_free);
    vterm_set_utf8(vt.get(), 1);
    VTermScreen* screen = vterm_obtain_screen(vt.get());
    VTermScreenCallbacks callbacks = {};
    callbacks.damage = damage;
    callbacks.sb_pushline = pushLine;
    vterm_screen_set_callbacks(screen, &callbacks, &sb);
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_reset(screen, 1);

    for (auto _ : state) {
        for (size_t at = 0; at < utf8.size(); at += kChunk) {
            vterm_input_write(vt.get(), utf8.data() + at, std::min(kChunk, utf8.size() - at));
            vterm_screen_flush_damage(screen);
        }
        benchmark::ClobberMemory();
    }
    // Bytes of the Big5 stream, so that both engines' figures count the same text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(big5.size()));
}

#define VELMO_LIBVTERM_STREAM(name, make)                                                                    \
    void BM_Libvterm_##name(benchmark::State& state) {                                                       \
        static const std::string data = make();                                                              \
        runStream(state, data);                                                                              \
    }                                                                                                        \
    BENCHMARK(BM_Libvterm_##name)->Arg(72)->Arg(32767)->Unit(benchmark::kMillisecond)

VELMO_LIBVTERM_STREAM(ScrollingBig5Text, scrollingText);
VELMO_LIBVTERM_STREAM(AnsiArt, ansiArt);
VELMO_LIBVTERM_STREAM(PageRepaints, pageRepaints);
VELMO_LIBVTERM_STREAM(VariedArt, variedArt);
VELMO_LIBVTERM_STREAM(ColouredPages, colouredPages);
VELMO_LIBVTERM_STREAM(ColouredMenus, colouredMenus);
VELMO_LIBVTERM_STREAM(ControlsOnly, controlsOnly);

} // namespace
