// The cache audit: a world run for a while keeps every cache true to its records, and a cache
// that has drifted is named.
#include <gtest/gtest.h>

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
