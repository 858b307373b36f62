// Ticks and hooks of areas not built yet. Each moves to its own area's file when that area is built;
// until then the world runs without it.
#include <algorithm>
#include <cmath>

#include "battle/battle_record.h"
#include "core/defs.h"
#include "core/game.h"

namespace zz {

bool Game::_walls_damaged() const {
    return false;
}
void Game::_repairs(double) {}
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

// --- hooks of the war areas still to come ------------------------------------------------------

std::string Game::who(const std::string& fid) const {
    if (multi) {
        if (auto it = PX.find(fid); it != PX.end() && it->second) {
            const Profile& p = it->second->P;
            return (p.name.empty() ? "?" : p.name) + " of " + (p.house.empty() ? "?" : p.house);
        }
    }
    auto it = F.find(fid);
    return it == F.end() ? "Unknown" : it->second.name;
}

std::string Game::_nearest_own_settlement(const std::string& fid, const Point& p) {
    std::string best;
    double best_d = 0.0;
    for (const auto& sid : settlements_of(fid)) {
        if (is_ruin(sid)) continue;
        const Point q = place_pos(sid);
        const double d = std::hypot(q[0] - p[0], q[1] - p[1]);
        if (best.empty() || d < best_d) {
            best = sid;
            best_d = d;
        }
    }
    return best;
}

// Going home: a new army in mode "home" from where the record stands to its home, else to the
// owner's nearest settlement; with no home the men, workers and loot are lost.
void Game::_send_home(const Army& rec, const Units& units, const Goods& loot, int workers) {
    const Point at = _path_pos(rec);
    std::string home = rec.from;
    if (home.empty() || place_owner(home) != rec.owner || (S.contains(home) && is_ruin(home)))
        home = _nearest_own_settlement(rec.owner, at);
    workers = std::max(workers, 0);
    if (home.empty() || (units.empty() && workers == 0 && loot.empty())) return;
    Army a;
    a.id = _new_id("a");
    a.owner = rec.owner;
    a.units = units;
    a.pts = {at, place_pos(home)};
    a.legs = _legs(a.pts, units.empty() ? Defs::ARMY_SPEED : army_speed(units), false);
    a.mode = "home";
    a.from = home;
    a.target = home;
    a.loot = loot;
    a.workers = workers;
    if (is_human(rec.owner) && !units.empty() && rec.wounded && !rec.wounded->empty())
        a.wounded = rec.wounded;
    const std::string id = a.id;
    A.insert_or_assign(id, std::move(a));
}

// Chases wait for interception: a chasing army turns for home.
void Game::_chase(const std::string& aid, double) {
    auto it = A.find(aid);
    if (it == A.end()) return;
    const Army a = it->second;
    A.erase(it);
    _send_home(a, a.units, a.loot, 0);
    army_changed.emit();
}

void Game::_lay_wounded(const std::string& sid, const Army& a) {
    if (!a.wounded || a.wounded->empty() || !is_human(a.owner)) return;
    auto it = S.find(sid);
    if (it == S.end() || it->second.owner != a.owner) return;
    _add_wounded(sid, *a.wounded);
    SeeAs as(*this, a.owner);
    const int n = men(*a.wounded);
    add_log(std::to_string(n) + " wounded men are carried into " + sname(sid) +
                (lvl(sid, "medtent") > 0
                     ? "."
                     : " - there is no Medical Tent there, so they will mend only slowly."),
            "info", sid);
}

std::string Game::_attack_block(const std::string&, const std::string&) {
    return "";
}
void Game::_tell_allies(const std::string&) {}
Units Game::_aid_trim(const std::string&, const std::string&) {
    return {};
}
void Game::_aid_note(const std::string&, const std::string&) {}
Var Game::_wounded_before(const BattleRecord&, const BattleResult&) {
    return Var::object();
}
void Game::_wounded_after(const Var&, Var&) {}
void Game::_battle_honour(const BattleRecord&, const BattleResult&, Var&, bool) {}
void Game::_add_report(const BattleRecord&, const BattleResult&, const Var&, const BattleCtx&, bool) {}
std::string Game::_other_side_text(const BattleRecord&, const Var&) {
    return "";
}

namespace {

// Survivors of a place's defenders: the garrison's own men first, kind by kind, then the allied
// guards in the order they came.
void keep_defenders(Settlement& s, const Units& left) {
    Units rest = left;
    Units gar;
    for (const auto& [k, n] : s.gar) {
        const int keep = std::min(n, rest.get(k));
        gar.add(k, keep);
        rest.add(k, -keep);
    }
    for (auto it = s.allies.begin(); it != s.allies.end();) {
        Units kept;
        for (const auto& [k, n] : it->second) {
            const int keep = std::min(n, rest.get(k));
            kept.add(k, keep);
            rest.add(k, -keep);
        }
        if (kept.empty()) {
            it = s.allies.erase(it);
        } else {
            it.value() = kept;
            ++it;
        }
    }
    s.gar = gar;
}

Army stub_at(const Game& g, const std::string& owner, const std::string& from, const std::string& place) {
    Army stub;
    stub.owner = owner;
    stub.from = from;
    stub.pos = g.place_pos(place);
    return stub;
}

} // namespace

// The town outcome until plunder, burning and the texts for each reader are built: a winning
// attack or move takes the place, a winning raid leaves it empty of defenders; the attackers'
// survivors of anything but a capture march home.
Var Game::_apply_town_battle(const BattleRecord& b, const BattleResult& r) {
    Var sm{{"mode", b.mode}, {"captured", false}};
    auto it = S.find(b.region);
    const Army stub = stub_at(*this, b.att, b.from, b.region);
    if (it == S.end()) {
        _send_home(stub, r.aleft, Goods{}, b.workers);
        return sm;
    }
    if (r.att_won && (b.mode == "attack" || b.mode == "move")) {
        _change_owner(b.region, b.att, r.aleft);
        sm["mode"] = "attack";
        sm["captured"] = true;
    } else {
        if (r.att_won) {
            it.value().gar.clear();
            it.value().allies.clear();
        } else {
            keep_defenders(it.value(), r.dleft);
        }
        _dirty(b.region);
        _send_home(stub, r.aleft, Goods{}, b.workers);
    }
    region_changed.emit(b.region);
    return sm;
}

// The site outcome until sites can change hands: the defenders keep what survives, the attackers
// march home.
Var Game::_apply_site_battle(const BattleRecord& b, const BattleResult& r) {
    if (auto o = O.find(b.region); o != O.end()) o.value().gar = r.att_won ? Units{} : r.dleft;
    _send_home(stub_at(*this, b.att, b.from, b.region), r.aleft, Goods{}, b.workers);
    return Var{{"mode", b.mode}};
}

// The field outcome until interception is built: both sides' survivors march home.
Var Game::_apply_field(const BattleRecord& b, const BattleResult& r) {
    if (b.inter) _send_home(*b.inter, r.aleft, Goods{});
    if (b.army) _send_home(*b.army, r.dleft, b.army->loot, b.army->workers);
    return Var{{"mode", "field"}};
}

} // namespace zz
