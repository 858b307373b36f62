// Roads and help: waylaying carts, work at the lords' resource sites, trade caravans between lords,
// aid and tribute carts to a human lord, and soldiers sent to help a human whose town is attacked.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

namespace {

double aop_of(const Faction& f, const std::string& other) {
    auto it = f.aop.find(other);
    return it == f.aop.end() ? 0.0 : it->second;
}

void add_aop(Faction& f, const std::string& other, double d) {
    f.aop[other] = std::clamp(aop_of(f, other) + d, -100.0, 100.0);
}

} // namespace

// Waylaying needs carts with escorts and the chase; the pass starts once both exist.
void AI::_waylay() {
    if (w().C.empty()) return;
}

bool AI::_road_safe(const std::string& fid, const std::string& src, const std::string& dst,
                    const IdMap<bool>& foes) const {
    if (foes.empty()) return true;
    const std::string rs = w().place_region(src), rd = w().place_region(dst);
    if (!w().region_path(fid, rs, rd).empty()) return true;
    if (w().S.contains(src) && w().sea_reachable(src, dst)) return true;
    for (const auto& rid : w().free_land_path(rs, rd))
        if (foes.contains(w().owner_of(rid))) return false;
    return true;
}

void AI::_site_work(const std::string& fid, const std::vector<std::string>& mine) {
    const std::vector<std::string> sites = w().sites_of(fid);
    for (const auto& oid : sites) {
        auto o = w().O.find(oid);
        if (o == w().O.end()) continue;
        const std::string home = o->second.home;
        if (home.empty() || !w().S.contains(home) || w().is_ruin(home) || w().place_owner(home) != fid)
            continue;
        // 1. Workers.
        double marching = 0.0;
        for (const auto& [aid, a] : w().A)
            if (a.owner == fid && a.target == oid) marching += a.workers;
        const double room = Defs::camp_workers(o->second.lvl) - o->second.workers - marching;
        const double pop = w().S.at(home).pop;
        if (room >= 5.0 && pop > 30.0 && roll(0.5)) {
            const int n = static_cast<int>(std::min(room, std::floor(pop - 24.0)));
            if (n >= 3) {
                // The sites' order of sending workers takes over once it exists.
                g_.S.at(home).pop -= n;
                ActFor act(g_, fid);
                g_.send_army(fid, home, oid, Units{}, false, "workers", n);
            }
        }
        // 2. Guard.
        if (w().place_gar(oid).total() < 8 && w().army_power(w().place_gar(home), fid) > 40.0 && roll(0.4)) {
            const Units party = _fraction(w().place_gar(home), 0.15);
            if (!party.empty()) {
                ActFor act(g_, fid);
                g_.send_army(fid, home, oid, party, false, "move");
            }
        }
        // 3. Growth.
        o = w().O.find(oid);
        if (o != w().O.end() && o->second.cq.empty() &&
            o->second.lvl < std::min(era_level(), Defs::CAMP_MAX) && roll(0.25)) {
            ActFor act(g_, fid);
            upgrade_site(oid);
        }
    }
    // 4. Claiming a new site; gold veins first. Claims wait for the sites' own claiming order,
    // which pays and takes the claimants; until then a lord claims nothing.
    (void)mine;
}

std::string AI::_player_need() const {
    const auto& mine = w().settlements_of(w().me);
    if (mine.empty()) return "";
    double food = 0, wood = 0, stone = 0;
    for (const auto& sid : mine) {
        const Stock& r = w().S.at(sid).res;
        food += r.get("food");
        wood += r.get("wood");
        stone += r.get("stone");
    }
    const double n = static_cast<double>(mine.size());
    if (food < 120.0 * n) return "food";
    if (wood < 80.0 * n) return "wood";
    if (stone < 40.0 * n) return "stone";
    return "";
}

bool AI::_player_hurting() const {
    for (const auto& sid : w().settlements_of(w().me))
        if (w().clock - w().S.at(sid).hit_t < 900.0) return true;
    for (const std::string_view idv : Defs::LORD_IDS) {
        const std::string id(idv);
        if (alive_lord(id) && w().get_rel(id, w().me) == "war") return true;
    }
    return false;
}

void AI::_caravan(const std::string& fid) {
    const std::vector<std::string> mine = w().settlements_of(fid);
    if (mine.empty()) return;
    if (!w().multi && _caravan_human(fid, mine)) return;
    _caravan_trade(fid, mine);
}

bool AI::_caravan_human(const std::string& fid, const std::vector<std::string>& mine) {
    const std::string h = w().me;
    if (!carts_built()) return false;
    if (mine.empty() || h.empty() || !w().is_human(h)) return false;
    const std::vector<std::string> theirs = w().settlements_of(h);
    if (theirs.empty()) return false;
    const std::string rel = w().get_rel(fid, h);
    if (rel == "war") return false;
    const double op = w().opinion(fid);
    const bool tribute = rel == "vassal";
    const std::string need = _player_need();
    if (!tribute &&
        !(op >= 30.0 && (!need.empty() || _player_hurting()) && roll(0.45 + 0.3 * _pers(fid).trade)))
        return false;
    const std::vector<std::string> pair = _closest_pair(mine, theirs);
    if (pair.size() != 2) return false;
    const std::string reg = w().place_region(pair[0]);
    auto r = w().MAP.find(reg);
    if (r == w().MAP.end()) return false;
    const Point sp = r->second.seat_pos, hp = w().place_pos(pair[1]);
    if (std::hypot(sp[0] - hp[0], sp[1] - hp[1]) >= 520.0) return false;
    static const std::array<std::string_view, 4> kinds{"food", "wood", "stone", "iron"};
    const std::string good = !need.empty() ? need : std::string(kinds[g_.rng.index(kinds.size())]);
    const Faction* f = lord(fid);
    const double have = f->res.get(good);
    const double amount = std::floor(std::min(have / 4.0, 120.0 + 3.0 * op));
    if (amount < 40.0) return false;
    Goods load;
    load.set(good, amount);
    if (tribute) load.gold() = std::floor(std::clamp(f->res.gold() * 0.15, 20.0, 300.0));
    if (!w().can_afford(fid, load)) return false;
    g_.pay(fid, load);
    const Units escort = _fraction(w().place_gar(pair[0]), 0.08);
    ActFor act(g_, fid);
    if (send_carts(pair[0], pair[1], load, escort, tribute ? "tribute" : "aid").empty() && !tribute)
        g_.add_log(f->name + " is sending carts of " + Defs::res_str(load) + " to help you at " +
                       w().place_name(pair[1]) + ".",
                   "diplo", pair[1]);
    return true;
}

void AI::_caravan_trade(const std::string& fid, const std::vector<std::string>& mine) {
    if (!carts_built()) return;
    std::vector<std::string> partners;
    for (const std::string_view idv : Defs::LORD_IDS) {
        const std::string id(idv);
        if (id != fid && alive_lord(id) && _trades_with(fid, id)) partners.push_back(id);
    }
    if (partners.empty()) return;
    const IdMap<bool> foes = _enemies(fid);
    for (std::size_t i = partners.size(); i > 1; --i)
        std::swap(partners[i - 1], partners[g_.rng.index(i)]);
    const std::size_t tries = std::min<std::size_t>(partners.size(), foes.empty() ? 1 : 3);
    std::vector<std::string> pair;
    std::string partner;
    for (std::size_t i = 0; i < tries; ++i) {
        const std::vector<std::string> p = _closest_pair(mine, w().settlements_of(partners[i]));
        if (p.size() != 2 || dist(p[0], p[1]) > 420.0 || !_road_safe(fid, p[0], p[1], foes)) continue;
        pair = p;
        partner = partners[i];
        break;
    }
    if (partner.empty()) return;
    const Faction* f = lord(fid);
    std::string good = "food";
    double worth = 0.0;
    for (const std::string_view gv : Game::LOCAL_RES) {
        const std::string gd(gv);
        const double v = f->res.get(gd) * Game::RES_VALUE.get(gd);
        if (v > worth) {
            worth = v;
            good = gd;
        }
    }
    const double amount = std::floor(std::min(f->res.get(good) / 5.0, 240.0));
    if (amount < 50.0) return;
    Goods load;
    load.set(good, amount);
    g_.pay(fid, load);
    const Units escort = _fraction(w().place_gar(pair[0]), foes.empty() ? 0.06 : 0.14);
    std::string sent;
    {
        ActFor act(g_, fid);
        sent = send_carts(pair[0], pair[1], load, escort, "trade");
    }
    if (!sent.empty()) return;
    // The sender is paid on arrival once carts carry a price; the regard grows at once.
    add_aop(*lord(fid), partner, 2.0);
    add_aop(*lord(partner), fid, 2.0);
}

bool AI::_trades_with(const std::string& a, const std::string& b) const {
    const Faction* fa = lord(a);
    const Faction* fb = lord(b);
    if (!fa || !fb || w().get_rel(a, b) == "war") return false;
    if (aop_of(*fa, b) < -10.0) return false;
    return fa->broken == 0 || aop_of(*fb, a) >= -10.0;
}

std::vector<std::string> AI::_closest_pair(const std::vector<std::string>& a,
                                           const std::vector<std::string>& b) const {
    std::vector<std::string> best;
    double bd = 0.0;
    for (const auto& x : a)
        for (const auto& y : b) {
            const double d = dist(x, y);
            if (best.empty() || d < bd) {
                best = {x, y};
                bd = d;
            }
        }
    return best;
}

void AI::_help_player(const std::vector<std::string>& given) {
    const std::string h = w().me;
    if (h.empty() || !w().is_human(h)) return;
    const std::vector<std::string> threats = w().multi ? given : w().incoming_threats();
    for (const auto& aid : threats) {
        auto it = g_.A.find(aid);
        if (it == g_.A.end() || it->second.helped.value_or(false)) continue;
        it.value().helped = true;
        const Army a = it->second;
        const std::string t = a.target;
        if (w().is_site(t) || w().army_eta(aid) * w().pace < 25.0) continue;
        std::string helper, cand, stayed;
        double best = 0.0;
        for (const std::string_view idv : Defs::LORD_IDS) {
            const std::string id(idv);
            if (id == a.owner || !alive_lord(id)) continue;
            const std::string rel = w().get_rel(id, h);
            const double op = w().opinion(id);
            const bool willing =
                (rel == "alliance" && op > -10.0) || rel == "vassal" || (rel != "war" && op >= 45.0);
            if (!willing) continue;
            if (alive_lord(a.owner) && w().get_rel(id, a.owner) == "alliance") continue;
            std::string near;
            double nd = 0.0;
            for (const auto& sid : w().settlements_of(id)) {
                const double d = dist(sid, t);
                if (d >= 320.0 || w().army_power(w().place_gar(sid), id) <= 30.0) continue;
                if (near.empty() || d < nd) {
                    near = sid;
                    nd = d;
                }
            }
            if (near.empty()) continue;
            if (w().multi && !_comes(rel, op)) {
                if (rel == "alliance" && stayed.empty()) stayed = id;
                continue;
            }
            if (helper.empty() || nd < best) {
                helper = id;
                cand = near;
                best = nd;
            }
        }
        if (helper.empty()) {
            if (!stayed.empty())
                g_.add_log(lord(stayed)->name + ", your ally, sends no help to " + w().place_name(t) +
                               " this time.",
                           "info", t);
            continue;
        }
        const Units party = _fraction(w().place_gar(cand), 0.4);
        if (party.total() < 6) continue;
        std::string id;
        {
            ActFor act(g_, helper);
            id = g_.send_army(helper, cand, t, party, false, "aid");
        }
        if (id.empty()) continue;
        g_.A.at(id).for_ = h;
        const std::string name = lord(helper)->name;
        g_.add_log(name + " sends " + std::to_string(party.total()) + " soldiers to help defend " +
                       w().place_name(t) + "!",
                   "good", t);
        if (!w().offline_mode) g_.toast.emit(name + " is sending soldiers to help you!", "good");
    }
}

bool AI::_comes(const std::string& r, double op) {
    double chance;
    if (r == "vassal")
        chance = 0.85;
    else if (r == "alliance")
        chance = std::clamp(0.35 + op / 110.0, 0.2, 0.92);
    else
        chance = std::clamp(0.1 + (op - 45.0) / 110.0, 0.1, 0.5);
    return g_.rng.randf() < chance;
}

} // namespace zz
