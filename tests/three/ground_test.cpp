// Region looks, the dressing, the ground maps of the scenes and the farmland, without a window.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/castle_grid.h"
#include "three/ground.h"
#include "three/stage_demo.h"

using namespace zz;

namespace {

// Checks the scene ground from region tags through plants, map stamps and hedges to whole field
// plans, with nothing drawn. Most tests build a `GroundMap`, let a `Ground` function paint or read
// it, then probe single points where a rule switches. The detail level and the list of noted
// fields are global, so tests that change them must put them back or empty them.
struct Detail {
    // This initialiser runs before the constructor's body, so it catches the level in force before
    // `set_detail(d)` replaces it. Scopes can therefore be nested, each handing back the level it
    // found.
    int was = Mats::detail();
    explicit Detail(int d) { Mats::set_detail(d); }
    ~Detail() { Mats::set_detail(was); }
};

size_t count(const std::map<std::string, std::vector<Ground::Item>>& items) {
    size_t n = 0;
    for (const auto& [k, v] : items)
        n += v.size();
    return n;
}

// The values go straight into the channel, with no ramp towards the border, and the other channels
// stay as `setup` left them. The map reaches from -10 to 10 while the tests dress only -7 to 7,
// which keeps plants away from the outside, where reading gives 0.
GroundMap filled(int chan, float v) {
    GroundMap m;
    m.setup(QRectF(-10, -10, 20, 20));
    for (float& t : m.ch[size_t(chan)])
        t = v;
    return m;
}

} // namespace

TEST(GroundLook, TagsPickTheFirstTerrainAndFertileGround) {
    const auto moor = Ground::region_look({"forest", "moor"});
    EXPECT_DOUBLE_EQ(moor.bushes, 1.0);
    EXPECT_DOUBLE_EQ(moor.heath, 1.0);
    const auto hills = Ground::region_look({"hills", "fertile"});
    // `flowers` and `flowers_` are two fields with values of their own, 1.25 and 1.3 here, so
    // swapping them would compile but fail.
    EXPECT_DOUBLE_EQ(hills.flowers, 1.25);
    EXPECT_DOUBLE_EQ(hills.flowers_, 1.3);
    EXPECT_DOUBLE_EQ(hills.stones, 1.7);
    const auto mount = Ground::region_look({"mountains", "fertile"});
    EXPECT_DOUBLE_EQ(mount.flowers, 1.0);
    EXPECT_DOUBLE_EQ(mount.flowers_, 0.7);
    std::vector<std::string> keys;
    // The order is compared as well as the names, and it is not alphabetical. `stones`, `bushes`
    // and `flowers_` must stay out of the part handed to the shader.
    for (const auto& [k, v] : Ground::shader_part(hills))
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"grass_a", "grass_b", "dry", "flowers", "heath"}));
}

TEST(GroundDress, DetailAndTheMapDecideWhatGrows) {
    const QRectF area(-8, -8, 16, 16);
    gl::Node root;
    {
        // The block ends this `Detail` early. The calls below pass their level as the last
        // argument instead.
        Detail d(0);
        gl::Node* n = Ground::dress(&root, area);
        EXPECT_EQ(n->name, "GroundDress");
        EXPECT_TRUE(n->children.empty());
    }
    GroundDressOpts o;
    EXPECT_GT(count(Ground::dress_items(area, o, 2)), 20u);
    EXPECT_EQ(Ground::dress_items(area, o, 2).count("bush"), 0u);          // no map, no edge, no bush
    EXPECT_TRUE(Ground::dress_items(QRectF(0, 0, 1.0, 40), o, 2).empty()); // narrower than a cell
    EXPECT_GT(count(Ground::dress_items(area, o, 2)), count(Ground::dress_items(area, o, 1)));
    GroundMap clear = filled(GroundMap::CLEAR, 0.3f);
    // The options hold a bare pointer, so each map has to outlive the calls made while `o.gmap`
    // points at it.
    o.gmap = &clear;
    EXPECT_TRUE(Ground::dress_items(QRectF(-7, -7, 14, 14), o, 2).empty());
    GroundMap wet = filled(GroundMap::WET, 0.7f);
    o.gmap = &wet;
    o.look = Ground::region_look({"marsh"});
    const auto marsh = Ground::dress_items(QRectF(-7, -7, 14, 14), o, 2);
    EXPECT_GT(marsh.count("reed"), 0u);
    EXPECT_EQ(marsh.size(), 1u);
    GroundMap earth = filled(GroundMap::EARTH, 0.5f);
    o.gmap = &earth;
    // `o` is reused, so the marsh look has to be dropped here or it would carry over to the earth
    // case.
    o.look.reset();
    for (const auto& [k, v] : Ground::dress_items(QRectF(-7, -7, 14, 14), o, 2))
        EXPECT_TRUE(k == "pebble" || k == "pebble_d") << k;
    // The earth stays at 0.5, which alone still lets pebbles through; paving of 0.3 on top of it
    // removes those too.
    for (float& t : earth.ch[GroundMap::PAVE])
        t = 0.3f;
    EXPECT_TRUE(Ground::dress_items(QRectF(-7, -7, 14, 14), o, 2).empty());
    // The same seed and map give the same dressing.
    o.gmap = nullptr;
    const auto a = Ground::dress_items(area, o, 2), b = Ground::dress_items(area, o, 2);
    ASSERT_EQ(a.at("tuft").size(), b.at("tuft").size());
    EXPECT_EQ(a.at("tuft")[3].first, b.at("tuft")[3].first);
    EXPECT_EQ(Ground::mesh("tuft"), Ground::mesh("tuft"));
}

TEST(GroundMaps, PlotsStampByKindAndTurn) {
    GroundMap m;
    m.setup(QRectF(-20, -20, 40, 40), 0.5);
    Ground::paint_plots(m, {{QVector3D(0, 0, 0), 0, "", 0}});
    // An empty toft stays grass, trodden only on its way in at the front, and grass may grow on it.
    EXPECT_FLOAT_EQ(m.at(GroundMap::EARTH, {0.1, 0.1}), 0.0f);
    EXPECT_GT(m.at(GroundMap::EARTH, {0.1, 3.6}), 0.5f);
    EXPECT_FLOAT_EQ(m.at(GroundMap::CLEAR, {4.7, 4.7}), 0.0f);
    GroundMap site;
    site.setup(QRectF(-20, -20, 40, 40), 0.5);
    Ground::paint_plots(site, {{QVector3D(0, 0, 0), 0, "market", 0}});
    EXPECT_GT(site.at(GroundMap::WET, {2.4, 2.6}), 0.3f); // the site's puddle
    GroundMap mk;
    mk.setup(QRectF(-20, -20, 40, 40), 0.5);
    Ground::paint_plots(mk, {{QVector3D(0, 0, 0), 0, "market", 2}}, {}, true);
    EXPECT_FLOAT_EQ(mk.at(GroundMap::PAVE, {0.1, 0.1}), 1.0f);
    EXPECT_FLOAT_EQ(mk.at(GroundMap::PAVE, {0.1, 5.2}), mk.at(GroundMap::EARTH, {0.1, 5.2}));
    // A quarter turn swaps an oval's radii: the farm's shade box 1.9 x 2.3 becomes 2.3 x 1.9.
    GroundMap a, b;
    a.setup(QRectF(-20, -20, 40, 40), 0.25);
    b.setup(QRectF(-20, -20, 40, 40), 0.25);
    // An oval with radii 4 along x and 1 along z: a point 3 out on x is wet and one 3 out on z is
    // dry. After the quarter turn the two answers change places. The oval is symmetric, so the
    // direction of the turn does not matter.
    Ground::stamp(a, QMatrix4x4(), {'o', GroundMap::WET, 0, 0, 4, 1, 1, 0.5});
    QMatrix4x4 turn;
    turn.rotate(90, 0, 1, 0);
    Ground::stamp(b, turn, {'o', GroundMap::WET, 0, 0, 4, 1, 1, 0.5});
    EXPECT_GT(a.at(GroundMap::WET, {3.0, 0.1}), 0.4f);
    EXPECT_FLOAT_EQ(a.at(GroundMap::WET, {0.1, 3.0}), 0.0f);
    EXPECT_GT(b.at(GroundMap::WET, {0.1, 3.0}), 0.4f);
    EXPECT_FLOAT_EQ(b.at(GroundMap::WET, {3.0, 0.1}), 0.0f);
}

TEST(GroundMaps, TownPavingFollowsWallsAndKeep) {
    const Ground::TownModel t = StageDemo::sample_town();
    const Ground::Layout lay{-18, 38, {-28, 28}};
    struct Case {
        int walls, keep;
        bool main, gate, cross;
    };
    // Walls 1 with keep 3 pave nothing, so a strong keep cannot stand in for walls. Walls 2 with
    // keep 1 pave the gate alone, keep 2 adds the main street, and the cross street comes in the
    // row with both at 3.
    for (const Case& c : {Case{1, 3, false, false, false}, Case{2, 1, false, true, false},
                          Case{2, 2, true, true, false}, Case{3, 3, true, true, true}}) {
        const GroundMap m = Ground::town_map(t, {c.walls, c.keep, 0, 0}, lay);
        EXPECT_EQ(m.at(GroundMap::PAVE, {0, 10}) > 0.5f, c.main) << c.walls << c.keep;
        EXPECT_EQ(m.at(GroundMap::PAVE, {0, 50}) > 0.5f, c.gate) << c.walls << c.keep;
        EXPECT_EQ(m.at(GroundMap::PAVE, {-40, -18}) > 0.5f, c.cross) << c.walls << c.keep;
        EXPECT_EQ(m.at(GroundMap::WET, {1.2, 55.5}) > 0.3f, c.walls < 2); // puddles at a poor gate
    }
    // No walls: the fence ring, and no moat or pits whatever the record says.
    const GroundMap open = Ground::town_map(t, {0, 1, 3, 3}, lay);
    EXPECT_FLOAT_EQ(open.at(GroundMap::CLEAR, {-45, 0}), 1.0f);
    EXPECT_FLOAT_EQ(open.at(GroundMap::CLEAR, {-52, 0}), 0.0f);
    // The same point at x = -52 read 0 without walls, which shows that the walls let the moat
    // clear it.
    const GroundMap moat = Ground::town_map(t, {3, 3, 3, 0}, lay);
    EXPECT_FLOAT_EQ(moat.at(GroundMap::CLEAR, {-52, 0}), 1.0f);
}

TEST(GroundMaps, CastleGroundsFloodFromOutside) {
    EXPECT_EQ(Ground::curtain_of(4), 12);
    EXPECT_EQ(Ground::keep_front_of(5), 14.6);
    auto grid = [] {
        Ground::CastleGrid g;
        g.kind.assign(Zizuze::N, Zizuze::FREE);
        for (int r = Zizuze::KEEP_R0; r <= Zizuze::KEEP_R1; ++r)
            for (int c = Zizuze::KEEP_C0; c <= Zizuze::KEEP_C1; ++c)
                g.kind[size_t(Zizuze::idx(c, r))] = Zizuze::KEEP;
        return g;
    };
    // World centre of a grid cell 2.5 wide: column 25 gives 25.5 * 2.5 - 75 = -11.25, and row 10
    // gives 10.5 * 2.5 - 37.5 = -11.25, a point inside the walled yard.
    auto cell = [](int c, int r) { return QPointF((c + 0.5) * 2.5 - 75, (r + 0.5) * 2.5 - 37.5); };
    // Walls from the back edge round a yard (columns 20 to 40, rows 0 to 14).
    auto walled = [&](int closer) {
        // Row 0 gets no wall between the two sides, so the yard counts as closed only if the flood
        // does not enter from that back edge. `closer` fills the one opening, column 30 of row 14:
        // rubble and a post keep the flood out, a moat cell lets it in.
        Ground::CastleGrid g = grid();
        for (int r = 0; r <= 14; ++r)
            g.kind[size_t(Zizuze::idx(20, r))] = g.kind[size_t(Zizuze::idx(40, r))] = Zizuze::WALL;
        for (int c = 20; c <= 40; ++c)
            g.kind[size_t(Zizuze::idx(c, 14))] = c == 30 ? closer : Zizuze::WALL;
        return g;
    };
    const Ground::CastleGrid closed = walled(Zizuze::RUBBLE);
    EXPECT_FLOAT_EQ(Ground::castle_map(&closed, 2).at(GroundMap::EARTH, cell(25, 10)), 1.0f);
    const Ground::CastleGrid post = walled(Zizuze::POST);
    EXPECT_FLOAT_EQ(Ground::castle_map(&post, 2).at(GroundMap::EARTH, cell(25, 10)), 1.0f);
    const Ground::CastleGrid gap = walled(Zizuze::MOAT);
    // This map also serves for the apron. The probe at x = -9.8 lies beyond 9, half the yard's 18,
    // but within 10, half the apron's 20, so the yard cannot account for it.
    const GroundMap open = Ground::castle_map(&gap, 2);
    EXPECT_LT(open.at(GroundMap::EARTH, cell(25, 10)), 0.1f);
    // The apron before the door, 20 wide: the keep's own yard is only 18.
    EXPECT_GT(open.at(GroundMap::EARTH, {-9.8, -17}), 0.6f);
    EXPECT_GT(open.at(GroundMap::EARTH, {0, -12.9}), 0.6f);
    // The same closed grid as above, yet with 0 as the second argument its walls no longer make a
    // trodden yard.
    const GroundMap ignored = Ground::castle_map(&closed, 0);
    EXPECT_LT(ignored.at(GroundMap::EARTH, cell(25, 10)), 0.1f);
}

TEST(GroundMaps, PoolsRoadsAndFields) {
    GroundMap earth = filled(GroundMap::EARTH, 0.6f);
    // A copy of all channels, so the comparison also notices a pool that touched something other
    // than `WET`.
    const auto before = earth.ch;
    Ground::paint_pools(earth, QRectF(-9, -9, 18, 18), 4, 7);
    EXPECT_EQ(earth.ch, before);
    GroundMap m;
    m.setup(QRectF(-10, -10, 20, 20));
    // The first road has no length and lies on the second one; it must not spoil the clearing.
    Ground::clear_roads(m, {{0, 0, 0, 0}, {-8, 0, 8, 0}}, 4.0);
    EXPECT_FLOAT_EQ(m.at(GroundMap::CLEAR, {0, 2.5}), 1.0f);
    EXPECT_FLOAT_EQ(m.at(GroundMap::CLEAR, {0, 4.5}), 0.0f);
    const GroundMap f1 = Ground::field_map(3), f2 = Ground::field_map(3);
    EXPECT_EQ(f1.ch, f2.ch);
    EXPECT_EQ(f1.w, 190);
    EXPECT_FLOAT_EQ(f1.at(GroundMap::CLEAR, {-90, 0}), 1.0f);
    EXPECT_FLOAT_EQ(Ground::field_map(3, false).at(GroundMap::CLEAR, {-90, 0}), 0.0f);
}

TEST(GroundFields, HedgesShareTheirLineAndLeaveGaps) {
    Rng r(1);
    std::vector<Ground::Item> one, two, five, six;
    Ground::hedge(one, {0, 0}, {3.5, 0}, r);
    ASSERT_EQ(one.size(), 1u);
    // A piece is 3.6 long before scaling, and the length of column 0 is its scale along itself,
    // whichever way the hedge runs. Here one piece shrinks to 3.5 / 3.6; below, 5.6 takes two
    // pieces at 5.6 / 7.2.
    EXPECT_NEAR(one[0].first.column(0).toVector3D().length(), 3.5 / 3.6, 1e-5);
    Ground::hedge(two, {0, 0}, {0, 5.6}, r);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[1].first.column(0).toVector3D().length(), 5.6 / 7.2, 1e-5);
    // 18 / 3.6 makes five pieces, and a gap at 0.5 falls in the middle of the third, so one is
    // left out. 21.6 makes six, the gap falls on the seam between two, and both go.
    Ground::hedge(five, {0, 0}, {18, 0}, r, 0.5);
    EXPECT_EQ(five.size(), 4u);
    Ground::hedge(six, {0, 0}, {21.6, 0}, r, 0.5);
    EXPECT_EQ(six.size(), 4u);
}

TEST(GroundFields, SowingByKindWidthAndDetail) {
    Rng r(2);
    std::vector<Ground::Item> wheat, greens;
    {
        Detail d(2);
        // Bare soil, hay and a strip only 0.15 wide must add nothing, or the count taken from
        // `wheat` below would be wrong.
        Ground::sow(wheat, greens, {}, {0, 0, 0}, 4, 4, "crop_soil", r);
        Ground::sow(wheat, greens, {}, {0, 0, 0}, 4, 4, "hay", r);
        Ground::sow(wheat, greens, {}, {0, 0, 0}, 0.15, 4, "crop_wheat", r);
        EXPECT_TRUE(wheat.empty());
        Ground::sow(wheat, greens, {}, {0, 0, 0}, 6, 10, "crop_wheat", r);
    }
    const size_t full = wheat.size();
    std::vector<Ground::Item> sparse, g2;
    {
        Detail d(1);
        Rng r2(2);
        Ground::sow(sparse, g2, {}, {0, 0, 0}, 6, 10, "crop_wheat", r2);
    }
    EXPECT_NEAR(double(full) / double(sparse.size()), 1.8, 0.35);
    // Lives to the end of the test, so planting runs at detail 0. It must build nothing and still
    // empty the global list, or the noted field would turn up in the next scene planted.
    Detail d0(0);
    gl::Node root;
    Ground::note_field({}, {0, 0, 0}, 6, 10, "crop_wheat");
    Ground::plant_fields(&root, 1);
    EXPECT_TRUE(root.children.empty());
    EXPECT_TRUE(Ground::noted().empty());
}

TEST(GroundFields, PlansMoveOutWithTheWorksAndSkipTheRoad) {
    const QRectF b(-40, -40, 80, 80);
    const Ground::Plan a = Ground::outskirts_plan(b, {0, 40}, 0, 9),
                       c = Ground::outskirts_plan(b, {0, 40}, 10, 9);
    // The plans are compared field by field, which works only if the extra 10 of works moves the
    // fields without changing their number or order.
    ASSERT_EQ(a.fields.size(), c.fields.size());
    EXPECT_NEAR(c.fields[0].rect.top() - a.fields[0].rect.top(), 10, 1e-9);
    for (const auto& f : a.fields)
        EXPECT_FALSE(f.rect.left() < 6 && f.rect.right() > -6 && f.rect.top() > 100) << "road";
    // The loop runs over a member of a temporary plan, which keeps that plan alive. Reached
    // through a getter returning a reference, it could be gone before the first pass.
    for (const auto& f : Ground::battle_fields(5, -74, 74, true).fields) {
        EXPECT_GE(f.rect.top(), 76);
        EXPECT_LE(f.rect.bottom(), 104 + 1e-9);
    }
    GroundMap m;
    m.setup(QRectF(-100, -100, 200, 300));
    // A copy, because the pond's centre is still read from `a` after painting.
    Ground::Plan no_pond = a;
    no_pond.pond.reset();
    Ground::paint_outskirts(m, no_pond);
    EXPECT_FLOAT_EQ(m.at(GroundMap::WET, a.pond->c), 0.0f);
    gl::Node root;
    // An empty plan still adds one node, whose mesh has no surfaces.
    Ground::build_outskirts(&root, Ground::Plan{}, 1);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_TRUE(root.children[0]->mesh->surfaces.empty());
}
