#pragma once
// Pure formulas of the rules: drilling a unit kind to a higher tier, the kit each tier shows,
// roman numerals and the one-line listing of goods that every message uses.
#include <array>
#include <string>
#include <string_view>

#include "core/defs_buildings.h"
#include "core/goods.h"

namespace zz::Defs {

// The kit a soldier gains at each tier (0 to 15); none at tiers 0 and 1.
inline constexpr std::array<std::string_view, 16> TIER_KIT{
    "",
    "",
    "a purse on the belt",
    "a knife",
    "a sash in your colours",
    "gloves",
    "an arm band",
    "a plume or feather",
    "steel shoulder plates",
    "greaves",
    "a cloak",
    "gauntlets",
    "a trimmed cloak (a trapper for horses)",
    "a gilded helm",
    "a crest",
    "a gold chain of office",
};
// The kit of an engine by tier; only tiers 4, 7, 10 and 13 bring any.
inline constexpr std::array<std::string_view, 16> TIER_KIT_ENGINE{
    "",
    "",
    "",
    "",
    "a pennon in your colours",
    "",
    "",
    "iron bands and shields",
    "",
    "",
    "a second pennon, more shields",
    "",
    "",
    "gilded finials",
    "",
    "",
};

// The goods of drilling unit kind `unit` to tier `tier` (2 to MAX_TIER), each a multiple of 5:
// gold, the goods of the unit's class, and coal from tier 4. Empty for an unknown unit or a tier
// outside that range.
GoodsList tier_cost(std::string_view unit, int tier);
// Seconds of research for a tier: 45 x 1.33^(tier - 2).
double tier_time(int tier);
// The kit that tier `tier` brings to the unit; "" when it brings none.
std::string_view tier_kit(std::string_view unit, int tier);
// Roman numerals of X, IX, V, IV and I only (40 is XXXX); "" for 0 or less.
std::string roman(int n);
// "120 gold, 80 wood", as goods read inside a sentence, in the order of RES, amounts cut toward zero;
// "nothing" when none is left.
std::string res_str(const Goods& goods);
std::string res_str(const GoodsList& goods);

} // namespace zz::Defs
