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

void Wilds::write_state(PackWriter& w) const {
    w.map(5);
    w.str("v");
    w.integer(1);
    w.str("finds");
    write_value(w, finds);
    w.str("camps");
    w.map(camps.size());
    for (const auto& [id, c] : camps) {
        w.str(id);
        w.map(4);
        w.str("region");
        w.str(c.region);
        w.str("name");
        w.str(c.name);
        w.str("pos");
        w.array(2);
        w.real(c.pos[0]);
        w.real(c.pos[1]);
        w.str("near");
        w.str(c.near);
    }
    w.str("gone");
    write_value(w, gone);
    // The timers as they stand, as the value of them was written.
    w.str("t");
    w.array(7);
    for (double t : {_find_t, _near_t, _exp_t, _lord_t, _way_t, _camp_t, _clear_t})
        w.real(t);
}

Var Wilds::save_state() const {
    PackWriter w;
    write_state(w);
    return parse_msgpack(w.bytes()).value_or(Var::object());
}

namespace {

bool finite_point(const Point& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::fabs(p[0]) < 1e7 && std::fabs(p[1]) < 1e7;
}

// A map's entries by key, in the order of each key's first place, with the last value of a key
// that repeats: what a value of the map holds. The reader stands after the map.
using Entries = std::vector<std::pair<std::string_view, PackReader>>;
Entries entries_of(PackReader& r, const PackItem& head) {
    Entries out;
    out.reserve(head.n < 4096 ? head.n : 4096);
    KeySlots slots(head.n);
    for (std::size_t k = 0; k < head.n && !r.bad(); ++k) {
        const std::string_view key = r.key();
        if (r.bad()) break;
        const std::size_t at = slots.at(out, key);
        if (at < out.size())
            out[at].second = r;
        else
            out.emplace_back(key, r);
        r.skip();
    }
    return out;
}

// The entries of the map at r, or nothing when r holds something else.
std::optional<Entries> map_at(PackReader r) {
    const PackItem it = r.next();
    if (it.kind != PackItem::Map) return std::nullopt;
    Entries e = entries_of(r, it);
    if (r.bad()) return std::nullopt;
    return e;
}

const PackReader* entry(const Entries& e, std::string_view key) {
    for (const auto& [k, r] : e)
        if (k == key) return &r;
    return nullptr;
}

// A text value, or nothing when it is absent or of another kind.
std::optional<std::string_view> text_at(const Entries& e, std::string_view key) {
    const PackReader* at = entry(e, key);
    if (!at) return std::nullopt;
    PackReader r = *at;
    const PackItem it = r.next();
    if (it.kind != PackItem::Str) return std::nullopt;
    return it.s;
}

bool point_at(const Entries& e, std::string_view key, Point& out) {
    const PackReader* at = entry(e, key);
    if (!at) return false;
    PackReader r = *at;
    return read_value(r, out);
}

} // namespace

void Wilds::load_state(const Var& d) {
    PackWriter w;
    w.value(d);
    read_state(PackReader(w.bytes()));
}

void Wilds::read_state(PackReader from) {
    Game& g = g_;
    // 1-2.
    clear();
    const auto d = map_at(from);
    if (!d) return;
    const PackReader* fs_at = entry(*d, "finds");
    const auto fs = fs_at ? map_at(*fs_at) : std::nullopt;
    if (!fs) return;
    // 3.
    _seeded = true;
    // 4: a find of a kind or region this game does not know, or with no goods map, is dropped.
    for (const auto& [key, at] : *fs) {
        const auto v = map_at(at);
        if (!v) continue;
        const std::string id(key);
        const auto kind = text_at(*v, "kind"), region = text_at(*v, "region");
        if (!kind || !Defs::find_kind(*kind)) continue;
        if (!region || !g.MAP.contains(*region)) continue;
        const PackReader* goods = entry(*v, "goods");
        if (!goods || goods->peek() != PackItem::Map) continue;
        if (id.empty() || finds.contains(id) || g.SITES.contains(id)) continue;
        Point pos{};
        if (!point_at(*v, "pos", pos) || !finite_point(pos)) continue;
        Find f{};
        PackReader r = at;
        read_value(r, f);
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
    if (const PackReader* cs_at = entry(*d, "camps"))
        if (const auto cs = map_at(*cs_at)) {
            for (const auto& [key, at] : *cs) {
                const auto v = map_at(at);
                const std::string id(key);
                if (!v || !g.O.contains(id) || g.SITES.contains(id)) continue;
                CampSite c;
                c.id = id;
                if (const auto r = text_at(*v, "region")) c.region = *r;
                if (!g.MAP.contains(c.region)) continue;
                if (!point_at(*v, "pos", c.pos) || !finite_point(c.pos)) continue;
                c.name = "Outlaw Camp";
                if (const auto n = text_at(*v, "name")) c.name = *n;
                if (const auto n = text_at(*v, "near")) c.near = *n;
                _register_camp(c);
                SiteState& o = g.O.find(id).value();
                o.ask_t = std::isfinite(o.ask_t) ? std::max(o.ask_t, 180.0) : 300.0;
            }
        }
    // 6.
    if (const PackReader* gn_at = entry(*d, "gone"))
        if (const auto gn = map_at(*gn_at)) {
            for (const auto& [key, at] : *gn) {
                PackReader r = at;
                if (r.peek() != PackItem::Map) continue;
                GonePlace e{};
                read_value(r, e);
                if (!finite_point(e.pos)) e.pos = {0.0, 0.0};
                _note_gone(std::string(key), e.name, e.region, e.pos);
            }
        }
    // 7.
    if (const PackReader* t_at = entry(*d, "t")) {
        PackReader r = *t_at;
        const PackItem t = r.next();
        if (t.kind == PackItem::Array && t.n >= 7) {
            double* timers[7] = {&_find_t, &_near_t, &_exp_t, &_lord_t, &_way_t, &_camp_t, &_clear_t};
            for (std::size_t i = 0; i < 7 && !r.bad(); ++i) {
                const PackItem x = r.next();
                r.skip(x);
                if (x.number() && std::isfinite(x.as_double())) *timers[i] = x.as_double();
            }
        }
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
