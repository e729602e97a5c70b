// Selecting, copying, pasting and links in a TermView on the offscreen platform: mouse drags and what
// they paint, the clipboard in both directions, the guarded copy-then-paste and file sending, and what
// a click, a hover and the open-selection commands hand to the desktop.
#include "tests/view/term_view_fixture.h"
#include "view/clipboard.h"
#include "view/find_dialog.h"
#include "view/link_open.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// Two characters of two bytes each, so the text takes four columns on the screen.
const std::string kTest = "\xb4\xfa\xb8\xd5"; // "測試" in Big5

// Builds an event the way Qt reports it. A press names its button and also lists it as held, a
// release names it but lists nothing as held, and a move names no button and lists only what is
// held. A move with Qt::NoButton is therefore a plain hover.
void mouse(ViewFixture& f, QEvent::Type type, QPoint p, Qt::MouseButton button,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(p), QPointF(f.view->viewport()->mapToGlobal(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : button,
                  type == QEvent::MouseMove ? (button == Qt::NoButton ? Qt::NoButton : held) : held,
                  modifiers);
    QApplication::sendEvent(f.view->viewport(), &e);
}

// The middle of a cell, for clicks and hovers where only the cell matters. Use leftEdge where the
// exact end of a selection counts.
QPoint cellCentre(ViewFixture& f, int column, int row) {
    return f.cell(column, row).center();
}

// Press, one move and release. With `from` equal to `to` it acts as a click, and several tests use
// it that way.
void drag(ViewFixture& f, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    mouse(f, QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
    mouse(f, QEvent::MouseMove, to, Qt::LeftButton, modifiers);
    mouse(f, QEvent::MouseButtonRelease, to, Qt::LeftButton, modifiers);
    f.settle();
}

// The left edge of a cell: a selection end there falls before the cell.
QPoint leftEdge(ViewFixture& f, int column, int row) {
    // One pixel in from the left keeps the point inside the cell while staying in its left half.
    return f.cell(column, row).topLeft() + QPoint(1, 2);
}

// Stands in for the desktop: it keeps what the view would open and starts nothing. The hooks
// capture this object's address, so after attach() it must stay in place for as long as the view
// may open something.
struct Recorder {
    std::vector<QUrl> urls;
    std::vector<std::pair<QString, QStringList>> programs;
    std::vector<std::string> requests;
    void attach(TermView& v) {
        v.hooks().linkOpeners.openUrl = [this](const QUrl& u) {
            urls.push_back(u);
            return true;
        };
        v.hooks().linkOpeners.startProgram = [this](const QString& p, const QStringList& a) {
            programs.emplace_back(p, a);
            return true;
        };
        v.hooks().linkOpeners.openRequest = [this](const std::string& t) { requests.push_back(t); };
    }
};

// The same backward drag is made twice, first plain and then with Shift, so the two selection
// shapes can be compared on the same text, both in pixels and in copied text.
TEST(TermViewSelectionTest, DraggingSelectsAStreamOrWithShiftABlockAndPaintsItInverted) {
    ViewFixture f;
    f.show();
    // Cursor rows count from 1, so the texts land on view rows 2 and 5. The rows between stay
    // empty.
    f.feed("\x1b[3;1Hline two text\x1b[6;1Hline five text is here");
    // Dragged upwards, from row 5 to row 2, so the anchor comes after the moving end and the two
    // have to be swapped.
    drag(f, leftEdge(f, 10, 5), leftEdge(f, 3, 2));
    TermConnection& c = f.connection;
    const int top = c.screen.viewTop;
    // Ordered when the release put the text on the primary selection.
    EXPECT_EQ(c.selStartX, 3);
    EXPECT_EQ(c.selStartY, top + 2);
    // The end column is exclusive: 10 selects columns 0 to 9 of the last row.
    EXPECT_EQ(c.selEndX, 10);
    EXPECT_EQ(c.selEndY, top + 5);
    const QImage img = f.client();
    const QRgb black = tableColor(f.options, 0);
    EXPECT_TRUE(allColor(img, f.cell(30, 3), inverted(black))) << "a middle line is selected whole";
    // Columns 1 and 2 lie just left of the start at column 3.
    EXPECT_EQ(countColor(img, f.cell(1, 2, 2), inverted(black)), 0) << "before the start";
    EXPECT_EQ(countColor(img, f.cell(10, 5, 2), inverted(black)), 0) << "after the end";
    // Columns 3 to 9 of the first row hold both text and blanks; not one background pixel may keep
    // its plain colour.
    EXPECT_EQ(countColor(img, f.cell(3, 2, 7), black), 0) << "selected cells are inverted";
    f.view->copySelection();
    // Column 3 of "line two text" is the "e". The two empty rows give one line end each, and the
    // blank in column 9 of the last row is dropped, leaving "line five".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "e two text\n\n\nline five");

    // With Shift the two corners span a rectangle, columns 3 to 9 of rows 2 to 5.
    drag(f, leftEdge(f, 10, 5), leftEdge(f, 3, 2), Qt::ShiftModifier);
    EXPECT_EQ(c.blockSelect, 1);
    const QImage block = f.client();
    EXPECT_TRUE(allColor(block, f.cell(30, 3), black)) << "outside the rectangle";
    EXPECT_TRUE(allColor(block, f.cell(5, 3), inverted(black)));
    f.view->copySelection();
    // Each row is cut to columns 3 to 9: "e two t" from the first, and "e five " from the last,
    // whose trailing blank is dropped.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "e two t\n\n\ne five");
    // The clipboard remembers the rectangular shape along with the text.
    EXPECT_TRUE(getClipboardText()->block);

    // A click clears the selection.
    drag(f, leftEdge(f, 20, 10), leftEdge(f, 20, 10));
    // An empty selection is one whose start and end coincide; no separate flag is checked.
    EXPECT_EQ(c.selEndX, c.selStartX);
    EXPECT_EQ(c.selEndY, c.selStartY);
}

TEST(TermViewSelectionTest, DraggingPastTheBottomScrollsTheView) {
    // 40 lines with 24 rows leave 16 lines to scroll, so neither end of the buffer interferes
    // here.
    ViewFixture f(40, 24, 40);
    f.show();
    f.view->scrollView(ScrollCode::ThumbTrack, 2);
    ASSERT_EQ(f.connection.screen.viewTop, 2);
    mouse(f, QEvent::MouseButtonPress, leftEdge(f, 0, 0), Qt::LeftButton);
    const QPoint below(10, f.view->viewport()->height() + 20);
    // Each move below the viewport scrolls by one line: the two moves take the top from 2 to 4.
    mouse(f, QEvent::MouseMove, below, Qt::LeftButton);
    mouse(f, QEvent::MouseMove, below, Qt::LeftButton);
    EXPECT_EQ(f.connection.screen.viewTop, 4);
    // The pointer is outside, so the selection end is held on the last visible row: 4 + 23 = 27.
    EXPECT_EQ(f.connection.selEndY, 4 + 23) << "the end is on the last row after the scroll";
    mouse(f, QEvent::MouseButtonRelease, below, Qt::LeftButton);
}

TEST(TermViewSelectionTest, SelectScreenAndCopyPutUnicodeAndBigFiveBytesOnTheClipboard) {
    ViewFixture f(20, 3, 3);
    f.show();
    // Spaces are written after "ok" and on the second row, so the copies below show that trailing
    // blanks are dropped and that a row of spaces becomes an empty line.
    f.feed("\x1b[1;1H\x1b[1;33m" + kTest + "\x1b[m ok   \x1b[2;1H  \x1b[3;1Hend");
    f.view->selectScreen();
    std::string blankRows, blankLines;
    // The expected text follows the rows the screen really has, not the three asked for. Each row
    // beyond the third adds one line end; with exactly three the loop adds nothing.
    for (int i = 3; i < f.connection.screen.rows; ++i) {
        blankRows += "\r\n";
        blankLines += "\n";
    }
    // The returned bytes use CR LF, while the Unicode text on the clipboard uses LF alone.
    EXPECT_EQ(f.view->copySelection(), kTest + " ok\r\n\r\nend" + blankRows);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QString::fromUtf8("測試 ok\n\nend" + blankLines));
    // The Big5 bytes are stored in a format of their own beside the text, so nothing is lost by
    // converting to Unicode and back.
    EXPECT_EQ(data->data(kBig5MimeType).toStdString(), kTest + " ok\r\n\r\nend" + blankRows);
    EXPECT_FALSE(data->hasFormat(kBlockMimeType));

    // With colours: the exact bytes ride along for pasting back here.
    EXPECT_EQ(f.connection.selEndY, f.connection.selStartY) << "cleared after the copy";
    // Selected again because the copy above emptied the selection.
    f.view->selectScreen();
    const std::string coloured = f.view->copySelectionWithColours();
    // The text opens with a reset, so pasting does not depend on the colours in force before it,
    // and a second reset stands where the yellow ends.
    EXPECT_EQ(coloured, "\x1b[m\x1b[1;33m" + kTest + "\x1b[m ok\r\n\r\nend" + blankRows);
    // When both forms are present, reading the clipboard back gives the stored bytes with their
    // colour codes.
    EXPECT_EQ(getClipboardText()->bytes, coloured);

    // Copying only blanks writes nothing and leaves the clipboard alone.
    f.connection.selStartX = 0;
    // The second view row, which holds nothing but spaces.
    f.connection.selStartY = f.connection.screen.viewTop + 1;
    f.connection.selEndX = 2;
    f.connection.selEndY = f.connection.screen.viewTop + 1;
    QGuiApplication::clipboard()->setText("keep");
    EXPECT_EQ(f.view->copySelection(), "");
    // Replacing the text with an empty string here would lose what the user had copied before.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep");
}

TEST(TermViewSelectionTest, PastingSendsBigFiveBytesAndColourTextAsColourText) {
    ViewFixture f;
    f.show();
    QGuiApplication::clipboard()->setText(QString::fromUtf8("測試\nok"));
    f.view->paste();
    // A line end goes out as a lone CR, the byte the Enter key produces, not as LF.
    EXPECT_EQ(f.transport.sent, kTest + "\rok");

    // This program's own bytes are preferred: ESC inside a two-byte character has no Unicode form.
    f.transport.sent.clear();
    // Replaces the ESC of a colour code when coloured text is pasted; the expected bytes below
    // have 0x15 in that place.
    f.connection.settings.escReplacement = "\x15";
    const std::string own = "\xa4\x1b[1;31m\xa4x";
    auto* data = new QMimeData;
    // A decoy: if the Unicode text were used, the transport would receive "?".
    data->setText("?");
    data->setData(kBig5MimeType, QByteArray::fromStdString(own));
    // The clipboard takes ownership of the data object, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    f.view->paste();
    EXPECT_EQ(f.transport.sent, "\xa4\x15[1;31m\xa4x") << "a colour code goes through sendColoredText";

    // ESC without a complete colour code is plain text.
    f.transport.sent.clear();
    QGuiApplication::clipboard()->setText("a\x1b[1;2Hb");
    f.view->paste();
    // The sequence here moves the cursor and does not end in "m", so it is no colour code. Its ESC
    // goes out unchanged although a replacement is still set.
    EXPECT_EQ(f.transport.sent, "a\x1b[1;2Hb");
}

// Copy and paste go through the connection's table: 们 exists only in Big5-UAO, ぁ is C6E7 there and
// C6A5 in the plain code page.
TEST(TermViewSelectionTest, CopyAndPasteUseTheConnectionsTable) {
    ViewFixture f(20, 3, 3);
    f.show();
    f.connection.settings.encoding = TextEncoding::Big5Uao;
    f.feed("\x1b[1;1H\x83\xa8\xc6\xe7");
    f.view->selectScreen();
    f.view->copySelection();
    // The whole screen was selected, so line ends of the blank rows follow; only the first line is
    // compared.
    EXPECT_EQ(QGuiApplication::clipboard()->text().section('\n', 0, 0), QString::fromUtf8("们ぁ"));

    f.view->paste();
    // Only the first four bytes are compared, because the blank rows of the copy add line ends
    // after them.
    EXPECT_EQ(f.transport.sent.substr(0, 4), "\x83\xa8\xc6\xe7") << "its own bytes, same table";
    f.transport.sent.clear();
    f.connection.settings.encoding = TextEncoding::Big5; // as a plain Big5 site would paste it
    f.view->paste();
    // The stored bytes belong to the other table, so the text is converted again: the first
    // character has no code here and becomes "?", the second gets C6A5. Sending the bytes as they
    // are would show different characters.
    EXPECT_EQ(f.transport.sent.substr(0, 3), "?\xc6\xa5") << "through Unicode, not the other table's bytes";

    f.transport.sent.clear();
    QGuiApplication::clipboard()->setText(QString::fromUtf8("ぁ们"));
    f.connection.settings.encoding = TextEncoding::Big5Uao;
    f.view->paste();
    // Text from another program has no stored bytes, so it is converted with the table set at the
    // moment of pasting.
    EXPECT_EQ(f.transport.sent, "\xc6\xe7\x83\xa8");
}

TEST(TermViewSelectionTest, CopyThenPasteSendsOnlyWhatItsOwnCopyWrote) {
    ViewFixture f;
    f.show();
    f.feed("\x1b[1;1Hhello   ");
    // Text from elsewhere that must not reach the host when the copy comes to nothing.
    QGuiApplication::clipboard()->setText("password");
    // Only blanks selected: the copy writes nothing, so nothing is sent.
    f.connection.selStartY = f.connection.selEndY = f.connection.screen.viewTop;
    // Columns 10 to 13, past the end of "hello", are blank.
    f.connection.selStartX = 10;
    f.connection.selEndX = 14;
    f.view->copyThenPaste();
    // Pasting regardless of the copy's result would have sent "password" to the host.
    EXPECT_EQ(f.transport.sent, "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "password");

    f.connection.selStartX = 0;
    f.connection.selEndX = 14;
    f.view->copyThenPaste();
    // Columns 0 to 13 are selected, but the trailing blanks are not copied, so just the word is
    // sent.
    EXPECT_EQ(f.transport.sent, "hello");
}

TEST(TermViewSelectionTest, TheBlockMarkGoesWhenAnotherProgramTakesTheClipboard) {
    ViewFixture f;
    f.show();
    f.feed("\x1b[1;1Habc\r\ndef");
    // The selection is set by hand instead of by dragging. As a rectangle it covers columns 0 and
    // 1 of both rows; as a stream it would take in the rest of the first row too.
    f.connection.blockSelect = 1;
    f.connection.selStartY = f.connection.screen.viewTop;
    f.connection.selEndX = 2;
    f.connection.selEndY = f.connection.screen.viewTop + 1;
    ASSERT_EQ(f.view->copySelection(), "ab\r\nde");
    EXPECT_TRUE(getClipboardText()->block);
    // setText replaces all of the clipboard's data, so the block mark goes with the text it
    // described.
    QGuiApplication::clipboard()->setText("other");
    EXPECT_FALSE(getClipboardText()->block);
}

TEST(TermViewSelectionTest, SendingATextFileIsCappedAndSendsTheWholeFile) {
    ViewFixture f;
    f.show();
    QTemporaryDir dir;
    const QString small = dir.filePath("small.txt"), big = dir.filePath("big.txt");
    {
        // The files are closed at the end of this scope, which writes out their buffered data
        // before the view reads them.
        QFile s(small);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("one\r\ntwo");
        QFile b(big);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        // One byte over the cap, the smallest size that is refused.
        b.write(QByteArray(kMaxSentFileBytes + 1, 'x'));
    }
    QString chosen;
    std::vector<QString> messages;
    // Returns the variable as it stands at the call, so assigning `chosen` decides which file the
    // next sendTextFile() gets.
    f.view->hooks().chooseTextFile = [&] { return chosen; };
    f.view->hooks().showMessage = [&](const QString& m) { messages.push_back(m); };
    chosen = big;
    f.view->sendTextFile();
    EXPECT_EQ(f.transport.sent, "");
    // The file is refused as a whole with one message; no part of it up to the cap is sent.
    EXPECT_EQ(messages.size(), 1u);
    chosen = small;
    f.view->sendTextFile();
    // CR LF becomes a single CR, so one line end is one Enter.
    EXPECT_EQ(f.transport.sent, "one\rtwo");
    chosen = dir.filePath("missing.txt");
    f.view->sendTextFile();
    EXPECT_EQ(f.transport.sent, "one\rtwo");
    // A file that cannot be opened sends nothing and adds no message to the one from the large
    // file.
    EXPECT_EQ(messages.size(), 1u);
    // A file with Linux line ends sends Enter at each of them.
    const QString unixFile = dir.filePath("linux.txt");
    {
        QFile l(unixFile);
        ASSERT_TRUE(l.open(QIODevice::WriteOnly));
        l.write("three\nfour\n");
    }
    chosen = unixFile;
    f.view->sendTextFile();
    // The transport still holds the first file's bytes, so the new text follows them. The final
    // line end is sent as well.
    EXPECT_EQ(f.transport.sent, "one\rtwothree\rfour\r");
}

TEST(TermViewFindTest, TheSearchTextTakesTheConnectionsTable) {
    ViewFixture f;
    // The dialog has to convert the typed text with this table, the one the screen's bytes are in.
    f.connection.settings.encoding = TextEncoding::Big5Uao;
    f.show();
    const std::string simplified = unicodeToBig5(U"简", uaoTable()); // not in code page 950
    ASSERT_EQ(simplified.size(), 2u);
    // In the plain code page the character turns into "?", so a search with the wrong table would
    // look for a question mark.
    ASSERT_EQ(unicodeToBig5(U"简", cp950Table()), "?");
    // The question mark in column 1 is the trap; the character itself takes columns 3 and 4.
    f.feed("\x1b[1;1Ha?b" + simplified);
    std::vector<QString> messages;
    f.view->hooks().showMessage = [&](const QString& m) { messages.push_back(m); };
    f.view->startFind();
    FindDialog* d = f.view->findDialog();
    ASSERT_NE(d, nullptr);
    d->textEdit()->setText(QStringLiteral("简"));
    d->findNextButton()->click();
    // A search that finds nothing would report it through this hook.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(f.connection.selStartY, f.connection.screen.firstScreenLine);
    EXPECT_EQ(f.connection.selStartX, 3) << "not the literal ?";
    // Exclusive end: start 3 plus the two bytes of the character.
    EXPECT_EQ(f.connection.selEndX, 5);
    d->close();
}

TEST(TermViewLinkTest, AClickOpensTheLinkAndHoverShowsTheHand) {
    ViewFixture f;
    // Set before anything is painted, since the check below looks for the underline's pixels.
    f.options.underlineLinks = 1;
    f.show();
    Recorder r;
    r.attach(*f.view);
    // The address begins in column 4 of view row 1, after "see ", and the mail address in column 5
    // of row 2, after "mail ".
    f.feed("\x1b[2;1Hsee http://bbs.example.tw/a?b=1 now\x1b[3;1Hmail bob@example.com?cc=x@y.z now");
    ASSERT_TRUE(f.connection.screen.line(f.connection.screen.viewTop + 1).hasLink());
    const QImage img = f.client();
    // The underline lies on the bottom pixel row of the cell, so the strip is one pixel high.
    const QRect underline(f.cell(4, 1).left(), f.cell(4, 1).bottom(), f.cell(4, 1).width(), 1);
    EXPECT_TRUE(allColor(img, underline, colorOf(f.options.linkTypes.rows[0].underlineColor)));

    // No button is held, so this is a hover: column 6 lies inside the address, column 1 in the
    // word "see".
    mouse(f, QEvent::MouseMove, cellCentre(f, 6, 1), Qt::NoButton);
    EXPECT_EQ(f.view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    mouse(f, QEvent::MouseMove, cellCentre(f, 1, 1), Qt::NoButton);
    EXPECT_EQ(f.view->viewport()->cursor().shape(), Qt::ArrowCursor);

    // Press and release at the same point make a click. The link opens with its query part kept.
    drag(f, cellCentre(f, 6, 1), cellCentre(f, 6, 1));
    ASSERT_EQ(r.urls.size(), 1u);
    EXPECT_EQ(r.urls[0].toString(), "http://bbs.example.tw/a?b=1");

    // The mail handler gets the address only, never what follows "?".
    drag(f, cellCentre(f, 7, 2), cellCentre(f, 7, 2));
    ASSERT_EQ(r.urls.size(), 2u);
    EXPECT_EQ(r.urls[1].toString(), "mailto:bob@example.com");

    // A drag that selects opens nothing.
    drag(f, cellCentre(f, 5, 1), cellCentre(f, 9, 1));
    // Both points lie in the same link, so being over a link is not enough: the press and release
    // must also leave nothing selected.
    EXPECT_EQ(r.urls.size(), 2u);
}

TEST(TermViewLinkTest, OpeningTheSelectionAsAnAddress) {
    ViewFixture f;
    f.show();
    Recorder r;
    r.attach(*f.view);
    f.feed("\x1b[1;1Hwww.exam\x1b[2;1Hple.tw");
    // Called before each command, because opening empties the selection. The end column 6 is the
    // length of "ple.tw".
    auto selectBoth = [&] {
        f.connection.selStartX = 0;
        f.connection.selStartY = f.connection.screen.viewTop;
        f.connection.selEndX = 6;
        f.connection.selEndY = f.connection.screen.viewTop + 1;
    };
    selectBoth();
    f.view->openSelection(OpenSelectionAs::Http);
    ASSERT_EQ(r.urls.size(), 1u);
    // This command supplies the scheme that the selected text lacks.
    EXPECT_EQ(r.urls[0].toString(), "http://www.example.tw");
    EXPECT_EQ(f.connection.selEndX, f.connection.selStartX) << "the selection is emptied";

    selectBoth();
    f.view->openSelection(OpenSelectionAs::Text); // no scheme: not an address
    EXPECT_EQ(r.urls.size(), 1u);
    selectBoth();
    f.view->openSelection(OpenSelectionAs::Address);
    ASSERT_EQ(r.requests.size(), 1u);
    // An address goes to the program's own open request, with no scheme added, and not to the
    // desktop.
    EXPECT_EQ(r.requests[0], "www.example.tw");
}

TEST(LinkOpenTest, WhatOpeningALinkDoes) {
    LinkTypeTable types = resetLinkTypes();
    // With a program set in its row, an ftp link is planned as Program, not Desktop.
    types.rows[6].program = "/usr/bin/ftp-client"; // ftp
    struct Case {
        const char* text;
        LinkOpenKind kind;
        const char* target;
    };
    // The scheme is matched without regard to case, but the target keeps its spelling. Telnet and
    // ssh become open requests, a bare mail address gets "mailto:" and loses its query, and a
    // scheme that is not listed is refused, as is empty text.
    const Case cases[] = {
        {"http://x.tw/a", LinkOpenKind::Desktop, "http://x.tw/a"},
        {"HTTPS://x.tw", LinkOpenKind::Desktop, "HTTPS://x.tw"},
        {"telnet://bbs.tw", LinkOpenKind::OpenRequest, "telnet://bbs.tw"},
        {"ssh://bbs@x.tw:2222", LinkOpenKind::OpenRequest, "ssh://bbs@x.tw:2222"},
        {"ftp://f.tw/$(rm -rf)", LinkOpenKind::Program, "ftp://f.tw/$(rm -rf)"}, // one argument, no shell
        {"bob@x.tw?body=hi", LinkOpenKind::Desktop, "mailto:bob@x.tw"},
        {"file:///etc/passwd", LinkOpenKind::Refused, ""},
        {"zz://x.tw", LinkOpenKind::Refused, ""},
        {"ht://x.tw", LinkOpenKind::Refused, ""}, // its row is http's, but "ht" is no listed scheme
        {"javascript:alert(1)", LinkOpenKind::Refused, ""},
        {"", LinkOpenKind::Refused, ""},
    };
    for (const Case& c : cases) {
        // Planning only decides; nothing is started until openLink is called.
        const LinkOpening plan = planLinkOpening(c.text, types);
        EXPECT_EQ(plan.kind, c.kind) << c.text;
        // For a refused link the target is not part of the contract, so only the kind is checked.
        if (c.kind != LinkOpenKind::Refused) {
            EXPECT_EQ(plan.target, c.target) << c.text;
        }
    }
    EXPECT_EQ(planLinkOpening("ftp://f.tw", types).program, "/usr/bin/ftp-client");

    Recorder r;
    // Only startProgram is filled in, as the link below needs no other opener.
    LinkOpeners openers;
    openers.startProgram = [&](const QString& p, const QStringList& a) {
        r.programs.emplace_back(p, a);
        return true;
    };
    openLink("ftp://f.tw/a b", types, openers);
    ASSERT_EQ(r.programs.size(), 1u);
    EXPECT_EQ(r.programs[0].first, "/usr/bin/ftp-client");
    // The link arrives as one list element despite its space, so the program gets it as a single
    // argument.
    EXPECT_EQ(r.programs[0].second, QStringList{"ftp://f.tw/a b"});
}

} // namespace
} // namespace velmo::test
