/*
 * Puts Big5 text on the clipboard in several forms at once and picks the best one when reading
 * back. Writing and reading both go through clipboardFor(), and tableName() supplies the mark that
 * decides whether the raw bytes may be used.
 */
#include "view/clipboard.h"

#include <QGuiApplication>
#include <QMimeData>

namespace velmo {
namespace {

QClipboard* clipboardFor(QClipboard::Mode mode) {
    QClipboard* board = QGuiApplication::clipboard();
    if (!board) return nullptr;
    if (mode == QClipboard::Selection && !board->supportsSelection()) return nullptr;
    return board;
}

QString unicodeText(std::string_view big5, const Big5Table& table) {
    const std::u32string u = big5ToUnicode(big5, table);
    QString text = QString::fromUcs4(u.data(), static_cast<qsizetype>(u.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string big5Text(QString text, const Big5Table& table) {
    // Existing CR LF pairs are reduced first; otherwise the next step would turn them into CR CR
    // LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QList<uint> u = text.toUcs4();
    return unicodeToBig5(std::u32string(u.begin(), u.end()), table);
}

QByteArray tableName(const Big5Table& table) {
    // Tables are told apart by address, so a copy of the UAO table would be named "Big5".
    return &table == &uaoTable() ? QByteArray("Big5-UAO") : QByteArray("Big5");
}

} // namespace

bool setClipboardText(std::string_view big5, bool block, const Big5Table& table, QClipboard::Mode mode) {
    if (big5.empty()) return false;
    QClipboard* board = clipboardFor(mode);
    if (!board) return false;
    auto* data = new QMimeData;
    data->setText(unicodeText(big5, table));
    data->setData(kBig5MimeType, QByteArray(big5.data(), static_cast<qsizetype>(big5.size())));
    data->setData(kTableMimeType, tableName(table));
    if (block) data->setData(kBlockMimeType, QByteArray("1"));
    // The clipboard takes ownership of data here, so it is not deleted in this function.
    board->setMimeData(data, mode);
    return true;
}

void clearClipboard(QClipboard::Mode mode) {
    if (QClipboard* board = clipboardFor(mode)) board->clear(mode);
}

std::optional<ClipboardText> getClipboardText(const Big5Table& table, QClipboard::Mode mode) {
    QClipboard* board = clipboardFor(mode);
    if (!board) return std::nullopt;
    ClipboardText out;
    const QMimeData* data = board->mimeData(mode);
    if (!data) return out;
    out.block = data->hasFormat(kBlockMimeType); // only this program's copies carry it
    // Bytes of another table would be other characters here.
    const bool sameTable = !data->hasFormat(kTableMimeType) || data->data(kTableMimeType) == tableName(table);
    // Bytes of another table are still taken when there is no Unicode text to fall back on.
    if (data->hasFormat(kBig5MimeType) && (sameTable || !data->hasText())) {
        const QByteArray bytes = data->data(kBig5MimeType);
        out.bytes.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        return out;
    }
    if (data->hasText()) out.bytes = big5Text(data->text(), table);
    return out;
}

// From each ESC "[" it skips digits and semicolons and looks at what follows. "ESC[1;31m" stops at
// "m" and matches; "ESC[2J" stops at "J" and the search goes on. A sequence cut off by the end of
// the text does not match.
bool hasColorSequence(std::string_view text) {
    for (size_t at = text.find("\x1b["); at != std::string_view::npos; at = text.find("\x1b[", at + 1)) {
        size_t i = at + 2;
        while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) ++i;
        if (i < text.size() && text[i] == 'm') return true;
    }
    return false;
}

} // namespace velmo
