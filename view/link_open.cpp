/*
 * Sorts a link's text into one of four outcomes, then carries that outcome out. The decision works
 * on the Big5 bytes and the link-type table alone; a second step converts to Qt strings and calls
 * the matching opener. The order of the tests is the rule: this program's own addresses, then
 * mail, then a type's program, then listed schemes. Whatever passes none of them keeps the default
 * Refused.
 */
#include "view/link_open.h"

#include "common/big5_codec.h"
#include "term/link_finder.h"

#include <QDesktopServices>
#include <QProcess>

namespace velmo {
namespace {

constexpr std::string_view kSchemeMark = "://";

// Folds only A to Z, so Big5 bytes from 0x80 up must match exactly, whatever the locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
    }
    return true;
}

QString toQString(std::string_view big5) {
    const std::u32string u = big5ToUnicode(big5);
    return QString::fromUcs4(u.data(), static_cast<qsizetype>(u.size()));
}

} // namespace

bool hasUrlScheme(std::string_view text) {
    const size_t mark = text.find(kSchemeMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    const auto first = static_cast<unsigned char>(text[0]);
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
    for (size_t i = 0; i < mark; ++i)
        if (!isSchemeByte(static_cast<uint8_t>(text[i]))) return false;
    return true;
}

LinkOpening planLinkOpening(std::string_view text, const LinkTypeTable& types) {
    LinkOpening plan;
    if (text.empty()) return plan;
    // This program's own addresses become tabs (the frame asks first); never the desktop's, which would
    // hand them back to a new start of this program.
    if (equalsIgnoringCase(text.substr(0, 6), "telnet") || equalsIgnoringCase(text.substr(0, 6), "ssh://")) {
        plan.kind = LinkOpenKind::OpenRequest;
        plan.target = text;
        return plan;
    }
    const int row = linkTypeOf(text, types);
    if (row >= 0 && row == types.mailRow) {
        // Only the address: "?" would carry headers and a body into the mail program.
        plan.kind = LinkOpenKind::Desktop;
        plan.target = "mailto:" + std::string(text.substr(0, text.find('?')));
        return plan;
    }
    // The row is checked at both ends before it indexes the table, since -1 means that no type
    // fits.
    if (row >= 0 && static_cast<size_t>(row) < types.rows.size() && !types.rows[row].program.empty()) {
        plan.kind = LinkOpenKind::Program;
        plan.program = types.rows[row].program;
        plan.target = text;
        return plan;
    }
    if (!hasUrlScheme(text)) return plan;
    const std::string_view scheme = text.substr(0, text.find(kSchemeMark));
    // Tested before the table, so a row that lists "file" cannot send such a link to the desktop.
    if (equalsIgnoringCase(scheme, "file")) return plan;
    for (const LinkType& t : types.rows) {
        if (equalsIgnoringCase(scheme, t.scheme)) {
            plan.kind = LinkOpenKind::Desktop;
            plan.target = text;
            return plan;
        }
    }
    return plan;
}

void openLink(std::string_view text, const LinkTypeTable& types, const LinkOpeners& openers) {
    const LinkOpening plan = planLinkOpening(text, types);
    switch (plan.kind) {
    case LinkOpenKind::Refused:
        return;
    case LinkOpenKind::OpenRequest:
        if (openers.openRequest) openers.openRequest(plan.target);
        return;
    case LinkOpenKind::Program: {
        const QString program = QString::fromStdString(big5ToUtf8(plan.program));
        // A one-element list keeps the link a single argument even when it contains spaces or
        // quotes.
        const QStringList arguments{toQString(plan.target)};
        if (openers.startProgram)
            openers.startProgram(program, arguments);
        else
            QProcess::startDetached(program, arguments);
        return;
    }
    case LinkOpenKind::Desktop: {
        const QUrl url(toQString(plan.target), QUrl::TolerantMode);
        // An address that Qt cannot parse even in tolerant mode is dropped without a message.
        if (!url.isValid()) return;
        if (openers.openUrl)
            openers.openUrl(url);
        else
            QDesktopServices::openUrl(url);
        return;
    }
    }
}

} // namespace velmo
