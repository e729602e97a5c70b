/*
 * Runs an ImageFetcher against a small HTTP server inside the test and checks what it reports for
 * good, broken, oversized and unreachable pictures. Each server test fills a table of routes
 * first, then fetches from it, and the server's request count shows whether an answer came over
 * the network or from what the fetcher remembers. A helper turns the callback into a return value
 * by waiting for it; the tests about immediate answers and cancelling call the fetcher directly,
 * because there the moment of the callback matters.
 */
#include "platform/image_fetch.h"

#include "tests/platform/tiny_http_server.h"
#include "tests/platform/wait_for.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::pngBytes;
using test::pngClaiming;
using test::redirect;
using test::serve;
using test::silence;
using test::TinyHttpServer;
using test::waitFor;

struct Outcome {
    bool done = false;
    FetchedImagePtr image;
    ImageFetchError error = ImageFetchError::None;
};

Outcome fetchAndWait(ImageFetcher& fetcher, const QUrl& url) {
    Outcome out;
    fetcher.fetch(url, [&out](FetchedImagePtr image, ImageFetchError error) {
        out.done = true;
        out.image = std::move(image);
        out.error = error;
    });
    // EXPECT and not ASSERT, since ASSERT needs a function returning void. If the wait gives up,
    // the caller gets no image but error None, so callers check the image as well.
    EXPECT_TRUE(waitFor([&] { return out.done; }));
    return out;
}

ImageFetchLimits testLimits() {
    ImageFetchLimits limits;
    limits.timeoutMs = 400; // the slow server's test stays short
    // 204800 bytes: less than the 300 KiB body streamed below, so that one must be cut off.
    limits.maxBodyBytes = 200 << 10;
    return limits;
}

TEST(ImageFetch, LoadsPicturesAndRefusesWhatIsNotOneOrTooBig) {
    TinyHttpServer http;
    const QByteArray png = pngBytes(40, 30);
    http.routes["/a.png"] = serve("image/png", png);
    // Three redirects lead from here to the picture, which is still accepted.
    http.routes["/r1"] = redirect(302, "/r2");
    http.routes["/r2"] = redirect(301, "/r3");
    http.routes["/r3"] = redirect(307, "/a.png");
    http.routes["/r0"] = redirect(302, "/r1"); // four redirects: one too many
    http.routes["/slow.png"] = silence();
    http.routes["/huge-streamed.png"] = serve("image/png", QByteArray(300 << 10, 'x'));
    // With no length announced, only counting the bytes as they arrive can reveal that the body is
    // too large.
    http.routes["/huge-streamed.png"].sendLength = false;
    http.routes["/huge-declared.png"] = serve("image/png", png);
    // The reverse case: the body is a small valid picture, so TooLarge can only come from the
    // announced 50 MiB.
    http.routes["/huge-declared.png"].claimedLength = qint64(50) << 20;
    http.routes["/says-html.png"] = serve("text/html", png);
    http.routes["/says-png.png"] = serve("image/png", "<html><body>not a picture</body></html>");
    // Claims 100000 x 100000, ten thousand million pixels, and must fail on its dimensions, not on
    // its byte count.
    http.routes["/bomb.png"] = serve("image/png", pngClaiming(100000, 100000));

    struct Case {
        const char* path;
        ImageFetchError error;
        int width = 0;
    };
    const Case cases[] = {
        {"/a.png", ImageFetchError::None, 40},
        {"/r1", ImageFetchError::None, 40},
        {"/r0", ImageFetchError::Network},
        {"/missing.png", ImageFetchError::HttpStatus},
        {"/slow.png", ImageFetchError::Timeout},
        {"/huge-streamed.png", ImageFetchError::TooLarge},
        {"/huge-declared.png", ImageFetchError::TooLarge},
        {"/says-html.png", ImageFetchError::None, 40},
        {"/says-png.png", ImageFetchError::NotAPicture},
        {"/bomb.png", ImageFetchError::TooManyPixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new fetcher for each path, so no cached picture or remembered failure carries over, as
        // /a.png is also where /r1 ends.
        ImageFetcher fetcher(testLimits());
        const Outcome out = fetchAndWait(fetcher, http.url(c.path));
        EXPECT_EQ(static_cast<int>(out.error), static_cast<int>(c.error));
        EXPECT_EQ(out.image != nullptr, c.error == ImageFetchError::None);
        if (out.image) {
            EXPECT_EQ(out.image->first.width(), c.width);
        }
    }
}

TEST(ImageFetch, OnlyHttpAddressesAreFetched) {
    ImageFetcher fetcher(testLimits());
    for (const char* address :
         {"ftp://127.0.0.1/a.png", "file:///tmp/a.png", "http:///a.png", "javascript:x"}) {
        SCOPED_TRACE(address);
        const Outcome out = fetchAndWait(fetcher, QUrl(QString::fromLatin1(address)));
        EXPECT_EQ(static_cast<int>(out.error), static_cast<int>(ImageFetchError::BadAddress));
    }
    // The addresses are turned down before a load begins, including the one with an http scheme
    // but no host.
    EXPECT_EQ(fetcher.loadsStarted(), 0);
}

TEST(ImageFetch, CacheKeepsRecentPicturesAndFailuresWaitBeforeARetry) {
    TinyHttpServer http;
    const QByteArray png = pngBytes(100, 100);
    http.routes["/a.png"] = serve("image/png", png);
    http.routes["/b.png"] = serve("image/png", png);
    ImageFetchLimits limits = testLimits();
    limits.cacheBytes = 60'000; // room for one 100x100 picture (40 000 bytes decoded), not two
    ImageFetcher fetcher(limits);

    ASSERT_TRUE(fetchAndWait(fetcher, http.url("/a.png")).image);
    bool atOnce = false;
    fetcher.fetch(http.url("/a.png"),
                  [&](FetchedImagePtr image, ImageFetchError) { atOnce = image != nullptr; });
    EXPECT_TRUE(atOnce); // from the cache, in the call
    EXPECT_EQ(http.requests, 1);

    ASSERT_TRUE(fetchAndWait(fetcher, http.url("/b.png")).image); // pushes a.png out
    EXPECT_EQ(fetcher.cachedCount(), 1);
    ASSERT_TRUE(fetchAndWait(fetcher, http.url("/a.png")).image);
    // One request each for a.png, b.png and a.png again; the cached answer in between added none.
    EXPECT_EQ(http.requests, 3);

    // A failure is remembered: no new request until retryAfterMs has passed.
    EXPECT_FALSE(fetchAndWait(fetcher, http.url("/gone.png")).image);
    EXPECT_FALSE(fetchAndWait(fetcher, http.url("/gone.png")).image);
    // Two fetches of the missing picture added one request, 3 to 4.
    EXPECT_EQ(http.requests, 4);
    limits.retryAfterMs = 0;
    // A new fetcher has no failures remembered, and with no waiting time both of its fetches reach
    // the server, 4 to 6.
    ImageFetcher impatient(limits);
    EXPECT_FALSE(fetchAndWait(impatient, http.url("/gone.png")).image);
    EXPECT_FALSE(fetchAndWait(impatient, http.url("/gone.png")).image);
    EXPECT_EQ(http.requests, 6);
}

TEST(ImageFetch, ACancelledLoadNeverReports) {
    TinyHttpServer http;
    http.routes["/slow.png"] = silence();
    ImageFetcher fetcher(testLimits());
    bool called = false;
    const int ticket =
        fetcher.fetch(http.url("/slow.png"), [&](FetchedImagePtr, ImageFetchError) { called = true; });
    // Cancelling only after the server has seen the request makes sure a load is really under way.
    ASSERT_TRUE(waitFor([&] { return http.requests == 1; }));
    fetcher.cancel(ticket);
    // 600 ms is beyond the 400 ms of testLimits, so a timeout report would have shown up by now.
    test::runEventsFor(std::chrono::milliseconds(600)); // past the time limit
    EXPECT_FALSE(called);
    {
        // The inner scope destroys the fetcher without a cancel, so its destruction alone must
        // keep the callback from running.
        ImageFetcher leaving(testLimits()); // gone with a load under way
        leaving.fetch(http.url("/slow.png"), [&](FetchedImagePtr, ImageFetchError) { called = true; });
        ASSERT_TRUE(waitFor([&] { return http.requests == 2; }));
    }
    test::runEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(called);
}

} // namespace
} // namespace velmo
