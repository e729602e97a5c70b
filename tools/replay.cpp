// velmo-replay: feeds byte streams to a live telnet connection as its transport would deliver them (the
// protocol stage, the interpreter with its refresh step and line marking, the automatic-reply scan), then
// prints the screen. Used for regression fixtures and throughput measurements of that whole path.
#include "common/big5_codec.h"
#include "sites/file_io.h"
#include "term/handfed_network.h"
#include "term/interpreter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace velmo;

// The defaults print the screen once. A repeat above 0 switches to measuring, and then attrs and
// sent have no effect.
struct Options {
    int columns = 80, rows = 24, scrollback = 72;
    bool autoWrap = false, raw = false, attrs = false, sent = false;
    long repeat = 0;
    std::string terminalType = "VT100";
    TextEncoding encoding = TextEncoding::Big5; // how the printed rows are decoded
    std::vector<std::string> files;
};

int usage() {
    std::fprintf(stderr, "usage: velmo-replay [--columns C] [--rows R] [--scrollback N] [--autowrap] "
                         "[--terminal-type T] [--encoding big5|uao] [--raw] [--attrs] [--sent] [--repeat K] "
                         "FILE...\n");
    return 2;
}

// Accepts whole decimal numbers from 1 to 1000000000. The upper limit fits an int, so the cast in
// main's number loses nothing. Zero, trailing characters and empty text are refused, and out is
// then left alone.
bool parseNumber(const char* text, long& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v <= 0 || v > 1000000000) return false;
    out = v;
    return true;
}

void feed(HandFedNetwork& network, TermConnection& c, const std::string& data, bool raw) {
    if (!raw) {
        deliver(network, data);
        return;
    }
    uint8_t buffer[kReceiveBufferSize]; // as a transport's receive buffer
    for (size_t at = 0; at < data.size(); at += kReceiveBufferSize) {
        size_t n = std::min(kReceiveBufferSize, data.size() - at);
        std::memcpy(buffer, data.data() + at, n);
        const uint8_t* p = buffer;
        const uint8_t* end = buffer + n;
        while (p < end) {
            p = interpret(c, p, end);
            // For the bytes 'A' 0xFF 'B' the interpreter returns at the 0xFF, the step passes it,
            // and the next call starts at 'B'. Without the step the loop would be called on the
            // same byte again and not get past it.
            if (p < end) ++p; // no telnet layer to take the 0xFF
        }
    }
}

// Two lower-case digits for the low eight bits: 0x4b gives "4b". Higher bits are ignored.
std::string hex2(unsigned v) {
    static const char digits[] = "0123456789abcdef";
    return {digits[(v >> 4) & 15], digits[v & 15]};
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto number = [&](int& out) {
            long v;
            // i moves on only when there is a value to read, so argv is not read past its end.
            if (i + 1 >= argc || !parseNumber(argv[++i], v)) return false;
            out = static_cast<int>(v);
            return true;
        };
        if (a == "--columns") {
            if (!number(o.columns)) return usage();
        } else if (a == "--rows") {
            if (!number(o.rows)) return usage();
        } else if (a == "--scrollback") {
            if (!number(o.scrollback)) return usage();
        } else if (a == "--repeat") {
            if (i + 1 >= argc || !parseNumber(argv[++i], o.repeat)) return usage();
        } else if (a == "--terminal-type") {
            if (i + 1 >= argc) return usage();
            o.terminalType = argv[++i];
        } else if (a == "--encoding") {
            if (i + 1 >= argc) return usage();
            const std::string name = argv[++i];
            if (name == "big5")
                o.encoding = TextEncoding::Big5;
            else if (name == "uao")
                o.encoding = TextEncoding::Big5Uao;
            else
                return usage();
        } else if (a == "--autowrap") {
            o.autoWrap = true;
        } else if (a == "--raw") {
            o.raw = true;
        } else if (a == "--attrs") {
            o.attrs = true;
        } else if (a == "--sent") {
            o.sent = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "--") {
            return usage();
        } else {
            o.files.push_back(a);
        }
    }
    if (o.files.empty()) return usage();

    std::vector<std::string> inputs;
    for (const std::string& path : o.files) {
        // All inputs are read before the session starts, which also keeps disk time out of the
        // measurement.
        std::optional<std::string> data = readWholeFile(path, size_t(1) << 30);
        if (!data) {
            std::fprintf(stderr, "velmo-replay: cannot read %s\n", path.c_str());
            return 2;
        }
        inputs.push_back(std::move(*data));
    }

    AppOptions options;
    applyResetOptions(options);
    SiteSettings& site = options.defaultSite;
    // The settings are 16 bits wide. Without the limit, 70000 columns would wrap around to 4464
    // instead of becoming 65535.
    site.columns = static_cast<uint16_t>(std::min(o.columns, 65535));
    site.rows = static_cast<uint16_t>(std::min(o.rows, 65535));
    site.scrollbackLines = o.scrollback;
    site.autoWrap = o.autoWrap ? 1 : 0;
    site.terminalType = o.terminalType;
    site.encoding = o.encoding;
    // The session is built from the options, so the site settings above have to be complete by
    // now.
    HandFedSession session(options);
    HandFedNetwork& network = session.network;
    LiveConnection* live = openHandFedConnection(session.list);
    if (!live) {
        std::fprintf(stderr, "velmo-replay: the connection did not open\n");
        return 2;
    }
    TermConnection& c = *live;

    if (o.repeat > 0) {
        // The measuring run returns without printing what was sent, so there is no use in keeping
        // it.
        network.keepSent = false;
        size_t total = 0;
        auto start = std::chrono::steady_clock::now();
        for (long k = 0; k < o.repeat; ++k) {
            for (const std::string& data : inputs) {
                feed(network, c, data, o.raw);
                total += data.size();
            }
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A megabyte is 1000000 bytes here: 50000000 bytes in 0.5 seconds give 100.0. A run too
        // short for the clock gives 0 instead of a division by zero.
        double mbps = seconds > 0 ? static_cast<double>(total) / 1e6 / seconds : 0.0;
        std::printf("bytes: %zu seconds: %.6f MB/s: %.1f\n", total, seconds, mbps);
        return 0;
    }

    for (const std::string& data : inputs) feed(network, c, data, o.raw);

    const ScreenBuffer& b = c.screen;
    std::string out;
    for (int r = 0; r < b.rows; ++r) {
        // Rows count from firstScreenLine, so the scrollback before it is not printed.
        LineRef l = b.line(b.firstScreenLine + r);
        // Trailing blanks are cut only while they have the default attribute. "ab" and 78 plain
        // spaces leave 2 columns, but a coloured space at index 9 keeps the first 10.
        int end = b.columns;
        while (end > 0 && l.chars()[end - 1] == ' ' && l.attrs()[end - 1] == kDefaultAttr) --end;
        out +=
            big5ToUtf8(std::string_view(reinterpret_cast<const char*>(l.chars()), static_cast<size_t>(end)),
                       connectionTable(c));
        out += '\n';
    }
    if (o.attrs) {
        for (int r = 0; r < b.rows; ++r) {
            LineRef l = b.line(b.firstScreenLine + r);
            // Nothing is trimmed here, so 80 columns always give 160 digits and a digit pair's
            // place tells its column.
            for (int x = 0; x < b.columns; ++x) out += hex2(l.attrs()[x]);
            out += '\n';
        }
    }
    if (o.sent) {
        // The bytes follow in hex after spaces, so 0xFF 0xFB prints as "sent: ff fb". With nothing
        // sent the label stands alone.
        out += "sent:";
        for (unsigned char ch : network.sent) out += " " + hex2(ch);
        out += '\n';
    }
    // cursorY counts buffer lines. With firstScreenLine at 72, a cursorY of 75 prints as row 3,
    // counted from 0.
    out +=
        "cursor: " + std::to_string(b.cursorX) + " " + std::to_string(b.cursorY - b.firstScreenLine) + "\n";
    // Written with its length, so a zero byte in the text would not end the output early.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
