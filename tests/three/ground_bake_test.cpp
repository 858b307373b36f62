#include <gtest/gtest.h>

#include <memory>

#include "three/ground_bake.h"
#include "three/mats.h"

using namespace zz;

namespace {

// A ground map of 64 x 64 texels over (-40, -40) to (40, 40), trodden earth in one corner.
gl::TexPtr ground_map() {
    auto t = std::make_shared<gl::Texture>();
    t->w = t->h = 64;
    t->rgba.assign(64 * 64 * 4, 0);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            t->rgba[size_t(j * 64 + i) * 4] = 200;
    return t;
}

gl::Material ground(const gl::TexPtr& map, float trample = 0) {
    gl::Material m;
    m.set("noise_tex", Mats::noise_tex());
    m.set("gmap", map);
    m.set("gmap_rect", QVector4D(-40, -40, 1.0f / 80, 1.0f / 80));
    m.set("trample", trample);
    return m;
}

} // namespace

// Painted again after the map changed, the texture is the one a whole bake gives: a change in the
// middle, one on the map's edge (which reaches every point beyond it) and a change of something
// else than the map, which must be painted whole.
TEST(GroundBake, PaintedAgainWhereTheMapChangedAsIfPaintedWhole) {
    struct Case {
        const char* what;
        int i0, j0; // a 4 x 4 block of paving put at this texel
        float trample;
    };
    const Case cases[] = {{"middle", 30, 26, 0}, {"edge", 60, 0, 0}, {"trampled", 30, 26, 0.8f}};
    for (const Case& c : cases) {
        const gl::TexPtr before = ground_map();
        const gl::TexPtr first = GroundBake::bake(ground(before), 200);
        EXPECT_EQ(GroundBake::bake(ground(ground_map()), 200), first) << c.what << ": nothing changed";
        const gl::TexPtr after = ground_map();
        for (int j = c.j0; j < c.j0 + 4; ++j)
            for (int i = c.i0; i < c.i0 + 4; ++i)
                after->rgba[size_t(j * 64 + i) * 4 + 1] = 255;
        const gl::TexPtr again = GroundBake::bake(ground(after, c.trample), 200);
        const gl::TexPtr whole = GroundBake::bake(ground(after, c.trample), 200, false);
        ASSERT_EQ(again->rgba.size(), whole->rgba.size()) << c.what;
        EXPECT_TRUE(again->rgba == whole->rgba) << c.what;
        EXPECT_FALSE(again->rgba == first->rgba) << c.what << ": the paving shows";
    }
}
