// Place look-ups on the map's grids, and the names and tiers of settlements.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/game.h"
#include "core/geometry.h"

namespace zz {

namespace {

// Beyond this a cell index would not fit an int; no map comes near it.
constexpr double CELL_LIMIT = 1e9;

// Rounds down instead of towards zero, so half a cell below zero gives -1 and does not share cell
// 0 with half a cell above it. The clamp runs before the cast, which also brings infinities to the
// limit.
int cell_index(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(std::floor(v / WorldMap::GRID_CELL), -CELL_LIMIT, CELL_LIMIT));
}

bool finite(const Point& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]);
}

} // namespace

GridCell WorldMap::_cell(const Point& p) {
    return {cell_index(p[0]), cell_index(p[1])};
}

// Works by whole cells: a place outside the rectangle is still returned if its cell is touched, so
// a caller needing exact bounds must test positions itself. NaN is refused first because
// cell_index would turn it into cell 0.
std::vector<std::string> WorldMap::places_in_rect(const Rect& r) const {
    std::vector<std::string> out;
    if (std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.w) || std::isnan(r.h)) return out;
    place_grid.each(_cell({r.x, r.y}), _cell({r.x + r.w, r.y + r.h}),
                    [&](const GridPlace& e) { out.push_back(e.id); });
    return out;
}

// The grid gives the cells covering a square around pos, and the distance test cuts that to a
// circle, edge included. A radius of 0 finds places exactly at pos; a negative or NaN radius finds
// none.
std::vector<std::string> WorldMap::places_near(const Point& pos, double radius) const {
    std::vector<std::string> out;
    if (!finite(pos) || !(radius >= 0)) return out;
    place_grid.each(_cell({pos[0] - radius, pos[1] - radius}), _cell({pos[0] + radius, pos[1] + radius}),
                    [&](const GridPlace& e) {
                        if (geo::dist(e.pos, pos) <= radius) out.push_back(e.id);
                    });
    return out;
}

void WorldMap::_each_place_near(const Point& pos, double radius, bool (*f)(void*, const std::string&),
                                void* ctx) const {
    if (!finite(pos) || !(radius >= 0)) return;
    bool go = true;
    place_grid.each(_cell({pos[0] - radius, pos[1] - radius}), _cell({pos[0] + radius, pos[1] + radius}),
                    [&](const GridPlace& e) {
                        // Once f returns false it is not called again, though the walk still
                        // passes over the remaining entries.
                        if (go && geo::dist(e.pos, pos) <= radius) go = f(ctx, e.id);
                    });
}

std::string WorldMap::region_at(const Point& pos) const {
    if (!finite(pos)) return "";
    // MAP holds the regions in map order (region_ids), and walking it needs no look-up per region.
    for (const auto& [rid, r] : MAP) {
        // A cheap test before the polygons. The margin of 2 only lets more regions through, since
        // in_polygon still decides.
        if (!geo::grow(r.bbox, 2.0).contains(pos)) continue;
        for (const auto& poly : r.polys)
            if (geo::in_polygon(pos, poly)) return rid;
    }
    // Small islands and shires may be too small to hit: a point near the seat counts.
    const std::string* best = nullptr;
    // Starting at 14 makes it the limit as well: a seat exactly 14 away does not count, and of two
    // in reach the nearer wins.
    double best_d = 14.0;
    for (const auto& [rid, r] : MAP) {
        // An island qualifies at any area, other regions only below 300.
        if (!r.island && !(r.area < 300.0)) continue;
        const double d = geo::dist(r.seat_pos, pos);
        if (d < best_d) {
            best_d = d;
            best = &rid;
        }
    }
    return best ? *best : "";
}

// Finds the nearest place that is not a site. The limit is strict, unlike in places_near: with
// max_dist 10, a settlement at 9.9 is found and one at exactly 10 is not.
std::string WorldMap::settlement_at(const Point& pos, double max_dist) const {
    if (!finite(pos) || !(max_dist > 0)) return "";
    const std::string* best = nullptr;
    double best_d = max_dist;
    place_grid.each(_cell({pos[0] - max_dist, pos[1] - max_dist}),
                    _cell({pos[0] + max_dist, pos[1] + max_dist}), [&](const GridPlace& e) {
                        if (e.site) return;
                        const double d = geo::dist(e.pos, pos);
                        if (d < best_d) {
                            best_d = d;
                            // Points into the grid, which stays unchanged during the walk; the id
                            // is copied on return.
                            best = &e.id;
                        }
                    });
    return best ? *best : "";
}

// The seat name in S goes before the map's name, and an unknown id gives an empty string.
std::string Game::sname(const std::string& sid) const {
    if (auto it = S.find(sid); it != S.end()) return it->second.seat;
    if (auto it = SET.find(sid); it != SET.end()) return it->second.name;
    return "";
}

// Gives the map's name only where the seat is called something else; an empty result means the
// same name or a missing record.
std::string Game::real_name(const std::string& sid) const {
    auto m = SET.find(sid);
    auto s = S.find(sid);
    if (m == SET.end() || s == S.end()) return "";
    return s->second.seat != m->second.name ? m->second.name : "";
}

void Game::_apply_sizes(bool fresh) {
    for (const auto& sid : settlement_ids) {
        // Every id in settlement_ids must be in SET, or at() throws.
        SettlementInfo& info = SET.at(sid);
        std::string t;
        if (fresh) {
            t = info.size;
        } else {
            auto it = S.find(sid);
            t = it != S.end() ? it->second.tier : info.tier0;
        }
        // A tier word that TIER_IDX does not know falls back to tier0, whether it came from the
        // map or from S.
        info.tier = TIER_IDX(t) >= 0 ? t : info.tier0;
    }
}

void Game::_real_names_for_old_save() {
    for (auto it = S.begin(); it != S.end(); ++it) {
        auto m = SET.find(it->first);
        if (m == SET.end()) continue;
        const auto& was = m->second.was;
        // Only a seat still bearing the former name is changed, so any other name is kept.
        if (was && !was->empty() && it.value().seat == *was) it.value().seat = m->second.name;
    }
}

// Looks for a duplicate in this one cell only. A place that moves to another cell must first be
// removed at its old position, or it stands in the grid twice.
void WorldMap::_grid_add(const std::string& id, const Point& pos, bool site) {
    const GridCell c = _cell(pos);
    if (const auto* v = place_grid.at(c))
        for (const auto& e : *v)
            if (e.id == id) return;
    place_grid.add(c, {id, pos, site});
    ++place_grid_ver;
}

// pos must fall in the cell the place was added to, otherwise nothing is erased. The version goes
// up either way.
void WorldMap::_grid_remove(const std::string& id, const Point& pos) {
    if (auto* v = place_grid.at(_cell(pos)))
        std::erase_if(*v, [&](const GridPlace& e) { return e.id == id; });
    ++place_grid_ver;
}

} // namespace zz
