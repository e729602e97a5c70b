// Everything a connection sends goes through sendData; on top of it local echo, pasted text (Enter
// mapping and word wrapping) and colour text for hosts' editors.
#pragma once

#include "term/term_connection.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

struct AppOptions;

// Restarts the idle counter, then hands all bytes to the transport at once and returns how many it
// took: fewer means its queue is full or the stream is gone (the close event ends the connection).
// A document interprets the bytes instead and returns 0.
size_t sendData(TermConnection& c, const uint8_t* data, size_t size);
inline size_t sendData(TermConnection& c, std::string_view bytes) {
    return sendData(c, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The bytes typed, shown on this connection's screen without being sent.
void echoLocally(TermConnection& c, const uint8_t* data, size_t size);

// What a line break of sent text becomes: the key map's Enter entry for `shiftCtrl` (kModShift and kModCtrl
// as held now; entries that need the keypad bit never match), else CR.
std::string enterText(const TermConnection& c, uint8_t shiftCtrl);

// How pasted text is laid out; taken from the program's options, not from the connection's copy.
struct TextSendOptions {
    bool wrap = false;
    int wrapColumn = 78;      // terminal connections (defaultSite.pasteWrapColumn)
    int documentColumns = 80; // documents (ansiEditorColumns)
    bool blockPaste = false;  // the clipboard holds a rectangular block
    uint8_t shiftCtrl = 0;    // the held keys that pick the Enter entry (enterText)
};
TextSendOptions textSendOptions(const AppOptions& options, bool blockPaste, uint8_t shiftCtrl);

// Breaks text into lines of at most `column` columns at word boundaries (a Big5 character counts two);
// CR LF in the text becomes `lineBreak`. A word longer than the column stays whole on its own line.
std::string wrapText(std::string_view text, int column, std::string_view lineBreak);

// A text file's line ends as sendText takes them: a LF without a CR before it becomes CR LF (a file
// written on Linux); CR LF and a lone CR stay as they are.
std::string withCrLfLineEnds(std::string_view text);

// Pasted text, text files and phrases. Returns the bytes sent, or -1 as soon as the transport takes
// less than it was given (the rest is not sent).
ptrdiff_t sendText(TermConnection& c, std::string_view text, const TextSendOptions& options);
// Pasted Unicode text: converted with the connection's table (characters it lacks become "?"), then
// sendText.
ptrdiff_t sendPastedText(TermConnection& c, std::u32string_view text, const TextSendOptions& options);
// Text with ANSI colour sequences for a host's editor: never wrapped, and on a terminal connection each
// ESC [ becomes the site's escReplacement followed by "[".
ptrdiff_t sendColoredText(TermConnection& c, std::string_view text, const TextSendOptions& options);

} // namespace velmo
