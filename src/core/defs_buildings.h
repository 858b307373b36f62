#pragma once
// The building rules: the 26 kinds of building, the lists of buildings, wounds and healing,
// ships and walls by level, and the cost, time and name of a building's level.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/goods.h"
#include "core/var.h"

namespace zz::Defs {

struct GoodsAmount {
    std::string_view good;
    double amt = 0.0;
};

// An amount of goods as the rules write it: the goods named, in the order named. A good that
// is named with 0 stays listed, so a cost keeps the exact keys its formula gives; an absent good
// counts as 0. Holds at most one entry per good.
class GoodsList {
public:
    constexpr GoodsList() = default;
    constexpr GoodsList(std::initializer_list<GoodsAmount> items) {
        for (const GoodsAmount& g : items)
            add(g.good, g.amt);
    }

    // Appends a good; a good already listed has its amount replaced where it stands.
    constexpr void add(std::string_view good, double amt) {
        for (std::size_t i = 0; i < n_; ++i)
            if (items_[i].good == good) {
                items_[i].amt = amt;
                return;
            }
        if (n_ < items_.size()) items_[n_++] = {good, amt};
    }

    constexpr std::size_t size() const { return n_; }
    constexpr bool empty() const { return n_ == 0; }
    constexpr const GoodsAmount* begin() const { return items_.data(); }
    constexpr const GoodsAmount* end() const { return items_.data() + n_; }
    constexpr const GoodsAmount& operator[](std::size_t i) const { return items_[i]; }

    constexpr bool has(std::string_view good) const {
        for (const GoodsAmount& g : *this)
            if (g.good == good) return true;
        return false;
    }
    constexpr double get(std::string_view good) const {
        for (const GoodsAmount& g : *this)
            if (g.good == good) return g.amt;
        return 0.0;
    }

    // Same goods in the same order with the same amounts.
    constexpr bool operator==(const GoodsList& o) const {
        if (n_ != o.n_) return false;
        for (std::size_t i = 0; i < n_; ++i)
            if (items_[i].good != o.items_[i].good || items_[i].amt != o.items_[i].amt) return false;
        return true;
    }

    Goods goods() const;
    // {"wood": 90, ...} with exactly the listed keys, in order.
    Var to_var() const;

private:
    std::array<GoodsAmount, 6> items_{};
    std::size_t n_ = 0;
};

// One required level of another building in the same settlement.
struct BuildingReq {
    std::string_view b;
    int lv = 0;
};

// A row of BUILDINGS. Optional columns are absent unless set; read them through the accessors,
// which give the defaults (no flag, no requirement, no level names, makes and eats nothing).
struct BuildingDef {
    std::string_view id;
    std::string_view name;
    int max = 0;
    std::optional<bool> fixed;   // a defence work, held as a level of the settlement itself
    std::optional<bool> unique;  // one plot of it per settlement...
    std::optional<bool> many;    // ...unless this is set too and the owner is a human lord
    std::optional<bool> coastal; // only on the coast
    GoodsList cost;              // level 1
    double time = 0.0;           // seconds of game time for level 1
    std::string_view cat;        // "defence", "people", "food", "industry", "trade", "military"
    std::optional<std::span<const BuildingReq>> req;
    std::optional<std::span<const std::string_view>> lv; // names of levels 0..max
    std::optional<std::string_view> prod;
    std::optional<double> amt;     // goods a minute per level
    std::optional<int> wk;         // workers per level
    std::optional<GoodsList> eats; // goods a minute per level while working
    std::string_view desc;

    bool is_fixed() const { return fixed.value_or(false); }
    bool is_unique() const { return unique.value_or(false); }
    bool is_many() const { return many.value_or(false); }
    bool is_coastal() const { return coastal.value_or(false); }
    std::span<const BuildingReq> reqs() const { return req.value_or(std::span<const BuildingReq>{}); }
    std::span<const std::string_view> level_names() const {
        return lv.value_or(std::span<const std::string_view>{});
    }
    std::string_view product() const { return prod.value_or(std::string_view{}); }
    double rate() const { return amt.value_or(0.0); }
    int workers() const { return wk.value_or(0); }
    GoodsList eaten() const { return eats.value_or(GoodsList{}); }
};

// Every building, in table order (several readers iterate in it).
extern const std::array<BuildingDef, 26> BUILDINGS;

// The row of a building id; nullptr for an unknown id.
const BuildingDef* building(std::string_view id);

// The phrase book and handbook order; the handbook adds moat, pits and oil at the end.
inline constexpr std::array<std::string_view, 23> BUILDING_ORDER{
    "keep",       "walls",  "towers",  "house",    "farm",       "orchard", "dairy",  "hunter",
    "woodcutter", "quarry", "mine",    "charcoal", "storehouse", "market",  "church", "tavern",
    "barracks",   "range",  "stables", "workshop", "smithy",     "medtent", "harbour"};

// The buildings that may stand on a plot, in the order of the build menu.
inline constexpr std::array<std::string_view, 20> PLOT_BUILDINGS{
    "house", "farm",     "orchard",    "dairy",  "hunter",  "woodcutter", "quarry",
    "mine",  "charcoal", "storehouse", "market", "church",  "tavern",     "barracks",
    "range", "stables",  "workshop",   "smithy", "medtent", "harbour"};

// The kinds of food that count for a settlement's food variety.
inline constexpr std::array<std::string_view, 5> FOOD_BUILDINGS{"farm", "orchard", "dairy", "hunter",
                                                                "harbour"};

// The handbook's heading of each building category, in the handbook's order.
struct BuildingCat {
    std::string_view cat;
    std::string_view heading;
};
inline constexpr std::array<BuildingCat, 6> BUILDING_CATS{{{"defence", "Defences"},
                                                           {"people", "People"},
                                                           {"food", "Food"},
                                                           {"industry", "Goods"},
                                                           {"trade", "Trade"},
                                                           {"military", "Soldiers"}}};

// Wounded men and healing.
inline constexpr double WOUND_WIN = 0.35;  // share of a winning side's fallen who are only wounded
inline constexpr double WOUND_LOSE = 0.15; // the same for the losing side
inline constexpr double HEAL_TIME = 1.7;   // a unit's training time times this heals one man at speed 1
inline constexpr double HEAL_BARE = 0.25;  // healing speed with no Medical Tent
inline constexpr double HEAL_STEP = 0.35;  // speed per tent level beyond the first, on top of 1

// Ships by Harbour level and the defence factor by Walls level (index is the level).
inline constexpr std::array<int, 11> HARBOUR_CAP{0, 60, 90, 120, 160, 200, 250, 300, 360, 420, 500};
inline constexpr std::array<int, 11> HARBOUR_RANGE{0, 190, 260, 330, 420, 520, 640, 760, 900, 1050, 1250};
inline constexpr std::array<double, 6> WALL_MULT{1.0, 1.3, 1.6, 1.95, 2.3, 2.75};

// The same tables read with the level clamped to the rows they have.
int harbour_cap(int level);
int harbour_range(int level);
double wall_mult(int level);

// The goods that raise a building to level l (from 1): whole multiples of 5, in the order of
// the level-1 cost, goods of 0 or less left out. Empty for an unknown building or a level below 1.
GoodsList building_cost(std::string_view b, int l);

// Seconds of game time to build level l (from 1) at normal speed; 0 for an unknown building
// or a level below 1.
double building_time(std::string_view b, int l);

// The name of a level: the defence works' own names, else "Level %d", or "Not built" for 0.
// A negative level reads as 0.
std::string lvl_name(std::string_view b, int l);

} // namespace zz::Defs
