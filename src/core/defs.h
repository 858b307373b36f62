#pragma once
// Defs: the constant rules tables and pure formulas every part of the game reads.
// Nothing here changes at run time. Tables of one family live in their own defs_*.h/.cpp.
#include <array>
#include <string>
#include <string_view>

#include "core/defs_formulas.h"
#include "core/defs_houses.h"
#include "core/defs_lines.h"
#include "core/defs_ranks.h"
#include "core/defs_units.h"

namespace zz::Defs {

inline constexpr std::string_view VERSION = "1.9.2";

// The six goods in their fixed display order.
inline constexpr std::array<std::string_view, 6> RES{"gold", "food", "wood", "stone", "iron", "coal"};
std::string_view res_name(std::string_view good); // "Gold" ...; the id itself when unknown

// Map speeds in map units per game second.
inline constexpr double ARMY_SPEED = 0.55;
inline constexpr double CART_SPEED = 0.5;
inline constexpr double SCOUT_SPEED = 1.5;
inline constexpr double SHIP_SPEED = 1.4;
inline constexpr double MIN_LEG_TIME = 3.0;

// The display name of a country code; the code itself when it is not one of ours.
std::string country_name(std::string_view code);

// "1.9.2" -> 10902; 0 for any text that is not three dot-separated parts of one or two digits.
int version_code(std::string_view text);

// The parts of a player's coat of arms, in their fixed order.
inline constexpr std::array<std::string_view, 10> ARMS_COLOURS{"#b3121f", "#1e3f8c", "#2d7a3a", "#e5b00e",
                                                               "#f2efe6", "#1d1d1d", "#5b2a86", "#d9661b",
                                                               "#2a8a8a", "#8c1c5a"};
// The two metals of the colours above, gold and silver; the other eight are colours.
inline constexpr std::array<std::string_view, 2> ARMS_METALS{"#e5b00e", "#f2efe6"};
inline constexpr std::array<std::string_view, 15> ARMS_DIVISIONS{
    "plain", "per_pale", "per_fess", "quarterly", "per_bend", "chevron", "fess", "pale",
    "bend",  "saltire",  "cross",    "chief",     "bordure",  "checky",  "barry"};
inline constexpr std::array<std::string_view, 15> ARMS_CHARGES{
    "none",  "lion", "eagle", "stag", "star", "crescent", "fleur",      "tower",
    "crown", "rose", "sun",   "key",  "ship", "tree",     "cross_small"};
// The arms a new house bears until its lord chooses others: a gold lion on red, drawn from the
// lists above so that the rules take them as they stand.
inline constexpr std::array<std::string_view, 5> DEFAULT_ARMS{"#b3121f", "plain", "#e5b00e", "lion",
                                                              "#e5b00e"};
// Charges only the computer lords and raiders bear.
inline constexpr std::array<std::string_view, 5> LORD_ONLY_CHARGES{"hand", "harp", "raven", "arrow", "torch"};

} // namespace zz::Defs

#include "core/defs_buildings.h"
#include "core/defs_events.h"
#include "core/defs_finds.h"
#include "core/defs_quests.h"
#include "core/defs_research.h"
