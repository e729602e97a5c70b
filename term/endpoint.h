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

// Only Telnet has a transport so far; the others name what the endpoint already has room for.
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

// Address text as remembered and shown: host, or host:port when the port is not 23; an IPv6 address is
// bracketed, so that the text splits back into the same host and port.
std::string addressText(std::string_view address, std::string_view port);

} // namespace velmo
