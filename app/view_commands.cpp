// The view's command table, looked up by the frame's view handler.
#include "app/view_commands.h"

#include "app/command_ids.h"
#include "view/term_view.h"

namespace velmo {
namespace {

// A plain function pointer is enough for `run` because the lambdas below capture nothing; one with
// a capture would not convert to it, so whatever an entry needs has to come through the view
// argument.
struct ViewCommand {
    int id;
    void (*run)(TermView& view);
};

// The four open-selection entries share one method and differ only in the OpenSelectionAs value
// they pass. An id should appear once: the search stops at its first match, so a second entry
// would never run.
constexpr ViewCommand kViewCommands[] = {
    {cmd::Copy, [](TermView& v) { v.copySelection(); }},
    {cmd::CopyAnsi, [](TermView& v) { v.copySelectionWithColours(); }},
    {cmd::Paste, [](TermView& v) { v.paste(); }},
    {cmd::CopyPaste, [](TermView& v) { v.copyThenPaste(); }},
    {cmd::SelectScreen, [](TermView& v) { v.selectScreen(); }},
    {cmd::SelectBuffer, [](TermView& v) { v.selectBuffer(); }},
    {cmd::SendTextFile, [](TermView& v) { v.sendTextFile(); }},
    {cmd::OpenSelection, [](TermView& v) { v.openSelection(OpenSelectionAs::Text); }},
    {cmd::OpenSelectionHttp, [](TermView& v) { v.openSelection(OpenSelectionAs::Http); }},
    {cmd::OpenSelectionBbs, [](TermView& v) { v.openSelection(OpenSelectionAs::Address); }},
    {cmd::OpenSelectionFtp, [](TermView& v) { v.openSelection(OpenSelectionAs::Ftp); }},
    {cmd::Font, [](TermView& v) { v.chooseFont(); }},
    {cmd::CursorLeft, [](TermView& v) { v.sendCursorLeft(); }},
    {cmd::CursorRight, [](TermView& v) { v.sendCursorRight(); }},
    {cmd::Backspace, [](TermView& v) { v.sendMappedBackspace(); }},
    {cmd::SmoothDrawing, [](TermView& v) { v.toggleSmoothDrawing(); }}, // its check mark is the frame's
};

} // namespace

bool runViewCommand(TermView& view, int command, bool run) {
    for (const ViewCommand& c : kViewCommands) {
        if (c.id != command) continue;
        // With `run` false the view is left untouched, yet cmd::Copy, for example, still gives
        // true.
        if (run) c.run(view);
        return true;
    }
    return false;
}

} // namespace velmo
