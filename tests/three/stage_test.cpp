// The stage without a window: light directions, scatter, particles, camera and rays.
#include <gtest/gtest.h>

#include <cmath>

#include "three/geo.h"
#include "three/stage.h"
#include "three/town.h"

using namespace zz;

namespace {

// Flattens the instance matrices, child by child and in instance order, so that == compares two
// scattered worlds exactly. Children without a multi are skipped.
std::vector<std::vector<float>> transforms(gl::World& w) {
    std::vector<std::vector<float>> out;
    for (auto& c : w.root.children)
        if (c->multi)
            for (const auto& in : c->multi->instances)
                out.emplace_back(in.xf.m.begin(), in.xf.m.end());
    return out;
}

} // namespace

TEST(Stage, LightsShineAlongTheirAngles) {
    // Arguments are pitch then yaw in degrees, and the result is a unit vector. For (-48, 38), y =
    // sin(-48°) = -0.743, x = -cos 48° · sin 38° = -0.412 and z = -cos 48° · cos 38° = -0.527.
    const QVector3D day = Stage::beam(-48, 38), eve = Stage::beam(-27, 58), fill = Stage::beam(-30, -140);
    EXPECT_NEAR(day.x(), -0.412, 2e-3);
    EXPECT_NEAR(day.y(), -0.743, 2e-3);
    EXPECT_NEAR(day.z(), -0.527, 2e-3);
    EXPECT_NEAR(eve.x(), -0.756, 2e-3);
    EXPECT_NEAR(eve.z(), -0.472, 2e-3);
    EXPECT_NEAR(fill.x(), 0.557, 2e-3);
    EXPECT_NEAR(fill.z(), 0.663, 2e-3);
    gl::World w;
    Stage::environment(w, true);
    EXPECT_EQ(w.lights.size(), 2u);
    EXPECT_FLOAT_EQ(w.lights[0].shadow_distance, 420);
    EXPECT_FLOAT_EQ(w.env.fog_density, 0.0021f);
}

TEST(Stage, ScatterIsSeededAndBatched) {
    const QRectF area(-100, -100, 200, 200);
    gl::World none;
    // Zero counts must leave no children at all, not batches with nothing in them.
    Stage::scatter(none, area, 0, 0, {}, 1);
    EXPECT_TRUE(none.root.children.empty());
    gl::World a, b, c;
    Stage::scatter(a, area, 300, 40, {}, 5);
    Stage::scatter(b, area, 300, 40, {}, 5);
    Stage::scatter(c, area, 300, 40, {}, 6);
    EXPECT_EQ(transforms(a), transforms(b));
    EXPECT_NE(transforms(a), transforms(c));
    // Instances are batched by mesh, so four tree meshes and one rock batch bound the child count,
    // however many trees are asked for.
    EXPECT_LE(a.root.children.size(), 5u);
    int trees = 0;
    for (auto& n : a.root.children)
        if (n->name != "Rocks") trees += int(n->multi->instances.size());
    EXPECT_GE(trees, 300); // clumps come on top
    // Refused rocks are not retried; refused trees are, up to eight tries each.
    gl::World half;
    // The callback returns true to refuse a place, here the western half. About 100 of the 200
    // rocks should survive their single try; with eight tries nearly all 200 would, so the limit
    // of 150 tells the two apart.
    Stage::scatter(
        half, area, 50, 200, [](const QVector3D& p) { return p.x() < 0; }, 3);
    for (auto& n : half.root.children) {
        for (const auto& in : n->multi->instances)
            EXPECT_GE(in.xf.origin().x(), 0);
        if (n->name == "Rocks") {
            EXPECT_LT(n->multi->instances.size(), 150u);
        }
    }
    gl::World nothing;
    // When every place is refused the tries must still come to an end and leave no empty batch
    // behind.
    Stage::scatter(
        nothing, area, 20, 20, [](const QVector3D&) { return true; }, 3);
    EXPECT_TRUE(nothing.root.children.empty());
}

TEST(Stage, OrbitCameraAndGroundRays) {
    // A pitch of -45° at distance 10 puts the eye 10 · sin 45° = 7.071 above the target and as far
    // behind it along +z.
    const QMatrix4x4 xf = Stage::cam_xf({1, 0, 2}, 0, -M_PI / 4, 10);
    const QVector3D eye = xf.map(QVector3D(0, 0, 0));
    EXPECT_NEAR(eye.x(), 1, 1e-4);
    EXPECT_NEAR(eye.y(), 7.071, 1e-3);
    EXPECT_NEAR(eye.z(), 2 + 7.071, 1e-3);
    gl::Camera cam;
    cam.xf = xf;
    const QSize vp(800, 600);
    // The middle pixel looks straight down the camera's axis, so its ray must land on the orbit
    // target (1, 0, 2).
    const auto hit = Stage::ground_hit(cam, {400, 300}, vp);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->x(), 1, 1e-3);
    EXPECT_NEAR(hit->z(), 2, 1e-3);
    gl::Camera low;
    // This pitch is only about 9° below level, less than half the vertical view angle, so the top
    // row of pixels looks over the horizon while the bottom row still meets the ground.
    low.xf = Stage::cam_xf({0, 0, 0}, 0.3, -0.16, 40);
    EXPECT_TRUE(Stage::ground_hit(low, {400, 599}, vp).has_value());
    EXPECT_FALSE(Stage::ground_hit(low, {400, 0}, vp).has_value()); // above the horizon
    gl::Camera level;
    level.look_at({0, 5, 0}, {0, 5, -10});
    EXPECT_FALSE(Stage::ground_hit(level, {400, 300}, vp).has_value()); // parallel to the plane
}

TEST(Stage, TexturesAndEmitters) {
    EXPECT_EQ(Stage::splat(3), Stage::splat(3));
    EXPECT_NE(Stage::splat(3), Stage::splat(4));
    const gl::TexPtr dot = Stage::soft_dot();
    // The texture is 32 texels wide with four bytes each, so this index, 2115, is the alpha of
    // texel (16, 16). Index 3 is the alpha of the corner, which must be fully clear.
    EXPECT_GT(dot->rgba[size_t((16 * 32 + 16) * 4 + 3)], 240);
    EXPECT_EQ(dot->rgba[size_t(3)], 0);
    gl::Node root;
    gl::Node* f = Stage::fire(&root, {0, 0, 0}, 2.0);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(f->emitter->amount, 18);
    EXPECT_EQ(root.children[1]->emitter->amount, 10);
    EXPECT_FLOAT_EQ(root.children[1]->xf.map(QVector3D()).y(), 3.0f);
    // Particles live their life and come back.
    gl::World w;
    Stage::smoke(&w.root, {0, 1, 0});
    // Ten seconds pass in steps of 0.1. Particles with a negative age are not counted as live.
    for (int i = 0; i < 100; ++i)
        w.advance(0.1);
    int live = 0;
    for (const auto& p : w.root.children[0]->emitter->parts)
        live += p.age >= 0 ? 1 : 0;
    EXPECT_GT(live, 8);
}

// The country's trees are the trees the town builder plants: broadleaf and pine in turn.
TEST(Stage, TheCountrysTreesAreTheTownBuildersTrees) {
    const auto& trees = Stage::tree_meshes();
    ASSERT_EQ(trees.size(), 4u);
    // The order must match tree_meshes(), since the index picks both the height and, by its
    // parity, the kind of tree.
    const float heights[] = {6.5f, 8.0f, 5.0f, 6.0f};
    for (std::size_t i = 0; i < trees.size(); ++i) {
        Geo g;
        TownBuilder::_tree(g, {0, 0, 0}, heights[i], int(i % 2));
        // Geo keeps vertices as vectors and the mesh keeps loose floats, hence the factor of three
        // before the totals are compared.
        std::size_t want = 0, got = 0;
        for (const auto& [k, s] : g.surfs)
            want += s.v.size() * 3;
        for (const auto& s : trees[i]->surfaces)
            got += s.pos.size();
        EXPECT_EQ(got, want) << i;
    }
}
