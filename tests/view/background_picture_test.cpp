// The background picture: darkening, the composition of each mode, a picture file that cannot be read,
// and the rebuild on resize.
#include "sites/options.h"
#include "view/background_picture.h"
#include "view/term_view.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmo {
namespace {

// The Format_RGB32 constructor leaves the pixels uninitialised, so fill() has to run before a
// pixel is read. The format has no transparency, and pixel() reports it as opaque, so results
// compare directly with qRgb().
QImage filled(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Brightness counts in tenths, and each channel is scaled and rounded down: at 4, 51 becomes 204 /
// 10 = 20. Values above 10 do not brighten, so 15 gives the same as 10.
TEST(BackgroundPicture, BrightnessScalesEveryChannel) {
    struct Case {
        int brightness;
        QRgb expected;
    };
    const Case cases[] = {
        {10, qRgb(200, 100, 51)}, {0, qRgb(0, 0, 0)}, {4, qRgb(80, 40, 20)}, {15, qRgb(200, 100, 51)}};
    for (const Case& c : cases) {
        QImage image = filled(3, 2, qRgb(200, 100, 51));
        darkenPicture(image, c.brightness);
        // (2, 1) is the last pixel of the 3x2 image, so scaling that stops short of the end shows
        // up here.
        EXPECT_EQ(image.pixel(2, 1), c.expected) << c.brightness;
    }
}

TEST(BackgroundPicture, ModesComposeAsTheyAreAddressed) {
    QImage source = filled(10, 8, qRgb(255, 0, 0));
    // The single green pixel marks the source's top-left corner, so each composition shows where
    // it put the origin of the picture.
    source.setPixel(0, 0, qRgb(0, 255, 0));
    // The two sizes differ in both directions, so the size of a result tells which one a mode
    // used: tiling fills the screen, centring and stretching the client.
    const QSize screen(35, 20), client(30, 24);

    EXPECT_TRUE(composeBackground(kBackgroundNone, source, screen, client).isNull());
    EXPECT_EQ(composeBackground(kBackgroundDesktop, source, screen, client).size(), source.size());

    const QImage tiled = composeBackground(kBackgroundTiled, source, screen, client);
    ASSERT_EQ(tiled.size(), screen);
    EXPECT_EQ(tiled.pixel(0, 0), qRgb(0, 255, 0));
    // The fourth column of tiles starts at 3 * 10 = 30 and the third row at 2 * 8 = 16. The screen
    // is no multiple of the tile, so the last ones are cut.
    EXPECT_EQ(tiled.pixel(30, 16), qRgb(0, 255, 0)) << "tiles from the top-left corner";

    // Smaller than the client: black borders around the middle.
    const QImage centred = composeBackground(kBackgroundCentred, source, screen, client);
    ASSERT_EQ(centred.size(), client);
    EXPECT_EQ(centred.pixel(0, 0), qRgb(0, 0, 0));
    // The margins are (30 - 10) / 2 = 10 and (24 - 8) / 2 = 8, which puts the green corner here.
    EXPECT_EQ(centred.pixel(10, 8), qRgb(0, 255, 0));
    // Larger: cut at all four sides.
    const QImage cut = composeBackground(kBackgroundCentred, filled(50, 50, qRgb(1, 2, 3)), screen, client);
    EXPECT_EQ(cut.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(cut.pixel(29, 23), qRgb(1, 2, 3));

    const QImage stretched = composeBackground(kBackgroundStretched, source, screen, client);
    ASSERT_EQ(stretched.size(), client);
    EXPECT_EQ(stretched.pixel(29, 23), qRgb(255, 0, 0));
}

TEST(BackgroundPicture, UnreadableFileTurnsTheModeOffOnceAndKeepsThePath) {
    QTemporaryDir dir;
    AppOptions o;
    applyResetOptions(o);
    o.backgroundMode = kBackgroundTiled;
    o.backgroundImagePath = dir.path().toStdString() + "/missing.bmp";
    // The view works on the caller's options, not on a copy: the mode it turns off is read back
    // from o below.
    TermView view(o);
    int reported = 0;
    view.hooks().pictureLoadFailed = [&] { ++reported; };
    view.prepareBackground();
    // The first call has already set the mode to none, so this one has no file to try and reports
    // nothing.
    view.prepareBackground();
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(o.backgroundMode, kBackgroundNone);
    EXPECT_EQ(o.backgroundImagePath, dir.path().toStdString() + "/missing.bmp");
    EXPECT_TRUE(view.backgroundPicture().isNull());
}

TEST(BackgroundPicture, StretchedPictureFollowsTheViewSizeAndIsDarkenedOnce) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/p.bmp";
    // BMP stores the colours without loss, so exact values can be expected after loading.
    ASSERT_TRUE(filled(4, 4, qRgb(100, 200, 50)).save(file, "BMP"));
    AppOptions o;
    applyResetOptions(o);
    o.backgroundMode = kBackgroundStretched;
    o.backgroundBrightness = 5;
    o.backgroundImagePath = file.toStdString();
    TermView view(o);
    view.resize(300, 200);
    view.show();
    view.prepareBackground();
    ASSERT_FALSE(view.backgroundPicture().isNull());
    EXPECT_EQ(view.backgroundPicture().size(), view.viewport()->size());
    EXPECT_EQ(view.backgroundPicture().pixel(5, 5), qRgb(50, 100, 25));
    // No prepareBackground() follows: the resize alone must rebuild the picture, starting from the
    // undarkened source. Darkening the shown picture again would give (25, 50, 12).
    view.resize(400, 260);
    EXPECT_EQ(view.backgroundPicture().size(), view.viewport()->size());
    EXPECT_EQ(view.backgroundPicture().pixel(5, 5), qRgb(50, 100, 25)) << "not darkened again";

    // The desktop mode with no picture of the desktop shows none.
    o.backgroundMode = kBackgroundDesktop;
    view.prepareBackground(QImage());
    EXPECT_TRUE(view.backgroundPicture().isNull());
}

} // namespace
} // namespace velmo
