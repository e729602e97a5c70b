// The host output both terminal engines of the throughput benchmark are fed, as Big5 bytes.
#pragma once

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

} // namespace velmo::bench
