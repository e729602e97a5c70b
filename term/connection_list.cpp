// The connection list: opening, connecting, reconnecting and destroying connections, their transports'
// events, the one-second upkeep and the recent connections.
//
// A connection's state changes only through enterState, which also shows the state's tab image:
//
//   from                    event                                        to
//   (new)                   openConnection                               Resolving; Document for no port
//   Resolving               connect issued (numeric address, or the      Connecting
//                           look-up succeeded)
//   Resolving, Connecting   connected                                    Connected
//   Resolving, Connecting   connect failed (look-up, offline, refused)   Disconnected
//   Resolving               tab closed while the transport looks up      ClosedWhileResolving
//   ClosedWhileResolving    the look-up reports                          destroyed
//   Resolving, Connecting   disconnect command (not an automatic retry)  tab closed, destroyed
//   Resolving, Connecting   disconnect command (an automatic retry)      Disconnected, auto-reconnect off
//   Connected               the host closed                              Disconnected; a quick reconnect
//                                                                        or the tab's closing may follow
//   Connected               disconnect command                           Disconnected, auto-reconnect off
//   Disconnected            disconnect command                           Disconnected, auto-reconnect off
//   Disconnected            reconnect (command, Enter, tick, host gone)  Resolving
//   any other               tab closed                                   destroyed
//
// After a failed connect the tick retries after 2, 4, 8 ... 60 seconds (retryDelaySeconds, never sooner
// than the site's delay); a failure only the user can mend (failureNeedsUser) turns auto-reconnect off.
//
// Beside the state, the list's entry carries two flags: `closing` (destroyed once the running handler
// returns, whatever its state) and `reloading` (a reconnect of a Disconnected connection is reading its
// site file, which may ask for the password).
#include "term/connection_list.h"

#include "sites/keymap.h"
#include "sites/notation.h"
#include "sites/options.h"
#include "sites/site_extras.h"
#include "sites/site_line.h"
#include "sites/site_tree.h"
#include "term/interpreter.h"
#include "term/protocol_stage.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace velmo {
namespace {

// "連線失敗!" in Big5, then two spaces.
constexpr std::string_view kConnectFailedText = "\xb3\x73\xbd\x75\xa5\xa2\xb1\xd1!  ";

AppOptions& optionsOf(ConnectionList& list) {
    static AppOptions fallback; // lists set up without options (tools, tests)
    return list.options ? *list.options : fallback;
}

ListEvents& listEvents(ConnectionList& list) {
    static ListEvents none;
    return list.events ? *list.events : none;
}

// Socket and timer events, and the user's commands, may close tabs and destroy connections. What they
// ask for waits until the outermost handler has returned, so nothing is freed under a running handler
// or a walk over the list.
void finishDeferred(ConnectionList& list) {
    ++list.handlerDepth;
    for (;;) {
        if (!list.tabsToClose.empty()) {
            TermConnection* c = list.tabsToClose.front();
            list.tabsToClose.erase(list.tabsToClose.begin());
            LiveConnection* live = findLive(list, c);
            if (live && !live->closing) listEvents(list).closeTab(*live);
            continue;
        }
        auto doomed = std::find_if(list.connections.begin(), list.connections.end(),
                                   [](const auto& c) { return c->closing; });
        if (doomed == list.connections.end()) break;
        list.connections.erase(doomed);
    }
    list.retiredTransports.clear();
    --list.handlerDepth;
}

struct HandlerScope {
    explicit HandlerScope(ConnectionList& l) : list(l) { ++list.handlerDepth; }
    ~HandlerScope() {
        if (--list.handlerDepth == 0) finishDeferred(list);
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
    ConnectionList& list;
};

void requestTabClose(ConnectionList& list, TermConnection& c) {
    HandlerScope scope(list);
    if (std::find(list.tabsToClose.begin(), list.tabsToClose.end(), &c) == list.tabsToClose.end())
        list.tabsToClose.push_back(&c);
}

void dropTransport(LiveConnection& c) {
    if (c.ownedTransport) {
        c.ownedTransport->close(); // silent from now on
        if (c.list.handlerDepth > 0) c.list.retiredTransports.push_back(std::move(c.ownedTransport));
    }
    c.ownedTransport.reset();
    c.transport = nullptr;
}

void forgetAsCurrent(ConnectionList& list, const TermConnection& c) {
    if (list.currentConnection == &c) list.currentConnection = nullptr;
    if (list.previousConnection == &c) list.previousConnection = nullptr;
}

// Settings and replies as the site file has them now. Only the user's paths may ask for the password;
// elsewhere a site that needs it fails to load.
bool loadSettings(ConnectionList& list, const std::string& path, SiteSettings& settings,
                  AutoReplyList& replies, Origin origin) {
    AppOptions& options = optionsOf(list);
    if (!loadSiteSettings(settings, path, options.defaultSite)) return false;
    PasswordPrompt prompt;
    if (origin == Origin::User) prompt = list.passwordPrompt;
    ByteReader in(settings.autoReplyBytes);
    return readAutoReplies(in, replies, options.masterPassword, prompt);
}

void allocateDocumentScreen(ConnectionList& list, TermConnection& c) {
    const AppOptions& options = optionsOf(list);
    const int columns = usableAnsiEditorColumns(options), rows = usableAnsiEditorRows(options);
    c.settings.columns = static_cast<uint16_t>(columns);
    c.settings.rows = static_cast<uint16_t>(rows);
    c.settings.scrollbackLines = std::min(2 * rows, kMaxBufferLines);
    c.settings.showScrollbar = 1;
    ScreenBuffer& b = c.screen;
    b.documentMode = true;
    b.columns = columns;
    b.rows = rows;
    b.scrollbackLines = c.settings.scrollbackLines;
    allocateBuffer(b);
}

// The geometry the reloaded settings ask for, so that no line is used at a width it was not made for.
void applyReloadedGeometry(TermConnection& c) {
    const int columns = usableColumns(c.settings), rows = usableRows(c.settings);
    const int lines = std::max(usableScrollbackLines(c.settings), rows);
    const ScreenBuffer& b = c.screen;
    if (columns != b.columns || rows != b.rows || lines != b.scrollbackLines) {
        resizeConnectionScreen(c, lines, columns, rows);
        return;
    }
    c.settings.columns = static_cast<uint16_t>(b.columns);
    c.settings.rows = static_cast<uint16_t>(b.rows);
    c.settings.scrollbackLines = b.scrollbackLines;
}

void connectFailed(LiveConnection& c, int error) {
    ScreenBuffer& b = c.screen;
    LineRef top = b.line(b.firstScreenLine);
    std::string text(kConnectFailedText);
    text += connectFailureReason(error);
    if (c.transport) {
        const std::string offered = c.transport->offeredLogins();
        if (!offered.empty()) text += " (\xA5\x44\xBE\xF7\xB4\xA3\xA8\xD1: " + offered + ")"; // 主機提供
    }
    // A double-byte character that does not fit whole is left out.
    size_t fit = std::min(text.size(), static_cast<size_t>(b.columns));
    size_t end = 0;
    while (end < fit) {
        const size_t width = static_cast<uint8_t>(text[end]) >= 0x80 ? 2 : 1;
        if (end + width > fit) break;
        end += width;
    }
    std::memcpy(top.chars(), text.data(), end);
    dropTransport(c);
    enterState(c, ConnectionState::Disconnected);
    ++c.failedConnects;
    c.lastConnectError = error;
    SiteSettings& s = c.settings;
    if (failureNeedsUser(error)) s.autoReconnect = 0; // a manual reconnect reloads it from the site
    // Never sooner than the site's own delay; a retry counts down here, not in the settings.
    c.retryInSeconds =
        s.autoReconnect ? std::max(retryDelaySeconds(c.failedConnects), unsigned(s.reconnectDelaySeconds) + 1)
                        : 0;
    if (c.list.currentConnection == &c) screenEvents(c).invalidateAll(c);
}

void connectSucceeded(LiveConnection& c) {
    enterState(c, ConnectionState::Connected);
    c.failedConnects = 0;
    c.lastConnectError = 0;
    c.retryInSeconds = 0;
    ConnectionList& list = c.list;
    addRecentConnection(list, recentConnectionEntry(c));
    ListEvents& events = listEvents(list);
    events.recentConnectionsChanged(list.recentConnections);
    events.addressConnected(formatAddress(c.kind, c.address, c.port));
}

void onConnect(LiveConnection& c, int error) {
    if (error != 0)
        connectFailed(c, error);
    else
        connectSucceeded(c);
}

// Part of every received chunk before the kind's protocol stage sees it: a scrolled-back view returns to the
// live screen, a background tab shows that something arrived.
void beforeReceive(LiveConnection& c) {
    ScreenBuffer& b = c.screen;
    if (c.list.currentConnection == &c) {
        const int bottom = std::max(b.scrollbackLines - b.rows, 0);
        if (b.viewTop != bottom) {
            b.viewTop = bottom;
            screenEvents(c).viewScrolled(c);
        }
    } else if (c.tabImage != kTabBell) {
        setTabImage(c, kTabNewData);
    }
}

bool reconnectsHeld(const ConnectionList& list) {
    return list.reconnectsHeld && list.reconnectsHeld();
}

void closeReceived(LiveConnection& c) {
    ConnectionList& list = c.list;
    dropTransport(c);
    enterState(c, ConnectionState::Disconnected);
    const SiteSettings& s = c.settings;
    if (s.autoReconnect && int64_t{c.connectedSeconds} <= s.reconnectWithinSeconds &&
        s.reconnectDelaySeconds == 0) {
        // A held reconnect is made by the tick once the hold ends.
        if (!reconnectsHeld(list)) reconnect(list, c, Origin::Automatic);
    } else if (optionsOf(list).closeTabOnDisconnect) {
        if (list.currentConnection != &c) makeCurrent(list, &c); // the tab viewed before stays previous
        requestTabClose(list, c);
    }
}

void tickConnection(LiveConnection& c) {
    SiteSettings& s = c.settings;
    if (c.state() == ConnectionState::Connected) {
        ++c.connectedSeconds;
        ++c.idleCounter;
        if (s.idleSendEnabled && s.idleSeconds > 0 &&
            c.idleCounter % static_cast<unsigned>(s.idleSeconds) == 0)
            sendData(c, notationToBytes(s.idleString)); // empty: nothing goes, the count restarts
        tickPendingSends(c);
    } else if (c.state() == ConnectionState::Disconnected && s.autoReconnect &&
               int64_t{c.connectedSeconds} <= s.reconnectWithinSeconds) {
        if (reconnectsHeld(c.list)) return;
        if (c.failedConnects > 0) { // backing off
            if (c.retryInSeconds > 1) {
                --c.retryInSeconds;
                return;
            }
            c.retryInSeconds = 0;
            reconnect(c.list, c, Origin::Automatic);
        } else if (s.reconnectDelaySeconds > 0)
            --s.reconnectDelaySeconds;
        else
            reconnect(c.list, c, Origin::Automatic);
    }
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        if (x >= 0x81 && i + 1 < a.size()) { // a Big5 pair: its trail byte is not a letter
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y + 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace

std::string_view connectFailureReason(int error) {
    switch (error) {
    case kErrorConnectionRefused:
        return "\xA5\x44\xBE\xF7\xA9\xDA\xB5\xB4\xB3\x73\xBD\x75"; // 主機拒絕連線
    case kErrorLookupFailed:
        return "\xA7\xE4\xA4\xA3\xA8\xEC\xA5\x44\xBE\xF7"; // 找不到主機
    case kErrorTimedOut:
        return "\xB3\x73\xBD\x75\xB9\x4F\xAE\xC9"; // 連線逾時
    case kErrorNetworkUnreachable:
        return "\xBA\xF4\xB8\xF4\xB5\x4C\xAA\x6B\xB3\x73\xB3\x71"; // 網路無法連通
    case kErrorHostUnreachable:
        return "\xB5\x4C\xAA\x6B\xB3\x73\xA8\xEC\xA5\x44\xBE\xF7"; // 無法連到主機
    case kErrorConnectionReset:
        return "\xB3\x73\xBD\x75\xB3\x51\xAD\xAB\xB3\x5D"; // 連線被重設
    case kErrorConnectionAborted:
        return "\xB3\x73\xBD\x75\xA4\xA4\xC2\x5F"; // 連線中斷
    case kErrorOffline:
        return "\xA8\x53\xA6\xB3\xBA\xF4\xB8\xF4\xB3\x73\xBD\x75"; // 沒有網路連線
    case kErrorSshAuthFailed:
        return "\xB5\x6E\xA4\x4A\xA5\xA2\xB1\xD1"; // 登入失敗
    case kErrorSshHostKeyChanged:                  // 主機金鑰已變更，拒絕連線！
        return "\xA5\x44\xBE\xF7\xAA\xF7\xC6\x5F\xA4\x77\xC5\xDC\xA7\xF3\xA1\x41\xA9\xDA\xB5\xB4\xB3\x73"
               "\xBD\x75\xA1\x49";
    case kErrorSshHostKeyRejected:
        return "\xA5\xBC\xB1\xB5\xA8\xFC\xA5\x44\xBE\xF7\xAA\xF7\xC6\x5F"; // 未接受主機金鑰
    case kErrorSshProtocol:
        return "SSH \xA8\xF3\xA9\x77\xBF\xF9\xBB\x7E"; // SSH 協定錯誤
    case kErrorSshChannel:
        return "SSH \xA4\x75\xA7\x40\xB6\xA5\xAC\x71\xB3\x51\xA9\xDA"; // SSH 工作階段被拒
    case kErrorTlsCertificate:
        return "\xBE\xCC\xC3\xD2\xB5\x4C\xAA\x6B\xC5\xE7\xC3\xD2"; // 憑證無法驗證
    case kErrorWebSocketHandshake:
        return "WebSocket \xA5\xE6\xB4\xA4\xA5\xA2\xB1\xD1"; // WebSocket 交握失敗
    default:
        return {};
    }
}

bool failureNeedsUser(int error) {
    return error == kErrorSshAuthFailed || error == kErrorSshHostKeyChanged ||
           error == kErrorSshHostKeyRejected || error == kErrorTlsCertificate;
}

unsigned retryDelaySeconds(unsigned failures) {
    constexpr unsigned kLongest = 60;
    return failures >= 6 ? kLongest : std::min(kLongest, 2u << (failures == 0 ? 0 : failures - 1));
}

LiveConnection::~LiveConnection() {
    dropTransport(*this); // before anything its events could reach goes
    if (keyMap) releaseKeyMap(keyMap);
    keyMap = nullptr;
}

void LiveConnection::onResolved() {
    HandlerScope scope(list);
    if (closing) return;
    if (state() == ConnectionState::ClosedWhileResolving)
        destroy(list, *this); // no connection is attempted
    else if (state() == ConnectionState::Resolving)
        enterState(*this, ConnectionState::Connecting);
}

void LiveConnection::onConnected(int error) {
    HandlerScope scope(list);
    if (closing) return;
    if (state() == ConnectionState::ClosedWhileResolving) {
        destroy(list, *this); // the look-up failed
        return;
    }
    if (state() != ConnectionState::Connecting && state() != ConnectionState::Resolving) return;
    onConnect(*this, error);
}

void LiveConnection::onReceived(const uint8_t* data, size_t size) {
    HandlerScope scope(list);
    if (closing || state() != ConnectionState::Connected) return;
    beforeReceive(*this);
    receiveFromHost(*this, data, size);
    // Once per chunk, over all of it: a trigger is answered once however the chunk was split.
    if (!closing && !autoReplies.empty())
        scanAutoReplies(*this, autoReplies, std::string_view(reinterpret_cast<const char*>(data), size),
                        [this] { return enterText(*this, listEvents(list).shiftCtrlState()); });
}

void LiveConnection::onClosed(int /*error*/) {
    HandlerScope scope(list);
    if (closing || state() != ConnectionState::Connected) return;
    closeReceived(*this);
}

ConnectionList::~ConnectionList() {
    destroyAllConnections(*this);
    connections.clear();
    retiredTransports.clear();
}

TermConnection* openConnection(ConnectionList& list, std::string address, std::string name, std::string port,
                               std::string settingsPath, Origin origin, TransportKind kind) {
    if (name.empty()) return nullptr;
    auto live = std::make_unique<LiveConnection>(list);
    LiveConnection& c = *live;
    c.address = std::move(address);
    c.name = std::move(name);
    c.port = std::move(port);
    c.settingsPath = std::move(settingsPath);
    c.kind = kind;
    c.events = list.screenEvents;
    if (!loadSettings(list, c.settingsPath, c.settings, c.autoReplies, origin)) return nullptr;
    c.keyMap = acquireKeyMap(list.keyboardDir, keyMapNameOf(c.settings));

    // Not yet the list's: its tab is added with the state's image.
    enterState(nullptr, c, c.port.empty() ? ConnectionState::Document : ConnectionState::Resolving);
    if (c.isDocument())
        allocateDocumentScreen(list, c);
    else
        allocateConnectionScreen(c);
    list.connections.push_back(std::move(live));
    listEvents(list).addTab(c);
    makeCurrent(list, &c);
    if (!c.isDocument()) connect(list, c);
    return &c;
}

void connect(ConnectionList& list, TermConnection& term) {
    LiveConnection* found = findLive(list, &term);
    if (!found || found->closing || found->isDocument()) return;
    LiveConnection& c = *found;
    HandlerScope scope(list);
    dropTransport(c);
    if (!list.network || !list.network->online()) {
        onConnect(c, kErrorOffline);
        return;
    }
    c.ownedTransport = list.network->openTransport(c.kind, c);
    c.transport = c.ownedTransport.get();
    std::optional<Endpoint> endpoint = makeEndpoint(c.kind, c.address, c.port);
    if (!endpoint || !c.transport) {
        onConnect(c, kErrorInvalidArgument);
        return;
    }
    // What an SSH session asks for its PTY: the site's terminal and the screen's size.
    endpoint->options.emplace_back("terminal", c.settings.terminalType);
    endpoint->options.emplace_back("columns", std::to_string(c.screen.columns));
    endpoint->options.emplace_back("rows", std::to_string(c.screen.rows));
    if (c.kind == TransportKind::Ssh)
        endpoint->options.emplace_back("publickey", sshPublicKeyAllowed(c.settings.extras) ? "1" : "0");
    if (c.kind == TransportKind::WebSocket) {
        std::optional<std::string_view> origin = findExtra(c.settings.extras, kWebSocketOriginKey);
        endpoint->options.emplace_back("origin", origin ? std::string(*origin) : std::string());
    }
    // The transport keeps its own copy of the endpoint; dropping it drops a look-up's result.
    enterState(c, ConnectionState::Connecting);
    if (c.transport->connect(*endpoint) == ConnectStart::LookingUp) enterState(c, ConnectionState::Resolving);
}

void reconnect(ConnectionList& list, TermConnection& term, Origin origin) {
    LiveConnection* found = findLive(list, &term);
    if (!found || found->closing || found->reloading ||
        found->state() == ConnectionState::ClosedWhileResolving)
        return;
    LiveConnection& c = *found;
    HandlerScope scope(list);
    if (c.state() != ConnectionState::Disconnected) {
        openConnection(list, c.address, c.name, c.port, c.settingsPath, origin, c.kind);
        return;
    }
    SiteSettings settings;
    AutoReplyList replies;
    c.reloading = true;
    const bool loaded = loadSettings(list, c.settingsPath, settings, replies, origin);
    c.reloading = false;
    if (c.closing || c.state() != ConnectionState::Disconnected)
        return; // changed while the password was asked for
    if (!loaded && origin == Origin::Automatic) {
        // The site's replies need the password, which only the user may be asked for.
        c.settings.autoReconnect = 0;
        return;
    }
    enterState(c, ConnectionState::Resolving);
    c.connectedSeconds = 0;
    c.retryInSeconds = 0;
    c.pendingSends.clear(); // replies paused in the ended session would answer the new one's prompts
    dropTransport(c);
    // A retry after a failed connect leaves the failure line where it is: one line, not a page per try.
    if (c.failedConnects == 0) eraseInDisplay(c.screen, 2);
    if (origin == Origin::User) c.failedConnects = 0; // the user's own try starts the back-off again
    c.settings = std::move(settings);
    c.autoReplies = std::move(replies);
    applyReloadedGeometry(c);
    if (list.currentConnection == &c) {
        updateCaret(c);
        screenEvents(c).invalidateAll(c);
    }
    connect(list, c);
}

void disconnectCurrent(ConnectionList& list) {
    LiveConnection* c = findLive(list, list.currentConnection);
    if (!c || c->closing || c->isDocument()) return;
    const bool retrying = c->failedConnects > 0;
    if ((c->state() == ConnectionState::Resolving || c->state() == ConnectionState::Connecting) &&
        !retrying) {
        requestTabClose(list, *c);
        return;
    }
    if (c->transport && c->isConnected()) c->transport->shutdownSending();
    dropTransport(*c);
    c->settings.autoReconnect = 0;
    c->retryInSeconds = 0; // the waiting ends
    enterState(*c, ConnectionState::Disconnected);
}

void tick(ConnectionList& list) {
    HandlerScope scope(list);
    // New connections opened meanwhile wait for the next tick; none goes before the walk ends.
    std::vector<LiveConnection*> walk;
    walk.reserve(list.connections.size());
    for (auto& c : list.connections) walk.push_back(c.get());
    for (LiveConnection* c : walk)
        if (!c->closing) tickConnection(*c);
}

void makeCurrent(ConnectionList& list, TermConnection* term) {
    LiveConnection* c = findLive(list, term);
    if (c && (c->closing || c->state() == ConnectionState::ClosedWhileResolving)) c = nullptr;
    list.previousConnection = list.currentConnection; // also when it stays current
    if (c == list.currentConnection) return;
    list.currentConnection = c;
    if (!c) return;
    if (c->isConnected()) setTabImage(*c, kTabConnected);
    updateCaret(*c);
    listEvents(list).tabSelected(*c);
}

void closeConnection(ConnectionList& list, TermConnection& term) {
    LiveConnection* c = findLive(list, &term);
    if (!c || c->closing || c->state() == ConnectionState::ClosedWhileResolving) return;
    if (c->state() == ConnectionState::Resolving && c->transport) {
        // Freed when the look-up reports.
        enterState(*c, ConnectionState::ClosedWhileResolving);
        forgetAsCurrent(list, *c);
        return;
    }
    destroy(list, *c);
}

void destroy(ConnectionList& list, TermConnection& term) {
    LiveConnection* c = findLive(list, &term);
    if (!c) return;
    if (c->isConnected() && c->transport) c->transport->shutdownSending();
    // Silent at once: no transport or look-up event reaches it any more.
    dropTransport(*c);
    c->pendingSends.clear();
    forgetAsCurrent(list, *c);
    auto& queue = list.tabsToClose;
    queue.erase(std::remove(queue.begin(), queue.end(), c), queue.end());
    c->closing = true;
    if (list.handlerDepth == 0) finishDeferred(list);
}

void destroyAllConnections(ConnectionList& list) {
    list.currentConnection = list.previousConnection = nullptr;
    list.tabsToClose.clear();
    for (auto& c : list.connections) {
        if (c->isConnected() && c->transport) c->transport->shutdownSending();
        dropTransport(*c); // a look-up still running is not waited for
        c->pendingSends.clear();
        c->closing = true;
    }
    // The exit can run inside a handler's event loop (the password dialog of a reconnect): the
    // connection that handler holds is freed when it returns.
    if (list.handlerDepth == 0) list.connections.clear();
}

void enterState(ConnectionList* list, TermConnection& c, ConnectionState state) {
    c.state_ = state;
    uint8_t image = c.tabImage;
    switch (state) {
    case ConnectionState::Resolving:
    case ConnectionState::Connecting:
        image = kTabConnecting;
        break;
    case ConnectionState::Connected:
        image = kTabConnected;
        break;
    case ConnectionState::Disconnected:
        image = kTabDisconnected;
        break;
    case ConnectionState::Document:
        image = kTabDocument;
        break;
    case ConnectionState::ClosedWhileResolving: // its tab is gone
        return;
    }
    if (list)
        setTabImage(*list, c, image);
    else
        c.tabImage = image;
}

void setTabImage(ConnectionList& list, TermConnection& c, uint8_t image) {
    if (c.tabImage == image) return;
    c.tabImage = image;
    listEvents(list).tabImageChanged(c);
}

LiveConnection* findLive(ConnectionList& list, const TermConnection* c) {
    if (!c) return nullptr;
    for (auto& live : list.connections)
        if (live.get() == c) return live.get();
    return nullptr;
}

std::string settingsFolder(std::string_view settingsPath, std::string_view name) {
    // The path ends with the name's file form (UTF-8), which a Big5 name's length does not measure.
    const std::string fileName = siteFileName(name);
    if (!fileName.empty() && settingsPath.ends_with(fileName))
        return std::string(settingsPath.substr(0, settingsPath.size() - fileName.size()));
    return {}; // cutting bytes off another path would name some other file
}

std::string recentConnectionEntry(const TermConnection& c) {
    return siteLine(c.name, formatAddress(c.kind, c.address, c.port), settingsFolder(c.settingsPath, c.name));
}

void addRecentConnection(ConnectionList& list, const std::string& entry) {
    auto& recent = list.recentConnections;
    recent.erase(std::remove_if(recent.begin(), recent.end(),
                                [&](const std::string& e) { return sameIgnoringAsciiCase(e, entry); }),
                 recent.end());
    recent.insert(recent.begin(), entry);
    if (recent.size() > kMaxRecentConnections) recent.resize(kMaxRecentConnections);
}

ptrdiff_t sendText(ConnectionList& list, TermConnection& c, std::string_view text) {
    return sendText(c, text,
                    textSendOptions(optionsOf(list), list.blockPaste, listEvents(list).shiftCtrlState()));
}

ptrdiff_t sendColoredText(ConnectionList& list, TermConnection& c, std::string_view text) {
    return sendColoredText(
        c, text, textSendOptions(optionsOf(list), list.blockPaste, listEvents(list).shiftCtrlState()));
}

} // namespace velmo
