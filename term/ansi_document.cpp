/*
 * Lets a terminal connection serve as an editable document. Loading feeds the file's bytes through
 * sendData, and saving selects the lines and exports the selection as ANSI text. Clearing and
 * colouring work directly on the screen buffer. They all share the connection's cursor, selection
 * and modified flag, so saving and clearing also drop the user's selection.
 */
#include "term/ansi_document.h"

#include "common/big5_codec.h"
#include "term/ansi_export.h"
#include "term/connection_list.h"
#include "term/interpreter.h"
#include "term/selection.h"
#include "term/sender.h"

#include <algorithm>

namespace velmo {

bool hasFileName(const TermConnection& c) {
    return c.isDocument() && !c.address.empty() && c.address != kUnsavedDocumentAddress;
}

TermConnection* newDocument(ConnectionList& list, std::string address, std::string big5Name) {
    if (big5Name.empty()) big5Name = utf8ToBig5(kNewDocumentName);
    return openConnection(list, std::move(address), std::move(big5Name), std::string(), std::string());
}

std::string withCarriageReturns(std::string_view bytes) {
    std::string out(bytes);
    // Looks back in `bytes`, not in `out`, which is already changed: a double line feed becomes
    // two carriage returns, while in `out` the second would appear to follow a CR and stay. A CR
    // LF pair is left alone.
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out[i] = '\r';
    return out;
}

void loadDocumentBytes(TermConnection& c, std::string_view fileBytes) {
    const std::string text = withCarriageReturns(fileBytes);
    sendData(c, text);
    ScreenBuffer& b = c.screen;
    b.viewTop = 0;
    b.cursorX = 0;
    b.cursorY = 0;
    updateCaret(c);
    // Cleared after the data has gone in, so a freshly loaded document counts as unchanged.
    c.modified = false;
}

std::string documentSaveText(TermConnection& c, bool dropBlankEnd) {
    const ScreenBuffer& b = c.screen;
    int last = b.scrollbackLines - 1;
    if (dropBlankEnd)
        while (last > 0 && isBlankLine(b, last)) --last;
    // ansiText works on the connection's selection, so one is laid over full lines from the top to
    // `last`, with block mode off.
    c.blockSelect = 0;
    c.selStartX = 0;
    c.selStartY = 0;
    c.selEndX = b.columns;
    c.selEndY = last;
    std::string text = ansiText(c);
    clearSelection(c);
    return text;
}

void clearDocument(TermConnection& c) {
    if (!c.isDocument()) return;
    ScreenBuffer& b = c.screen;
    // The cursor goes home and the selection is dropped before the resize, as both could name rows
    // that the new buffer lacks.
    b.cursorX = 0;
    b.cursorY = 0;
    updateCaret(c);
    clearSelection(c);
    // The document keeps its rows (which may exceed a connection's limit), so the buffer is resized here.
    resizeBuffer(b, std::max(kClearedDocumentLines, b.rows), b.columns, b.rows);
    c.settings.scrollbackLines = b.scrollbackLines;
    for (int i = 0; i < b.scrollbackLines; ++i) clearLine(b, i);
    // Single dirty marks are not needed, since invalidateAll below covers everything.
    forgetDirtyLines(b);
    b.viewTop = 0;
    c.modified = true;
    screenEvents(c).bufferResized(c);
    updateCaret(c);
    screenEvents(c).invalidateAll(c);
}

void toggleInsertMode(TermConnection& c) {
    if (c.isDocument()) c.screen.insertMode = !c.screen.insertMode;
}

uint8_t colourBarAttribute(int foreground, int background, bool blink) {
    // Foreground 12 on background 1 gives 4 with kAttrBright, plus 0x10. A foreground of 20 is
    // clamped to 15, while a background of 9 is masked to 1.
    const int fg = std::clamp(foreground, 0, 15);
    const int foregroundBits = fg >= 8 ? ((fg - 8) | kAttrBright) : fg;
    return static_cast<uint8_t>(((background & 7) << 4) | foregroundBits | (blink ? kAttrBlink : 0));
}

bool applyColourToDocument(TermConnection& c, ColourPart part, uint8_t barAttr) {
    if (!c.isDocument()) return false;
    ScreenBuffer& b = c.screen;
    // Set even without a selection, in which case this is the only effect and the result is still
    // true.
    b.attr = barAttr;
    const OrderedSelection s = normaliseSelection(c);
    if (s.empty) return true;
    uint8_t keep = 0; // the bits a cell keeps
    switch (part) {
    case ColourPart::Foreground:
        keep = static_cast<uint8_t>(kAttrBackgroundMask | kAttrBlink);
        break;
    case ColourPart::Background:
        keep = static_cast<uint8_t>(~kAttrBackgroundMask);
        break;
    case ColourPart::Blink:
        keep = static_cast<uint8_t>(~kAttrBlink);
        break;
    }
    // The bits not kept come from the bar: for Foreground a cell keeps its background and blink
    // and takes the bar's colour and brightness.
    const uint8_t take = static_cast<uint8_t>(barAttr & ~keep);
    const int first = std::max(s.startY, 0), last = std::min(s.endY, b.scrollbackLines - 1);
    for (int y = first; y <= last; ++y) {
        const ColumnRange r = selectedColumns(s, y, b.columns);
        if (r.begin >= r.end) continue;
        uint8_t* attrs = b.line(y).attrs();
        for (int x = r.begin; x < r.end; ++x) attrs[x] = static_cast<uint8_t>((attrs[x] & keep) | take);
        markDirty(b, y, r.begin);
        // The range's end is exclusive, so its last cell is r.end - 1.
        markDirty(b, y, r.end - 1);
    }
    refreshAfterRun(c);
    return true;
}

} // namespace velmo
