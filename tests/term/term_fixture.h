// A connection with a small screen, a transport that records what is sent and an events sink that
// records what the window side is asked to do. Feed bytes in, then read cells, attributes, cursor and
// replies back.
#pragma once

#include "term/connection_list.h"
#include "term/interpreter.h"
#include "term/telnet.h"
#include "term/term_connection.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo::test {

struct RecordingTransport : Transport {
    std::string sent;
    size_t send(const uint8_t* data, size_t size) override {
        sent.append(reinterpret_cast<const char*>(data), size);
        return size;
    }
};

struct RecordingEvents : ScreenEvents {
    struct Caret {
        int column, row;
        bool visible;
        bool operator==(const Caret&) const = default;
    };
    struct Cells {
        int row, first, last;
        bool operator==(const Cells&) const = default;
    };

    bool current = true;
    std::function<bool(const uint8_t*, int)> linkDetector; // none: no links
    std::vector<Caret> carets;
    std::vector<Cells> invalidated;
    int invalidateAllCount = 0, updateNowCount = 0, hideCount = 0, showCount = 0;
    int bells = 0, viewScrolledCount = 0, resizedCount = 0;

    bool isCurrent(const TermConnection&) const override { return current; }
    void placeCaret(TermConnection&, int column, int row, bool visible) override {
        carets.push_back({column, row, visible});
    }
    void hideCaret(TermConnection&) override { ++hideCount; }
    void showCaret(TermConnection&) override { ++showCount; }
    bool lineHasLink(const uint8_t* chars, int columns) override {
        return linkDetector && linkDetector(chars, columns);
    }
    void invalidateCells(TermConnection&, int row, int first, int last) override {
        invalidated.push_back({row, first, last});
    }
    void invalidateAll(TermConnection&) override { ++invalidateAllCount; }
    void updateNow(TermConnection&) override { ++updateNowCount; }
    void bufferResized(TermConnection&) override { ++resizedCount; }
    void viewScrolled(TermConnection&) override { ++viewScrolledCount; }
    void bell(TermConnection&) override { ++bells; }
};

struct Geometry {
    int columns = 80;
    int rows = 24;
    int scrollbackLines = 72;
    bool document = false;
};

struct TermFixture {
    TermConnection c;
    RecordingTransport transport;
    RecordingEvents events;

    explicit TermFixture(Geometry g = {}) {
        enterState(c, g.document ? ConnectionState::Document : ConnectionState::Connected);
        c.settings.columns = static_cast<uint16_t>(g.columns);
        c.settings.rows = static_cast<uint16_t>(g.rows);
        c.settings.scrollbackLines = g.scrollbackLines;
        ScreenBuffer& b = c.screen;
        b.columns = g.columns;
        b.rows = g.rows;
        b.scrollbackLines = g.scrollbackLines;
        b.documentMode = g.document;
        allocateBuffer(b);
        c.settings.scrollbackLines = b.scrollbackLines; // as raised to the row count
        c.events = &events;
        c.transport = &transport;
    }

    ScreenBuffer& screen() { return c.screen; }

    // As received from the host: through the telnet layer, one call per piece.
    void receive(std::string_view bytes) {
        std::vector<uint8_t> copy(bytes.begin(), bytes.end());
        processReceivedChunk(c, copy.data(), copy.size());
    }
    void receive(std::initializer_list<std::string_view> pieces) {
        for (std::string_view p : pieces) receive(p);
    }
    // Straight into the interpreter, as local echo or a document's sendData does.
    void interpretBytes(std::string_view bytes, RunSource source) {
        auto p = reinterpret_cast<const uint8_t*>(bytes.data());
        interpret(c, p, p + bytes.size(), source);
    }

    // Buffer line of a screen row (0-based), or the document line itself in document mode.
    int lineOfRow(int row) const { return c.screen.firstScreenLine + row; }
    // Characters of a buffer line, trailing spaces removed.
    std::string lineText(int index) const {
        LineRef l = c.screen.line(index);
        std::string s(reinterpret_cast<const char*>(l.chars()), static_cast<size_t>(c.screen.columns));
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    std::string rowText(int row) const { return lineText(lineOfRow(row)); }
    uint8_t attrAt(int column, int row) const { return c.screen.line(lineOfRow(row)).attrs()[column]; }
    uint8_t charAt(int column, int row) const { return c.screen.line(lineOfRow(row)).chars()[column]; }
    // Cursor as (column, screen row).
    int cursorRow() const { return c.screen.cursorY - c.screen.firstScreenLine; }
    int cursorColumn() const { return c.screen.cursorX; }

    // Writes text into a buffer line directly (test set-up, no interpreter involved).
    void putLine(int index, std::string_view text, uint8_t attr = kDefaultAttr) {
        LineRef l = c.screen.line(index);
        size_t n = std::min(text.size(), static_cast<size_t>(c.screen.columns));
        std::memcpy(l.chars(), text.data(), n);
        std::memset(l.attrs(), attr, n);
    }
    void putRow(int row, std::string_view text, uint8_t attr = kDefaultAttr) {
        putLine(lineOfRow(row), text, attr);
    }

    std::string takeSent() { return std::exchange(transport.sent, {}); }
};

// Bytes written as hexadecimal pairs ("FF FB 18"), for readable expectations of telnet replies.
inline std::string hexBytes(std::string_view hex) {
    std::string out;
    int digits = 0, value = 0;
    for (char ch : hex) {
        int v = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                         : -1;
        if (v < 0) continue;
        value = value * 16 + v;
        if (++digits == 2) {
            out += static_cast<char>(value);
            digits = value = 0;
        }
    }
    return out;
}

} // namespace velmo::test
