// Finding text in a connection's buffer, line by line, as the find dialog asks: matches begin only at
// the start of a character (an ASCII text never matches the trail byte of a double-byte character),
// and letter case is ignored only for single-byte characters. No Qt.
#pragma once

#include "term/screen_buffer.h"

#include <optional>
#include <string_view>
#include <vector>

namespace velmo {

struct BufferSearch {
    std::string_view text; // Big5
    bool down = true;
    bool matchCase = false;
    bool wholeBuffer = false; // else the search stops at firstScreenLine going up
    bool restart = false;     // begin at the end (up) or the top (down) instead of the selection
    // The selection now (normalised): the search goes on after its end (down) or before its start (up).
    int startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
};

struct BufferMatch {
    int line = 0;
    int start = 0; // first byte
    int end = 0;   // after the last byte
};

std::optional<BufferMatch> findInBuffer(const ScreenBuffer& b, const BufferSearch& s);

// Every match in the buffer (screen and scroll-back), oldest line first, left to right, none
// overlapping: what the view highlights while a find is on. `out` is reused.
void findAllInBuffer(const ScreenBuffer& b, std::string_view text, bool matchCase,
                     std::vector<BufferMatch>& out);
// The position in `matches` of the first match at or after (line, column); matches.size() when none.
size_t matchAtOrAfter(const std::vector<BufferMatch>& matches, int line, int column);

// The view's top that shows `line`: the page it falls in (rows per page), within the scroll range.
int viewTopShowing(const ScreenBuffer& b, int line);

} // namespace velmo
