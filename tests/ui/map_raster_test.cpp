#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QPainter>

#include "core/rng.h"
#include "ui/map_raster.h"

using namespace zz;

namespace {

// A premultiplied picture w x h with clear, solid and half-seen pixels in every row.
QImage sprite(int w, int h, std::uint64_t seed) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    Rng rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int pick = int(rng.randi_range(0, 3));
            const int a = pick == 0 ? 0 : pick == 1 ? 255 : int(rng.randi_range(1, 254));
            img.setPixel(x, y,
                         qPremultiply(qRgba(int(rng.randi_range(0, 255)), int(rng.randi_range(0, 255)),
                                            int(rng.randi_range(0, 255)), a)));
        }
    return img;
}

QImage ground(int w, int h) {
    QImage img = sprite(w, h, 7);
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0); // some rows start clear
    return img;
}

} // namespace

TEST(MapRaster, BlendGivesThePaintersPixelsAtEveryOffset) {
    const QImage src = sprite(23, 9, 1); // rows of 23: four at a time and a rest
    for (const QPoint tl : {QPoint(5, 4), QPoint(-7, -3), QPoint(30, 25), QPoint(-40, 0)}) {
        QImage want = ground(40, 30), got = want;
        {
            QPainter p(&want);
            p.drawImage(tl, src);
        }
        MapRaster::blend(got, tl, src);
        EXPECT_EQ(got, want) << tl.x() << "," << tl.y();
    }
}

TEST(MapRaster, KeptDrawingsComeOutAsIfDrawnAtOnce) {
    // Enough to be drawn by helper threads too, many lying across bands and the image's edges.
    // Some of the pictures are given late, through later(): they still come out in their place.
    const QImage a = sprite(37, 21, 2), b = sprite(5, 40, 3);
    QImage direct = ground(300, 200), kept = direct;
    Rng rng(11);
    MapRaster::Batch batch;
    batch.begin(&kept);
    const MapRaster::Target t(direct);
    for (std::size_t i = 0; i < 3 * MapRaster::Batch::PARALLEL_OPS; ++i) {
        const QPointF p(rng.randf_range(-30, 330), rng.randf_range(-30, 230));
        switch (i % 3) {
        case 0: {
            const QImage& s = i % 2 ? a : b;
            MapRaster::blend(direct, p.toPoint(), s);
            if (i % 4 == 0) // some given only when the batch is drawn, at their place in the order
                batch.later([&batch, at = p.toPoint(), &s] { batch.blit(at, MapRaster::pixels(s)); });
            else
                batch.blit(p.toPoint(), s);
            break;
        }
        default: {
            const QPointF q = p + QPointF(rng.randf_range(-40, 40), rng.randf_range(-40, 40));
            const double w = i % 2 ? 1.2 : 2.4;
            const QRgb c = qPremultiply(qRgba(200, 40, 20, int(rng.randi_range(60, 255))));
            MapRaster::segment(t, p, q, w, c);
            batch.segment(p, q, w, c);
        }
        }
    }
    batch.flush();
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(kept, direct);
}

// Onto a clear image the kept pictures are laid from the topmost down: the picture drawn in
// order to within rounding, opaque or not, here and there piled many deep; and once anything
// else has been flushed, in order again.
TEST(MapRaster, KeptPicturesOnAClearImageComeOutAsIfDrawnInOrder) {
    const QImage a = sprite(37, 21, 4), b = sprite(9, 40, 5);
    QImage direct(200, 120, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::transparent);
    QImage kept = direct;
    Rng rng(12);
    MapRaster::Batch batch;
    batch.begin(&kept, true);
    for (std::size_t i = 0; i < 2 * MapRaster::Batch::PARALLEL_OPS; ++i) {
        const QPoint p(int(rng.randi_range(-30, 210)), int(rng.randi_range(-30, 130)));
        const QImage& s = i % 2 ? a : b;
        MapRaster::blend(direct, p, s);
        batch.blit(p, s);
        if (i == MapRaster::Batch::PARALLEL_OPS) {
            batch.flush(); // the rest onto what is there, in order
            const QPoint q(50, 50);
            MapRaster::blend(direct, q, a);
            batch.blit(q, a);
        }
    }
    batch.flush();
    int worst = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x) {
            const QRgb p = direct.pixel(x, y), q = kept.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    EXPECT_LE(worst, 3);
}

TEST(MapRaster, DashesMatchTheirDashesDrawnOneByOne) {
    // Legs every way, cut at either end or not, dashes running off their ends; to within one
    // step of a channel (the sweep measures along from the leg's start, not each dash's).
    struct Case {
        QPointF a, b;
        double w, phase, u0, u1;
    };
    const Case cases[] = {
        {{10, 10}, {290, 12}, 2.4, 0.0, 0.0, 1.0},
        {{20, 190}, {250, 30}, 2.4, 7.3, 0.0, 1.0},
        {{150, 5}, {152, 195}, 1.2, 14.9, 0.1, 0.8},
        {{280, 150}, {15, 60}, 1.4, 3.0, 0.25, 1.0},
        {{40, 40}, {47, 45}, 3.0, 11.0, 0.0, 1.0},
        {{-30, 100}, {330, 130}, 2.4, 5.5, 0.05, 0.9},
        // Wide and half-steep: the rows of neighbouring dashes overlap.
        {{10, 190}, {290, 60}, 3.0, 12.5, 0.0, 1.0},
        // Cut a fifth of a pixel past a dash's end and a third before another's start: neither
        // leaves a sliver.
        {{10.3, 100}, {290.3, 100}, 2.4, 0.0, 9.2 / 280, 269.7 / 280},
    };
    const QRgb c = qPremultiply(qRgba(240, 215, 100, 230));
    for (const Case& k : cases) {
        QImage want = ground(300, 200), got = want, kept = want;
        const double len = QLineF(k.a, k.b).length(), s0 = k.u0 * len, s1 = k.u1 * len;
        const QPointF dir = (k.b - k.a) / len;
        const MapRaster::Target t(want);
        for (double start = std::floor((s0 + k.phase) / 15.0) * 15.0 - k.phase; start < s1; start += 15.0) {
            const double lo = std::max(start, s0), hi = std::min(start + 9.0, s1);
            if (hi > lo) MapRaster::segment(t, k.a + dir * lo, k.a + dir * hi, k.w, c);
        }
        const MapRaster::Dashes d{9.0, 15.0, k.phase, s0, s1};
        MapRaster::dashes(MapRaster::Target(got), k.a, k.b, k.w, c, d);
        int worst = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
                const QRgb p = want.pixel(x, y), q = got.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            }
        EXPECT_LE(worst, 1) << k.a.x() << "," << k.a.y();
        MapRaster::Batch batch;
        batch.begin(&kept);
        batch.dashes(k.a, k.b, k.w, c, d);
        batch.flush();
        EXPECT_EQ(kept, got);
    }
}
