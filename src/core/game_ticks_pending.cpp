// Ticks and hooks of areas not built yet. Each moves to its own area's file when that area is built;
// until then the world runs without it.
#include <algorithm>
#include <cmath>

#include "battle/battle_record.h"
#include "core/defs.h"
#include "core/game.h"

namespace zz {

// Online allied guards stay until alliances and aid are built.
void Game::_allies_tick(const std::string&) {}

// The settlement that feeds a human lord's soldiers standing guard at t.
std::string Game::_aid_home(const std::string& h, const std::string& t) const {
    auto owned = [&](const std::string& sid) {
        auto it = S.find(sid);
        return it != S.end() && it->second.owner == h && !it->second.ruin;
    };
    if (auto it = S.find(t); it != S.end())
        if (auto home = it->second.ally_home.find(h);
            home != it->second.ally_home.end() && owned(home->second))
            return home->second;
    if (const std::string& seat = _pf(h).seat; owned(seat)) return seat;
    // The first in the map's order: S keeps the map's settlements in that order.
    std::string best;
    std::ptrdiff_t best_at = 0;
    for (const auto& sid : settlements_of(h)) {
        const std::ptrdiff_t at = S.find(sid) - S.begin();
        if (best.empty() || at < best_at) {
            best = sid;
            best_at = at;
        }
    }
    return best;
}

// --- hooks of the war areas still to come ------------------------------------------------------

std::string Game::_attack_block(const std::string&, const std::string&) {
    return "";
}
void Game::_tell_allies(const std::string&) {}
Units Game::_aid_trim(const std::string&, const std::string&) {
    return {};
}
void Game::_aid_note(const std::string&, const std::string&) {}
// What an attacked convoy carries.
Units Game::_cart_escort(const std::string& cid) const {
    auto it = C.find(cid);
    return it == C.end() ? Units{} : it->second.escort;
}
int Game::_cart_count(const std::string& cid) const {
    auto it = C.find(cid);
    return it == C.end() ? 0 : it->second.n;
}
Goods Game::_cart_goods(const std::string& cid) const {
    auto it = C.find(cid);
    return it == C.end() ? Goods{} : it->second.goods;
}

// Between human lords every attack is allowed until their dealings are built.
std::string Game::_pvp_block(const std::string&, const std::string&) {
    return "";
}
// Allied guards online until alliances and aid are built: those lost or sent home are simply
// gone, and the survivors of a defence stay with the first allied lord, as in a single-player game.
void Game::_allies_fell(const std::string&) {}
void Game::_allies_home(const std::string&) {}
void Game::_allies_share(const std::string& sid, const Units& allied_left) {
    auto it = S.find(sid);
    if (it == S.end()) return;
    Settlement& s = it.value();
    if (s.allies.empty()) return;
    const std::string first = s.allies.begin()->first;
    s.allies.clear();
    if (!allied_left.empty()) s.allies.insert_or_assign(first, allied_left);
}

} // namespace zz
