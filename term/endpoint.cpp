/*
 * Turns typed address text into the address and port texts a connection keeps, writes those back
 * out as text, and builds the Endpoint a transport needs. parseAddress tries the ssh and WebSocket
 * schemes first and hands everything else to splitScheme and splitHostPort; formatAddress goes the
 * other way. Port texts pass through unchecked until makeEndpoint runs parsePort. The functions
 * share no state, but the views in SchemeSplit and WebSocketParts point into the caller's text,
 * which must outlive them.
 */
#include "term/endpoint.h"

#include <algorithm>

namespace velmo {
namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string_view withoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

} // namespace

std::optional<uint16_t> parsePort(std::string_view text) {
    // At most five digits keep the value at 99999 or below, so it cannot overflow before the range
    // check: "00023" gives 23, "000023" nothing.
    if (text.empty() || text.size() > 5) return std::nullopt;
    uint32_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(ch - '0');
    }
    if (value == 0 || value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(value);
}

namespace {

constexpr std::string_view kDefaultSshUser = "bbs";

// "ws://host/path" of a WebSocket connection: whether it is wss, the host and the path ("/" at least).
struct WebSocketParts {
    bool secure = false;
    std::string_view host;
    std::string_view path = "/";
};
std::optional<WebSocketParts> splitWebSocket(std::string_view address) {
    WebSocketParts p;
    if (startsWithIgnoringCase(address, "wss://")) {
        p.secure = true;
        address.remove_prefix(6);
    } else if (startsWithIgnoringCase(address, "ws://")) {
        address.remove_prefix(5);
    } else {
        return std::nullopt;
    }
    size_t slash = address.find('/');
    p.host = address.substr(0, slash);
    if (slash != std::string_view::npos) p.path = address.substr(slash);
    if (p.host.empty()) return std::nullopt;
    return p;
}

// A colon marks an IPv6 host here. Looking for it first also means front() never meets an empty
// view.
std::string bracketed(std::string_view host) {
    if (host.find(':') != std::string_view::npos && host.front() != '[') return "[" + std::string(host) + "]";
    return std::string(host);
}

// The telnet form.
std::string addressText(std::string_view address, std::string_view port) {
    // "::1" with port "2323" becomes "[::1]:2323"; without the brackets splitHostPort would cut at
    // the first colon.
    std::string text;
    if (address.find(':') != std::string_view::npos && address.front() != '[') {
        text += '[';
        text += address;
        text += ']';
    } else {
        text.assign(address);
    }
    if (!port.empty() && port != "23") {
        text += ':';
        text += port;
    }
    return text;
}

} // namespace

std::optional<Endpoint> makeEndpoint(TransportKind kind, std::string_view address, std::string_view port) {
    std::optional<uint16_t> number = parsePort(port);
    if (!number) return std::nullopt;
    Endpoint e;
    e.kind = kind;
    e.port = *number;
    if (kind == TransportKind::Ssh) {
        // Must cut at the same "@" as parseAddress, the last one: "a@b@host" gives user "a@b" and
        // host "host".
        const size_t at = address.rfind('@');
        if (at != std::string_view::npos) {
            e.user.assign(address.substr(0, at));
            address.remove_prefix(at + 1);
        }
        if (e.user.empty()) e.user = kDefaultSshUser;
    } else if (kind == TransportKind::WebSocket) {
        std::optional<WebSocketParts> p = splitWebSocket(address);
        if (!p) return std::nullopt;
        // Only the host goes on to the empty check and bracket removal below, which all kinds
        // share.
        address = p->host;
        e.path.assign(p->path);
        e.options.emplace_back("secure", p->secure ? "1" : "0");
    }
    if (address.empty()) return std::nullopt;
    e.host.assign(withoutBrackets(address));
    return e;
}

KindAddress parseAddress(std::string_view text) {
    KindAddress k;
    if (startsWithIgnoringCase(text, "ssh://")) {
        text.remove_prefix(6);
        k.hadScheme = true;
        k.kind = TransportKind::Ssh;
        std::string user;
        // The user ends at the last "@" before the host (a user name may hold one).
        const size_t at = text.rfind('@');
        if (at != std::string_view::npos) {
            user.assign(text.substr(0, at));
            text.remove_prefix(at + 1);
        }
        if (user.empty()) user = kDefaultSshUser;
        while (!text.empty() && text.back() == '/') text.remove_suffix(1);
        // splitHostPort's default is telnet's; SSH's is 22.
        const size_t close = !text.empty() && text.front() == '[' ? text.find(']') : std::string_view::npos;
        // Colons inside brackets belong to the host, so a port is looked for only after the "]":
        // "[::1]" gets 22, while "[::1]:2222" keeps 2222.
        const std::string_view afterHost = close == std::string_view::npos ? text : text.substr(close + 1);
        const bool hasPort = afterHost.find_first_of(": ") != std::string_view::npos;
        HostPortText hp = splitHostPort(text);
        k.address = user + "@" + bracketed(hp.host);
        k.port = hasPort ? hp.port : std::string("22");
        return k;
    }
    if (startsWithIgnoringCase(text, "ws://") || startsWithIgnoringCase(text, "wss://")) {
        const bool secure = startsWithIgnoringCase(text, "wss://");
        text.remove_prefix(secure ? 6 : 5);
        k.hadScheme = true;
        k.kind = TransportKind::WebSocket;
        const size_t slash = text.find('/');
        std::string_view authority = text.substr(0, slash);
        std::string_view path = slash == std::string_view::npos ? std::string_view("/") : text.substr(slash);
        std::string host;
        std::string port = secure ? "443" : "80";
        if (!authority.empty() && authority.front() == '[') {
            const size_t close = authority.find(']');
            host.assign(authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1));
            if (close != std::string_view::npos && close + 1 < authority.size() &&
                authority[close + 1] == ':')
                port.assign(authority.substr(close + 2));
        } else {
            const size_t colon = authority.find(':');
            host.assign(authority.substr(0, colon));
            if (colon != std::string_view::npos) port.assign(authority.substr(colon + 1));
        }
        // KindAddress has no field for wss, so the scheme stays in the address, where
        // splitWebSocket finds it again.
        k.address = std::string(secure ? "wss://" : "ws://") + host + std::string(path);
        k.port = port;
        return k;
    }
    SchemeSplit split = splitScheme(text);
    HostPortText hp = splitHostPort(split.rest);
    k.hadScheme = split.hadScheme;
    k.address = std::move(hp.host);
    k.port = std::move(hp.port);
    return k;
}

std::string formatAddress(TransportKind kind, std::string_view address, std::string_view port) {
    if (kind == TransportKind::Ssh) {
        std::string text = "ssh://";
        const size_t at = address.rfind('@');
        // An address without "@" still gets a user written, the same one makeEndpoint would
        // choose.
        std::string_view user = at == std::string_view::npos ? kDefaultSshUser : address.substr(0, at);
        std::string_view host = at == std::string_view::npos ? address : address.substr(at + 1);
        text += user;
        text += '@';
        text += bracketed(host);
        if (!port.empty() && port != "22") {
            text += ':';
            text += port;
        }
        return text;
    }
    if (kind == TransportKind::WebSocket) {
        std::optional<WebSocketParts> p = splitWebSocket(address);
        // Without a ws scheme or a host the address comes back unchanged and the port is left out.
        if (!p) return std::string(address);
        std::string text = p->secure ? "wss://" : "ws://";
        text += p->host;
        // The default depends on the scheme: 443 is dropped after wss but written after ws, where
        // reading the text back would otherwise give 80.
        if (!port.empty() && port != (p->secure ? "443" : "80")) {
            text += ':';
            text += port;
        }
        text += p->path;
        return text;
    }
    return addressText(address, port);
}

SchemeSplit splitScheme(std::string_view text) {
    SchemeSplit s;
    for (std::string_view prefix : {std::string_view("telnet:"), std::string_view("bbs:")}) {
        if (!startsWithIgnoringCase(text, prefix)) continue;
        text.remove_prefix(prefix.size());
        while (!text.empty() && text.front() == '/') text.remove_prefix(1);
        s.hadScheme = true;
        // At most one prefix goes: "telnet:bbs:x" leaves "bbs:x".
        break;
    }
    s.rest = text;
    return s;
}

HostPortText splitHostPort(std::string_view address) {
    if (!address.empty() && address.back() == '/') address.remove_suffix(1);
    HostPortText a;
    // "[" host "]", then the end, or ":" or a space and the port.
    if (!address.empty() && address.front() == '[') {
        const size_t close = address.find(']');
        if (close != std::string_view::npos) {
            const std::string_view after = address.substr(close + 1);
            // Other text after the "]" means this is not the bracketed form, and the plain rule
            // below splits it.
            if (after.empty() || after.front() == ':' || after.front() == ' ') {
                a.host.assign(address.substr(1, close - 1));
                // A separator with nothing after it gives an empty port, not 23, and parsePort
                // refuses that.
                a.port.assign(after.empty() ? std::string_view("23") : after.substr(1));
                return a;
            }
        }
    }
    size_t sep = address.find(':');
    if (sep == std::string_view::npos) sep = address.find(' ');
    if (sep == std::string_view::npos) {
        a.host.assign(address);
        a.port = "23";
    } else {
        a.host.assign(address.substr(0, sep));
        a.port.assign(address.substr(sep + 1));
    }
    return a;
}

AddressFields addressFields(std::string_view text) {
    const KindAddress k = parseAddress(text);
    AddressFields f;
    f.port = k.port;
    f.address = formatAddress(k.kind, k.address, ""); // no port: the kind's default is left out
    return f;
}

std::string addressFromFields(std::string_view address, std::string_view port) {
    std::string typed(address);
    // "::1" typed alone is a host, not host ":" and port ":1".
    if (typed.find("//") == std::string::npos && typed.find('[') == std::string::npos &&
        std::count(typed.begin(), typed.end(), ':') >= 2)
        typed = "[" + typed + "]";
    // Parsing first takes the address field's own port off, so the port field replaces it instead
    // of adding a second: "host:2000" with port "23" gives "host", as formatAddress drops telnet's
    // default.
    KindAddress k = parseAddress(typed);
    if (!port.empty()) k.port.assign(port);
    return formatAddress(k);
}

} // namespace velmo
