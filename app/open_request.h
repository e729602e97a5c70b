// The open request: one text (a command-line argument, a hand-over from a second start, an address typed
// or chosen in the address bar, a link from a host) turned into an opened ANSI file or a new connection.
#pragma once

#include "term/endpoint.h"

#include <QString>
#include <functional>
#include <string>
#include <string_view>

namespace velmo {

// Whether the text is ever tried as a file: never for text that came from a host.
enum class OpenSource : uint8_t { Local, Host };

// What an open request does, supplied by the frame.
struct OpenRequestActions {
    std::function<void(const QString& text)> addToAddressList;
    // Opens the file in a new editor tab; false when it is no ANSI file the opener takes.
    std::function<bool(const QString& path)> openAnsiFile;
    // openConnection(host, host, port, "") with Big5 host and port, of the address's kind (the host is
    // the connection's address form, term/endpoint.h parseAddress).
    std::function<void(const std::string& host, const std::string& port, TransportKind kind)> openAddress;
    std::function<void()> bringToTop;
    // Asked before a request from a host's screen opens anything, with the address it would open;
    // without it such a request opens nothing.
    std::function<bool(const QString& address)> confirmFromHost;
};

// True when the text names an existing regular file (folders, devices and missing paths are not).
bool namesRegularFile(const QString& path);
// The command line a second start hands over: a relative path of an existing file becomes absolute, since
// the running instance resolves paths against its own working folder. Anything else stays as it is.
QString handOverText(const QString& commandLine);

// A file: URI (as launchers pass files) opens the file it names, and nothing when it names none.
void performOpenRequest(const QString& text, OpenSource source, const OpenRequestActions& actions);

} // namespace velmo
