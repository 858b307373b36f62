/*
 * Pins the tier formulas and the text helpers of Defs against values worked out beforehand. Most
 * tests run a table of cases through one function and print the case on failure, so one bad row
 * does not hide the rest. Costs are compared as whole goods lists, times within a small tolerance,
 * and bad input is expected to give an empty answer instead of an error. The two helpers at the
 * top only build Goods for the text tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/defs.h"

using namespace zz;

namespace {

// Lets a case name just the goods it needs, the others staying 0. Designated initialisers must
// follow the order of declaration, so moving a field breaks the cases that name several.
struct Amounts {
    double gold = 0, food = 0, wood = 0, stone = 0, iron = 0, coal = 0;
};
// The amounts go in by position, so this order has to match the order in which Goods keeps them.
Goods goods(Amounts a) {
    return Goods{{a.gold, a.food, a.wood, a.stone, a.iron, a.coal}};
}

} // namespace

TEST(DefsFormulas, TierCostWorkedValues) {
    struct Case {
        const char* unit;
        int tier;
        Defs::GoodsList want; // in the order the rules list them
    };
    // Amounts are multiples of five, so neighbouring tiers can share a figure while the rest still
    // climb: the levy's iron is 15 at tiers 3 and 4, though its gold goes from 130 to 170.
    const Case cases[] = {
        {"levy", 2, {{"gold", 100}, {"iron", 10}, {"food", 30}}},
        {"levy", 3, {{"gold", 130}, {"iron", 15}, {"food", 40}}},
        {"levy", 4, {{"gold", 170}, {"iron", 15}, {"food", 50}, {"coal", 15}}},
        {"levy", 5, {{"gold", 220}, {"iron", 20}, {"food", 65}, {"coal", 15}}},
        {"levy", 10, {{"gold", 815}, {"iron", 80}, {"food", 245}, {"coal", 45}}},
        {"levy", 15, {{"gold", 3030}, {"iron", 305}, {"food", 910}, {"coal", 150}}},
        {"archer", 2, {{"gold", 120}, {"wood", 30}}},
        {"archer", 3, {{"gold", 155}, {"wood", 40}}},
        {"archer", 4, {{"gold", 205}, {"wood", 50}, {"coal", 15}}},
        {"archer", 5, {{"gold", 265}, {"wood", 65}, {"coal", 15}}},
        {"archer", 10, {{"gold", 980}, {"wood", 245}, {"coal", 45}}},
        {"archer", 15, {{"gold", 3635}, {"wood", 910}, {"coal", 150}}},
        {"knight", 2, {{"gold", 370}, {"iron", 10}, {"food", 30}}},
        {"knight", 3, {{"gold", 485}, {"iron", 15}, {"food", 40}}},
        {"knight", 4, {{"gold", 630}, {"iron", 15}, {"food", 50}, {"coal", 15}}},
        {"knight", 5, {{"gold", 815}, {"iron", 20}, {"food", 65}, {"coal", 15}}},
        {"knight", 10, {{"gold", 3035}, {"iron", 80}, {"food", 245}, {"coal", 45}}},
        {"knight", 15, {{"gold", 11265}, {"iron", 305}, {"food", 910}, {"coal", 150}}},
        {"trebuchet", 2, {{"gold", 460}, {"wood", 50}, {"stone", 20}}},
        {"trebuchet", 3, {{"gold", 600}, {"wood", 65}, {"stone", 25}}},
        {"trebuchet", 4, {{"gold", 775}, {"wood", 85}, {"stone", 35}, {"coal", 15}}},
        {"trebuchet", 5, {{"gold", 1010}, {"wood", 110}, {"stone", 45}, {"coal", 15}}},
        {"trebuchet", 10, {{"gold", 3750}, {"wood", 410}, {"stone", 165}, {"coal", 45}}},
        {"trebuchet", 15, {{"gold", 13930}, {"wood", 1515}, {"stone", 605}, {"coal", 150}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Defs::tier_cost(c.unit, c.tier), c.want) << c.unit << " tier " << c.tier;
}

TEST(DefsFormulas, TierCostHoldsGoldAlwaysAndCoalFromTierFour) {
    for (const Defs::UnitDef& u : Defs::UNITS)
        for (int t = 2; t <= Defs::MAX_TIER; ++t) {
            const Defs::GoodsList g = Defs::tier_cost(u.id, t);
            // Leaves the test before g[0] is read from an empty list.
            ASSERT_FALSE(g.empty());
            EXPECT_EQ(g[0].good, "gold") << u.id << " " << t;
            // Comparing the two truth values checks both directions: coal must be missing at tiers
            // 2 and 3 and present from 4 up.
            EXPECT_EQ(g.has("coal"), t >= 4) << u.id << " " << t;
            for (const Defs::GoodsAmount& a : g) {
                EXPECT_GT(a.amt, 0) << u.id << " " << t << " " << a.good;
                // A remainder of 0 means a multiple of five: 815 passes, 812 would leave 2.
                EXPECT_EQ(std::fmod(a.amt, 5.0), 0.0) << u.id << " " << t << " " << a.good;
            }
        }
}

TEST(DefsFormulas, TierCostOfBadInputIsEmpty) {
    EXPECT_TRUE(Defs::tier_cost("dragon", 3).empty());
    // Tier 1 has no price, as the first tier to pay for is 2. This case and the next sit just
    // outside the two ends of the range.
    EXPECT_TRUE(Defs::tier_cost("levy", 1).empty());
    EXPECT_TRUE(Defs::tier_cost("levy", Defs::MAX_TIER + 1).empty());
    EXPECT_TRUE(Defs::tier_cost("levy", -5).empty());
}

TEST(DefsFormulas, TierTime) {
    // Each tier takes 1.33 times as long as the one before: 45 * 1.33 = 59.85 at tier 3, and 45 *
    // 1.33^3 = 105.8687 at tier 5. The table keeps three decimals, hence the tolerance below.
    const std::pair<int, double> cases[] = {{2, 45},      {3, 59.85},    {4, 79.601},
                                            {5, 105.869}, {10, 440.581}, {15, 1833.512}};
    for (const auto& [tier, want] : cases)
        EXPECT_NEAR(Defs::tier_time(tier), want, 5e-4) << tier;
}

TEST(DefsFormulas, TierKit) {
    struct Case {
        const char* unit;
        int tier;
        std::string_view want;
    };
    // Empty text covers several situations: a ram gains nothing at tier 5, though it does at 4,
    // and an archer at 1, 0, -1 or 16 gets the same answer.
    const Case cases[] = {
        {"ram", 4, "a pennon in your colours"},
        {"ram", 5, ""},
        {"trebuchet", 13, "gilded finials"},
        {"mangonel", 2, ""},
        {"archer", 1, ""},
        {"archer", 16, ""},
        {"archer", 0, ""},
        {"archer", -1, ""},
        {"archer", 2, "a purse on the belt"},
        {"knight", 12, "a trimmed cloak (a trapper for horses)"},
        {"levy", 15, "a gold chain of office"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Defs::tier_kit(c.unit, c.tier), c.want) << c.unit << " " << c.tier;
}

TEST(DefsFormulas, Roman) {
    // Nine and four use the subtractive forms, but there is no sign above X, so 40 comes out as
    // four tens instead of XL. Zero and negative numbers give empty text.
    const std::pair<int, const char*> cases[] = {{0, ""},      {-3, ""},      {1, "I"},   {4, "IV"},
                                                 {9, "IX"},    {14, "XIV"},   {15, "XV"}, {19, "XIX"},
                                                 {40, "XXXX"}, {39, "XXXIX"}, {3, "III"}};
    for (const auto& [n, want] : cases)
        EXPECT_EQ(Defs::roman(n), want) << n;
}

TEST(DefsFormulas, ResStr) {
    struct Case {
        Goods goods;
        const char* want;
    };
    // Amounts are cut to whole numbers toward zero, and whatever ends at 0 is left out: 80.6 wood
    // reads 80, while 0.7 food and -0.9 gold vanish. Larger negatives keep their sign. NaN and
    // infinity are skipped, and "nothing" is the answer when no good remains.
    const Case cases[] = {
        {goods({.gold = 120, .wood = 80.6}), "120 gold, 80 wood"},
        {goods({.food = 0.7}), "nothing"},
        {Goods{}, "nothing"},
        {goods({.gold = -80}), "-80 gold"},
        {goods({.gold = -0.9, .coal = 2}), "2 coal"},
        {goods({.gold = 1, .food = 2, .wood = 3, .stone = 4, .iron = 5, .coal = 6}),
         "1 gold, 2 food, 3 wood, 4 stone, 5 iron, 6 coal"},
        {goods({.gold = std::nan(""), .iron = 7}), "7 iron"},
        {goods({.wood = HUGE_VAL}), "nothing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Defs::res_str(c.goods), c.want) << c.want;

    // A dictionary in any key order, with keys that are not goods, lists in the order of the goods.
    const Goods from_dict = Goods::from_var(Var::parse(R"({"coal": 5, "junk": 9, "iron": 3.9, "gold": 12})"));
    // The unknown key is dropped and 3.9 iron is cut to 3.
    EXPECT_EQ(Defs::res_str(from_dict), "12 gold, 3 iron, 5 coal");
    // A goods list is put into the order of the goods too, and its zero stone is left out.
    EXPECT_EQ(Defs::res_str(Defs::GoodsList{{"coal", 5}, {"stone", 0}, {"gold", 12}}), "12 gold, 5 coal");
}
