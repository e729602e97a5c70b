#include "term/bell_message.h"

#include "tests/term/term_fixture.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::Geometry;
using test::RecordingEvents;
using test::TermFixture;

// Reads the message line the moment the bell arrives, as the window does.
struct MessageAtBell : RecordingEvents {
    std::string message;
    void bell(TermConnection& c) override {
        RecordingEvents::bell(c);
        message = bellMessageLine(c.screen);
    }
};

TEST(BellMessage, TheLineWrittenBeforeTheBell) {
    struct Case {
        const char* name;
        std::string screen;  // an earlier chunk, refreshed before the bell's
        std::string message; // the chunk that rings
        std::string expected;
    };
    const std::string board = "\x1b[2J\x1b[H"
                              "board list\r\n"
                              "  1 article\r\n"
                              "\x1b[24;1Hprompt> ";
    const Case cases[] = {
        // A message line at the top, the caret put back at the bottom before the bell.
        {"top line, caret elsewhere", board,
         "\x1b[s\x1b[1;1H\x1b[1;33;46m\xa1\xb9"
         "friend: hello there \x1b[m\x1b[K\x1b[u\a",
         "\xa1\xb9"
         "friend: hello there"},
        {"at the caret", board, "\r\x1b[K*** new mail ***\a", "*** new mail ***"},
        // Nothing written in the bell's run: the caret's line.
        {"bell alone", board, "\a", "prompt>"},
        // The caret's line written blank: the written line with text.
        {"caret line blanked", board, "\x1b[3;1Hmsg from sysop\x1b[24;1H\x1b[K\a", "msg from sysop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermFixture f;
        MessageAtBell events;
        f.c.events = &events;
        f.receive(c.screen);
        f.receive(c.message);
        EXPECT_EQ(events.bells, 1);
        EXPECT_EQ(events.message, c.expected);
    }
}

TEST(BellMessage, ALongLineIsCutAtACharacterBoundary) {
    TermFixture f(Geometry{250, 24, 72});
    MessageAtBell events;
    f.c.events = &events;
    std::string text = "x"; // one byte first, so the limit falls inside a two-byte character
    for (int i = 0; i < 124; ++i) text += "\xa4\xa4";
    f.receive(text + "\a");
    EXPECT_EQ(events.message.size(), kMaxBellMessageBytes - 1);
    EXPECT_EQ(events.message.back(), '\xa4');
    EXPECT_EQ(events.message[events.message.size() - 2], '\xa4');
}

TEST(BellMessage, AnEmptyBufferGivesNothing) {
    ScreenBuffer empty;
    EXPECT_EQ(bellMessageLine(empty), "");
}

} // namespace
} // namespace velmo
