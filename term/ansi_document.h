// ANSI editor documents as plain functions over their connection: creating one, loading a file's bytes
// into it, the text a save writes, clearing, insert mode and recolouring its selection from the colour
// bar. File dialogs and messages are the frame's (app/document_commands.h). No Qt.
#pragma once

#include "term/term_connection.h"

#include <string>
#include <string_view>

namespace velmo {

struct ConnectionList;

// A document's address is the UTF-8 path of its file, or this placeholder until it is first saved.
inline constexpr std::string_view kUnsavedDocumentAddress = "尚未存檔";
// The tab label of a new document (UTF-8; the connection's name holds its Big5 form).
inline constexpr std::string_view kNewDocumentName = "ANSI彩色編輯";
// Clearing leaves this many lines (or the screen's rows, when there are more).
inline constexpr int kClearedDocumentLines = 48;

bool hasFileName(const TermConnection& c);

// Opens and makes current an empty document named `big5Name` with the given address.
TermConnection* newDocument(ConnectionList& list, std::string address = std::string(kUnsavedDocumentAddress),
                            std::string big5Name = std::string());

// Every LF that does not follow a CR becomes CR: the document takes CR as its line end and ignores LF.
std::string withCarriageReturns(std::string_view bytes);
// Feeds a file's bytes to the document as sent text, then puts cursor and view at the top. The document
// counts as unmodified afterwards.
void loadDocumentBytes(TermConnection& c, std::string_view fileBytes);

// The coloured text of the whole buffer as a save writes it: with `dropBlankEnd` the blank lines at the
// end are left out (save), without it every line is written (save as). The selection ends up empty.
std::string documentSaveText(TermConnection& c, bool dropBlankEnd);

// Cursor to the top, max(48, rows) blank lines, columns and rows kept.
void clearDocument(TermConnection& c);
void toggleInsertMode(TermConnection& c);

// What the colour bar changes in the selected cells.
enum class ColourPart : uint8_t { Foreground, Background, Blink };
// The attribute byte of the colour bar's choice: foreground 0-15 (8-15 bright), background 0-7.
uint8_t colourBarAttribute(int foreground, int background, bool blink);
// New text takes `barAttr`; the cells of the normalised selection change only in `part`. False when the
// connection is no document.
bool applyColourToDocument(TermConnection& c, ColourPart part, uint8_t barAttr);

} // namespace velmo
