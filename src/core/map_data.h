#pragma once
// Static data of the map: regions, settlements and sites as read from the map file, and the
// spatial grids that file places and road segments by cell.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fields.h"

namespace zz {

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool contains(const Point& p) const { return p[0] >= x && p[0] <= x + w && p[1] >= y && p[1] <= y + h; }
    // Grown by its longer side on every side: a position beyond lies far outside, and no map file or
    // save places anything there.
    Rect far_around() const {
        const double m = std::max(w, h);
        return {x - m, y - m, w + 2 * m, h + 2 * m};
    }
};

// A glyph drawn on the map inside a region ("hills", "forest", ...).
struct MapGlyph {
    std::string name;
    Point pos{};
};

struct Region {
    std::string id;
    std::string name;
    std::string country;             // "ENG", "WLS", "SCT", "IRE", "MAN" or "CHI"
    std::string seat;                // the main seat's name
    std::string tier;                // the main seat's tier as the map gives it
    std::optional<std::string> size; // the tier a new game gives the main seat
    std::vector<std::string> tags;
    bool island = false;
    std::vector<std::string> neighbors;
    bool coastal = false;
    std::vector<MapGlyph> deco;
    double area = 0.0;
    Point seat_pos{}, label_pos{};
    Point port_pos{}, sea_pos{}; // (0, 0) where the map has none
    std::vector<std::vector<Point>> polys;
    Rect bbox; // union of the polygons' bounding rectangles
    std::vector<Point> verts;
    std::vector<std::int32_t> idx; // triangles, three indices into verts each
    std::vector<std::vector<Point>> coast_lines;
    std::string culture;
    std::vector<std::string> sets;  // settlement ids: the seat, then villages, then spots
    std::vector<std::string> sites; // site ids in map order, then gold veins
};

struct SettlementInfo {
    std::string id;
    std::string region;
    std::string name;
    Point pos{};
    bool main = false; // the region's main seat
    std::string tier;  // the tier every rule reads; rewritten by a new game and a load
    std::string tier0; // the tier the map gives
    std::string size;  // the tier a new game gives
    bool coastal = false;
    std::string culture;
    bool spot = false;              // empty land where a village may be founded
    std::optional<std::string> was; // the name in an earlier edition of the map; absent for a seat
};

struct SiteInfo {
    std::string id;
    std::string region;
    std::string kind;
    std::string name;
    Point pos{};
    double rich = 1.0;
};

// --- spatial grids --------------------------------------------------------------------------------

struct GridCell {
    int x = 0, y = 0;
    bool operator==(const GridCell&) const = default;
};
struct GridCellHash {
    std::size_t operator()(const GridCell& c) const noexcept {
        const std::uint64_t k = (std::uint64_t(std::uint32_t(c.x)) << 32) | std::uint32_t(c.y);
        return std::hash<std::uint64_t>{}(k * 0x9E3779B97F4A7C15ull);
    }
};

// Lists of entries by cell. Walks over a range of cells visit only the cells between the lowest and
// highest ever filed, so a query over a huge rectangle costs no more than one over the whole map.
template <class T> class CellGrid {
public:
    void add(GridCell c, T v) {
        cells_[c].push_back(std::move(v));
        if (!any_) lo_ = hi_ = c;
        lo_ = {std::min(lo_.x, c.x), std::min(lo_.y, c.y)};
        hi_ = {std::max(hi_.x, c.x), std::max(hi_.y, c.y)};
        any_ = true;
    }
    const std::vector<T>* at(GridCell c) const {
        auto it = cells_.find(c);
        return it == cells_.end() ? nullptr : &it->second;
    }
    std::vector<T>* at(GridCell c) {
        auto it = cells_.find(c);
        return it == cells_.end() ? nullptr : &it->second;
    }
    // Calls f on every entry filed in the cells from a to b, both included, column by column.
    template <class F> void each(GridCell a, GridCell b, F&& f) const {
        if (!any_) return;
        const int x0 = std::max(a.x, lo_.x), x1 = std::min(b.x, hi_.x);
        const int y0 = std::max(a.y, lo_.y), y1 = std::min(b.y, hi_.y);
        if (x0 > x1 || y0 > y1) return;
        // A range of more cells than are filed walks the filed cells instead, in the same order.
        if (double(x1 - x0 + 1) * double(y1 - y0 + 1) > 4.0 * double(cells_.size()) + 64.0) {
            std::vector<GridCell> in;
            for (const auto& [c, v] : cells_)
                if (c.x >= x0 && c.x <= x1 && c.y >= y0 && c.y <= y1) in.push_back(c);
            std::sort(in.begin(), in.end(), [](const GridCell& p, const GridCell& q) {
                return p.x != q.x ? p.x < q.x : p.y < q.y;
            });
            for (const GridCell& c : in)
                for (const auto& e : cells_.at(c))
                    f(e);
            return;
        }
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                if (const auto* v = at({x, y}))
                    for (const auto& e : *v)
                        f(e);
    }
    bool empty() const { return cells_.empty(); }
    std::size_t cell_count() const { return cells_.size(); }
    void clear() {
        cells_.clear();
        any_ = false;
    }

private:
    std::unordered_map<GridCell, std::vector<T>, GridCellHash> cells_;
    GridCell lo_{}, hi_{};
    bool any_ = false;
};

// A place filed in the place grid, with its position so look-ups need no table walk.
struct GridPlace {
    std::string id;
    Point pos{};
    bool site = false; // a resource site (or gold vein) rather than a settlement
};
using PlaceGrid = CellGrid<GridPlace>;
using RoadGrid = CellGrid<int>; // index of a segment's first point in map_roads

} // namespace zz
