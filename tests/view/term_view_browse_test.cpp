// Mouse browsing in a TermView on the offscreen platform: what a click, a drag, a click on a link and
// the wheel send on a host's list, the hover frame the painter draws, and the view scrolled back.
#include "common/virtual_key_codes.h"
#include "sites/keymap.h"
#include "tests/view/term_view_fixture.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// A list whose third item holds a link; the cursor rests on the mark.
const char* const kList = "\x1b[2J\x1b[1;1HTitle\x1b[3;1H>  1 first\x1b[4;1H   2 second\x1b[5;1H   3 see "
                          "http://x.tw/a\x1b[24;1Hfooter\x1b[3;1H";

// A shown view with the list on its screen and its own key map, plus helpers that post mouse and
// wheel events to the viewport.
struct BrowseFixture : ViewFixture {
    KeyMap map;
    BrowseFixture() {
        map.entries = {makeKeyMapEntry(vk::Up, 0, "\x1b[A"), makeKeyMapEntry(vk::Down, 0, "\x1b[B"),
                       makeKeyMapEntry(vk::Return, 0, "\r\n"), makeKeyMapEntry(vk::Next, 0, "\x1b[6~")};
        // The map has to be in place before any click, because the view takes the bytes it sends
        // from the map.
        connection.keyMap = &map;
        show();
        feed(kList);
        view->updateNow();
        settle();
    }
    // The map is destroyed before the base class and its connection, so the pointer is cleared
    // first.
    ~BrowseFixture() { connection.keyMap = nullptr; }

    QPoint at(int column, int row) const { return cell(column, row).center(); }
    // Qt tells the button that caused an event from the buttons held during it. A move has no
    // cause but keeps the held button, which makes it a drag; with NoButton it is a plain hover. A
    // release holds nothing any more.
    void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(p), QPointF(view->viewport()->mapToGlobal(p)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &e);
    }
    void click(QPoint p) {
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton);
        settle();
    }
    // The angle is in eighths of a degree: 120 is one notch, and negative values turn towards the
    // user.
    void wheel(int angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint p = at(5, 10);
        QWheelEvent e(QPointF(p), QPointF(view->viewport()->mapToGlobal(p)), QPoint(), QPoint(0, angle),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &e);
        settle();
    }
    // Empties the record as it reads it, so each check sees only what was sent since the one
    // before.
    std::string takeSent() { return std::exchange(transport.sent, {}); }
};

TEST(TermViewBrowseTest, ClicksOnTheListSendKeysDragsAndLinksDoNot) {
    BrowseFixture f;
    // Reports the link as opened without starting a browser.
    f.view->hooks().linkOpeners.openUrl = [](const QUrl&) { return true; };
    f.click(f.at(8, 3));
    EXPECT_EQ(f.takeSent(), "\x1b[B") << "one item below the mark";
    f.click(f.at(8, 2));
    EXPECT_EQ(f.takeSent(), "\r\n") << "the mark's row: the key map's Enter";
    // The link starts at column 9, behind "   3 see ", so column 12 lies inside it.
    f.click(f.at(12, 4));
    EXPECT_EQ(f.takeSent(), "") << "a click on a link opens it instead";
    f.click(f.at(8, 0));
    EXPECT_EQ(f.takeSent(), "") << "the title is no item";
    f.mouse(QEvent::MouseButtonPress, f.at(2, 3), Qt::LeftButton);
    f.mouse(QEvent::MouseMove, f.at(9, 3), Qt::LeftButton);
    f.mouse(QEvent::MouseButtonRelease, f.at(9, 3), Qt::LeftButton);
    EXPECT_EQ(f.takeSent(), "") << "a drag selects";
    EXPECT_FALSE(orderSelection(f.connection).empty);
}

TEST(TermViewBrowseTest, TheWheelSendsAtTheBottomAndScrollsOnceScrolledBack) {
    BrowseFixture f;
    f.wheel(-120);
    EXPECT_EQ(f.takeSent(), "\x1b[B");
    f.wheel(-60);
    EXPECT_EQ(f.takeSent(), "") << "half a notch waits for the other half";
    // The two halves add up to -120 and send one key, so the remainder is kept between events.
    f.wheel(-60);
    EXPECT_EQ(f.takeSent(), "\x1b[B");
    const ScreenBuffer& b = f.connection.screen;
    f.wheel(120, Qt::ShiftModifier);
    EXPECT_EQ(f.takeSent(), "");
    EXPECT_LT(b.viewTop, b.firstScreenLine) << "Shift+wheel scrolls back";
    f.wheel(120);
    EXPECT_EQ(f.takeSent(), "") << "scrolled back, the mouse is the scroll-back's";
}

TEST(TermViewBrowseTest, TheHoveredItemIsFramedAndTheSwitchTurnsItAllOff) {
    BrowseFixture f;
    const QRect item = f.cell(0, 3, 40);
    // The colour before any hover, taken at the left edge halfway down the row, where the frame
    // will be drawn; both later checks compare with it.
    const QRgb left = f.client().pixel(item.left(), item.center().y());
    f.mouse(QEvent::MouseMove, f.at(8, 3), Qt::NoButton);
    f.settle();
    EXPECT_EQ(f.view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(f.client().pixel(item.left(), item.center().y()), left) << "no frame round the hovered item";
    f.mouse(QEvent::MouseMove, f.at(8, 12), Qt::NoButton);
    f.settle();
    EXPECT_EQ(f.view->viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(f.client().pixel(item.left(), item.center().y()), left) << "the frame goes with the pointer";

    // The setting is changed on the live connection and must already count for the next mouse
    // event.
    setExtra(f.connection.settings.extras, kMouseBrowseKey, "0");
    f.mouse(QEvent::MouseMove, f.at(8, 3), Qt::NoButton);
    EXPECT_EQ(f.view->viewport()->cursor().shape(), Qt::ArrowCursor);
    f.click(f.at(8, 3));
    f.wheel(-120);
    f.mouse(QEvent::MouseButtonPress, f.at(8, 3), Qt::BackButton);
    // One check covers the click, the wheel and the Back button, as nothing has emptied the record
    // in between.
    EXPECT_EQ(f.takeSent(), "");
}

} // namespace
} // namespace velmo::test
