// The view's commands by number: what the frame's viewCommand slot runs. Selection, clipboard and the
// commands that open the selection as an address so far; a command not listed is not the view's.
#pragma once

namespace velmo {

class TermView;

// True when `command` is one of the view's; it runs only when `run`.
bool runViewCommand(TermView& view, int command, bool run);

} // namespace velmo
