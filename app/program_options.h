// The options of the command line, read before anything needs a display: --help and --version answer
// on standard output, an option the program does not know is an error (exit status 2), and Qt's own
// options ("-platform offscreen", "-style", ...) are left for QApplication. Everything else is the
// address or file to open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

enum class ProgramAction { Run, Help, Version, Error };

struct ProgramOptions {
    ProgramAction action = ProgramAction::Run;
    std::string error; // one line, for Error
};

// args without the program name.
ProgramOptions parseProgramOptions(const std::vector<std::string_view>& args);

std::string helpText(std::string_view program); // several lines, ending with a line end
std::string versionText();                      // one line
inline constexpr int kUsageErrorStatus = 2;

} // namespace velmo
