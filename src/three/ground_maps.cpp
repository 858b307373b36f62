// The ground maps of the town, the castle grounds and the open battlefield.
#include <algorithm>
#include <cmath>
#include <deque>

#include "battle/castle_grid.h"
#include "three/geo.h"
#include "three/ground.h"

namespace zz {

namespace {

constexpr int E = GroundMap::EARTH, P = GroundMap::PAVE, W = GroundMap::WET, S = GroundMap::SHADE,
              C = GroundMap::CLEAR;

QRectF span(double x0, double x1, double z0, double z1) {
    return QRectF(x0, z0, x1 - x0, z1 - z0);
}
QRectF widened(const QRectF& r, double by) {
    return r.adjusted(-by, -by, by, by);
}
// A fade of 0.01 gives an edge without a ramp, marking ground that paint_pools must leave alone.
void hard(GroundMap& m, const QRectF& r) {
    m.box(C, r, 1, 0.01);
}

} // namespace

// Ground wear for each kind of plot, in the plot's own coordinates with its front toward +z. For
// 'l', s1 and s2 are the far end and f8 the half-width; for 'o' and 'b' they are half-sizes and f8
// is the fade. paint_plots relies on the rows "house", "site" and "" being present, because at()
// throws on a missing key.
const std::map<std::string, std::vector<Ground::Stamp>>& Ground::wear() {
    static const std::map<std::string, std::vector<Stamp>> t = {
        {"house",
         {{'l', E, 0, 2.4, 0, 5.6, 0.95, 0.8},
          {'o', E, 0, 3.2, 2.2, 1.3, 0.7, 1.2},
          {'b', S, 0, 0.4, 3.4, 2.9, 0.7, 1.6}}},
        {"farm",
         {{'l', E, 3.7, -1, 3.7, 5.6, 0.9, 0.8},
          {'o', E, 3.7, 1.8, 1.6, 2.8, 0.8, 1},
          {'b', S, 3.7, -2.6, 1.9, 2.3, 0.6, 1.2}}},
        {"orchard", {{'l', E, 0, 3, 0, 5.6, 0.6, 0.6}, {'o', S, 0, 0, 4.2, 4, 0.35, 2.5}}},
        {"dairy",
         {{'b', E, 0, 2.2, 4.3, 2.2, 0.85, 1.2},
          {'b', W, 0, 2.2, 3.6, 1.6, 0.5, 1.5},
          {'b', S, -2, -2.4, 3, 2.5, 0.7, 1.4},
          {'l', E, 0, 4.3, 0, 5.6, 0.9, 0.8}}},
        {"hunter",
         {{'o', E, 0.6, 3.3, 2.4, 1.8, 0.9, 1.2},
          {'o', W, 0.6, 3.3, 0.9, 0.9, 0.55, 0.7},
          {'l', E, -1, 1.2, 0, 5.6, 0.8, 0.7},
          {'b', S, -1, -0.6, 2.7, 2.4, 0.7, 1.4}}},
        {"woodcutter",
         {{'o', E, 0.6, 1.6, 4, 3.2, 0.9, 1.6},
          {'l', E, 0, 3.5, 0, 5.6, 0.9, 0.8},
          {'b', S, -1.8, -1.8, 2.5, 2.2, 0.7, 1.4}}},
        {"quarry", {{'b', E, 0, 0.6, 4.4, 4.2, 1, 1.4}, {'o', S, -1, -2.2, 4.4, 2.6, 0.6, 1.5}}},
        {"mine",
         {{'b', E, 0, 1.6, 4.3, 3.2, 1, 1.4},
          {'o', W, 2.8, 2.8, 1.9, 1.6, 0.5, 1},
          {'o', S, -0.5, -1.6, 4.6, 3.4, 0.6, 1.6}}},
        {"charcoal",
         {{'b', E, 0, 0, 4.4, 4.4, 0.95, 1.4},
          {'o', W, -2.4, -2, 2.3, 2.3, 0.6, 1.2},
          {'o', W, 1.6, -2, 2.3, 2.3, 0.6, 1.2},
          {'o', W, -2.4, 1.8, 2.3, 2.3, 0.55, 1.2},
          {'o', W, 1.6, 1.8, 2.3, 2.3, 0.55, 1.2}}},
        {"storehouse", {{'b', E, 0, 3.6, 4.3, 2, 0.95, 1.2}, {'b', S, 0, -0.4, 3.6, 3.2, 0.7, 1.5}}},
        {"market",
         {{'b', E, 0, 0, 4.6, 4.6, 1, 1.2},
          {'o', W, 0, 0, 1.5, 1.5, 0.55, 0.8},
          {'l', E, 0, 4, 0, 5.6, 1, 1.4}}},
        {"church",
         {{'l', E, 0, 3.2, 0, 5.6, 0.95, 0.9},
          {'o', E, 0, 3.6, 1.8, 1, 0.8, 1},
          {'b', S, 0, -0.6, 2.9, 4.6, 0.7, 1.6}}},
        {"tavern",
         {{'b', E, 0, 3.7, 4.3, 1.9, 0.95, 1.2},
          {'o', W, 0.2, 4.3, 1.1, 0.8, 0.6, 0.6},
          {'b', S, 0, -0.4, 3.6, 3, 0.7, 1.5}}},
        {"barracks",
         {{'b', E, 0, 3, 4.4, 2.4, 1, 1.2},
          {'l', E, 0, 1, 0, 5.6, 1, 1},
          {'b', S, 0, -1.6, 4.2, 2.6, 0.7, 1.5}}},
        {"range",
         {{'b', E, -0.3, 1.4, 4, 2.6, 0.8, 1.4},
          {'l', E, 0, 3.6, 0, 5.6, 0.7, 0.7},
          {'b', S, -2.6, -2.6, 2, 1.8, 0.6, 1.2}}},
        {"stables",
         {{'b', E, 0, 2.4, 4.3, 2, 1, 1.2},
          {'b', W, 0, 2.4, 3.6, 1.4, 0.5, 1.4},
          {'b', S, 0, -2.4, 4, 2.1, 0.7, 1.4},
          {'l', E, 0, 4.2, 0, 5.6, 0.9, 0.8}}},
        {"workshop", {{'b', E, 0, 0.8, 4.4, 3.9, 0.95, 1.4}, {'b', S, 0, -1.5, 3.7, 2.2, 0.6, 1.4}}},
        {"smithy",
         {{'b', E, 0, 2.8, 4.2, 2.6, 0.95, 1.3},
          {'o', W, -0.6, 1.9, 2, 1.5, 0.5, 1},
          {'b', S, -0.8, -1.4, 3.3, 2.5, 0.75, 1.4}}},
        {"medtent",
         {{'o', E, 0, 2.8, 4.4, 2.4, 0.75, 1.6},
          {'l', E, 0, 3, 0, 5.6, 0.8, 0.8},
          {'o', S, 0, -1.5, 3.4, 3, 0.5, 1.8}}},
        {"harbour", {{'b', E, 1.8, -2.4, 3, 2, 0.9, 1.2}, {'l', E, 0, -1, 0, 3.6, 0.8, 0.8}}},
        // An empty toft stays grass: only the way in at the front and the spot by the timber
        // stack are trodden.
        {"", {{'l', E, 0, 4.6, 0, 1.2, 0.9, 0.6}, {'o', E, -2.4, 2.6, 1.6, 1.0, 0.45, 0.9}}},
        {"site", {{'b', E, 0, 0, 4.5, 4.5, 1, 1.2}, {'o', W, 2.4, 2.6, 1.6, 1.3, 0.45, 0.9}}},
    };
    return t;
}

// Moves one stamp from plot coordinates to the map through t and paints it; any shape other than
// 'l' and 'o' is painted as a box.
void Ground::stamp(GroundMap& m, const QMatrix4x4& t, const Stamp& s) {
    const QVector3D c3 = t.map(QVector3D(float(s.x), 0, float(s.z)));
    const QPointF c(c3.x(), c3.z());
    if (s.shape == 'l') {
        const QVector3D e = t.map(QVector3D(float(s.s1), 0, float(s.s2)));
        m.seg(s.chan, c, QPointF(e.x(), e.z()), s.f8, s.v, 0.9 * s.f8);
        return;
    }
    // Ovals and boxes stay aligned to the map axes, so a turned shape becomes its enclosing size.
    // A quarter turn swaps 4.3 by 2.2 into 2.2 by 4.3, while 45 degrees gives about 4.6 both ways.
    const QVector3D hx = t.mapVector(QVector3D(float(s.s1), 0, 0)),
                    hz = t.mapVector(QVector3D(0, 0, float(s.s2)));
    const double rx = std::abs(hx.x()) + std::abs(hz.x()), rz = std::abs(hx.z()) + std::abs(hz.z());
    if (s.shape == 'o')
        m.oval(s.chan, c, rx, rz, s.v, s.f8);
    else
        m.box(s.chan, span(c.x() - rx, c.x() + rx, c.y() - rz, c.y() + rz), s.v, s.f8);
}

// Paints each plot's wear and marks occupied plots as clear. The matrix xf is applied after the
// plot's own position and turn, so a whole group of plots can be moved together.
void Ground::paint_plots(GroundMap& m, const std::vector<Plot>& plots, const QMatrix4x4& xf, bool paved) {
    const auto& w = wear();
    static const char* PAVED[] = {"market", "tavern", "storehouse", "barracks", "smithy", "church"};
    for (const Plot& p : plots) {
        QMatrix4x4 local;
        local.translate(p.pos);
        local *= Geo::yaw_xf(float(p.yaw));
        const QMatrix4x4 t = xf * local;
        const bool built = !p.b.empty() && p.l > 0;
        // A named plot at level 0 counts as a building site and a nameless one as an empty toft. A
        // built kind without its own row borrows the one for "house".
        std::string row = built ? p.b : p.b.empty() ? "" : "site";
        if (built && !w.count(row)) row = "house";
        const auto& stamps = w.at(row);
        for (const Stamp& s : stamps)
            stamp(m, t, s);
        // Paving is laid over the strongest earth stamps, which stay in place beneath: for a
        // church the 0.95 path is paved but the 0.8 oval is not.
        if (built && paved && std::find_if(std::begin(PAVED), std::end(PAVED), [&](const char* k) {
                                  return p.b == k;
                              }) != std::end(PAVED))
            for (Stamp s : stamps)
                if (s.chan == E && s.v > 0.9) {
                    s.chan = P;
                    stamp(m, t, s);
                }
        const QVector3D c = t.map(QVector3D(0, 0, 0));
        // Grass grows over an empty toft; every other plot keeps its ground clear.
        if (!p.b.empty()) hard(m, span(c.x() - 4.9, c.x() + 4.9, c.z() - 4.9, c.z() + 4.9));
    }
}

// Distance from the keep's centre to its front, used by town_map to place the forecourt. Above
// level 3 the curtain wall is the front, so the distance follows curtain_of; levels below 0 count
// as 0.
double Ground::keep_front_of(int level) {
    switch (level) {
    case 0:
        return 2.6;
    case 1:
        return 8.9;
    case 2:
        return 5.8;
    case 3:
        return 8.3;
    default:
        return level > 3 ? curtain_of(level) + 1.6 : 2.6;
    }
}

// Builds the whole town map from the model, the record and the street layout. As stamps keep the
// larger value, the sections can run in any order, but none can erase what another has painted.
GroundMap Ground::town_map(const TownModel& md, const TownRecord& rec, const Layout& lay) {
    const QRectF B = md.bounds;
    const double bx0 = B.left(), bx1 = B.left() + B.width(), bz0 = B.top(), bz1 = B.top() + B.height();
    const QPointF G = md.gate_pos, K = md.keep_pos;
    const int wl = rec.walls, kl = rec.keep;
    GroundMap m;
    // The margin is widest beyond the gate side, 100 against 44 at the back and 54 at the sides,
    // leaving room for the outskirts.
    m.setup(span(bx0 - 54, bx1 + 54, bz0 - 44, bz1 + 100), 1.0);
    const bool paved_main = wl >= 2 && kl >= 2;
    paint_plots(m, md.plots, {}, paved_main);
    if (paved_main) m.box(P, span(-3.2, 3.2, K.y() + 2, G.y() + 4), 1, 1);
    // Cross streets repeat every 12.5; the extra 1 in the limit keeps the last one from being lost
    // to rounding.
    if (wl >= 2 && kl >= 3)
        for (double s = lay.first; s < lay.last + 1; s += 12.5)
            m.box(P, span(bx0 + 1, bx1 - 1, s - 3, s + 3), 1, 1);
    for (double x : lay.alleys) {
        if (std::abs(x) <= 1) continue;
        const double z0 = std::min(lay.first, 0.0) - (kl >= 4 ? 0 : 2);
        m.seg(E, {x, z0}, {x, lay.last}, 0.75, 0.86, 0.75);
    }
    // The keep.
    if (kl <= 0) {
        m.oval(E, {K.x(), K.y() + 3.4}, 6.5, 3.2, 0.95, 1.5);
        m.box(S, span(K.x() - 5, K.x() + 5, K.y() - 3.4, K.y() + 3.4), 0.7, 1.6);
        hard(m, span(K.x() - 4.4, K.x() + 4.4, K.y() - 2.9, K.y() + 2.9));
    } else if (kl == 1) {
        m.circle(S, K, 10.5, 0.55, 3.0);
        m.circle(C, K, 8.2, 1, 0.3);
        m.oval(E, {K.x(), K.y() + 9}, 5, 3, 0.95, 1.5);
    } else {
        const int lv = std::min(kl, 5);
        // Half the keep's width: 4.5 at level 2, then 5, 6 and 7 at levels 3, 4 and 5. Higher
        // levels are held at 5 by lv.
        const double hw = lv == 2 ? 4.5 : (10 + 2.0 * (lv - 3)) / 2;
        m.box(S, span(K.x() - hw - 2.5, K.x() + hw + 2.5, K.y() - hw - 2.5, K.y() + hw + 2.5), 0.75, 2.4);
        // The cleared area reaches 4.3 past the front but 2.2 on the other sides.
        hard(m, span(K.x() - hw - 2.2, K.x() + hw + 2.2, K.y() - hw - 2.2, K.y() + hw + 4.3));
        m.circle(E, K, hw + 5.5, 0.9, 2.5);
        if (lv >= 3) m.circle(P, K, hw + 5, 1, 2);
        if (lv >= 4) {
            const double r = curtain_of(lv);
            // Earth goes under the paving across the whole yard, including the strip below the
            // curtain wall.
            for (int ch : {E, P})
                m.box(ch, span(K.x() - r - 1.5, K.x() + r + 1.5, K.y() - r - 1.5, K.y() + r + 1.5), 1, 1);
            // Each sign handles one wall along z and one along x, so two passes cover the four
            // sides. Just these strips are cleared, not the yard between them and the keep.
            for (int s : {-1, 1}) {
                hard(m, span(K.x() + s * r - 1.6, K.x() + s * r + 1.6, K.y() - r - 1.6, K.y() + r + 1.6));
                hard(m, span(K.x() - r - 1.6, K.x() + r + 1.6, K.y() + s * r - 1.6, K.y() + s * r + 1.6));
                m.box(S, span(K.x() + s * r - 3.2, K.x() + s * r + 3.2, K.y() - r - 3.2, K.y() + r + 3.2),
                      0.6, 2.2);
                m.box(S, span(K.x() - r - 3.2, K.x() + r + 3.2, K.y() + s * r - 3.2, K.y() + s * r + 3.2),
                      0.6, 2.2);
            }
        }
    }
    const double F = K.y() + keep_front_of(kl);
    m.box(E, span(K.x() - 5.2, K.x() + 5.2, F + 0.2, F + 5.4), 1, 1.4);
    // The path starts inside the front edge so that it joins the forecourt, and max makes it run
    // at least 5 past the front even if the first street is nearer.
    m.seg(E, {K.x(), F - 1}, {K.x(), std::max(lay.first, F + 5)}, 1.5, 1, 1.2);
    // The gate.
    m.oval(E, {G.x(), G.y() - 3.5}, 5.5, 4.5, 1, 2);
    m.oval(E, {G.x(), G.y() + 6}, 5, 7, 1, 2.5);
    // A town with strong walls has paving through the gate; otherwise the passage gets two muddy
    // patches.
    if (wl >= 2) {
        m.box(P, span(G.x() - 3.4, G.x() + 3.4, G.y() - 5, G.y() + 6), 1, 1.5);
    } else {
        m.oval(W, {G.x() + 1.2, G.y() + 5.5}, 2.6, 2, 0.62, 1.4);
        m.oval(W, {G.x() - 1.6, G.y() - 3}, 1.8, 1.4, 0.5, 1);
    }
    // The walls, or the fence ring.
    if (wl > 0) {
        static const double THICK[] = {2.2, 2.8, 3.2, 3.4};
        // Levels 2 to 5 pick the table entry and higher ones use the last. At level 3 this gives
        // 2.8 + 0.8 = 3.6, so h is 1.8 on either side of the bounds line.
        const double t = wl == 1 ? 1.2 : THICK[std::clamp(wl, 2, 5) - 2] + 0.8, h = t / 2;
        const QRectF bands[4] = {span(bx0 - h, bx1 + h, bz0 - h, bz0 + h),
                                 span(bx0 - h, bx1 + h, bz1 - h, bz1 + h), span(bx0 - h, bx0 + h, bz0, bz1),
                                 span(bx1 - h, bx1 + h, bz0, bz1)};
        for (const QRectF& b : bands) {
            hard(m, widened(b, 0.5));
            m.box(S, widened(b, 2.2), 0.62, 2);
        }
        for (const QPointF& tw : md.towers) {
            m.circle(C, tw, 4, 1, 0.3);
            m.circle(S, tw, 6, 0.6, 2.6);
        }
        hard(m, span(G.x() - 6, G.x() + 6, G.y() - 3, G.y() + 3.5));
        // A worn track runs just inside the wall on the gate side, broken between x = -6 and 6 for
        // the passage.
        const double i = h + 1.6;
        m.seg(E, {bx0 + i, bz1 - i}, {-6, bz1 - i}, 0.7, 0.7, 0.7);
        m.seg(E, {6, bz1 - i}, {bx1 - i, bz1 - i}, 0.7, 0.7, 0.7);
        // Stays 0 without a moat; the pits below are placed from it, so they move outward as the
        // moat widens.
        double moat_w = 0;
        if (rec.moat > 0) {
            moat_w = 2.6 + 1.3 * rec.moat;
            // At moat level 2 the width is 5.2 and out is 10.6, so the strips cover 3.4 to 10.6
            // outside the bounds.
            const double in = 3.4, out = 4.4 + moat_w + 1;
            const double ox0 = bx0 - out, ox1 = bx1 + out, oz0 = bz0 - out, oz1 = bz1 + out;
            // The first two strips include the corners and the side strips stop between them, so
            // the ring closes without gaps.
            const QRectF strips[4] = {span(ox0, ox1, bz1 + in, oz1), span(ox0, ox1, oz0, bz0 - in),
                                      span(ox0, bx0 - in, bz0 - in, bz1 + in),
                                      span(bx1 + in, ox1, bz0 - in, bz1 + in)};
            for (const QRectF& s : strips) {
                hard(m, s);
                m.box(W, widened(s, 1.6), 0.55, 1.6);
                m.box(E, widened(s, 1.2), 0.7, 1.2);
            }
        }
        if (rec.pits > 0) {
            // With no moat the pits begin 6.4 past the gate, and at moat level 2 they begin 11.6
            // past it. Their zone deepens by 3 per level.
            const double z0 = G.y() + 4.4 + moat_w + 2;
            hard(m, span(bx0 - 5, bx1 + 5, z0, z0 + 5 + 3.0 * rec.pits));
        }
    } else {
        // The fence lines are 0.6 wide, less than a texel; the half-texel allowance in box still
        // lets them register.
        hard(m, span(bx0 - 0.3, bx1 + 0.3, bz0 - 0.3, bz0 + 0.3));
        hard(m, span(bx0 - 0.3, bx1 + 0.3, bz1 - 0.3, bz1 + 0.3));
        hard(m, span(bx0 - 0.3, bx0 + 0.3, bz0, bz1));
        hard(m, span(bx1 - 0.3, bx1 + 0.3, bz0, bz1));
    }
    return m;
}

// Marks roads as clear without painting any wear. Run it before paint_pools, which reads this
// channel.
void Ground::clear_roads(GroundMap& m, const std::vector<std::array<double, 4>>& roads, double road_w) {
    for (const auto& r : roads) {
        // Four zeros stand for an unused entry; without the skip it would clear a spot at the
        // origin.
        if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) continue;
        // Clears 0.9 beyond either edge: a road 4 wide gets a half-width of 2.9.
        m.seg(C, {r[0], r[1]}, {r[2], r[3]}, road_w / 2 + 0.9, 1, 0.01);
    }
}

// Paints the castle grounds by finding which free cells the walls enclose. Without a grid, walls
// or enough cells, it paints just the yard and shade at the keep.
GroundMap Ground::castle_map(const CastleGrid* grid, int walls) {
    GroundMap m;
    m.setup(span(-125, 125, -100, 100), 1.25);
    const int cols = Zizuze::COLS, rows = Zizuze::ROWS;
    // The size test must come before any lookup, since kind() below indexes the cells without
    // checking.
    if (!grid || walls <= 0 || int(grid->kind.size()) < cols * rows) {
        m.box(E, span(-10, 10, -21, -12.5), 1, 1.6);
        m.box(S, span(-11, 11, -38, -17), 0.6, 2.4);
        return m;
    }
    auto kind = [&](int c, int r) { return grid->kind[size_t(r * cols + c)]; };
    // The moat counts as open, so the flood crosses water and is stopped by walls, towers and
    // other solid cells.
    auto open = [&](int k) { return k == Zizuze::FREE || k == Zizuze::MOAT; };
    std::vector<char> outside(size_t(cols * rows), 0);
    std::deque<std::pair<int, int>> q;
    // Marks a cell as it is queued, so no cell enters the queue twice and the flood is sure to
    // end.
    auto seed = [&](int c, int r) {
        if (open(kind(c, r)) && !outside[size_t(r * cols + c)]) {
            outside[size_t(r * cols + c)] = 1;
            q.push_back({c, r});
        }
    };
    // The flood starts from the last row and both side columns. Row 0 is left out except for its
    // two corners, so ground that opens just toward that edge still counts as enclosed.
    for (int c = 0; c < cols; ++c)
        seed(c, rows - 1);
    for (int r = 0; r < rows; ++r) {
        seed(0, r);
        seed(cols - 1, r);
    }
    while (!q.empty()) {
        const auto [c, r] = q.front();
        q.pop_front();
        // Four neighbours without diagonals: walls that touch at their corners still hold the
        // flood back.
        const int dc[4] = {1, -1, 0, 0}, dr[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            const int nc = c + dc[k], nr = r + dr[k];
            if (nc >= 0 && nc < cols && nr >= 0 && nr < rows) seed(nc, nr);
        }
    }
    bool enclosed_any = false;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Cells are 2.5 across, with the grid centred on the origin in x: column 30 has its
            // centre at x = 1.25, and row 0 at z = -36.25.
            const QPointF p((c + 0.5) * 2.5 - 75, (r + 0.5) * 2.5 - 37.5);
            const int k = kind(c, r);
            if (k == Zizuze::WALL || k == Zizuze::TOWER || k == Zizuze::GATE || k == Zizuze::POST ||
                k == Zizuze::RUBBLE) {
                // The radius is wider than a cell, so shade from neighbouring wall cells merges
                // into one band.
                m.circle(S, p, 4.2, 0.6, 3.0);
                if (k == Zizuze::GATE) {
                    m.circle(E, p, 4.6, 1, 2.0);
                    if (walls >= 2) m.circle(P, p, 4.2, 1, 1.6);
                }
            } else if (k == Zizuze::MOAT) {
                m.circle(W, p, 3.4, 0.6, 2.0);
                m.circle(E, p, 3.0, 0.7, 1.6);
            } else if (k == Zizuze::FREE && !outside[size_t(r * cols + c)]) {
                enclosed_any = true;
                // Cells overlap by 0.7 on each side. On a shared border the coverage is (0.7 +
                // 0.625) / 1.3, just over 1, so the yard shows no seams.
                const QRectF cell =
                    span(p.x() - 1.25 - 0.7, p.x() + 1.25 + 0.7, p.y() - 1.25 - 0.7, p.y() + 1.25 + 0.7);
                m.box(E, cell, 1, 1.3);
                if (walls >= 4) m.box(P, cell, 1, 1.3);
            }
        }
    m.box(S, span(-11, 11, -38.5, -16.5), 0.7, 2.6);
    m.box(E, span(-9, 9, -21, -13.5), 1, 1.6);
    if (walls >= 2) {
        m.box(P, span(-8, 8, -21, -14.5), 1, 1.6);
        m.box(P, span(-12.5, 12.5, -38.5, -16.5), 1, 2.0);
    }
    const QPointF door(0, -18.75);
    for (const QPointF& px : grid->gates) {
        // Gate positions come in units of 1/16 metre with (1200, 600) at the centre: x = 1600
        // becomes 25.
        const QPointF g((px.x() - 1200) * 0.0625, (px.y() - 600) * 0.0625);
        m.seg(E, door, g, 2.4, 1, 1.6);
        if (walls >= 2) m.seg(P, door, g, 2.2, 1, 1.4);
        const QPointF d = g - door;
        const double len = std::hypot(d.x(), d.y());
        // Worn ground continues 6 past the gate on the line from the door; the length test avoids
        // dividing by zero when the two coincide.
        const QPointF beyond = len > 1e-9 ? g + d / len * 6 : g;
        m.oval(E, beyond, 5, 6, 0.9, 2.4);
    }
    // If the walls enclose nothing, the yard before the door is still worn, as in the early return
    // above.
    if (!enclosed_any) m.box(E, span(-10, 10, -21, -12.5), 1, 1.6);
    return m;
}

// Paints an open battlefield: broad faint wear in the middle, nine stronger patches and, if asked,
// a camp strip. The camp draws no random numbers, so the flag leaves the patches of a given seed
// unchanged.
GroundMap Ground::field_map(int seed, bool camp) {
    GroundMap m;
    m.setup(span(-190, 190, -124, 124), 2.0);
    Rng r(std::uint64_t(std::int64_t(seed) + 41));
    m.oval(E, {3, -4}, 17, 34, 0.5, 12);
    for (int k = 0; k < 9; ++k) {
        const double cx = r.randf_range(-9, 14), cz = r.randf_range(-30, 22);
        const double rx = r.randf_range(4, 8), rz = r.randf_range(4, 9), v = r.randf_range(0.6, 0.9);
        m.oval(E, {cx, cz}, rx, rz, v, 4);
        // Patches 0, 3 and 6 also get a wet spot. Its draws happen just for those, so changing
        // this test shifts all later patches.
        if (k % 3 == 0) {
            const double ox = r.randf_range(-3, 3), oz = r.randf_range(-3, 3);
            const double wx = r.randf_range(2, 3.5), wz = r.randf_range(2, 3);
            m.oval(W, {cx + ox, cz + oz}, wx, wz, 0.6, 2);
        }
    }
    if (camp) {
        m.box(E, span(-97, -80, -43, 43), 0.62, 5);
        m.circle(E, {-82, -8}, 5, 1, 2.5);
        m.circle(W, {-82, -8}, 2.2, 0.55, 1.2);
        hard(m, span(-95, -82, -42, 42));
    }
    return m;
}

// Scatters pools on unused ground. Run it after everything that marks earth or clear ground,
// because it reads both channels to reject places. n is the number of tries, so fewer pools may
// appear.
void Ground::paint_pools(GroundMap& m, const QRectF& area, int seed, int n, const QRectF& avoid) {
    Rng r(std::uint64_t(std::int64_t(seed) + 59));
    for (int k = 0; k < n; ++k) {
        const QPointF c(r.randf_range(area.left(), area.right()), r.randf_range(area.top(), area.bottom()));
        // An avoid area of zero width turns this test off; otherwise pool centres keep 6 away from
        // it, though a pool's rim may reach closer.
        if (avoid.width() > 0 && widened(avoid, 6).contains(c)) continue;
        // Just the centre is tested, not the whole pool. The 0.7 earth painted below exceeds the
        // 0.5 limit, so a later pool cannot be centred in the middle of an earlier one.
        if (m.at(C, c) > 0.2f || m.at(E, c) > 0.5f) continue;
        const double rx = r.randf_range(2.5, 6), rz = r.randf_range(2, 4.5);
        m.oval(W, c, rx + 2, rz + 2, 0.95, 2.6);
        m.oval(E, c, rx + 2.6, rz + 2.6, 0.7, 2.0);
    }
}

} // namespace zz
