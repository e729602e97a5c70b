// Painting a screen of coloured Big5 text into an image: a full repaint at 80x24 and 160x64, and the
// typical host update that changes three rows.
#include "bench/view_allocations.h"
#include "sites/options.h"
#include "term/screen_buffer.h"
#include "term/term_connection.h"
#include "view/screen_font.h"
#include "view/terminal_painter.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace velmo;

// Holds everything one paint needs: the constructor fills a screen buffer with repeatable text and
// sizes the image to it, input() gathers pointers to the members, and paint() draws a region
// through them. The benchmarks paint once before counting, so that the loop measures repeated
// painting with the font and scratch already used.
struct Screen {
    AppOptions options;
    TermConnection connection;
    ScreenFont font;
    PaintScratch scratch;
    LinkHooks links;
    ViewMetrics metrics;
    QImage image;

    // The order matters: the buffer takes its size from the fields set before allocateBuffer, and
    // the image takes its size from the metrics, which come from the loaded font.
    Screen(int columns, int rows, bool fast) {
        applyResetOptions(options);
        options.fastDrawing = fast;
        ScreenBuffer& b = connection.screen;
        b.columns = columns;
        b.rows = rows;
        b.scrollbackLines = rows;
        allocateBuffer(b);
        loadScreenFont(font, options.screenFont);
        metrics.cellWidth = font.cellWidth;
        metrics.cellHeight = font.cellHeight;
        // Common Big5 characters in runs of 6 to 13 cells of changing colours, a split character now
        // and then, some ASCII.
        static const char* const text[] = {"\xa4\xa4", "\xa4\xe5", "\xa6\x72", "\xb4\xfa", "\xb8\xd5",
                                           "\xa5\x40", "\xac\xc9", "\xa7\x41", "\xa6\x6e", "\xa1\x43"};
        // A fixed seed gives the same screen on every run; the unsigned arithmetic below wraps by
        // definition.
        unsigned seed = 12345;
        for (int r = 0; r < rows; ++r) {
            LineRef l = b.line(r);
            int col = 0;
            while (col < columns) {
                seed = seed * 1103515245 + 12345;
                // The mask clears bit 7 and the OR sets bit 0, so the attribute is an odd value
                // from 1 to 127.
                const uint8_t attr = static_cast<uint8_t>(((seed >> 8) & 0x7F) | 0x01);
                // The length is 6 to 13 characters, not cells: in row 0 a run of 6 has one letter
                // (k = 3, 'd') and five Big5 characters, 11 cells if the row has room.
                const int run = 6 + static_cast<int>((seed >> 16) % 8);
                for (int k = 0; k < run && col < columns; ++k) {
                    if ((r + k) % 7 == 3) {
                        l.chars()[col] = static_cast<uint8_t>('a' + k);
                        l.attrs()[col++] = attr;
                        continue;
                    }
                    // A double-byte character needs two cells, so a single cell left at the right
                    // edge (column 79 of 80) gets a space instead.
                    if (col + 1 >= columns) {
                        l.chars()[col++] = ' ';
                        break;
                    }
                    // k is at most 12, so the shift stays well below the width of seed and picks
                    // varying entries from the ten in text.
                    const char* ch = text[(seed >> (k % 16)) % 10];
                    l.chars()[col] = static_cast<uint8_t>(ch[0]);
                    l.chars()[col + 1] = static_cast<uint8_t>(ch[1]);
                    l.attrs()[col] = attr;
                    l.attrs()[col + 1] = attr;
                    col += 2;
                }
                // Gives the trail byte a different attribute from its lead byte. Letters and trail
                // bytes below 0x7F fail the test, so only some runs end in a split; col is at
                // least 1 here because each run writes at least one cell.
                if (col < columns && l.chars()[col - 1] >= 0x7F) l.attrs()[col - 1] ^= 0x10; // split
            }
        }
        image = QImage(columns * metrics.cellWidth, rows * metrics.cellHeight, QImage::Format_RGB32);
    }

    // The result points into this Screen, so it must not outlive it.
    PaintInput input() {
        PaintInput in;
        in.options = &options;
        in.connection = &connection;
        in.metrics = metrics;
        in.font = &font;
        in.links = &links;
        in.client = image.size();
        in.scratch = &scratch;
        return in;
    }

    void paint(const QRegion& region) {
        // The painter is created and ended within each call, so its cost is part of every measured
        // paint.
        QPainter p(&image);
        paintTerminal(p, input(), region);
    }
};

void fullRepaint(benchmark::State& state, int columns, int rows) {
    Screen s(columns, rows, state.range(0) != 0);
    const QRegion all(s.image.rect());
    s.paint(all); // glyph cache filled
    const AllocationCount counted;
    for (auto _ : state) {
        s.paint(all);
        benchmark::ClobberMemory();
    }
    // The right side of the assignment is evaluated first, so the count is read before the counter
    // map allocates its entry.
    state.counters["allocs/paint"] =
        benchmark::Counter(static_cast<double>(counted.allocations()), benchmark::Counter::kAvgIterations);
    state.SetLabel(state.range(0) ? "runs" : "character by character");
}

void BM_FullRepaint80x24(benchmark::State& state) {
    fullRepaint(state, 80, 24);
}
void BM_FullRepaint160x64(benchmark::State& state) {
    fullRepaint(state, 160, 64);
}

// The refresh step invalidates the changed span of each changed line: here three whole rows.
void BM_ThreeRowUpdate80x24(benchmark::State& state) {
    Screen s(80, 24, state.range(0) != 0);
    s.paint(QRegion(s.image.rect()));
    const int h = s.metrics.cellHeight, w = s.image.width();
    QRegion region;
    // Rows 5 and 6 touch and row 12 stands apart: with cells 16 pixels high the region covers y 80
    // to 111 and 192 to 207. It is built before counting starts, so its own allocations stay out
    // of the figure.
    for (int row : {5, 6, 12}) region += QRegion(0, row * h, w, h) + QRect(0, row * h + h - 1, w, 1);
    const AllocationCount counted;
    for (auto _ : state) {
        s.paint(region);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/paint"] =
        benchmark::Counter(static_cast<double>(counted.allocations()), benchmark::Counter::kAvgIterations);
    state.SetLabel(state.range(0) ? "runs" : "character by character");
}

// The argument becomes options.fastDrawing: 1 is labelled "runs", 0 "character by character".
BENCHMARK(BM_FullRepaint80x24)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaint160x64)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeRowUpdate80x24)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
