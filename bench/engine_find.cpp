// The find's highlights: every match of a text in a full 32,767-line buffer of 80 columns (Big5 and
// ASCII lines, a match every few lines), case folded and exact, as the view searches it on each
// keystroke in the find dialog and after the screen changes.
#include "term/buffer_search.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace velmo {
namespace {

ScreenBuffer& fullBuffer() {
    static ScreenBuffer b = [] {
        ScreenBuffer s;
        s.scrollbackLines = 32767;
        s.columns = 80;
        s.rows = 24;
        allocateBuffer(s);
        // "看板 精華區" and an article line; "Velmo" on one line in seven.
        const char* lines[] = {
            "\xac\xdd\xaa\x4f \xba\xeb\xb5\xd8\xb0\xcf  [\xa4\xbd\xa7\x69] some ASCII text here 12345",
            "  1234 + 12/25 someone      \xa1\xbc [\xb0\xdd\xc3\x44] about velmo and more",
            "\xa1\xb0 \xa4\xde\xad\x7a: this line has neither of them, only words"};
        for (int i = 0; i < s.scrollbackLines; ++i) {
            const char* text = i % 7 == 0 ? "Velmo velmo VELMO at line start, three of them" : lines[i % 3];
            std::memcpy(s.line(i).chars(), text, std::min<size_t>(std::strlen(text), 80));
        }
        return s;
    }();
    return b;
}

void BM_FindAllInFullBuffer(benchmark::State& state) {
    const ScreenBuffer& b = fullBuffer();
    const bool matchCase = state.range(0) != 0;
    std::vector<BufferMatch> matches;
    for (auto _ : state) {
        findAllInBuffer(b, "velmo", matchCase, matches);
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matches"] = static_cast<double>(matches.size());
}
BENCHMARK(BM_FindAllInFullBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FindAllDoubleByteText(benchmark::State& state) {
    const ScreenBuffer& b = fullBuffer();
    std::vector<BufferMatch> matches;
    for (auto _ : state) {
        findAllInBuffer(b, "\xba\xeb\xb5\xd8", false, matches); // "精華"
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matches"] = static_cast<double>(matches.size());
}
BENCHMARK(BM_FindAllDoubleByteText)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmo
