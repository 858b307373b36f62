// Wall damage and repair.
#include "core/walls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "battle/battle_record.h"
#include "core/defs_formulas.h"
#include "core/defs_units.h"
#include "core/game.h"

namespace zz {

namespace {

// Up to the next multiple of 5; a hair above a multiple from rounding counts as that multiple.
double up_to_5(double x) {
    // So 12 gives 15, while 70.00000000001 stays 70 instead of jumping to 75.
    return x <= 0.0 ? 0.0 : std::ceil(x / 5.0 - 1e-9) * 5.0;
}

} // namespace

// --- forwards of Game ----------------------------------------------------------------------------

bool Game::_walls_damaged() const {
    return walls->any();
}
void Game::_repairs(double dt) {
    walls->tick(dt);
}
void Game::_clear_damaged_walls() {
    walls->clear();
}
void Game::_note_damaged_walls() {
    walls->rebuild();
}
void Game::_set_damage(const std::string& sid, double d) {
    walls->set_damage(sid, d);
}
Goods Game::repair_cost(const std::string& sid) const {
    return walls->repair_cost(sid);
}
double Game::repair_time(const std::string& sid) const {
    return walls->repair_time(sid);
}
std::string Game::repair_check(const std::string& sid) const {
    return walls->repair_check(sid);
}
std::string Game::start_repair(const std::string& sid) {
    // The _sent test sits in this forward, so Walls::start_repair called directly goes without it.
    if (_sent("start_repair", sid)) return _ans(std::string());
    return walls->start_repair(sid);
}
void Game::_repair_undone(const std::string& sid) {
    walls->repair_undone(sid);
}
double Game::_auto_wall_damage(const BattleRecord& b, bool att_won) {
    return walls->auto_wall_damage(b, att_won);
}

// --- damage -------------------------------------------------------------------------------------------

void Walls::set_damage(const std::string& sid, double d) {
    Game& g = g_;
    auto it = g.S.find(sid);
    if (it == g.S.end()) {
        // An id without a settlement must not stay listed, or tick would go on visiting it.
        damaged_.erase(sid);
        return;
    }
    // Damage that is not finite counts as none; the rest is held within 0 to 0.95.
    d = std::isfinite(d) ? std::clamp(d, 0.0, DMG_MAX) : 0.0;
    Settlement& s = it.value();
    // Without walls, or with damage such as 0.015, the place counts as sound: damage, repair order
    // and list entry go together.
    if (s.walls <= 0 || d < DMG_MIN) {
        s.dmg = 0.0;
        s.rep.reset();
        damaged_.erase(sid);
    } else {
        s.dmg = d;
        // tick visits the listed settlements alone, so damage stored without this entry would
        // never mend. A repair order under way is left as it is.
        damaged_.insert_or_assign(sid, true);
    }
    g._dirty(sid);
}

void Walls::rebuild() {
    damaged_.clear();
    for (const auto& [sid, s] : g_.S)
        if (std::isfinite(s.dmg) && s.dmg > 0.0) damaged_.insert_or_assign(sid, true);
}

double Walls::auto_wall_damage(const BattleRecord& b, bool att_won) {
    Game& g = g_;
    const auto it = g.S.find(b.region);
    // At least 1, since the level is a divisor below.
    const int wl = std::max(it == g.S.end() ? 0 : it->second.walls, 1);
    const double old = g.wall_damage(b.region);
    double siege = 0.0;
    // Kinds without a unit definition add nothing to the siege strength.
    for (const auto& [k, n] : b.aunits)
        if (const Defs::UnitDef* d = Defs::unit(k)) siege += n * d->wall();
    // A siege strength of 90 against level 2 gives 90 / 180 = 0.5, plus 0.03 to 0.1 by chance. The
    // siege part stops at 0.6 however large the army.
    double add = std::clamp(siege / (90.0 * wl), 0.0, 0.6) + g.rng.randf_range(0.03, 0.1);
    if (!att_won) add *= 0.5;
    // New damage takes a share of what still stands: 0.4 before and 0.5 added give 0.4 + 0.5 * 0.6
    // = 0.7. The result is returned, not stored.
    return std::clamp(old + add * (1.0 - old), 0.0, DMG_MAX);
}

// --- repair -----------------------------------------------------------------------------------------

Goods Walls::repair_cost(const std::string& sid) const {
    const Game& g = g_;
    Goods c;
    const auto it = g.S.find(sid);
    if (it == g.S.end()) return c;
    const double d = g.wall_damage(sid);
    const int wl = it->second.walls;
    // Damage 0.5 at level 3 without masonry gives 0.5 * 2.1 = 1.05, hence 36.75 wood and 78.75
    // stone, rounded up to 40 and 80. Each masonry level takes off 5 percent.
    const double m = d * (1.0 + 0.55 * (wl - 1)) * (1.0 - 0.05 * g.tech("masonry"));
    if (wl <= 1) {
        c.set("wood", 70.0 * m);
    } else {
        c.set("wood", 35.0 * m);
        c.set("stone", 75.0 * m);
    }
    // Towers add gold by the plain damage, without the wall level or masonry: in the same case two
    // towers make 26.25 + 5 = 31.25, charged as 35.
    c.gold() = 25.0 * m + 5.0 * d * it->second.towers;
    for (std::size_t i = 0; i < Goods::N; ++i)
        c[i] = up_to_5(c[i]);
    return c;
}

double Walls::repair_time(const std::string& sid) const {
    const auto it = g_.S.find(sid);
    const int wl = it == g_.S.end() ? 0 : it->second.walls;
    // Level 2 at damage 0.5 takes 101 * 0.5 = 50.5 seconds; at damage 0.1 the 10.1 seconds are
    // raised to 15.
    return std::max(REPAIR_MIN_TIME, (45.0 + 28.0 * wl) * g_.wall_damage(sid));
}

std::string Walls::repair_check(const std::string& sid) const {
    if (g_.wall_damage(sid) <= 0.0) return "The walls are sound.";
    // S.at throws for an unknown id; start_repair makes sure of the settlement before it asks.
    if (g_.S.at(sid).rep) return "The masons are already at work.";
    return "";
}

std::string Walls::start_repair(const std::string& sid) {
    Game& g = g_;
    if (!g.S.contains(sid) || !g._acts_on(sid)) return "That cannot be done.";
    if (const std::string why = repair_check(sid); !why.empty()) return why;
    const Goods cost = repair_cost(sid);
    if (!g.can_pay(sid, cost)) return "Not enough resources here.";
    g.pay_at(sid, cost);
    const double t = repair_time(sid);
    Settlement& s = g.S.at(sid);
    // The order remembers the damage it began with, which tick scales down from, and the price
    // paid, which repair_undone refunds from.
    s.rep = WallRepair{t, t, g.wall_damage(sid), cost};
    g._dirty(sid);
    g.play("build");
    g.region_changed.emit(sid);
    return "";
}

void Walls::tick(double dt) {
    Game& g = g_;
    if (!std::isfinite(dt) || dt < 0.0) return;
    // The ids are copied first because set_damage and the erase below remove entries from damaged_
    // during the walk.
    std::vector<std::string> ids;
    ids.reserve(damaged_.size());
    for (const auto& [sid, on] : damaged_)
        ids.push_back(sid);
    for (const auto& sid : ids) {
        auto it = g.S.find(sid);
        if (it == g.S.end()) {
            damaged_.erase(sid);
            continue;
        }
        Settlement& s = it.value();
        if (s.ruin || s.walls <= 0) {
            set_damage(sid, 0.0);
            continue;
        }
        if (g.is_human(s.owner)) {
            // A human lord's walls stay as they are until a repair has been paid for.
            if (!s.rep) continue;
            s.rep->t -= dt;
            const double was = s.dmg;
            // Worked out from the starting damage each time: 0.6 at the start with 10 of 40
            // seconds left gives 0.15.
            const double now = std::clamp(s.rep->from * (s.rep->t / std::max(s.rep->tot, 0.01)), 0.0, 1.0);
            if (s.rep->t <= 0.0) {
                const std::string owner = s.owner;
                // This also drops the order, so s.rep must not be read after it.
                set_damage(sid, 0.0);
                char buf[256];
                std::snprintf(buf, sizeof buf, "The walls of %s are whole again.", g.sname(sid).c_str());
                g._log_for(owner, buf, "good", sid);
                g.play("built");
                g.region_changed.emit(sid);
            } else {
                s.dmg = now;
                // The view is refreshed when damage crosses a fifth, not on each tick: 0.61 to
                // 0.59 crosses 0.6, 0.59 to 0.58 does not.
                if (std::floor(5.0 * was) != std::floor(5.0 * now)) {
                    g._dirty(sid);
                    g.region_changed.emit(sid);
                }
            }
        } else {
            // At 1 / 1500 a second, walls at the cap of 0.95 take about 1395 seconds to reach
            // 0.02, where they count as sound.
            const double d = s.dmg - dt / AI_REPAIR;
            if (d <= DMG_MIN)
                set_damage(sid, 0.0);
            else
                s.dmg = d;
        }
    }
}

void Walls::repair_undone(const std::string& sid) {
    Game& g = g_;
    auto it = g.S.find(sid);
    if (it == g.S.end() || !it->second.rep || !g.is_human(it->second.owner)) return;
    const WallRepair& rep = *it->second.rep;
    // The share of time left is the share of goods unused: with 30 of 40 seconds left, 0.75 of
    // each good returns.
    const double share = std::clamp(rep.t / std::max(rep.tot, 0.01), 0.0, 1.0);
    Goods back;
    for (std::size_t i = 0; i < Goods::N; ++i) {
        // Rounded down, so 45 paid at 0.75 gives back 33; amounts below one are dropped.
        const double b = std::floor(rep.cost[i] * share);
        if (b >= 1.0) back[i] = b;
    }
    const std::string owner = it->second.owner, seat = g.sname(sid);
    std::string text;
    if (!back.empty()) {
        g.gain_at(sid, back);
        text = "The fighting at " + seat +
               " undid the masons' work on the walls. What they had not yet used is back in the stores: " +
               Defs::res_str(back) + ".";
    } else {
        text = "The fighting at " + seat + " undid the masons' work on the walls.";
    }
    g._log_for(owner, text, "bad", sid);
}

} // namespace zz
