// The object behind one tab: a telnet connection or an ANSI document, its settings, screen and
// interpreter state.
#pragma once

#include "common/big5_codec.h"
#include "sites/site_settings.h"
#include "term/endpoint.h"
#include "term/list_events.h"
#include "term/screen_buffer.h"
#include "term/screen_events.h"
#include "term/transport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

struct KeyMap;

enum ConnectionState : uint8_t {
    Connected = 1,
    Connecting = 2,
    Disconnected = 4,
    Resolving = 8,
    ClosedWhileResolving = 16,
    Document = 32,
};

inline constexpr int kSequenceBufferSize = 64; // 63 bytes and a terminating 0

// Escape sequences and telnet commands being collected; survives between receive calls.
struct SequenceCollector {
    bool inEscape = false;
    uint8_t bytes[kSequenceBufferSize] = {}; // bytes[0] == 0: nothing collected; 0xFF: a telnet command
    int length = 0;
    bool overflowed = false; // bytes were dropped; a control sequence that lost its final byte is ignored
};

// A reply text waiting behind a #p pause.
struct PendingSend {
    std::string text;
    unsigned seconds = 0;
};

struct TermConnection {
    std::string name;
    std::string address;
    std::string port = "23";
    TransportKind kind = TransportKind::Telnet;
    std::string settingsPath;
    uint8_t state = Resolving;
    SiteSettings settings;
    KeyMap* keyMap = nullptr;          // held (sites/keymap.h) while the connection lives; null: none
    uint8_t tabImage = kTabConnecting; // see list_events.h; the frame shows it

    ScreenBuffer screen;
    SequenceCollector sequence;

    // Selection (normalised by its users before every use).
    int selStartX = 0, selStartY = 0, selEndX = 0, selEndY = 0;
    uint8_t blockSelect = 0;

    // A document changed since it was created, loaded or saved (set by the refresh step).
    bool modified = false;

    unsigned connectedSeconds = 0;
    unsigned idleCounter = 0;
    std::vector<PendingSend> pendingSends; // descending by seconds; see term/auto_reply.h

    ScreenEvents* events = nullptr; // this connection's screen; null: none (see screenEvents())
    Transport* transport = nullptr; // null while there is no socket

    bool isDocument() const { return (state & Document) != 0; }
    bool isConnected() const { return (state & Connected) != 0; }
};

// The code table of the connection's host (settings.encoding, from the site when it opened): how its cells
// are drawn and copied, and how typed and pasted characters become bytes.
inline const Big5Table& connectionTable(const TermConnection& c) {
    return tableFor(c.settings.encoding);
}

// The screen events of a connection, or a shared do-nothing one.
ScreenEvents& screenEvents(TermConnection& c);

// Sizes the screen from the connection's settings (clamped into range) and allocates it.
void allocateConnectionScreen(TermConnection& c);
// Resizes the screen and mirrors the geometry back into the settings copy; the transport hears of it.
void resizeConnectionScreen(TermConnection& c, int lineCount, int columns, int rows);

} // namespace velmo
