// The battle's figures drawn from plain records alone, with no battle and no screen: each man in
// his side's and unit's pool by his distance from the camera, the gone and the unseen in none,
// banners over standing bearers, rings under the picked who stand and ladders under climbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "three/battle_scene.h"
#include "three/stage.h"

using namespace zz;

namespace {

BattleFigure man(int side, std::string_view u, QVector3D foot) {
    BattleFigure m;
    m.side = side;
    m.u = u;
    m.foot = foot;
    m.standing = true;
    return m;
}

// The instances of every node of that name under root.
int drawn(gl::Node& root, const std::string& name) {
    int n = 0;
    root.walk([&](gl::Node& nd, const QMatrix4x4&) {
        if (nd.name == name && nd.multi) n += int(nd.multi->instances.size());
    });
    return n;
}

// Banners standing on the field; the pool keeps one for each bearer and parks the unused below it.
int banners_up(gl::Node& root) {
    int n = 0;
    root.walk([&](gl::Node& nd, const QMatrix4x4&) {
        if (nd.name == "banners")
            for (const gl::Instance& in : nd.multi->instances)
                n += in.xf.origin().y() > -30;
    });
    return n;
}

} // namespace

TEST(BattleFigures, MenTakeTheirPoolsBannersRingsAndLadders) {
    const BattlePlane pl{726.0, 6.0, 1.4};
    std::vector<BattleFigure> men = {
        man(0, "spearman", {0, 0, 0}),    // 0: near the camera's target
        man(0, "spearman", {0, 0, -45}),  // 1: in the middle distance
        man(0, "spearman", {0, 0, -140}), // 2: far off
        man(0, "spearman", {0, 0, -5}),   // 3: gone from the field
        man(1, "levy", {4, 0, -10}),      // 4: the defenders' bearer
        man(0, "spearman", {0, 0, 400}),  // 5: behind the camera
        man(1, "levy", {-4, 0, -12}),     // 6: fallen, though a bearer
        man(0, "ram", {8, 0, -20}),       // 7: an engine, which has no coarse figures
        man(0, "spearman", {2, 3, -8}),   // 8: on a ladder
    };
    men[3].gone = true;
    men[3].standing = false;
    men[4].banner = true;
    men[6].banner = true;
    men[6].standing = false;
    men[6].dead = true;
    men[7].engine = true;
    men[7].cls = "siege";
    men[8].standing = false;
    men[8].climbing = true;
    men[8].ladder = {2, 0, -6};
    men[8].climb_cell = 0;

    gl::Node root;
    BattleFigures f;
    f.build(root, pl);
    f.deploy(root, men, {QColor(Qt::red), QColor(Qt::blue)}, {QColor(Qt::yellow), QColor(Qt::white)});
    gl::Camera cam;
    cam.fov_deg = 40;
    cam.xf = Stage::cam_xf({0, 0, 0}, 0.0, -0.5, 14.0);

    // A pool per side and unit kind in the order the men come, each man numbered in his own.
    ASSERT_EQ(f.groups().size(), 3u);
    EXPECT_EQ(f.groups()[0].u, "spearman");
    EXPECT_EQ(f.groups()[1].u, "levy");
    EXPECT_EQ(f.groups()[1].side, 1);
    EXPECT_FALSE(f.groups()[2].mid_mm);
    const std::vector<int> slots{0, 1, 2, 3, 0, 4, 1, 0, 5};
    for (size_t i = 0; i < men.size(); ++i)
        EXPECT_EQ(f.slot(i), slots[i]) << i;

    struct Case {
        int detail;
        int spear_near, spear_mid, spear_far;
    };
    // Below the highest detail the man behind the camera is left out; at it he casts a shadow
    // into the picture and is kept, coarsest by his distance.
    for (const Case& c : {Case{1, 2, 1, 1}, Case{2, 2, 1, 2}}) {
        SCOPED_TRACE(c.detail);
        f.set_detail(c.detail);
        f.update(men, 0.0, cam, QSize(1280, 720));
        EXPECT_EQ(drawn(root, "figures spearman"), c.spear_near);
        EXPECT_EQ(drawn(root, "figures spearman mid"), c.spear_mid);
        EXPECT_EQ(drawn(root, "figures spearman far"), c.spear_far);
        EXPECT_EQ(drawn(root, "figures levy"), 2); // the fallen keeps his figure
        EXPECT_EQ(drawn(root, "figures ram"), 1);
        EXPECT_EQ(banners_up(root), 1);
    }

    // Rings under the picked still standing (not the gone, nor one out of range), an engine's
    // wider, and one the fight leaves; a ladder under the climber only.
    BattleEffect ring;
    ring.k = "ring";
    ring.p = {1200, 726};
    ring.d = 1;
    f.marks(men, {0, 3, 7, 99, -1}, {ring}, pl);
    std::vector<float> widths;
    root.walk([&](gl::Node& nd, const QMatrix4x4&) {
        if (nd.name == "rings")
            for (const gl::Instance& in : nd.multi->instances)
                widths.push_back(in.xf.m[0]);
    });
    EXPECT_EQ(widths, (std::vector<float>{1.0f, 2.4f, 1.5f}));
    EXPECT_EQ(drawn(root, "ladders"), 1);
}
