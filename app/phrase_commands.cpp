/*
 * Sends stored phrases to the current connection, by shortcut key, by command number or from the
 * dialog. Keys are turned into command numbers, so both take the same path through command() to
 * send(). The shortcut table is a copy of the phrase file and has to be rebuilt when that changes.
 */
#include "app/phrase_commands.h"

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "dialogs/phrase_dialog.h"
#include "sites/options.h"
#include "term/connection_list.h"

#include <QPointer>

namespace velmo {

PhraseCommands::PhraseCommands(MainFrame& frame) : QObject(&frame), frame_(frame) {
    setObjectName(QStringLiteral("phraseCommands"));
    rebuild();
}

void PhraseCommands::rebuild() {
    shortcuts_ = buildPhraseShortcuts(readPhraseFile(frame_.paths().configDir + kPhraseFileName));
}

bool PhraseCommands::accelerator(uint8_t modifiers, uint16_t key, bool run) {
    const int k = findPhraseShortcut(shortcuts_, modifiers, key);
    if (k < 0) return false;
    if (run) command(cmd::PhrasesFirst + k, true);
    return true;
}

// With `run` false this only tells whether the command exists. With three shortcuts, 6003 is index
// 2 and accepted, while 6004 is index 3 and refused.
bool PhraseCommands::command(int command, bool run) {
    if (command == cmd::Phrases) {
        if (run) runDialog();
        return true;
    }
    if (command < cmd::PhrasesFirst || command > cmd::PhrasesLast) return false;
    const size_t k = static_cast<size_t>(command - cmd::PhrasesFirst);
    if (k >= shortcuts_.size()) return false;
    if (run) {
        const PhraseShortcut s = shortcuts_[k]; // sending may run a nested loop that rebuilds the table
        send(s.text, s.flags);
    }
    return true;
}

// Does nothing without a current connection or with an empty text.
void PhraseCommands::send(const std::string& text, uint8_t flags) {
    TermConnection* c = frame_.connections().currentConnection;
    if (!c || text.empty()) return;
    sendPhrase(*c, text, flags, textSendOptions(frame_.options(), false, frame_.shiftCtrlState()));
}

void PhraseCommands::runDialog() {
    // exec() runs an event loop in which the frame may be destroyed, and this object is its child,
    // so no member may be touched afterwards until the pointer is checked.
    QPointer<MainFrame> alive(&frame_);
    CPhraseDlg dialog(frame_.paths().configDir + kPhraseFileName, frame_.options().phraseDialogPlacement,
                      &frame_);
    dialog.exec();
    if (!alive) return;
    if (const std::optional<Phrase>& chosen = dialog.chosen()) send(chosen->text, phraseFlags(chosen->word));
    if (dialog.changed()) rebuild();
}

} // namespace velmo
