// The march review: lords turn back marches that have lost their point, carry out their timed
// orders and offer places just fought over to third lords; and the watch, from which a lord rides
// out to intercept an army passing in sight.
#include <algorithm>
#include <cmath>

#include "core/defs.h"
#include "core/game.h"
#include "sim/ai.h"

namespace zz {

namespace {

// Chooses the marches that _marches reviews and _threat_eta times. It must name the same modes as
// the copy behind _threat, or a threat could be counted without an arrival time.
bool attack_mode(const std::string& m) {
    return m == "attack" || m == "raid" || m == "raze";
}

} // namespace

double AI::_giveup(const std::string& fid, const std::string& t) const {
    double r = 0.7 + 0.45 * _pers(fid).fear;
    auto s = w().S.find(t);
    if (s != w().S.end() && w().is_human(s->second.owner) && s->second.walls == 1) r *= 1.2;
    return r;
}

// Time until the first foreign attack reaches the place, multiplied by pace like the arrival time
// in _marches so that the two compare. With no such march the answer is 99999, which reads as far
// off.
double AI::_threat_eta(const std::string& pid, const std::string& fid) const {
    double best = 99999.0;
    for (const auto& [aid, a] : w().A)
        if (a.target == pid && a.owner != fid && attack_mode(a.mode))
            best = std::min(best, w().army_eta(aid) * w().pace);
    return best;
}

// Each text holds exactly two %s, the house first and the place second; _turn_home fills them in
// that order and relies on finding both. An unknown reason, such as "peace", gets the plain last
// line.
std::string AI::turn_line(const std::string& why) {
    if (why == "hopeless")
        return "The army of %s has turned back from %s - it is too strongly held for them.";
    if (why == "home") return "The army of %s has turned back from %s to defend its own lands.";
    if (why == "feint") return "The men of %s who marched on %s have turned back. It was a feint!";
    return "The army of %s has turned back from %s.";
}

// Takes the march off the map, sends its men, loot and workers home, and notes the turn on the
// lord. A human who owned the target is also told why.
void AI::_turn_home(const std::string& aid, const std::string& why) {
    auto it = g_.A.find(aid);
    if (it == g_.A.end()) return;
    // A copy, because the entry is erased before its contents are sent home.
    const Army a = it->second;
    const std::string o = w().place_owner(a.target);
    g_.A.erase(it);
    g_._send_home(a, a.units, a.loot, a.workers);
    g_.army_changed.emit();
    Faction* f = lord(a.owner);
    if (!f) return;
    ++f->turned;
    // Giving up a real attack holds the lord back for at least 90 units of clock, and max keeps a
    // longer wait already running. A feint went as planned and costs nothing.
    if (why != "feint") f->atk_cd = std::max(f->atk_cd, w().clock + 90.0);
    if (!w().is_human(o)) return;
    SeeAs as(g_, o);
    if (w().multi) ++g_.lv(a.owner).turned;
    std::string line = turn_line(why);
    const std::string house = f->name, place = w().place_name(a.target);
    // Each replace takes the first %s still left, so the house has to go in before the place.
    line.replace(line.find("%s"), 2, house);
    line.replace(line.find("%s"), 2, place);
    g_.add_log(line, "good", a.target);
    if (!w().offline_mode) g_.toast.emit(line, "good");
}

// The order matters: old caches go first, then due orders are carried out, so that a march they
// launch is reviewed in this same pass. Last come the places where marches noted in the previous
// pass have vanished.
void AI::_marches() {
    // 1. Another world keeps none of the old caches.
    const std::string ident = world_identity();
    if (ident != _world) {
        _world = ident;
        reset_world_caches();
    }
    // 2.
    _orders();
    // 3.
    const double close = std::max(14.0, 3.0 * _dt_last);
    // 4.
    std::vector<std::pair<std::string, std::string>> inbound;
    // The ids are copied first because turning a march home erases it from the table being walked.
    // Each id is then looked up again, as it may be gone by its turn.
    std::vector<std::string> ids;
    ids.reserve(w().A.size());
    for (const auto& [aid, a] : w().A)
        ids.push_back(aid);
    for (const auto& aid : ids) {
        auto it = w().A.find(aid);
        if (it == w().A.end()) continue;
        const Army& a = it->second;
        if (a.chase || !attack_mode(a.mode)) continue;
        // Noted before the checks below, so marches at sea and those without a living lord, which
        // are never turned back here, are still missed in step 5 if they vanish.
        inbound.emplace_back(aid, a.target);
        if (a.kind != "army" || !alive_lord(a.owner) || w().army_at_sea(aid)) continue;
        const std::string fid = a.owner, t = a.target;
        const std::string o = w().place_owner(t);
        // A target that is already the lord's own, unowned or in ruins is not judged; the march
        // simply goes on.
        if (o == fid || o.empty() || (w().S.contains(t) && w().is_ruin(t))) continue;
        auto of = w().F.find(o);
        const bool lordly = w().is_human(o) || (of != w().F.end() && of->second.kind == "lord");
        // Takes back the entry just added, so that the next pass does not mistake an army sent
        // home for one lost in a fight. This works only while that entry is the last in the list.
        auto turn = [&](const std::string& why) {
            inbound.pop_back();
            _turn_home(aid, why);
        };
        // Only lords and humans can be at peace with the attacker in this sense; against other
        // owners no war is needed. A shielded place turns away either kind.
        if ((lordly && w().get_rel(fid, o) != "war") || _shielded(t)) {
            turn("peace");
            continue;
        }
        const double eta = w().army_eta(aid) * w().pace;
        const Assessment as = _assess(fid, a.units, t, a.sea);
        // A feint is settled here and skips the checks on home and hopelessness. It becomes a real
        // attack if the odds now reach what the lord needs.
        if (a.feint) {
            if (as.ratio >= _need(fid, t)) {
                g_.A.at(aid).feint.reset();
            } else if (eta <= close) {
                // Turned at the last moment. The limit is at least 14 and grows to three steps of
                // time, so a long step cannot carry the army past it: a step of 10 gives 30, a
                // step of 4 gives 14.
                turn("feint");
            }
            continue;
        }
        const std::string home = a.from;
        if (w().S.contains(home) && w().place_owner(home) == fid && !w().is_ruin(home)) {
            const double th = _threat(home, fid);
            // Home is in peril when its defence is less than a tenth above the attackers' power:
            // against 100 it needs 110.
            if (th > 0.0 && w().defence_power(home) < 1.1 * th) {
                const Point p = w().army_pos(aid), q = w().place_pos(home);
                const double back = std::hypot(p[0] - q[0], p[1] - q[1]) / w().army_speed(a.units);
                // Turning back pays only if the army can be home no later than 45 after the first
                // attacker, or if home is nearer in time than the target.
                if (back < _threat_eta(home, fid) + 45.0 || back < eta) {
                    turn("home");
                    continue;
                }
            }
        }
        if (as.ratio < _giveup(fid, t)) turn("hopeless");
    }
    // 5. Places that armies vanished at may be open to third lords.
    int offered = 0;
    // _inbound is still the list of the previous pass, so an id no longer on the map means that
    // march has ended since. At most four places are handled in a pass; the rest are let go when
    // the list is replaced.
    for (const auto& [aid, t] : _inbound) {
        if (offered >= 4) break;
        if (w().A.contains(aid)) continue;
        ++offered;
        _fought_at(t);
    }
    // 6.
    _inbound = std::move(inbound);
}

// Goes through the lords' timed orders. A "strike" waits for good odds and is tried on each pass;
// any other kind waits for its hour and is tried once. Orders of a fallen lord are cleared.
void AI::_orders() {
    for (const std::string& id : lord_ids()) {
        Faction* f = lord(id);
        if (!f) continue;
        if (!f->alive) {
            f->orders.clear();
            continue;
        }
        // Runs from the back so that erasing an order leaves the positions still to come
        // unchanged. Lord and length are checked afresh each time, since a launch may alter them.
        for (std::size_t n = f->orders.size(); n-- > 0;) {
            f = lord(id);
            if (n >= f->orders.size()) continue;
            // A copy, because drop destroys the entry while its source, target and mode are still
            // needed for the launch.
            const TimedOrder o = f->orders[n];
            auto drop = [&] { f->orders.erase(f->orders.begin() + static_cast<std::ptrdiff_t>(n)); };
            // An order ends when its time is over, when its starting place is lost or ruined, or
            // while the clock is still short of the lord's warn_t.
            if ((o.until && w().clock > *o.until) || !w().S.contains(o.src) || w().place_owner(o.src) != id ||
                w().is_ruin(o.src) || w().clock < f->warn_t) {
                drop();
                continue;
            }
            const bool go = o.k != "strike";
            if (go && o.at > w().clock) continue;
            const Rating r = _rate(id, _src_ctx(id, o.src), o.t);
            f = lord(id);
            if (!r.valid) {
                drop();
                continue;
            }
            if (!r.ok) {
                // Poor odds end an ordinary order, while a strike stays in the list for the next
                // pass, until its own time limit if it has one.
                if (go) drop();
                continue;
            }
            // Removed before the launch, so that nothing the launch sets off can find the same
            // order and run it twice.
            drop();
            _launch(id, o.src, o.t, r.units, r.sea, o.mode.empty() ? "attack" : o.mode);
        }
    }
}

// For each army in sight, finds the lords who can see it and lets at most one of them react. An
// army draws such a reaction once; after that its watched mark keeps it out.
void AI::_watch() {
    std::vector<std::string> ids;
    ids.reserve(w().A.size());
    for (const auto& [aid, a] : w().A)
        ids.push_back(aid);
    // Armies that stand between watches (sieges, parties waiting) keep the places found around them:
    // those are looked up again only when the army has moved or the map's places have changed.
    const std::uint64_t ver = w().place_grid_ver;
    for (const auto& aid : ids) {
        auto it = w().A.find(aid);
        if (it == w().A.end()) continue;
        const Army& a = it->second;
        if (a.chase || a.mode == "home" || a.mode == "aid" || a.mode == "move" || a.watched.value_or(false))
            continue;
        if (w().army_at_sea(aid) || _young(a.owner)) continue;
        const Point pos = w().army_pos(aid);
        NearWatch& near = _near_watch[aid];
        // The ids, distances and table hints are parallel lists read with one index, so they are
        // always rebuilt together.
        if (!near.found || near.pos != pos || near.ver != ver) {
            near.found = true;
            near.pos = pos;
            near.ver = ver;
            near.ids = w().places_near(pos, 130.0);
            near.d.clear();
            near.at.assign(near.ids.size(), 0);
            for (const auto& sid : near.ids) {
                const Point p = w().place_pos(sid);
                near.d.push_back(std::hypot(p[0] - pos[0], p[1] - pos[1]));
            }
        }
        const std::string owner = a.owner;
        const std::string tgt_owner = w().place_owner(a.target);
        // Watchers grouped by lord, in the order found.
        std::vector<std::pair<std::string, std::vector<std::string>>> watchers;
        const std::size_t rows = g_.S.size();
        for (std::size_t k = 0; k < near.ids.size(); ++k) {
            const std::string& sid = near.ids[k];
            const Settlement* s = find_hinted(g_.S, sid, near.at[k], rows);
            if (!s || s->ruin) continue;
            const std::string& lo = s->owner;
            // The army's own lord does not count as a watcher, nor does the owner of its target.
            if (lo == owner || lo == tgt_owner) continue;
            // Places are gathered within 130, but each sees only as far as its own vision, so most
            // of the work is done by this distance.
            if (near.d[k] > w().vision_of(*s) || !alive_lord(lo)) continue;
            auto g =
                std::find_if(watchers.begin(), watchers.end(), [&](const auto& e) { return e.first == lo; });
            if (g == watchers.end())
                watchers.push_back({lo, {sid}});
            else
                g->second.push_back(sid);
        }
        if (watchers.empty()) continue;
        const double power = w().army_power(it->second.units, owner);
        auto of = w().F.find(owner);
        const bool raider = of != w().F.end() && of->second.kind == "raider";
        for (const auto& [lo, sids] : watchers) {
            // Raiders may be intercepted by anyone, other armies only by a lord at war with their
            // owner.
            if (!raider && w().get_rel(lo, owner) != "war") continue;
            const double aggr = _pers(lo).aggr;
            std::string base;
            for (const auto& sid : sids) {
                // The party would be 0.6 of the garrison, so that share must clearly beat the
                // army. At an aggr of 0.5 the margin is 1.3: against a power of 100 the garrison
                // needs about 217. The first place that is strong enough is taken, not the
                // strongest.
                if (w().army_power(w().place_gar(sid), lo) * 0.6 > power * (1.5 - 0.4 * aggr)) {
                    base = sid;
                    break;
                }
            }
            if (base.empty()) continue;
            // Set before the roll, so a lord who lets the army pass does not get another try at
            // the next watch.
            g_.A.at(aid).watched = true;
            // The chance rises with aggr: 0.6 at 0.5. Even when it fails, the loop ends and no
            // other lord is asked.
            if (roll(0.35 + 0.5 * aggr)) {
                const Units party = _fraction(w().place_gar(base), 0.6);
                // Rounding down by kind can leave a small party; fewer than 6 men do not ride out.
                if (party.total() >= 6) {
                    ActFor act(g_, lo);
                    intercept(base, aid, party, lo);
                }
            }
            break;
        }
    }
    // Armies gone since are forgotten now and then.
    if (_near_watch.size() > 2 * w().A.size() + 32)
        std::erase_if(_near_watch, [&](const auto& e) { return !w().A.contains(e.first); });
}

} // namespace zz
