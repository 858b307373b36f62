// Where the lords meet services of the world that are still to be built (wall repair, fallen
// lords, interception, carts, scouts, site upgrades, gold veins), and the hooks of the lords' own
// later work (betrayals, vassals, offers, pretenders, upstarts). Each world service here does the
// least that keeps the lords' rules sound and gives way to the world's own once it exists.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

namespace {

double up5(double v) {
    return std::ceil(v / 5.0 - 1e-9) * 5.0;
}

} // namespace

// The goods to mend all the damage of a settlement's walls, each raised to a multiple of 5.
Goods AI::repair_cost(const std::string& sid) const {
    Goods out;
    auto it = w().S.find(sid);
    if (it == w().S.end()) return out;
    const double d = w().wall_damage(sid);
    const int wl = it->second.walls;
    if (d <= 0.0 || wl <= 0) return out;
    const double m = d * (1.0 + 0.55 * (wl - 1));
    if (wl <= 1) {
        out.set("wood", up5(70.0 * m));
    } else {
        out.set("wood", up5(35.0 * m));
        out.set("stone", up5(75.0 * m));
    }
    out.gold() = up5(25.0 * m + 5.0 * d * it->second.towers);
    return out;
}

// Stores a settlement's wall damage within 0 to 0.95; below 0.02, or without walls, it is cleared.
void AI::set_damage(const std::string& sid, double d) {
    auto it = g_.S.find(sid);
    if (it == g_.S.end() || !std::isfinite(d)) return;
    Settlement& s = it.value();
    d = std::clamp(d, 0.0, Settlement::DMG_MAX);
    if (s.walls <= 0 || d < 0.02) {
        s.dmg = 0.0;
        s.rep.reset();
    } else {
        s.dmg = d;
    }
    g_._dirty(sid);
}

// A lord without settlements falls: it is no longer alive, the news tells of it and its
// relations are forgotten.
void AI::lord_destroyed(const std::string& fid) {
    auto it = g_.F.find(fid);
    if (it == g_.F.end() || !it->second.alive) return;
    Faction& f = it.value();
    f.alive = false;
    f.dead_t = g_.clock;
    f.orders.clear();
    f.plot.reset();
    const std::string name = f.name, ruler = f.ruler;
    for (auto r = g_.rel.begin(); r != g_.rel.end();) {
        const std::string& key = r->first;
        const auto bar = key.find('|');
        if (bar != std::string::npos && (key.substr(0, bar) == fid || key.substr(bar + 1) == fid)) {
            r = g_.rel.erase(r);
        } else {
            ++r;
        }
    }
    g_._op.clear();
    g_.add_news(name + " has been destroyed. " + ruler + " is no more.", "war");
    g_.offers_changed.emit();
}

// Interception waits for the chase to be built: nobody rides out yet.
std::string AI::intercept(const std::string&, const std::string&, const Units&, const std::string&) {
    return "That cannot be done.";
}

// Carts wait for their area: no carts set out yet.
std::string AI::send_carts(const std::string&, const std::string&, const Goods&, const Units&,
                           const std::string&) {
    return "No road or sea route between them.";
}

// Whether carts can set out at all; until they can, no lord loads (and so loses) a caravan.
bool AI::carts_built() const {
    return false;
}

// Scouts wait for their area: none is sent yet.
std::string AI::send_scout(const std::string&, const std::string&, const std::string&) {
    return "That cannot be done.";
}

// Upgrading work camps waits for the sites' area.
std::string AI::upgrade_site(const std::string&) {
    return "That cannot be done.";
}

bool AI::is_vein(const std::string& oid) const {
    return w().veins.contains(oid);
}

bool AI::vein_spent(const std::string& oid) const {
    auto it = w().O.find(oid);
    return it != w().O.end() && it->second.spent.has_value();
}

// --- the lords' own later work ------------------------------------------------------------------

void AI::_vassal_check(const std::string&) {}
bool AI::_plot_due(const std::string&) {
    return false;
}
bool AI::_consider_betrayal(const std::string&, const std::string&, const std::vector<std::string>&) {
    return false;
}
bool AI::_war_and_peace_human(const std::string&, const std::vector<std::string>&) {
    return false;
}
void AI::_pretenders(double) {}
void AI::_upstarts() {}
// The letter beat, then the offers tick.
void AI::_diplo_tick(double dt) {
    letters->tick(dt);
    _offers_tick(dt);
}
void AI::_offers_tick(double) {}
void AI::_make_offer(const std::string&, const std::string&, const Var&) {}
void AI::_caravan_human_online(const std::string& fid) {
    _caravan_human(fid, w().settlements_of(fid));
}

} // namespace zz
