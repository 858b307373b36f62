#pragma once
// The research rules (TECH), the kinds of resource site, and the camps built at claimed sites,
// with their cost and time formulas and the cost of claiming a site.
#include <array>
#include <optional>
#include <string_view>

#include "core/defs_buildings.h"

namespace zz::Defs {

// A row of TECH. Level l needs building `b` at level ceil(l / 2) in the researching settlement.
struct TechDef {
    std::string_view id;
    std::string_view name;
    int max = 10;
    std::string_view b;
    GoodsList cost;    // level 1
    double time = 0.0; // seconds of game time for level 1
    std::string_view desc;
};

// Every research, in table order.
extern const std::array<TechDef, 12> TECH;

// The row of a research id; nullptr for an unknown id.
const TechDef* tech(std::string_view id);

// The order of the research tab.
inline constexpr std::array<std::string_view, 12> TECH_TAB_ORDER{
    "minting", "haggling", "husbandry", "tools",      "masonry",    "treasury",
    "roads",   "drill",    "cart_cap",  "cart_speed", "cart_guard", "scouting"};

// Each good of the level-1 cost times 1.45^(l-1), rounded to a multiple of 5; every good of the
// base stays listed. Empty for an unknown research.
GoodsList tech_cost(std::string_view id, int l);
// The level-1 time times 1.4^(l-1); 0 for an unknown research.
double tech_time(std::string_view id, int l);

// A row of SITE_KINDS. `amt` is goods per worker a minute at richness 1.
struct SiteKindDef {
    std::string_view id;
    std::string_view name;
    std::string_view res;
    double amt = 0.0;
    std::optional<bool> wild; // no workplace; left out of the handbook's list of sites
    std::string_view desc;

    bool is_wild() const { return wild.value_or(false); }
};

// Every kind of resource site, in table order.
extern const std::array<SiteKindDef, 7> SITE_KINDS;

// The row of a site kind; nullptr for an unknown kind.
const SiteKindDef* site_kind(std::string_view id);

// Camps at sites: level 0 is the blank site, claiming gives 1, the rest are built.
inline constexpr int CAMP_MAX = 5;
inline constexpr std::array<std::string_view, CAMP_MAX + 1> CAMP_LV{
    "Claimed", "Work Camp", "Fenced Camp", "Stockade", "Fortified Camp", "Great Works"};

// The name of a camp level; "" for a level outside 0..CAMP_MAX.
std::string_view camp_lv_name(int level);

inline constexpr GoodsList CLAIM_COST{{"gold", 40}, {"food", 40}, {"wood", 30}};

int camp_workers(int level);    // room for workers: 10 + 10 per level
double camp_store(int level);   // goods the store holds: 150 + 150 per level
GoodsList camp_cost(int level); // wood, gold and stone (0 below level 2) to reach the level
double camp_time(int level);    // seconds to reach the level: 40 x 1.6^(level-1)

} // namespace zz::Defs
