#include <gtest/gtest.h>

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
