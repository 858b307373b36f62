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

std::string Game::site_res(const std::string& oid) const {
    auto it = SITES.find(oid);
    if (it == SITES.end()) return "";
    const Defs::SiteKindDef* k = Defs::site_kind(it->second.kind);
    return k ? std::string(k->res) : std::string();
}

// --- hooks of the war areas still to come ------------------------------------------------------

// Arrival at a site until claiming and working sites are built: men join their own site, fight
// an enemy holding it, and otherwise turn back.
void Game::_arrive_site(const std::string& aid) {
    auto it = A.find(aid);
    if (it == A.end()) return;
    const Army a = it->second;
    A.erase(it);
    army_changed.emit();
    auto o = O.find(a.target);
    const std::string own = o == O.end() ? "" : o->second.owner;
    if (o != O.end() && own == a.owner) {
        _merge_gar(o.value().gar, a.units);
        o.value().workers += a.workers;
        return;
    }
    if (o != O.end() && !own.empty() && hostile(a.owner, own) && men(a.units) > 0) {
        BattleRecord b;
        b.id = a.id;
        b.region = a.target;
        b.att = a.owner;
        b.def = own;
        b.aunits = a.units;
        b.dunits = o->second.gar;
        b.sea = a.sea;
        b.from = a.from;
        b.kind = a.kind;
        b.mode = a.mode == "claim" ? "attack" : a.mode;
        b.workers = a.workers;
        if (a.wounded && !a.wounded->empty()) b.wounded = a.wounded;
        _start_battle(std::move(b));
        return;
    }
    _send_home(a, a.units, Goods{}, a.workers);
}

// Founding villages is still to come: the settlers and their escort turn for home.
void Game::_found(const std::string& sid, const std::string& fid, int workers, const Units& units) {
    Army stub;
    stub.owner = fid;
    stub.pos = place_pos(sid);
    _send_home(stub, units, Goods{}, workers);
}

std::string Game::_attack_block(const std::string&, const std::string&) {
    return "";
}
void Game::_tell_allies(const std::string&) {}
Units Game::_aid_trim(const std::string&, const std::string&) {
    return {};
}
void Game::_aid_note(const std::string&, const std::string&) {}
// Sites changing hands until claiming and working sites are built: the winners hold the site
// with their men and workers; a lost site is left empty.
void Game::_take_site(const std::string& oid, const std::string& fid, const Units& units, int workers,
                      const std::string& from) {
    auto o = O.find(oid);
    if (o == O.end()) return;
    o.value().owner = fid;
    o.value().gar = units;
    o.value().workers = std::max(workers, 0);
    o.value().home = from;
    _invalidate();
    region_changed.emit(oid);
}
void Game::_lose_site(const std::string& oid) {
    auto o = O.find(oid);
    if (o == O.end()) return;
    SiteState& st = o.value();
    st.owner.clear();
    st.gar.clear();
    st.workers = 0.0;
    st.store = Goods{};
    st.home.clear();
    _invalidate();
    region_changed.emit(oid);
}

// Carts until escorts and trains of carts are kept: one cart, no escort, its load.
Units Game::_cart_escort(const std::string&) const {
    return {};
}
int Game::_cart_count(const std::string& cid) const {
    return C.contains(cid) ? 1 : 0;
}
Goods Game::_cart_goods(const std::string& cid) const {
    auto it = C.find(cid);
    return it == C.end() ? Goods{} : it->second.load;
}
void Game::_cart_lost(const std::string& cid) {
    C.erase(cid);
    army_changed.emit();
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
