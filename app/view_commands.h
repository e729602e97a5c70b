// The view's commands: selection, clipboard, opening the selection as an address, the font, the cursor
// and backspace keys and smooth drawing. A command not listed is not the view's.
#pragma once

namespace velmo {

class TermView;

// True when `command` is one of the view's; it runs only when `run`.
bool runViewCommand(TermView& view, int command, bool run);

} // namespace velmo
