// Scouts and spies on the road, their luck at the place they look at, and the reports they file.
#include "core/scouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/armies.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "core/text_fmt.h"

namespace zz {

namespace {

constexpr const char* kCannot = "That cannot be done.";

// Each level adds a tenth of the base speed: level 5 walks at 1.5 times SCOUT_SPEED.
double speed_for(int lv) {
    return Defs::SCOUT_SPEED * (1.0 + 0.1 * lv);
}

} // namespace

// --- forwards of Game ----------------------------------------------------------------------------

void Game::_scouts(double dt) {
    scouts->tick(dt);
}
int Game::scout_cost() const {
    return scouts->cost();
}
std::string Game::send_scout(const std::string& src, const std::string& tgt, const std::string& fid) {
    return scouts->send(src, tgt, fid);
}
// An unknown id gives the origin, which a caller cannot tell from a scout standing there.
Point Game::scout_pos(const std::string& id) const {
    auto it = SC.find(id);
    return it == SC.end() ? Point{0.0, 0.0} : Armies::path_pos(it->second);
}
double Game::scout_chance(const std::string& tgt, double lv) const {
    return scouts->chance(tgt, lv);
}
void Game::_scout_arrive(const std::string& id) {
    scouts->arrive(id);
}
Var Game::intel(const std::string& id) const {
    return scouts->intel(id);
}

// --- sending -------------------------------------------------------------------------------------

int Scouts::cost() const {
    return 25 + 5 * g_.tech("scouting");
}

// Returns "" on success, else the text of the refusal. Every check stands before the payment, so a
// refused order costs nothing. Only human lords pay; the others send for free at the fixed level
// LORD_SCOUTING.
std::string Scouts::send(const std::string& src, const std::string& tgt, const std::string& fid) {
    Game& g = g_;
    const bool own_order = fid == g.me || fid == "player";
    // When _sent takes the order, the reply comes from _ans and nothing below runs here.
    if (own_order && g._sent("send_scout", src, tgt)) return g._ans(std::string());
    const std::string f = fid == "player" && g.multi ? g.me : fid;
    // A human lord sends scouts only as the lord being played.
    if (f.empty() || (g.is_human(f) && f != g.me)) return kCannot;
    auto s = g.S.find(src);
    if (s == g.S.end() || s->second.ruin || s->second.owner != f) return kCannot;
    // A site counts only when it also has state in g.O, since arrival and report read that state.
    const bool place = g.S.contains(tgt) || (g.SITES.contains(tgt) && g.O.contains(tgt));
    if (!place || tgt == src) return kCannot;
    const bool human = g.is_human(f);
    // 1.
    if (human) {
        Goods price;
        price.gold() = cost();
        if (!g.can_afford(f, price)) return fmt("A scout costs %d gold.", cost());
        g.pay(f, price);
    }
    // 2-3.
    const int lv = human ? g._tech_of(f, "scouting") : LORD_SCOUTING;
    Route r = g.any_route(src, tgt);
    // A route of fewer than two points has no leg to walk, so the scout goes straight across, by
    // land.
    if (r.pts.size() < 2) r = Route{{g.place_pos(src), g.place_pos(tgt)}, false};
    Scout sc;
    sc.id = g._new_id("s");
    sc.owner = f;
    sc.from = src;
    sc.to = tgt;
    sc.legs = Game::_legs(r.pts, speed_for(lv), r.sea);
    sc.pts = std::move(r.pts);
    sc.lvl = lv;
    sc.sea = r.sea;
    // Copied out before the move: sc.id itself must not serve as the key of a call that also moves
    // sc away.
    const std::string id = sc.id;
    g.SC.insert_or_assign(id, std::move(sc));
    // 4.
    if (human) g.play("march");
    g.army_changed.emit();
    return "";
}

// Works in three passes: list the ids, advance each scout, then handle those that reached their
// end. Arrivals erase scouts and emit signals, so none is handled while g.SC is being walked.
void Scouts::tick(double dt) {
    Game& g = g_;
    if (g.SC.empty()) return;
    ids_.clear();
    done_.clear();
    for (const auto& [id, s] : g.SC)
        ids_.push_back(id);
    for (const auto& id : ids_)
        if (auto it = g.SC.find(id); it != g.SC.end() && Armies::advance_path(it.value(), dt))
            done_.push_back(id);
    // Taken into a local list, so the loop below does not depend on the member while arrive runs
    // other code. Each id is looked up again, as an earlier arrival may have removed it.
    const std::vector<std::string> arrived = std::move(done_);
    done_.clear();
    for (const auto& id : arrived)
        if (g.SC.contains(id)) arrive(id);
}

// --- arrival -------------------------------------------------------------------------------------

double Scouts::chance(const std::string& tgt, double lv) const {
    const Game& g = g_;
    // A NaN would pass through the clamps below unchanged, so a level that is not finite counts as
    // 0.
    if (!std::isfinite(lv)) lv = 0.0;
    if (g.SITES.contains(tgt)) {
        auto o = g.O.find(tgt);
        const int l = o == g.O.end() ? 0 : o->second.lvl;
        return std::clamp(0.75 + 0.03 * lv - 0.05 * l, 0.2, 0.97);
    }
    auto s = g.S.find(tgt);
    if (s == g.S.end()) return 0.0;
    // Level 2 against 3 towers and keep 1 gives 0.55 + 0.09 - 0.135 - 0.03 = 0.475, or 0.575 when
    // the owner is "free". The clamp leaves every look at a settlement some chance of success and
    // of failure.
    double c = 0.55 + 0.045 * lv - 0.045 * s->second.towers - 0.03 * s->second.keep;
    if (auto f = g.F.find(s->second.owner); f != g.F.end() && f->second.kind == "free") c += 0.1;
    return std::clamp(c, 0.08, 0.95);
}

// The place must exist, as its state is read with at(); arrive checks this first. For a site the
// level plays no part and the store is always included.
IntelReport Scouts::report(const std::string& tgt, int lv) const {
    const Game& g = g_;
    IntelReport r;
    r.t = g.clock;
    r.gar = g.place_gar(tgt);
    r.owner = g.place_owner(tgt);
    if (g.SITES.contains(tgt)) {
        const SiteState& o = g.O.at(tgt);
        r.workers = static_cast<int>(std::floor(std::max(o.workers, 0.0)));
        r.lvl = o.lvl;
        r.store = o.store;
        return r;
    }
    const Settlement& s = g.S.at(tgt);
    r.allies = g.allied_units(tgt);
    r.walls = s.walls;
    r.keep = s.keep;
    r.towers = s.towers;
    // Free plots are left out, so an index in this list is not the plot's index in the settlement.
    std::vector<SeenPlot> slots;
    for (const auto& p : s.slots)
        if (!p.free()) slots.push_back(SeenPlot{p.b, p.l});
    r.slots = std::move(slots);
    r.pop = static_cast<int>(std::floor(std::max(s.pop, 0.0)));
    // Below SEES_GOODS the goods are left empty, which looks the same as an empty stock.
    r.res = lv >= SEES_GOODS ? g.stock(tgt).goods() : Goods{};
    return r;
}

// The way home is the same path reversed, with legs rebuilt from the new order at the speed of the
// level the scout was sent with. Progress restarts at zero, and the back flag makes the next
// arrival remove the scout.
void Scouts::turn_back(const std::string& id) {
    Game& g = g_;
    auto it = g.SC.find(id);
    if (it == g.SC.end()) return;
    Scout& s = it.value();
    std::reverse(s.pts.begin(), s.pts.end());
    s.legs = Game::_legs(s.pts, speed_for(s.lvl), s.sea);
    s.seg = 0;
    s.t = 0.0;
    s.back = true;
    g.army_changed.emit();
}

void Scouts::arrive(const std::string& id) {
    Game& g = g_;
    auto it = g.SC.find(id);
    if (it == g.SC.end()) return;
    // A copy, because the entry may be erased below while the owner, target and level are still in
    // use.
    const Scout sc = it->second;
    // 1.
    if (sc.back) {
        g.SC.erase(it);
        g.army_changed.emit();
        return;
    }
    const std::string& tgt = sc.to;
    const bool site = g.SITES.contains(tgt) && g.O.contains(tgt);
    // A place gone from the map has nothing to see.
    if (!site && !g.S.contains(tgt)) {
        turn_back(id);
        return;
    }
    const std::string name = g.place_name(tgt);
    const std::string owner = g.place_owner(tgt);
    if (g.is_human(sc.owner)) {
        SeeAs as(g, sc.owner);
        if (g.rng.chance(chance(tgt, sc.lvl))) { // 2
            // The report is filed on reaching the target, replacing any older one; the walk home
            // adds nothing to it.
            g.P().intel.insert_or_assign(tgt, report(tgt, sc.lvl));
            g.P().stats.add("scouts", 1);
            const std::string walls =
                site ? std::string() : ", " + Defs::lvl_name("walls", g.S.at(tgt).walls);
            g.add_log(fmt("Your scout returned from %s: about %s%s.", name.c_str(),
                          counted(Game::men(g.place_gar(tgt)), "soldier", "soldiers").c_str(), walls.c_str()),
                      "info", tgt);
            g.add_honour(3);
            g.intel_received.emit(tgt);
            if (!g.offline_mode) {
                g.play("letter");
                g.toast.emit(fmt("Scout report from %s!", name.c_str()), "info");
            }
            turn_back(id);
        } else { // 3
            g.add_log(fmt("Your scout was caught at %s and never came back.", name.c_str()), "bad", tgt);
            if (auto f = g.F.find(owner); f != g.F.end() && f->second.kind == "lord")
                g.add_mod(owner, "Caught your spies", -4.0, 6.0);
            g.SC.erase(id);
            g.army_changed.emit();
        }
        return;
    }
    // 4: a computer lord's spy.
    const bool human_town = !site && g.is_human(owner);
    // Only settlements of human lords can catch a computer lord's spy; at sites and other lords'
    // towns it always gets its look.
    if (human_town) {
        const int towers = g.S.at(tgt).towers;
        const std::string spy = Names::in_text(g.who(sc.owner));
        SeeAs as(g, owner);
        // This roll does not use chance(): no towers give 0.1, 3 towers give 0.46, and from 8
        // towers on the spy is always caught. A spy that slips past is noticed only where there is
        // at least one tower.
        if (g.rng.chance(0.1 + 0.12 * towers)) {
            g.add_log(fmt("Your guards caught a spy from %s at %s!", spy.c_str(), name.c_str()), "info", tgt);
            g.SC.erase(id);
            g.army_changed.emit();
            return;
        }
        if (towers > 0)
            g.add_log(fmt("Spies from %s were seen near %s. They may be planning an attack!", spy.c_str(),
                          name.c_str()),
                      "war", tgt);
    }
    auto f = g.F.find(sc.owner);
    const bool lord = f != g.F.end() && f->second.kind == "lord";
    // In a multi game a lord's look at a human town is noted in g.lv, taken while SeeAs stands for
    // the town's owner; otherwise it goes into the spying side's own entry in g.F. Either way only
    // the time and place are kept, not a report.
    if (g.multi && human_town && lord) {
        SeeAs as(g, owner);
        LordView& v = g.lv(sc.owner);
        v.intel_t = g.clock;
        v.intel_on = tgt;
    } else if (f != g.F.end()) {
        f.value().intel_t = g.clock;
        f.value().intel_on = tgt;
    }
    turn_back(id);
}

// The player's own places are answered live with age 0, others from the last report filed, and a
// place never scouted gives an empty object.
Var Scouts::intel(const std::string& id) const {
    const Game& g = g_;
    const std::string owner = g.place_owner(id);
    const bool site = g.SITES.contains(id);
    // Without the test for an empty g.me, a place with an empty owner would count as the player's
    // own.
    if (!g.me.empty() && owner == g.me && (site ? g.O.contains(id) : g.S.contains(id))) {
        Var v{{"t", g.clock},
              {"fresh", true},
              {"age", 0.0},
              {"gar", save_value(g.place_gar(id))},
              {"owner", owner}};
        if (site) {
            const SiteState& o = g.O.at(id);
            v["workers"] = static_cast<int>(std::floor(std::max(o.workers, 0.0)));
            v["lvl"] = o.lvl;
        } else {
            const Settlement& s = g.S.at(id);
            v["walls"] = s.walls;
            v["keep"] = s.keep;
            v["towers"] = s.towers;
        }
        return v;
    }
    const auto& known = g.P().intel;
    auto it = known.find(id);
    if (it == known.end()) return Var::object();
    Var v = to_var(it->second);
    const double age = g.clock - it->second.t;
    v["age"] = age;
    // Worked out at each call from the report's time; a report exactly INTEL_FRESH old is no
    // longer fresh.
    v["fresh"] = age < Game::INTEL_FRESH;
    return v;
}

} // namespace zz
