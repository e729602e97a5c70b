/*
 * Carries typed, pasted and coloured text to its destination: the interpreter when the connection
 * is a document, the transport otherwise. The paste functions convert or adapt their text and hand
 * it to sendText, which applies wrapping and line ends and passes the bytes to sendData. A
 * document has no byte count to report, so 0 means success there, while on a transport a send of 0
 * bytes ends the paste with -1.
 */
#include "term/sender.h"

#include "sites/keymap.h"
#include "sites/options.h"
#include "term/interpreter.h"

#include <algorithm>

namespace velmo {
namespace {

constexpr uint16_t kEnterKey = 13;
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kEscBracket = "\x1b[";

// `from` must not be empty, or the search would stop at the same place forever. Inserted text is
// not searched again, so `to` may itself contain `from`.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
        out.append(text, start, at - start);
        out.append(to);
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

// Length of the word token at `i`: a run of plain bytes with the one space after it, or a Big5 pair.
size_t tokenLength(std::string_view text, size_t i) {
    // The first byte is taken whatever it is, so a token is at least one byte long and wrapText
    // always advances. "ab cd" gives 3 at index 0, and a lead byte at the very end of the text
    // gives 1 instead of 2.
    const auto b = static_cast<uint8_t>(text[i]);
    if (b >= 0x7F) return std::min<size_t>(2, text.size() - i);
    if (b == 0) return 1;
    size_t j = i + 1;
    while (j < text.size()) {
        const auto n = static_cast<uint8_t>(text[j]);
        if (n == 0 || n == '\r' || n == ' ' || n >= 0x80) break;
        ++j;
    }
    if (j < text.size() && text[j] == ' ') ++j;
    return j - i;
}

// A rectangular block keeps its left edge: every piece starts at the column the paste started at.
void sendBlockToDocument(TermConnection& c, std::string_view text) {
    ScreenBuffer& b = c.screen;
    const int column = b.cursorX;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t cr = text.find('\r', start);
        const size_t end = cr == std::string_view::npos ? text.size() : cr;
        sendData(c, text.substr(start, end - start));
        if (cr == std::string_view::npos) break;
        // Sending the piece may have moved the cursor, so the column is put back before the next
        // piece starts.
        b.cursorX = column;
        if (b.cursorY >= b.scrollbackLines - 1) {
            // A full document cannot grow: the rest goes onto its last line.
            if (growDocument(c)) ++b.cursorY;
            scrollView(c, 1);
        } else {
            ++b.cursorY;
        }
        updateCaret(c);
        // For "ab\r\ncd" the CR is at 2 and the next piece starts at 4. A CR as the last byte puts
        // start past the end, which stops the loop before substr could throw.
        start = cr + 2; // the LF expected after the CR
    }
}

} // namespace

// The idle counter restarts even when nothing can be sent. A transport may take fewer bytes than
// offered, so callers must look at the result and send the rest.
size_t sendData(TermConnection& c, const uint8_t* data, size_t size) {
    c.idleCounter = 0;
    if (c.isDocument()) {
        if (size) interpret(c, data, data + size, RunSource::Document);
        return 0;
    }
    if (!c.transport || size == 0) return 0;
    return c.transport->send(data, size);
}

void echoLocally(TermConnection& c, const uint8_t* data, size_t size) {
    if (size) interpret(c, data, data + size, RunSource::LocalEcho);
}

// Other modifier bits are masked off before the lookup, so they cannot keep a Shift or Ctrl
// mapping of Enter from being found.
std::string enterText(const TermConnection& c, uint8_t shiftCtrl) {
    const uint8_t held = shiftCtrl & (kModShift | kModCtrl);
    if (auto mapped = findKeyMapping(c.keyMap, kEnterKey, held)) return std::string(*mapped);
    return "\r";
}

TextSendOptions textSendOptions(const AppOptions& options, bool blockPaste, uint8_t shiftCtrl) {
    TextSendOptions o;
    o.wrap = options.defaultSite.pasteWrapEnabled != 0;
    // Capped before the cast: 0xFFFFFFFF would otherwise turn into -1, and wrapText would then
    // break after every token.
    o.wrapColumn = static_cast<int>(std::min<uint32_t>(options.defaultSite.pasteWrapColumn, 0x7FFFFFFF));
    o.documentColumns = usableAnsiEditorColumns(options);
    o.blockPaste = blockPaste;
    o.shiftCtrl = shiftCtrl;
    return o;
}

// Only CR LF restarts the count, and a token's trailing space counts towards its width. With
// column 5, "ab cd ef" breaks before "cd " because 3 + 3 exceeds 5, then keeps "ef" because 3 + 2
// does not, giving "ab " and "cd ef".
std::string wrapText(std::string_view text, int column, std::string_view lineBreak) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    int64_t counter = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, 2) == kCrLf) {
            out.append(lineBreak);
            counter = 0;
            i += 2;
            continue;
        }
        const size_t length = tokenLength(text, i);
        // A line never starts with a break of its own, so an over-long word stays on one line.
        if (counter > 0 && counter + static_cast<int64_t>(length) > column) {
            out.append(lineBreak);
            counter = 0;
        }
        out.append(text.substr(i, length));
        counter += static_cast<int64_t>(length);
        i += length;
    }
    return out;
}

std::string withCrLfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // Looks back in the input, not the output, so "\n\n" becomes two full CR LF pairs while an
        // existing pair stays as it is. A lone CR passes unchanged.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

ptrdiff_t sendText(TermConnection& c, std::string_view text, const TextSendOptions& options) {
    const std::string enter = enterText(c, options.shiftCtrl);
    if (c.isDocument()) {
        if (options.blockPaste) {
            sendBlockToDocument(c, text);
        } else if (options.wrap && text.find(kEscBracket) == std::string_view::npos) {
            // Wrapping counts every byte as a column, which would be wrong for escape sequences,
            // so text holding ESC [ takes the unwrapped branch.
            sendData(c, wrapText(text, options.documentColumns, kCrLf));
        } else {
            sendData(c, text);
        }
        return 0;
    }
    std::string out;
    if (options.wrap) {
        out = wrapText(text, options.wrapColumn, enter);
    } else {
        out.assign(text);
        // Wrapping already swaps each CR LF for the Enter text; without it the swap happens here.
        replaceAll(out, kCrLf, enter);
    }
    size_t sent = 0;
    while (sent < out.size()) {
        const size_t n = sendData(c, reinterpret_cast<const uint8_t*>(out.data()) + sent, out.size() - sent);
        // Earlier rounds may already have gone out, so -1 does not mean that nothing was sent.
        if (n == 0) return -1;
        sent += n;
    }
    // Counts the bytes after line ends were replaced and breaks added, so it can differ from the
    // length of `text`.
    return static_cast<ptrdiff_t>(sent);
}

// The conversion comes first because wrapping measures Big5 bytes, two to a character pair.
ptrdiff_t sendPastedText(TermConnection& c, std::u32string_view text, const TextSendOptions& options) {
    return sendText(c, unicodeToBig5(text, connectionTable(c)), options);
}

// Never wrapped, since a break could land inside the colour codes' text and their bytes would
// count as columns.
ptrdiff_t sendColoredText(TermConnection& c, std::string_view text, const TextSendOptions& options) {
    TextSendOptions unwrapped = options;
    unwrapped.wrap = false;
    const std::string& replacement = c.settings.escReplacement;
    if (c.isDocument() || replacement.empty()) return sendText(c, text, unwrapped);
    std::string replaced(text);
    // The bracket is put back after the replacement, so with "^" as the replacement ESC [1m is
    // sent as ^[1m.
    replaceAll(replaced, kEscBracket, replacement + "[");
    return sendText(c, replaced, unwrapped);
}

} // namespace velmo
