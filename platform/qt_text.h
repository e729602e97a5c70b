// Big5 bytes <-> QString for widgets, through the one codec.
#pragma once

#include "common/big5_codec.h"

#include <QList>
#include <QString>
#include <string>
#include <string_view>

namespace velmo {

inline QString big5ToQString(std::string_view bytes) {
    std::u32string u = big5ToUnicode(bytes);
    return QString::fromUcs4(u.data(), static_cast<qsizetype>(u.size()));
}

inline std::string qStringToBig5(const QString& text) {
    QList<uint> u = text.toUcs4();
    std::u32string s(u.begin(), u.end());
    return unicodeToBig5(s);
}

// File names on disk are UTF-8; Big5 names (sites, key maps) convert at this boundary.
inline std::string big5ToFileName(std::string_view bytes) {
    return big5ToUtf8(bytes);
}

} // namespace velmo
