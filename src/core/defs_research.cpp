/*
 * Holds the research and resource site tables and works out what a level of research or of a camp
 * costs and how long it takes. Costs and times grow geometrically from the level 1 figures, while
 * a camp's workers and store grow in a straight line. Costs pass through round5, but times keep
 * their fractions. Nothing is stored between calls, so the same id and level give the same answer.
 */
#include "core/defs_research.h"

#include <cmath>

#include "core/defs_round.h"

namespace zz::Defs {

// The header's extern declaration gives this constexpr table external linkage; without it the
// table would be private to this source file. No row sets max, so all twelve keep the default of
// 10. A new row needs the array size raised here and in the header, and its id added to
// TECH_TAB_ORDER.
constexpr std::array<TechDef, 12> TECH{{
    {.id = "cart_cap",
     .name = "Bigger Carts",
     .b = "market",
     .cost = {{"gold", 60}, {"wood", 60}},
     .time = 50,
     .desc = "Each level lets every cart carry 30 more goods."},
    {.id = "cart_speed",
     .name = "Faster Horses",
     .b = "market",
     .cost = {{"gold", 70}, {"food", 60}},
     .time = 50,
     .desc = "Each level makes your carts 10% faster on the road."},
    {.id = "cart_guard",
     .name = "Cart Guards",
     .b = "market",
     .cost = {{"gold", 80}, {"iron", 15}},
     .time = 60,
     .desc = "Each level sends more guards with your carts, making them 7% less likely to be robbed."},
    {.id = "scouting",
     .name = "Scouting",
     .b = "keep",
     .cost = {{"gold", 70}, {"food", 30}},
     .time = 50,
     .desc = "Each level makes your scouts 10% faster and likelier to come back with news."},
    {.id = "minting",
     .name = "Royal Mint",
     .b = "market",
     .cost = {{"gold", 90}, {"iron", 10}},
     .time = 60,
     .desc = "Each level raises the gold of every settlement by 5%."},
    {.id = "haggling",
     .name = "Merchant Guild",
     .b = "market",
     .cost = {{"gold", 80}, {"food", 30}},
     .time = 55,
     .desc = "Each level lets your markets sell 3% dearer and buy 3% cheaper."},
    {.id = "husbandry",
     .name = "Crop Rotation",
     .b = "keep",
     .cost = {{"gold", 70}, {"wood", 40}},
     .time = 55,
     .desc =
         "Each level makes your farms, orchards, dairies, hunters and fishing boats bring in 4% more food."},
    {.id = "tools",
     .name = "Better Tools",
     .b = "keep",
     .cost = {{"gold", 80}, {"iron", 20}},
     .time = 55,
     .desc = "Each level makes your woodcutters, quarries and mines yield 4% more."},
    {.id = "masonry",
     .name = "Master Masons",
     .b = "keep",
     .cost = {{"gold", 90}, {"stone", 40}},
     .time = 60,
     .desc = "Each level makes building 4% quicker and wall repairs 5% cheaper."},
    {.id = "treasury",
     .name = "Strongrooms",
     .b = "keep",
     .cost = {{"gold", 120}, {"iron", 10}},
     .time = 60,
     .desc = "Each level lets your treasury hold 600 more gold."},
    {.id = "roads",
     .name = "King's Roads",
     .b = "keep",
     .cost = {{"gold", 100}, {"stone", 30}},
     .time = 60,
     .desc = "Each level makes your armies march 3% faster."},
    {.id = "drill",
     .name = "Drill Yard",
     .b = "barracks",
     .cost = {{"gold", 90}, {"food", 40}},
     .time = 60,
     .desc = "Each level makes the training of every soldier 5% quicker."},
}};

const TechDef* tech(std::string_view id) {
    for (const TechDef& t : TECH)
        if (t.id == id) return &t;
    return nullptr;
}

GoodsList tech_cost(std::string_view id, int l) {
    const TechDef* t = tech(id);
    if (!t) return {};
    // Level 1 gives a factor of 1. The level is not checked against max, so keeping it in range is
    // up to the caller.
    const double m = std::pow(1.45, l - 1);
    GoodsList out;
    // Every level is worked out from the base cost and not from the rounded cost of the level
    // before, so rounding errors do not pile up. For "cart_cap" at level 3 the factor is 2.1025,
    // and 60 gold becomes 126.15, rounded to 125.
    for (const GoodsAmount& base : t->cost)
        out.add(base.good, round5(base.amt * m));
    return out;
}

double tech_time(std::string_view id, int l) {
    const TechDef* t = tech(id);
    // The result is not rounded: "cart_cap" at level 4 takes 50 x 2.744 = 137.2 seconds.
    return t ? t->time * std::pow(1.4, l - 1) : 0.0;
}

// Only "camp" sets wild; the other rows leave it without a value, which is_wild() reads as false.
constexpr std::array<SiteKindDef, 7> SITE_KINDS{{
    {.id = "lumber",
     .name = "Lumber Camp",
     .res = "wood",
     .amt = 0.55,
     .desc = "A stretch of old woodland where a camp of woodmen fells and trims timber and sends it home by "
             "cart."},
    {.id = "quarry",
     .name = "Stone Quarry",
     .res = "stone",
     .amt = 0.32,
     .desc = "A face of good building stone, cut in blocks and dragged out on sledges."},
    {.id = "iron",
     .name = "Iron Mine",
     .res = "iron",
     .amt = 0.2,
     .desc = "Ironstone close under the turf, dug from bell pits and roasted before it is carted home."},
    {.id = "coal",
     .name = "Coal Pits",
     .res = "coal",
     .amt = 0.24,
     .desc = "Shallow pits where the coal lies near the surface and is hauled up by the basket."},
    {.id = "grange",
     .name = "Grange Farm",
     .res = "food",
     .amt = 0.7,
     .desc = "An outlying farm of barns and fields, worked by a lord's own men to feed his towns."},
    {.id = "gold",
     .name = "Gold Vein",
     .res = "gold",
     .amt = 0.1,
     .desc = "A rare vein of gold in the rock. It pays richly while it lasts, but every vein is worked out "
             "in the end."},
    {.id = "camp",
     .name = "Outlaw Camp",
     .res = "gold",
     .amt = 0.0,
     .wild = true,
     .desc =
         "A hideout of outlaws deep in the greenwood, full of stolen goods. Nothing honest is made here."},
}};

const SiteKindDef* site_kind(std::string_view id) {
    for (const SiteKindDef& k : SITE_KINDS)
        if (k.id == id) return &k;
    return nullptr;
}

std::string_view camp_lv_name(int level) {
    // CAMP_LV has CAMP_MAX + 1 names, so CAMP_MAX itself is a valid index and only higher levels
    // are turned away.
    if (level < 0 || level > CAMP_MAX) return {};
    return CAMP_LV[static_cast<std::size_t>(level)];
}

int camp_workers(int level) {
    return 10 + 10 * level;
}

double camp_store(int level) {
    return 150.0 + 150.0 * level;
}

GoodsList camp_cost(int level) {
    // Level 3 gives a factor of 2.56, so wood 153.6 becomes 155, gold 76.8 becomes 75 and stone 64
    // becomes 65. The casts are there because round5 returns an int, and braces refuse to turn a
    // computed int into a double silently.
    const double m = std::pow(1.6, level - 1);
    return GoodsList{{"wood", static_cast<double>(round5(60.0 * m))},
                     {"gold", static_cast<double>(round5(30.0 * m))},
                     {"stone", level >= 2 ? static_cast<double>(round5(25.0 * m)) : 0.0}};
}

double camp_time(int level) {
    // Level 1 takes 40 seconds and level 3 takes 40 x 2.56 = 102.4.
    return 40.0 * std::pow(1.6, level - 1);
}

} // namespace zz::Defs
