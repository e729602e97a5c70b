#include "tests/platform/wait_for.h"
#include "tests/view/term_view_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::ViewFixture;

// A 40x6 screen over 30 lines: "abc" on lines that scroll off and on the screen.
struct FindFixture : ViewFixture {
    FindFixture() : ViewFixture(40, 6, 30) {
        for (int i = 0; i < 20; ++i) feed(i % 4 == 0 ? "line ABC and abc\r\n" : "other\r\n");
        feed("\xa5\x5c\\ end abc"); // "功" ends in the byte of "\": one "\" only
        show();
    }
    FindDialog* openFind(const char* text) {
        view->startFind();
        FindDialog* d = view->findDialog();
        d->textEdit()->setText(QString::fromLatin1(text));
        return d;
    }
    bool tinted(int column, int row) {
        const QRgb c = client().pixel(cell(column, row).topLeft() + QPoint(1, 1));
        return qRed(c) > 0x40 && qGreen(c) > 0x40 && qBlue(c) < 0x40; // yellow over a black background
    }
};

TEST(TermViewFind, EveryMatchIsHighlightedAsYouTypeWithTheCount) {
    FindFixture f;
    FindDialog* d = f.openFind("abc");
    // Five lines with two each (case folded), the last line one; screen and scroll-back alike.
    EXPECT_EQ(f.view->findMatches().size(), 11u);
    EXPECT_EQ(d->countLabel()->text(), QStringLiteral("0/11"));
    const int last = f.connection.screen.cursorY - f.connection.screen.viewTop;
    EXPECT_TRUE(f.tinted(9, last));  // "abc" at the end of the caret's line
    EXPECT_FALSE(f.tinted(5, last)); // "end"
    d->matchCaseBox()->setChecked(true);
    EXPECT_EQ(f.view->findMatches().size(), 6u);
    d->textEdit()->setText(QStringLiteral("\\"));
    EXPECT_EQ(f.view->findMatches().size(), 1u);
    EXPECT_EQ(f.view->findMatches()[0].start, 2);
    d->textEdit()->setText(QStringLiteral("abc"));
    d->findNextButton()->click();
    EXPECT_EQ(d->countLabel()->text(), QStringLiteral("1/6"));
    d->findNextButton()->click();
    EXPECT_EQ(d->countLabel()->text(), QStringLiteral("2/6"));
}

TEST(TermViewFind, AfterTheDialogF3StepsAndEscClearsThenReachesTheHost) {
    FindFixture f;
    f.focus();
    FindDialog* d = f.openFind("abc");
    d->matchCaseBox()->setChecked(true);
    d->findNextButton()->click(); // the first match, in the scroll-back
    d->close();
    f.settle();
    ASSERT_EQ(f.view->findMatches().size(), 6u);
    EXPECT_EQ(f.view->currentFindMatch(), 0);

    QTest::keyClick(f.view.get(), Qt::Key_F3);
    EXPECT_EQ(f.view->currentFindMatch(), 1);
    const BufferMatch second = f.view->findMatches()[1];
    EXPECT_EQ(f.connection.selStartY, second.line);
    EXPECT_EQ(f.connection.selStartX, second.start);
    EXPECT_LE(f.connection.screen.viewTop, second.line); // scrolled to show it
    EXPECT_GT(f.connection.screen.viewTop + 6, second.line);
    QTest::keyClick(f.view.get(), Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(f.view.get(), Qt::Key_F3, Qt::ShiftModifier); // wraps to the last
    EXPECT_EQ(f.view->currentFindMatch(), 5);
    EXPECT_TRUE(f.transport.sent.empty());

    QTest::keyClick(f.view.get(), Qt::Key_Escape);
    EXPECT_TRUE(f.view->findMatches().empty());
    EXPECT_TRUE(f.transport.sent.empty()); // the first Esc only cleared
    QTest::keyClick(f.view.get(), Qt::Key_Escape);
    EXPECT_EQ(f.transport.sent, "\x1b");
}

TEST(TermViewFind, HighlightsFollowTheScreen) {
    FindFixture f;
    FindDialog* d = f.openFind("xyz");
    EXPECT_TRUE(f.view->findMatches().empty());
    f.feed("\r\nnew xyz\r\n");
    f.view->updateNow();
    ASSERT_TRUE(test::waitFor([&] { return f.view->findMatches().size() == 1; }, std::chrono::seconds(2)));
    EXPECT_EQ(d->countLabel()->text(), QStringLiteral("0/1"));
}

} // namespace
} // namespace velmo
