/*
 * Turns attribute changes into SGR sequences and a selection into coloured Big5 text. ansiText
 * normalises the selection and walks it line by line, keeping in cur the attribute that the output
 * so far has set; sgrDelta gives the sequence from there to the next cell's attribute. cur must
 * follow each sequence written, or later deltas start from a wrong state.
 */
#include "term/ansi_export.h"

#include "term/screen_buffer.h"
#include "term/selection.h"

#include <algorithm>

namespace velmo {
namespace {

constexpr char kReset[] = "\x1b[m";

char digit(int value) {
    return static_cast<char>('0' + (value & 7));
}

} // namespace

std::string sgrDelta(uint8_t from, uint8_t to) {
    if (to == kDefaultAttr) return kReset;
    // Without this an unchanged rendition would come out as a reset.
    if (from == to) return {};
    std::string out = "\x1b[";
    bool fg = (from & kAttrForegroundMask) != (to & kAttrForegroundMask);
    bool bg = (from & kAttrBackgroundMask) != (to & kAttrBackgroundMask);
    bool blink = false;
    const bool toBright = to & kAttrBright, toBlink = to & kAttrBlink;
    const bool brightChanged = (from & kAttrBright) != (to & kAttrBright);
    bool brightWritten = false;
    if (brightChanged && !toBright) {
        // The empty first parameter counts as 0, a reset, so colours and blink must be written
        // again: 9 to 2 gives ESC "[;32;40m".
        out += ';';
        fg = bg = blink = true;
    }
    if ((from & kAttrBlink) != (to & kAttrBlink)) {
        blink = true;
        // Turning blink off needs the same reset, unless bright going off has already written it;
        // a bright that stays on is lost with the reset and is set again.
        if (!toBlink && (!brightChanged || toBright)) {
            out += ';';
            fg = bg = true;
            if (toBright) out += "1;";
            brightWritten = true; // step 6 is passed over
        }
    }
    if (!brightWritten && brightChanged && toBright) out += "1;";
    if (blink && toBlink) out += "5;";
    if (fg) {
        out += '3';
        out += digit(to & kAttrForegroundMask);
        out += ';';
    }
    if (bg) {
        out += '4';
        out += digit((to & kAttrBackgroundMask) >> 4);
        out += ';';
    }
    // The last separator becomes the final byte: 7 to 11 collects "1;33;" and ends as "1;33m".
    if (out.back() == ';')
        out.back() = 'm';
    else
        out += 'm';
    return out;
}

std::string ansiText(TermConnection& c) {
    const OrderedSelection s = normaliseSelection(c);
    if (s.empty) return {};
    const ScreenBuffer& b = c.screen;
    const int columns = std::max(b.columns, 0);
    const int first = std::max(s.startY, 0);
    const int last = std::min({s.endY, b.scrollbackLines - 1, static_cast<int>(b.ring.size()) - 1});
    std::string out = kReset;
    if (first > last) return out;
    uint8_t cur = kDefaultAttr;
    {
        const int x = std::clamp(s.startX, 0, std::max(columns - 1, 0));
        if (columns > 0) cur = b.line(first).attrs()[x];
        if (cur != kDefaultAttr) out += sgrDelta(kDefaultAttr, cur);
    }
    for (int y = first; y <= last; ++y) {
        if (y > first) {
            if (cur != kDefaultAttr) out += kReset;
            out += "\r\n";
            cur = kDefaultAttr;
        }
        const LineRef line = b.line(y);
        const uint8_t* chars = line.chars();
        const uint8_t* attrs = line.attrs();
        const ColumnRange r = selectedColumns(s, y, columns);
        // Trailing blanks on a coloured background stay, as they show on screen.
        int end = r.end;
        while (end > r.begin && chars[end - 1] == ' ' && (attrs[end - 1] & kAttrBackgroundMask) == 0) --end;
        for (int x = r.begin; x < end; ++x) {
            if (attrs[x] != cur) {
                out += sgrDelta(cur, attrs[x]);
                cur = attrs[x];
            }
            // A 0 cell adds no byte, though its attribute has already been taken into cur.
            if (chars[x] != 0) out += static_cast<char>(chars[x]);
        }
    }
    if (cur != kDefaultAttr) out += kReset;
    return out;
}

} // namespace velmo
