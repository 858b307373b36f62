// Armies on the move and their arrival.
#include "core/armies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/battle_record.h"
#include "core/dealings.h"
#include "core/defs.h"
#include "core/defs_formulas.h"
#include "core/defs_units.h"
#include "core/game.h"
#include "core/names.h"
#include "core/text_fmt.h"
#include "sim/ai.h"

namespace zz {

namespace {

// The errands that end in a fight. They need an attack route, stir the AI, warn a human defender
// and are worth a notice when called off. "claim" is not among them, so where it shares a rule it
// is named beside this test.
bool attack_mode(const std::string& m) {
    return m == "attack" || m == "raid" || m == "raze";
}
// The errands an order may send an army on; "home", "chase" and "settle" come only from the rules.
bool order_mode(const std::string& m) {
    return attack_mode(m) || m == "claim" || m == "move" || m == "aid" || m == "workers";
}
// The errands for which way() looks for a road by land. "attack", "raid" and "raze" are left out,
// so without by_sea they go in a straight line from place to place.
bool land_march_mode(const std::string& m) {
    return m == "move" || m == "aid" || m == "workers" || m == "claim" || m == "settle";
}

double dist(const Point& a, const Point& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// A whole count of men asked for, from 0 to most; anything else is no count.
bool whole_count(const Var& v, double most, int& out) {
    // The range is tested before the cast, since casting a double that does not fit an int is
    // undefined. 3.0 gives 3; 2.5, -1 and NaN return false and leave out untouched.
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < 0.0 || d > most || d != std::floor(d)) return false;
    out = static_cast<int>(d);
    return true;
}

} // namespace

// --- forwards of Game ----------------------------------------------------------------------------

std::string Game::send_army(const std::string& fid, const std::string& src, const std::string& tgt,
                            const Var& units, bool by_sea, const std::string& mode, double workers) {
    return armies->send_army(fid, src, tgt, units, by_sea, mode, workers);
}
std::string Game::send_army(const std::string& fid, const std::string& src, const std::string& tgt,
                            const Units& units, bool by_sea, const std::string& mode, double workers) {
    // Packed into a Var so that both overloads pass the same checks.
    return armies->send_army(fid, src, tgt, save_value(units), by_sea, mode, workers);
}
std::string Game::_march(const std::string& fid, const std::string& src, const std::string& tgt,
                         const Units& units, bool by_sea, const std::string& mode, int workers) {
    return armies->march(fid, src, tgt, units, by_sea, mode, workers);
}
std::string Game::recall_army(const std::string& aid) {
    return armies->recall_army(aid);
}
std::string Game::recall_check(const std::string& aid) const {
    return armies->recall_check(aid);
}
std::string Game::spawn_raid(const std::string& fid, const std::string& tgt, const Units& units,
                             bool from_sea, double time, const std::string& mode) {
    return armies->spawn_raid(fid, tgt, units, from_sea, time, mode);
}
void Game::_alert_incoming(const std::string& aid) {
    armies->alert_incoming(aid);
}
double Game::army_eta(const std::string& aid) const {
    return armies->army_eta(aid);
}
Point Game::_path_pos(const Army& a) const {
    return Armies::path_pos(a);
}
Point Game::_path_pos(const Cart& c) const {
    return Armies::path_pos(c);
}
Point Game::_path_pos(const Scout& s) const {
    return Armies::path_pos(s);
}
Point Game::army_pos(const std::string& aid) const {
    auto it = A.find(aid);
    // An unknown id gives the origin, which a caller cannot tell from an army that really stands
    // there.
    return it == A.end() ? Point{0.0, 0.0} : Armies::path_pos(it->second);
}
bool Game::army_at_sea(const std::string& aid) const {
    return armies->army_at_sea(aid);
}
bool Game::_advance_path(Army& a, double dt) {
    return Armies::advance_path(a, dt);
}
bool Game::_advance_path(Cart& c, double dt) {
    return Armies::advance_path(c, dt);
}
bool Game::_advance_path(Scout& s, double dt) {
    return Armies::advance_path(s, dt);
}
void Game::_armies(double dt) {
    armies->tick(dt);
}
void Game::_called_off(const std::string& aid, const std::string& fid, const std::string& tgt) {
    armies->called_off(aid, fid, tgt);
}
void Game::_arrive(const std::string& aid) {
    armies->arrive(aid);
}
void Game::_start_battle(BattleRecord b) {
    armies->start_battle(std::move(b));
}
void Game::_merge_into(const std::string& sid, const Units& u) {
    auto it = S.find(sid);
    if (it == S.end()) return;
    _merge_gar(it.value().gar, u);
    _dirty_stock(sid);
}
void Game::_merge_gar(Units& into, const Units& add) {
    into.add(add);
}

// --- sending, recalling and spawning ---------------------------------------------------------------

std::string Armies::send_army(const std::string& fid, const std::string& src, const std::string& tgt,
                              const Var& units, bool by_sea, const std::string& mode, double workers) {
    Game& g = g_;
    const bool own_order = fid == g.me || fid == "player";
    // When _sent returns true nothing below runs here, and the caller gets what _ans gives instead
    // of an id worked out on the spot. Orders for other lords skip this step.
    if (own_order && g._sent("send_army", src, tgt, units, by_sea, mode)) return g._ans(std::string());
    // Online, "player" stands for the lord being played; in single player it is a lord's id of its
    // own and stays as it is.
    const std::string f = fid == "player" && g.multi ? g.me : fid;
    // A human lord gives orders only as the lord being played.
    if (f.empty() || (g.is_human(f) && f != g.me)) return "";
    if (!order_mode(mode)) return "";
    // Checked while still a double, because the last line casts it to int: 12.0 passes, 12.5 and
    // -1 refuse the order.
    if (!std::isfinite(workers) || workers < 0.0 || workers > ASK_MAX || workers != std::floor(workers))
        return "";
    if (!units.is_object()) return "";
    Units asked;
    // One bad entry refuses the whole order: 5 of one kind and 2.5 of another sends nobody. A
    // count of 0 passes here and is dropped by march.
    for (const auto& [kind, n] : units.items()) {
        int count = 0;
        if (!Defs::unit(kind) || !whole_count(n, ASK_MAX, count)) return "";
        asked.add(kind, count);
    }
    if (g.place_owner(src) != f || g.place_owner(src).empty()) return "";
    // The way itself is not checked here: the windows and the gate refuse what the routes refuse,
    // and the computer lords may send aid and moves across any land, or by sea.
    return march(f, src, tgt, asked, by_sea, mode, static_cast<int>(workers));
}

// Only reads the game and returns the words to show. march does not call it, so a caller that
// wants these refusals must ask before sending.
std::string Armies::send_check(const std::string& fid, const std::string& src, const std::string& tgt,
                               const std::string& mode, bool by_sea) const {
    const Game& g = g_;
    if (fid.empty() || g.place_owner(src) != fid) return "That cannot be done.";
    // The kind of route matters here: "no" refuses outright, while "sea" refuses only an order
    // that was not given by sea.
    if (attack_mode(mode) || mode == "claim") {
        const std::string route = g.attack_route(fid, src, tgt);
        if (route == "no" || (route == "sea" && !by_sea)) return NO_WAY;
    } else {
        // Only "no" refuses a peaceful errand. One that needs a ship passes even without by_sea,
        // as way() can then take a sea route from any_route.
        if (g.can_move(fid, src, tgt) == "no") return NO_WAY;
        // Online, soldiers sent to another human lord's place stand guard there within the limits of aid.
        const std::string o = g.place_owner(tgt);
        if (g.multi && (mode == "aid" || mode == "move") && g.is_human(fid) && fid == g.me && o != fid &&
            g.is_human(o))
            if (std::string why = g.aid_check(src, tgt); !why.empty()) return why;
    }
    // Holds for both branches: an order by sea also needs a voyage between the two places.
    if (by_sea && !g.sea_reachable(src, tgt)) return NO_WAY;
    return "";
}

// Tries the sea if asked, then the land road or any route for peaceful errands, and at last a
// straight line. The result has at least two points, and its sea flag may differ from by_sea, so
// callers must go by the flag in the route.
Route Armies::way(const std::string& fid, const std::string& src, const std::string& tgt,
                  const std::string& mode, bool by_sea) const {
    const Game& g = g_;
    Route r;
    if (by_sea) {
        r.pts = g._sea_pts(src, tgt);
        r.sea = true;
    } else if (land_march_mode(mode)) {
        // An empty region path means no way by land for this lord. any_route is then asked without
        // regard to the lord, and may answer with a voyage.
        if (!g.region_path(fid, g.place_region(src), g.place_region(tgt)).empty()) {
            r.pts = g._land_pts(fid, src, tgt);
        } else {
            r = g.any_route(src, tgt);
            r.sea = r.sea && r.pts.size() >= 2;
        }
    }
    // Fewer than two points make no leg to walk. The straight line counts as land even if a voyage
    // was asked for, so at_sea does not take it for a ship.
    if (r.pts.size() < 2) {
        r.pts = {g.place_pos(src), g.place_pos(tgt)};
        r.sea = false;
    }
    return r;
}

double Armies::speed_of(const std::string& fid, const Units& took) const {
    const Game& g = g_;
    // A party of workers alone has no units to take a speed from, so it gets the army speed plus a
    // tenth.
    double speed = took.empty() ? 1.1 * Defs::ARMY_SPEED : g.army_speed(took);
    // Each level of "roads" adds 3 in 100 for a human lord: level 2 multiplies the speed by 1.06.
    if (g.is_human(fid)) speed *= 1.0 + 0.03 * g._tech_of(fid, "roads");
    return speed;
}

std::vector<double> Armies::legs_of(const std::string& fid, const std::string& src, const Route& r,
                                    const Units& took) const {
    const bool human = g_.is_human(fid);
    // Only a human lord's voyage is slowed, by an amount that depends on the harbour left and the
    // number of men; otherwise the factor is 1.
    const double slow = human && r.sea ? g_.sea_slow(src, Game::men(took)) : 1.0;
    return Game::_legs(r.pts, speed_of(fid, took), r.sea, slow);
}

// Returns the new army's id, or "" when refused. The refusals all come before men are taken, so a
// refused order leaves the garrison as it was.
std::string Armies::march(const std::string& fid, const std::string& src, const std::string& tgt,
                          const Units& units, bool by_sea, const std::string& mode, int workers) {
    Game& g = g_;
    // 2-3.
    if (fid.empty() || g.place_owner(src) != fid) return "";
    // The target must be another place, and either a settlement or a site.
    if (src == tgt || (!g.S.contains(tgt) && !g.is_site(tgt))) return "";
    // Online, a block on attacking this target refuses the order. arrive asks again, as things may
    // change during the march.
    if (g.multi && (attack_mode(mode) || mode == "claim") && !g._attack_block(fid, tgt).empty()) return "";
    // 4: no more than is there.
    Units& gar = g.place_gar(src);
    Units took;
    for (const auto& [kind, n] : units) {
        // Cut down to what stands there: 50 asked of a garrison of 30 takes 30. Kinds with none to
        // take are left out, so took is empty when no soldier goes.
        const int k = std::min(n, gar.get(kind));
        if (k > 0) took.add(kind, k);
    }
    workers = std::max(workers, 0);
    // Workers may march without soldiers, but a party of nobody is refused.
    if (took.empty() && workers == 0) return "";

    // 5: the way.
    Route way_there = way(fid, src, tgt, mode, by_sea);
    const bool sea = way_there.sea;

    // 6.
    for (const auto& [kind, n] : took)
        gar.add(kind, -n);

    // 7-8: speed and the record.
    const bool human = g.is_human(fid);
    Army a;
    a.id = g._new_id("a");
    a.owner = fid;
    a.units = took;
    // legs_of reads the route's points, so it must run before the next line moves them into the
    // army.
    a.legs = legs_of(fid, src, way_there, took);
    a.pts = std::move(way_there.pts);
    a.mode = mode;
    a.sea = sea;
    a.from = src;
    a.target = tgt;
    a.workers = workers;
    // Kept apart because the record is moved into the map on the next line; from there on the army
    // is known by its id.
    const std::string id = a.id;
    g.A.insert_or_assign(id, std::move(a));

    // 9-10.
    if (g.S.contains(src)) {
        g._dirty_stock(src);
        g.region_changed.emit(src);
    }
    g.army_changed.emit();
    if (human) {
        g.play("march");
        if (attack_mode(mode) && g.ai) {
            // The AI hears of the march only once the army is on the map, and is given its id to
            // find it by.
            SeeAs as(g, fid);
            g.ai->on_player_march(src, id);
        }
    }
    // 11.
    const std::string o = g.place_owner(tgt);
    // Sought again, since the signal and the AI call above ran other code that may have taken the
    // army away. In single player a human attacker sets off no warning; only computer lords do.
    if (g.A.contains(id) && attack_mode(mode) && g.is_human(o) && o != fid && (g.multi || !human)) {
        g._alert_incoming(id);
        if (g.multi) g._tell_allies(id);
    }
    return id;
}

// Returns the words of refusal, or "" when the army may be recalled. An army on a chase may be,
// and recall_army then gives it a new way home.
std::string Armies::recall_check(const std::string& aid) const {
    const auto it = g_.A.find(aid);
    if (it == g_.A.end()) return "They are no longer on the march.";
    if (it->second.owner != g_.me) return "Those are not your soldiers.";
    if (it->second.mode == "home") return "They are on their way home already.";
    return "";
}

std::string Armies::recall_army(const std::string& aid) {
    Game& g = g_;
    if (g._sent("recall_army", aid)) return g._ans(std::string());
    if (std::string why = recall_check(aid); !why.empty()) return why;
    auto it = g.A.find(aid);
    Army& a = it.value();
    // Copied first, because the record is either erased or given a new errand and target below,
    // and the log and the notice need the old ones.
    const std::string home = a.from, old_target = a.target, old_mode = a.mode, owner = a.owner;
    // The way cannot simply be reversed for a chase, when the home is missing, lost or ruined, or
    // when the path does not have exactly one point more than legs.
    const bool afresh = a.mode == "chase" || home.empty() || g.place_owner(home) != a.owner ||
                        (g.S.contains(home) && g.is_ruin(home)) || a.legs.empty() ||
                        a.pts.size() != a.legs.size() + 1;
    if (afresh) {
        // _send_home reads from this copy, since the erase destroys the record that a refers to.
        const Army was = a;
        g.A.erase(it);
        g._send_home(was, was.units, was.loot, was.workers);
    } else {
        // Turned about where it stands: the same points walked the other way.
        const int n = static_cast<int>(a.legs.size());
        const int s = std::clamp(a.seg, 0, n - 1);
        const double leg = a.legs[static_cast<std::size_t>(s)];
        const double t = std::isfinite(a.t) ? std::clamp(a.t, 0.0, leg) : 0.0;
        std::reverse(a.pts.begin(), a.pts.end());
        std::reverse(a.legs.begin(), a.legs.end());
        // Legs of 10, 20 and 30 with 5 gone on the middle one become 30, 20 and 10 with seg 1 and
        // 15 gone. The army stands where it stood, and has 5 + 10 = 15 left, just what it had
        // marched.
        a.seg = n - 1 - s;
        a.t = leg - t;
        a.mode = "home";
        a.target = home;
        a.for_.clear();
    }
    g.army_changed.emit();
    g.add_log(fmt("Your soldiers bound for %s have been called back.", g.place_name(old_target).c_str()),
              "info", g.is_site(old_target) ? "" : old_target);
    // Tested on the old errand, as the army's own may be "home" by now.
    if (g.multi && attack_mode(old_mode)) g._called_off(aid, owner, old_target);
    return "";
}

// Makes an army without drawing on a garrison, and sets no home in from. The path has four points
// from the sea or two overland, and the legs together last about the time given.
std::string Armies::spawn_raid(const std::string& fid, const std::string& tgt, const Units& units,
                               bool from_sea, double time, const std::string& mode) {
    Game& g = g_;
    Army a;
    a.id = g._new_id("a");
    const Point pos = g.place_pos(tgt);
    const std::string rid = g.place_region(tgt);
    const auto reg = g.MAP.find(rid);
    bool coastal = false;
    // A site counts as coastal by its region, a settlement by its own entry.
    if (g.is_site(tgt))
        coastal = reg != g.MAP.end() && reg->second.coastal;
    else if (const auto info = g.SET.find(tgt); info != g.SET.end())
        coastal = info->second.coastal;

    // The sea path needs the region's anchorage and port, so a raid from the sea against an inland
    // or unknown place comes overland instead.
    const bool by_sea = from_sea && coastal && reg != g.MAP.end();
    if (by_sea) {
        const Point sp = reg->second.sea_pos, pp = reg->second.port_pos;
        double dx = sp[0] - pp[0], dy = sp[1] - pp[1];
        const double len = std::hypot(dx, dy);
        // The start lies beyond the anchorage on the line from the port: with the port at (70, 0)
        // and the anchorage at (100, 0) it is (190, 0). If both are the same point there is no
        // direction, and dividing by the length would fail, so the x axis is used.
        if (len > 0.0) {
            dx /= len;
            dy /= len;
        } else {
            dx = 1.0;
            dy = 0.0;
        }
        a.pts = {Point{sp[0] + dx * RAID_OFFSHORE, sp[1] + dy * RAID_OFFSHORE}, sp, pp, pos};
    } else {
        // Drawn from the game's own generator, x before y, and only overland. Another order or
        // number of draws would change what later draws give.
        double dx = g.rng.randf_range(-1.0, 1.0), dy = g.rng.randf_range(-1.0, 1.0);
        const double len = std::hypot(dx, dy);
        if (len > 0.0) {
            dx /= len;
            dy /= len;
        } else {
            dx = 1.0;
            dy = 0.0;
        }
        a.pts = {Point{pos[0] + dx * RAID_SPOT, pos[1] + dy * RAID_SPOT}, pos};
    }
    // The legs share the time to arrive by their lengths.
    double total = 0.0;
    for (std::size_t i = 0; i + 1 < a.pts.size(); ++i)
        total += dist(a.pts[i], a.pts[i + 1]);
    // Keeps the division below from being by zero when all points coincide.
    total = std::max(total, 1.0);
    const double tt = std::isfinite(time) && time > 0.0 ? time : 0.0;
    // Lengths of 90, 30 and 30 with a time of 300 give legs of 180, 60 and 60. With no usable time
    // each leg gets RAID_LEG_MIN, and raising short legs to it can make the march last longer than
    // asked.
    for (std::size_t i = 0; i + 1 < a.pts.size(); ++i)
        a.legs.push_back(std::max(RAID_LEG_MIN, tt * dist(a.pts[i], a.pts[i + 1]) / total));

    a.owner = fid;
    a.units = units;
    a.mode = mode;
    a.sea = by_sea;
    a.target = tgt;
    // Apart from the mode: at_sea reads it to know the shape of this path, and arrive hands it on
    // to the battle.
    a.kind = "raid";
    const std::string id = a.id;
    g.A.insert_or_assign(id, std::move(a));
    g.army_changed.emit();
    // Comes after the insert, because the warning finds the army and its time of arrival by id.
    if (g.is_human(g.place_owner(tgt))) {
        g._alert_incoming(id);
        if (g.multi) g._tell_allies(id);
    }
    return id;
}

void Armies::alert_incoming(const std::string& aid) {
    Game& g = g_;
    // Stays silent in offline mode, and below also when the army is gone or the target has no
    // human owner.
    if (g.offline_mode) return;
    const auto it = g.A.find(aid);
    if (it == g.A.end()) return;
    const Army& a = it->second;
    const std::string o = g.place_owner(a.target);
    if (!g.is_human(o)) return;
    // Set before the sound and the names, so that all that follows is done as the threatened lord,
    // whoever sent the army.
    SeeAs as(g, o);
    g.play("alarm");
    const bool many = Names::many(g.who(a.owner));
    const char* verb = a.mode == "raid"   ? (many ? "are coming to raid" : "is coming to raid")
                       : a.mode == "raze" ? (many ? "are coming to BURN" : "is coming to BURN")
                                          : (many ? "march on" : "marches on");
    const std::string who = Names::in_text(g.who(a.owner), true), place = g.place_name(a.target);
    const int n = Game::men(a.units);
    const std::string men = counted(n, "man", "men");
    g.toast.emit(fmt("%s %s %s with %s! (%s)", who.c_str(), verb, place.c_str(), men.c_str(),
                     Game::fmt_time(g.army_eta(aid)).c_str()),
                 "bad");
    // The log line leaves out the time to arrival, which would no longer be true when read later.
    g.add_log(fmt("%s %s %s with %s!", who.c_str(), verb, place.c_str(), men.c_str()), "war", a.target);
}

double Armies::army_eta(const std::string& aid) const {
    auto it = g_.A.find(aid);
    return it == g_.A.end() ? 0.0 : eta(it->second);
}

// The rest of the current leg plus the legs after it, divided by the pace: legs of 20 and 30 with
// 5 gone leave 45, or 15 at pace 3. A chase has no set end and gives 0, as does a finished path.
double Armies::eta(const Army& a) const {
    if (a.mode == "chase" || a.seg < 0 || static_cast<std::size_t>(a.seg) >= a.legs.size()) return 0.0;
    const auto seg = static_cast<std::size_t>(a.seg);
    double left = std::max(0.0, a.legs[seg] - a.t);
    for (std::size_t i = seg + 1; i < a.legs.size(); ++i)
        left += a.legs[i];
    // The floor keeps a pace of 0 from dividing by zero.
    return left / std::max(g_.pace, 0.01);
}

bool Armies::army_at_sea(const std::string& aid) const {
    auto it = g_.A.find(aid);
    return it != g_.A.end() && at_sea(it->second);
}

bool Armies::at_sea(const Army& a) {
    if (!a.sea || a.mode == "chase") return false;
    // A spawned raid starts out on the water, so its first leg is the one that counts.
    if (a.kind == "raid") return a.seg == 0;
    // Other voyages begin and end on land: with 5 points there are legs 0 to 3, and 1 and 2 are at
    // sea. The size is cast to int first, since an unsigned 2 - 3 would wrap to a huge number.
    return a.seg >= 1 && a.seg <= static_cast<int>(a.pts.size()) - 3;
}

// Moves the armies first and lets them arrive after, so that an arrival finds the others already
// moved on for this tick.
void Armies::tick(double dt) {
    Game& g = g_;
    ids_.clear();
    noted_.clear();
    // Marching only moves an army along, so the armies are walked in place up to the first chase.
    // A chase may add or remove armies: from there the ids still to walk are copied and each is
    // sought again, so that one removed is passed over and one added waits for the next tick.
    // The ids are sought first where they stood when copied, which holds until something is added
    // or removed; a key found there is the one a look-up would find, as keys are unique.
    const auto chasing = [](const Army& a) { return std::string_view(a.mode) == "chase"; };
    auto it = g.A.begin();
    for (; it != g.A.end() && !chasing(it->second); ++it)
        if (advance_path(it.value(), dt)) noted_.push_back(it->first);
    // The place of the first chase in the map, so the id at k in the list stood at first + k when
    // copied.
    const auto first = static_cast<std::size_t>(it - g.A.begin());
    for (; it != g.A.end(); ++it)
        ids_.push_back(it->first);
    for (std::size_t k = 0; k < ids_.size(); ++k) {
        const std::string& id = ids_[k];
        // The bound is tested before the iterator is made, as stepping beyond the end is
        // undefined. If an army before this one was erased, another id stands here and the next
        // line falls back to a search.
        auto at = first + k < g.A.size() ? g.A.begin() + static_cast<std::ptrdiff_t>(first + k) : g.A.end();
        if (at == g.A.end() || !IdEq{}(at->first, id)) at = g.A.find(id);
        if (at == g.A.end()) continue;
        if (chasing(at->second)) {
            // The iterator must not be used after this call, which may change the map; the loop
            // goes on by id.
            g._chase(id, dt);
            continue;
        }
        if (advance_path(at.value(), dt)) noted_.push_back(id);
    }
    // Arrivals may start battles, send men home or queue a battle; a copy keeps the list steady.
    const std::vector<std::string> arrived = std::move(noted_);
    // A moved-from list is valid but its contents are unspecified, so it is emptied before it is
    // used again.
    noted_.clear();
    // An earlier arrival may have removed a later army on the list, so each is checked just before
    // its turn.
    for (const auto& id : arrived)
        if (g.A.contains(id)) g._arrive(id);
}

void Armies::called_off(const std::string& aid, const std::string& fid, const std::string& tgt) {
    Game& g = g_;
    const std::string o = g.place_owner(tgt);
    // Only a human lord online who is not the sender gets the notice; otherwise the dealings are
    // not told either.
    if (!g.multi || !g.is_human(o) || o == fid) return;
    {
        SeeAs as(g, o);
        const std::string who = Names::in_text(g.who(fid)), place = g.place_name(tgt);
        g.add_log(fmt("The soldiers of %s that marched on %s have turned back.", who.c_str(), place.c_str()),
                  "good", g.is_site(tgt) ? "" : tgt);
        g.toast.emit(fmt("The soldiers of %s have turned back from %s.", who.c_str(), place.c_str()), "good");
    }
    // Stands outside the block so that the view as the other lord has ended before the dealings
    // are changed.
    g.dealings->called_off(aid, o);
}

// --- arrival -------------------------------------------------------------------------------------

void Armies::turn_home(const Army& a, int workers) {
    g_._send_home(a, a.units, Goods{}, workers);
}

// Settles what an errand comes to. The order of the branches matters, as each relies on the ones
// before having returned. Except at a site, the army is already off the map, so each branch must
// put its men somewhere or they are lost.
void Armies::arrive(const std::string& aid) {
    Game& g = g_;
    auto it = g.A.find(aid);
    if (it == g.A.end()) return;
    // A full copy, as the erase below destroys the record and t, f and m must go on pointing at
    // something.
    const Army a = it->second;
    const std::string& t = a.target;
    if (g.is_site(t)) {
        // The army is still on the map here, since _arrive_site is given only its id.
        g._arrive_site(aid);
        return;
    }
    g.A.erase(aid);
    auto st = g.S.find(t);
    if (st == g.S.end()) {
        // A target that is no place any more: the men turn for home.
        g._send_home(a, a.units, a.loot, a.workers);
        g.army_changed.emit();
        return;
    }
    const std::string o = st->second.owner, &f = a.owner, &m = a.mode;
    const bool ruin = st->second.ruin;

    // Comes before the tests for ruin and owner, because arrive_home deals with a lost or ruined
    // home itself.
    if (m == "home") { // 1
        arrive_home(a);
        return;
    }
    // Only a ruin can be founded anew; if someone holds the place by now, the settlers and their
    // guard turn back.
    if (m == "settle") { // 2
        if (ruin) {
            g._found(t, f, a.workers, a.units);
            g._lay_wounded(t, a);
        } else {
            turn_home(a, a.workers);
            if (g.is_human(f)) {
                SeeAs as(g, f);
                g.add_log(fmt("Someone else settled %s first. Your settlers turn back.", g.sname(t).c_str()),
                          "info", t);
            }
        }
        g.army_changed.emit();
        return;
    }
    if (ruin) { // 3
        turn_home(a, a.workers);
        g.army_changed.emit();
        return;
    }
    // Whatever the errand, men who reach a place their lord holds by now join its garrison, and
    // the workers its people. An attack on a place won in the meantime ends here too.
    if (o == f) { // 4
        g._merge_into(t, a.units);
        g._lay_wounded(t, a);
        g.S.at(t).pop += a.workers;
        g._dirty_stock(t);
        g.army_changed.emit();
        g.region_changed.emit(t);
        return;
    }
    // Aid goes on even if the owner is no friend, as arrive_as_aid decides that. A plain move to
    // an unfriendly place falls through, and becomes a battle if the owner is hostile.
    if (m == "aid" || (m == "move" && g.friendly(f, o))) { // 5
        arrive_as_aid(a);
        return;
    }
    // A fight needs a hostile owner, at least one soldier and, online, no block on the attack;
    // workers alone turn back.
    if (!g.hostile(f, o) || Game::men(a.units) == 0 || (g.multi && !g._attack_block(f, t).empty())) { // 6
        turn_home(a, a.workers);
        g.army_changed.emit();
        return;
    }
    // 7: a battle.
    BattleRecord b;
    b.id = a.id;
    b.region = t;
    b.att = f;
    b.def = o;
    b.aunits = a.units;
    // A copy, so adding the allies to it leaves the garrison as it is: 40 at home and 10 allies
    // defend as 50.
    b.dunits = st->second.gar;
    for (const auto& [ally, u] : st->second.allies)
        Game::_merge_gar(b.dunits, u);
    b.sea = a.sea;
    b.from = a.from;
    b.kind = a.kind;
    b.mode = m;
    b.workers = a.workers;
    if (a.wounded && !a.wounded->empty()) b.wounded = a.wounded;
    g.army_changed.emit();
    g._start_battle(std::move(b));
}

void Armies::arrive_home(const Army& a) {
    Game& g = g_;
    const std::string& t = a.target;
    const std::string& f = a.owner;
    Settlement& s = g.S.at(t);
    if (s.owner == f && !s.ruin) {
        g._merge_into(t, a.units);
        g._lay_wounded(t, a);
        g.S.at(t).pop += a.workers;
        if (!a.loot.empty()) {
            g.gain_at(t, a.loot);
            if (g.is_human(f)) {
                SeeAs as(g, f);
                g.add_log(fmt("Your soldiers bring home %s to %s.", Defs::res_str(a.loot).c_str(),
                              g.sname(t).c_str()),
                          "good", t);
            }
        }
    } else if (Game::men(a.units) > 0 || a.workers > 0 || !a.loot.empty()) {
        // The nearest place the lord still holds becomes the new home. If there is none, the men,
        // workers and loot are gone, since the army has already left the map.
        const std::string next = g._nearest_own_settlement(f, g.place_pos(t));
        if (g.is_human(f) && Game::men(a.units) > 0) {
            SeeAs as(g, f);
            if (!next.empty())
                g.add_log(fmt("Your soldiers came home to %s and found it lost. They march on to %s.",
                              g.sname(t).c_str(), g.sname(next).c_str()),
                          "bad", next);
            else
                g.add_log(
                    fmt("Your soldiers came home to %s and found it lost. With no place left to go to, they "
                        "have scattered.",
                        g.sname(t).c_str()),
                    "bad");
        }
        if (!next.empty()) {
            // The copy names the new place as its home, because the old one can no longer take
            // them in.
            Army rec = a;
            rec.from = next;
            g._send_home(rec, a.units, a.loot, a.workers);
        }
    }
    g.army_changed.emit();
    g.region_changed.emit(t);
}

// Allied men are kept under their own lord's id, apart from the garrison. A human lord's men
// online have a stay and a home of their own; all others share one time limit for the place.
void Armies::arrive_as_aid(const Army& a) {
    Game& g = g_;
    const std::string& t = a.target;
    const std::string& f = a.owner;
    const std::string o = g.S.at(t).owner;
    // Aid meant for one lord does not serve another: if the place has changed hands on the way,
    // the soldiers turn back.
    if (a.mode == "aid" && !a.for_.empty() && a.for_ != o) {
        turn_home(a, 0);
        g.army_changed.emit();
        return;
    }
    const bool human = g.is_human(f);
    // An alliance can end while the men are marching, so friendship is asked for again on arrival.
    if (g.multi && human && a.mode == "aid" && !g.friendly(f, o)) {
        turn_home(a, 0);
        SeeAs as(g, f);
        g.add_log(
            fmt("Your soldiers found no ally at %s any more, and turn back for home.", g.sname(t).c_str()),
            "info", t);
        g.army_changed.emit();
        return;
    }
    // The first party makes the entry and later ones add to it.
    g._merge_gar(g.S.at(t).allies[f], a.units);
    if (g.multi && human) {
        Settlement& s = g.S.at(t);
        // Each new party starts the stay afresh for all this lord's men here, not just for the
        // newcomers.
        s.ally_until.insert_or_assign(f, g.clock + g.aid_stay());
        auto home = s.ally_home.find(f);
        // The home of the first party is kept, and replaced only once that lord no longer holds
        // it.
        if (home == s.ally_home.end() || g.place_owner(home->second) != f)
            s.ally_home.insert_or_assign(f, a.from);
        // Runs after the merge, so the limit is held against old and new men together.
        const Units trimmed = g._aid_trim(t, f);
        g._aid_note(f, t);
        if (!trimmed.empty()) {
            Army stub = a;
            // path_pos takes a set position before any path, so the men turned back stand at this
            // place and not somewhere on their old way.
            stub.pos = g.place_pos(t);
            g._send_home(stub, trimmed, Goods{});
        }
        // Looked up anew, since the trim and the march home may have changed the place's allies.
        Settlement& s2 = g.S.at(t);
        auto mine = s2.allies.find(f);
        SeeAs as(g, f);
        if (!trimmed.empty())
            g.add_log(fmt("%s can hold no more than %s: %d of yours %s back for home.", g.sname(t).c_str(),
                          counted(g.aid_max(), "allied soldier", "allied soldiers").c_str(),
                          Game::men(trimmed), Game::men(trimmed) == 1 ? "turns" : "turn"),
                      "info");
        // If the trim left nobody, no arrival is told and the branch below removes the empty
        // entry.
        if (mine != s2.allies.end() && !mine->second.empty())
            g.add_log(fmt(Game::men(mine->second) == 1 ? "Your %s has reached %s and stands guard with %s."
                                                       : "Your %s have reached %s and stand guard with %s.",
                          counted(Game::men(mine->second), "soldier", "soldiers").c_str(), g.sname(t).c_str(),
                          Names::in_text(g.who(o)).c_str()),
                      "good", t);
        else if (mine != s2.allies.end())
            s2.allies.erase(mine);
    } else {
        Settlement& s = g.S.at(t);
        const double until = g.clock + ALLIES_STAY;
        // At clock 1000 the allies stay until 2500. Online the later of the old and new limits
        // holds, so a new party cannot shorten a stay.
        s.allies_t = g.multi ? std::max(s.allies_t, until) : until;
    }
    if (g.is_human(o)) {
        SeeAs as(g, o);
        const auto fac = g.F.find(f);
        const std::string name = Names::in_text(fac == g.F.end() ? g.who(f) : fac->second.name);
        g.add_log(fmt(Game::men(a.units) == 1 ? "%s of %s has arrived to help defend %s!"
                                              : "%s of %s have arrived to help defend %s!",
                      counted(Game::men(a.units), "soldier", "soldiers").c_str(), name.c_str(),
                      g.sname(t).c_str()),
                  "good", t);
        // Offline the arrival is still logged, but no message pops up.
        if (!g.offline_mode)
            g.toast.emit(fmt("%s's soldiers have come to help at %s!", Names::in_text(name, true).c_str(),
                             g.sname(t).c_str()),
                         "good");
    }
    g.army_changed.emit();
}

// A single-player battle with the player in it waits in a queue to be fought; any other, and all
// of them in offline mode, is worked out and applied at once.
void Armies::start_battle(BattleRecord b) {
    Game& g = g_;
    if (!g.multi && (b.att == "player" || b.def == "player") && !g.offline_mode) {
        b.player_side = b.att == "player" ? "att" : "def";
        Var v = to_var(b);
        // Queued before the signal, so that a listener already finds the battle waiting.
        g.pending_battles.push_back(v);
        g.play("horn");
        g.battle_ready.emit(v);
        return;
    }
    const BattleResult r = g.auto_battle(b);
    g.apply_battle(b, r, false);
}

} // namespace zz
