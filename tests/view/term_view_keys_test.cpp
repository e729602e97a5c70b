// Qt key and input-method events sent to a TermView reach the connection's transport as the right bytes.
#include "platform/virtual_keys.h"
#include "sites/keymap.h"
#include "tests/view/term_view_fixture.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// A shown and focused view with a small key map of its own. Left has different strings with and
// without the keypad modifier, so a test can tell which entry was picked; Up and Delete have none.
struct KeyViewFixture : ViewFixture {
    KeyMap map;

    KeyViewFixture() {
        // Set before show(), so the resize there does not refit the font.
        options.fontFollowsWindow = 0;
        map.entries = {
            makeKeyMapEntry(vk::Left, 0, "\x1b[D"),
            makeKeyMapEntry(vk::Left, kModKeypad, "KL"),
            makeKeyMapEntry(vk::Return, 0, "\r\n"),
        };
        connection.keyMap = &map;
        // The window has to be visible before it can be activated and take the focus, so this
        // order matters.
        show();
        focus();
    }

    // sendEvent delivers before it returns, so the transport can be checked straight after. The
    // event goes to the view itself, the widget that holds the focus, not to its viewport.
    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
        QApplication::sendEvent(view.get(), &press);
    }
    // Only the commit string is set, so the event stands for finished text with no composition in
    // progress.
    void commit(const QString& text) {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(view.get(), &e);
    }
};

TEST(TermViewKeysTest, KeysReachTheTransport) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        std::string sent;
    };
    // The cursor stands just after a two-byte character, so one Left must cross two cells and its
    // mapped string goes out twice; Enter from the same place goes out once. Ctrl+U ends as 0x15
    // whichever text arrives: U is 0x55, and its low five bits are 0x15.
    const Case cases[] = {
        {"mapped arrow after a Big5 character", Qt::Key_Left, Qt::NoModifier, "", "\x1b[D\x1b[D"},
        {"keypad arrow, doubled as well", Qt::Key_Left, Qt::KeypadModifier, "", "KLKL"},
        {"mapped Enter", Qt::Key_Return, Qt::NoModifier, "\r", "\r\n"},
        {"a letter", Qt::Key_A, Qt::NoModifier, "a", "a"},
        {"Ctrl+U with the text the platform gives", Qt::Key_U, Qt::ControlModifier, "\x15", "\x15"},
        {"Ctrl+U with a plain letter as text", Qt::Key_U, Qt::ControlModifier, "u", "\x15"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", "\x1b"},
        {"Tab goes to the host, not to the next widget", Qt::Key_Tab, Qt::NoModifier, "\t", "\t"},
        {"unmapped Delete makes no character", Qt::Key_Delete, Qt::NoModifier, "\x7f", ""},
        {"unmapped arrow", Qt::Key_Up, Qt::NoModifier, "", ""},
        {"Alt combinations are not the view's", Qt::Key_A, Qt::AltModifier, "a", ""},
        {"a Chinese character from the layout", Qt::Key_unknown, Qt::NoModifier, "中", "\xa4\xa4"},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, since both the sent bytes and the cursor position would
        // carry over.
        KeyViewFixture f;
        f.feed("\x1b[1;1H\xa4\xa4"); // cursor just after a Big5 character
        f.key(c.key, c.modifiers, QString::fromUtf8(c.text));
        EXPECT_EQ(f.transport.sent, c.sent) << c.name;
        // By default Qt uses Tab to move the focus on, so this catches a Tab that was sent but
        // also left the view.
        EXPECT_TRUE(f.view->hasFocus()) << c.name;
    }
}

TEST(TermViewKeysTest, InputMethodTextArrivesAsBig5) {
    KeyViewFixture f;
    f.commit(QString::fromUtf8("中a文"));
    // The literal is split because "a" is a hex digit and would be read as part of the \xa4
    // escape.
    EXPECT_EQ(f.transport.sent, "\xa4\xa4"
                                "a\xa4\xe5");
}

// 们 exists only in Big5-UAO; ぁ is C6E7 there and C6A5 in the plain code page.
TEST(TermViewKeysTest, TypedAndInputMethodTextUseTheConnectionsTable) {
    struct Case {
        TextEncoding encoding;
        std::string committed, typed;
    } cases[] = {
        {TextEncoding::Big5Uao,
         "\x83\xa8"
         "a\xa4\xe5",
         "\xc6\xe7"},
        {TextEncoding::Big5, "?a\xa4\xe5", "\xc6\xa5"},
    };
    for (const Case& c : cases) {
        KeyViewFixture f;
        // Changed after the view is already shown, so the table has to be looked up when text is
        // sent, not once at the start.
        f.connection.settings.encoding = c.encoding;
        f.commit(QString::fromUtf8("们a文"));
        // In the plain code page the first character has no bytes and becomes "?", while the rest
        // of the text still goes through.
        EXPECT_EQ(f.transport.sent, c.committed);
        f.transport.sent.clear();
        f.key(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("ぁ"));
        EXPECT_EQ(f.transport.sent, c.typed);
    }
}

// With local echo the same bytes go two ways, to the transport and into the screen buffer. Both
// key presses and input-method text are covered.
TEST(TermViewKeysTest, LocalEchoShowsTypedText) {
    KeyViewFixture f;
    f.connection.settings.localEcho = 1;
    f.key(Qt::Key_X, Qt::NoModifier, "x");
    f.commit(QString::fromUtf8("中"));
    EXPECT_EQ(f.transport.sent, "x\xa4\xa4");
    LineRef line = f.connection.screen.line(f.connection.screen.firstScreenLine);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.chars()), 3), "x\xa4\xa4");
    // The "x" fills column 0, so the two-byte character lies in columns 1 and 2; pixels other than
    // the background there show that the echo was painted as well as stored.
    EXPECT_GT(inkPixels(f.client(), f.cell(1, 0, 2), tableColor(f.options, 0)), 0);
}

TEST(TermViewKeysTest, EnterReconnectsAClosedTab) {
    KeyViewFixture f;
    int reconnects = 0;
    f.view->hooks().keys.reconnect = [&](TermConnection& c) {
        EXPECT_EQ(&c, &f.connection);
        ++reconnects;
    };
    // The view sees this change because it works on the fixture's own options.
    f.options.enterReconnects = 1;
    enterState(f.connection, ConnectionState::Disconnected);
    f.key(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(reconnects, 1);
    // Return is mapped to CR LF in this fixture, yet nothing is sent: in a closed tab reconnecting
    // takes the place of the mapping.
    EXPECT_EQ(f.transport.sent, "");
}

TEST(TermViewKeysTest, PageKeysScrollADocument) {
    ViewFixture f(40, 24, 96, ConnectionState::Document);
    f.show();
    f.focus();
    ASSERT_EQ(f.connection.screen.viewTop, 0);
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(f.view.get(), &pageDown);
    EXPECT_EQ(f.connection.screen.viewTop, 24);
    EXPECT_EQ(f.view->verticalScrollBar()->value(), 24);
}

// These commands need no key map entry: Right has none here and still sends its sequence.
TEST(TermViewKeysTest, FixedSequenceCommands) {
    KeyViewFixture f;
    f.view->sendCursorRight();
    f.view->sendCursorLeft();
    EXPECT_EQ(f.transport.sent, "\x1b[C\x1b[D");
}

} // namespace
} // namespace velmo::test
