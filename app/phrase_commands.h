// The quick-send phrase commands: the shortcut table built from configDir + "FUS", the keys that send
// its phrases (tried after the UI file's accelerators), commands 6001-8000 and the dialog (cmd::Phrases). One
// object per main frame, its child.
#pragma once

#include "term/phrases.h"

#include <QObject>

#include <vector>

namespace velmo {

class MainFrame;

class PhraseCommands : public QObject {
    Q_OBJECT
public:
    explicit PhraseCommands(MainFrame& frame);

    // Reads FUS again; the keys follow the file, not the dialog's unsaved state.
    void rebuild();
    const std::vector<PhraseShortcut>& shortcuts() const { return shortcuts_; }

    // The frame's phraseAccelerator slot: true when the key is a phrase's; it is sent only when `run`.
    bool accelerator(uint8_t modifiers, uint16_t key, bool run);
    // Commands 6001 + k (existing entries only) and cmd::Phrases; true when `command` is one of them.
    bool command(int command, bool run);

private:
    void send(const std::string& text, uint8_t flags);
    void runDialog();

    MainFrame& frame_;
    std::vector<PhraseShortcut> shortcuts_;
};

} // namespace velmo
