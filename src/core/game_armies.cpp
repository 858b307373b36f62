// Armies on the move.
#include <algorithm>

#include "core/game.h"

namespace zz {

// Adds up the leg lengths still ahead, the current one less `a.t`, and divides by the pace,
// floored at 0.01; a chase or a leg out of range gives 0.0.
double Game::army_eta(const std::string& aid) const {
    auto it = A.find(aid);
    if (it == A.end()) return 0.0;
    const Army& a = it->second;
    if (a.mode == "chase" || a.seg < 0 || static_cast<std::size_t>(a.seg) >= a.legs.size()) return 0.0;
    const auto seg = static_cast<std::size_t>(a.seg);
    double left = std::max(0.0, a.legs[seg] - a.t);
    for (std::size_t i = seg + 1; i < a.legs.size(); ++i)
        left += a.legs[i];
    return left / std::max(pace, 0.01);
}

} // namespace zz
