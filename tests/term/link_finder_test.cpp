// Links in screen text: which span each search finds, the link type each belongs to, and searches that
// stop at the end of a line's cells.
#include "term/link_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace velmo {
namespace {

const LinkTypeTable& types() {
    static const LinkTypeTable t = resetLinkTypes();
    return t;
}

std::string found(const std::optional<LinkSpan>& s, std::string_view text) {
    if (!s) return "(none)";
    return std::string(text.substr(static_cast<size_t>(s->start), static_cast<size_t>(s->length)));
}

struct FirstLinkCase {
    const char* text;
    const char* link;
};

const FirstLinkCase kFirstLinkCases[] = {
    {"see http://a.b/c) now", "http://a.b/c)"}, // ")" is in the link class
    {"see http://a.b/c now", "http://a.b/c"},
    {"at \"http://a.b\" x", "http://a.b"},
    {"go http://a.b/x.", "http://a.b/x."},  // trailing punctuation stays
    {"\xa4\xa4http://x.tw", "http://x.tw"}, // a Chinese character right before the scheme
    {"xxhttp://x.tw", "http://x.tw"},       // letters before a known scheme are left out
    {"HTTPS://x.tw", "HTTPS://x.tw"},
    {"zz://x.tw", "zz://x.tw"}, // an unknown scheme is taken whole
    {"mail bob@example.com or http://x.tw", "bob@example.com"},
    {"http://x.tw then bob@example.com", "http://x.tw"},
    {"bob@example.com.", "(none)"}, // the scan ends on "."
    {"bob@example.com. x", "(none)"},
    {"bob@example.com x", "bob@example.com"},
    {"bob@localhost", "(none)"}, // no dot
    {"@example.com", "(none)"},  // nothing before the "@"
    {"a@b@c.d", "a@b@c.d"},
    {"no links here", "(none)"},
    {"http:/x.tw", "(none)"},
    {"\xa4@x.tw", "(none)"}, // the "@" is a trail byte
};

TEST(LinkFinderTest, FirstLinkOfAText) {
    for (const FirstLinkCase& c : kFirstLinkCases)
        EXPECT_EQ(found(findLink(c.text, types()), c.text), c.link) << c.text;
}

// The line test passes most lines over without searching them; it must still agree with the search
// wherever in the line (inside a 16-byte block or in the tail after the last one) the text lies.
TEST(LinkFinderTest, LineTestAgreesWithTheSearchAtEveryPlace) {
    for (const FirstLinkCase& c : kFirstLinkCases) {
        for (size_t pad : {0, 1, 15, 16, 40}) {
            std::string line;
            while (line.size() + 2 <= pad) line += "\xa4\x40"; // 一: its trail byte is '@'
            line.resize(pad, ' ');
            line += c.text;
            for (size_t columns : {line.size(), std::max<size_t>(line.size(), 80)}) {
                line.resize(columns, ' ');
                const bool expected = findLink(line, types()).has_value();
                EXPECT_EQ(lineHasLink(reinterpret_cast<const uint8_t*>(line.data()),
                                      static_cast<int>(columns), types()),
                          expected)
                    << c.text << " at " << pad << " in " << columns;
            }
        }
    }
}

TEST(LinkFinderTest, SearchesFromAfterTheLastLinkFindTheNextOne) {
    const std::string line = "bob@example.com http://x.tw ftp://f.tw";
    const uint8_t* chars = reinterpret_cast<const uint8_t*>(line.data());
    const int n = static_cast<int>(line.size());
    EXPECT_EQ(found(linkAtColumn(chars, n, 3, types()), line), "bob@example.com");
    EXPECT_EQ(found(linkAtColumn(chars, n, 16, types()), line), "http://x.tw");
    EXPECT_EQ(found(linkAtColumn(chars, n, 30, types()), line), "ftp://f.tw");
    EXPECT_FALSE(linkAtColumn(chars, n, 15, types())); // the space between
    EXPECT_FALSE(linkAtColumn(chars, n, n, types()));
}

TEST(LinkFinderTest, LinkTypeOfALink) {
    struct Case {
        const char* link;
        int row;
    };
    const Case cases[] = {
        {"http://x", 0},   {"https://x", 1}, {"HTTP://x", 0}, {"ht://x", 0}, // only the beginning of "http"
        {"telnet://x", 5}, {"ftp://x", 6},   {"bob@x.tw", 7}, {"zz://x", -1}, {"httpx://x", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(linkTypeOf(c.link, types()), c.row) << c.link;
}

TEST(LinkFinderTest, EmptySchemeRowsNeverStartALinkAtItsMark) {
    LinkTypeTable t = types();
    t.rows.insert(t.rows.begin(), LinkType{"", "", 0});
    EXPECT_EQ(found(findLink("xhttp://a.b", t), "xhttp://a.b"), "http://a.b");
}

// The cells of a line are not terminated: searches must stop at the last column, also when a lead byte
// sits there (the address sanitizer reports any read past the block).
TEST(LinkFinderTest, LineSearchesStayInsideTheCells) {
    for (const std::string& line : {std::string("http://a.b \xa4"), std::string("a@b.c\xa4"),
                                    std::string("\xa4\xa4\xa4"), std::string("x\xa4")}) {
        auto cells = std::make_unique<uint8_t[]>(line.size());
        std::copy(line.begin(), line.end(), cells.get());
        const int n = static_cast<int>(line.size());
        lineHasLink(cells.get(), n, types());
        for (int col = 0; col < n; ++col) linkAtColumn(cells.get(), n, col, types());
    }
    const std::string withLink = "http://a.b \xa4";
    EXPECT_TRUE(lineHasLink(reinterpret_cast<const uint8_t*>(withLink.data()), 12, types()));
    // A 0 byte ends the text.
    const std::string cut("ab\0http://a.b", 13);
    EXPECT_FALSE(lineHasLink(reinterpret_cast<const uint8_t*>(cut.data()), 13, types()));
}

} // namespace
} // namespace velmo
