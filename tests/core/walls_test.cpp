// Wall damage and repair: the cost and time, the masons' work and its undoing, the walls of other
// lords mending by themselves, and the damage an automatic assault does.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/battle_record.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;

namespace {

// Each test starts from a fresh game on the small map, where cornwall is the player's and devon
// belongs to another. A test sets walls and damage by hand, then drives the repair clock with
// _repairs or hands a battle to apply_battle, and reads the settlement back. The region_changed
// signals gathered here show when the screens would redraw.
struct Walls_ : ::testing::Test {
    Game g = fixture::small_map_game();
    fixture::Sounds sounds;
    std::vector<std::string> changed;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.audio = &sounds;
        g.region_changed.connect([this](const std::string& sid) { changed.push_back(sid); });
    }
    Settlement& s(const std::string& sid = "cornwall") { return g.S.at(sid); }
    // Wall level is set before the damage because damage on a place without walls is stored as 0.
    // It goes through _set_damage, which keeps it in range. The old repair is dropped first so
    // that no case inherits one.
    void walls(const std::string& sid, int wl, int tw, double dmg) {
        s(sid).walls = wl;
        s(sid).towers = tw;
        s(sid).rep.reset();
        g._set_damage(sid, dmg);
    }
    // Gold lies with the lord, wood and stone in the town itself, so both stocks must be filled
    // for a repair to be paid.
    void rich() {
        g.F.at("player").res = Stock(Goods{{1000.0, 0, 0, 0, 0, 0}});
        Goods local;
        local.set("wood", 500.0);
        local.set("stone", 500.0);
        s().res = Stock(local);
    }
};

} // namespace

TEST_F(Walls_, CostAndTime) {
    struct Case {
        int wl, tw;
        double dmg;
        Goods cost;
        double time;
    };
    // Goods run gold, food, wood, stone. Cost and time do not scale straight with damage: at level
    // 1, damage 0.1 takes 15.0 seconds and 0.5 takes 36.5, not five times as long.
    const Case cases[] = {
        {2, 3, 0.5, Goods{{30.0, 0, 30.0, 60.0, 0, 0}}, 50.5},
        {1, 0, 0.5, Goods{{15.0, 0, 35.0, 0, 0, 0}}, 36.5},
        {1, 0, 0.1, Goods{{5.0, 0, 10.0, 0, 0, 0}}, 15.0},
    };
    for (const Case& c : cases) {
        walls("cornwall", c.wl, c.tw, c.dmg);
        EXPECT_EQ(g.repair_cost("cornwall"), c.cost) << c.wl << " " << c.dmg;
        EXPECT_DOUBLE_EQ(g.repair_time("cornwall"), c.time);
    }
    // Master Masons make it cheaper.
    walls("cornwall", 2, 3, 0.5);
    g.P().tech["masonry"] = 4;
    // 60 is the stone of the first case, with the same walls, towers and damage, so only the tech
    // can lower it.
    EXPECT_LT(g.repair_cost("cornwall").get("stone"), 60.0);
}

TEST_F(Walls_, StoringDamage) {
    // 1.2 is held to the ceiling of 0.95.
    walls("cornwall", 2, 0, 1.2);
    EXPECT_DOUBLE_EQ(s().dmg, 0.95);
    EXPECT_TRUE(g._walls_damaged());
    s().rep = WallRepair{5.0, 10.0, 0.95, {}};
    // So slight a damage is stored as none, and the repair set by hand above goes with it.
    g._set_damage("cornwall", 0.01);
    EXPECT_EQ(s().dmg, 0.0);
    EXPECT_FALSE(s().rep);
    EXPECT_FALSE(g._walls_damaged());
    g._set_damage("cornwall", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(s().dmg, 0.0);
    walls("cornwall", 0, 0, 0.5);
    EXPECT_EQ(s().dmg, 0.0);
    EXPECT_EQ(g.repair_check("cornwall"), "The walls are sound.");
}

TEST_F(Walls_, ARepairRunsItsCourse) {
    rich();
    walls("cornwall", 2, 0, 0.6);
    // Time and cost are read before the start, while the damage is still the full 0.6.
    const double t = g.repair_time("cornwall");
    const Goods cost = g.repair_cost("cornwall");
    EXPECT_EQ(g.start_repair("cornwall"), "");
    EXPECT_EQ(g.start_repair("cornwall"), "The masons are already at work.");
    EXPECT_DOUBLE_EQ(s().res.get("wood"), 500.0 - cost.get("wood"));
    EXPECT_EQ(sounds.played.back(), "build");
    // Drops the signals of the setup and the start, so the count below covers the first half of
    // the work only.
    changed.clear();
    g._repairs(t / 2.0);
    EXPECT_NEAR(g.wall_damage("cornwall"), 0.3, 1e-9);
    // 0.6 -> 0.3 crosses 0.4: the screens are told once.
    EXPECT_EQ(changed.size(), 1u);
    g._repairs(t / 2.0);
    EXPECT_EQ(s().dmg, 0.0);
    EXPECT_FALSE(s().rep);
    EXPECT_FALSE(g._walls_damaged());
    EXPECT_EQ(g.chronicle().back().text, "The walls of St Corvellan's Zizuze are whole again.");
    EXPECT_EQ(sounds.played.back(), "built");
}

TEST_F(Walls_, RefusedRepairsPayNothing) {
    walls("cornwall", 2, 0, 0.5);
    g.F.at("player").res = Stock(Goods{});
    s().res = Stock(Goods{});
    EXPECT_EQ(g.start_repair("cornwall"), "Not enough resources here.");
    // The walls are really damaged, so the refusal cannot come from their being sound.
    walls("devon", 2, 0, 0.5);
    EXPECT_EQ(g.start_repair("devon"), "That cannot be done."); // not the player's
    EXPECT_EQ(g.start_repair("atlantis"), "That cannot be done.");
    EXPECT_FALSE(s().rep);
    EXPECT_FALSE(s("devon").rep);
}

// No repair is ordered or paid here: damage of 0.3 is still there after 419 seconds and gone at
// the 420th.
TEST_F(Walls_, OtherLordsWallsMendByThemselves) {
    walls("devon", 2, 0, 0.3);
    for (int i = 0; i < 419; ++i)
        g._repairs(1.0);
    EXPECT_GT(s("devon").dmg, 0.0);
    g._repairs(1.0);
    EXPECT_EQ(s("devon").dmg, 0.0);
    EXPECT_FALSE(g._walls_damaged());
}

TEST_F(Walls_, BattlesUndoRepairsOnlyWhenTheyAddDamage) {
    rich();
    walls("cornwall", 2, 0, 0.6);
    ASSERT_EQ(g.start_repair("cornwall"), "");
    // Copied, because the second battle destroys the repair that holds it.
    const Goods paid = s().rep->cost;
    g._repairs(s().rep->tot / 2.0);
    g.set_rel("player", "severn", "war");
    BattleRecord b;
    b.id = "a9";
    b.region = "cornwall";
    b.att = "severn";
    b.def = "player";
    b.aunits = Units{{"spearman", 40}};
    b.dunits = s().gar;
    b.from = "glamorgan";
    BattleResult r;
    r.att_won = false;
    r.dleft = s().gar;
    r.wall_dmg = 0.32; // not more than 0.03 above the 0.3 it reads now
    g.apply_battle(b, r, false);
    ASSERT_TRUE(s().rep);
    // Read after the first battle, so the later difference is the refund alone: half the wood
    // paid, rounded down, with the work half done.
    const double wood = s().res.get("wood");
    // 0.5 is past 0.33, so this time the repair ends and the battle's damage is stored.
    r.wall_dmg = 0.5;
    const Var sm = g.apply_battle(b, r, false);
    EXPECT_FALSE(s().rep);
    EXPECT_DOUBLE_EQ(s().dmg, 0.5);
    EXPECT_DOUBLE_EQ(sm["wall_dmg"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(s().res.get("wood"), wood + std::floor(paid.get("wood") * 0.5));
    bool told = false;
    // The whole chronicle is searched, since the battle may write other entries after this one.
    for (const auto& e : g.chronicle())
        told = told || e.text.rfind("The fighting at St Corvellan's Zizuze undid the masons' work", 0) == 0;
    EXPECT_TRUE(told);
}

TEST_F(Walls_, AutomaticAssaultDamage) {
    walls("devon", 2, 0, 0.0);
    BattleRecord b;
    b.region = "devon";
    b.aunits = Units{{"ram", 2}};
    const double wall = 0.6; // 120 / 180 held to 0.6
    // The damage varies from call to call, so bounds are checked over 20 rounds: 0.63 to 0.70 when
    // the assault wins, half that, 0.315 to 0.35, when it loses.
    for (int i = 0; i < 20; ++i) {
        const double won = g._auto_wall_damage(b, true);
        EXPECT_GE(won, wall + 0.03 - 1e-9);
        EXPECT_LE(won, wall + 0.1 + 1e-9);
        const double lost = g._auto_wall_damage(b, false);
        EXPECT_GE(lost, (wall + 0.03) / 2 - 1e-9);
        EXPECT_LE(lost, (wall + 0.1) / 2 + 1e-9);
    }
    // Without any siege engine a won assault still harms the walls.
    b.aunits = Units{{"spearman", 30}};
    EXPECT_GT(g._auto_wall_damage(b, true), 0.0);
    walls("devon", 2, 0, 0.9);
    b.aunits = Units{{"trebuchet", 50}};
    EXPECT_LE(g._auto_wall_damage(b, true), 0.95);
}
