#pragma once
// The unit table: every kind of soldier and engine, what it costs and how it is drawn, the units
// each culture fields, the retraining paths and the naming of soldiers.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/defs_buildings.h"

namespace zz::Defs {

// How one soldier is drawn. An engine has only `engine` (its model); a soldier has the rest.
struct UnitLook {
    std::string_view engine; // "ram", "mangonel", "ballista", "trebuchet"; empty for a soldier
    std::string_view helm;
    std::string_view body;
    std::string_view shield; // empty for none
    std::string_view weapon;
    std::string_view horse; // coat of the horse; empty unless mounted
    bool mounted = false;
    bool caparison = false;
    bool templar = false;
    bool royal = false;
    bool cloak = false;
    bool merc = false;

    constexpr bool is_engine() const { return !engine.empty(); }
};

// One row of UNITS. Optional columns are kept as written (`opt_*`, absent when the row has none);
// read them through the accessor of the same name, which supplies the default.
struct UnitDef {
    std::string_view id;
    std::string_view name;
    std::string_view cls; // "inf", "rng", "cav", "siege"
    double power = 0;
    double hp = 0;
    double atk = 0;
    double arm = 0;
    double rng = 0;
    double spd = 0;
    double cd = 0;
    std::optional<double> opt_vscav;
    std::optional<double> opt_charge;
    std::optional<double> opt_reach;
    std::optional<double> opt_pierce;
    std::optional<double> opt_wall;
    std::optional<double> opt_splash;
    std::optional<bool> opt_melee;
    GoodsList cost; // goods per soldier raised
    double time = 0;
    double upk = 0;
    double gupk = 0;
    std::string_view b; // empty: never trained
    int bl = 0;
    std::optional<std::string_view> opt_b2;
    std::optional<int> opt_bl2;
    int rank = 0;          // 99: never the player's to train
    std::string_view cult; // empty: any culture
    std::optional<bool> opt_merc;
    std::string_view desc;
    UnitLook look;

    constexpr double vscav() const { return opt_vscav.value_or(1.0); }
    constexpr double charge() const { return opt_charge.value_or(1.0); }
    constexpr double reach() const { return opt_reach.value_or(1.0); }
    constexpr double pierce() const { return opt_pierce.value_or(0.0); }
    constexpr double wall() const { return opt_wall.value_or(0.0); }
    constexpr double splash() const { return opt_splash.value_or(0.0); }
    constexpr bool melee() const { return opt_melee.value_or(false); }
    constexpr std::string_view b2() const { return opt_b2.value_or(std::string_view{}); }
    constexpr int bl2() const { return opt_bl2.value_or(0); }
    constexpr bool merc() const { return opt_merc.value_or(false); }
};

inline constexpr int MAX_TIER = 15;

// All 34 units in the order of every listing, of healing, deployment and castle posting.
extern const std::array<UnitDef, 34> UNITS;
inline constexpr std::array<std::string_view, 34> UNIT_ORDER{
    "levy",     "spearman", "welsh_spear", "schiltron",    "swordsman",     "archer",     "welsh_bow",
    "kern",     "hobelar",  "man_at_arms", "viking",       "crossbow",      "pikeman",    "highlander",
    "sergeant", "longbow",  "billman",     "horse_archer", "gallowglass",   "halberdier", "huscarl",
    "arbalest", "knight",   "templar",     "royal_guard",  "sellsword",     "merc_xbow",  "ram",
    "mangonel", "ballista", "trebuchet",   "brigand",      "outlaw_archer", "rebel"};

// The row of a unit id; nullptr when there is no such unit.
const UnitDef* unit(std::string_view id);

// The units a faction of each culture fields, in an order that matters.
struct CultureUnits {
    std::string_view cult;
    std::span<const std::string_view> units;
};
extern const std::array<CultureUnits, 8> CULTURE_UNITS;
// The list of a culture; empty for a culture with none (garrison makers then use "english").
std::span<const std::string_view> culture_units(std::string_view cult);

// The units a soldier of `from` may be retrained into.
struct UpgradePath {
    std::string_view from;
    std::span<const std::string_view> into;
};
extern const std::array<UpgradePath, 15> UPGRADE_PATHS;
// The targets of `from`; empty when the unit cannot be retrained.
std::span<const std::string_view> upgrade_paths(std::string_view from);

// The unit's display name; the id itself when there is no such unit.
std::string unit_name(std::string_view id);
// The name to put after a count: singular for exactly 1, plural for any other count.
std::string units_name(std::string_view id, long long n);
// The plural of one name.
std::string _plural(std::string_view name);

} // namespace zz::Defs
