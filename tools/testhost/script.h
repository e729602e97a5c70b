// The test host's script: what to do on every accepted connection, parsed from a small line format
// (described in README.md). Plain C++, no Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::testhost {

enum class StepKind : uint8_t {
    Send,      // bytes to the client
    Pause,     // wait, still recording
    Expect,    // wait until the client has sent these bytes
    Close,     // orderly close
    Reset,     // abortive close (RST)
    HalfClose, // end the host's sending side, keep reading
    Stall,     // neither read nor send, for a time or until resumed
};

inline constexpr int kForever = -1;

struct Step {
    StepKind kind = StepKind::Send;
    std::string bytes;    // Send, Expect
    int milliseconds = 0; // Pause, Stall (kForever: until TestHost::resumeStalled)
};

struct Script {
    bool refuse = false; // hold the port without listening: every connection attempt is refused
    std::vector<Step> steps;
};

// Parses a whole script. `baseDir` resolves relative send-file paths. On failure returns false and
// sets `error` to "line N: what".
bool parseScript(std::string_view text, Script& script, std::string& error, const std::string& baseDir = ".");

// The text form of the send and expect arguments: \r \n \t \e \0 \\ and \xHH; every other byte stands
// for itself. False for a dangling or unknown escape.
bool decodeEscapes(std::string_view text, std::string& bytes);
// The reverse, for logs: printable ASCII stays, the rest becomes escapes.
std::string encodeEscapes(std::string_view bytes);

} // namespace velmo::testhost
