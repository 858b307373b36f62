#pragma once
// Why mercenaries cannot be hired at a settlement, in the hiring order's own words, for the order
// and for the screens that show its refusal before the press.
#include <string>
#include <string_view>

namespace zz {

class Game;

// "" when the kind is a mercenary the settlement's Inn and its owner's rank allow; else the refusal.
std::string merc_check(const Game& g, const std::string& sid, std::string_view u);

} // namespace zz
