#pragma once
// The quest chain that leads a human lord from the first houses to the rule of the isles.
#include <array>
#include <string_view>

#include "core/defs_buildings.h"

namespace zz::Defs {

struct QuestDef {
    std::string_view id;
    std::string_view title;
    std::string_view type; // how progress is measured
    std::string_view b;    // "bld": the building whose level counts
    int n = 0;             // the target: a level, a happiness, a count, a tier or a rank index
    std::string_view r;    // "hold": the settlement to hold
    std::string_view c;    // "country": the country code
    std::string_view text;
    GoodsList rew; // gold to the treasury, goods to the seat
    int honour = 0;
};

// In order: a lord's quest_idx is an index into it.
extern const std::array<QuestDef, 31> QUESTS;
// The quest at an index; nullptr past the end of the chain (or below 0).
const QuestDef* quest(int index);

} // namespace zz::Defs
