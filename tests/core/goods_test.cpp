/*
 * Checks where goods are kept and how they are paid, gained and capped for a human lord and for a
 * computer lord. A human's gold lies in the faction's treasury and the other goods in each
 * settlement, while a lord of kind "lord" uses one pool for everything. Realm builds the small
 * map, its own() and plots() change ownership and buildings, and goods() makes amounts for the
 * calls to Game. Both helpers also drop cached figures, which the capacity checks depend on.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

// The small map with every settlement made and held by "free", the player's faction and a lord.
struct Realm {
    Game g = fixture::small_map_game();
    // Settlements take their tier from the map data and keep the defaults otherwise, so their
    // stores start equal.
    Realm() {
        for (const auto& sid : g.settlement_ids) {
            Settlement s;
            s.tier = g.SET.at(sid).tier;
            g.S.insert_or_assign(sid, s);
        }
        g.F["player"].kind = "player";
        g.F["scots"].kind = "lord";
        g.F["free"].kind = "free";
    }
    void own(const std::string& sid, const std::string& fid) {
        g.S.at(sid).owner = fid;
        // Ownership affects faction-wide figures, so the caches of all settlements are dropped,
        // not just this one's.
        g._invalidate();
    }
    void plots(const std::string& sid, std::vector<Plot> p) {
        g.S.at(sid).slots = std::move(p);
        // Plots are written directly, so the cached figures of this settlement must be dropped by
        // hand or later reads could use the old buildings.
        g._dirty(sid);
    }
};

// Goods that are not listed stay at zero; a name given twice keeps the later value.
Goods goods(std::initializer_list<std::pair<const char*, double>> kv) {
    Goods x;
    for (const auto& [k, v] : kv)
        x.set(k, v);
    return x;
}

} // namespace

TEST(Goods, HumanPaysFromTreasuryAndSettlementOthersFromThePool) {
    Realm r;
    Game& g = r.g;
    r.own("cornwall", "player");
    r.own("devon", "scots");
    g.gain("player", goods({{"gold", 400}}));
    g.gain("scots", goods({{"gold", 300}, {"food", 200}}));
    const Goods cost = goods({{"gold", 100}, {"food", 50}});

    ASSERT_TRUE(g.can_pay("cornwall", cost)); // the default stores hold 150 food
    // One cost is split over two places: gold 400 - 100 = 300 in the treasury, food 150 - 50 = 100
    // in the town.
    g.pay_at("cornwall", cost);
    EXPECT_EQ(g.F.at("player").res.gold(), 300);
    EXPECT_EQ(g.S.at("cornwall").res.get("food"), 100);
    // Addresses are compared, not amounts: stock() must hand back the live store itself, not an
    // equal copy.
    EXPECT_EQ(&g.stock("cornwall"), &g.S.at("cornwall").res);

    ASSERT_TRUE(g.can_pay("devon", cost));
    g.pay_at("devon", cost);
    EXPECT_EQ(g.F.at("scots").res.gold(), 200);
    EXPECT_EQ(g.F.at("scots").res.get("food"), 150);
    EXPECT_EQ(g.S.at("devon").res.get("food"), 150); // a lord's own town stores are not used
    EXPECT_EQ(&g.stock("devon"), &g.F.at("scots").res);
}

TEST(Goods, ToleranceAndRefusedAmounts) {
    Realm r;
    Game& g = r.g;
    r.own("cornwall", "player");
    // 49.9995 is 0.0005 short of 50 and still passes. Paying 0.0015 leaves 49.998, which is 0.002
    // short and refused, so the tolerance lies between those two gaps.
    g.gain("player", goods({{"gold", 49.9995}}));
    EXPECT_TRUE(g.can_pay("cornwall", goods({{"gold", 50}})));
    EXPECT_TRUE(g.can_afford("player", goods({{"gold", 50}})));
    g.pay("player", goods({{"gold", 49.9995 - 49.998}}));
    EXPECT_FALSE(g.can_pay("cornwall", goods({{"gold", 50}})));

    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    const Goods before_gold = g.F.at("player").res.goods(), before_town = g.S.at("cornwall").res.goods();
    // The last amount mixes a valid gold entry with a negative iron one: a single bad entry must
    // refuse the whole amount, with no gold moved. The snapshots taken above prove that after all
    // the calls.
    for (const Goods& bad : {goods({{"food", -10}}), goods({{"gold", nan}}), goods({{"wood", inf}}),
                             goods({{"gold", 5}, {"iron", -1}})}) {
        EXPECT_FALSE(g.can_pay("cornwall", bad));
        EXPECT_FALSE(g.can_afford("player", bad));
        EXPECT_FALSE(g.pay_at("cornwall", bad));
        EXPECT_FALSE(g.gain_at("cornwall", bad));
        EXPECT_FALSE(g.pay("player", bad));
        EXPECT_FALSE(g.gain("player", bad));
    }
    EXPECT_EQ(g.F.at("player").res.goods(), before_gold);
    EXPECT_EQ(g.S.at("cornwall").res.goods(), before_town);
    // Even an empty cost can't be paid at a settlement that doesn't exist, and its stock reads as
    // zero.
    EXPECT_FALSE(g.can_pay("nowhere", Goods{}));
    EXPECT_EQ(g.stock_of("nowhere", "gold"), 0.0);
}

TEST(Goods, CapsNeverLowerWhatIsAlreadyAbove) {
    Realm r;
    Game& g = r.g;
    r.own("cornwall", "player"); // one settlement: gold cap 3,000
    EXPECT_EQ(g.gold_cap("player"), 3000);
    // Purse writes the amount directly and so can put it above the cap, which gain() would not do.
    Purse::of(g.F.at("player").res).gold() = 3100;
    g.gain("player", goods({{"gold", 50}}));
    EXPECT_EQ(g.F.at("player").res.gold(), 3100);
    // Paying works normally above the cap and brings the gold to 2900. The next gain of 500 would
    // make 3400 and is cut to 3000.
    g.pay("player", goods({{"gold", 200}}));
    EXPECT_EQ(g.F.at("player").res.gold(), 2900);
    g.gain("player", goods({{"gold", 500}}));
    EXPECT_EQ(g.F.at("player").res.gold(), 3000);

    // A store above its cap keeps what it has; one below fills to the cap.
    const int cap = g.store_cap("cornwall");
    Purse::of(g.S.at("cornwall").res).set("food", cap + 40.0);
    // Each good is capped by itself: the food already over the cap doesn't stop the wood from
    // filling up.
    g.gain_at("cornwall", goods({{"food", 10}, {"wood", 1e6}}));
    EXPECT_EQ(g.S.at("cornwall").res.get("food"), cap + 40.0);
    EXPECT_EQ(g.S.at("cornwall").res.get("wood"), cap);
}

TEST(Goods, HumanRewardGoodsGoToTheSeatOnlyWhileHeld) {
    Realm r;
    Game& g = r.g;
    r.own("cornwall", "player");
    g.P().seat = "devon"; // the seat belongs to another
    const double food = g.S.at("devon").res.get("food");
    g.gain("player", goods({{"gold", 100}, {"food", 100}}));
    EXPECT_EQ(g.F.at("player").res.gold(), 100);
    EXPECT_EQ(g.S.at("devon").res.get("food"), food);
    // The 100 food went nowhere: the total is still Cornwall's starting 150, while the gold, which
    // needs no seat, arrived in full.
    EXPECT_EQ(g.total_res("player", "food"), 150);
    g.P().seat = "cornwall";
    g.gain("player", goods({{"food", 100}}));
    EXPECT_EQ(g.total_res("player", "food"), 250);
}

TEST(Goods, Capacities) {
    Realm r;
    Game& g = r.g;
    // A village with keep 2 and storehouses at levels 2 and 1.
    r.own("launceston", "player");
    g.S.at("launceston").keep = 2;
    r.plots("launceston", {{"storehouse", 2}, {"storehouse", 1}, {}});
    EXPECT_EQ(g.store_cap("launceston"), 1320);
    // A town with keep 3 and houses at levels 4 and 2.
    g.S.at("cornwall").keep = 3;
    r.plots("cornwall", {{"house", 4}, {"house", 2}});
    EXPECT_EQ(g.pop_cap("cornwall"), 124);
    // A lord with three settlements, one with a storehouse at level 2.
    for (const char* sid : {"devon", "plymouth", "tavistock"})
        r.own(sid, "scots");
    r.plots("devon", {{"storehouse", 2}});
    EXPECT_EQ(g.pool_cap("scots"), 2650);
    EXPECT_EQ(g.gold_cap("scots"), 4000);
    // A pool's gold is bounded by the treasury limit whichever way it comes.
    g.gain("scots", goods({{"gold", 9000}}));
    EXPECT_EQ(g.F.at("scots").res.gold(), 4000);
    // A gain at a lord's settlement lands in his pool. Stone stops at the pool cap of 2650, but
    // gold follows the separate treasury limit of 4000.
    g.gain_at("devon", goods({{"gold", 9000}, {"stone", 9000}}));
    EXPECT_EQ(g.F.at("scots").res.gold(), 4000);
    EXPECT_EQ(g.F.at("scots").res.get("stone"), 2650);
}

TEST(Goods, HaveBestForTheCurrentLord) {
    Realm r;
    Game& g = r.g;
    r.own("cornwall", "player");
    r.own("launceston", "player");
    Purse::of(g.S.at("launceston").res).set("iron", 77);
    // Takes the highest stock of each good among the settlements, not the sum: both towns hold 150
    // food and the answer is 150, not 300. An empty list gives zero.
    const Goods best = g.have_best({"cornwall", "launceston"});
    EXPECT_EQ(best.get("iron"), 77);
    EXPECT_EQ(best.get("food"), 150);
    EXPECT_EQ(g.have_best({}).get("food"), 0);
}
