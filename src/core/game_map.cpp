// Reading the map file: every key is checked before anything reaches the world, so a faulty file
// names its first fault in one log line and leaves the world without a map.
#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <unordered_set>

#include "core/defs_houses.h"
#include "core/defs_research.h"
#include "core/game.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/safe_parse.h"

namespace zz {

namespace {

constexpr std::array<std::string_view, 6> COUNTRIES{"ENG", "WLS", "SCT", "IRE", "MAN", "CHI"};
constexpr std::uintmax_t MAX_FILE_BYTES = 256u << 20;

template <std::size_t N> bool one_of(const std::array<std::string_view, N>& xs, std::string_view s) {
    return std::find(xs.begin(), xs.end(), s) != xs.end();
}

std::string in_quotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// --- shapes of values ----------------------------------------------------------------------------

bool as_number(const Var& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out);
}

bool as_whole(const Var& v, long long lo, long long hi, long long& out) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi)) return false;
        out = static_cast<long long>(u);
    } else if (v.is_number_integer()) {
        out = v.get<std::int64_t>();
    } else {
        double d;
        if (!as_number(v, d) || d != std::floor(d) || d < static_cast<double>(lo) ||
            d > static_cast<double>(hi))
            return false;
        out = static_cast<long long>(d);
    }
    return out >= lo && out <= hi;
}

bool as_point(const Var& v, Point& out) {
    return v.is_array() && v.size() == 2 && as_number(v[0], out[0]) && as_number(v[1], out[1]);
}

bool as_points(const Var& v, std::vector<Point>& out) {
    if (!v.is_array()) return false;
    out.clear();
    out.reserve(v.size());
    for (const auto& e : v) {
        Point p;
        if (!as_point(e, p)) return false;
        out.push_back(p);
    }
    return true;
}

bool is_points(const Var& v) {
    if (!v.is_array()) return false;
    Point p;
    return std::all_of(v.begin(), v.end(), [&](const Var& e) { return as_point(e, p); });
}

bool is_lines(const Var& v) {
    return v.is_array() && std::all_of(v.begin(), v.end(), is_points);
}

// The first fault found while reading, with where it was.
struct Fault {
    std::string text;
    bool operator()(std::string_view where, std::string_view what) {
        if (text.empty()) text = std::string(where) + ": " + std::string(what);
        return false;
    }
};

// Reads the keys of one object of the file.
class Reader {
public:
    Reader(const Var& obj, std::string where, Fault& fault)
        : obj_(obj), where_(std::move(where)), fault_(fault) {}
    void rename(std::string where) { where_ = std::move(where); }
    const std::string& where() const { return where_; }

    bool fail(std::string_view key, std::string_view what) {
        return fault_(where_, in_quotes(key) + " " + std::string(what));
    }

    // The value of a required key; null and a fault when it is absent.
    const Var* need(std::string_view key) {
        auto it = obj_.find(key);
        if (it == obj_.end()) {
            fault_(where_, "missing " + in_quotes(key));
            return nullptr;
        }
        return &*it;
    }
    // The value of an optional key; null when it is absent or null.
    const Var* opt(std::string_view key) const {
        auto it = obj_.find(key);
        return it == obj_.end() || it->is_null() ? nullptr : &*it;
    }

    bool text(std::string_view key, std::string& out, bool nonempty = false) {
        const Var* v = need(key);
        return v && text_value(key, *v, out, nonempty);
    }
    bool opt_text(std::string_view key, std::optional<std::string>& out) {
        const Var* v = opt(key);
        if (!v) return true;
        std::string s;
        if (!text_value(key, *v, s, false)) return false;
        out = std::move(s);
        return true;
    }
    bool flag(std::string_view key, bool& out) {
        const Var* v = need(key);
        if (!v) return false;
        if (!v->is_boolean()) return fail(key, "must be true or false");
        out = v->get<bool>();
        return true;
    }
    bool number(std::string_view key, double& out) {
        const Var* v = need(key);
        if (!v) return false;
        return as_number(*v, out) || fail(key, "must be a number");
    }
    bool point(std::string_view key, Point& out, bool nullable = false) {
        const Var* v = need(key);
        if (!v) return false;
        if (nullable && v->is_null()) {
            out = {0.0, 0.0};
            return true;
        }
        return as_point(*v, out) ||
               fail(key, nullable ? "must be a point [x, y] or null" : "must be a point [x, y]");
    }
    bool texts(std::string_view key, std::vector<std::string>& out) {
        const Var* v = need(key);
        if (!v) return false;
        if (!v->is_array()) return fail(key, "must be a list of texts");
        out.clear();
        for (const auto& e : *v) {
            if (!e.is_string()) return fail(key, "must be a list of texts");
            out.push_back(e.get<std::string>());
        }
        return true;
    }
    bool points(std::string_view key, std::vector<Point>& out) {
        const Var* v = need(key);
        return v && (as_points(*v, out) || fail(key, "must be a list of points [x, y]"));
    }
    // A list of polylines; each holds at least min_pts points, and the list at least min_count.
    bool lines(std::string_view key, std::vector<std::vector<Point>>& out, std::size_t min_pts = 0,
               std::size_t min_count = 0) {
        const Var* v = need(key);
        if (!v) return false;
        if (!v->is_array()) return fail(key, "must be a list of point lists");
        out.clear();
        out.reserve(v->size());
        for (const auto& e : *v) {
            std::vector<Point> pts;
            if (!as_points(e, pts)) return fail(key, "must be a list of point lists");
            if (pts.size() < min_pts)
                return fail(key, "entry " + std::to_string(out.size()) + " has fewer than " +
                                     std::to_string(min_pts) + " points");
            out.push_back(std::move(pts));
        }
        if (out.size() < min_count) return fail(key, "is empty");
        return true;
    }
    // Triangle corners: whole numbers indexing n vertices, in threes.
    bool indices(std::string_view key, std::size_t n, std::vector<std::int32_t>& out) {
        const Var* v = need(key);
        if (!v) return false;
        if (!v->is_array()) return fail(key, "must be a list of vertex indices");
        if (v->size() % 3 != 0) return fail(key, "must hold whole triangles (a multiple of 3 indices)");
        out.clear();
        out.reserve(v->size());
        for (const auto& e : *v) {
            long long i;
            if (!as_whole(e, LLONG_MIN, LLONG_MAX, i)) return fail(key, "must be a list of vertex indices");
            if (i < 0 || static_cast<unsigned long long>(i) >= n)
                return fail(key, "entry " + std::to_string(out.size()) + " (" + std::to_string(i) +
                                     ") is out of range of " + std::to_string(n) + " vertices");
            out.push_back(static_cast<std::int32_t>(i));
        }
        return true;
    }

private:
    bool text_value(std::string_view key, const Var& v, std::string& out, bool nonempty) {
        if (!v.is_string()) return fail(key, "must be a text");
        out = v.get<std::string>();
        if (nonempty && out.empty()) return fail(key, "must not be empty");
        return true;
    }

    const Var& obj_;
    std::string where_;
    Fault& fault_;
};

// Everything the map file fills, built aside and moved into the world only when all of it is good.
struct MapTables {
    IdMap<Region> MAP;
    IdMap<SettlementInfo> SET;
    IdMap<SiteInfo> SITES;
    std::vector<std::string> region_ids, settlement_ids, site_ids;
    Rect bounds;
    Var borders, ripples, foreign, labels;
    std::vector<Point> roads, trees;
    std::vector<std::uint8_t> tree_kind;
    PlaceGrid place_grid;
    RoadGrid road_grid;
};

class MapLoader {
public:
    explicit MapLoader(Fault& fault) : fault_(fault) {}

    bool load(Var& doc, MapTables& t) {
        if (!doc.is_object()) return fault_("the file", "must hold one JSON object");
        Reader top(doc, "the file", fault_);
        const Var* b = top.need("bounds");
        if (!b) return false;
        double q[4];
        if (!b->is_array() || b->size() != 4 || !as_number((*b)[0], q[0]) || !as_number((*b)[1], q[1]) ||
            !as_number((*b)[2], q[2]) || !as_number((*b)[3], q[3]) || q[2] < q[0] || q[3] < q[1])
            return top.fail("bounds", "must be [x0, y0, x1, y1]");
        t.bounds = {q[0], q[1], q[2] - q[0], q[3] - q[1]};

        const Var* regions = top.need("regions");
        if (!regions) return false;
        if (!regions->is_array() || regions->empty()) return top.fail("regions", "must be a list of regions");
        for (std::size_t i = 0; i < regions->size(); ++i)
            if (!region((*regions)[i], i, t)) return false;
        if (!neighbours(t)) return false;

        for (const char* key : {"borders", "ripples", "foreign", "labels"})
            if (!top.need(key)) return false;
        if (!borders(doc["borders"], t) || !ripples(doc["ripples"]) || !foreign(doc["foreign"]) ||
            !labels(doc["labels"]))
            return false;
        if (const Var* r = top.opt("roads"); r && !roads(*r, t)) return false;
        if (const Var* tr = top.opt("trees"); tr && !trees(*tr, t)) return false;

        t.borders = std::move(doc["borders"]);
        t.ripples = std::move(doc["ripples"]);
        t.foreign = std::move(doc["foreign"]);
        t.labels = std::move(doc["labels"]);
        if (!near_bounds(t)) return false;
        grids(t);
        return true;
    }

private:
    bool new_id(Reader& rd, const std::string& id) {
        return ids_.insert(id).second || rd.fail("id", in_quotes(id) + " is used twice");
    }

    bool region(const Var& rv, std::size_t index, MapTables& t) {
        const std::string at = "region " + std::to_string(index);
        if (!rv.is_object()) return fault_(at, "must be an object");
        Reader rd(rv, at, fault_);
        Region r;
        if (!rd.text("id", r.id, true)) return false;
        rd.rename("region " + in_quotes(r.id));
        if (!new_id(rd, r.id)) return false;
        if (!rd.text("name", r.name) || !rd.text("country", r.country)) return false;
        if (!one_of(COUNTRIES, r.country))
            return rd.fail("country", "must be ENG, WLS, SCT, IRE, MAN or CHI");
        if (!rd.text("seat", r.seat) || !rd.text("tier", r.tier)) return false;
        if (Game::TIER_IDX(r.tier) < 0) return rd.fail("tier", "must be village, town, city or capital");
        if (!rd.opt_text("size", r.size)) return false;
        if (!rd.texts("tags", r.tags) || !rd.flag("island", r.island) ||
            !rd.texts("neighbors", r.neighbors) || !rd.flag("coastal", r.coastal) || !deco(rd, r) ||
            !rd.number("area", r.area) || !rd.point("seat_pos", r.seat_pos) ||
            !rd.point("label_pos", r.label_pos) || !rd.point("port_pos", r.port_pos, true) ||
            !rd.point("sea_pos", r.sea_pos, true) || !rd.lines("polys", r.polys, 3, 1) ||
            !rd.points("verts", r.verts) || !rd.indices("idx", r.verts.size(), r.idx) ||
            !rd.lines("coast_lines", r.coast_lines))
            return false;
        r.bbox = geo::bounds_of(r.polys[0]);
        for (const auto& poly : r.polys)
            r.bbox = geo::unite(r.bbox, geo::bounds_of(poly));
        r.culture = std::string(Defs::culture_of_region(r));

        SettlementInfo seat;
        seat.id = r.id;
        seat.region = r.id;
        seat.name = r.seat;
        seat.pos = r.seat_pos;
        seat.main = true;
        seat.tier = r.tier == "village" ? "town" : r.tier;
        seat.tier0 = seat.tier;
        seat.size = r.size.value_or(seat.tier);
        seat.coastal = r.coastal;
        seat.culture = r.culture;
        r.sets.push_back(r.id);
        std::vector<SettlementInfo> sets{std::move(seat)};
        std::vector<SiteInfo> sites;
        if (!places(rd, "villages", r, sets) || !places(rd, "spots", r, sets) || !site_list(rd, r, sites))
            return false;

        for (auto& s : sets) {
            t.settlement_ids.push_back(s.id);
            t.SET.insert({s.id, std::move(s)});
        }
        for (auto& s : sites) {
            t.site_ids.push_back(s.id);
            t.SITES.insert({s.id, std::move(s)});
        }
        t.region_ids.push_back(r.id);
        t.MAP.insert({r.id, std::move(r)});
        return true;
    }

    bool deco(Reader& rd, Region& r) {
        const Var* v = rd.need("deco");
        if (!v) return false;
        const char* what = "must be a list of [glyph, x, y]";
        if (!v->is_array()) return rd.fail("deco", what);
        for (const auto& e : *v) {
            MapGlyph g;
            if (!e.is_array() || e.size() != 3 || !e[0].is_string() || !as_number(e[1], g.pos[0]) ||
                !as_number(e[2], g.pos[1]))
                return rd.fail("deco", what);
            g.name = e[0].get<std::string>();
            r.deco.push_back(std::move(g));
        }
        return true;
    }

    // Villages or spots of a region: settlements of tier "village", coastal only on a coastal region.
    bool places(Reader& rd, const char* key, Region& r, std::vector<SettlementInfo>& out) {
        const Var* list = rd.opt(key);
        if (!list) return true;
        const bool spot = std::string_view(key) == "spots";
        const std::string kind = spot ? "spot" : "village";
        if (!list->is_array()) return rd.fail(key, "must be a list of " + kind + "s");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Var& pv = (*list)[i];
            const std::string at = kind + " " + std::to_string(i) + " of " + rd.where();
            if (!pv.is_object()) return fault_(at, "must be an object");
            Reader pr(pv, at, fault_);
            SettlementInfo s;
            if (!pr.text("id", s.id, true)) return false;
            pr.rename(kind + " " + in_quotes(s.id) + " of " + rd.where());
            bool coastal = false;
            std::optional<std::string> size, was;
            if (!new_id(pr, s.id) || !pr.text("name", s.name) || !pr.point("pos", s.pos) ||
                !pr.flag("coastal", coastal) || (!spot && !pr.opt_text("size", size)) ||
                !pr.opt_text("was", was))
                return false;
            s.region = r.id;
            s.tier = s.tier0 = "village";
            s.size = size.value_or("village");
            s.coastal = coastal && r.coastal;
            s.culture = r.culture;
            s.spot = spot;
            s.was = was.value_or("");
            r.sets.push_back(s.id);
            out.push_back(std::move(s));
        }
        return true;
    }

    bool site_list(Reader& rd, Region& r, std::vector<SiteInfo>& out) {
        const Var* list = rd.opt("sites");
        if (!list) return true;
        if (!list->is_array()) return rd.fail("sites", "must be a list of sites");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Var& sv = (*list)[i];
            const std::string at = "site " + std::to_string(i) + " of " + rd.where();
            if (!sv.is_object()) return fault_(at, "must be an object");
            Reader sr(sv, at, fault_);
            SiteInfo s;
            if (!sr.text("id", s.id, true)) return false;
            sr.rename("site " + in_quotes(s.id) + " of " + rd.where());
            if (!new_id(sr, s.id) || !sr.text("kind", s.kind)) return false;
            // Kinds that are no workplace (outlaw camps) only appear in play.
            const Defs::SiteKindDef* kind = Defs::site_kind(s.kind);
            if (!kind || kind->is_wild()) return sr.fail("kind", "must be a kind of resource site");
            if (!sr.text("name", s.name) || !sr.point("pos", s.pos) || !sr.number("rich", s.rich))
                return false;
            if (s.rich < 0) return sr.fail("rich", "must not be negative");
            s.region = r.id;
            r.sites.push_back(s.id);
            out.push_back(std::move(s));
        }
        return true;
    }

    // Land borders are listed on both sides.
    bool neighbours(const MapTables& t) {
        for (const auto& rid : t.region_ids) {
            const Region& r = t.MAP.at(rid);
            const std::string at = "region " + in_quotes(rid);
            for (const auto& n : r.neighbors) {
                auto it = t.MAP.find(n);
                if (it == t.MAP.end())
                    return fault_(at, "\"neighbors\" names " + in_quotes(n) + ", which is no region");
                if (n == rid) return fault_(at, "\"neighbors\" names the region itself");
                const auto& back = it->second.neighbors;
                if (std::find(back.begin(), back.end(), rid) == back.end())
                    return fault_(at,
                                  "neighbour " + in_quotes(n) + " does not list " + in_quotes(rid) + " back");
            }
        }
        return true;
    }

    // Checks every entry of a list of drawing data with one Reader per entry.
    template <class F> bool each_entry(const Var& list, const char* key, const char* kind, F&& check) {
        if (!list.is_array()) return fault_("the file", in_quotes(key) + " must be a list");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = std::string(kind) + " " + std::to_string(i);
            if (!list[i].is_object()) return fault_(at, "must be an object");
            Reader rd(list[i], at, fault_);
            if (!check(rd)) return false;
        }
        return true;
    }

    static bool need_lines(Reader& rd, const char* key) {
        const Var* v = rd.need(key);
        return v && (is_lines(*v) || rd.fail(key, "must be a list of point lists"));
    }
    static bool need_points(Reader& rd, const char* key, std::size_t* count = nullptr) {
        const Var* v = rd.need(key);
        if (!v) return false;
        if (!is_points(*v)) return rd.fail(key, "must be a list of points [x, y]");
        if (count) *count = v->size();
        return true;
    }

    bool borders(const Var& list, const MapTables& t) {
        return each_entry(list, "borders", "border", [&](Reader& rd) {
            for (const char* side : {"a", "b"}) {
                std::string rid;
                if (!rd.text(side, rid)) return false;
                if (!t.MAP.contains(rid))
                    return rd.fail(side, "names " + in_quotes(rid) + ", which is no region");
            }
            return need_lines(rd, "lines");
        });
    }

    bool ripples(const Var& list) {
        return each_entry(list, "ripples", "ripple", [&](Reader& rd) {
            double d;
            return rd.number("d", d) && need_points(rd, "pts");
        });
    }

    bool foreign(const Var& list) {
        return each_entry(list, "foreign", "foreign land", [&](Reader& rd) {
            std::size_t n = 0;
            std::vector<std::int32_t> idx;
            return need_points(rd, "verts", &n) && rd.indices("idx", n, idx) && need_points(rd, "poly");
        });
    }

    bool labels(const Var& list) {
        return each_entry(list, "labels", "label", [&](Reader& rd) {
            Point p;
            std::string text;
            double rot;
            long long size;
            if (!rd.point("pos", p)) return false;
            const Var* s = rd.need("size");
            if (!s) return false;
            if (!as_whole(*s, 0, 1000, size)) return rd.fail("size", "must be a whole number from 0 to 1000");
            return rd.text("text", text) && rd.number("rot", rot);
        });
    }

    bool roads(const Var& list, MapTables& t) {
        if (!list.is_array()) return fault_("the file", "\"roads\" must be a list of [x0, y0, x1, y1]");
        t.roads.reserve(list.size() * 2);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Var& s = list[i];
            double q[4];
            if (!s.is_array() || s.size() != 4 || !as_number(s[0], q[0]) || !as_number(s[1], q[1]) ||
                !as_number(s[2], q[2]) || !as_number(s[3], q[3]))
                return fault_("road " + std::to_string(i), "must be [x0, y0, x1, y1]");
            t.roads.push_back({q[0], q[1]});
            t.roads.push_back({q[2], q[3]});
        }
        return true;
    }

    // x, y, kind, x, y, kind, ...; an incomplete last triple is dropped.
    bool trees(const Var& list, MapTables& t) {
        if (!list.is_array()) return fault_("the file", "\"trees\" must be a flat list of x, y, kind");
        const std::size_t n = list.size() / 3;
        t.trees.reserve(n);
        t.tree_kind.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            Point p;
            long long kind;
            if (!as_number(list[3 * i], p[0]) || !as_number(list[3 * i + 1], p[1]))
                return fault_("tree " + std::to_string(i), "must have numbers for x and y");
            if (!as_whole(list[3 * i + 2], 0, 255, kind))
                return fault_("tree " + std::to_string(i), "must have a kind from 0 to 255");
            t.trees.push_back(p);
            t.tree_kind.push_back(static_cast<std::uint8_t>(kind));
        }
        return true;
    }

    // Places, region points and roads lie near the bounds: one far outside would stretch the grids
    // that every look-up walks.
    bool near_bounds(const MapTables& t) {
        const Rect near = t.bounds.far_around();
        auto far = [&](const std::string& what, const Point& p) {
            if (near.contains(p)) return false;
            fault_(what, "lies far outside the map's bounds");
            return true;
        };
        for (const auto& id : t.region_ids) {
            const Region& r = t.MAP.at(id);
            for (const Point* p : {&r.seat_pos, &r.label_pos, &r.port_pos, &r.sea_pos})
                if (far("region " + in_quotes(id), *p)) return false;
        }
        for (const auto& id : t.settlement_ids)
            if (far("settlement " + in_quotes(id), t.SET.at(id).pos)) return false;
        for (const auto& id : t.site_ids)
            if (far("site " + in_quotes(id), t.SITES.at(id).pos)) return false;
        for (std::size_t k = 0; k < t.roads.size(); ++k)
            if (far("road " + std::to_string(k / 2), t.roads[k])) return false;
        return true;
    }

    static void grids(MapTables& t) {
        for (const auto& sid : t.settlement_ids) {
            const auto& s = t.SET.at(sid);
            t.place_grid.add(Game::_cell(s.pos), {sid, s.pos, false});
        }
        for (const auto& oid : t.site_ids) {
            const auto& s = t.SITES.at(oid);
            t.place_grid.add(Game::_cell(s.pos), {oid, s.pos, true});
        }
        for (std::size_t k = 0; k + 1 < t.roads.size(); k += 2) {
            const Point& a = t.roads[k];
            const Point& b = t.roads[k + 1];
            t.road_grid.add(Game::_cell({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2}), static_cast<int>(k));
        }
    }

    Fault& fault_;
    std::unordered_set<std::string> ids_;
};

} // namespace

bool WorldMap::_load_map(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        log_line("map", "regions.json missing: " + file.string());
        return false;
    }
    const auto bytes = std::filesystem::file_size(file, ec);
    if (ec || bytes > MAX_FILE_BYTES) {
        log_line("map", name + ": the file is too large or cannot be measured");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        log_line("map", name + ": the file cannot be read");
        return false;
    }

    ParseLimits lim;
    lim.max_depth = 16;
    lim.max_string = 4096;
    lim.max_key = 64;
    std::string why;
    std::optional<Var> doc = parse_json(text, lim, &why);
    if (!doc) {
        log_line("map", name + ": not valid JSON (" + why + ")");
        return false;
    }

    Fault fault;
    MapTables t;
    if (!MapLoader(fault).load(*doc, t)) {
        log_line("map", name + ": " + fault.text);
        return false;
    }

    MAP = std::move(t.MAP);
    SET = std::move(t.SET);
    SITES = std::move(t.SITES);
    region_ids = std::move(t.region_ids);
    settlement_ids = std::move(t.settlement_ids);
    site_ids = std::move(t.site_ids);
    map_bounds = t.bounds;
    map_borders = std::move(t.borders);
    map_ripples = std::move(t.ripples);
    map_foreign = std::move(t.foreign);
    map_labels = std::move(t.labels);
    map_roads = std::move(t.roads);
    map_trees = std::move(t.trees);
    map_tree_kind = std::move(t.tree_kind);
    place_grid = std::move(t.place_grid);
    ++place_grid_ver;
    road_grid = std::move(t.road_grid);
    return true;
}

} // namespace zz
