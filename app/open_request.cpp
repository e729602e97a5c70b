#include "app/open_request.h"

#include "platform/qt_text.h"

#include <QFileInfo>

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

} // namespace

SchemeStripped stripScheme(std::string_view text) {
    SchemeStripped s;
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

OpenAddress splitOpenAddress(std::string_view address) {
    if (!address.empty() && address.back() == '/') address.remove_suffix(1);
    size_t sep = address.find(':');
    if (sep == std::string_view::npos) sep = address.find(' ');
    OpenAddress a;
    if (sep == std::string_view::npos) {
        a.host.assign(address);
        a.port = "23";
    } else {
        a.host.assign(address.substr(0, sep));
        a.port.assign(address.substr(sep + 1));
    }
    return a;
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
    const std::string bytes = qStringToBig5(text);
    const SchemeStripped s = stripScheme(bytes);
    if (!s.hadScheme && source == OpenSource::Local && actions.openAnsiFile && namesRegularFile(text) &&
        actions.openAnsiFile(text))
        return;
    const OpenAddress a = splitOpenAddress(s.rest);
    if (actions.openAddress) actions.openAddress(a.host, a.port);
    if (actions.bringToTop) actions.bringToTop();
}

} // namespace velmo
