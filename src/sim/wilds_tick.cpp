// The wilds on the world's clock: the single-player tick and the online world's, seeding a new
// world, joining and retiring lords, emptying, the saved state and the names of places gone.
#include <algorithm>
#include <cmath>

#include "core/defs_finds.h"
#include "sim/wilds.h"
#include "sim/wilds_text.h"

namespace zz {

// --- the tick --------------------------------------------------------------------------------------

void Wilds::tick(double dt) {
    Game& g = g_;
    if (!(dt > 0.0) || !std::isfinite(dt)) return;
    // 1-2.
    if (!_seeded) seed_world(true);
    if (g.multi) {
        _tick_world(dt);
        return;
    }
    // 3: each timer at most once a call, however long the step.
    if (due(_find_t, dt)) {
        _find_t = g.rng.randf_range(45.0, 80.0);
        spawn_find(false, true);
    }
    if (due(_near_t, dt)) {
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
    _step_t += dt;
    if (_step_t >= 5.0) {
        const double step = _step_t;
        _step_t = 0.0;
        _camps_tick(step);
    }
    if (due(_camp_t, dt)) {
        _camp_t = g.rng.randf_range(420.0, 780.0) * (g.offline_mode ? 2.5 : 1.0);
        _new_camp();
    }
    if (due(_clear_t, dt)) {
        _clear_t = g.rng.randf_range(40.0, 70.0);
        _lords_clear();
    }
    // 4.
    const Var d = demand();
    if (!d.empty()) {
        const auto e = d.find("exp");
        if (g.offline_mode || e == d.end() || !e->is_number())
            set_demand(Var::object());
        else if (!(g.clock <= e->get<double>()))
            refuse_demand(true);
    }
}

void Wilds::_tick_world(double dt) {
    Game& g = g_;
    SeeAs world(g, "");
    // 1.
    if (due(_find_t, dt)) {
        _find_t = g.rng.randf_range(45.0, 80.0);
        spawn_find(false, true);
    }
    // 2.
    _near_each();
    // 3.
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
    _step_t += dt;
    if (_step_t >= 5.0) {
        const double step = _step_t;
        _step_t = 0.0;
        _camps_tick(step);
    }
    // 4.
    if (due(_camp_t, dt)) {
        const double on = static_cast<double>(g.humans_online().size());
        _camp_t = g.rng.randf_range(420.0, 780.0) / (1.0 + on / 25.0);
        _new_camp();
    }
    // 5.
    if (due(_clear_t, dt)) {
        _clear_t = g.rng.randf_range(40.0, 70.0);
        _lords_clear();
    }
    // 6.
    _demands_tick();
}

void Wilds::_near_each() {
    Game& g = g_;
    const std::vector<std::string> on = g.humans_online();
    const std::size_t k = on.size();
    if (k == 0) return;
    const std::size_t turns = std::min(k, 1 + k / 60);
    for (std::size_t i = 0; i < turns; ++i) {
        _near_i = (_near_i + 1) % k;
        SeeAs as(g, on[_near_i]);
        Profile& p = g.P();
        const double since = g.clock - p.w_near_seen.value_or(g.clock);
        p.w_near_seen = g.clock;
        double t = p.w_near_t.value_or(g.rng.randf_range(200.0, 320.0));
        if (!std::isfinite(t)) t = 0.0;
        t -= std::clamp(std::isfinite(since) ? since : 0.0, 0.0, 600.0);
        if (t <= 0.0) {
            t = g.rng.randf_range(240.0, 420.0);
            if (near_count() < near_cap()) spawn_find(true);
        }
        g.P().w_near_t = t;
    }
}

void Wilds::_demands_tick() {
    Game& g = g_;
    std::vector<std::string> ids;
    for (const auto& [oid, c] : camps)
        if (auto o = g.O.find(oid); o != g.O.end() && !o->second.dem_h.empty()) ids.push_back(oid);
    for (const auto& oid : ids) {
        auto o = g.O.find(oid);
        if (o == g.O.end() || o->second.dem_h.empty()) continue;
        const std::string h = o->second.dem_h;
        if (!g.PX.contains(h)) {
            o.value().dem_h.clear();
            continue;
        }
        SeeAs as(g, h);
        const Var d = demand();
        if (d.value("oid", std::string()) != oid) {
            g.O.find(oid).value().dem_h.clear();
        } else if (g.away()) {
            set_demand(Var::object());
            g.O.find(oid).value().dem_h.clear();
        } else if (const double exp = d.value("exp", 0.0); !(g.clock <= exp)) {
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
    _clear_t = g.rng.randf_range(120.0, 240.0);
}

void Wilds::_first_finds(bool quiet) {
    static constexpr const char* kThird[] = {"stone", "wagon", "gold", "iron"};
    _spawn_close("timber", quiet);
    _spawn_close("deer", quiet);
    _spawn_close(kThird[g_.rng.index(4)], quiet);
}

void Wilds::_spawn_close(const std::string& kind, bool quiet) {
    if (const auto spot = _spot_near_player(12.0, 38.0, FIND_CLEAR, FIND_APART, 1.6, 0.0))
        spawn_find(true, quiet, kind, spot->first);
    else
        spawn_find(true, quiet, kind);
}

void Wilds::on_join() {
    Game& g = g_;
    if (!g.multi || g.me.empty()) return;
    _first_finds(true);
    g.P().w_near_t = g.rng.randf_range(200.0, 320.0);
    g.P().w_near_seen = g.clock;
}

void Wilds::on_retire(const std::string& h) {
    Game& g = g_;
    if (!g.multi || h.empty()) return;
    for (const auto& [oid, c] : camps)
        if (auto o = g.O.find(oid); o != g.O.end() && o->second.dem_h == h) _drop_demand(oid);
    if (!g.PX.contains(h)) return;
    Profile& p = g._pf(h);
    p.w_demand = Var::object();
    p.w_paid.clear();
}

// --- emptying and the saved state -----------------------------------------------------------------------

void Wilds::clear() {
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
    _seeded = false;
    _exp_i = 0;
    _step_t = 0.0;
    _near_i = _camp_i = 0;
    loaded_.clear();
    loaded_ready_ = false;
    g_._invalidate();
}

Var Wilds::save_state() const {
    Var camps_out = Var::object();
    for (const auto& [id, c] : camps)
        camps_out[id] =
            Var{{"region", c.region}, {"name", c.name}, {"pos", save_value(c.pos)}, {"near", c.near}};
    Var finds_out = Var::object();
    for (const auto& [id, f] : finds)
        finds_out[id] = save_value(f);
    Var gone_out = Var::object();
    for (const auto& [id, e] : gone)
        gone_out[id] = save_value(e);
    return Var{{"v", 1},
               {"finds", std::move(finds_out)},
               {"camps", std::move(camps_out)},
               {"gone", std::move(gone_out)},
               {"t", Var::array({_find_t, _near_t, _exp_t, _lord_t, _way_t, _camp_t, _clear_t})}};
}

namespace {

bool finite_point(const Point& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::fabs(p[0]) < 1e7 && std::fabs(p[1]) < 1e7;
}

} // namespace

void Wilds::load_state(const Var& d) {
    Game& g = g_;
    // 1-2.
    clear();
    if (!d.is_object()) return;
    auto fs = d.find("finds");
    if (fs == d.end() || !fs->is_object()) return;
    // 3.
    _seeded = true;
    // 4: a find of a kind or region this game does not know, or with no goods map, is dropped.
    for (auto it = fs->begin(); it != fs->end(); ++it) {
        const Var& v = it.value();
        if (!v.is_object()) continue;
        const std::string id = it.key();
        auto kind = v.find("kind"), region = v.find("region"), goods = v.find("goods");
        if (kind == v.end() || !kind->is_string() || !Defs::find_kind(kind->get<std::string>())) continue;
        if (region == v.end() || !region->is_string() || !g.MAP.contains(region->get<std::string>()))
            continue;
        if (goods == v.end() || !goods->is_object()) continue;
        if (id.empty() || finds.contains(id) || g.SITES.contains(id)) continue;
        Point pos{};
        auto p = v.find("pos");
        if (p == v.end() || !load_value(pos, *p) || !finite_point(pos)) continue;
        Find f = from_var<Find>(v);
        f.id = id;
        f.pos = pos;
        for (std::size_t i = 0; i < Goods::N; ++i)
            if (!std::isfinite(f.goods[i]) || f.goods[i] < 0.0) f.goods[i] = 0.0;
        for (double* x : {&f.total, &f.t, &f.exp, &f.lord_t})
            if (!std::isfinite(*x)) *x = 0.0;
        grid_add(f);
        _ids.push_back(id);
        finds.insert_or_assign(id, std::move(f));
    }
    // 5: a camp stands again only with its state in O and its region on the map, and never in place
    // of a site of the map or a vein.
    if (auto cs = d.find("camps"); cs != d.end() && cs->is_object()) {
        for (auto it = cs->begin(); it != cs->end(); ++it) {
            const Var& v = it.value();
            const std::string id = it.key();
            if (!v.is_object() || !g.O.contains(id) || g.SITES.contains(id)) continue;
            CampSite c;
            c.id = id;
            if (auto r = v.find("region"); r != v.end() && r->is_string()) c.region = r->get<std::string>();
            if (!g.MAP.contains(c.region)) continue;
            auto p = v.find("pos");
            if (p == v.end() || !load_value(c.pos, *p) || !finite_point(c.pos)) continue;
            c.name = "Outlaw Camp";
            if (auto n = v.find("name"); n != v.end() && n->is_string()) c.name = n->get<std::string>();
            if (auto n = v.find("near"); n != v.end() && n->is_string()) c.near = n->get<std::string>();
            _register_camp(c);
            SiteState& o = g.O.find(id).value();
            o.ask_t = std::isfinite(o.ask_t) ? std::max(o.ask_t, 180.0) : 300.0;
        }
    }
    // 6.
    if (auto gn = d.find("gone"); gn != d.end() && gn->is_object()) {
        for (auto it = gn->begin(); it != gn->end(); ++it) {
            if (!it.value().is_object()) continue;
            GonePlace e = from_var<GonePlace>(it.value());
            if (!finite_point(e.pos)) e.pos = {0.0, 0.0};
            _note_gone(it.key(), e.name, e.region, e.pos);
        }
    }
    // 7.
    if (auto t = d.find("t"); t != d.end() && t->is_array() && t->size() >= 7) {
        double* timers[7] = {&_find_t, &_near_t, &_exp_t, &_lord_t, &_way_t, &_camp_t, &_clear_t};
        for (std::size_t i = 0; i < 7; ++i)
            if ((*t)[i].is_number() && std::isfinite((*t)[i].get<double>()))
                *timers[i] = (*t)[i].get<double>();
    }
    g._invalidate();
}

// --- places gone ----------------------------------------------------------------------------------------

Point Wilds::lost_pos(const std::string& id) const {
    if (auto f = finds.find(id); f != finds.end()) return f->second.pos;
    if (auto e = gone.find(id); e != gone.end()) return e->second.pos;
    return {0.0, 0.0};
}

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
