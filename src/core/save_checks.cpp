// The rules a save or world file must pass on load, and the running world before it is written.
#include "core/save_checks.h"

#include <string_view>
#include <unordered_map>

#include "core/defs.h"
#include "core/game.h"
#include "core/pack_writer.h"
#include "core/save_view.h"
#include "sim/wilds.h"

namespace zz {

const FileLimits& save_file_limits() {
    static const FileLimits l{4u << 20, 4u << 20,
                              ParseLimits{.max_depth = 24,
                                          .max_items = 1u << 14,
                                          .max_total = 1u << 19,
                                          .max_string = 16u << 10,
                                          .max_key = 256}};
    return l;
}

const FileLimits& world_file_limits() {
    static const FileLimits l{256u << 20, 768u << 20,
                              ParseLimits{.max_depth = 32,
                                          .max_items = 1u << 22,
                                          .max_total = 1u << 27,
                                          .max_string = 1u << 20,
                                          .max_key = 1024}};
    return l;
}

namespace {

// The keys of a record that hold one point, and the key that holds a list of them.
bool is_point_key(std::string_view k) {
    return k == "pos" || k == "fpos";
}
constexpr std::string_view POINTS_KEY = "pts";

// One whole value read: false only for two numbers outside near. Anything else is no point and
// is left to the records' loading.
bool near_point(PackReader& r, const Rect& near) {
    const PackItem it = r.next();
    if (it.kind != PackItem::Array || it.n != 2) {
        r.skip(it);
        return true;
    }
    const PackItem x = r.next();
    r.skip(x);
    const PackItem y = r.next();
    r.skip(y);
    return !x.number() || !y.number() || near.contains(Point{x.as_double(), y.as_double()});
}

// A map of records by id read whole: false when a record holds a point far off. Where an id or a
// key repeats, the last one is the one judged, as it is the one loaded.
bool records_near(PackReader& r, const Rect& near) {
    const PackItem top = r.next();
    if (top.kind != PackItem::Map) {
        r.skip(top);
        return true;
    }
    std::unordered_map<std::string_view, bool> ok_by_id;
    std::unordered_map<std::string_view, bool> ok_by_key;
    for (std::size_t k = 0; k < top.n && !r.bad(); ++k) {
        const std::string_view id = r.key();
        const PackItem rec = r.next();
        ok_by_key.clear();
        for (std::size_t j = 0; rec.kind == PackItem::Map && j < rec.n && !r.bad(); ++j) {
            const std::string_view name = r.key();
            if (is_point_key(name)) {
                ok_by_key.insert_or_assign(name, near_point(r, near));
            } else if (name == POINTS_KEY) {
                const PackItem pts = r.next();
                bool ok = true;
                for (std::size_t i = 0; pts.kind == PackItem::Array && i < pts.n; ++i)
                    ok = near_point(r, near) && ok;
                if (pts.kind != PackItem::Array) r.skip(pts);
                ok_by_key.insert_or_assign(name, ok);
            } else {
                r.skip();
            }
        }
        if (rec.kind != PackItem::Map) r.skip(rec);
        bool ok = true;
        for (const auto& [name, fine] : ok_by_key)
            ok = ok && fine;
        ok_by_id.insert_or_assign(id, ok);
    }
    for (const auto& [id, ok] : ok_by_id)
        if (!ok) return false;
    return true;
}

} // namespace

bool places_near_map(const Game& g, const SaveView& d) {
    const Rect near = g.map_bounds.far_around();
    for (const char* key : {"A", "C", "SC", "veins"})
        if (auto r = d.at(key); r && !records_near(*r, near)) return false;
    // The wilds' tables, each as the wilds read it.
    auto w = d.at("wilds");
    if (!w) return true;
    const PackItem top = w->next();
    for (std::size_t k = 0; top.kind == PackItem::Map && k < top.n && !w->bad(); ++k) {
        const std::string_view name = w->key();
        if (name == "finds" || name == "camps" || name == "gone") {
            if (!records_near(*w, near)) return false;
        } else {
            w->skip();
        }
    }
    return true;
}

void write_game_file(const Game& g, PackWriter& w, const FileKeys& head, const FileKeys& tail,
                     const FileKeys& end) {
    const WorldRecords& rec = g;
    const auto& fields = WorldRecords::fields();
    std::size_t n = 3 + head.n + tail.n + end.n; // v, game, wilds
    for (const auto& f : fields)
        n += !f.has || f.has(rec);
    w.map(n);
    w.str("v");
    w.integer(Game::SAVE_VERSION);
    w.str("game");
    w.str(Defs::VERSION);
    if (head.write) head.write(w);
    for (const auto& f : fields) {
        if (f.has && !f.has(rec)) continue;
        w.str(f.key);
        f.write(rec, w);
    }
    if (tail.write) tail.write(w);
    w.str("wilds");
    g.wilds->write_state(w);
    if (end.write) end.write(w);
}

std::string far_place(const Game& g) {
    const Rect near = g.map_bounds.far_around();
    auto all_near = [&](const std::vector<Point>& pts) {
        for (const Point& p : pts)
            if (!near.contains(p)) return false;
        return true;
    };
    for (const auto& [id, a] : g.A)
        if (!all_near(a.pts) || (a.pos && !near.contains(*a.pos))) return "army " + id;
    for (const auto& [id, c] : g.C)
        if (!all_near(c.pts) || (c.fpos && !near.contains(*c.fpos))) return "cart " + id;
    for (const auto& [id, s] : g.SC)
        if (!all_near(s.pts)) return "scout " + id;
    for (const auto& [id, v] : g.veins) {
        Point p{};
        if (auto it = v.find("pos"); it != v.end() && load_value(p, *it) && !near.contains(p))
            return "vein " + id;
    }
    for (const auto& [id, f] : g.wilds->finds)
        if (!near.contains(f.pos)) return "find " + id;
    for (const auto& [id, c] : g.wilds->camps)
        if (!near.contains(c.pos)) return "camp " + id;
    for (const auto& [id, e] : g.wilds->gone)
        if (!near.contains(e.pos)) return "place gone " + id;
    return "";
}

} // namespace zz
