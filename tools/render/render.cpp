// velmo-render: feeds byte streams through one connection as received data would go, shows it in a
// TermView on the offscreen platform and writes the painted client area as a PNG. For looking at
// rendering changes and for picture fixtures.
#include "sites/file_io.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "term/telnet.h"
#include "term/term_connection.h"
#include "view/term_view.h"
#include "view/view_events.h"

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace velmo;

// Reports the full size as sent and drops the bytes, so whatever the connection answers to a
// stream goes nowhere and never looks like a failed send.
struct NullTransport : Transport {
    size_t send(const uint8_t*, size_t size) override { return size; }
};

struct Options {
    int columns = 80, rows = 24, scrollback = 72;
    int width = 0, height = 0; // client size; 0: just the text block
    bool charByChar = false, fontFollows = false, smooth = false, blinkOff = false, autoWrap = false;
    bool caret = false;
    // 0 keeps the font of the reset options. The option itself accepts 4 to 256.
    int fontHeight = 0;
    TextEncoding encoding = TextEncoding::Big5; // the connection's table
    std::vector<int> selection;                 // x0 y0 x1 y1 [block], rows relative to the view
    std::string out;
    std::vector<std::string> files;
};

// Returns the exit code 2, so that main can print the help and leave in one statement.
int usage() {
    std::fprintf(stderr,
                 "usage: velmo-render -o OUT.png [--columns C] [--rows R] [--scrollback N] [--autowrap]\n"
                 "       [--size WxH] [--font-height PX] [--font-follows] [--char-by-char] [--smooth]\n"
                 "       [--blink-off] [--caret] [--select X0,Y0,X1,Y1[,block]] [--encoding big5|uao]\n"
                 "       FILE...\n");
    return 2;
}

// Accepts a whole decimal number between low and high. Empty text and trailing characters such as
// in "80x" are refused, and a number too large for long is clamped by strtol and then fails the
// range check. On failure out keeps its old value.
bool parseInt(const char* text, int& out, int low, int high) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

// Splits at the separator and needs a number from 0 to 100000 in every piece. "640x480" gives 640
// from positions 0 to 2, then start is 4 and the rest gives 480.
bool parseList(const char* text, std::vector<int>& out, char separator) {
    out.clear();
    std::string s = text;
    size_t start = 0;
    // The comparison includes the end of the string, so "1," still has an empty last piece to look
    // at and is refused, as is an empty string.
    while (start <= s.size()) {
        size_t end = s.find(separator, start);
        if (end == std::string::npos) end = s.size();
        int v;
        if (!parseInt(s.substr(start, end - start).c_str(), v, 0, 100000)) return false;
        out.push_back(v);
        start = end + 1;
    }
    return true;
}

// Hands the data over in pieces of at most kReceiveBufferSize bytes. A control sequence or a
// two-byte character can be cut at a piece's end, just as on a real link.
void feed(TermConnection& c, const std::string& data) {
    uint8_t buffer[kReceiveBufferSize]; // as a transport's receive buffer
    for (size_t at = 0; at < data.size(); at += kReceiveBufferSize) {
        size_t n = std::min(kReceiveBufferSize, data.size() - at);
        std::memcpy(buffer, data.data() + at, n);
        processReceivedChunk(c, buffer, n);
    }
}

} // namespace

// Arguments and input files are dealt with first, so a bad call ends before any Qt object exists.
// Then come the options, the view and the connection, the feeding, the selection and the picture.
// Exit code 2 means bad arguments or an unreadable input, 1 a picture that could not be written.
int main(int argc, char** argv) {
    // Qt chooses its platform when QApplication is constructed, so this has to come before that. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        // Takes the option's value and moves i past it. Without a next argument it fails before
        // touching i.
        auto number = [&](int& out, int low, int high) {
            return next && parseInt(argv[++i], out, low, high);
        };
        if (a == "-o") {
            if (!next) return usage();
            o.out = argv[++i];
        } else if (a == "--columns") {
            if (!number(o.columns, 1, 160)) return usage();
        } else if (a == "--rows") {
            if (!number(o.rows, 1, 64)) return usage();
        } else if (a == "--scrollback") {
            if (!number(o.scrollback, 1, 32767)) return usage();
        } else if (a == "--font-height") {
            if (!number(o.fontHeight, 4, 256)) return usage();
        } else if (a == "--size") {
            std::vector<int> v;
            if (!next || !parseList(argv[++i], v, 'x') || v.size() != 2) return usage();
            o.width = v[0];
            o.height = v[1];
        } else if (a == "--select") {
            if (!next || !parseList(argv[++i], o.selection, ',') || o.selection.size() < 4) return usage();
        } else if (a == "--encoding") {
            // A missing name becomes the empty string, which matches neither encoding and ends in
            // the usage text.
            const std::string name = next ? argv[++i] : "";
            if (name == "big5")
                o.encoding = TextEncoding::Big5;
            else if (name == "uao")
                o.encoding = TextEncoding::Big5Uao;
            else
                return usage();
        } else if (a == "--char-by-char") {
            o.charByChar = true;
        } else if (a == "--font-follows") {
            o.fontFollows = true;
        } else if (a == "--smooth") {
            o.smooth = true;
        } else if (a == "--blink-off") {
            o.blinkOff = true;
        } else if (a == "--caret") {
            o.caret = true;
        } else if (a == "--autowrap") {
            o.autoWrap = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return usage();
        } else {
            o.files.push_back(a);
        }
    }
    if (o.out.empty() || o.files.empty()) return usage();

    std::vector<std::string> inputs;
    for (const std::string& path : o.files) {
        std::optional<std::string> data = readWholeFile(path, size_t(1) << 28);
        if (!data) {
            std::fprintf(stderr, "velmo-render: cannot read %s\n", path.c_str());
            return 2;
        }
        inputs.push_back(std::move(*data));
    }

    QApplication app(argc, argv);
    AppOptions options;
    // The reset comes first so that the choices from the command line are laid over it.
    applyResetOptions(options);
    options.fastDrawing = o.charByChar ? 0 : 1;
    options.fontFollowsWindow = o.fontFollows ? 1 : 0;
    options.smoothDrawing = o.smooth ? 1 : 0;
    if (o.fontHeight) options.screenFont.height = -o.fontHeight;

    TermView view(options);
    TermViewEvents events(view);
    // The events and the transport are declared before the connection that points to them, so they
    // are destroyed after it.
    NullTransport transport;
    TermConnection c;
    c.name = "render";
    enterState(c, ConnectionState::Connected);
    c.settings.columns = static_cast<uint16_t>(o.columns);
    c.settings.rows = static_cast<uint16_t>(o.rows);
    c.settings.scrollbackLines = o.scrollback;
    c.settings.autoWrap = o.autoWrap ? 1 : 0;
    c.settings.showScrollbar = 0;
    c.settings.encoding = o.encoding;
    c.events = &events;
    c.transport = &transport;
    allocateConnectionScreen(c);

    const ViewMetrics& m = view.metrics();
    // A size of 0 stands for the text block: 80 columns of 8 pixels make 640.
    const int width = o.width ? o.width : c.screen.columns * m.cellWidth;
    const int height = o.height ? o.height : c.screen.rows * m.cellHeight;
    view.showConnection(&c);
    // The frame takes its width on both sides, so a client width of 640 with a frame of 1 needs a
    // widget of 642.
    view.resize(width + 2 * view.frameWidth(), height + 2 * view.frameWidth());
    view.show();
    // Showing and resizing are handled before any data arrives, so the streams meet a view that
    // already has its final size.
    QApplication::processEvents();
    if (o.caret) view.setFocus();
    QApplication::processEvents();

    for (const std::string& data : inputs) feed(c, data);
    if (o.selection.size() >= 4) {
        c.selStartX = o.selection[0];
        c.selStartY = c.screen.viewTop + o.selection[1];
        c.selEndX = o.selection[2];
        c.selEndY = c.screen.viewTop + o.selection[3];
        // The block flag is a fifth number in the list: 0,0,10,3,1 selects a block, while four
        // numbers or a final 0 select normally.
        c.blockSelect = o.selection.size() > 4 && o.selection[4] ? 1 : 0;
    }
    if (o.blinkOff) view.setBlinkPhase(false);
    QApplication::processEvents();

    const QImage image = view.renderClient();
    if (!image.save(QString::fromStdString(o.out), "PNG")) {
        std::fprintf(stderr, "velmo-render: cannot write %s\n", o.out.c_str());
        return 1;
    }
    std::printf("%dx%d cells %dx%d px, cell %dx%d, margins %d,%d\n", c.screen.columns, c.screen.rows,
                image.width(), image.height(), m.cellWidth, m.cellHeight, m.leftMargin, m.topMargin);
    return 0;
}
