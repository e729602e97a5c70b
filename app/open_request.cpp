#include "app/open_request.h"

#include "platform/qt_text.h"
#include "term/endpoint.h"

#include <QFileInfo>
#include <QUrl>

namespace velmo {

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
    // Launchers hand files over as file: URIs. One is a file or nothing: never a host named "file".
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QString path = QUrl(text).toLocalFile();
        if (source != OpenSource::Local || !actions.openAnsiFile || !namesRegularFile(path)) return;
        if (actions.addToAddressList) actions.addToAddressList(path);
        actions.openAnsiFile(path);
        return;
    }
    const KindAddress k = parseAddress(qStringToBig5(text));
    if (source == OpenSource::Host) {
        // A host's screen may name any host and port: the user sees where it goes and says yes first.
        std::string shown = formatAddress(k);
        if (k.kind == TransportKind::Telnet) shown = "telnet://" + shown;
        if (!actions.confirmFromHost || !actions.confirmFromHost(big5ToQString(shown))) return;
    }
    const bool maybeFile =
        !k.hadScheme && source == OpenSource::Local && actions.openAnsiFile && namesRegularFile(text);
    // An address is remembered in its one written form, however it was typed.
    if (actions.addToAddressList)
        actions.addToAddressList(maybeFile ? text : big5ToQString(formatAddress(k)));
    if (maybeFile && actions.openAnsiFile(text)) return;
    if (actions.openAddress) actions.openAddress(k.address, k.port, k.kind);
    if (actions.bringToTop) actions.bringToTop();
}

} // namespace velmo
