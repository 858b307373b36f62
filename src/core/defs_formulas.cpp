/*
 * Computes drilling costs and times, picks a tier's kit and writes numbers and goods as text. The
 * functions keep no state; unit-dependent ones look the unit up by id first and handle an unknown
 * one.
 */
#include "core/defs_formulas.h"

#include <cmath>

#include "core/defs.h"
#include "core/defs_round.h"

namespace zz::Defs {

GoodsList tier_cost(std::string_view id, int tier) {
    const UnitDef* u = unit(id);
    if (!u || tier < 2 || tier > MAX_TIER) return {};
    // Tier 2 is the base, so its factor is 1; tier 4 gives 1.3 x 1.3 = 1.69.
    const double m = std::pow(1.3, tier - 2);
    GoodsList g;
    g.add("gold", round5((60.0 + 40.0 * u->power) * m));
    if (u->cls == "rng") {
        g.add("wood", round5(30.0 * m));
    } else if (u->cls == "siege") {
        g.add("wood", round5(50.0 * m));
        g.add("stone", round5(20.0 * m));
    } else {
        g.add("iron", round5(10.0 * m));
        g.add("food", round5(30.0 * m));
    }
    // Coal grows from tier 4 on its own exponent; the 5 added after rounding keeps the amount a
    // multiple of 5.
    if (tier >= 4) g.add("coal", round5(8.0 * std::pow(1.3, tier - 4)) + 5);
    return g;
}

double tier_time(int tier) {
    return 45.0 * std::pow(1.33, tier - 2);
}

std::string_view tier_kit(std::string_view id, int tier) {
    if (tier < 2 || tier > MAX_TIER) return "";
    const UnitDef* u = unit(id);
    // An unknown unit falls back to the soldiers' kit.
    const auto& kit = u && u->look.is_engine() ? TIER_KIT_ENGINE : TIER_KIT;
    return kit[std::size_t(tier)];
}

std::string roman(int n) {
    // Must run from high to low for the greedy loop: 14 takes X, then IV.
    static constexpr std::pair<int, std::string_view> numerals[] = {
        {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    std::string out;
    for (const auto& [value, letters] : numerals)
        while (n >= value) {
            out += letters;
            n -= value;
        }
    return out;
}

std::string res_str(const Goods& goods) {
    std::string out;
    for (std::size_t i = 0; i < RES.size(); ++i) {
        const double x = goods[i];
        // Amounts beyond any real store are not goods a message can name.
        if (!std::isfinite(x) || std::fabs(x) >= 1e15) continue;
        // The bound above keeps this cast within range; 0.9 becomes 0 and is skipped.
        const long long amount = static_cast<long long>(std::trunc(x));
        if (amount == 0) continue;
        if (!out.empty()) out += ", ";
        out += std::to_string(amount);
        out += ' ';
        // Inside a sentence a good reads in lower case: "60 gold, 40 stone".
        for (const char c : res_name(RES[i]))
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out.empty() ? "nothing" : out;
}

std::string res_str(const GoodsList& goods) {
    return res_str(goods.goods());
}

} // namespace zz::Defs
