// The settlement model without a window: layouts, bounds and walk points, the look of levels,
// breaches, the castle grid in 3D, the seed and the one surface per material.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "battle/siege_castle.h"
#include "core/rng.h"
#include "three/town.h"
#include "three/town_demo.h"

using namespace zz;

namespace {

// Gives n equal plots and leaves every other field at its default, so each test sets only what it
// is about.
TownState state(int n, const std::string& kind = "house", int level = 1) {
    TownState s;
    for (int i = 0; i < n; ++i)
        s.slots.push_back(Plot{kind, level});
    return s;
}

// The highest vertex of the built geometry within r of p on the ground.
float top_near(const TownModel& m, QVector3D p, float r) {
    // Starting below the ground lets a caller tell "no vertex in reach" (-1) from flat ground at
    // 0.
    float top = -1;
    for (const gl::Surface& s : m.buildings()->surfaces)
        for (std::size_t i = 0; i + 2 < s.pos.size(); i += 3)
            if (std::hypot(s.pos[i] - p.x(), s.pos[i + 2] - p.z()) < r) top = std::max(top, s.pos[i + 1]);
    return top;
}

// Joins the vertex positions of all surfaces in order. Equal results mean the same shapes built in
// the same order; materials are not compared.
std::vector<float> bytes(const gl::MeshPtr& m) {
    std::vector<float> out;
    for (const gl::Surface& s : m->surfaces)
        out.insert(out.end(), s.pos.begin(), s.pos.end());
    return out;
}

void expect_xz(QVector3D p, float x, float z) {
    EXPECT_NEAR(p.x(), x, 1e-4);
    EXPECT_NEAR(p.z(), z, 1e-4);
}

} // namespace

TEST(Town, PlotLayouts) {
    const auto t8 = TownBuilder::town_plots(8);
    // Columns stand at ±9 and ±21 and rows are 12.5 apart. Row 0 leaves out ±9, where the keep
    // stands, so it holds two plots, and row 1 starts again from the middle.
    const float want8[8][2] = {{-21, 0},     {21, 0},     {-9, 12.5f}, {9, 12.5f},
                               {-21, 12.5f}, {21, 12.5f}, {-9, 25},    {9, 25}};
    ASSERT_EQ(t8.size(), 8u);
    for (int i = 0; i < 8; ++i)
        expect_xz(t8[std::size_t(i)], want8[i][0], want8[i][1]);
    // Ten plots keep four columns, eleven take six.
    for (const QVector3D& p : TownBuilder::town_plots(10))
        EXPECT_LE(std::abs(p.x()), 21);
    // With six columns row 0 holds ±21 and ±33, so index 2 is the first plot of the new outer
    // pair.
    const auto t11 = TownBuilder::town_plots(11);
    expect_xz(t11[2], -33, 0);
    // The big keep's curtain keeps row 1's middle free too.
    const auto t25 = TownBuilder::town_plots(25, true);
    // Rows 0 and 1 hold four plots each, ±21 and ±33, so index 4 opens row 1. Full rows of six
    // follow from index 8, which puts index 24 fifth in row 4, at x -33 and z 4 · 12.5 = 50.
    ASSERT_EQ(t25.size(), 25u);
    expect_xz(t25[4], -21, 12.5f);
    expect_xz(t25[24], -33, 50);
    // Siege plots fill outward in pairs, -15, 15, -27, 27 and so on. With true a row holds
    // fourteen, so index 13 ends the first at 87 and index 14 starts the next 12.5 further back.
    const auto c25 = TownBuilder::siege_plots(25, true);
    expect_xz(c25[0], -15, -52);
    expect_xz(c25[13], 87, -52);
    expect_xz(c25[14], -15, -64.5f);
    expect_xz(c25[24], -75, -64.5f);
    const auto s16 = TownBuilder::siege_plots(16, false);
    // With false the rows begin nearer, at z -17, and hold twelve, so index 14 is the third plot
    // of the second row.
    expect_xz(s16[0], -15, -17);
    expect_xz(s16[14], -27, -29.5f);
}

TEST(Town, TierStepAndCots) {
    // Three levels make a tier and the step is the place within it: level 5 is tier 2, step 1.
    // From level 10 on both are held, at tier 4 and step 2. Cots follow l / 2 + 1 in whole
    // numbers, with none at level 0.
    const int tiers[] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
    const int steps[] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 2, 2, 2};
    const int cots[] = {0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    for (int l = 0; l <= 11; ++l) {
        EXPECT_EQ(TownBuilder::tier(l), tiers[l]) << l;
        EXPECT_EQ(TownBuilder::step(l), steps[l]) << l;
        EXPECT_EQ(TownBuilder::med_cot_count(l), cots[l]) << l;
    }
    EXPECT_EQ(TownBuilder::tier(-3), 0);
    EXPECT_EQ(TownBuilder::med_cot_count(-3), 0);
    // Every cot's mattress tops out where the wounded are laid.
    Geo g;
    TownBuilder::_cot(g, {});
    float top = 0;
    for (const QVector3D& v : g.surfs["target"].v)
        top = std::max(top, v.y());
    EXPECT_FLOAT_EQ(top, TownBuilder::MED_COT_H);
}

TEST(Town, ResultOfASmallTown) {
    TownModel m = TownBuilder::build(state(8), "cornwall", "town");
    ASSERT_EQ(m.plots.size(), 8u);
    // The two plots beside the keep are turned a quarter to face it, the left one towards +x and
    // the right one towards -x. The plots in the rows below look straight along +z.
    EXPECT_NEAR(m.plots[0].yaw, M_PI / 2, 1e-6);
    EXPECT_NEAR(m.plots[1].yaw, -M_PI / 2, 1e-6);
    EXPECT_EQ(m.plots[2].yaw, 0);
    // The outermost plots lie at x ±21 and z 25; bounds leave 8 beyond them at the sides and 12 in
    // front, which ends at z 37. The gate stands in the middle of that front edge.
    EXPECT_EQ(m.bounds, QRectF(-29, -12, 58, 49));
    EXPECT_EQ(m.gate_pos, QVector3D(0, 0, 37));
    // One walk point for each plot, in plot order, then two on the road: 3 inside the gate and 10
    // in front of the keep. The first lies 5.5 ahead of its plot, towards the keep.
    ASSERT_EQ(m.walk.size(), 10u);
    expect_xz(m.walk[0], -21 + 5.5f, 0);
    EXPECT_EQ(m.walk[8], QVector3D(0, 0, 34));
    EXPECT_EQ(m.walk[9], QVector3D(0, 0, 10));
    EXPECT_EQ(m.keep_top, QVector3D(0, 8, 0));
    EXPECT_TRUE(m.towers.empty());
    EXPECT_FALSE(m.statics.has_value());
    EXPECT_EQ(m.root->children.front()->name, "Buildings");
}

TEST(Town, FullCityStaysInsideItsBounds) {
    TownState s = state(30, "stables", 10); // more slots than a settlement may have
    s.keep = 5;
    s.walls = 5;
    s.towers = 8;
    const TownModel m = TownBuilder::build(s, "york", "town");
    ASSERT_EQ(m.plots.size(), 25u);
    EXPECT_EQ(m.bounds, QRectF(-41, -19, 82, 81));
    // The rectangle's y axis holds the ground's z, so top() is the smaller z. 4.3 is half the side
    // of a plot, so whole plots are tested and not just their centres.
    for (const auto& p : m.plots) {
        EXPECT_GT(p.pos.x() - 4.3, m.bounds.left());
        EXPECT_LT(p.pos.x() + 4.3, m.bounds.right());
        EXPECT_GT(p.pos.z() - 4.3, m.bounds.top());
        EXPECT_LT(p.pos.z() + 4.3, m.bounds.bottom());
    }
    EXPECT_EQ(m.towers.size(), 8u);
    EXPECT_EQ(m.keep_top, QVector3D(0, 22, 0));
    ASSERT_TRUE(m.statics.has_value());
    EXPECT_EQ(m.statics->size(), 100u); // four horses a stables
}

TEST(Town, BadLevelsAreHeld) {
    // Each value lies outside its range on purpose. The level is held at 10, the towers at 11 and
    // the keep at 0, which gives the lowest keep top of 8.
    TownState s = state(3, "church", 99);
    s.keep = -4;
    s.walls = 17;
    s.towers = 500;
    // NaN fails every ordered comparison, so it can slip through a plain clamp; the build has to
    // finish with it all the same.
    s.dmg = std::nan("");
    // An unknown kind still takes up its plot, so the indices of plots and slots stay in step.
    s.slots.push_back(Plot{"no such building", 3});
    const TownModel m = TownBuilder::build(s, "", "town");
    EXPECT_EQ(m.plots.size(), 4u);
    EXPECT_EQ(m.plots[0].l, 10);
    EXPECT_EQ(m.towers.size(), 11u);
    EXPECT_EQ(m.keep_top, QVector3D(0, 8, 0));
    const TownModel none = TownBuilder::build(TownState{}, "x", "siege");
    EXPECT_EQ(none.plots.size(), 1u); // a settlement without slots still gets one plot
}

TEST(Town, ConstructionShowsScaffolds) {
    struct Case {
        Plot p;
        bool queued;
        float top;
    };
    // The third case names no building: though queued, its plot must rise to no more than 1.0,
    // while the two farms reach 4.2 and 5.4.
    const Case cases[] = {{{"farm", 0}, true, 4.2f}, {{"farm", 4}, true, 5.4f}, {{"", 0}, true, 1.0f}};
    for (const Case& c : cases) {
        TownState s;
        s.slots = {c.p};
        if (c.queued) s.bq.push_back({"slot", 0});
        const TownModel m = TownBuilder::build(s, "a", "town");
        EXPECT_NEAR(top_near(m, m.plots[0].pos, 5.6f), c.top, 1e-3) << c.p.b << c.p.l;
    }
}

TEST(Town, SeedAndDeterminism) {
    // Fixed numbers catch a hash that differs between runs or platforms. The siege castle must get
    // the same seed, so that both views of a place draw the same chances.
    EXPECT_EQ(TownBuilder::seed_of("cornwall"), 247497815u);
    EXPECT_EQ(TownBuilder::seed_of("york"), 3790501702u);
    EXPECT_EQ(TownBuilder::seed_of("york"), SiegeCastle::seed_for("york"));
    // Damage on walls and towers brings in the choices that hang on the seed, so another name must
    // give another mesh.
    TownState s = state(12, "house", 5);
    s.slots[3] = Plot{"orchard", 9};
    s.walls = 3;
    s.towers = 6;
    s.dmg = 0.5;
    const auto a = bytes(TownBuilder::build(s, "york", "town").buildings());
    EXPECT_EQ(a, bytes(TownBuilder::build(s, "york", "town").buildings()));
    EXPECT_NE(a, bytes(TownBuilder::build(s, "cornwall", "town").buildings()));
    EXPECT_EQ(TownBuilder::look_key(s, "york", true), TownBuilder::look_key(s, "york", true));
    TownState t = s;
    // One level on one plot is enough to change the key; otherwise a view that compares keys would
    // keep showing the old look.
    t.slots[0].l = 6;
    EXPECT_NE(TownBuilder::look_key(s, "york", true), TownBuilder::look_key(t, "york", true));
}

TEST(Town, OneSurfacePerMaterial) {
    // Kinds, walls, towers, moat, oil and an own colour are mixed to bring many materials into one
    // mesh.
    TownState s = state(25, "market", 10);
    s.slots[1] = Plot{"smithy", 10};
    s.walls = 4;
    s.towers = 8;
    s.moat = 2;
    s.oil = 2;
    s.c1 = QColor("#112233");
    const gl::MeshPtr mesh = TownBuilder::build(s, "x", "town").buildings();
    std::set<const gl::Material*> seen;
    // insert() reports false when a material was already seen, so two surfaces sharing one
    // material fail here.
    for (const gl::Surface& sf : mesh->surfaces) {
        ASSERT_TRUE(sf.mat);
        EXPECT_TRUE(seen.insert(sf.mat.get()).second);
    }
    EXPECT_LT(mesh->surfaces.size(), 45u);
}

TEST(Town, EffectsAndBeasts) {
    // These levels each open a tier, and the number of smokes is the tier plus one. The first
    // smoke keeps its place at all three, so later ones are added behind it in the list.
    for (auto [level, smokes] : {std::pair{1, 2}, {4, 3}, {7, 4}}) {
        const TownModel m = TownBuilder::build(state(1, "charcoal", level), "a", "town");
        EXPECT_EQ(m.fx.size(), std::size_t(smokes));
        EXPECT_NEAR(m.fx[0].pos.x(), -23.0, 1e-4);
        EXPECT_NEAR(m.fx[0].pos.y(), 1.3, 1e-4);
        EXPECT_NEAR(m.fx[0].pos.z(), 2.4, 1e-4);
    }
    EXPECT_NEAR(TownBuilder::build(state(1, "smithy", 1), "a", "town").fx[0].pos.y(), 6.6, 1e-4);
    EXPECT_NEAR(TownBuilder::build(state(1, "smithy", 10), "a", "town").fx[0].pos.y(), 7.8, 1e-4);
    EXPECT_EQ(TownBuilder::build(state(1, "dairy", 10), "a", "town").statics->size(), 5u);
    EXPECT_EQ(TownBuilder::build(state(1, "dairy", 1), "a", "town").statics->size(), 2u);
    // Oil fires need walls of level 2 or more. Dropping the walls to 1 removes both, though the
    // oil level stays at 3, which also shows that plain houses give no effects.
    TownState oil = state(2);
    oil.walls = 2;
    oil.oil = 3;
    EXPECT_EQ(TownBuilder::build(oil, "a", "town").fx.size(), 2u);
    oil.walls = 1;
    EXPECT_TRUE(TownBuilder::build(oil, "a", "town").fx.empty());
}

TEST(Town, BreachesByDamage) {
    // Slight damage opens no breach even in a long run, and a run under 12 opens none even at
    // heavy damage.
    EXPECT_TRUE(TownBuilder::breaches(60, 0.02, 7).empty());
    EXPECT_TRUE(TownBuilder::breaches(11.9f, 0.9, 7).empty());
    // Places and widths come from the seed, so many seeds are tried. Each breach must keep 1.5
    // clear of both ends, from 1.5 to 48.5 on a run of 50, and be at least 2 wide.
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        EXPECT_EQ(TownBuilder::breaches(30, 0.5, seed).size(), 1u) << seed;
        const auto many = TownBuilder::breaches(50, 0.95, seed);
        EXPECT_LE(many.size(), 4u);
        for (const auto& b : many) {
            EXPECT_GE(b.c0, 1.5f);
            EXPECT_LE(b.c1, 48.5f);
            EXPECT_GE(b.c1 - b.c0, 2.0f);
        }
    }
    const auto a = TownBuilder::breaches(80, 0.7, 11), b = TownBuilder::breaches(80, 0.7, 11);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].c0, b[i].c0);
    // The ring's towers: none fall at slight damage, and a fallen one still has its top point.
    for (int k = 0; k < 11; ++k)
        EXPECT_FALSE(TownBuilder::ring_tower_ruined(k, 0.02, 5));
    TownState s = state(25);
    s.walls = 3;
    s.towers = 8;
    s.dmg = 0.95;
    const TownModel m = TownBuilder::build(s, "york", "town");
    // A fallen tower is known by its top point at 2.2. Their number must match ring_tower_ruined()
    // asked with the seed of the same name, so the build and that function have to agree on every
    // tower.
    int fallen = 0;
    for (const QVector3D& t : m.towers)
        fallen += std::abs(t.y() - 2.2f) < 1e-4;
    int want = 0;
    for (int k = 0; k < 8; ++k)
        want += TownBuilder::ring_tower_ruined(k, 0.95, TownBuilder::seed_of("york"));
    EXPECT_EQ(fallen, want);
}

TEST(Town, CastleGridIn3D) {
    // The grid is even about x = 0 but not about z = 0: cell centres run from -36.25 to 43.75.
    expect_xz(TownBuilder::cell_pos(0), -73.75f, -36.25f);
    expect_xz(TownBuilder::cell_pos(Zizuze::N - 1), 73.75f, 43.75f);
    const Point c = Zizuze::center(Zizuze::idx(17, 9));
    // The comparison is exact, so pieces placed by cell and pieces placed by plane point meet
    // without a gap.
    EXPECT_EQ(TownBuilder::plane_pos(c[0], c[1]), TownBuilder::cell_pos(Zizuze::idx(17, 9)));
    struct H {
        int wl, kind;
        float h;
    };
    // The standing height depends on both numbers: at level 5, kind 1 gives 7.2 and kind 2 gives
    // 10.75.
    const H hs[] = {{0, 1, 2.05f},  {1, 2, 5.95f}, {1, 3, 4.1f}, {5, 1, 7.2f},
                    {5, 2, 10.75f}, {5, 3, 10.2f}, {3, 7, 5.6f}, {2, 2, 8.15f}};
    for (const H& h : hs)
        EXPECT_NEAR(TownBuilder::stand_h(h.wl, h.kind), h.h, 1e-4) << h.wl << " " << h.kind;
}

TEST(Town, CastleMeshFollowsTheGrid) {
    CastleLevels lv;
    lv.walls = 5;
    lv.towers = 8;
    lv.moat = 3;
    lv.pits = 3;
    lv.oil = 3;
    SiegeCastle cas;
    Rng rng(3);
    cas.setup(Zizuze::auto_layout(lv), 5, rng, false);
    // Each call starts from a fresh Geo, so results differ only through the castle and the two
    // flags.
    auto mesh = [](const SiegeCastle& c, bool show, bool pits) {
        Geo g;
        TownBuilder::castle_mesh(g, c, show, pits);
        return bytes(g.commit());
    };
    const auto whole = mesh(cas, false, true);
    EXPECT_EQ(whole, mesh(cas, false, true));
    // Every pit is live: only the editor's view shows them.
    EXPECT_EQ(whole, mesh(cas, false, false));
    EXPECT_GT(mesh(cas, true, true).size(), whole.size());
    // A pit that is no longer live shows outside the editor's view too, as long as pits is true.
    // With pits false neither flag nor state draws any, as the last comparison shows.
    cas.pits[0].live = false;
    EXPECT_GT(mesh(cas, false, true).size(), whole.size());
    EXPECT_EQ(mesh(cas, true, false), mesh(cas, false, false));
    // A wall cell broken to rubble changes the mesh.
    SiegeCastle hit = cas;
    for (int i = 0; i < Zizuze::N; ++i)
        if (hit.kind[std::size_t(i)] == Zizuze::WALL) {
            hit.kind[std::size_t(i)] = Zizuze::RUBBLE;
            break;
        }
    EXPECT_NE(mesh(hit, false, false), mesh(cas, false, false));
    // A castle from a damaged save: cells of unknown kinds, towers and pots off the grid.
    SiegeCastle bad = cas;
    // None of these may be used as an index unchecked. The towers lie on either side of the valid
    // range, -5 and N + 3, and the mesh must still come out with geometry.
    bad.wl = 42;
    bad.kind[7] = 200;
    bad.towers.push_back({-5, {}, 0, true});
    bad.towers.push_back({Zizuze::N + 3, {}, 0, false});
    bad.oil.push_back({99999, {}});
    EXPECT_FALSE(mesh(bad, true, true).empty());
    // A lone wall cell still shows, as a piece running front to back.
    SiegeCastle lone;
    lone.wl = 3;
    lone.kind[std::size_t(Zizuze::idx(10, 20))] = Zizuze::WALL;
    Geo g;
    TownBuilder::castle_mesh(g, lone);
    // The limits start reversed, so a castle without any stone gives a negative depth and fails
    // instead of passing by chance.
    float z0 = 1e9f, z1 = -1e9f;
    for (const QVector3D& v : g.surfs["stone"].v) {
        z0 = std::min(z0, v.z());
        z1 = std::max(z1, v.z());
    }
    EXPECT_NEAR(z1 - z0, 2.5f, 1e-3);
}

TEST(Town, PushRestoresTheFrame) {
    Geo g;
    g.xf.translate(3, 0, 1);
    const QMatrix4x4 before = g.xf;
    // _push moves the frame, then turns it about its new origin, so the turn does not shift that
    // origin. It hands back the old frame, and the caller must put it back.
    const QMatrix4x4 prev = TownBuilder::_push(g, {1, 0, 2}, 0.7f);
    EXPECT_EQ(g.xf.map(QVector3D()), before.map(QVector3D(1, 0, 2)));
    g.xf = prev;
    EXPECT_EQ(g.xf, before);
    // Builders that turn pieces of their own put the frame back.
    TownBuilder::_cart(g, {}, 1.0f, "hay");
    TownBuilder::_gatehouse(g, {}, 1, "broken", true);
    TownBuilder::_wall_run(g, {0, 0, 0}, {40, 0, 0}, 3, 0.8, 4, true);
    EXPECT_EQ(g.xf, before);
}

// A castle record counts its towers once: the castle on the grid raises exactly the record's
// towers (nothing else stands above the wall walk but them and the gatehouse), and the town
// built from the same record rings its walls with as many.
TEST(Town, EveryViewCountsTheRecordsTowers) {
    for (const int towers : {0, 2, 4, 8}) {
        SCOPED_TRACE(towers);
        CastleLevels lv;
        lv.walls = 3;
        lv.towers = towers;
        lv.keep = 2;
        SiegeCastle cas;
        Rng rng(3);
        cas.setup(Zizuze::auto_layout(lv), lv.walls, rng, false);
        // The later counts rest on this one, so a layout that placed too few towers stops the test
        // here.
        ASSERT_EQ(int(cas.towers.size()), towers);
        Geo g;
        TownBuilder::castle_mesh(g, cas);
        // Two above the wall's height clears the walls themselves, leaving towers and gatehouses
        // as the things that reach this high.
        const float high = TownBuilder::wall_h(lv.walls) + 2.0f;
        std::vector<QVector3D> gates;
        // Gatehouses rise as high as towers, so vertices within 8 of a gate are left out below.
        for (const auto& gt : cas.gates)
            gates.push_back(TownBuilder::plane_pos(gt.pos.x, gt.pos.y));
        std::set<int> raised;
        for (const auto& [k, s] : g.surfs)
            for (const QVector3D& v : s.v) {
                if (v.y() < high) continue;
                bool gate = false;
                for (const QVector3D& p : gates)
                    gate = gate || std::hypot(v.x() - p.x(), v.z() - p.z()) < 8;
                if (gate) continue;
                // Each high vertex must lie within 3.8 of a tower's cell; if none is near, at
                // stays -1 and the message names the surface. The set then counts a tower once,
                // however many vertices it has.
                int at = -1;
                for (const auto& t : cas.towers) {
                    const QVector3D p = TownBuilder::cell_pos(t.i);
                    if (std::hypot(v.x() - p.x(), v.z() - p.z()) < 3.8) at = t.i;
                }
                ASSERT_GE(at, 0) << k << " rises at " << v.x() << ", " << v.z();
                raised.insert(at);
            }
        EXPECT_EQ(int(raised.size()), towers);

        TownState s = state(8);
        s.walls = lv.walls;
        s.towers = towers;
        s.keep = lv.keep;
        EXPECT_EQ(int(TownBuilder::build(s, "york", "town").towers.size()), towers);
    }
}

// A stone keep is roofed in stone and square in plan from the "Stone Keep" up; no level of
// stone is crowned with thatch.
TEST(Town, StoneKeepsAreSquareAndStoneRoofed) {
    for (const int lvl : {2, 3, 4, 5}) {
        SCOPED_TRACE(lvl);
        Geo g;
        TownModel res;
        TownBuilder::_keep(g, lvl, res, {}, false);
        // rfind with position 0 tests only the start of the key, so every surface whose name
        // begins with "thatch" is caught.
        for (const auto& [k, s] : g.surfs)
            EXPECT_EQ(k.rfind("thatch", 0), std::string::npos) << k;
        EXPECT_FALSE(g.surfs.contains("earth")) << "no mound under a stone keep";
        // Its body, up to the battlements, stands on a square with corners.
        float xm = 0, zm = 0, corner = 0;
        for (const QVector3D& v : g.surfs["stone"].v) {
            // The top 4 below keep_top are left out, since the battlements there may reach past
            // the body.
            if (v.y() > res.keep_top.y() - 4 + 0.01f) continue;
            xm = std::max(xm, std::abs(v.x()));
            zm = std::max(zm, std::abs(v.z()));
            // Takes the vertex whose smaller offset is largest. A square of half side 10 gives 10
            // at its corner, a circle of radius 10 only about 7.07, so the factor 0.85 separates
            // the two plans.
            corner = std::max(corner, std::min(std::abs(v.x()), std::abs(v.z())));
        }
        EXPECT_NEAR(xm, zm, 0.5f);
        EXPECT_GT(corner, 0.85f * xm) << "a round tower has no corners";
    }
}

// The moat is water along every cell the layout moats: along the front and up the flanks alike,
// one channel from each moat cell to the next.
TEST(Town, TheMoatRunsAlongEveryMoatedWall) {
    CastleLevels lv;
    lv.walls = 3;
    lv.moat = 3;
    SiegeCastle cas;
    Rng rng(3);
    cas.setup(Zizuze::auto_layout(lv), lv.walls, rng, false);
    Geo g;
    TownBuilder::castle_mesh(g, cas);
    // The water's surface, as triangles seen from above.
    std::vector<std::array<QVector3D, 3>> top;
    // Vertices come in threes, one triangle each. Only triangles lying wholly at y 0.18 count, so
    // the water's other faces cannot make a dry spot look wet.
    const auto& w = g.surfs["water"].v;
    for (std::size_t i = 0; i + 2 < w.size(); i += 3)
        if (std::abs(w[i].y() - 0.18f) < 0.01f && std::abs(w[i + 1].y() - 0.18f) < 0.01f &&
            std::abs(w[i + 2].y() - 0.18f) < 0.01f)
            top.push_back({w[i], w[i + 1], w[i + 2]});
    const auto wet = [&](float x, float z) {
        for (const auto& t : top) {
            // The sign tells on which side of edge a-b the point lies. In the triangle (0,0),
            // (2,0), (0,2) the point (0.5, 0.5) gives 1, 2 and 1: one sign throughout means
            // inside. Both signs are accepted because the winding is not fixed, and the small
            // slack keeps points on shared edges wet.
            const auto side = [&](const QVector3D& a, const QVector3D& b) {
                return (b.x() - a.x()) * (z - a.z()) - (b.z() - a.z()) * (x - a.x());
            };
            const float s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
            if ((s0 >= -1e-4f && s1 >= -1e-4f && s2 >= -1e-4f) || (s0 <= 1e-4f && s1 <= 1e-4f && s2 <= 1e-4f))
                return true;
        }
        return false;
    };
    int flank = 0;
    for (int i = 0; i < Zizuze::N; ++i) {
        if (cas.kind[std::size_t(i)] != Zizuze::MOAT) continue;
        // Looking only right and to the next row visits each neighbouring pair once. A right
        // neighbour whose column is 0 has wrapped round to the next row and is no neighbour.
        for (const int j : {i + 1, i + Zizuze::COLS}) {
            if (j >= Zizuze::N || (j == i + 1 && j % Zizuze::COLS == 0) ||
                cas.kind[std::size_t(j)] != Zizuze::MOAT)
                continue;
            flank += j == i + Zizuze::COLS;
            const QVector3D a = TownBuilder::cell_pos(i), b = TownBuilder::cell_pos(j);
            // 0.125 is exact in binary, so the nine samples include both cell centres.
            for (float f = 0; f <= 1.0f; f += 0.125f) {
                const QVector3D p = a + (b - a) * f;
                EXPECT_TRUE(wet(p.x(), p.z())) << "dry between cells " << i << " and " << j;
            }
        }
    }
    // Without this the loop could pass without having tested a single pair along the flanks.
    EXPECT_GT(flank, 10) << "the layout moats the flanks";
}

// A harbour stands on the water's edge of the layout, its quay along the shore and its jetty out
// over the water, beyond the town's walls and moat; no water lies among the town's plots.
TEST(Town, AHarbourLiesOnTheWatersEdgeWithItsQuay) {
    for (const bool town : {true, false}) {
        SCOPED_TRACE(town ? "town" : "siege");
        TownState s = state(9);
        s.slots[4] = Plot{"harbour", 5};
        s.walls = 2;
        s.moat = 2;
        TownOpts o;
        o.castle = !town;
        o.no_walls = !town;
        const TownModel m = TownBuilder::build(s, "london", town ? "town" : "siege", o);
        ASSERT_TRUE(m.water);
        const TownModel::PlotRec& h = m.plots[4];
        ASSERT_EQ(h.b, "harbour");
        // A plot faces local +z, so turning that by its yaw gives the direction of the quay.
        const QVector3D ahead = Geo::yaw_xf(h.yaw).map(QVector3D(0, 0, 1));
        const auto wet = [&](QVector3D p) { return m.water->contains(p.x(), p.z()); };
        // The plot's front edge is 4.3 from its centre, so the two samples put the shoreline
        // within 1 of it on either side.
        EXPECT_TRUE(wet(h.pos + ahead * 5.3f)) << "water just beyond the plot's front";
        EXPECT_FALSE(wet(h.pos + ahead * 3.3f)) << "the plot itself on land";
        for (const auto& p : m.plots) {
            if (p.i == 4) continue;
            EXPECT_FALSE(m.water->adjusted(-6, -6, 6, 6).contains(p.pos.x(), p.pos.z())) << p.i;
            EXPECT_GT((p.pos - h.pos).length(), 8.6f) << "plots never overlap";
        }
        if (town) {
            // Grows the bounds by the moat's offset and width on the left and top only, the sides
            // that matter for a harbour standing to the left.
            const QRectF works = m.bounds.adjusted(-TownBuilder::MOAT_OFF - TownBuilder::moat_width(2),
                                                   -TownBuilder::MOAT_OFF - TownBuilder::moat_width(2), 0, 0);
            EXPECT_FALSE(works.intersects(*m.water));
            EXPECT_LT(h.pos.x() + 4.3f, works.left()) << "the harbour stands outside the moat";
        }
        // No pool of water lies on any plot.
        const gl::MeshPtr b = m.buildings();
        for (const gl::Surface& sf : b->surfaces) {
            // Materials are compared by identity, so the same two colours must be passed as the
            // town was built with.
            if (!sf.mat || sf.mat != TownBuilder::_mat_for("water", s.c1, s.c2)) continue;
            for (std::size_t i = 0; i + 2 < sf.pos.size(); i += 3)
                for (const auto& p : m.plots)
                    EXPECT_GT(std::hypot(sf.pos[i] - p.pos.x(), sf.pos[i + 2] - p.pos.z()), 4.3f) << p.b;
        }
    }
    // The quay runs the plot's whole front, a little above the water.
    Geo g;
    // Built without a plot, the harbour stays in its own frame, where the front is +z. The band
    // around z 4 at height 0.35 picks out the quay's top.
    TownBuilder::_harbour(g, 2, 0);
    float x0 = 0, x1 = 0;
    for (const QVector3D& v : g.surfs["stone"].v)
        if (v.z() > 3.4f && v.z() < 4.6f && std::abs(v.y() - 0.35f) < 0.01f) {
            x0 = std::min(x0, v.x());
            x1 = std::max(x1, v.x());
        }
    EXPECT_LT(x0, -4.3f);
    EXPECT_GT(x1, 4.3f);
    EXPECT_FALSE(TownBuilder::build(state(9), "london", "town").water) << "no harbour, no water";
}

// The town's shot shows a village as the town screen does: in its outskirts' fields, with its
// roads cleared through the ground (the gate's worn ground lies on the road out) and trees about.
TEST(Town, TheShotStandsInItsFieldsRoadsAndTrees) {
    TownState s = state(5);
    // The eight added slots hold default plots, so the village has room laid out beyond its five
    // houses.
    s.slots.resize(13);
    s.keep = 1;
    TownDemo d;
    d.build(s, "cornwall", false, 1);
    EXPECT_TRUE(d.world.root.find("Fields")) << "the outskirts' fields";
    int trees = 0;
    // Counts the instances of every batched node in the scene, at any depth.
    d.world.root.walk([&](gl::Node& n, const QMatrix4x4&) {
        if (n.multi) trees += int(n.multi->instances.size());
    });
    EXPECT_GT(trees, 100);
    const double gz = d.model.gate_pos.z();
    // The points run from just outside the gate to far out along x = 0, so a road that stops short
    // fails. The point's second coordinate is the ground's z.
    for (const double z : {gz + 6, gz + 30, gz + 90})
        EXPECT_GT(d.gmap.at(GroundMap::CLEAR, QPointF(0, z)), 0.5f) << "the road out at " << z;
}
