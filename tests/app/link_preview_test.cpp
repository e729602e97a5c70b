/*
 * Hovers links over a LinkPreview and checks when its popup appears, what it shows and when it
 * goes. PreviewFixture joins a local HTTP server with a preview whose delay is 20 ms; hover()
 * takes a link and the pointer position, and an empty link means that the pointer has left.
 * Loading is asynchronous, so a popup that must come is awaited with waitFor, while one that must
 * not come is looked for after the event loop has run for 80 ms.
 */
#include "app/link_preview.h"

#include "sites/program_switches.h"
#include "tests/platform/tiny_http_server.h"
#include "tests/platform/wait_for.h"
#include "tests/view/term_view_fixture.h"

#include <QMouseEvent>
#include <QMovie>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::TinyHttpServer;
using test::waitFor;

// The options stand before the preview because members are built in order of declaration and the
// preview is constructed from them. The switch test changes these same options later and expects
// the preview to notice.
struct PreviewFixture {
    TinyHttpServer http;
    AppOptions options = test::defaultOptions();
    LinkPreview preview{options, [] {
                            ImageFetchLimits l;
                            l.timeoutMs = 400;
                            return l;
                        }()};
    PreviewFixture() {
        http.routes["/a.png"] = test::serve("image/png", test::pngBytes(40, 30));
        http.routes["/anim.gif"] = test::serve("image/gif", test::twoFrameGif());
        http.routes["/page.html"] = test::serve("text/html", "<html></html>");
        preview.setDelay(20);
    }
    std::string link(const char* path) const { return http.url(path).toString().toStdString(); }
};

TEST(LinkPreview, AHoveredPictureShowsBesideThePointerAndLeavingHidesIt) {
    PreviewFixture f;
    f.preview.hover(f.link("/a.png"), QPoint(100, 100));
    EXPECT_EQ(f.preview.popup(), nullptr); // not before the delay
    ASSERT_TRUE(waitFor([&] { return f.preview.popup() != nullptr; }));
    QLabel* popup = f.preview.popup();
    EXPECT_FALSE(f.preview.showingNote());
    EXPECT_EQ(popup->pixmap().size(), QSize(40, 30));
    EXPECT_TRUE(popup->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_GT(popup->x(), 100);
    EXPECT_GT(popup->y(), 100);
    f.preview.hover(f.link("/a.png"), QPoint(120, 100)); // moving along the link keeps it
    // The same label pointer, so a move within one link neither closes the popup nor builds a new
    // one.
    EXPECT_EQ(f.preview.popup(), popup);
    f.preview.hover(std::string(), QPoint(300, 300));
    EXPECT_EQ(f.preview.popup(), nullptr);
    // A second hover comes from the cache.
    f.preview.hover(f.link("/a.png"), QPoint(100, 100));
    ASSERT_TRUE(waitFor([&] { return f.preview.popup() != nullptr; }));
    EXPECT_EQ(f.http.requests, 1);
}

TEST(LinkPreview, AnimatedGifMoves) {
    PreviewFixture f;
    f.preview.hover(f.link("/anim.gif"), QPoint(10, 10));
    ASSERT_TRUE(waitFor([&] { return f.preview.popup() != nullptr; }));
    ASSERT_NE(f.preview.movie(), nullptr);
    EXPECT_EQ(f.preview.movie()->state(), QMovie::Running);
    EXPECT_EQ(f.preview.movie()->frameCount(), 2);
}

TEST(LinkPreview, AFailedLoadShowsTheNote) {
    PreviewFixture f;
    // The server has no such route, but the name still ends like a picture, so a fetch is tried
    // and it is the load that fails.
    f.preview.hover(f.link("/missing.png"), QPoint(10, 10));
    ASSERT_TRUE(waitFor([&] { return f.preview.popup() != nullptr; }));
    EXPECT_TRUE(f.preview.showingNote());
    EXPECT_EQ(f.preview.popup()->text(), kPreviewFailedText);
}

TEST(LinkPreview, NothingIsFetchedForOtherLinksShortHoversOrWithTheSwitchOff) {
    PreviewFixture f;
    f.preview.hover(f.link("/page.html"), QPoint(10, 10)); // not an image link
    // Four times the delay of 20 ms, so a fetch that wrongly passed the link test has time to
    // start before the requests are counted.
    test::runEventsFor(std::chrono::milliseconds(80));
    f.preview.hover(f.link("/a.png"), QPoint(10, 10));
    f.preview.hover(std::string(), QPoint(10, 10)); // left before the delay
    test::runEventsFor(std::chrono::milliseconds(80));
    setProgramSwitch(f.options, kImagePreviewKey, false);
    f.preview.hover(f.link("/a.png"), QPoint(10, 10));
    test::runEventsFor(std::chrono::milliseconds(80));
    EXPECT_EQ(f.preview.popup(), nullptr);
    EXPECT_EQ(f.http.requests, 0);
}

TEST(LinkPreview, FollowsThePointerOverTheViewsLinks) {
    PreviewFixture f;
    test::ViewFixture v(60, 4, 8);
    v.show();
    const std::string text = "see " + f.link("/a.png") + " now";
    v.feed(text);
    LinkPreview& preview = f.preview;
    preview.watch(*v.view);
    // Columns count from 0 on the first row: "see " fills 0 to 3 and the address starts at 4.
    // Column 1 is therefore plain text and column 10 lies inside the link.
    auto moveTo = [&](int column) {
        const QPoint p = v.cell(column, 0).center();
        QMouseEvent move(QEvent::MouseMove, p, v.view->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(v.view->viewport(), &move);
    };
    moveTo(1); // "see"
    test::runEventsFor(std::chrono::milliseconds(80));
    EXPECT_EQ(preview.popup(), nullptr);
    moveTo(10); // inside the address
    ASSERT_TRUE(waitFor([&] { return preview.popup() != nullptr; }));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(v.view->viewport(), &leave);
    EXPECT_EQ(preview.popup(), nullptr);
}

} // namespace
} // namespace velmo
