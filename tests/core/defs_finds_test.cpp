/*
 * Checks the find table and the camp names in Defs as plain data, without drawing a find. One test
 * ties the table to its id order and to the lookup, the next walks the rows and then pins a few
 * figures, and the last covers the names. The tests share no state, so they can run in any order.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/defs.h"

using namespace zz;

TEST(DefsFinds, OrderMatchesTable) {
    ASSERT_EQ(Defs::FIND_KINDS.size(), Defs::FIND_ORDER.size());
    for (std::size_t i = 0; i < Defs::FIND_ORDER.size(); ++i) {
        EXPECT_EQ(Defs::FIND_KINDS[i].id, Defs::FIND_ORDER[i]);
        // Comparing addresses shows that the lookup hands back the table's own row, not a copy of
        // it.
        EXPECT_EQ(Defs::find_kind(Defs::FIND_ORDER[i]), &Defs::FIND_KINDS[i]);
    }
    EXPECT_EQ(Defs::FIND_ORDER[0], "timber"); // the answer when a draw falls through
    EXPECT_EQ(Defs::find_kind("dragon"), nullptr);
    EXPECT_EQ(Defs::find_kind(""), nullptr);
}

TEST(DefsFinds, KindsAreWellFormed) {
    double weight = 0.0;
    for (const auto& k : Defs::FIND_KINDS) {
        weight += k.w;
        EXPECT_GT(k.w, 0.0) << k.id;
        EXPECT_FALSE(k.name.empty() || k.a.empty() || k.the.empty() || k.gone.empty() || k.desc.empty())
            << k.id;
        EXPECT_FALSE(k.tags.empty()) << k.id;
        // An empty list would let the loop below pass without checking anything, so the test stops
        // here.
        ASSERT_FALSE(k.res.empty()) << k.id;
        std::set<std::string_view> goods;
        for (const auto& r : k.res) {
            EXPECT_GE(Goods::index_of(r.good), 0) << k.id << ' ' << r.good;
            EXPECT_TRUE(goods.insert(r.good).second) << k.id;
            EXPECT_LE(r.lo, r.hi) << k.id;
            EXPECT_GE(r.lo, 0.0) << k.id;
        }
    }
    // The weights add up to 25, so timber's 6.0 below is 24 percent of the total. Changing one
    // weight means changing this sum or another weight.
    EXPECT_DOUBLE_EQ(weight, 25.0);

    // A wagon always holds all four goods; a hoard's iron may come to nothing.
    const auto* wagon = Defs::find_kind("wagon");
    ASSERT_EQ(wagon->res.size(), 4u);
    for (const auto& r : wagon->res)
        EXPECT_GE(r.lo, 10.0);
    const auto* hoard = Defs::find_kind("hoard");
    ASSERT_EQ(hoard->res.size(), 2u);
    EXPECT_EQ(hoard->res[0].good, "gold");
    EXPECT_EQ(hoard->res[1].good, "iron");
    EXPECT_LT(hoard->res[1].lo, 5.0);
    EXPECT_EQ(hoard->w, 0.9);
    EXPECT_EQ(Defs::find_kind("timber")->w, 6.0);
    EXPECT_EQ(Defs::find_kind("deer")->gone, "have been hunted or have moved on");
}

TEST(DefsFinds, CampNames) {
    std::set<std::string_view> names(Defs::CAMP_NAMES.begin(), Defs::CAMP_NAMES.end());
    EXPECT_EQ(names.size(), 30u);
    int camps = 0;
    for (std::string_view n : Defs::CAMP_NAMES) {
        EXPECT_NE(n, "Outlaw Camp"); // kept for the camp that finds every name taken
        EXPECT_FALSE(n.empty());
        // With its leading space the ending must be a separate word: "Bramble Camp" counts,
        // "Shadow Dell" does not.
        if (n.ends_with(" Camp")) ++camps;
    }
    EXPECT_EQ(camps, 9);
    for (auto n : {"Bramble Camp", "Thieves' Hollow", "Wolf's Den", "Shadow Dell"})
        EXPECT_TRUE(names.count(n)) << n;
}
