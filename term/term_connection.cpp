/*
 * Keeps a connection's settings, screen buffer and transport on one geometry. Allocation copies
 * the settings into the buffer; a resize changes the buffer first, then the settings copy, the
 * transport and the screen events.
 */
#include "term/term_connection.h"

#include <algorithm>

namespace velmo {

ScreenEvents& screenEvents(TermConnection& c) {
    static ScreenEvents none;
    return c.events ? *c.events : none;
}

void allocateConnectionScreen(TermConnection& c) {
    ScreenBuffer& b = c.screen;
    b.documentMode = c.isDocument();
    b.columns = usableColumns(c.settings);
    b.rows = usableRows(c.settings);
    b.scrollbackLines = std::max(usableScrollbackLines(c.settings), b.rows);
    allocateBuffer(b);
}

void resizeConnectionScreen(TermConnection& c, int lineCount, int columns, int rows) {
    // Dirty columns are single bytes: the widest line the buffer holds is 255 cells (documents reach 200).
    columns = std::clamp(columns, 1, 255);
    rows = std::clamp(rows, 1, 255);
    // Clamped after rows, whose final value is the lower bound: lineCount 10 with rows 24 gives
    // 24.
    lineCount = std::clamp(lineCount, rows, kMaxBufferLines);
    resizeBuffer(c.screen, lineCount, columns, rows);
    // Read back from the buffer, so the settings hold what resizeBuffer left there.
    c.settings.columns = static_cast<uint16_t>(c.screen.columns);
    c.settings.rows = static_cast<uint16_t>(c.screen.rows);
    c.settings.scrollbackLines = c.screen.scrollbackLines;
    if (c.transport) c.transport->resize(c.screen.columns, c.screen.rows);
    screenEvents(c).bufferResized(c);
}

} // namespace velmo
