// Named materials, their caches and the shared noise.
#include <gtest/gtest.h>

#include <cmath>

#include "three/ground_map.h"
#include "three/mats.h"
#include "three/noise.h"

using namespace zz;

// Compares material pointers to show which requests share one cached object and which get their
// own, then reads shader names and parameters from the results. Ground materials are the
// exception, made anew on each call. The noise behind them is checked for wrapping, for seams and
// for repeatable output.
TEST(Mats, NamedAndParametricMaterialsShareTheirCache) {
    EXPECT_EQ(Mats::names().size(), 46u);
    const gl::MatPtr stone = Mats::get_mat("stone");
    EXPECT_EQ(Mats::get_mat("stone"), stone);
    EXPECT_EQ(Mats::town(0, QColor("#bdb29e"), QColor("#91877a")), stone);
    EXPECT_EQ(stone->shader, "town3d");
    // 1.001 and 1.004 share a material while 1.00 and 1.01 do not, so the cache tells this value
    // apart to about two decimals.
    EXPECT_EQ(Mats::town(5, Qt::red, Qt::black, Qt::black, 1.001),
              Mats::town(5, Qt::red, Qt::black, Qt::black, 1.004));
    EXPECT_NE(Mats::town(5, Qt::red, Qt::black, Qt::black, 1.00),
              Mats::town(5, Qt::red, Qt::black, Qt::black, 1.01));
    EXPECT_EQ(Mats::flag(Qt::blue, Qt::yellow), Mats::cloth(Qt::blue, Qt::yellow, false));
    EXPECT_NE(Mats::cloth(Qt::blue, Qt::yellow, true), Mats::cloth(Qt::blue, Qt::yellow, false));
}

TEST(Mats, UnknownNamesAreMagentaOnceAndWaterIsItsOwn) {
    const gl::MatPtr m = Mats::get_mat("no_such_surface");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Mats::get_mat("no_such_surface"), m);
    const gl::Param* a = m->param("col_a");
    ASSERT_NE(a, nullptr);
    // `std::get` throws if the parameter holds another type, so this also fixes `col_a` as a
    // vector.
    const QVector4D c = std::get<QVector4D>(*a);
    EXPECT_GT(c.x(), 0.3f);
    EXPECT_LT(c.y(), 0.01f);
    EXPECT_GT(c.z(), 0.3f);
    const gl::MatPtr water = Mats::get_mat("water"), pond = Mats::get_mat("pond");
    EXPECT_NE(water, pond);
    EXPECT_EQ(water->shader, "water3d");
    EXPECT_EQ(pond->shader, "water3d");
    EXPECT_TRUE(water->params.empty());
    EXPECT_TRUE(Mats::get_mat("fire")->emissive);
}

TEST(Mats, GroundMaterialsAreFreshAndTakeTheMap) {
    const gl::MatPtr a = Mats::ground_mat({{"gmap", static_cast<GroundMap*>(nullptr)}});
    EXPECT_NE(a, Mats::ground_mat({{"gmap", static_cast<GroundMap*>(nullptr)}}));
    // A null map leaves out both `gmap` and `gmap_rect`.
    EXPECT_EQ(a->params.size(), 2u); // noise_tex and detail only
    GroundMap m;
    m.setup(QRectF(0, 0, 10, 20));
    const gl::MatPtr b = Mats::ground_mat({{"gmap", &m}, {"trample", gl::Param(0.3f)}});
    EXPECT_EQ(std::get<gl::TexPtr>(*b->param("gmap")), m.texture());
    // Left and top, then one over width and height: 1 / 10 and 1 / 20. A shader can turn a world
    // position into 0 to 1 with a subtraction and a multiplication.
    EXPECT_EQ(std::get<QVector4D>(*b->param("gmap_rect")), QVector4D(0, 0, 0.1f, 0.05f));
    EXPECT_FLOAT_EQ(std::get<float>(*b->param("trample")), 0.3f);
}

TEST(Mats, NoiseWrapsAndTilesWithoutSeams) {
    const double s = 0.0104;
    // Points on texel centres, so that rounding cannot tip them into a neighbour.
    const double x = 37.5 / 256 / s, z = 101.5 / 256 / s;
    EXPECT_EQ(Mats::noise4_at({x, z}, s), Mats::noise4_at({x + 1 / s, z}, s));
    // The left point is at texel 37.5 - 64 = -26.5, which has to wrap to 229.5, the same as 37.5 +
    // 192. A plain remainder would stay negative.
    EXPECT_EQ(Mats::noise4_at({x - 0.25 / s, z}, s), Mats::noise4_at({x + 0.75 / s, z}, s));
    // Half a period must differ, or a constant image would pass the checks above.
    EXPECT_NE(Mats::noise4_at({x, z}, s), Mats::noise4_at({x + 0.5 / s, z}, s));
    EXPECT_EQ(Mats::noise_tex()->w, Mats::NOISE_N);
    // Opposite edges of each layer differ about as little as neighbours inside do.
    const auto& px = Mats::noise_bytes();
    for (int layer = 0; layer < 4; ++layer) {
        double edge = 0, inner = 0;
        for (int y = 0; y < 256; ++y) {
            edge += std::abs(px[size_t((y * 256 + 255) * 4 + layer)] - px[size_t((y * 256 + 0) * 4 + layer)]);
            inner +=
                std::abs(px[size_t((y * 256 + 128) * 4 + layer)] - px[size_t((y * 256 + 127) * 4 + layer)]);
        }
        // Sums over 256 rows; the extra 256 allows one byte step per row, so a very smooth layer
        // does not fail on rounding.
        EXPECT_LT(edge, inner * 2.5 + 256) << "layer " << layer;
    }
    // Same seeds, same image.
    Noise n(Noise::Kind::Simplex, 1187);
    n.fractal = true;
    n.octaves = 4;
    // Both calls use the same object, so `tileable` must not carry state from one call into the
    // next.
    EXPECT_EQ(n.tileable(64), n.tileable(64));
}
