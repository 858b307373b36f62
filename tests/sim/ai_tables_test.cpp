// The lords' worked tables: the chance of winning, the give-up ratios, raid forces, the price of
// peace, the prong timing and the demanded ratio against a beginner.
#include <gtest/gtest.h>

#include "core/defs.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"

using namespace zz;

// Zero tolerance marks the rows that must be exact: an empty side, and ratios of 1.36 or 0.73,
// where the outcome is already certain. Only the rows between them leave room for rounding.
TEST(AiTables, WinChanceOfTheAutomaticBattle) {
    struct Row {
        double ap, dp, want, tol;
    };
    for (const Row& r :
         {Row{10, 0, 1.0, 0}, Row{0, 10, 0.0, 0}, Row{10, 10, 0.5, 1e-12}, Row{11, 10, 0.77, 0.01},
          Row{12, 10, 0.92, 0.01}, Row{13.6, 10, 1.0, 0}, Row{7.3, 10, 0.0, 0}}) {
        EXPECT_NEAR(AI::win_chance(r.ap, r.dp), r.want, r.tol) << r.ap << " vs " << r.dp;
    }
    // It never falls as the attack grows.
    double last = 0.0;
    // The ratio runs from 0.5 to 1.575, so the sweep crosses both flat ends as well as the slope;
    // the 1e-12 forgives floating-point noise.
    for (double ap = 5.0; ap < 16.0; ap += 0.25) {
        const double c = AI::win_chance(ap, 10.0);
        EXPECT_GE(c + 1e-12, last);
        last = c;
    }
}

TEST(AiTables, FractionCutsEachKindDown) {
    // Half of 5 levies is 2.5, cut to 2; half of one archer is 0, and the kind drops out instead
    // of staying with a count of zero.
    EXPECT_EQ(AI::_fraction(Units{{"levy", 5}, {"archer", 1}}, 0.5), (Units{{"levy", 2}}));
    EXPECT_TRUE(AI::_fraction(Units{{"levy", 5}}, -1.0).empty());
}

TEST(AiTables, RaidForcesByCulture) {
    EXPECT_EQ(AI::_raid_force("danes", 100), (Units{{"viking", 29}, {"huscarl", 5}, {"archer", 7}}));
    // The 220 men split 6:6:5:2:1. That is about a third of 650, while the danes above send 41 of
    // 100, so the force does not grow in step with the number given.
    EXPECT_EQ(
        AI::_raid_force("french", 650),
        (Units{{"spearman", 66}, {"crossbow", 66}, {"man_at_arms", 55}, {"sergeant", 22}, {"knight", 11}}));
    EXPECT_EQ(AI::_raid_force("outlaws", 10), (Units{{"brigand", 4}, {"outlaw_archer", 3}}));
    EXPECT_EQ(AI::_raid_force("rebels", 14), (Units{{"levy", 5}, {"spearman", 3}, {"archer", 2}}));
}

// The rows fit 30% of the gold to buy and 25% to offer, rounded down to tens and held within 100
// to 700 and 60 to 600. With 1250 gold, 375 becomes 370 and 312.5 becomes 310; with 100, both
// lower bounds apply.
TEST(AiTables, PeaceIsBoughtAndOfferedInTens) {
    struct Row {
        double gold;
        int buy, offer;
    };
    for (const Row& r : {Row{300, 100, 70}, Row{1250, 370, 310}, Row{5000, 700, 600}, Row{1000, 300, 250},
                         Row{3000, 700, 600}, Row{100, 100, 60}}) {
        EXPECT_EQ(AI::buy_peace_amount(r.gold), r.buy) << r.gold;
        EXPECT_EQ(AI::peace_offer_amount(r.gold), r.offer) << r.gold;
    }
}

namespace {

// Each test gets its own freshly started world, so owners, walls and personalities changed in one
// do not reach the next.
struct AiWorldTables : ::testing::Test {
    Game g = fixture::small_map_game(4);
    void SetUp() override { ASSERT_EQ(g.new_game(Var{{"nosave", true}}), ""); }
};

} // namespace

TEST_F(AiWorldTables, GiveUpRatiosByPersonality) {
    struct Row {
        const char* pers;
        double plain, walls1;
    };
    // cornwall is the player's; give it walls of level 1 for the second column.
    g.S.at("cornwall").walls = 1;
    // The second column is the first times 1.2 for the wall level: 0.8125 becomes 0.975.
    for (const Row& r :
         {Row{"aggressive", 0.8125, 0.975}, Row{"pious", 0.88, 1.056}, Row{"honourable", 0.9025, 1.083},
          Row{"cunning", 0.925, 1.11}, Row{"merchant", 0.97, 1.164}, Row{"defensive", 1.015, 1.218}}) {
        g.F.at("regency").pers = r.pers;
        EXPECT_NEAR(g.ai->_giveup("regency", "london"), r.plain, 1e-9) << r.pers;
        EXPECT_NEAR(g.ai->_giveup("regency", "cornwall"), r.walls1, 1e-9) << r.pers;
    }
}

TEST_F(AiWorldTables, ABeginnerIsSparedByTheDemandedRatio) {
    // Honourable need 1.25 against a player at stage 0: 1.875 in the open, 2.584 behind walls 1.
    g.F.at("regency").pers = "honourable";
    g.P().age = 0.0;
    ASSERT_LT(g.stage(), 0.01);
    g.S.at("cornwall").walls = 0;
    // Dividing by the beginner's factor, 1.5 at stage 0 and 1.0 at stage 1, leaves the bare ratio
    // of the personality.
    const double base = g.ai->_need("regency", "cornwall") / (1.5 - 0.5 * g.stage());
    EXPECT_NEAR(base, 1.25, 1e-9);
    g.S.at("cornwall").walls = 1;
    // Walls of level 1 multiply the ratio by 1.06 and 1.3: 1.25 becomes 1.7225, then about 2.584
    // with the factor of 1.5.
    EXPECT_NEAR(g.ai->_need("regency", "cornwall"), 1.25 * 1.06 * 1.3 * (1.5 - 0.5 * g.stage()), 1e-9);
}

TEST_F(AiWorldTables, TwoProngsArriveTogether) {
    // The slower march sets out now, the faster waits the difference and may fire for 90 s more.
    g.ai->era_force = 2;
    const auto& mine = g.settlements_of("regency");
    ASSERT_GE(mine.size(), 1u);
    // From Marlborough, made the lord's: Tavistock across the shire border, Salisbury next door.
    g.S.at("marlborough").owner = "regency";
    g.S.at("marlborough").gar = Units{{"spearman", 20}};
    // Owner and garrison were written straight into the settlement, so anything cached from them
    // must be dropped before the lord's code reads it.
    g._invalidate();
    Rating slow, fast;
    slow.src = "marlborough";
    slow.t = "tavistock";
    slow.units = Units{{"spearman", 10}};
    fast = slow;
    fast.t = "wiltshire";
    const double ts = g.ai->_march_time(slow.src, slow.t, slow.units, false);
    const double tf = g.ai->_march_time(fast.src, fast.t, fast.units, false);
    ASSERT_NE(ts, tf);
    // The names slow and fast are only a guess; the measured times decide, and a is the longer
    // march.
    const Rating& a = ts > tf ? slow : fast;
    const Rating& b = ts > tf ? fast : slow;
    const double t0 = g.clock;
    // The faster march is passed first, yet it is the one that waits. With marches of 100 and 70
    // s, its order would fall due at t0 + 30 and lapse at t0 + 120.
    ASSERT_TRUE(g.ai->_together("regency", b, "attack", "regency", a, "attack", "prong"));
    const auto& orders = g.F.at("regency").orders;
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].t, b.t);
    EXPECT_EQ(orders[0].k, "go");
    EXPECT_NEAR(orders[0].at, t0 + std::fabs(ts - tf), 1e-9);
    ASSERT_TRUE(orders[0].until);
    EXPECT_NEAR(*orders[0].until, orders[0].at + 90.0, 1e-9);
    bool marched = false;
    for (const auto& [id, army] : g.A)
        if (army.owner == "regency" && army.from == a.src && army.target == a.t) marched = true;
    EXPECT_TRUE(marched);
}

TEST_F(AiWorldTables, AMerchantLordsSellswordsJoinTheGarrisonAtOnceWithoutAnInn) {
    Faction& f = g.F.at("regency");
    f.pers = "merchant";
    Purse::of(f.res).gold() = 650;
    g.set_rel("regency", "severn", "war");
    const std::string at = f.capital;
    ASSERT_FALSE(at.empty());
    for (Plot& pl : g.S.at(at).slots)
        if (pl.b == "tavern") pl = Plot{};
    ASSERT_EQ(g.lvl(at, "tavern"), 0);
    // A copy, since hiring changes the garrison in place.
    const Units before = g.S.at(at).gar;
    g.ai->_hire("regency", g.settlements_of("regency"));
    Units want = before;
    want.add("sellsword", 1);
    want.add("merc_xbow", 2);
    EXPECT_EQ(g.S.at(at).gar, want);
    EXPECT_DOUBLE_EQ(g.F.at("regency").res.gold(), 650 - 315);
    // The 335 gold left would cover the same 315 again, but the clock has not moved and hire_cd
    // lies 480 s ahead.
    EXPECT_DOUBLE_EQ(g.F.at("regency").hire_cd, g.clock + 480.0);
    // Not again before the time is up.
    g.ai->_hire("regency", g.settlements_of("regency"));
    EXPECT_EQ(g.S.at(at).gar, want);
}
