// The wilds on the world's clock: the single-player tick and the online world's, seeding a new
// world, joining and retiring lords, emptying, the saved state and the names of places gone.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/defs_finds.h"
#include "core/safe_parse.h"
#include "sim/wilds.h"
#include "sim/wilds_text.h"

namespace zz {

// --- the tick --------------------------------------------------------------------------------------

// One body for both games: online, the world's own perspective, each lord's near finds in turn,
// camps sooner the more lords are on, and every lord's demand watched.
void Wilds::tick(double dt) {
    Game& g = g_;
    // The negated comparison turns away NaN along with zero and negative steps. An infinite step
    // has its own test, since it would otherwise be added to _step_t and handed to the camps as
    // their step.
    if (!(dt > 0.0) || !std::isfinite(dt)) return;
    // 1-2.
    if (!_seeded) seed_world(true);
    // Made only online, and declared at this level so that it lasts until tick returns. _near_each
    // and _demands_tick then set their own SeeAs for one lord at a time within it.
    std::optional<SeeAs> world;
    if (g.multi) world.emplace(g, "");
    // 3: each timer at most once a call, however long the step.
    if (due(_find_t, dt)) {
        _find_t = g.rng.randf_range(45.0, 80.0);
        spawn_find(false, true);
    }
    if (g.multi) {
        // Online the near timers live in the lords' profiles, so _near_t is not counted down here.
        _near_each();
    } else if (due(_near_t, dt)) {
        _near_t = g.rng.randf_range(240.0, 420.0);
        if (near_count() < near_cap()) spawn_find(true);
    }
    if (due(_exp_t, dt)) {
        _exp_t = 20.0;
        _expire_some();
    }
    if (due(_lord_t, dt)) {
        _lord_t = g.rng.randf_range(14.0, 24.0);
        _lords_gather();
    }
    if (due(_way_t, dt)) {
        _way_t = g.rng.randf_range(25.0, 40.0);
        _waylay();
    }
    // The camps move in steps of five seconds or more and are handed the whole sum, so no time is
    // lost between them. With dt at 2.0 the third call brings _step_t to 6.0, and _camps_tick gets
    // 6.0, not 5.0.
    _step_t += dt;
    if (_step_t >= 5.0) {
        const double step = _step_t;
        _step_t = 0.0;
        _camps_tick(step);
    }
    if (due(_camp_t, dt)) {
        const double t = g.rng.randf_range(420.0, 780.0);
        // Online the wait shrinks with the number of lords: 25 of them make the divisor 2, so 420
        // to 780 becomes 210 to 390. In single player offline_mode stretches the same draw to
        // between 1050 and 1950.
        _camp_t = g.multi ? t / (1.0 + static_cast<double>(g.humans_online().size()) / 25.0)
                          : t * (g.offline_mode ? 2.5 : 1.0);
        _new_camp();
    }
    if (due(_clear_t, dt)) {
        _clear_t = g.rng.randf_range(40.0, 70.0);
        _lords_clear();
    }
    // 4.
    if (g.multi) {
        _demands_tick();
        return;
    }
    // A demand whose exp is missing or no number is dropped without counting as refused, and so is
    // any demand in offline_mode. Otherwise it is refused once the clock has passed exp. The
    // negated comparison makes a NaN exp count as passed too.
    const Var d = demand();
    if (!d.empty()) {
        const auto e = d.find("exp");
        if (g.offline_mode || e == d.end() || !e->is_number())
            set_demand(Var::object());
        else if (!(g.clock <= e->get<double>()))
            refuse_demand(true);
    }
}

// Gives a few lords a turn per tick and moves on round the list, so the cost of a tick stays
// small. A lord's timer falls by the clock time since that lord's last turn, not by dt, so a
// longer wait between turns does not slow it.
void Wilds::_near_each() {
    Game& g = g_;
    const std::vector<std::string> on = g.humans_online();
    const std::size_t k = on.size();
    if (k == 0) return;
    // One turn up to 59 lords, two from 60, three from 120, and never more than there are lords.
    const std::size_t turns = std::min(k, 1 + k / 60);
    for (std::size_t i = 0; i < turns; ++i) {
        // The remainder is taken with the present count, so the index stays in range after lords
        // have left.
        _near_i = (_near_i + 1) % k;
        // Has to stand before g.P(), which is read for the lord whose turn it is.
        SeeAs as(g, on[_near_i]);
        Profile& p = g.P();
        // A profile with no earlier turn reads as seen just now, so nothing is taken off its timer
        // this time.
        const double since = g.clock - p.w_near_seen.value_or(g.clock);
        p.w_near_seen = g.clock;
        double t = p.w_near_t.value_or(g.rng.randf_range(200.0, 320.0));
        if (!std::isfinite(t)) t = 0.0;
        // A clock that went backwards takes off nothing, and a long absence takes off at most 600.
        t -= std::clamp(std::isfinite(since) ? since : 0.0, 0.0, 600.0);
        if (t <= 0.0) {
            // The timer is drawn again even when the lord is at near_cap, so a full lord waits
            // another 240 to 420 before the next try.
            t = g.rng.randf_range(240.0, 420.0);
            if (near_count() < near_cap()) spawn_find(true);
        }
        // The profile is asked for afresh, so this write does not depend on p still being good
        // after spawn_find.
        g.P().w_near_t = t;
    }
}

// A demand is held in two places: the camp's dem_h in O names the lord, and the lord's own demand
// names the camp. This walks the camps with a dem_h, clears those whose two sides no longer agree,
// and ends demands that are out of time.
void Wilds::_demands_tick() {
    Game& g = g_;
    // The ids are gathered first, so that camps is not being walked while demands are refused or
    // dropped. For the same reason each camp is looked up again below.
    std::vector<std::string> ids;
    for (const auto& [oid, c] : camps)
        if (auto o = g.O.find(oid); o != g.O.end() && !o->second.dem_h.empty()) ids.push_back(oid);
    for (const auto& oid : ids) {
        auto o = g.O.find(oid);
        if (o == g.O.end() || o->second.dem_h.empty()) continue;
        // A copy, because dem_h itself may be cleared while h is still in use.
        const std::string h = o->second.dem_h;
        if (!g.PX.contains(h)) {
            o.value().dem_h.clear();
            continue;
        }
        SeeAs as(g, h);
        const Var d = demand();
        // The lord's demand now names another camp or none, so just this camp's side is cleared
        // and the lord's demand is left alone.
        if (d.value("oid", std::string()) != oid) {
            g.O.find(oid).value().dem_h.clear();
        } else if (g.away()) {
            // A demand on a lord who is away lapses on both sides and is not counted as refused.
            set_demand(Var::object());
            g.O.find(oid).value().dem_h.clear();
        } else if (const double exp = d.value("exp", 0.0); !(g.clock <= exp)) {
            // A demand without exp reads as 0.0 here, so it is refused as soon as the clock is
            // above zero.
            refuse_demand(true);
        }
    }
}

// --- seeding, joining and retiring ---------------------------------------------------------------------

void Wilds::seed_world(bool quiet) {
    Game& g = g_;
    // 1.
    _seeded = true;
    // 2.
    for (const auto& rid : g.region_ids) {
        const double area = g.MAP.at(rid).area;
        // Four finds for an area of 5500, with a jitter that settles the rounding. An area of 2000
        // gives 1.45, so between 1.05 and 1.85, which rounds to one or two. A region with no
        // finite area gets none, and a huge one stops at five.
        const double x = (std::isfinite(area) ? area : 0.0) * 4.0 / 5500.0 + g.rng.randf_range(-0.4, 0.4);
        const int n = static_cast<int>(std::clamp(std::round(x), 0.0, 5.0));
        for (int i = 0; i < n; ++i)
            spawn_find(false, true, "", std::nullopt, rid);
    }
    // 3.
    if (!g.multi) _first_finds(quiet);
    // 4.
    for (int i = 0; i < 6; ++i)
        spawn_camp(false, true);
    // 5.
    _find_t = g.rng.randf_range(45.0, 80.0);
    _near_t = g.rng.randf_range(200.0, 320.0);
    _lord_t = g.rng.randf_range(30.0, 60.0);
    _camp_t = g.rng.randf_range(420.0, 780.0);
    // The first clearing waits longer than the 40 to 70 between later ones. _exp_t and _way_t are
    // not drawn here and keep what they hold.
    _clear_t = g.rng.randf_range(120.0, 240.0);
}

// Lays out the finds a player starts with. In single player seed_world calls it; online on_join
// does so for each lord who joins, since the seeding there has no one player to place them near.
void Wilds::_first_finds(bool quiet) {
    static constexpr const char* kThird[] = {"stone", "wagon", "gold", "iron"};
    _spawn_close("timber", quiet);
    _spawn_close("deer", quiet);
    _spawn_close(kThird[g_.rng.index(4)], quiet);
}

// Looks for a spot near the player first. If there is none, spawn_find is left to choose the
// place, so the kind is still tried.
void Wilds::_spawn_close(const std::string& kind, bool quiet) {
    if (const auto spot = _spot_near_player(12.0, 38.0, FIND_CLEAR, FIND_APART, 1.6, 0.0))
        spawn_find(true, quiet, kind, spot->first);
    else
        spawn_find(true, quiet, kind);
}

void Wilds::on_join() {
    Game& g = g_;
    // Needs the joining lord to be the present perspective, because the finds and the timer below
    // go to that lord.
    if (!g.multi || g.me.empty()) return;
    _first_finds(true);
    g.P().w_near_t = g.rng.randf_range(200.0, 320.0);
    // Marks the lord as seen now, so that _near_each does not take earlier time off the new timer.
    g.P().w_near_seen = g.clock;
}

void Wilds::on_retire(const std::string& h) {
    Game& g = g_;
    if (!g.multi || h.empty()) return;
    // Runs before the profile is looked for, so camps let go of h even when the profile is already
    // gone. _drop_demand is called while camps is being walked, so it must not add or remove
    // camps.
    for (const auto& [oid, c] : camps)
        if (auto o = g.O.find(oid); o != g.O.end() && o->second.dem_h == h) _drop_demand(oid);
    if (!g.PX.contains(h)) return;
    Profile& p = g._pf(h);
    p.w_demand = Var::object();
    p.w_paid.clear();
}

// --- emptying and the saved state -----------------------------------------------------------------------

void Wilds::clear() {
    // The ids are copied so that unregistering a camp cannot upset the walk over camps.
    std::vector<std::string> ids;
    for (const auto& [id, c] : camps)
        ids.push_back(id);
    for (const auto& id : ids)
        _unregister_camp(id, false);
    camps.clear();
    finds.clear();
    grid_.clear();
    _ids.clear();
    gone.clear();
    _gone_ids.clear();
    set_demand(Var::object());
    demand_ = Var::object();
    // Unless a saved state is then read, the next tick seeds a new world.
    _seeded = false;
    _exp_i = 0;
    _step_t = 0.0;
    _near_i = _camp_i = 0;
    loaded_.clear();
    loaded_ready_ = false;
    g_._invalidate();
}

namespace {

// The timers by name; a timer the file lacks (or gives as no finite number) stays as it stands.
struct WildsTimers {
    std::optional<double> find, near, exp, lord, way, camp, clear;
    static const Fields<WildsTimers>& fields() {
        using T = WildsTimers;
        static const Fields<T> f{ZZ_FIELD(T, find), ZZ_FIELD(T, near), ZZ_FIELD(T, exp),  ZZ_FIELD(T, lord),
                                 ZZ_FIELD(T, way),  ZZ_FIELD(T, camp), ZZ_FIELD(T, clear)};
        return f;
    }
};

// A find as read, by the keys of Find: its place and goods kept apart, so that a find without
// them is known and dropped.
struct FindOnFile : Find {
    std::optional<Point> pos_in;
    std::optional<Goods> goods_in;
    static const Fields<FindOnFile>& fields() {
        using F = FindOnFile;
        static const Fields<F> f{field_in<F, &F::id>("id"),       field_in<F, &F::kind>("kind"),
                                 field_in<F, &F::pos_in>("pos"),  field_in<F, &F::region>("region"),
                                 field_in<F, &F::near>("near"),   field_in<F, &F::goods_in>("goods"),
                                 field_in<F, &F::total>("total"), field_in<F, &F::t>("t"),
                                 field_in<F, &F::exp>("exp"),     field_in<F, &F::lord_t>("lord_t"),
                                 field_in<F, &F::np>("np"),       field_in<F, &F::lord_cart>("lord_cart")};
        return f;
    }
};

// A camp's place as read: the same, for its point.
struct CampOnFile : CampSite {
    // The name kept when the record gives none.
    CampOnFile() { name = "Outlaw Camp"; }
    std::optional<Point> pos_in;
    static const Fields<CampOnFile>& fields() {
        using C = CampOnFile;
        static const Fields<C> f{field_in<C, &C::region>("region"), field_in<C, &C::name>("name"),
                                 field_in<C, &C::pos_in>("pos"), field_in<C, &C::near>("near")};
        return f;
    }
};

// The saved state as read. Saves before the timers had names hold them as "t", an array in the
// order find, near, exp, lord, way, camp, clear.
struct WildsState {
    int v = 0;
    // Optional, so that a state with no finds at all can be told from one with an empty map.
    // read_state gives up on the first and accepts the second.
    std::optional<IdMap<FindOnFile>> finds;
    IdMap<CampOnFile> camps;
    IdMap<GonePlace> gone;
    std::optional<WildsTimers> timers;
    std::optional<Var> t;
    static const Fields<WildsState>& fields() {
        using W = WildsState;
        static const Fields<W> f{ZZ_FIELD(W, v),    ZZ_FIELD(W, finds),  ZZ_FIELD(W, camps),
                                 ZZ_FIELD(W, gone), ZZ_FIELD(W, timers), ZZ_FIELD(W, t)};
        return f;
    }
};

constexpr int STATE_VERSION = 2;

// Guards places read from a save: both parts must be finite and smaller than 1e7 in size.
bool finite_point(const Point& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::fabs(p[0]) < 1e7 && std::fabs(p[1]) < 1e7;
}

} // namespace

void Wilds::write_state(PackWriter& w) const {
    // The map's size is written ahead of its entries, so it must equal the number of keys that
    // follow. A sixth key needs a 6 here.
    w.map(5);
    w.str("v");
    w.integer(STATE_VERSION);
    w.str("finds");
    write_value(w, finds);
    w.str("camps");
    write_value(w, camps);
    w.str("gone");
    write_value(w, gone);
    w.str("timers");
    // The braces fill WildsTimers by position, so this order must follow the order in which its
    // members are declared.
    write_value(w, WildsTimers{_find_t, _near_t, _exp_t, _lord_t, _way_t, _camp_t, _clear_t});
}

// Goes through the bytes of write_state, so both forms of the save come from one description.
// Bytes that cannot be parsed give an empty object.
Var Wilds::save_state() const {
    PackWriter w;
    write_state(w);
    return parse_msgpack(w.bytes()).value_or(Var::object());
}

void Wilds::load_state(const Var& d) {
    PackWriter w;
    w.value(d);
    read_state(PackReader(w.bytes()));
}

// Empties the wilds before reading. A state that cannot be read therefore leaves them empty and
// unseeded, and the next tick seeds them.
void Wilds::read_state(PackReader from) {
    Game& g = g_;
    // 1-2.
    clear();
    WildsState d;
    if (!read_value(from, d) || !d.finds) return;
    // 3.
    _seeded = true;
    // 4: a find of a kind or region this game does not know, or with no place or goods map, is
    // dropped.
    for (auto& [id, v] : *d.finds) {
        if (!Defs::find_kind(v.kind) || !g.MAP.contains(v.region)) continue;
        if (!v.goods_in || !v.pos_in || !finite_point(*v.pos_in)) continue;
        if (id.empty() || finds.contains(id) || g.SITES.contains(id)) continue;
        // Copies just the Find part of the record. The id then comes from the map's key, whatever
        // the record itself said.
        Find f = v;
        f.id = id;
        f.pos = *v.pos_in;
        f.goods = *v.goods_in;
        // Far above any find the kinds make, so that counts of goods and carts stay whole numbers.
        constexpr double GOODS_MAX = 1e5;
        for (std::size_t i = 0; i < Goods::N; ++i)
            f.goods[i] = std::isfinite(f.goods[i]) ? std::clamp(f.goods[i], 0.0, GOODS_MAX) : 0.0;
        for (double* x : {&f.total, &f.t, &f.exp, &f.lord_t})
            if (!std::isfinite(*x)) *x = 0.0;
        f.total = std::clamp(f.total, 0.0, GOODS_MAX * Goods::N);
        // finds, grid_ and _ids must all know the find. The grid is filled before f is moved into
        // finds, as f is spent afterwards.
        grid_add(f);
        _ids.push_back(id);
        finds.insert_or_assign(id, std::move(f));
    }
    // 5: a camp stands again only with its state in O and its region on the map, and never in place
    // of a site of the map or a vein.
    for (auto& [id, v] : d.camps) {
        if (!g.O.contains(id) || g.SITES.contains(id) || !g.MAP.contains(v.region)) continue;
        if (!v.pos_in || !finite_point(*v.pos_in)) continue;
        CampSite c = v;
        c.id = id;
        c.pos = *v.pos_in;
        _register_camp(c);
        SiteState& o = g.O.find(id).value();
        // A loaded camp waits at least 180 before it asks: a saved 20 becomes 180, a saved 400
        // stays, and a value that is not finite becomes 300.
        o.ask_t = std::isfinite(o.ask_t) ? std::max(o.ask_t, 180.0) : 300.0;
    }
    // 6.
    for (auto& [id, e] : d.gone)
        _note_gone(id, e.name, e.region, finite_point(e.pos) ? e.pos : Point{0.0, 0.0});
    // 7.
    double* timers[7] = {&_find_t, &_near_t, &_exp_t, &_lord_t, &_way_t, &_camp_t, &_clear_t};
    if (d.timers) {
        const WildsTimers& t = *d.timers;
        const std::optional<double>* named[7] = {&t.find, &t.near, &t.exp,  &t.lord,
                                                 &t.way,  &t.camp, &t.clear};
        for (std::size_t i = 0; i < 7; ++i)
            if (*named[i]) *timers[i] = **named[i];
    } else if (d.t && d.t->is_array() && d.t->size() >= 7) {
        // Judged entry by entry, so one bad entry leaves just its own timer as it was.
        for (std::size_t i = 0; i < 7; ++i)
            if (const Var& x = (*d.t)[i]; x.is_number() && std::isfinite(x.get<double>()))
                *timers[i] = x.get<double>();
    }
    g._invalidate();
}

// --- places gone ----------------------------------------------------------------------------------------

Point Wilds::lost_pos(const std::string& id) const {
    // A find that still stands comes before the record of places gone. An id known to neither
    // gives the origin.
    if (auto f = finds.find(id); f != finds.end()) return f->second.pos;
    if (auto e = gone.find(id); e != gone.end()) return e->second.pos;
    return {0.0, 0.0};
}

// Tries the standing find, then the gone record if its region is on the map, then the player's
// seat, then the first region. The result is empty only if the find's own region is empty or there
// are no regions to fall back on.
std::string Wilds::lost_region(const std::string& id) const {
    const Game& g = g_;
    if (auto f = finds.find(id); f != finds.end()) return f->second.region;
    if (auto e = gone.find(id); e != gone.end() && g.MAP.contains(e->second.region)) return e->second.region;
    if (g.MAP.contains(g.P().seat_region)) return g.P().seat_region;
    return g.region_ids.empty() ? std::string() : g.region_ids.front();
}

std::string Wilds::lost_name(const std::string& id) const {
    if (auto f = finds.find(id); f != finds.end()) {
        const Defs::FindKindDef* k = Defs::find_kind(f->second.kind);
        return k ? std::string(k->name) : "a place now gone";
    }
    if (auto e = gone.find(id); e != gone.end()) return e->second.name;
    return "a place now gone";
}

} // namespace zz
