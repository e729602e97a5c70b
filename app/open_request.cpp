#include "app/open_request.h"

#include "platform/qt_text.h"
#include "term/endpoint.h"

#include <QFileInfo>
#include <QUrl>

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
    if (actions.addToAddressList) actions.addToAddressList(text);
    // Launchers hand files over as file: URIs. One is a file or nothing: never a host named "file".
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QString path = QUrl(text).toLocalFile();
        if (source == OpenSource::Local && actions.openAnsiFile && namesRegularFile(path))
            actions.openAnsiFile(path);
        return;
    }
    const std::string bytes = qStringToBig5(text);
    const SchemeStripped s = stripScheme(bytes);
    if (!s.hadScheme && source == OpenSource::Local && actions.openAnsiFile && namesRegularFile(text) &&
        actions.openAnsiFile(text))
        return;
    const KindAddress k = parseKindAddress(bytes);
    if (k.kind != TransportKind::Telnet) {
        if (actions.openAddress) actions.openAddress(k.address, k.port, k.kind);
    } else {
        const OpenAddress a = splitOpenAddress(s.rest);
        if (actions.openAddress) actions.openAddress(a.host, a.port, TransportKind::Telnet);
    }
    if (actions.bringToTop) actions.bringToTop();
}

} // namespace velmo
