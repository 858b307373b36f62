#pragma once
// The houses of the world besides the human lords, the starting shires, the names an online lord
// may take, the culture of a region, and every region id the rules depend on.
#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace zz {
struct Region;
}

namespace zz::Defs {

// A coat of arms: field colour, division, second colour, charge, charge colour.
using Arms = std::array<std::string_view, 5>;

struct HouseDef {
    std::string_view id;
    std::string_view name;
    std::string_view ruler; // a title and a personal name
    std::string_view pers;  // personality id
    std::string_view cult;  // culture id
    std::string_view c1;
    std::string_view c2;
    Arms arms;
    std::span<const std::string_view> start; // start regions, the capital first; empty if none
    double power = 1.0;
    std::string_view motto; // empty: not shown
};

// The 23 computer lords in LORD_IDS order, then the free lords and the five raiders.
extern const std::array<HouseDef, 29> HOUSES;
// The row of a faction id; nullptr when the id has no house.
const HouseDef* house(std::string_view id);

// The computer lords in the order a new game creates them and every loop over them runs.
inline constexpr std::array<std::string_view, 23> LORD_IDS{
    "regency", "northumbria", "ridings",    "marcher", "severn",   "anglia",  "weald",  "mercia",
    "gwynedd", "powys",       "deheubarth", "scots",   "galloway", "moray",   "orkney", "isles",
    "tyrone",  "ulaid",       "connacht",   "dublin",  "leinster", "desmond", "thomond"};
inline constexpr std::array<std::string_view, 5> RAIDER_IDS{"danes", "french", "outlaws", "rebels",
                                                            "pretender"};
inline constexpr std::string_view FREE_ID = "free";

// The starting shires of a single-player game, in the order the new-game screen offers them.
struct StartDef {
    std::string_view id; // region id
    std::string_view blurb;
};
extern const std::array<StartDef, 8> STARTS;
inline constexpr std::string_view DEFAULT_START = "cornwall";
// The start of a region id; nullptr when the region is not a starting shire.
const StartDef* start(std::string_view id);

// The names an online lord may take, each list in alphabetical order.
extern const std::array<std::string_view, 60> ONLINE_NAMES_M;
extern const std::array<std::string_view, 60> ONLINE_NAMES_F;
extern const std::array<std::string_view, 125> ONLINE_HOUSES;

// The culture of a region from its country code (empty counts as "ENG") and island mark.
std::string_view culture_of_region(std::string_view country, bool island);
std::string_view culture_of_region(const Region& region);

// Every region id the rules name, each once: the houses' starts, the starting shires and the
// shires that other rules and the map's labels single out. The map must hold all of them.
const std::vector<std::string_view>& required_region_ids();

} // namespace zz::Defs
