/*
 * Turns the text of a script into a list of steps for the test host, and converts between raw
 * bytes and their escaped text form. The parser takes one line at a time, looks its first word up
 * in a table and lets the table say what kind of argument must follow; refuse and send-file are
 * handled before the table. Escapes and files are resolved while parsing, so a Send step already
 * holds the final bytes. The first bad line stops the parse, with its number in the error.
 */
#include "tools/testhost/script.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace velmo::testhost {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "250", "250ms" or "3s"; "forever" only where allowed.
bool parseDuration(std::string_view text, int& milliseconds) {
    int scale = 1;
    // "250ms" loses its last two characters and keeps scale 1; "3s" loses one and gets scale 1000.
    // The ms test must come first, since such a text ends in s as well.
    if (text.size() > 2 && text.substr(text.size() - 2) == "ms") {
        text.remove_suffix(2);
    } else if (text.size() > 1 && text.back() == 's') {
        text.remove_suffix(1);
        scale = 1000;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return false;
    // Caps the result at 24 hours. Testing before the multiplication keeps it from overflowing:
    // with scale 1000 the largest value let through is 86400, which gives 86400000.
    if (value > 24 * 3600 * 1000 / scale) return false;
    milliseconds = value * scale;
    return true;
}

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

struct Command {
    std::string_view name;
    StepKind kind;
    bool takesText;     // an escaped byte string follows
    bool takesDuration; // a duration follows (optional for stall)
};

constexpr Command kCommands[] = {
    {"send", StepKind::Send, true, false},
    {"expect", StepKind::Expect, true, false},
    {"pause", StepKind::Pause, false, true},
    {"stall", StepKind::Stall, false, true},
    {"close", StepKind::Close, false, false},
    {"reset", StepKind::Reset, false, false},
    {"half-close", StepKind::HalfClose, false, false},
};

} // namespace

bool decodeEscapes(std::string_view text, std::string& bytes) {
    bytes.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A Big5 character stays whole: its trail byte may be 0x5C, the escape byte (閱, 許).
        if (static_cast<uint8_t>(c) >= 0x81 && i + 1 < text.size()) {
            bytes += c;
            // The second byte is copied unexamined. A high byte at the very end has no partner and
            // is copied by the plain branch below.
            bytes += text[++i];
            continue;
        }
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
        case 'r':
            bytes += '\r';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'e':
            bytes += '\x1b';
            break;
        case '0':
            bytes += '\0';
            break;
        case '\\':
            bytes += '\\';
            break;
        case 'x': {
            // Both digits must be present, and a missing one counts as invalid. \x1B gives 1 * 16
            // + 11 = 27; i then moves to the last digit, and the loop's own step moves past it.
            int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) return false;
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// Works byte by byte: A4 41 becomes \xA4A, which decodeEscapes turns back into the same two bytes,
// since \x takes exactly two digits.
std::string encodeEscapes(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        switch (b) {
        case '\r':
            text += "\\r";
            continue;
        case '\n':
            text += "\\n";
            continue;
        case '\t':
            text += "\\t";
            continue;
        case 0x1b:
            text += "\\e";
            continue;
        case '\\':
            text += "\\\\";
            continue;
        default:
            break;
        }
        if (b >= 0x20 && b < 0x7f) {
            text += ch;
        } else {
            text += "\\x";
            text += kHex[b >> 4];
            text += kHex[b & 15];
        }
    }
    return text;
}

bool parseScript(std::string_view text, Script& script, std::string& error, const std::string& baseDir) {
    // Old content goes first. After a failure script holds the steps before the bad line, so
    // callers must look at the result.
    script = Script{};
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (!text.empty()) {
        // Blank and comment lines count too, so the number matches a text editor.
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes the rest; adding 1 to npos would wrap to 0, and the
        // loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos || line[start] == '#') continue;
        line.remove_prefix(start);

        size_t space = line.find_first_of(" \t");
        std::string_view name = line.substr(0, space);
        // The argument is everything after the one separator, spaces included.
        std::string_view argument =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        // One trailing space after close passes as no argument, but with two the argument is a
        // space and the line is refused.
        bool hasArgument = space != std::string_view::npos && !argument.empty();

        if (name == "refuse") {
            if (hasArgument) return fail("refuse takes no argument");
            // A flag for the whole script, not a step, so its place among the lines does not
            // matter.
            script.refuse = true;
            continue;
        }
        if (name == "send-file") {
            if (!hasArgument) return fail("send-file needs a path");
            std::string path(argument);
            // front is valid here because hasArgument rules out an empty path.
            if (path.front() != '/') path = baseDir + "/" + path;
            Step step;
            step.kind = StepKind::Send;
            // File bytes go in as they are, without escape decoding.
            if (!readFile(path, step.bytes)) return fail("cannot read " + path);
            script.steps.push_back(std::move(step));
            continue;
        }
        const Command* command = nullptr;
        for (const Command& c : kCommands)
            if (c.name == name) command = &c;
        if (!command) return fail("unknown command \"" + std::string(name) + "\"");

        Step step;
        step.kind = command->kind;
        if (command->takesText) {
            if (!hasArgument) return fail(std::string(name) + " needs bytes");
            if (!decodeEscapes(argument, step.bytes))
                return fail("bad escape in \"" + std::string(argument) + "\"");
        } else if (command->takesDuration) {
            if (!hasArgument) {
                if (command->kind != StepKind::Stall) return fail(std::string(name) + " needs a duration");
                // Only stall may stand without a duration.
                step.milliseconds = kForever;
            } else if (!parseDuration(argument, step.milliseconds)) {
                return fail("bad duration \"" + std::string(argument) + "\"");
            }
        } else if (hasArgument) {
            return fail(std::string(name) + " takes no argument");
        }
        script.steps.push_back(std::move(step));
    }
    return true;
}

} // namespace velmo::testhost
