/*
 * Paints scenery onto small black images and reads pixels back, so black marks what was left
 * unpainted. Sky and hills are checked at chosen rows, where the expected colour follows from the
 * arguments. The castle is drawn at several times to show that its picture depends on the time
 * passed in, and the pure functions for ridge and flicker are sampled for their bounds.
 */
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "art/scenery.h"

using namespace zz;

namespace {

QImage canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    return img;
}

} // namespace

TEST(Scenery, SkyIsAThreeStopGradient) {
    QImage img = canvas(40, 240);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&img);
        Scenery::sky(p, QRectF(0, 0, 40, 240), QColor(0, 0, 200), QColor(200, 100, 0), QColor(0, 200, 0));
    }
    const QColor top = img.pixelColor(20, 0), mid = img.pixelColor(20, 120), bot = img.pixelColor(20, 239);
    EXPECT_GT(top.blue(), 190);
    EXPECT_NEAR(mid.red(), 200, 6);
    EXPECT_NEAR(mid.green(), 100, 6);
    EXPECT_GT(bot.green(), 190);
    // No seams: every row is filled.
    for (int y = 0; y < 240; ++y)
        ASSERT_NE(img.pixelColor(5, y), QColor(Qt::black)) << y;

    QImage flat = canvas(16, 48);
    {
        QPainter p(&flat);
        const QColor c(90, 120, 160);
        Scenery::sky(p, QRectF(0, 0, 16, 48), c, c, c);
    }
    // Three equal stops must give exactly that colour in every row, with no rounding drift.
    for (int y = 0; y < 48; ++y)
        ASSERT_EQ(flat.pixelColor(8, y), QColor(90, 120, 160));
}

TEST(Scenery, FlatHillsOverhangAndStayWithinAmplitude) {
    QImage img = canvas(100, 100);
    {
        QPainter p(&img);
        // With amplitude 0 the ridge is a level line at 60: row 61 is filled and row 58 is not.
        // The rows between are left unchecked, as the edge may blend there.
        Scenery::hills(p, 100, 60, 0, 0.02, 0.3, Qt::white, 100);
    }
    EXPECT_EQ(img.pixelColor(0, 61), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(99, 99), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(50, 58), QColor(Qt::black));
    for (double x = -10; x < 300; x += 3.7)
        ASSERT_LE(std::abs(Scenery::ridge(x, 40, 0.013, 1.1)), 40.0 + 1e-9);
}

TEST(Scenery, CastleIsStillUntilTimeMovesAndWindowsFlickerInRange) {
    const auto draw = [](double t) {
        QImage img = canvas(400, 300);
        QPainter p(&img);
        Scenery::castle_silhouette(p, QPointF(200, 280), 100, QColor(30, 30, 40), QColor(255, 200, 90, 242),
                                   t, QColor(180, 20, 30));
        return img;
    };
    // Equal times must give equal pictures, so the drawing may keep no random state between calls.
    EXPECT_EQ(draw(1.25), draw(1.25));
    EXPECT_NE(draw(1.25), draw(2.0));
    for (double t = 0; t < 10; t += 0.37) {
        const double f = Scenery::window_flicker(t, 0.22, 0.6);
        ASSERT_GE(f, 0.7 - 1e-12);
        ASSERT_LE(f, 1.0 + 1e-12);
    }
    // The gate is half-lit window colour; the wall beside it is the silhouette.
    const QImage img = draw(0.0);
    EXPECT_EQ(img.pixelColor(200 - 70, 270), QColor(30, 30, 40));
    EXPECT_NE(img.pixelColor(200, 265), QColor(30, 30, 40));
}
