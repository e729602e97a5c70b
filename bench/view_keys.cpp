// Key press to bytes handed to the transport, and the heap allocations on the way (the transport here
// keeps only a count, so every allocation counted is the key path's own).
#include "platform/virtual_keys.h"
#include "sites/keymap.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "term/term_connection.h"
#include "view/key_input.h"
#include "view/term_view.h"
#include "view/view_events.h"

#include "bench/view_allocations.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

namespace {

using namespace velmo;

// Each benchmark builds a fresh KeySetup, starts an AllocationCount and then repeats one key
// press, so setup stays out of both figures. The bytes end up in send(), which adds up their sizes
// and reports all of them as accepted, and finish() turns the totals into averages per key.
struct CountingTransport : Transport {
    size_t bytes = 0;
    size_t send(const uint8_t*, size_t size) override {
        bytes += size;
        return size;
    }
};

struct KeySetup {
    AppOptions options;
    TermConnection c;
    CountingTransport transport;
    KeyMap map;
    KeyState state;
    KeyActions actions;

    // The screen must be allocated before the cursor's line is written. The connection keeps plain
    // pointers to the transport and key map beside it, so a copied KeySetup would still point into
    // the old one.
    KeySetup() {
        applyResetOptions(options);
        enterState(c, ConnectionState::Connected);
        c.transport = &transport;
        allocateConnectionScreen(c);
        map.entries = {makeKeyMapEntry(vk::Up, 0, "\x1b[A"), makeKeyMapEntry(vk::Down, 0, "\x1b[B"),
                       makeKeyMapEntry(vk::Right, 0, "\x1b[C"), makeKeyMapEntry(vk::Left, 0, "\x1b[D")};
        c.keyMap = &map;
        LineRef l = c.screen.line(c.screen.cursorY);
        l.chars()[0] = 0xa4; // the cursor stands after a Big5 character: Left is sent twice
        l.chars()[1] = 0xa4;
        // Column 2 is just past the pair in cells 0 and 1. ESC [ D is three bytes, so a doubled
        // Left makes 6 bytes per key.
        c.screen.cursorX = 2;
    }
};

// The allocation total comes in by value, read before the counter map grows here, so these inserts
// are not in it. kAvgIterations divides by the iterations: 6000 bytes over 1000 presses shows as
// 6.
void finish(benchmark::State& state, long allocated, size_t bytes) {
    state.counters["allocs/key"] =
        benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
    state.counters["bytes/key"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void BM_MappedArrowKey(benchmark::State& state) {
    KeySetup s;
    const KeyPress left{vk::Left, true, false, false};
    const AllocationCount counted;
    for (auto _ : state) keyDown(&s.c, s.options, s.state, left, s.actions);
    finish(state, counted.allocations(), s.transport.bytes);
}

void BM_TypedCharacter(benchmark::State& state) {
    KeySetup s;
    const KeyPress letter{vk::LetterA, false, false, false};
    const AllocationCount counted;
    for (auto _ : state) {
        // Both calls share one KeyState and together make up one key in the averages.
        keyDown(&s.c, s.options, s.state, letter, s.actions);
        typedCharacter(&s.c, s.state, 'a');
    }
    finish(state, counted.allocations(), s.transport.bytes);
}

// The whole way from a Qt key event through the view.
void BM_QtKeyEventThroughTheView(benchmark::State& state) {
    KeySetup s;
    TermView view(s.options);
    TermViewEvents events(view);
    s.c.events = &events;
    view.showConnection(&s.c);
    QKeyEvent event(QEvent::KeyPress, state.range(0) ? Qt::Key_Left : Qt::Key_A, Qt::NoModifier,
                    state.range(0) ? QString() : QStringLiteral("a"));
    const AllocationCount counted;
    // sendEvent delivers synchronously and does not take ownership, so one event on the stack
    // serves every iteration and building it is not counted.
    for (auto _ : state) QApplication::sendEvent(&view, &event);
    finish(state, counted.allocations(), s.transport.bytes);
    state.SetLabel(state.range(0) ? "mapped Left" : "letter a");
}

BENCHMARK(BM_MappedArrowKey);
BENCHMARK(BM_TypedCharacter);
BENCHMARK(BM_QtKeyEventThroughTheView)->Arg(1)->Arg(0);

} // namespace
