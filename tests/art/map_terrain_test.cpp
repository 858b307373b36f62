#include <gtest/gtest.h>

#include <QPainter>

#include "art/map_glyphs.h"
#include "art/map_terrain.h"
#include "fixtures/small_map.h"

using namespace zz;

// The caches are class-wide and keyed by the map's counts: each test below uses its own map.

TEST(MapTerrain, NoMapGivesFourByFourOfMiddlingWetness) {
    const WorldMap g;
    const QImage& t = MapTerrain::texture(g);
    ASSERT_EQ(t.size(), QSize(4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uchar* px = t.constScanLine(y) + 4 * x;
            EXPECT_EQ(px[0], 0);
            EXPECT_EQ(px[1], 0);
            EXPECT_EQ(px[2], 127);
            EXPECT_EQ(px[3], 0);
        }
    const auto r = MapTerrain::rect4(g);
    EXPECT_FLOAT_EQ(r[0], -12.0f);
    EXPECT_FLOAT_EQ(r[2], 1.0f / 48.0f);
}

TEST(MapTerrain, BuildsOncePerMapAndReadsTheShiresGround) {
    WorldMap g = fixture::small_map();
    const QImage& t = MapTerrain::texture(g);
    const int built = MapTerrain::builds();
    MapTerrain::texture(g);
    EXPECT_EQ(MapTerrain::builds(), built);
    // 400 x 240 units grown by a cell a side: 36 x 22 cells.
    EXPECT_EQ(t.size(), QSize(36, 22));
    // Glamorgan is tagged hills: relief 0.48, tillage 0.22 where no glyph or town touches.
    const auto hills = MapTerrain::at(g, {70, 30});
    EXPECT_NEAR(hills[0], 0.48, 0.01);
    // At sea: relief 0 and wetness 0.5.
    const auto sea = MapTerrain::at(g, {380, 20});
    EXPECT_EQ(sea[0], 0.0);
    EXPECT_NEAR(sea[2], 0.5, 0.01);
}

TEST(MapTerrain, RoadMeshFollowsTheRoadPoints) {
    WorldMap g = fixture::small_map();
    g.map_roads = {{10, 10}, {10, 10}, {0, 0}, {10, 0}}; // a zero-length segment, then a plain one
    const auto& m = MapTerrain::roads(g);
    ASSERT_EQ(m.verts.size(), 8u);
    ASSERT_EQ(m.idx.size(), 12u);
    for (const auto& v : m.verts)
        EXPECT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1]));
    // The second quad reaches 0.45 beyond each end and 1.9 to each side.
    EXPECT_FLOAT_EQ(m.verts[4][0], -0.45f);
    EXPECT_FLOAT_EQ(m.verts[4][1], -1.9f);
    EXPECT_FLOAT_EQ(m.verts[6][0], 10.45f);
    EXPECT_FLOAT_EQ(m.uvs[6][1], 1.0f + 0.045f);
    EXPECT_FLOAT_EQ(m.cols[4][2], 10.0f / 64.0f);
    EXPECT_EQ(m.idx[6], 4u);
    g.map_roads.push_back({20, 0});
    g.map_roads.push_back({30, 0});
    EXPECT_EQ(MapTerrain::roads(g).verts.size(), 12u);
}

TEST(MapArt, MenCountFontGrowsWithTheToken) {
    EXPECT_EQ(MapArt::men_font_px(13), 11);
    EXPECT_EQ(MapArt::men_font_px(19.3), 11);
    EXPECT_EQ(MapArt::men_font_px(24), 14);
    EXPECT_EQ(MapArt::men_font_px(60), 18);
}

TEST(MapArt, UnknownGlyphPaintsNothingAndCartsFaceTheirWay) {
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        MapArt::glyph(p, "volcano", QPointF(32, 32), 20, 1);
    }
    EXPECT_EQ(img, [] {
        QImage e(64, 64, QImage::Format_ARGB32_Premultiplied);
        e.fill(Qt::transparent);
        return e;
    }());
    // The horse's head stands ahead of the cart: it reaches further right moving right, further
    // left moving left (the ground shadow, which is not mirrored, is left out).
    auto ink_right_of_centre = [](QPointF dir) {
        QImage c(80, 80, QImage::Format_ARGB32_Premultiplied);
        c.fill(Qt::transparent);
        QPainter p(&c);
        MapArt::cart(p, QPointF(40, 50), 40, dir, Qt::red, true, 0);
        p.end();
        int lo = 80, hi = 0;
        for (int y = 0; y < 52; ++y)
            for (int x = 0; x < 80; ++x)
                if (qAlpha(c.pixel(x, y)) > 128) lo = std::min(lo, x), hi = std::max(hi, x);
        return (hi - 40) - (40 - lo);
    };
    EXPECT_GT(ink_right_of_centre({1, 0}), 0);
    EXPECT_GT(ink_right_of_centre({0, 1}), 0); // straight down faces right
    EXPECT_LT(ink_right_of_centre({-1, 0}), 0);
}
