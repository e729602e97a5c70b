// The telnet layer and the interpreter over host output, with random geometry, chunking, run sources,
// settings changes and a connection that is or is not the one shown; and what mouse browsing recognises on
// the screen after every chunk.
#include "fuzz/fuzz_input.h"
#include "term/connection_list.h"
#include "term/interpreter.h"
#include "term/page_recognition.h"
#include "term/telnet.h"
#include "term/term_connection.h"

#include <cstring>

namespace {

using namespace velmo;

struct NullTransport : Transport {
    size_t send(const uint8_t*, size_t size) override { return size; }
};

// The window side, checking what the engine asks of it.
struct CheckingEvents : ScreenEvents {
    bool current = true;
    bool isCurrent(const TermConnection&) const override { return current; }
    bool lineHasLink(const uint8_t* chars, int columns) override {
        unsigned sum = 0;
        for (int i = 0; i < columns; ++i) sum += chars[i]; // reads every cell it is given
        return sum % 7 == 0;
    }
    void invalidateCells(TermConnection& c, int row, int first, int last) override {
        if (row < 0 || row >= c.screen.rows || first < -1 || last > c.screen.columns || first > last)
            __builtin_trap();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in{data, size};
    TermConnection c;
    NullTransport transport;
    CheckingEvents events;
    const bool document = in.pick(0, 3) == 0;
    enterState(c, document ? ConnectionState::Document : ConnectionState::Connected);
    c.settings.columns = static_cast<uint16_t>(in.pick(0, 3) == 0 ? in.pick(1, 255) : in.pick(40, 160));
    c.settings.rows = static_cast<uint16_t>(in.pick(1, 70));
    c.settings.scrollbackLines = in.pick(0, 7) == 0 ? in.pickWide(1, kMaxBufferLines) : in.pick(1, 300);
    c.settings.autoWrap = static_cast<uint8_t>(in.pick(0, 1));
    c.settings.localEcho = static_cast<uint8_t>(in.pick(0, 1));
    events.current = in.pick(0, 3) != 0;
    c.transport = &transport;
    c.events = &events;
    allocateConnectionScreen(c);

    static uint8_t buffer[kReceiveBufferSize]; // as a transport's receive buffer
    while (in.size > 0) {
        const int control = in.pick(0, 255);
        if (control == 0) { // settings applied to the connection
            const int lines = document ? c.screen.scrollbackLines : in.pickWide(1, 3000);
            resizeConnectionScreen(c, lines, in.pick(1, 255), document ? c.screen.rows : in.pick(1, 70));
            continue;
        }
        if (control == 1) {
            events.current = !events.current;
            continue;
        }
        const size_t n = std::min<size_t>(in.size, static_cast<size_t>(in.pick(1, 255)) << (control % 5));
        const size_t chunk = std::min(n, kReceiveBufferSize);
        std::memcpy(buffer, in.data, chunk);
        if (document)
            interpret(c, buffer, buffer + chunk, RunSource::Document);
        else if (control % 11 == 2)
            interpret(c, buffer, buffer + chunk, RunSource::LocalEcho);
        else
            processReceivedChunk(c, buffer, chunk);
        in.data += chunk;
        in.size -= chunk;

        const ScreenBuffer& b = c.screen;
        if (b.cursorY < b.firstScreenLine || b.cursorY > b.lastScreenLine || b.cursorX < 0 ||
            b.cursorX > b.columns || b.viewTop < 0 || b.viewTop > b.scrollbackLines - b.rows ||
            c.sequence.length >= kSequenceBufferSize || c.telnetCommand.length > kTelnetCommandBufferSize)
            __builtin_trap();
        // What mouse browsing makes of the screen: never a row outside it.
        const PageLayout page = recognisePage(b);
        if (page.markRow >= b.rows || clickKeys(page, page.markRow).count > 1) __builtin_trap();
    }
    return 0;
}
