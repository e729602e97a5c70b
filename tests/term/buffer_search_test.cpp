/*
 * Pins down the buffer search on small buffers whose lines the tests fill by hand. One group
 * builds a BufferSearch request and steps from match to match with findInBuffer, which takes up
 * the search from the selection given in the request. The other collects a whole list with
 * findAllInBuffer and looks up positions in it with matchAtOrAfter. Lines, columns and match ends
 * are byte positions in Big5 text, with the end one past the last byte.
 */
#include "term/buffer_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace velmo {
namespace {

struct Buffer {
    ScreenBuffer b;
    explicit Buffer(int lines = 200, int rows = 24) {
        b.scrollbackLines = lines;
        b.columns = 80;
        b.rows = rows;
        allocateBuffer(b);
        b.firstScreenLine = lines - rows;
        b.lastScreenLine = lines - 1;
    }
    void put(int line, const char* text) { std::memcpy(b.line(line).chars(), text, std::strlen(text)); }
};

// Line, start and end describe a selection within one line, which is where the next search takes
// over. The tests that begin afresh set restart on the result instead.
BufferSearch request(const char* text, bool down, int line = 0, int start = 0, int end = 0) {
    BufferSearch s;
    s.text = text;
    s.down = down;
    s.startLine = s.endLine = line;
    s.startColumn = start;
    s.endColumn = end;
    return s;
}

TEST(BufferSearch, DownFindsOneOccurrenceAfterAnother) {
    Buffer f;
    f.put(180, "ab xx ab");
    BufferSearch s = request("ab", true);
    s.restart = true;
    std::optional<BufferMatch> m = findInBuffer(f.b, s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->line, 180);
    EXPECT_EQ(m->start, 0);
    EXPECT_EQ(m->end, 2);
    // The previous match, columns 0 to 2, goes in as the selection, so the search resumes behind
    // it and finds the "ab" at 6. With 6 to 8 selected nothing is left below.
    m = findInBuffer(f.b, request("ab", true, 180, 0, 2));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start, 6);
    EXPECT_FALSE(findInBuffer(f.b, request("ab", true, 180, 6, 8)));
}

TEST(BufferSearch, UpStopsAtTheScreenUnlessTheWholeBufferIsAsked) {
    Buffer f;
    f.put(10, "old line");
    f.put(190, "new line");
    BufferSearch s = request("line", false);
    s.restart = true;
    std::optional<BufferMatch> m = findInBuffer(f.b, s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->line, 190);
    s = request("old", false, 190, 0, 0);
    EXPECT_FALSE(findInBuffer(f.b, s)); // stops at firstScreenLine 176
    s.wholeBuffer = true;
    m = findInBuffer(f.b, s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->line, 10);
    // Up within a line: the last occurrence ending at or before the selection's start.
    f.put(185, "ab ab ab");
    // Occurrences sit at 0, 3 and 6. The one at 6 is the selection itself and the one at 3 ends at
    // 5, before it, so 3 is the nearest going up.
    m = findInBuffer(f.b, request("ab", false, 185, 6, 8));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start, 3);
}

TEST(BufferSearch, MatchesBeginAtCharacterStartsAndCaseFoldsOnlySingleBytes) {
    Buffer f;
    // "功" is A5 5C, "乙" A4 41: their trail bytes are "\" and "A".
    f.put(180, "\xa5\x5c\xa4\x41 A");
    // The bytes fall at A5 0, 5C 1, A4 2, 41 3, space 4, "A" 5. A byte-wise search would stop at
    // 3, in the middle of a character.
    BufferSearch s = request("A", true);
    s.restart = true;
    s.matchCase = true;
    std::optional<BufferMatch> m = findInBuffer(f.b, s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start, 5); // not the trail byte at 3
    s.text = "\\";
    EXPECT_FALSE(findInBuffer(f.b, s));
    s.text = "\xa4\x41";
    m = findInBuffer(f.b, s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start, 2);
    // Case-insensitive: "a" finds the single "A" but never turns "乙" into another character.
    s.matchCase = false;
    // Folding each byte by itself would make A4 61 equal to the stored A4 41 and report a
    // different character as a match.
    s.text = "\xa4\x61";
    EXPECT_FALSE(findInBuffer(f.b, s));
    s.text = "a";
    m = findInBuffer(f.b, s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start, 5);
}

TEST(BufferSearch, FindAllListsEveryMatchInBufferOrder) {
    struct Case {
        const char* name;
        const char* text;
        bool matchCase;
        std::vector<std::pair<int, int>> expected; // line, start
    };
    const Case cases[] = {
        {"case folded, screen and scroll-back", "ab", false, {{3, 0}, {3, 9}, {150, 4}, {199, 0}}},
        {"case kept", "ab", true, {{3, 0}, {199, 0}}},
        {"never overlapping", "aa", true, {{20, 0}, {20, 2}}},
        {"not on trail bytes", "A", true, {{3, 9}, {60, 5}, {150, 4}}},
        {"a double-byte text", "\xa4\x41", false, {{60, 2}}},
        {"no letter folding of a double-byte text", "\xa4\x61", false, {}},
        {"nothing", "zz", false, {}},
        {"empty text", "", false, {}},
    };
    Buffer f;
    f.put(3, "ab xx yy AB");
    f.put(20, "aaaa");
    f.put(60, "\xa5\x5c\xa4\x41 A");
    f.put(150, "    Ab");
    f.put(199, "ab");
    std::vector<BufferMatch> out = {{1, 2, 3}}; // replaced, not appended to
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        findAllInBuffer(f.b, c.text, c.matchCase, out);
        std::vector<std::pair<int, int>> got;
        for (const BufferMatch& m : out) {
            got.push_back({m.line, m.start});
            EXPECT_EQ(m.end - m.start, static_cast<int>(std::strlen(c.text)));
        }
        EXPECT_EQ(got, c.expected);
    }
    findAllInBuffer(f.b, "ab", false, out);
    // The list is now (3,0), (3,9), (150,4), (199,0). From (3,1) the next is index 1, an exact hit
    // such as (150,4) counts, and a position past the last match gives the list's size.
    EXPECT_EQ(matchAtOrAfter(out, 0, 0), 0u);
    EXPECT_EQ(matchAtOrAfter(out, 3, 1), 1u);
    EXPECT_EQ(matchAtOrAfter(out, 150, 4), 2u);
    EXPECT_EQ(matchAtOrAfter(out, 199, 1), out.size());
}

TEST(BufferSearch, TheViewShowsTheMatchPageWithinTheScrollRange) {
    Buffer f(200, 24);
    EXPECT_EQ(viewTopShowing(f.b, 130), 120); // lines 120-143
    EXPECT_EQ(viewTopShowing(f.b, 199), 176); // the last page would pass the end: the range's end
    EXPECT_EQ(viewTopShowing(f.b, 0), 0);
}

} // namespace
} // namespace velmo
