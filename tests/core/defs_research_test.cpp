/*
 * Checks the research table, the camp levels and the kinds of site. Costs and times are held to
 * worked figures, while the tables are tested for valid references, unique ids and fixed order.
 * Research and camps both grow by a constant factor per level with costs rounded to fives, so a
 * changed factor shows in the higher levels first.
 */
#include <set>

#include <gtest/gtest.h>

#include "core/defs.h"

using namespace zz;
using Defs::GoodsList;

TEST(DefsResearch, WorkedCostsAndTimes) {
    // Costs grow by 1.45 a level from the base and are then rounded to five: 60 * 1.45 = 87 gives
    // 85. Level 10 gives 60 * 1.45^9, about 1700. Rounding comes last, as growing the rounded 85
    // would drift away from these figures.
    const std::tuple<const char*, int, GoodsList> costs[] = {
        {"cart_cap", 1, {{"gold", 60}, {"wood", 60}}},
        {"cart_cap", 2, {{"gold", 85}, {"wood", 85}}},
        {"cart_cap", 10, {{"gold", 1700}, {"wood", 1700}}},
        {"treasury", 2, {{"gold", 175}, {"iron", 15}}}, // 14.5 iron rounds up
    };
    for (const auto& [id, l, want] : costs)
        EXPECT_EQ(Defs::tech_cost(id, l), want) << id << ' ' << l;

    // cart_cap takes 50 seconds at level 1, roads 60.
    const std::tuple<const char*, int, double> times[] = {
        {"cart_cap", 1, 50},        {"cart_cap", 2, 70}, {"cart_cap", 5, 192.08},
        {"cart_cap", 10, 1033.052}, {"roads", 2, 84},    {"roads", 10, 1239.663},
    };
    for (const auto& [id, l, want] : times)
        EXPECT_NEAR(Defs::tech_time(id, l), want, 5e-4) << id << ' ' << l;

    // Beyond the tenth level the formulas still answer.
    EXPECT_GT(Defs::tech_cost("drill", 11).get("gold"), Defs::tech_cost("drill", 10).get("gold"));
    EXPECT_GT(Defs::tech_time("drill", 11), Defs::tech_time("drill", 10));
}

TEST(DefsResearch, CampByLevel) {
    struct Row {
        int l;
        const char* name;
        int workers;
        double store;
        GoodsList cost;
        double time;
    };
    // Every level adds 10 workers and 150 of store. Costs and times grow by 1.6: level 3 takes 40
    // * 1.6^2 = 102.4 seconds, and its wood is 60 * 1.6^2 = 153.6, rounded to 155.
    const Row rows[] = {
        {0, "Claimed", 10, 150, {}, 0},
        {1, "Work Camp", 20, 300, {{"wood", 60}, {"gold", 30}, {"stone", 0}}, 40},
        {2, "Fenced Camp", 30, 450, {{"wood", 95}, {"gold", 50}, {"stone", 40}}, 64},
        {3, "Stockade", 40, 600, {{"wood", 155}, {"gold", 75}, {"stone", 65}}, 102.4},
        {4, "Fortified Camp", 50, 750, {{"wood", 245}, {"gold", 125}, {"stone", 100}}, 163.84},
        {5, "Great Works", 60, 900, {{"wood", 395}, {"gold", 195}, {"stone", 165}}, 262.144},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Defs::camp_lv_name(r.l), r.name) << r.l;
        // The name table is indexed by level itself, with the claimed site at 0.
        EXPECT_EQ(Defs::CAMP_LV[static_cast<std::size_t>(r.l)], r.name);
        EXPECT_EQ(Defs::camp_workers(r.l), r.workers) << r.l;
        EXPECT_EQ(Defs::camp_store(r.l), r.store) << r.l;
        if (r.l == 0) continue; // a blank site is never built to
        EXPECT_EQ(Defs::camp_cost(r.l), r.cost) << r.l;
        EXPECT_NEAR(Defs::camp_time(r.l), r.time, 5e-4) << r.l;
    }
    // Below level 2 the stone key is there, at 0.
    EXPECT_TRUE(Defs::camp_cost(1).has("stone"));
    // The dumped text also fixes the order of the keys and shows whole amounts without a decimal
    // point.
    EXPECT_EQ(Defs::camp_cost(1).to_var().dump(), R"({"wood":60,"gold":30,"stone":0})");
    EXPECT_EQ(Defs::CAMP_MAX, 5);
    EXPECT_EQ(Defs::CLAIM_COST, (GoodsList{{"gold", 40}, {"food", 40}, {"wood", 30}}));
}

TEST(DefsResearch, UnknownIdsAndLevelsGiveEmptyAnswers) {
    EXPECT_EQ(Defs::tech("alchemy"), nullptr);
    EXPECT_TRUE(Defs::tech_cost("alchemy", 1).empty());
    EXPECT_EQ(Defs::tech_time("alchemy", 1), 0.0);
    EXPECT_EQ(Defs::site_kind("salt"), nullptr);
    // -1 and 6 lie just outside the levels 0 to 5. Names are not clamped to the nearest level.
    for (int l : {-1, 6, 100})
        EXPECT_EQ(Defs::camp_lv_name(l), "") << l;
}

TEST(DefsResearch, SiteKinds) {
    ASSERT_EQ(Defs::SITE_KINDS.size(), 7u);
    const char* order[] = {"lumber", "quarry", "iron", "coal", "grange", "gold", "camp"};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(Defs::SITE_KINDS[i].id, order[i]);
    for (const auto& k : Defs::SITE_KINDS) {
        EXPECT_EQ(Defs::site_kind(k.id), &k);
        EXPECT_GE(Goods::index_of(k.res), 0) << k.id;
        EXPECT_FALSE(k.desc.empty()) << k.id;
        // Checked both ways: the outlaw camp is wild, and no other kind is.
        EXPECT_EQ(k.is_wild(), k.id == "camp") << k.id;
    }
    const auto* camp = Defs::site_kind("camp");
    EXPECT_EQ(camp->amt, 0.0); // an outlaw camp yields nothing however many men it holds
    EXPECT_EQ(Defs::site_kind("lumber")->amt, 0.55);
    EXPECT_FALSE(Defs::site_kind("lumber")->wild.has_value());
}

TEST(DefsResearch, TablesAreConsistent) {
    ASSERT_EQ(Defs::TECH.size(), 12u);
    std::set<std::string_view> ids;
    for (const auto& t : Defs::TECH) {
        // The insert does two jobs: it catches a repeated id and gathers the ids for the
        // comparison with the tab order.
        EXPECT_TRUE(ids.insert(t.id).second) << "duplicate " << t.id;
        EXPECT_EQ(Defs::tech(t.id), &t);
        EXPECT_EQ(t.max, 10) << t.id;
        // Each technology names a building, and that id must exist in the building table.
        EXPECT_NE(Defs::building(t.b), nullptr) << t.id << " is gated by " << t.b;
        EXPECT_FALSE(t.name.empty());
        EXPECT_FALSE(t.desc.empty());
        EXPECT_GT(t.time, 0.0);
        for (const auto& [good, amt] : t.cost)
            EXPECT_GE(Goods::index_of(good), 0) << t.id;
    }
    std::set<std::string_view> tab(Defs::TECH_TAB_ORDER.begin(), Defs::TECH_TAB_ORDER.end());
    // Comparing sets ignores the order, so the tab may arrange the technologies freely but may not
    // leave one out or name an unknown one.
    EXPECT_EQ(tab, ids);
    // The first four of the table are the ones every new profile holds.
    const char* first[] = {"cart_cap", "cart_speed", "cart_guard", "scouting"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Defs::TECH[i].id, first[i]);
}
