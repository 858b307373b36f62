// The lords and the human lords: perspective switches, the relations cache, who lives near whom,
// which humans a lord's diplomacy attends to, and the paced visits to every human of an online world.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

namespace {

// The modes that _help_humans treats as an attack; armies in other modes do not bring help.
bool attack_mode(const std::string& m) {
    return m == "attack" || m == "raid" || m == "raze";
}

} // namespace

// Puts human h in view and returns whoever was in view before. The caller must pass that id to
// see_as when done, or later code would read opinions and stages for the wrong human. In a solo
// game, or for an unknown or already viewed id, nothing is switched.
std::string AI::_see(const std::string& h) {
    const std::string was = w().me;
    if (w().multi && !h.empty() && w().is_human(h) && h != was) g_.see_as(h);
    return was;
}

// For an id that is not human, this answers with the stage of the human now in view.
double AI::_stage_of(const std::string& h) {
    if (!w().is_human(h)) return w().stage();
    const std::string was = _see(h);
    const double st = w().stage();
    g_.see_as(was);
    return st;
}

// Returns one lord's bonds with humans, as human id to state, from a cache that leaves out peace.
// The cache is rebuilt from w().rel when the world changes or the clock runs backwards. The
// reference points into that cache, so it should not be held across a rebuild.
const IdMap<std::string>& AI::_hrels(const std::string& fid) {
    // The online world's identity, written out again only when its founding time or name changed.
    static const std::string kSolo;
    // memcmp compares the founding time byte for byte, so the text is written again when the
    // stored bits or the name differ, not on every call.
    if (w().multi &&
        (!_hrel_id.known || std::memcmp(&_hrel_id.made, &w().world.made_unix, sizeof(double)) != 0 ||
         _hrel_id.name != w().world.name)) {
        _hrel_id.known = true;
        _hrel_id.made = w().world.made_unix;
        _hrel_id.name = w().world.name;
        _hrel_id.text = "w|" + std::to_string(w().world.made_unix) + "|" + w().world.name;
    }
    const std::string& ident = w().multi ? _hrel_id.text : kSolo;
    if (!_hrel_built || ident != _hrel_w || w().clock < _hrel_t) {
        _hrel.clear();
        _hrel_w = ident;
        _hrel_t = w().clock;
        _hrel_built = true;
        for (const auto& [key, r] : w().rel) {
            // Truces that have run out by now are skipped, but one that ends after the rebuild
            // stays in the cache. That is why _humans_with checks the live relation too.
            if (r.s == "peace" || (r.s == "truce" && r.until && *r.until <= w().clock)) continue;
            const auto bar = key.find('|');
            // Only keys with exactly one bar name a pair: "a|b" is taken, while "a" and "a|b|c"
            // are skipped.
            if (bar == std::string::npos || key.find('|', bar + 1) != std::string::npos) continue;
            const std::string a = key.substr(0, bar), b = key.substr(bar + 1);
            // The human may stand on either side of the key. If neither side is human, h falls to
            // b and the test below drops the pair.
            const std::string h = w().is_human(a) ? a : b;
            const std::string l = h == a ? b : a;
            auto lf = w().F.find(l);
            if (!w().is_human(h) || lf == w().F.end() || lf->second.kind != "lord") continue;
            _hrel[l][h] = r.s;
        }
    }
    // A static empty map gives lords without entries something lasting to refer to.
    static const IdMap<std::string> none;
    auto it = _hrel.find(fid);
    return it == _hrel.end() ? none : it->second;
}

// Copies the current relation of one pair into the cache. Call it after set_rel, since it reads
// the state back from the world. It does nothing in a solo game.
void AI::_hrel_put(const std::string& h, const std::string& fid) {
    if (!w().multi || !w().is_human(h)) return;
    auto lf = w().F.find(fid);
    if (lf == w().F.end() || lf->second.kind != "lord") return;
    // Called for its side effect: the cache is brought up to date for this world before one entry
    // is edited.
    _hrels(fid);
    const std::string s = w().get_rel(h, fid);
    if (s == "peace") {
        // Peace is stored as the absence of an entry, so it is erased rather than written.
        if (auto it = _hrel.find(fid); it != _hrel.end()) it.value().erase(h);
    } else {
        _hrel[fid][h] = s;
    }
}

std::vector<std::string> AI::_humans_with(const std::string& fid, const std::string& state) {
    std::vector<std::string> out;
    if (!w().multi) {
        if (w().F.contains("player") && w().get_rel("player", fid) == state) out.push_back("player");
        return out;
    }
    for (const auto& [h, s] : _hrels(fid))
        if (s == state && w().get_rel(h, fid) == state) out.push_back(h);
    return out;
}

// Finds the humans in a lord's own regions and those one step away, own regions first. The answer
// is kept for 30 units of clock and is also thrown away when the clock has gone back.
std::vector<std::string> AI::_humans_near(const std::string& fid) {
    if (auto it = _hnear.find(fid); it != _hnear.end()) {
        const double t = it->second.first;
        if (w().clock >= t && w().clock - t < 30.0) return it->second.second;
    }
    IdMap<bool> regs;
    std::vector<std::string> order;
    for (const auto& sid : w().settlements_of(fid)) {
        const std::string r = w().place_region(sid);
        if (!regs.contains(r)) {
            regs[r] = true;
            order.push_back(r);
        }
    }
    // The count of own regions is fixed before neighbours are appended. Looping to order.size()
    // instead would walk on from neighbour to neighbour across the map.
    const std::size_t own = order.size();
    for (std::size_t i = 0; i < own; ++i)
        if (auto r = w().MAP.find(order[i]); r != w().MAP.end())
            for (const auto& n : r->second.neighbors)
                if (!regs.contains(n)) {
                    regs[n] = true;
                    order.push_back(n);
                }
    std::vector<std::string> out;
    IdMap<bool> seen;
    for (const auto& r : order)
        for (const auto& h : w().humans_in(r))
            if (!seen.contains(h)) {
                seen[h] = true;
                out.push_back(h);
            }
    _hnear[fid] = {w().clock, out};
    return out;
}

// The reverse of _humans_near: living lords who own a settlement in or next to the human's
// regions, each listed once and kept for 60 units of clock.
std::vector<std::string> AI::_lords_near(const std::string& h) {
    if (auto it = _lnear.find(h); it != _lnear.end()) {
        const double t = it->second.first;
        if (w().clock >= t && w().clock - t < 60.0) return it->second.second;
    }
    IdMap<bool> regs;
    std::vector<std::string> order;
    for (const auto& sid : w().settlements_of(h)) {
        const std::string r = w().place_region(sid);
        if (!regs.contains(r)) {
            regs[r] = true;
            order.push_back(r);
        }
    }
    const std::size_t own = order.size();
    for (std::size_t i = 0; i < own; ++i)
        if (auto r = w().MAP.find(order[i]); r != w().MAP.end())
            for (const auto& n : r->second.neighbors)
                if (!regs.contains(n)) {
                    regs[n] = true;
                    order.push_back(n);
                }
    std::vector<std::string> out;
    IdMap<bool> seen;
    for (const auto& r : order) {
        auto reg = w().MAP.find(r);
        if (reg == w().MAP.end()) continue;
        for (const auto& sid : reg->second.sets) {
            auto s = w().S.find(sid);
            if (s == w().S.end()) continue;
            const std::string& o = s->second.owner;
            if (alive_lord(o) && !seen.contains(o)) {
                seen[o] = true;
                out.push_back(o);
            }
        }
    }
    _lnear[h] = {w().clock, out};
    return out;
}

// Picks the online humans a lord deals with this time: first those he has a bond with, then those
// nearby. A most of zero means no limit.
std::vector<std::string> AI::_concerned(const std::string& fid, std::size_t most) {
    if (!w().multi) return {"player"};
    std::vector<std::string> pool;
    IdMap<bool> seen;
    for (const auto& [h, s] : _hrels(fid))
        if (w().online.contains(h) && !seen.contains(h)) {
            seen[h] = true;
            pool.push_back(h);
        }
    for (const auto& h : _humans_near(fid))
        if (w().online.contains(h) && !seen.contains(h)) {
            seen[h] = true;
            pool.push_back(h);
        }
    if (pool.size() <= most || most == 0) return pool;
    // The start moves on by most at each call, so everyone gets a turn. With five humans and most
    // 2 the picks are 0 1, then 2 3, then 4 0. The remainder is taken again here because the pool
    // may have changed size since.
    const std::size_t i = _conc_i[fid] % pool.size();
    _conc_i[fid] = i + most;
    std::vector<std::string> out;
    for (std::size_t k = 0; k < most; ++k)
        out.push_back(pool[(i + k) % pool.size()]);
    return out;
}

// Spreads the visits over time with two running credits, one for humans online and one for those
// away. Each whole credit pays for one step, so the pace follows elapsed time and not the number
// of calls.
void AI::_humans_tick(double dt) {
    if (w().humans.empty()) return;
    // As many as humans_online() names, without copying every id each frame.
    const std::size_t on = w().multi ? w().online.size() : 1;
    // With three humans online and dt a sixth of H_ONLINE_EVERY, each call adds 0.5, which makes
    // one visit every second call. The cap of 40 bounds the work after a very long dt.
    _hon_acc = std::min(40.0, _hon_acc + static_cast<double>(on) * dt / H_ONLINE_EVERY);
    while (_hon_acc >= 1.0) {
        _hon_acc -= 1.0;
        if (_hon_q.empty()) {
            _hon_q = w().humans_online();
            if (_hon_q.empty()) break;
        }
        const std::string h = _hon_q.back();
        _hon_q.pop_back();
        // The queue may have been filled some time ago, so a human who has since left is passed
        // over; the credit is spent all the same.
        if (w().online.contains(h) && w().is_human(h)) _look_at(h, true);
    }
    const double all = static_cast<double>(w().humans.size());
    _haw_acc = std::min(40.0, _haw_acc + all * dt / H_AWAY_EVERY);
    while (_haw_acc >= 1.0) {
        _haw_acc -= 1.0;
        // Walks the full list in a circle, online humans included, which matches the credit being
        // earned for all of them. The remainder also brings the index back in range if the list
        // has shrunk.
        _haw_i = (_haw_i + 1) % w().humans.size();
        const std::string h = w().humans[_haw_i];
        if (!w().online.contains(h)) _look_at(h, false);
    }
}

// One visit to one human, covering the time since the last. Raids, offers and the rest run whether
// he is online or not; caravans are considered only when he is.
void AI::_look_at(const std::string& h, bool on) {
    double el = 0.0;
    // The elapsed time is zero on a first visit or when the clock has gone back, and at most 900,
    // so a long gap is not made up in full.
    if (auto it = _hlast.find(h); it != _hlast.end()) el = std::clamp(w().clock - it->second, 0.0, 900.0);
    // Stamped before the settlement check, so a human without settlements does not store up time
    // for his next one.
    _hlast[h] = w().clock;
    if (w().settlements_of(h).empty()) return;
    for (const std::string_view idv : Defs::LORD_IDS)
        _hrel_put(h, std::string(idv));
    const std::string was = _see(h);
    _pretenders(el);
    _raid_human(el);
    _offers_tick(el);
    if (on) {
        std::vector<std::string> lords = _lords_near(h);
        // Lords with a bond to this human are added even when they live far away.
        for (const auto& l : _hrels_of_me())
            if (std::find(lords.begin(), lords.end(), l) == lords.end()) lords.push_back(l);
        for (const auto& l : lords) {
            LordView& v = g_.lv(l);
            // The countdown uses the elapsed time of this visit, and one visit sends at most one
            // caravan per lord however far below zero it falls.
            v.car_t -= el;
            if (v.car_t <= 0.0) {
                v.car_t = draw(260.0, 560.0);
                _caravan_human(l, w().settlements_of(l));
            }
        }
    }
    g_.see_as(was);
}

std::vector<std::string> AI::_hrels_of_me() {
    std::vector<std::string> out;
    const std::string h = w().me;
    for (const std::string& id : lord_ids()) {
        if (!alive_lord(id)) continue;
        const auto& m = _hrels(id);
        if (m.contains(h)) out.push_back(id);
    }
    return out;
}

// Rolls for a raid on the human in view over the elapsed time, and launches at most one.
void AI::_raid_human(double el) {
    if (el <= 0.0 || !_raid_player_ok() || w().age() <= 0.8 * Game::RAID_GRACE) return;
    const std::string h = w().me;
    const double n = static_cast<double>(w().settlements_of(h).size() + w().sites_of(h).size());
    // For example, five holdings at stage 0.4 give 0.15 + 0.15 + 0.10 = 0.40. The limits keep the
    // factor between 0.15 and 0.65.
    const double p = std::clamp(0.15 + 0.03 * n + 0.25 * w().stage(), 0.15, 0.65);
    const double rate = 1.0 / RAID_BASE("danes") + 1.0 / RAID_BASE("french") + 1.0 / RAID_BASE("outlaws");
    // The exponential turns a rate into a chance for any length of time, so frequent short visits
    // and rare long ones add up to the same risk. When rate * p * el is 0.1 the chance is about
    // 9.5 percent.
    if (!(g_.rng.randf() < 1.0 - std::exp(-rate * p * el))) return;
    std::vector<std::string> kinds{"danes", "french", "outlaws"};
    // A shuffle from the back, so the order in which the raiders are tried is random; the first
    // that can launch ends the search.
    for (std::size_t i = kinds.size(); i > 1; --i)
        std::swap(kinds[i - 1], kinds[g_.rng.index(i)]);
    for (const auto& rf : kinds)
        if (w().F.contains(rf) && _launch_raid(rf, true)) return;
}

// Groups the attacks not yet answered by the human they threaten, then calls for help once per
// human with that human in view.
void AI::_help_humans() {
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const auto& [aid, a] : w().A) {
        if (!attack_mode(a.mode) || a.helped.value_or(false)) continue;
        const std::string o = w().place_owner(a.target);
        if (!w().is_human(o) || o == a.owner) continue;
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == o; });
        if (g == groups.end())
            groups.push_back({o, {aid}});
        else
            g->second.push_back(aid);
    }
    for (auto& [h, ids] : groups) {
        // The soonest arrival comes first; armies with equal times keep the order in which they
        // were found.
        std::stable_sort(ids.begin(), ids.end(),
                         [&](const auto& a, const auto& b) { return w().army_eta(a) < w().army_eta(b); });
        const std::string was = _see(h);
        _help_player(ids);
        g_.see_as(was);
    }
}

// The newcomer's elapsed time starts from now. He may belong in any lord's list of nearby humans,
// so all of those are cleared, but only his own list of lords.
void AI::on_join() {
    const std::string h = w().me;
    _hlast[h] = w().clock;
    _hnear.clear();
    _lnear.erase(h);
}

// Removes a departing human from the caches, the visit queue and the lords' minds, so that no plot
// or grudge still points at his id.
void AI::on_retire(const std::string& hid) {
    _hlast.erase(hid);
    _lnear.erase(hid);
    _hnear.clear();
    _hon_q.erase(std::remove(_hon_q.begin(), _hon_q.end(), hid), _hon_q.end());
    for (auto it = _hrel.begin(); it != _hrel.end(); ++it)
        it.value().erase(hid);
    for (const std::string_view idv : Defs::LORD_IDS) {
        Faction* f = lord(std::string(idv));
        if (!f) continue;
        if (f->plot && f->plot->vs == hid) f->plot.reset();
        if (f->foe == hid) f->foe.clear();
    }
}

} // namespace zz
