// The host output both terminal engines of the throughput benchmark are fed, as Big5 bytes.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace velmo::bench {

inline constexpr char kBig5Sample[] =
    "\xa4\xb5\xa4\xd1\xae\xf0\xad\xd4\xab\xdc\xa6\x6e\xa1\x41\xa7\xda\xad"
    "\xcc\xa5\x68\xa4\xbd\xb6\xe9\xb4\xb2\xa8\x42\xa1\x43"; // 今天氣候很好，我們去公園散步。

// Lines of Chinese text ending in CR LF: the screen scrolls all the time.
inline std::string scrollingText() {
    std::string s;
    while (s.size() < (1u << 20)) {
        for (int k = 0; k < 2; ++k) s += kBig5Sample;
        s += " line " + std::to_string(s.size() % 997) + "\r\n";
    }
    return s;
}

// Cursor positioning and a colour change before every double-width block.
inline std::string ansiArt() {
    std::string s;
    int n = 0;
    while (s.size() < (1u << 20)) {
        for (int row = 1; row <= 24; ++row) {
            s += "\x1b[" + std::to_string(row) + ";1H";
            for (int col = 0; col < 39; ++col, ++n) {
                s += "\x1b[" + std::to_string(n % 2) + ";" + std::to_string(30 + n % 8) + ";" +
                     std::to_string(40 + (n / 8) % 8) + "m";
                s += "\xa1\xbd"; // a full block, two cells
            }
        }
    }
    return s;
}

// Whole pages: erase, home, 24 coloured lines.
inline std::string pageRepaints() {
    std::string s;
    while (s.size() < (1u << 20)) {
        s += "\x1b[2J\x1b[H";
        for (int row = 0; row < 24; ++row) {
            s += "\x1b[1;33m[" + std::to_string(row) + "]\x1b[m ";
            for (int k = 0; k < 2; ++k) s += kBig5Sample;
            s += "\r\n";
        }
    }
    return s;
}

inline constexpr int kBenchColumns = 80;
inline constexpr int kBenchRows = 24;

// The streams below are drawn from a fixed seed, so that every run (and both engines) gets the same
// bytes; nothing in them repeats on a short period the way the streams above do.
struct StreamRandom {
    std::mt19937 engine;
    explicit StreamRandom(uint32_t seed) : engine(seed) {}
    int below(int n) { return static_cast<int>(engine() % static_cast<uint32_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool oneIn(int n) { return below(n) == 0; }
};

// A character of the frequent-character range of Big5 (A440 .. C67E), all of it defined.
inline void appendHanzi(std::string& s, StreamRandom& r) {
    const int lead = r.between(0xA4, 0xC5);
    const int trail = r.oneIn(2) ? r.between(0x40, 0x7E) : r.between(0xA1, 0xFE);
    s += static_cast<char>(lead);
    s += static_cast<char>(trail);
}

// An SGR with a random mix of reset, bold, blink, foreground and background, in the orders hosts write.
inline void appendVariedSgr(std::string& s, StreamRandom& r) {
    std::string p;
    auto piece = [&](int n) {
        if (!p.empty()) p += ';';
        p += std::to_string(n);
    };
    if (r.oneIn(3)) piece(0);
    if (r.oneIn(2)) piece(1);
    if (r.oneIn(5)) piece(5);
    if (!r.oneIn(4)) piece(30 + r.below(8));
    if (r.oneIn(2)) piece(40 + r.below(8));
    s += "\x1b[" + p + "m";
}

// SGR-dense art: every row placed by cursor addressing, the colour changing every 1 to 6 characters,
// one double-byte character in ten split by a colour change between its two bytes.
inline std::string variedArt() {
    StreamRandom r(20240611);
    std::string s;
    while (s.size() < (1u << 20)) {
        for (int row = 1; row <= kBenchRows; ++row) {
            s += "\x1b[" + std::to_string(row) + ";1H";
            int column = 0;
            while (column < kBenchColumns) {
                appendVariedSgr(s, r);
                for (int n = r.between(1, 6); n > 0 && column < kBenchColumns; --n) {
                    if (column + 2 > kBenchColumns || r.oneIn(5)) {
                        s += " ";
                        column += 1;
                        continue;
                    }
                    const std::string::size_type at = s.size();
                    appendHanzi(s, r);
                    if (r.oneIn(10)) {
                        const char trail = s[at + 1];
                        s.resize(at + 1);
                        appendVariedSgr(s, r);
                        s += trail;
                    }
                    column += 2;
                }
            }
        }
    }
    return s;
}

// Pages of 23 lines after ESC[2J: a coloured heading, text in a few colour runs, CR LF.
inline std::string colouredPages() {
    StreamRandom r(7771);
    std::string s;
    while (s.size() < (1u << 20)) {
        s += "\x1b[2J\x1b[1;1H";
        for (int row = 0; row < kBenchRows - 1; ++row) {
            s += "\x1b[1;3" + std::to_string(r.between(1, 7)) + "m" + std::to_string(row + 1) + ".\x1b[m ";
            int column = 4;
            for (int run = r.between(1, 4); run > 0; --run) {
                s += "\x1b[" + std::to_string(30 + r.below(8)) + "m";
                for (int n = r.between(4, 16); n > 0 && column + 2 <= 76; --n, column += 2) appendHanzi(s, r);
                if (column < 76) {
                    s += ' ';
                    ++column;
                }
            }
            s += "\x1b[m\r\n";
        }
    }
    return s;
}

// Menus: many short coloured runs, "[K] label" items placed by cursor addressing, a reversed bar.
inline std::string colouredMenus() {
    StreamRandom r(4242);
    std::string s;
    while (s.size() < (1u << 20)) {
        s += "\x1b[H\x1b[J\x1b[1;44;37m";
        for (int n = 0; n < 20; ++n) appendHanzi(s, r);
        s += "\x1b[K\x1b[m\r\n";
        for (int row = 3; row <= 21; ++row) {
            s += "\x1b[" + std::to_string(row) + ";" + std::to_string(r.between(1, 12)) + "H";
            for (int item = r.between(2, 4); item > 0; --item) {
                s += "\x1b[1;36m[\x1b[33m";
                s += static_cast<char>('A' + r.below(26));
                s += "\x1b[36m]\x1b[0;37m ";
                for (int n = r.between(2, 5); n > 0; --n) appendHanzi(s, r);
                s += "\x1b[m  ";
            }
        }
        s += "\x1b[23;1H\x1b[7m";
        for (int n = 0; n < 30; ++n) appendHanzi(s, r);
        s += "\x1b[m\x1b[24;1H";
    }
    return s;
}

// Nothing but control sequences and control bytes: cursor moves, colours, erases, saved cursors.
inline std::string controlsOnly() {
    StreamRandom r(99);
    std::string s;
    while (s.size() < (1u << 20)) {
        switch (r.below(12)) {
        case 0:
        case 1:
            s += "\x1b[" + std::to_string(r.between(1, kBenchRows)) + ";" +
                 std::to_string(r.between(1, kBenchColumns)) + "H";
            break;
        case 2:
        case 3:
        case 4:
            appendVariedSgr(s, r);
            break;
        case 5:
            s += "\x1b[" + std::to_string(r.between(1, 9)) + "ABCD"[r.below(4)];
            break;
        case 6:
            s += "\x1b[" + std::string(r.oneIn(2) ? "" : "1") + "K";
            break;
        case 7:
            s += r.oneIn(8) ? "\x1b[2J" : "\x1b[K";
            break;
        case 8:
            s += r.oneIn(2) ? "\x1b[s" : "\x1b[u";
            break;
        case 9:
            s += r.oneIn(2) ? "\x1b"
                              "7"
                            : "\x1b"
                              "8";
            break;
        case 10:
            s += "\r\n";
            break;
        default:
            s += r.oneIn(2) ? "\b" : "\t";
            break;
        }
    }
    return s;
}

// Every stream by the name its benchmarks carry.
struct NamedStream {
    const char* name;
    std::string (*make)();
};
inline constexpr NamedStream kStreams[] = {
    {"ScrollingBig5Text", scrollingText}, {"AnsiArt", ansiArt},
    {"PageRepaints", pageRepaints},       {"VariedArt", variedArt},
    {"ColouredPages", colouredPages},     {"ColouredMenus", colouredMenus},
    {"ControlsOnly", controlsOnly},
};

} // namespace velmo::bench
