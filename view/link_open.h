// Opening a link: a telnet link becomes a tab of this program, an e-mail address goes to the mail
// handler, a link type with a program starts that program with the link as its one argument, and a
// link of a listed scheme goes to the desktop. Nothing passes through a shell; file: links and schemes
// the link types do not list are refused.
#pragma once

#include "sites/options.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <string>
#include <string_view>

namespace velmo {

enum class LinkOpenKind : uint8_t { Refused, OpenRequest, Program, Desktop };

struct LinkOpening {
    LinkOpenKind kind = LinkOpenKind::Refused;
    std::string program; // Program: the link type's program (Big5, a file name)
    std::string target;  // OpenRequest and Program: the link; Desktop: the address handed over
};

// What opening `text` does, decided from the link types alone. No Qt.
LinkOpening planLinkOpening(std::string_view text, const LinkTypeTable& types);

// True for "scheme://..." with a scheme of letters, digits and "+-." that starts with a letter.
bool hasUrlScheme(std::string_view text);

// How links leave the program; empty members use the desktop (QDesktopServices, QProcess).
struct LinkOpeners {
    // The open request of this program, for text that came from the screen (never opened as a file).
    std::function<void(const std::string& text)> openRequest;
    std::function<bool(const QUrl& url)> openUrl;
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
};

// Opens a link as planned. Failures of the desktop are not reported.
void openLink(std::string_view text, const LinkTypeTable& types, const LinkOpeners& openers);

} // namespace velmo
