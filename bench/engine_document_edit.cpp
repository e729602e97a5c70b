// ANSI editor documents: one typed key in documents of growing length (the refresh after it should not
// walk the document), and growing a document from 48 lines to the limit, by one ESC [ 999999999 E and
// by typing line after line past its end.
#include "term/connection_list.h"
#include "term/interpreter.h"
#include "term/term_connection.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace velmo;

// A window side that is current and takes every call, as the frame does.
struct CurrentView : ScreenEvents {
    int cells = 0;
    bool isCurrent(const TermConnection&) const override { return true; }
    void invalidateCells(TermConnection&, int, int, int) override { ++cells; }
};

std::unique_ptr<TermConnection> document(int lines, CurrentView& view) {
    auto c = std::make_unique<TermConnection>();
    enterState(*c, ConnectionState::Document);
    c->port.clear();
    c->events = &view;
    ScreenBuffer& b = c->screen;
    b.documentMode = true;
    b.columns = 80;
    b.rows = 24;
    b.scrollbackLines = lines;
    allocateBuffer(b);
    c->settings.scrollbackLines = b.scrollbackLines;
    return c;
}

void feed(TermConnection& c, std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    interpret(c, p, p + bytes.size(), RunSource::Document);
}

// A key typed (replace mode, so the line stays the same) in the middle of the document, view on it.
void BM_KeyInDocument(benchmark::State& state) {
    CurrentView view;
    auto c = document(static_cast<int>(state.range(0)), view);
    ScreenBuffer& b = c->screen;
    b.insertMode = false;
    b.cursorY = b.viewTop = b.scrollbackLines / 2 - b.rows / 2;
    int x = 0;
    for (auto _ : state) {
        b.cursorX = x;
        x = (x + 1) % 79;
        feed(*c, "k");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["lines"] = b.scrollbackLines;
    state.counters["invalidated"] = benchmark::Counter(view.cells, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KeyInDocument)->Arg(48)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);

// The same in insert mode at the end of a full document: the line shifts right.
void BM_InsertKeyAtEndOfFullDocument(benchmark::State& state) {
    CurrentView view;
    auto c = document(kMaxBufferLines, view);
    ScreenBuffer& b = c->screen;
    b.cursorY = b.scrollbackLines - 1;
    b.viewTop = b.scrollbackLines - b.rows;
    for (auto _ : state) {
        b.cursorX = 10;
        feed(*c, "k");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertKeyAtEndOfFullDocument)->Unit(benchmark::kMicrosecond);

void BM_GrowByNextLine(benchmark::State& state) {
    CurrentView view;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = document(48, view);
        state.ResumeTiming();
        feed(*c, "\x1b[999999999E");
        benchmark::DoNotOptimize(c->screen.scrollbackLines);
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GrowByNextLine)->Unit(benchmark::kMillisecond);

// Typing lines past the end, one run per line as keys and pastes arrive.
void BM_GrowByTypedLines(benchmark::State& state) {
    CurrentView view;
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto c = document(48, view);
        c->screen.insertMode = false;
        state.ResumeTiming();
        for (int i = 0; i < lines; ++i) feed(*c, "a line of text\r");
        benchmark::DoNotOptimize(c->screen.scrollbackLines);
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_GrowByTypedLines)->Arg(32000)->Unit(benchmark::kMillisecond);

} // namespace
