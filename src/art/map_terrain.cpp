/*
 * Rasterises the map into grids of relief, wood, wetness, tillage and settlement density, then
 * packs them into a four-channel image, and separately turns pairs of road points into quads.
 * Region ground is laid first, because it overwrites cells; glyphs, trees, settlements and sites
 * then adjust what is there. Both results live in one cache for the whole process. texture() and
 * at() compare the map's signature before using it, while rect4() takes whatever rectangle is
 * stored, so call texture() first when the map may have changed.
 */
#include "art/map_terrain.h"

#include <algorithm>
#include <cmath>

#include "core/geometry.h"
#include "core/world_map.h"

namespace zz {

namespace {

struct Cache {
    QImage tex;
    std::array<float, 4> rect{0, 0, 1, 1};
    std::string sig;
    bool has_tex = false;
    MapTerrain::RoadMesh roads;
    int builds = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

bool has_tag(const Region& r, std::string_view t) {
    return std::find(r.tags.begin(), r.tags.end(), t) != r.tags.end();
}

// Using floor keeps negative input in range too: -0.3 gives 0.7, where truncation would give -0.3.
double fract(double x) {
    return x - std::floor(x);
}

// Values of one channel over the grid, with blobs and bilinear splats.
struct Grid {
    int w = 4, h = 4;
    double ox = 0, oy = 0;
    std::vector<double> v;

    Grid(int w_, int h_, double ox_, double oy_, double fill)
        : w(w_), h(h_), ox(ox_), oy(oy_), v(w_ * h_, fill) {}
    double& at(int i, int j) { return v[std::size_t(j) * w + i]; }

    // Pulls cells towards target, fully at the centre and fading as 1 - d * d to nothing at the
    // radius. A hill glyph centred on a cell of relief 0.14 gives 0.14 + (0.62 - 0.14) * 0.8 =
    // 0.524. Because it blends rather than adds, a strength up to 1 cannot overshoot the target.
    void blob(const Point& p, double radius, double target, double strength) {
        // The half cell is taken off because cell i has its centre at ox + CELL * (i + 0.5); whole
        // numbers here mean cell centres.
        const double cx = (p[0] - ox) / MapTerrain::CELL - 0.5, cy = (p[1] - oy) / MapTerrain::CELL - 0.5;
        const double rr = radius / MapTerrain::CELL;
        const int i0 = std::max(0, int(std::floor(cx - rr))), i1 = std::min(w - 1, int(std::ceil(cx + rr)));
        const int j0 = std::max(0, int(std::floor(cy - rr))), j1 = std::min(h - 1, int(std::ceil(cy + rr)));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const double d = std::hypot(i - cx, j - cy) / rr;
                if (d < 1.0) {
                    double& c = at(i, j);
                    c += (target - c) * (1.0 - d * d) * strength;
                }
            }
    }

    // Shares weight among the four cells around p; false when p is too near the grid's edge.
    template <class F> bool splat(const Point& p, double weight, F&& add) {
        const double fx = (p[0] - ox) / MapTerrain::CELL - 0.5, fy = (p[1] - oy) / MapTerrain::CELL - 0.5;
        const int i = int(std::floor(fx)), j = int(std::floor(fy));
        // All four neighbours must exist, so a point in the outer half cell adds nothing at all
        // rather than a partial share.
        if (i < 0 || j < 0 || i >= w - 1 || j >= h - 1) return false;
        const double ax = fx - i, ay = fy - j;
        add(at(i, j), weight * (1 - ax) * (1 - ay));
        add(at(i + 1, j), weight * ax * (1 - ay));
        add(at(i, j + 1), weight * (1 - ax) * ay);
        add(at(i + 1, j + 1), weight * ax * ay);
        return true;
    }
};

} // namespace

std::string MapTerrain::signature(const WorldMap& g) {
    // Holds counts, not positions, so it tells maps apart by how much they contain.
    return std::to_string(g.region_ids.size()) + "|" + std::to_string(g.settlement_ids.size()) + "|" +
           std::to_string(g.map_trees.size()) + "|" + std::to_string(g.map_roads.size());
}

int MapTerrain::builds() {
    return cache().builds;
}

void MapTerrain::build(const WorldMap& g) {
    Cache& c = cache();
    c.sig = signature(g);
    ++c.builds;
    const Rect b = g.map_bounds;
    // Leaves a margin of one cell on every side of the bounds. A map 600 units wide gets (600 +
    // 24) / 12 = 52 columns.
    const double ox = b.x - CELL, oy = b.y - CELL;
    const int w = std::max(4, int(std::ceil((b.w + 2 * CELL) / CELL)));
    const int h = std::max(4, int(std::ceil((b.h + 2 * CELL) / CELL)));
    // Cells that no region claims keep these fills: middling wetness and zero for the rest.
    Grid relief(w, h, ox, oy, 0.0), wood(w, h, ox, oy, 0.0), wet(w, h, ox, oy, 0.5), till(w, h, ox, oy, 0.0),
        folk(w, h, ox, oy, 0.0);
    std::vector<char> claimed(std::size_t(w) * h, 0);
    auto cell_of = [&](double v, double o, int n) {
        return std::clamp(int(std::floor((v - o) / CELL)), 0, n - 1);
    };

    // Shire ground: each cell takes the first region in map order whose outline holds its centre.
    for (const auto& rid : g.region_ids) {
        const Region& r = g.MAP.at(rid);
        // The order of the tests below settles mixed tags. Hills with moor give relief 0.48,
        // wetness 0.12 and tillage 0.12; adding marsh then caps relief at 0.05 and sets wetness to
        // 0.93. Fertile comes last, so it lifts tillage to at least 0.6 even on a moor.
        double rl = 0.14, wd = 0.05, wt = 0.5, tl = 0.3;
        const bool mountains = has_tag(r, "mountains");
        if (mountains) rl = 0.82, tl = 0.08;
        if (has_tag(r, "hills") && !mountains) rl = 0.48, tl = 0.22;
        if (has_tag(r, "moor")) rl = std::max(rl, 0.4), wt = 0.12, tl = std::min(tl, 0.12);
        if (has_tag(r, "marsh")) rl = std::min(rl, 0.05), wt = 0.93;
        if (has_tag(r, "forest")) wd = 0.36;
        if (has_tag(r, "fertile")) tl = std::max(tl, 0.6);
        std::vector<std::vector<Point>> rings;
        for (const auto& ring : r.polys) {
            // Long outlines are thinned to every fourth point, since the polygon test below runs
            // for many cells: 400 points become 100. The region's own outline is left as it is.
            if (ring.size() < 40) {
                rings.push_back(ring);
                continue;
            }
            std::vector<Point> thin;
            for (std::size_t k = 0; k < ring.size(); k += 4)
                thin.push_back(ring[k]);
            rings.push_back(std::move(thin));
        }
        const int i0 = cell_of(r.bbox.x, ox, w), i1 = cell_of(r.bbox.x + r.bbox.w, ox, w);
        const int j0 = cell_of(r.bbox.y, oy, h), j1 = cell_of(r.bbox.y + r.bbox.h, oy, h);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                char& cl = claimed[std::size_t(j) * w + i];
                // Where outlines overlap, the earlier region keeps the cell.
                if (cl) continue;
                const Point centre{ox + CELL * (i + 0.5), oy + CELL * (j + 0.5)};
                if (!std::any_of(rings.begin(), rings.end(),
                                 [&](const auto& ring) { return geo::in_polygon(centre, ring); }))
                    continue;
                cl = 1;
                relief.at(i, j) = rl, wood.at(i, j) = wd, wet.at(i, j) = wt, till.at(i, j) = tl;
            }
    }
    // Terrain glyphs.
    for (const auto& rid : g.region_ids)
        for (const auto& d : g.MAP.at(rid).deco) {
            if (d.name == "hill")
                relief.blob(d.pos, 22, 0.62, 0.8);
            else if (d.name == "mountain")
                relief.blob(d.pos, 24, 1.0, 0.9), till.blob(d.pos, 22, 0.0, 0.8);
            else if (d.name == "moor")
                wet.blob(d.pos, 26, 0.04, 0.85), till.blob(d.pos, 22, 0.05, 0.7);
            else if (d.name == "marsh")
                wet.blob(d.pos, 24, 1.0, 0.9), relief.blob(d.pos, 22, 0.0, 0.8);
            else if (d.name == "tree")
                wood.blob(d.pos, 22, 0.85, 0.8);
            else if (d.name == "field")
                till.blob(d.pos, 22, 0.92, 0.8);
        }
    // A tree adds 0.2 in all, shared among four cells, so close trees build up density until a
    // cell reaches 1.
    for (const auto& t : g.map_trees)
        wood.splat(t, 0.2, [](double& c, double a) { c = std::min(1.0, c + a); });
    for (const auto& sid : g.settlement_ids) {
        const SettlementInfo& s = g.SET.at(sid);
        if (s.spot) continue;
        folk.splat(s.pos, s.main ? 1.6 : 1.0, [](double& c, double a) { c += a; });
    }
    for (const auto& oid : g.site_ids) {
        const SiteInfo& s = g.SITES.at(oid);
        if (s.kind == "lumber")
            wood.blob(s.pos, 18, 0.95, 0.8);
        else if (s.kind == "grange")
            till.blob(s.pos, 16, 0.96, 0.8);
        else
            relief.blob(s.pos, 15, 0.75, 0.5);
    }

    QImage img(w, h, QImage::Format_RGBA8888);
    auto byte = [](double v) { return uchar(std::clamp(v, 0.0, 1.0) * 255.0); };
    for (int j = 0; j < h; ++j) {
        uchar* row = img.scanLine(j);
        for (int i = 0; i < w; ++i) {
            // Settlement density has no channel of its own; it clears wood and raises tillage. A
            // main settlement on a cell centre gives 1.5 * 1.6 = 2.4, capped at 0.9, so wood keeps
            // 0.37 of its value and tillage 0.3 becomes 0.894.
            const double f = std::min(1.5 * folk.at(i, j), 0.9);
            const double tl = till.at(i, j);
            row[4 * i + 0] = byte(relief.at(i, j));
            row[4 * i + 1] = byte(wood.at(i, j) * (1 - 0.7 * f));
            row[4 * i + 2] = byte(wet.at(i, j));
            row[4 * i + 3] = byte(tl + (0.96 - tl) * f);
        }
    }
    c.tex = std::move(img);
    // The last two are reciprocals of the grid's size in map units: (point - origin) times them
    // gives 0..1 texture coordinates.
    c.rect = {float(ox), float(oy), float(1.0 / (CELL * w)), float(1.0 / (CELL * h))};
    c.has_tex = true;
}

const QImage& MapTerrain::texture(const WorldMap& g) {
    Cache& c = cache();
    if (!c.has_tex || c.sig != signature(g)) build(g);
    return c.tex;
}

std::array<float, 4> MapTerrain::rect4(const WorldMap& g) {
    if (!cache().has_tex) build(g);
    return cache().rect;
}

std::array<double, 4> MapTerrain::at(const WorldMap& g, const Point& p) {
    const QImage& t = texture(g);
    // Read after texture(), which may have rebuilt the cache and moved the origin.
    const auto r = cache().rect;
    const int i = std::clamp(int(std::floor((p[0] - r[0]) / CELL)), 0, t.width() - 1);
    const int j = std::clamp(int(std::floor((p[1] - r[1]) / CELL)), 0, t.height() - 1);
    const uchar* px = t.constScanLine(j) + 4 * i;
    return {px[0] / 255.0, px[1] / 255.0, px[2] / 255.0, px[3] / 255.0};
}

const MapTerrain::RoadMesh& MapTerrain::roads(const WorldMap& g) {
    RoadMesh& m = cache().roads;
    if (m.built && m.n == g.map_roads.size()) return m;
    // Emptied first because the loop appends; the reference handed out earlier then shows the new
    // mesh.
    m = RoadMesh{};
    // Points are taken two at a time as separate segments, so an odd last point is left out.
    const std::size_t segs = g.map_roads.size() / 2;
    m.verts.reserve(segs * 4), m.uvs.reserve(segs * 4), m.cols.reserve(segs * 4), m.idx.reserve(segs * 6);
    for (std::size_t k = 0; k < segs; ++k) {
        const Point a = g.map_roads[2 * k], b = g.map_roads[2 * k + 1];
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        // The floor avoids division by zero; two equal points give a zero direction and a quad of
        // no area.
        const double len = std::max(std::hypot(dx, dy), 0.01);
        const double ux = dx / len, uy = dy / len;
        const double sx = -uy * ROAD_HALF, sy = ux * ROAD_HALF;
        // Both ends are pushed out by 0.45 units so that joined segments overlap. The v coordinate
        // runs past 0 and 1 to match: for length 9, from -0.05 to 1.05.
        const double ext = 0.45, e = ext / len;
        const double ax = a[0] - ux * ext, ay = a[1] - uy * ext, bx = b[0] + ux * ext, by = b[1] + uy * ext;
        m.verts.push_back({float(ax - sx), float(ay - sy)});
        m.verts.push_back({float(ax + sx), float(ay + sy)});
        m.verts.push_back({float(bx + sx), float(by + sy)});
        m.verts.push_back({float(bx - sx), float(by - sy)});
        const float h = float(ROAD_HALF), fe = float(e);
        m.uvs.push_back({-h, -fe});
        m.uvs.push_back({h, -fe});
        m.uvs.push_back({h, 1 + fe});
        m.uvs.push_back({-h, 1 + fe});
        // Short segments vary less: length 10 gives a spread of 0.55, and the cap of 0.75 keeps
        // both random values within 0.125..0.875.
        const double amp = std::min(0.055 * len, 0.75);
        const double h1 = fract(std::sin(a[0] * 12.9898 + b[1] * 78.233) * 43758.5453);
        const double h2 = fract(std::sin(b[0] * 39.3467 + a[1] * 11.135) * 24634.6345);
        const std::array<float, 4> col{float(0.5 + (h1 - 0.5) * amp), float(0.5 + (h2 - 0.5) * amp),
                                       float(std::min(len / 64.0, 1.0)), 1.0f};
        for (int q = 0; q < 4; ++q)
            m.cols.push_back(col);
        const auto base = std::uint32_t(4 * k);
        // Two triangles sharing the diagonal from corner 0 to corner 2.
        for (std::uint32_t o : {0u, 1u, 2u, 0u, 2u, 3u})
            m.idx.push_back(base + o);
    }
    m.n = g.map_roads.size();
    m.built = true;
    return m;
}

} // namespace zz
