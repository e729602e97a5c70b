#include "term/endpoint.h"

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
    if (text.empty() || text.size() > 5) return std::nullopt;
    uint32_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(ch - '0');
    }
    if (value == 0 || value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::optional<Endpoint> makeEndpoint(TransportKind kind, std::string_view address, std::string_view port) {
    std::optional<uint16_t> number = parsePort(port);
    if (!number) return std::nullopt;
    Endpoint e;
    e.kind = kind;
    e.host.assign(withoutBrackets(address));
    e.port = *number;
    return e;
}

SchemeSplit splitScheme(std::string_view text) {
    SchemeSplit s;
    for (std::string_view prefix : {std::string_view("telnet:"), std::string_view("bbs:")}) {
        if (!startsWithIgnoringCase(text, prefix)) continue;
        text.remove_prefix(prefix.size());
        while (!text.empty() && text.front() == '/') text.remove_prefix(1);
        s.hadScheme = true;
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
            if (after.empty() || after.front() == ':' || after.front() == ' ') {
                a.host.assign(address.substr(1, close - 1));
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

std::string addressText(std::string_view address, std::string_view port) {
    std::string text;
    if (address.find(':') != std::string_view::npos && address.front() != '[') {
        text += '[';
        text += address;
        text += ']';
    } else {
        text.assign(address);
    }
    if (port != "23") {
        text += ':';
        text += port;
    }
    return text;
}

} // namespace velmo
