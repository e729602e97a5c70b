// The clipboard and the X11 primary selection as this program uses them: Big5 text goes out as Unicode
// for other programs (LF line ends) and, byte for byte, under a private type that pasting back into
// this program prefers (an ESC inside a two-byte character has no Unicode form). A rectangular block
// is marked by a second private type, so the mark disappears when another program takes over. A third
// names the code table of the bytes: pasting into a connection with another table takes the Unicode text.
#pragma once

#include "common/big5_codec.h"

#include <QClipboard>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

inline constexpr char kBig5MimeType[] = "application/x-velmo-big5";
inline constexpr char kBlockMimeType[] = "application/x-velmo-block";
inline constexpr char kTableMimeType[] = "application/x-velmo-table"; // "Big5" or "Big5-UAO"

// False when the text is empty or the platform has no such clipboard (no primary selection).
bool setClipboardText(std::string_view big5, bool block, const Big5Table& table = cp950Table(),
                      QClipboard::Mode mode = QClipboard::Clipboard);

// Gives up the clipboard: other programs then paste nothing from it.
void clearClipboard(QClipboard::Mode mode = QClipboard::Clipboard);

struct ClipboardText {
    std::string bytes;  // Big5, CR LF line ends
    bool block = false; // this program put a block selection there
};
// Nothing when the platform has no such clipboard; an empty text when it holds no text.
std::optional<ClipboardText> getClipboardText(const Big5Table& table = cp950Table(),
                                              QClipboard::Mode mode = QClipboard::Clipboard);

// ESC "[" digits and ";" "m" somewhere in the text: pasted with sendColoredText.
bool hasColorSequence(std::string_view text);

} // namespace velmo
