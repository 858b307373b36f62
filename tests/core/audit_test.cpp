// The cache audit: a world run for a while keeps every cache true to its records, and a cache
// that has drifted is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fixtures/fixture_map.h"

using namespace zz;

TEST(CacheAudit, HoldsAfterAnHourOfOrdersAndNamesADriftedCache) {
    Game g = fixture::small_map_game();
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    ASSERT_EQ(g.start_build("cornwall", "slot", 5, "farm"), "");
    ASSERT_EQ(g.train("cornwall", "spearman", 10), "");
    for (int f = 0; f < 3600 * 4; ++f)
        g.process(0.25);
    g.settlements_of("player");
    g.econ("cornwall");
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});

    // A settlement lost without the ownership cache hearing of it.
    g.settlements_of("player");
    g.S.at("cornwall").owner = "nobody";
    const auto faults = g._audit_caches();
    EXPECT_NE(std::find(faults.begin(), faults.end(), "settlements of player"), faults.end());
}

// Whatever moves a settlement's people, garrison, plots or stores marks its economy snapshot, so the
// one a human lord's screens read within the same game time is never stale. The new game of seed 11
// is one whose snapshot survives the first tick untouched by anything else.
TEST(CacheAudit, EconomySnapshotFollowsEveryWriterWithinOneGameTime) {
    const std::vector<std::pair<std::string, std::function<void(Game&)>>> cases = {
        {"the economy tick", [](Game& g) { g.advance(1.0); }},
        {"a plot staked out", [](Game& g) { ASSERT_EQ(g.start_build("cornwall", "slot", 5, "dairy"), ""); }},
        {"a plot given up",
         [](Game& g) {
             ASSERT_EQ(g.start_build("cornwall", "slot", 5, "dairy"), "");
             g._invalidate();
             g.econ("cornwall");
             g.cancel_build("cornwall", static_cast<double>(g.S.at("cornwall").bq.size() - 1));
         }},
        {"peasants called up", [](Game& g) { ASSERT_EQ(g.train("cornwall", "spearman", 5), ""); }},
        {"a call-up cancelled",
         [](Game& g) {
             ASSERT_EQ(g.train("cornwall", "spearman", 5), "");
             g._invalidate();
             g.econ("cornwall");
             g.cancel_train("cornwall", static_cast<double>(g.S.at("cornwall").tq.size() - 1));
         }},
        {"men joining the garrison",
         [](Game& g) {
             ASSERT_EQ(g.train("cornwall", "spearman", 5), "");
             for (int s = 0; s < 40; ++s) {
                 g.advance(1.0);
                 g.econ("cornwall");
                 ASSERT_EQ(g._audit_caches(), std::vector<std::string>{}) << "at " << g.clock;
             }
         }},
    };
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        Game g = fixture::small_map_game(11);
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.econ("cornwall");
        act(g);
        g.econ("cornwall");
        EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
    }
}

// Auditing leaves the caches as it found them: a run that audits itself takes the same course.
TEST(CacheAudit, PutsBackTheCachesItRebuilt) {
    Game g = fixture::small_map_game(11);
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    g.advance(1.0);
    ASSERT_FALSE(g.is_human(g.S.at("devon").owner));
    const double eat = g.econ("devon").eat;
    g.S.at("devon").pop += 50.0; // a computer lord's snapshot is kept on purpose until its flush
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
    EXPECT_EQ(g.econ("devon").eat, eat);
}

// The ways over the land and the lords' room for goods are audited like the rest: one that
// drifted is named.
TEST(CacheAudit, NamesADriftedLandWayOrRoomForGoods) {
    Game g = fixture::small_map_game();
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    const std::vector<std::string> way{"cornwall", "devon", "wiltshire", "london"};
    EXPECT_EQ(g.free_land_path("cornwall", "london"), way);
    EXPECT_EQ(g.free_land_path("cornwall", "london"), way);
    EXPECT_EQ(g.free_land_path("cornwall", "wight"), std::vector<std::string>{});
    const std::string lord = g.S.at("plymouth").owner;
    const double room = g.pool_cap(lord);
    EXPECT_EQ(g.pool_cap(lord), room);
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});

    g._land_ways.at("cornwall>london").pop_back();
    g._pool.at(lord) += 200.0;
    const auto faults = g._audit_caches();
    EXPECT_NE(std::find(faults.begin(), faults.end(), "land way cornwall>london"), faults.end());
    EXPECT_NE(std::find(faults.begin(), faults.end(), "room for goods of " + lord), faults.end());
}

// A village founded on a ruin leaves the other settlements' building statistics standing, and every
// settlement list reads as a rebuild from the map order would.
TEST(CacheAudit, NewVillageKeepsPlotsAndMapOrder) {
    Game g = fixture::small_map_game();
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    const std::string lord = g.S.at("plymouth").owner;
    g.S.at("tavistock").ruin = true;
    g._invalidate();
    g.settlements_of(lord);
    g._bstats("cornwall");
    const double room = g.pool_cap(lord);
    g._found("tavistock", lord, 12, Units{{"spearman", 4}});
    EXPECT_EQ(g.pool_cap(lord), room + 350.0);
    EXPECT_TRUE(g._bs.contains("cornwall"));
    const auto kept = g.settlements_of(lord);
    EXPECT_NE(std::find(kept.begin(), kept.end(), "tavistock"), kept.end());
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
    g._invalidate();
    EXPECT_EQ(kept, g.settlements_of(lord));
}
