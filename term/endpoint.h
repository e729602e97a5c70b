// Where a connection goes: the kind of transport and what that kind needs (host, port, and room for a
// user name, a path and per-kind options), and the address text the user types turned into one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

enum class TransportKind : uint8_t { Telnet, Ssh, WebSocket };

struct Endpoint {
    TransportKind kind = TransportKind::Telnet;
    std::string host; // a name or a numeric address; an IPv6 address without its brackets
    uint16_t port = 23;
    std::string user;                                         // SSH
    std::string path;                                         // WebSocket
    std::vector<std::pair<std::string, std::string>> options; // per kind, in the order given
};

// The decimal port text as the connection takes it: 1 to 65535, digits only.
std::optional<uint16_t> parsePort(std::string_view text);

// The endpoint of a connection's address and port texts; nothing when the port text is no port. One
// pair of brackets around the address (an IPv6 address) goes.
std::optional<Endpoint> makeEndpoint(TransportKind kind, std::string_view address, std::string_view port);

// Text after a "telnet:" or "bbs:" prefix (letter case ignored) and every "/" right after it; both
// prefixes, "telnet://" included, name the telnet kind, and so does text without a prefix.
struct SchemeSplit {
    bool hadScheme = false;
    TransportKind kind = TransportKind::Telnet;
    std::string_view rest;
};
SchemeSplit splitScheme(std::string_view text);

// Host and port text of an address part: one trailing "/" goes; the separator is the first ":", else the
// first space; without one the port is "23". A bracketed host ("[::1]", "[::1]:23", "[::1] 23") is an
// IPv6 address and comes without its brackets. The port text is not checked.
struct HostPortText {
    std::string host;
    std::string port;
};
HostPortText splitHostPort(std::string_view address);

// The one written form of an address, shown and stored everywhere (address box, tab tooltip, status bar,
// histories, ExitLog, favourites and site lines, the command line): "host[:port]" for telnet (23 left
// out), "ssh://user@host[:port]" (22 left out, user "bbs" when none is given) and "ws://host[:port]/path"
// or "wss://..." (80 and 443 left out, path "/" at least); an IPv6 host in brackets; scheme letters in
// any case, and "telnet:" or "bbs:" before a telnet address.
// A connection keeps what a kind needs beyond host and port in its address text: "user@host" for SSH,
// "ws://host/path" or "wss://host/path" for WebSocket, the bare host for telnet, the port apart;
// makeEndpoint reads that form, parseAddress gives it and formatAddress writes it back out, so that
// parseAddress(formatAddress(k)) is k again.
struct KindAddress {
    bool hadScheme = false; // any scheme, telnet ones included
    TransportKind kind = TransportKind::Telnet;
    std::string address;
    std::string port;
};
KindAddress parseAddress(std::string_view text);
// An empty port (a document) leaves the port out.
std::string formatAddress(TransportKind kind, std::string_view address, std::string_view port);
inline std::string formatAddress(const KindAddress& k) {
    return formatAddress(k.kind, k.address, k.port);
}

// The two fields of the site sheet: the address without its port, and the port. The port field's text
// replaces the port of the address field when it is not empty; an unbracketed IPv6 host is bracketed.
struct AddressFields {
    std::string address;
    std::string port;
};
AddressFields addressFields(std::string_view text);
std::string addressFromFields(std::string_view address, std::string_view port);

} // namespace velmo
