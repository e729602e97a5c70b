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
struct ConnectionList;

// Exactly one at a time; the transitions are listed at the top of term/connection_list.cpp.
enum class ConnectionState : uint8_t {
    Resolving,  // created or reconnecting; the host is being looked up, or connect is not yet issued
    Connecting, // connect issued, waiting for its outcome
    Connected,
    Disconnected,         // connect failed, the host closed, or the user disconnected
    ClosedWhileResolving, // the tab was closed during the look-up; freed when the look-up reports
    Document,             // an ANSI-editor page; never has a transport
};

inline constexpr int kSequenceBufferSize = 64; // 63 bytes and a terminating 0

// The escape sequence being collected (from its '['); survives between receive calls.
struct SequenceCollector {
    bool inEscape = false;
    uint8_t bytes[kSequenceBufferSize] = {};
    int length = 0;          // 0: nothing collected
    bool overflowed = false; // bytes were dropped; a control sequence that lost its final byte is ignored
};

inline constexpr int kTelnetCommandBufferSize = 64;

// The telnet command being collected (IAC first); survives between receive calls. A subnegotiation
// longer than the buffer keeps its start, which is all the answer reads.
struct TelnetCommandCollector {
    uint8_t bytes[kTelnetCommandBufferSize] = {};
    int length = 0; // 0: none in progress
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
    SiteSettings settings;
    KeyMap* keyMap = nullptr;          // held (sites/keymap.h) while the connection lives; null: none
    uint8_t tabImage = kTabConnecting; // see list_events.h; the frame shows it

    ScreenBuffer screen;
    SequenceCollector sequence;
    TelnetCommandCollector telnetCommand;

    // Selection (normalised by its users before every use).
    int selStartX = 0, selStartY = 0, selEndX = 0, selEndY = 0;
    uint8_t blockSelect = 0;

    // A document changed since it was created, loaded or saved (set by the refresh step).
    bool modified = false;

    unsigned connectedSeconds = 0;
    // Failed connects in a row and the last one's error; the seconds until the next automatic try (0:
    // none waits). Cleared by a successful connect.
    unsigned failedConnects = 0;
    int lastConnectError = 0;
    unsigned retryInSeconds = 0;
    unsigned idleCounter = 0;
    std::vector<PendingSend> pendingSends; // descending by seconds; see term/auto_reply.h

    ScreenEvents* events = nullptr; // this connection's screen; null: none (see screenEvents())
    Transport* transport = nullptr; // null while there is no socket

    ConnectionState state() const { return state_; }
    bool isDocument() const { return state_ == ConnectionState::Document; }
    bool isConnected() const { return state_ == ConnectionState::Connected; }

private:
    ConnectionState state_ = ConnectionState::Resolving;
    friend void enterState(ConnectionList* list, TermConnection& c,
                           ConnectionState state); // term/connection_list.h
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
