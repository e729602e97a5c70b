#include "app/view_commands.h"

#include "app/command_ids.h"
#include "view/term_view.h"

#include <functional>

namespace velmo {
namespace {

std::function<void()> viewAction(TermView& v, int command) {
    switch (command) {
    case cmd::Copy:
        return [&v] { v.copySelection(); };
    case cmd::CopyAnsi:
        return [&v] { v.copySelectionWithColours(); };
    case cmd::Paste:
        return [&v] { v.paste(); };
    case cmd::CopyPaste:
        return [&v] { v.copyThenPaste(); };
    case cmd::SelectScreen:
        return [&v] { v.selectScreen(); };
    case cmd::SelectBuffer:
        return [&v] { v.selectBuffer(); };
    case cmd::SendTextFile:
        return [&v] { v.sendTextFile(); };
    case cmd::OpenSelection:
        return [&v] { v.openSelection(OpenSelectionAs::Text); };
    case cmd::OpenSelectionHttp:
        return [&v] { v.openSelection(OpenSelectionAs::Http); };
    case cmd::OpenSelectionBbs:
        return [&v] { v.openSelection(OpenSelectionAs::Address); };
    case cmd::OpenSelectionFtp:
        return [&v] { v.openSelection(OpenSelectionAs::Ftp); };
    default:
        return {};
    }
}

} // namespace

bool runViewCommand(TermView& view, int command, bool run) {
    std::function<void()> action = viewAction(view, command);
    if (!action) return false;
    if (run) action();
    return true;
}

} // namespace velmo
