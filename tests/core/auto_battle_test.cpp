// Battle context and power, the automatic battle and its losses, and the castle editor's orders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/battle_record.h"
#include "core/battles.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A new game on the small map; devon is a free walled main seat, tavistock a free village.
struct Battle_ : ::testing::Test {
    Game g = fixture::small_map_game();
    void SetUp() override { ASSERT_EQ(g.new_game(Var{{"nosave", true}}), ""); }

    // A settlement stripped to the given works, with a militia of 18 (a main seat of 100 people).
    void bare(const std::string& sid, int walls, int towers, int keep) {
        Settlement& s = g.S.at(sid);
        s.walls = walls;
        s.towers = towers;
        s.keep = keep;
        s.moat = s.pits = s.oil = 0;
        s.dmg = 0.0;
        s.pop = 100.0;
        s.castle = SettlementCastle{};
        g._dirty(sid);
    }
    BattleRecord field(const Units& a, const Units& d) {
        BattleRecord b;
        b.field = true;
        b.aunits = a;
        b.dunits = d;
        return b;
    }
    BattleRecord at(const std::string& sid, const Units& a, const Units& d) {
        BattleRecord b;
        b.region = sid;
        b.att = "danes";
        b.def = g.place_owner(sid);
        b.aunits = a;
        b.dunits = d;
        return b;
    }
};

} // namespace

TEST_F(Battle_, ContextsOfFieldSiteAndSettlement) {
    const BattleCtx f = g.battle_ctx(field({{"levy", 5}}, {{"levy", 5}}));
    EXPECT_TRUE(f.field);
    EXPECT_EQ(f, (BattleCtx{.field = true}));

    bare("devon", 0, 3, 2);
    g.S.at("devon").moat = 2;
    BattleRecord b = at("devon", {{"levy", 5}}, {{"levy", 5}});
    b.sea = true;
    const BattleCtx open = g.battle_ctx(b);
    EXPECT_EQ(open.towers, 3);
    EXPECT_EQ(open.moat, 0); // no walls: no works
    EXPECT_EQ(open.militia, 18);
    EXPECT_TRUE(open.sea);
    EXPECT_FALSE(open.castle);
    EXPECT_FALSE(open.dmg);

    bare("devon", 2, 3, 2);
    g.S.at("devon").moat = 2;
    g.S.at("devon").dmg = 0.25;
    const BattleCtx walled = g.battle_ctx(b);
    EXPECT_EQ(walled.moat, 2);
    ASSERT_TRUE(walled.castle);
    EXPECT_EQ(walled.castle->layout, Zizuze::auto_layout(g.castle_levels("devon")));
    int posted = 0;
    for (const auto& p : walled.castle->groups)
        posted += p.n;
    EXPECT_EQ(posted, 5); // the battle's defenders, not the garrison
    EXPECT_EQ(walled.dmg, 0.25);

    // A site: militia from its workers, the camp level, no works.
    const std::string oid = "carn_brea";
    g.O.at(oid).workers = 11;
    g.O.at(oid).lvl = 2;
    const BattleCtx site = g.battle_ctx(at(oid, {{"levy", 5}}, {{"levy", 5}}));
    EXPECT_EQ(site.militia, 6);
    EXPECT_EQ(site.camp, 2);
    EXPECT_EQ(site.site, g.SITES.at(oid).kind);
    EXPECT_EQ(site.walls, 0);
    // A camp of level 2 multiplies the defence by 1.24.
    BattleRecord sb = at(oid, {{"levy", 5}}, {{"levy", 10}});
    sb.def = "";
    EXPECT_NEAR(g._def_power(sb, site), (10.0 + 0.8 * 6) * 1.24, 1e-9);
}

TEST_F(Battle_, PowerAndOddsExamples) {
    // 20 archers in a walls-2, towers-3, keep-2 town with a militia of 18 against 30 spearmen.
    bare("devon", 2, 3, 2);
    ASSERT_EQ(g.militia("devon"), 18);
    ASSERT_EQ(g.smithy_bonus("free"), 0.0);
    BattleRecord b = at("devon", {{"spearman", 30}}, {{"archer", 20}});
    b.att = "";
    EXPECT_NEAR(g._def_power(b, g.battle_ctx(b)), 99.7248, 1e-9);
    EXPECT_NEAR(g._comp_power(b.aunits, "", b.dunits), 51.0, 1e-9);
    EXPECT_NEAR(g.battle_odds(b), 51.0 / (51.0 + 99.7248), 1e-9);
    EXPECT_NEAR(g.battle_odds(b), 0.338, 0.001);

    struct Case {
        const char* what;
        Units units, enemy;
        double power;
    };
    const Case cases[] = {
        {"knights against half spears", {{"knight", 10}}, {{"spearman", 10}, {"levy", 10}}, 64.35},
        {"spears against half horse", {{"spearman", 20}}, {{"knight", 10}, {"levy", 10}}, 49.3},
        {"siege at 0.35", {{"trebuchet", 2}}, {{"levy", 1}}, 7.0},
        {"nobody", {}, {{"levy", 1}}, 0.0},
        {"unknown kind counts nothing", {{"dragon", 9}}, {}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(g._comp_power(c.units, "", c.enemy), c.power, 1e-9) << c.what;

    // Walls 2 are worth 1.6; two rams cut that to 1.3, siege of 192 or more to 1.12; damage 0.4
    // keeps 70% of their worth above 1 and of the towers.
    const BattleRecord walls = at("devon", {}, {{"levy", 100}});
    BattleCtx ctx{.walls = 2};
    auto dp = [&](const Units& att, const BattleCtx& c) {
        BattleRecord r = walls;
        r.aunits = att;
        r.region = ""; // not a settlement: the castle factor is the levels'
        r.def = "";
        return g._def_power(r, c);
    };
    EXPECT_NEAR(dp({}, ctx), 160.0, 1e-9);
    EXPECT_NEAR(dp({{"ram", 2}}, ctx), 130.0, 1e-9);
    EXPECT_NEAR(dp({{"trebuchet", 1}}, ctx), 112.0, 1e-9); // wall 220
    ctx.dmg = 0.4;
    ctx.towers = 1;
    EXPECT_NEAR(dp({}, ctx), 100.0 * (1.0 + 0.6 * 0.7) + 6.0 * 0.7, 1e-9);

    // No soldiers on either side: odds 0.
    EXPECT_EQ(g.battle_odds(field({}, {})), 0.0);
}

TEST_F(Battle_, OwnCastleFactorAndPostingScore) {
    // 10 archers on a tower, a wall and open ground.
    CastleLayout lay;
    lay.cells.insert_or_assign(100, Zizuze::TOWER);
    lay.cells.insert_or_assign(101, Zizuze::WALL);
    const Units foot{{"spearman", 10}};
    EXPECT_NEAR(Game::_post_score(lay, {{"archer", 10, 100}}, foot), 20.25, 1e-9);
    EXPECT_NEAR(Game::_post_score(lay, {{"archer", 10, 101}}, foot), 17.25, 1e-9);
    EXPECT_NEAR(Game::_post_score(lay, {{"archer", 10, 102}}, foot), 12.0, 1e-9);
    // Foot on a wall against an all-foot attack: 0.92 + 0.35.
    EXPECT_NEAR(Game::_post_score(lay, {{"spearman", 10, 101}}, foot), 17.0 * 1.27, 1e-9);

    bare("devon", 2, 0, 0);
    g.S.at("devon").gar = Units{{"archer", 20}};
    BattleRecord b = at("devon", {{"spearman", 30}}, {{"archer", 20}});
    const CastleFactor std_cf = g._castle_factor(b, g.battle_ctx(b));
    EXPECT_EQ(std_cf.walls, 1.0);
    EXPECT_EQ(std_cf.troops, 1.0);
    // An own castle whose front wall has a hole counts its walls at 0.3 of their worth above 1.
    SettlementCastle& own = g.castle_edit("devon");
    const int rb = 12 + (2 - 1) / 2;
    own.layout.cells.erase(Zizuze::idx(20, rb));
    const BattleCtx ctx = g.battle_ctx(b);
    const CastleFactor cf = g._castle_factor(b, ctx);
    EXPECT_NEAR(cf.walls, 0.3, 1e-12);
    EXPECT_GE(cf.troops, 0.75);
    EXPECT_LE(cf.troops, 1.3);
    BattleCtx no_militia = ctx;
    no_militia.militia = 0;
    EXPECT_NEAR(g._def_power(b, no_militia), 30.0 * 1.18 * cf.troops, 1e-9);
}

TEST_F(Battle_, LuckThresholdsAndLosses) {
    auto wins = [&](double a, double d, int n) {
        int w = 0;
        for (int i = 0; i < n; ++i)
            w += g.auto_battle(field({{"levy", static_cast<int>(a)}}, {{"levy", static_cast<int>(d)}}))
                     .att_won;
        return w;
    };
    EXPECT_EQ(wins(1360, 1000, 300), 300); // above 1.15 / 0.85
    EXPECT_EQ(wins(735, 1000, 300), 0);    // below 0.85 / 1.15
    const int even = wins(1000, 1000, 400);
    EXPECT_GT(even, 140);
    EXPECT_LT(even, 260);

    // Exactly two draws from the world's generator.
    Rng expect = g.rng;
    g.auto_battle(field({{"levy", 10}}, {{"levy", 10}}));
    expect.randf();
    expect.randf();
    EXPECT_EQ(expect.state(), g.rng.state());

    // A place's beaten defenders are wiped out; in the field they keep their survivors.
    bare("tavistock", 0, 0, 0);
    g.S.at("tavistock").pop = 0;
    const BattleResult town = g.auto_battle(at("tavistock", {{"knight", 100}}, {{"levy", 50}}));
    EXPECT_TRUE(town.att_won);
    EXPECT_TRUE(town.dleft.empty());
    const BattleResult open = g.auto_battle(field({{"knight", 100}}, {{"levy", 200}}));
    EXPECT_TRUE(open.att_won);
    EXPECT_FALSE(open.dleft.empty());

    struct Case {
        Units units;
        double frac;
        Units left;
    };
    const Case cases[] = {
        {{{"spearman", 2}}, 0.4, {{"spearman", 1}}}, // 0.866 dead rounds to 1
        {{{"spearman", 1}}, 0.3, {{"spearman", 1}}}, // 0.32 rounds to 0
        {{{"levy", 1000}, {"knight", 1000}, {"trebuchet", 1000}},
         0.5,
         {{"levy", 445}, {"knight", 581}, {"trebuchet", 625}}},
        {{{"levy", 10}}, 1.0, {}},
        {{{"levy", 10}}, kNaN, {{"levy", 10}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::_apply_losses(c.units, c.frac), c.left) << c.frac;
}

TEST_F(Battle_, ApplyBetweenComputerLordsAndPendingRemoval) {
    g.pending_battles.push_back(Var{{"id", "a9"}});
    g.pending_battles.push_back(Var{{"id", "a10"}});
    g.pending_battles.push_back(Var{{"id", "a9"}});
    g._remove_pending("a9");
    ASSERT_EQ(g.pending_battles.size(), 1u);
    EXPECT_EQ(g.pending_battles[0]["id"], "a10");

    // Two computer sides: a summary without "won"; the survivors of a beaten attack go home.
    g.set_rel("severn", "free", "war");
    BattleRecord b = at("devon", {{"levy", 5}}, g.S.at("devon").gar);
    b.id = "a11";
    b.att = "severn";
    b.from = "glamorgan";
    const BattleResult r{false, {{"levy", 2}}, {{"levy", 1}}, false, std::nullopt};
    const Var sm = g.apply_battle(b, r, false);
    EXPECT_FALSE(sm.contains("won"));
    EXPECT_EQ(sm["alost"], 3);
    EXPECT_EQ(sm["att_won"], false);
    EXPECT_EQ(g.S.at("devon").owner, "free");
    ASSERT_EQ(g.A.size(), 1u);
    EXPECT_EQ(g.A.begin()->second.units, (Units{{"levy", 2}}));
    EXPECT_EQ(g.A.begin()->second.target, "glamorgan");
}

TEST_F(Battle_, CastleOrderRefusals) {
    // The player's cornwall, given walls 3 and towers 1 for the editor.
    Settlement& s = g.S.at("cornwall");
    s.walls = 3;
    s.towers = 1;
    const CastleLayout std3 = Zizuze::auto_layout(g.castle_levels("cornwall"));
    const int rb = 13; // the front wall's row at walls 3
    const int free_cell = Zizuze::idx(10, 18), wall_cell = Zizuze::idx(20, rb);
    ASSERT_EQ(std3.kind(free_cell), Zizuze::FREE);
    ASSERT_EQ(std3.kind(wall_cell), Zizuze::WALL);

    // Outside the zone the castle stays standard; any other refusal makes it the lord's own.
    EXPECT_EQ(g.castle_place("cornwall", Zizuze::idx(1, 5), Zizuze::WALL), "Outside the castle grounds.");
    EXPECT_FALSE(g.castle_is_custom("cornwall"));
    struct Case {
        const char* what;
        double i;
        Var piece;
        std::string text;
    };
    const Case cases[] = {
        {"fractional index", 100.5, Zizuze::WALL, "That cannot be done."},
        {"index not a number", kNaN, Zizuze::WALL, "That cannot be done."},
        {"index outside the grid", 5000.0, Zizuze::WALL, "Outside the castle grounds."},
        {"unknown piece", free_cell, 9, "That cannot be done."},
        {"keep is not a piece", free_cell, Zizuze::KEEP, "That cannot be done."},
        {"unknown text", free_cell, "boulder", "That cannot be done."},
        {"piece of the wrong shape", free_cell, Var::array(), "That cannot be done."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.castle_place("cornwall", c.i, c.piece), c.text) << c.what;
    EXPECT_FALSE(g.castle_is_custom("cornwall"));

    const Case refusals[] = {
        {"pit on a wall", wall_cell, "pit", "Pits go on open ground."},
        {"oil on the ground", free_cell, "oil", "Oil pots stand on top of a wall."},
        {"no pits at level 0", free_cell, "pit",
         "No killing pits left - raise the Killing Pits level for more."},
        {"no pots at level 0", wall_cell, "oil", "No oil pots left - raise the Boiling Oil level for more."},
        {"same wall again", wall_cell, Zizuze::WALL, ""},
        {"wall on a wall is the same", wall_cell, Zizuze::WALL, ""},
        {"moat on a wall", wall_cell, Zizuze::MOAT, "Something is already here."},
        {"no moat at level 0", free_cell, Zizuze::MOAT,
         "No moat left to dig - raise the Moat level for more."},
        {"all towers used", free_cell, Zizuze::TOWER, "No towers left - raise the Towers level for more."},
        {"one gatehouse at walls 3", free_cell, Zizuze::GATE, "You have no gatehouse to place."},
    };
    for (const Case& c : refusals)
        EXPECT_EQ(g.castle_place("cornwall", c.i, c.piece), c.text) << c.what;
    EXPECT_TRUE(g.castle_is_custom("cornwall"));
    EXPECT_EQ(g.castle_layout("cornwall"), std3); // nothing placed

    // A tower on the moat: not open ground or wall.
    s.moat = 1;
    EXPECT_EQ(g.castle_place("cornwall", Zizuze::idx(10, 19), Zizuze::MOAT), "");
    s.towers = 2;
    EXPECT_EQ(g.castle_place("cornwall", Zizuze::idx(10, 19), Zizuze::TOWER),
              "A tower needs open ground or a stretch of wall.");
    // A tower on a wall piece takes its pot with it; moat on a pit removes the pit.
    s.oil = 1;
    s.pits = 1;
    ASSERT_EQ(g.castle_place("cornwall", wall_cell, "oil"), "");
    ASSERT_EQ(g.castle_place("cornwall", Zizuze::idx(11, 19), "pit"), "");
    EXPECT_EQ(g.castle_place("cornwall", wall_cell, Zizuze::TOWER), "");
    EXPECT_TRUE(g.castle_layout("cornwall").oil.empty());
    s.moat = 2;
    EXPECT_EQ(g.castle_place("cornwall", Zizuze::idx(11, 19), Zizuze::MOAT), "");
    EXPECT_TRUE(g.castle_layout("cornwall").pits.empty());

    // With walls 0 nothing may be placed.
    s.walls = 0;
    g.castle_reset("cornwall", true);
    EXPECT_EQ(g.castle_place("cornwall", free_cell, Zizuze::WALL),
              "No wall pieces left - raise the Walls level for more.");

    // Gatehouses: walls 4 allow two; a run into the keep or off the zone has no room.
    s.walls = 4;
    g.castle_reset("cornwall", true);
    EXPECT_FALSE(g.castle_is_custom("cornwall"));
    EXPECT_EQ(g.castle_place("cornwall", Zizuze::idx(20, 13), Zizuze::GATE), ""); // on the front wall
    const CastleLayout two = g.castle_layout("cornwall");
    EXPECT_EQ(two.kind(Zizuze::idx(19, 13)), Zizuze::POST);
    EXPECT_EQ(two.kind(Zizuze::idx(20, 13)), Zizuze::GATE);
    EXPECT_EQ(two.kind(Zizuze::idx(21, 13)), Zizuze::GATE);
    EXPECT_EQ(two.kind(Zizuze::idx(22, 13)), Zizuze::POST);
    // The four wall pieces under it are free again.
    EXPECT_EQ(Zizuze::used(two).wall + 4,
              Zizuze::used(Zizuze::auto_layout(g.castle_levels("cornwall"))).wall);
    EXPECT_EQ(g.castle_place("cornwall", Zizuze::idx(36, 13), Zizuze::GATE),
              "Both your gatehouses are placed.");
    g.castle_erase("cornwall", Zizuze::idx(21, 13)); // one cell clears all four
    for (int c = 19; c <= 22; ++c)
        EXPECT_EQ(g.castle_layout("cornwall").kind(Zizuze::idx(c, 13)), Zizuze::FREE);
    EXPECT_EQ(g.castle_place("cornwall", Zizuze::idx(55, 18), Zizuze::GATE),
              "A gatehouse is four squares long - there is no room here.");
    EXPECT_EQ(g.castle_place("cornwall", Zizuze::idx(26, 6), Zizuze::GATE),
              "A gatehouse is four squares long - there is no room here."); // runs into the keep

    // Orders for a place that is not the lord's change nothing.
    EXPECT_EQ(g.castle_place("devon", free_cell, Zizuze::WALL), "That cannot be done.");
    g.castle_erase("devon", wall_cell);
    g.castle_reset("devon", true);
    EXPECT_EQ(g.castle_post("devon", "archer", wall_cell, 5), 0);
    EXPECT_FALSE(g.castle_is_custom("devon"));
}

TEST_F(Battle_, PostingAndStandingTroops) {
    Settlement& s = g.S.at("cornwall");
    s.walls = 3;
    s.towers = 1;
    s.gar = Units{{"archer", 30}, {"spearman", 10}, {"hobelar", 4}};
    const CastleLayout lay = Zizuze::auto_layout(g.castle_levels("cornwall"));
    int tower = -1, wall = -1;
    for (const auto& [i, k] : lay.cells) {
        if (k == Zizuze::TOWER && tower < 0) tower = i;
        if (k == Zizuze::WALL && wall < 0) wall = i;
    }
    ASSERT_GE(tower, 0);
    ASSERT_EQ(g.castle_post("cornwall", "spearman", tower, 5), 0); // foot may not stand on a tower
    ASSERT_EQ(g.castle_post("cornwall", "archer", tower, 5), 5);
    EXPECT_EQ(g.castle_post("cornwall", "archer", tower, 10), 3); // the tower holds 8
    EXPECT_EQ(g.castle_post("cornwall", "hobelar", wall, 2), 0);  // no horse on walls
    EXPECT_EQ(g.castle_post("cornwall", "archer", Zizuze::DOOR[0] - 2 * Zizuze::COLS, 2), 0); // the keep
    EXPECT_EQ(g.castle_post("cornwall", "archer", Zizuze::idx(10, 25), 2), 0);                // too far out
    EXPECT_EQ(g.castle_post("cornwall", "archer", wall, 2.5), 0);
    EXPECT_EQ(g.castle_post("cornwall", "dragon", wall, 2), 0);
    EXPECT_EQ(g.castle_post("cornwall", "archer", wall, 100), 3);
    EXPECT_EQ(g.castle_edit("cornwall").troops.size(), 2u);

    // A smaller body of defenders stands where the postings say, as far as it goes; the rest
    // takes the standard posting.
    const Units few{{"archer", 6}};
    const auto groups = g.castle_troops("cornwall", &few);
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups[0].n, 6);
    EXPECT_EQ(groups[0].i, tower);
    EXPECT_EQ(groups[0].own, true);
    EXPECT_EQ(groups.size(), 1u);
    int all = 0;
    for (const auto& p : g.castle_troops("cornwall"))
        all += p.n;
    EXPECT_EQ(all, 44);

    // A tower on the wall drops the foot posted there, keeps the archers.
    ASSERT_EQ(g.castle_post("cornwall", "spearman", wall, 2), 0); // full with 3 archers
    g.castle_unpost("cornwall", wall);
    ASSERT_EQ(g.castle_post("cornwall", "spearman", wall, 2), 2);
    s.towers = 2;
    EXPECT_EQ(g.castle_place("cornwall", wall, Zizuze::TOWER), "");
    for (const auto& p : g.castle_edit("cornwall").troops)
        EXPECT_NE(p.u, "spearman");
    g.castle_reset("cornwall", false);
    EXPECT_TRUE(g.castle_edit("cornwall").troops.empty());
    EXPECT_TRUE(g.castle_is_custom("cornwall"));
    // The stored castle survives a save as the lord left it.
    EXPECT_EQ(from_var<Settlement>(to_var(s)).castle, s.castle);
}
