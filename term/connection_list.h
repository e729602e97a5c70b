// The program's live connections: creating, connecting, reconnecting and destroying them, the events of
// their transports (which look their hosts up themselves), the one-second upkeep, the current connection and
// the recent connections. Everything runs on the GUI thread; the list is passed explicitly, so tests can make
// several.
#pragma once

#include "term/auto_reply.h"
#include "term/network_services.h"
#include "term/sender.h"
#include "term/term_connection.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct AppOptions;
struct ConnectionList;

inline constexpr size_t kMaxRecentConnections = 10;

// A connection in the list: the engine's TermConnection with what only the list touches.
struct LiveConnection final : TermConnection, TransportEvents {
    explicit LiveConnection(ConnectionList& owner) : list(owner) {}
    ~LiveConnection() override;
    LiveConnection(const LiveConnection&) = delete;
    LiveConnection& operator=(const LiveConnection&) = delete;

    void onResolved() override;
    void onConnected(int error) override;
    void onReceived(const uint8_t* data, size_t size) override;
    void onClosed(int error) override;

    ConnectionList& list;
    std::unique_ptr<Transport> ownedTransport; // `transport` points here while there is one
    AutoReplyList autoReplies;                 // this connection's copy; counters change only here
    bool closing = false;                      // destroyed as soon as the running handler returns
    bool reloading = false;                    // reconnect is reading the site file (it may ask)
};

struct ConnectionList {
    // Set up by the program (tests set their own) before the first connection opens.
    NetworkServices* network = nullptr;
    AppOptions* options = nullptr;
    std::string keyboardDir;
    ListEvents* events = nullptr;         // the tab row and histories; null: none
    ScreenEvents* screenEvents = nullptr; // given to every new connection
    // Asks for the program password while loading protected replies. Used only on paths the user
    // started; timer and socket paths never ask.
    PasswordPrompt passwordPrompt;
    // True while automatic reconnects must wait (the password dialog is open: the one being typed may be
    // the one the site needs, and a second dialog must not appear over it). Empty: never.
    std::function<bool()> reconnectsHeld;

    std::vector<std::unique_ptr<LiveConnection>> connections; // creation order
    TermConnection* currentConnection = nullptr;
    TermConnection* previousConnection = nullptr;
    std::vector<std::string> recentConnections; // newest first, at most kMaxRecentConnections
    bool blockPaste = false; // the clipboard holds a rectangular block (set by the view's copy)

    // Handlers in progress, and what waits until the outermost one has returned.
    int handlerDepth = 0;
    std::vector<TermConnection*> tabsToClose;
    // Closed transports dropped while a handler ran: the chunk being handled lies in the buffer of one.
    std::vector<std::unique_ptr<Transport>> retiredTransports;

    ConnectionList() = default;
    ConnectionList(const ConnectionList&) = delete;
    ConnectionList& operator=(const ConnectionList&) = delete;
    ~ConnectionList(); // destroys what is left
};

// Where a reconnect or open comes from: only the user's own actions may show the password dialog.
enum class Origin : uint8_t { User, Automatic };

// Opens a tab for a site (empty port: an ANSI document), of the telnet kind unless told. Fails, creating
// nothing, for an empty name or when the site's protected replies could not be unlocked.
TermConnection* openConnection(ConnectionList& list, std::string address, std::string name, std::string port,
                               std::string settingsPath, Origin origin = Origin::User,
                               TransportKind kind = TransportKind::Telnet);
void connect(ConnectionList& list, TermConnection& c);
void reconnect(ConnectionList& list, TermConnection& c, Origin origin = Origin::User);
// Command 32773.
void disconnectCurrent(ConnectionList& list);
// The one-second upkeep of every connection: time, keep-alive text, paused replies, reconnection.
void tick(ConnectionList& list);

// The engine's part of selecting a tab (null: none), and the one writer of currentConnection and
// previousConnection: the connection current until now becomes the previous one, also when it stays
// current. The frame calls it when the user switches; the engine calls it itself; a change is reported
// through tabSelected.
void makeCurrent(ConnectionList& list, TermConnection* c);
// What closing a tab does to its connection: still resolving, it waits for its transport's look-up to
// report;
// otherwise it is destroyed (after the running handler, when one is running).
void closeConnection(ConnectionList& list, TermConnection& c);
// Frees the connection, whatever its state: it is silent at once, and freed now or, when a handler is
// running, as soon as the outermost one returns.
void destroy(ConnectionList& list, TermConnection& c);
// At exit: every connection, look-ups in progress included, in the same way; no look-up is waited for.
void destroyAllConnections(ConnectionList& list);

// The one writer of a connection's state: sets it and the tab image that goes with it (connecting,
// connected, disconnected, document; a tab closed while resolving keeps its image, the tab being gone).
// The list's events hear of the image when `list` is given; tools, benchmarks, fuzz targets and tests
// that drive a connection outside any list start it in a state with the short form.
void enterState(ConnectionList* list, TermConnection& c, ConnectionState state);
inline void enterState(LiveConnection& c, ConnectionState state) {
    enterState(&c.list, c, state);
}
inline void enterState(TermConnection& c, ConnectionState state) {
    enterState(nullptr, c, state);
}
// The marks a tab shows without a change of state (new data, bell, and their clearing); the list's
// events hear of a change.
void setTabImage(ConnectionList& list, TermConnection& c, uint8_t image);
inline void setTabImage(LiveConnection& c, uint8_t image) {
    setTabImage(c.list, c, image);
}
// The list's entry of a connection, or null when it is not (or no longer) in the list.
LiveConnection* findLive(ConnectionList& list, const TermConnection* c);

// What follows "連線失敗!" for an error, in our own words (Big5); empty for one without any.
std::string_view connectFailureReason(int error);
// A failure only the user can mend (a refused or changed host key, a refused certificate, a failed
// log-in): trying again would ask or fail the same way, so reconnecting stops.
bool failureNeedsUser(int error);
// Seconds before the next try after `failures` failed connects in a row: 2, 4, 8 ... 60.
unsigned retryDelaySeconds(unsigned failures);

// The settings path without the name at its end: without the name's file form (sites/site_tree.h
// siteFileName) when the path ends with it, so that folder + siteFileName(name) gives the path back;
// empty (the default settings) when the path does not end with it.
std::string settingsFolder(std::string_view settingsPath, std::string_view name);
// "s" name TAB address text TAB settings folder.
std::string recentConnectionEntry(const TermConnection& c);
// Moves an entry to the front (an equal one, compared without ASCII case, goes), keeping at most ten.
void addRecentConnection(ConnectionList& list, const std::string& entry);

// sendText and sendColoredText with the program's paste options.
ptrdiff_t sendText(ConnectionList& list, TermConnection& c, std::string_view text);
ptrdiff_t sendColoredText(ConnectionList& list, TermConnection& c, std::string_view text);

} // namespace velmo
