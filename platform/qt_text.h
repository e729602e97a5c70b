// Big5 bytes <-> QString for widgets, through the one codec. Program texts (menus, names, file
// formats) use CP950; a host's text passes its connection's table (term/term_connection.h).
#pragma once

#include "common/big5_codec.h"

#include <QList>
#include <QString>
#include <string>
#include <string_view>

namespace velmo {

inline QString big5ToQString(std::string_view bytes, const Big5Table& table = cp950Table()) {
    std::u32string u = big5ToUnicode(bytes, table);
    return QString::fromUcs4(u.data(), static_cast<qsizetype>(u.size()));
}

inline std::u32string qStringToUnicode(const QString& text) {
    QList<uint> u = text.toUcs4();
    return std::u32string(u.begin(), u.end());
}

inline std::string qStringToBig5(const QString& text, const Big5Table& table = cp950Table()) {
    return unicodeToBig5(qStringToUnicode(text), table);
}

// A tooltip that shows `text` as it is. Qt takes a tooltip that looks like markup for markup, so a
// name from a file or a host could otherwise draw what it likes.
inline QString plainToolTip(const QString& text) {
    if (text.isEmpty()) return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// File names on disk are UTF-8; Big5 names (sites, key maps) convert at this boundary.
inline std::string big5ToFileName(std::string_view bytes) {
    return big5ToUtf8(bytes);
}

} // namespace velmo
