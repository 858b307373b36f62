/*
 * Checks how men, tiers, buildings and walls become strength figures, and which tiers a battle
 * uses. The tests build their own Realm, write owners, garrisons and levels straight into the
 * game's tables and compare the results with hand-worked numbers. Such writes bypass the game's
 * own bookkeeping, so cached figures have to be dropped with _invalidate afterwards. Two tests
 * also read a cached figure after its source has changed, to pin down when it is refreshed.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"

using namespace zz;

namespace {

// A small map with blank settlements and five factions of four kinds. The id "nobody", used by the
// tests, has no faction here.
struct Realm {
    Game g = fixture::small_map_game();
    Realm() {
        for (const auto& sid : g.settlement_ids)
            g.S.insert_or_assign(sid, g._blank_settlement(sid));
        g.F["player"].kind = "player";
        g.F["scots"].kind = "lord";
        g.F["moray"].kind = "lord";
        g.F["moray"].power = 1.5;
        g.F["danes"].kind = "raider";
        g.F["free"].kind = "free";
    }
    // Also drops the cached figures. Fields set later through the returned reference come after
    // that _invalidate.
    Settlement& town(const std::string& sid, const std::string& fid, Units gar = {}) {
        Settlement& s = g.S.at(sid);
        s.owner = fid;
        s.gar = std::move(gar);
        g._invalidate();
        return s;
    }
    // The computer lords' world clock at wc: the player's age, with rank and holdings earning
    // 1,500 s at full speed and the rest counting a quarter.
    void world_clock(double wc) {
        g.P().rank = 0;
        // Inverts the clock rule so that a test can name the clock it wants: for 4500 the age is
        // 1500 + 3000 * 4 = 13500.
        g.P().age = wc <= 1500 ? wc : 1500 + (wc - 1500) * 4;
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_DOUBLE_EQ(g.ai->world_clock(), wc);
    }
};

} // namespace

TEST(Power, TiersGrowWithTheWorldClock) {
    Realm r;
    Game& g = r.g;
    struct Case {
        double wc;
        const char* fid;
        int tier;
    } cases[] = {
        {1499.9, "scots", 1}, {1500, "scots", 2}, {22499, "scots", 15}, {1e12, "scots", 15},
        {999, "moray", 1},    {1000, "moray", 2}, {30000, "danes", 12}, {5399, "danes", 3},
        {3600, "free", 2},    {1e9, "free", 6},   {30000, "nobody", 1}, {30000, "player", 1},
    };
    // The expected tiers fit a lord's clock multiplied by its power: for moray 999 * 1.5 = 1498.5
    // is still tier 1, and 1000 * 1.5 = 1500 reaches tier 2. Lords stop at 15 and free towns at 6,
    // while the player's tier ignores the clock.
    for (const auto& c : cases) {
        r.world_clock(c.wc);
        EXPECT_EQ(g.tier_of(c.fid, "spearman"), c.tier) << c.fid << " at " << c.wc;
    }
    g.P().tiers["archer"] = 7;
    EXPECT_EQ(g.tier_of("player", "archer"), 7);
    // The clock still stands at 30000 from the last case, where scots would otherwise be at tier
    // 15.
    g.F["scots"].power = std::nan("");
    EXPECT_EQ(g.tier_of("scots", "archer"), 1);
    EXPECT_DOUBLE_EQ(Game::tier_mult(1), 1.0);
    EXPECT_DOUBLE_EQ(Game::tier_mult(15), 1.84);
}

TEST(Power, ArmyPowerWithTiersAndTheArmoury) {
    Realm r;
    Game& g = r.g;
    const Units ten{{"spearman", 10}};
    EXPECT_DOUBLE_EQ(g.army_power(ten), 17.0);
    EXPECT_DOUBLE_EQ(g.army_power(Units{{"spearman", 10}, {"no_such_kind", 50}}), 17.0);

    r.town("cornwall", "player").slots = {{"smithy", 5}};
    r.town("launceston", "player").slots = {{"smithy", 2}};
    g.P().tiers["spearman"] = 3;
    // The best smithy counts, not the sum: level 5 at 0.02 a level gives 0.1, where 5 + 2 would
    // give 0.14.
    EXPECT_DOUBLE_EQ(g.smithy_bonus("player"), 0.1);
    EXPECT_NEAR(g.army_power(ten, "player"), 17 * 1.14 * 1.1, 1e-9);
    EXPECT_DOUBLE_EQ(g.smithy_bonus("scots"), 0.0);

    // The Armoury bonus is kept until the economy tick empties it.
    g.S.at("cornwall").slots = {};
    g._dirty("cornwall");
    EXPECT_DOUBLE_EQ(g.smithy_bonus("player"), 0.1);
    // After the tick only launceston's level 2 is left to count: 2 * 0.02 = 0.04.
    g._economy(1);
    EXPECT_DOUBLE_EQ(g.smithy_bonus("player"), 0.04);
}

TEST(Power, FactionMenAndPowerCountGarrisonsSitesAndArmies) {
    Realm r;
    Game& g = r.g;
    r.world_clock(0);
    r.town("devon", "scots", {{"archer", 10}});
    r.town("plymouth", "scots", {{"levy", 5}});
    g.O["dartmoor"].owner = "scots";
    g.O["dartmoor"].gar = Units{{"spearman", 4}};
    g.A["a1"].owner = "scots";
    g.A["a1"].units = Units{{"knight", 2}};
    g.A["a2"].owner = "danes";
    g.A["a2"].units = Units{{"knight", 50}};
    g._invalidate();
    EXPECT_EQ(g.faction_men("scots"), 21);
    // At clock 0 the scots are tier 1, so these are the bare values per man: 15 + 5 + 6.8 + 15.6 =
    // 42.4.
    const double p = 10 * 1.5 + 5 * 1.0 + 4 * 1.7 + 2 * 7.8;
    EXPECT_NEAR(g._faction_power("scots"), p, 1e-9);
    EXPECT_NEAR(g.faction_power("scots"), p, 1e-9);
    g.A.erase("a1");
    EXPECT_NEAR(g.faction_power("scots"), p, 1e-9); // cached
    g._invalidate();
    EXPECT_NEAR(g.faction_power("scots"), p - 2 * 7.8, 1e-9);
    EXPECT_EQ(g.faction_men("nobody"), 0);
}

TEST(Power, DefenceOfASettlement) {
    Realm r;
    Game& g = r.g;
    r.world_clock(0);
    struct Case {
        const char* sid;
        double pop;
        int walls, towers, keep;
        double dmg;
        double want; // for 10 spearmen of a tier-1 lord, plus 5 allied levies
    } cases[] = {
        // Militia: 18% of the people at a main seat, 12% elsewhere, at 0.8 each.
        {"devon", 100, 0, 0, 0, 0, 17 + 5 + 18 * 0.8},
        {"plymouth", 100, 0, 0, 0, 0, 17 + 5 + 12 * 0.8},
        // Towers count only behind walls.
        {"plymouth", 0, 0, 5, 0, 0, 22},
        {"plymouth", 0, 2, 5, 0, 0, 22 * 1.6 + 30},
        {"plymouth", 0, 5, 0, 3, 0, 22 * 2.75 * 1.18},
        // Fully damaged walls keep a quarter of their worth.
        {"plymouth", 0, 5, 4, 0, 1.0, 22 * 1.4375 + 4 * 6 * 0.25},
        {"plymouth", 0, 0, 0, 0, 1.0, 22},
    };
    for (const auto& c : cases) {
        // The rows share one realm, so all the case's fields are written again and no walls or
        // damage linger from the row before.
        Settlement& s = r.town(c.sid, "scots", {{"spearman", 10}});
        s.allies = {{"moray", Units{{"levy", 5}}}};
        s.pop = c.pop;
        s.walls = c.walls;
        s.towers = c.towers;
        s.keep = c.keep;
        s.dmg = c.dmg;
        // With walls 5 and full damage, the wall bonus of 1.75 shrinks to a quarter: 1 + 1.75 *
        // 0.25 = 1.4375. The towers shrink alike, 4 * 6 * 0.25 = 6, so 22 men's worth becomes
        // 31.625 + 6 = 37.625.
        EXPECT_NEAR(g.defence_power(c.sid), c.want, 1e-9)
            << c.sid << " walls " << c.walls << " dmg " << c.dmg;
    }
    EXPECT_EQ(g.allied_units("plymouth"), (Units{{"levy", 5}}));
    EXPECT_EQ(g.militia("nowhere"), 0);
    EXPECT_DOUBLE_EQ(g.defence_power("nowhere"), 0.0);
    g.S.at("plymouth").dmg = 0.4;
    EXPECT_DOUBLE_EQ(g.wall_worth("plymouth"), 1.0); // no walls, no damage
    g.S.at("plymouth").walls = 1;
    // Damage takes off three quarters of its own size: 1 - 0.75 * 0.4 = 0.7.
    EXPECT_DOUBLE_EQ(g.wall_worth("plymouth"), 0.7);
}

TEST(Power, BattleTiersAsSavedOrAsNow) {
    Realm r;
    Game& g = r.g;
    r.world_clock(4500); // a tier-4 lord
    g.P().tiers["archer"] = 5;
    const Var fought{{"att", "player"},
                     {"def", "scots"},
                     {"aunits", {{"archer", 10}, {"spearman", 4}}},
                     {"dunits", {{"knight", 2}}}};
    const Var tiers = g._battle_tiers(fought);
    // The player's spearmen have no research and count as tier 1. The defender gets a levy entry
    // although dunits lists no levies.
    EXPECT_EQ(tiers, (Var{{"a", {{"archer", 5}, {"spearman", 1}}}, {"d", {{"knight", 4}, {"levy", 4}}}}));
    EXPECT_EQ(g.battle_tier(fought, 0, "archer"), 5);
    EXPECT_EQ(g.battle_tier(fought, 1, "knight"), 4);

    Var saved = fought;
    saved["tiers"] = Var{{"a", {{"archer", 3}}}, {"d", {{"knight", 40}, {"levy", "x"}}}};
    // The saved 3 wins over the player's present 5.
    EXPECT_EQ(g.battle_tier(saved, 0, "archer"), 3);
    EXPECT_EQ(g.battle_tier(saved, 0, "spearman"), 1); // missing: 1, not the faction's present tier
    // A saved tier above the top is brought down to 15; one that is not a number reads as 1.
    EXPECT_EQ(g.battle_tier(saved, 1, "knight"), 15);
    EXPECT_EQ(g.battle_tier(saved, 1, "levy"), 1);
    EXPECT_EQ(g.battle_tier(Var::array(), 0, "archer"), 1);
}
