// The ANSI editor's commands: new (cmd::NewDocument), open (cmd::OpenDocument), save (cmd::SaveDocument),
// save as (cmd::SaveDocumentAs), clear (cmd::ClearDocument), insert or replace (cmd::InsertMode) and the
// document menu (cmd::DocumentMenu), and the ANSI-file opener of the open request. File contents stay Big5
// bytes; file names are the system's (UTF-8) and a document's address holds one.
#pragma once

#include <QString>

namespace velmo {

class MainFrame;
struct TermConnection;

// True when `command` is one of these; it runs only when `run`.
bool runDocumentCommand(MainFrame& frame, int command, bool run);

// Opens the file as a new document tab; false (and no tab) when it cannot be read.
bool loadAnsiFile(MainFrame& frame, const QString& path);
// Writes the document to `path` (crash-safe: a temporary file renamed over the old one). A failure is
// shown in a message box; false then.
bool saveDocumentTo(MainFrame& frame, TermConnection& c, const QString& path, bool dropBlankEnd);
void saveCurrentDocument(MainFrame& frame);
void saveCurrentDocumentAs(MainFrame& frame);
void openDocuments(MainFrame& frame);

// The text of the question asked before a modified document is closed.
QString unsavedDocumentQuestion();

} // namespace velmo
