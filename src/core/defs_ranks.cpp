/*
 * Turns stored numbers and ids into the words and rows of the rank and policy tables, without
 * changing any state. Lookups by number check the range first, while personality() walks its table
 * and compares ids. PERSONALITIES is filled by position, so its columns must stay in the field
 * order of PersonalityDef.
 */
#include "core/defs_ranks.h"

#include <algorithm>

namespace zz::Defs {

std::string_view ration_name(int value) {
    // The sign is tested before the cast, because a negative value would turn into a huge unsigned
    // index.
    return value >= 0 && value < int(RATIONS.size()) ? RATIONS[std::size_t(value)] : std::string_view{};
}

std::string_view work_name(int value) {
    return value >= 0 && value < int(WORK.size()) ? WORK[std::size_t(value)] : std::string_view{};
}

const RankDef* rank(int index) {
    return index >= 0 && index < int(RANKS.size()) ? &RANKS[std::size_t(index)] : nullptr;
}

std::string_view rank_title(int index, bool female) {
    // Clamping means there is always a row to refer to: -3 gives "Knight" or "Dame", and 12 gives
    // row 7, "King" or "Queen".
    const RankDef& r = RANKS[std::size_t(std::clamp(index, 0, int(RANKS.size()) - 1))];
    return female ? r.f : r.m;
}

// clang-format off
constexpr std::array<PersonalityDef, 6> PERSONALITIES{{
    {"honourable", "Honourable", "shield", 12, 0.35, 0.55, 0.95, 0.45, 0.3,
     "Keeps faith and expects the same of others. Slow to war, and steady in friendship."},
    {"aggressive", "Warmonger", "sword", -18, 0.9, 0.2, 0.5, 0.25, 0.75,
     "Lives for war and plunder. Trust little, and keep your walls manned."},
    {"merchant", "Merchant", "coin", 6, 0.2, 1.0, 0.75, 0.6, 0.6,
     "Weighs everything in silver. Trade often and fairly, and you will have a friend."},
    {"cunning", "Schemer", "mask", -6, 0.6, 0.6, 0.3, 0.5, 0.6,
     "Smiles at the feast and plots in the chapel. A friend today, a rival tomorrow."},
    {"pious", "Pious", "cross", 8, 0.3, 0.45, 0.85, 0.4, 0.2,
     "Fears God and keeps the peace where it can be kept. Generous to the Church, stern with sinners."},
    {"defensive", "Cautious", "tower", 0, 0.15, 0.5, 0.8, 0.7, 0.3,
     "Builds walls before armies and seldom strikes first. Wants only to be left in peace."},
}};
// clang-format on

const PersonalityDef* personality(std::string_view id) {
    for (const PersonalityDef& p : PERSONALITIES)
        if (p.id == id) return &p;
    return nullptr;
}

} // namespace zz::Defs
