// Implements app/program_options.h.
#include "app/program_options.h"

#include <algorithm>
#include <iterator>

namespace velmo {

namespace {

// Qt's own command-line options; those of the first list take the next argument as their value.
constexpr std::string_view kQtOptionsWithValue[] = {
    "-platform",
    "-platformpluginpath",
    "-platformtheme",
    "-plugin",
    "-qwindowgeometry",
    "-qwindowtitle",
    "-qwindowicon",
    "-display",
    "-geometry",
    "-style",
    "-stylesheet",
    "-session",
    "-name",
    "-title",
};
// These stand alone, so the argument after them is still examined.
constexpr std::string_view kQtFlags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

// Reduces the argument to the form used in the lists: "--style=fusion" becomes "-style=fusion",
// then "-style". The lists therefore hold single-dash names without values.
bool listed(std::string_view arg, const std::string_view* begin, const std::string_view* end) {
    // Qt takes its options with one dash or two.
    if (arg.substr(0, 2) == "--") arg.remove_prefix(1);
    const size_t eq = arg.find('=');
    if (eq != std::string_view::npos) arg = arg.substr(0, eq);
    return std::find(begin, end, arg) != end;
}

} // namespace

// Help and version return at once, even after an unknown option. Arguments that are no options are
// passed over here, so the address does not appear in the result.
ProgramOptions parseProgramOptions(const std::vector<std::string_view>& args) {
    ProgramOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--") break; // what follows is the address, even when it starts with "-"
        // A lone "-" is no option and is skipped like an address.
        if (a.size() < 2 || a[0] != '-') continue;
        if (a == "--help" || a == "-h") return {ProgramAction::Help, {}};
        if (a == "--version") return {ProgramAction::Version, {}};
        if (listed(a, std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue))) {
            // In "-style fusion" the value is the next argument and is stepped over, so that a
            // value starting with "-" is not taken for an option; "-style=fusion" holds its own.
            // When the option comes last, the extra step just ends the loop.
            if (a.find('=') == std::string_view::npos) ++i;
            continue;
        }
        if (listed(a, std::begin(kQtFlags), std::end(kQtFlags))) continue;
        // Only the first unknown option is reported, but the scan goes on, so a later --help still
        // wins.
        if (o.action == ProgramAction::Run) {
            o.action = ProgramAction::Error;
            o.error = "velmo: unknown option " + std::string(a) + " (see velmo --help)";
        }
    }
    return o;
}

// An empty program name becomes "velmo"; the name appears in both the usage line and the example.
std::string helpText(std::string_view program) {
    std::string p(program.empty() ? "velmo" : program);
    return "Usage: " + p +
           " [ADDRESS | FILE]\n"
           "A client for Big5 bulletin-board hosts over telnet, SSH and WebSocket.\n"
           "\n"
           "  ADDRESS      host[:port] (telnet, port 23), ssh://[user@]host[:port],\n"
           "               ws://host[:port]/path or wss://host[:port]/path\n"
           "  FILE         an ANSI art file (.ans) to open in the editor\n"
           "  --help       show this text and exit\n"
           "  --version    show the version and exit\n"
           "\n"
           "Without an address the home page sites open; when none do, the site list.\n"
           "Example: " +
           p + " ssh://bbs@ptt.cc\n";
}

// VELMO_VERSION has to be a string literal, as it is joined to its neighbours at compile time; a
// build without it prints the name alone.
std::string versionText() {
#ifdef VELMO_VERSION
    return "Velmo " VELMO_VERSION "\n";
#else
    return "Velmo\n";
#endif
}

} // namespace velmo
