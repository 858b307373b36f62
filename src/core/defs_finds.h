#pragma once
// The wilds' tables: the kinds of find lying in the open country and the names of outlaw camps.
#include <array>
#include <span>
#include <string_view>

namespace zz::Defs {

// The range of one good a find may hold.
struct FindRange {
    std::string_view good;
    double lo = 0.0;
    double hi = 0.0;
};

// A row of FIND_KINDS.
struct FindKindDef {
    std::string_view id;
    std::string_view name;                  // title on the map and in the find's panel
    std::string_view a;                     // with the indefinite article, for the news of a new find
    std::string_view the;                   // with the definite article, for fetching and losing it
    std::span<const FindRange> res;         // filled in this order
    double w = 0.0;                         // weight when a new find's kind is drawn
    std::span<const std::string_view> tags; // region tags that weigh the kind 2.2 times
    std::string_view gone;                  // ends the line told when the find is lost unfetched
    std::string_view desc;
};

// Every kind of find, in the order of FIND_ORDER.
extern const std::array<FindKindDef, 8> FIND_KINDS;

// The row of a find kind; nullptr for an unknown kind.
const FindKindDef* find_kind(std::string_view id);

// Kinds are weighed in this order when one is drawn; "timber" answers a draw that falls through.
inline constexpr std::array<std::string_view, 8> FIND_ORDER{"timber", "deer", "stone", "iron",
                                                            "coal",   "gold", "wagon", "hoard"};

// Names for outlaw camps; a camp is called "Outlaw Camp" once all are borne.
extern const std::array<std::string_view, 30> CAMP_NAMES;

} // namespace zz::Defs
