#pragma once
// The policy names of a settlement, the ladder of noble ranks and the natures of the computer lords.
#include <array>
#include <string_view>

namespace zz::Defs {

// Names of a settlement's ration and work policies, by the policy's value.
inline constexpr std::array<std::string_view, 4> RATIONS{"Half rations", "Normal rations", "Extra rations",
                                                         "Double rations"};
inline constexpr std::array<std::string_view, 3> WORK{"Rest days", "Normal hours", "Long hours"};
// The name of a policy value; empty when the value is out of range.
std::string_view ration_name(int value);
std::string_view work_name(int value);

struct RankDef {
    std::string_view id;
    std::string_view m; // title of a lord
    std::string_view f; // title of a lady
    int honour = 0;     // honour needed to be raised to it; -1: only the crown gives it
    int maxb = 0;       // the building level named for the rank
    int fee = 0;        // gold paid to the heralds on being raised to it
};

// A lord's rank is an index into this list.
inline constexpr std::array<RankDef, 8> RANKS{{
    {"knight", "Knight", "Dame", 0, 2, 0},
    {"baron", "Baron", "Baroness", 120, 3, 150},
    {"viscount", "Viscount", "Viscountess", 420, 3, 400},
    {"earl", "Earl", "Countess", 1050, 4, 900},
    {"marquess", "Marquess", "Marchioness", 2300, 4, 1800},
    {"duke", "Duke", "Duchess", 4400, 5, 3200},
    {"prince", "Prince", "Princess", 7800, 5, 5000},
    {"king", "King", "Queen", -1, 5, 0},
}};

// The rank at an index; nullptr when the index is out of range.
const RankDef* rank(int index);
// The title of a rank for a lord or a lady; an index below 0 counts as 0, one above the last as the last.
std::string_view rank_title(int index, bool female);

struct PersonalityDef {
    std::string_view id;
    std::string_view name; // shown as the lord's nature
    std::string_view icon;
    double base = 0; // standing opinion of the player
    double aggr = 0;
    double trade = 0;
    double trust = 0;
    double fear = 0;
    double greed = 0;
    std::string_view desc;
};

// In the order of the handbook.
extern const std::array<PersonalityDef, 6> PERSONALITIES;
// The nature of a personality id; nullptr when there is none.
const PersonalityDef* personality(std::string_view id);

} // namespace zz::Defs
