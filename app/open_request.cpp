#include "app/open_request.h"

#include "platform/qt_text.h"
#include "term/endpoint.h"

#include <QFileInfo>

namespace velmo {

SchemeStripped stripScheme(std::string_view text) {
    const SchemeSplit split = splitScheme(text);
    return {split.hadScheme, split.rest};
}

OpenAddress splitOpenAddress(std::string_view address) {
    HostPortText a = splitHostPort(address);
    return {std::move(a.host), std::move(a.port)};
}

bool namesRegularFile(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QString handOverText(const QString& commandLine) {
    if (!namesRegularFile(commandLine) || QFileInfo(commandLine).isAbsolute()) return commandLine;
    return QFileInfo(commandLine).absoluteFilePath();
}

void performOpenRequest(const QString& text, OpenSource source, const OpenRequestActions& actions) {
    const std::string bytes = qStringToBig5(text);
    const SchemeStripped s = stripScheme(bytes);
    const KindAddress k = parseKindAddress(bytes);
    std::string host = k.address, port = k.port;
    if (k.kind == TransportKind::Telnet) {
        const OpenAddress a = splitOpenAddress(s.rest);
        host = a.host;
        port = a.port;
    }
    if (source == OpenSource::Host) {
        // A host's screen may name any host and port: the user sees where it goes and says yes first.
        const std::string shown = k.kind == TransportKind::Telnet ? "telnet://" + addressText(host, port)
                                                                  : kindAddressText(k.kind, host, port);
        if (!actions.confirmFromHost || !actions.confirmFromHost(big5ToQString(shown))) return;
    }
    if (actions.addToAddressList) actions.addToAddressList(text);
    if (!s.hadScheme && source == OpenSource::Local && actions.openAnsiFile && namesRegularFile(text) &&
        actions.openAnsiFile(text))
        return;
    if (actions.openAddress) actions.openAddress(host, port, k.kind);
    if (actions.bringToTop) actions.bringToTop();
}

} // namespace velmo
