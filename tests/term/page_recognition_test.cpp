// Recognising BBS pages for mouse browsing: real-looking screens, written as test host scripts
// (fixtures/pages, UTF-8 there and sent as Big5), fed through the interpreter, with the rows a click
// picks and the keys clicks and wheel notches send.
#include "common/big5_codec.h"
#include "common/virtual_key_codes.h"
#include "sites/file_io.h"
#include "term/page_recognition.h"
#include "tests/term/term_fixture.h"
#include "tools/testhost/script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmo {
namespace {

using test::TermFixture;

// Plays a fixture script's send steps into the connection, as the host would send them.
void playScript(TermFixture& f, const std::string& name) {
    const std::string path = std::string(VELMO_TEST_DATA_DIR) + "/term/fixtures/pages/" + name + ".script";
    const std::optional<std::string> utf8 = readWholeFile(path);
    // A failed ASSERT returns from this helper only, so the calling test still goes on, with
    // whatever screen it has by then.
    ASSERT_TRUE(utf8) << path;
    testhost::Script script;
    std::string error;
    // The text is turned into Big5 before it is parsed, so the bytes in each step are already what
    // the terminal expects.
    ASSERT_TRUE(testhost::parseScript(utf8ToBig5(*utf8), script, error)) << name << ": " << error;
    for (const testhost::Step& step : script.steps)
        if (step.kind == testhost::StepKind::Send) f.receive(step.bytes);
}

// Asks isItemRow about every row from the top down, so the expected lists in the cases must be in
// ascending order.
std::vector<int> itemRows(const PageLayout& page) {
    std::vector<int> rows;
    for (int row = 0; row < page.rows; ++row)
        if (isItemRow(page, row)) rows.push_back(row);
    return rows;
}

// A row to click, counted from 0, and the keys expected for it. Empty keys have a count of 0 and
// mean that the click sends nothing.
struct Click {
    int row;
    BrowseKeys keys;
};

// What one fixture screen must be recognised as. markRow is -1 where no list cursor is expected,
// which includes the reader page.
struct PageCase {
    const char* script;
    PageKind kind;
    int markRow;
    std::vector<int> items;
    std::vector<Click> clicks;
};

// On a list the key count is the distance from the mark: with the mark on row 13, a click on row
// 15 sends Down twice, one on row 12 sends Up once, and one on row 13 itself sends Return. In the
// reader the half of the screen decides: rows 0 and 11 page back, rows 12 and 20 page forward.
TEST(PageRecognition, ScreensOfBbsHosts) {
    const PageCase cases[] = {
        {"main_menu",
         PageKind::List,
         13,
         {12, 13, 14, 15, 16, 17},
         {{13, {vk::Return, 1}},
          {15, {vk::Down, 2}},
          {12, {vk::Up, 1}},
          {2, {}},
          {0, {}},
          {23, {}},
          {20, {}}}},
        {"class_list",
         PageKind::List,
         3,
         {3, 4, 5, 6},
         {{6, {vk::Down, 3}}, {3, {vk::Return, 1}}, {2, {}}, {1, {}}}},
        {"board_list",
         PageKind::List,
         4,
         {3, 4, 5, 6, 7, 8},
         {{7, {vk::Down, 3}}, {3, {vk::Up, 1}}, {4, {vk::Return, 1}}, {2, {}}, {10, {}}}},
        {"article_list",
         PageKind::List,
         5,
         {3, 4, 5, 6, 7, 8},
         {{8, {vk::Down, 3}}, {3, {vk::Up, 2}}, {5, {vk::Return, 1}}, {2, {}}, {23, {}}}},
        {"mail_list", PageKind::List, 3, {3, 4, 5}, {{5, {vk::Down, 2}}, {3, {vk::Return, 1}}, {2, {}}}},
        {"reader",
         PageKind::Reader,
         -1,
         {},
         {{20, {vk::Next, 1}}, {12, {vk::Next, 1}}, {11, {vk::Prior, 1}}, {0, {vk::Prior, 1}}, {24, {}}}},
        {"no_mark", PageKind::None, -1, {}, {{4, {}}, {9, {}}}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.script);
        // A new terminal for each script, so no cells or cursor position carry over from the page
        // before.
        TermFixture f;
        playScript(f, c.script);
        const PageLayout page = recognisePage(f.screen());
        EXPECT_EQ(page.kind, c.kind);
        EXPECT_EQ(page.markRow, c.markRow);
        EXPECT_EQ(itemRows(page), c.items);
        for (const Click& click : c.clicks) {
            EXPECT_EQ(clickKeys(page, click.row), click.keys) << "row " << click.row;
            // isClickable and clickKeys must agree on each row: clickable exactly when there are
            // keys to send.
            EXPECT_EQ(isClickable(page, click.row), click.keys.count > 0) << "row " << click.row;
        }
    }
}

TEST(PageRecognition, WheelNotchesFollowThePage) {
    struct Case {
        const char* script;
        int notches;
        BrowseKeys keys;
    };
    // Negative notches move down or forward, positive ones up or back, and the size becomes the
    // key count: 3 in the reader sends Prior three times. Zero notches, or a screen that is no
    // known page, send nothing.
    const Case cases[] = {
        {"board_list", -1, {vk::Down, 1}},
        {"board_list", 2, {vk::Up, 2}},
        {"reader", -1, {vk::Next, 1}},
        {"reader", 3, {vk::Prior, 3}},
        {"no_mark", -1, {}},
        {"board_list", 0, {}},
    };
    for (const Case& c : cases) {
        TermFixture f;
        playScript(f, c.script);
        EXPECT_EQ(wheelKeys(recognisePage(f.screen()), c.notches), c.keys) << c.script << " " << c.notches;
    }
}

TEST(PageRecognition, MarksThatAreNotListCursors) {
    struct Case {
        const char* name;
        const char* bytes;
    };
    // Escape positions count from 1, so 24;1 is row 23 here. The first four texts end by putting
    // the cursor back on the mark, so each is refused for its place or its missing text and not
    // because the cursor is elsewhere.
    const Case cases[] = {
        // Header and footer rows are never a list, whatever the cursor shows there.
        {"mark on the title row", "\x1b[2J\x1b[1;1H> 1 first\x1b[2;1H  2 second\x1b[1;1H"},
        {"mark on the last row", "\x1b[2J\x1b[23;1H  1 first\x1b[24;1H> 2 second\x1b[24;1H"},
        {"mark past the first columns", "\x1b[2J\x1b[5;50H> (A)nnounce\x1b[6;52H(B)oards\x1b[5;50H"},
        {"mark with nothing after it", "\x1b[2J\x1b[5;1H>\x1b[6;1H  2 second\x1b[5;1H"},
        // "瀏覽" read from the trail byte of the character before it.
        {"reader word split across characters",
         "\x1b[2J\x1b[24;1H\xa4\xc2\x73\xc4\xfd\xb2\xc4 1 \xad\xb6\x1b[5;1H"},
    };
    for (const Case& c : cases) {
        TermFixture f;
        f.receive(c.bytes);
        EXPECT_EQ(recognisePage(f.screen()).kind, PageKind::None) << c.name;
    }
}

TEST(PageRecognition, BuffersWithoutAScreenAreNoPage) {
    ScreenBuffer empty;
    EXPECT_EQ(recognisePage(empty).kind, PageKind::None);
    TermFixture f;
    // The cursor is written straight into the buffer, to try one position below zero and one
    // counted past the scrollback lines.
    f.screen().cursorY = -5;
    EXPECT_EQ(recognisePage(f.screen()).kind, PageKind::None);
    f.screen().cursorY = f.screen().scrollbackLines + 3;
    EXPECT_EQ(recognisePage(f.screen()).kind, PageKind::None);
}

} // namespace
} // namespace velmo
