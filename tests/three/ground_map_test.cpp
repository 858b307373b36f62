// The ground map: sizes, stamp ramps, blending by maximum, reading, the texture and its ring.
#include <gtest/gtest.h>

#include "three/ground_map.h"

using namespace zz;

// Stamps shapes into a small ground map and reads the channel floats back, either by world point
// with `at` or by column and row with `get`. `setup` has to come first, as it fixes the grid that
// stamps and reads share. `texture` then packs channels into bytes, and a later stamp makes it
// refill the same object.
TEST(GroundMap, SetupRoundsUpToWholeTexels) {
    GroundMap m;
    m.setup(QRectF(2, 3, 10.3, 2.0), 1.0);
    EXPECT_EQ(m.w, 11);
    EXPECT_EQ(m.h, 4);
    EXPECT_EQ(m.rect, QRectF(2, 3, 11, 4));
}

TEST(GroundMap, CircleRampAndMaxBlending) {
    GroundMap m;
    m.setup(QRectF(-10, -10, 20, 20), 0.25);
    const QPointF c(0.125, 0.125);
    m.circle(GroundMap::EARTH, c, 3, 1, 1.5);
    EXPECT_FLOAT_EQ(m.at(GroundMap::EARTH, {3.125, 0.125}), 0.0f);
    EXPECT_NEAR(m.at(GroundMap::EARTH, {2.375, 0.125}), 0.5, 1e-5);
    EXPECT_FLOAT_EQ(m.at(GroundMap::EARTH, {1.625, 0.125}), 1.0f);
    EXPECT_FLOAT_EQ(m.at(GroundMap::EARTH, c), 1.0f);
    GroundMap b;
    b.setup(QRectF(0, 0, 8, 8));
    b.box(GroundMap::WET, QRectF(2, 2, 3, 3), 0.8, 0.01);
    b.box(GroundMap::WET, QRectF(2, 2, 3, 3), 0.5, 0.01);
    EXPECT_FLOAT_EQ(b.at(GroundMap::WET, {3.5, 3.5}), 0.8f);
    b.box(GroundMap::WET, QRectF(2, 2, 3, 3), 0.9, 0.01);
    EXPECT_FLOAT_EQ(b.at(GroundMap::WET, {3.5, 3.5}), 0.9f);
    EXPECT_FLOAT_EQ(b.at(GroundMap::EARTH, {3.5, 3.5}), 0.0f);
}

TEST(GroundMap, HardBoxFillsTheTexelsItOverlapsOnly) {
    GroundMap m;
    m.setup(QRectF(0, 0, 10, 10));
    // Texel centres at x = 2.5 and 5.5 lie exactly on the box's edges and still get the full
    // value, whereas a circle is already down to 0 at its radius.
    m.box(GroundMap::CLEAR, QRectF(2.5, 2.0, 3.0, 3.0), 1, 0.01); // x edges mid-texel, z edges on lines
    EXPECT_FLOAT_EQ(m.get(GroundMap::CLEAR, 2, 3), 1.0f);         // column 2 holds x = 2.5
    EXPECT_FLOAT_EQ(m.get(GroundMap::CLEAR, 5, 3), 1.0f);         // column 5 holds x = 5.5
    EXPECT_FLOAT_EQ(m.get(GroundMap::CLEAR, 6, 3), 0.0f);
    EXPECT_FLOAT_EQ(m.get(GroundMap::CLEAR, 3, 1), 0.0f); // centre half a texel outside z = 2
    EXPECT_FLOAT_EQ(m.get(GroundMap::CLEAR, 3, 2), 1.0f);
}

TEST(GroundMap, SegmentWithCoincidentEndsIsADisc) {
    GroundMap a, b;
    a.setup(QRectF(-5, -5, 10, 10), 0.5);
    b.setup(QRectF(-5, -5, 10, 10), 0.5);
    // Equal ends leave no length to divide by. Comparing whole channels would also catch a NaN,
    // which never equals itself.
    a.seg(GroundMap::PAVE, {0, 0}, {0, 0}, 2, 1, 1);
    b.circle(GroundMap::PAVE, {0, 0}, 2, 1, 1);
    EXPECT_EQ(a.ch[GroundMap::PAVE], b.ch[GroundMap::PAVE]);
}

TEST(GroundMap, ReadingOutsideAndStampsPartlyOutside) {
    GroundMap m;
    m.setup(QRectF(0, 0, 6, 6));
    m.box(GroundMap::EARTH, QRectF(-20, -20, 22, 22), 1, 0.01); // reaches over the corner
    // Truncating -0.01 towards zero would land in column 0, which holds 1 here.
    EXPECT_FLOAT_EQ(m.at(GroundMap::EARTH, {-0.01, 1}), 0.0f);
    EXPECT_FLOAT_EQ(m.at(GroundMap::EARTH, {0.5, 0.5}), 1.0f);
    EXPECT_FLOAT_EQ(m.at(GroundMap::EARTH, {2.5, 2.5}), 0.0f);
    m.circle(GroundMap::SHADE, {100, 100}, 5);
    for (float v : m.ch[GroundMap::SHADE])
        EXPECT_EQ(v, 0.0f);
}

TEST(GroundMap, TextureHasAZeroRingAndUpdatesInPlace) {
    GroundMap m;
    m.setup(QRectF(0, 0, 8, 6));
    m.box(GroundMap::EARTH, QRectF(0, 0, 8, 6), 0.999, 0.01);
    m.box(GroundMap::SHADE, QRectF(0, 0, 8, 6), 1.0, 0.01);
    m.box(GroundMap::CLEAR, QRectF(0, 0, 8, 6), 1.0, 0.01);
    const gl::TexPtr t = m.texture();
    ASSERT_EQ(t->w, 8);
    auto px = [&](int i, int j, int c) { return t->rgba[size_t((j * 8 + i) * 4 + c)]; };
    EXPECT_EQ(px(0, 2, 0), 0);                                   // border ring
    EXPECT_FLOAT_EQ(m.at(GroundMap::EARTH, {0.5, 2.5}), 0.999f); // although the map holds it
    // 0.999 * 255 = 254.7 is cut to 254, not rounded to 255.
    EXPECT_EQ(px(3, 2, 0), 254);
    EXPECT_EQ(px(3, 2, 3), 255);
    const int serial = t->serial;
    EXPECT_EQ(m.texture(), t);
    EXPECT_EQ(t->serial, serial); // nothing rebuilt
    m.circle(GroundMap::WET, {4, 3}, 1);
    EXPECT_EQ(m.texture(), t);
    EXPECT_GT(t->serial, serial);
    EXPECT_GT(px(4, 3, 2), 0);
}
