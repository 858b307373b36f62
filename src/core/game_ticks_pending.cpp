// Ticks and hooks of areas not built yet. Each moves to its own area's file when that area is built;
// until then the world runs without it.
#include <cmath>

#include "core/defs.h"
#include "core/game.h"

namespace zz {

bool Game::_walls_damaged() const {
    return false;
}
void Game::_repairs(double) {}
void Game::_armies(double) {}
// The crown, sovereign and fallen checks wait for the crown's rules; until then no game ends.
bool Game::_crown_checks() {
    return true;
}
void Game::_resolve_pending_battles() {
    pending_battles = Var::array();
}
void Game::_clear_damaged_walls() {}

// A revolt raises rebels against the settlement; until armies and raids exist it raises none.
void Game::_start_revolt(const std::string&) {}

// Stand-in for the change of owner: only the owner, the garrison, the allies and the caches that
// follow ownership. The full change (queues, people, stores, seats, fallen lords) replaces it.
void Game::_change_owner(const std::string& sid, const std::string& owner, const Units& gar, bool) {
    auto it = S.find(sid);
    if (it == S.end()) return;
    const std::string old = it->second.owner;
    it.value().owner = owner;
    it.value().gar = gar;
    it.value().allies.clear();
    _move_owned(sid, old, owner);
    _dirty(sid);
    _fp.erase(old);
    _fp.erase(owner);
    _op.clear();
}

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

std::string Game::site_res(const std::string& oid) const {
    auto it = SITES.find(oid);
    if (it == SITES.end()) return "";
    const Defs::SiteKindDef* k = Defs::site_kind(it->second.kind);
    return k ? std::string(k->res) : std::string();
}

} // namespace zz
