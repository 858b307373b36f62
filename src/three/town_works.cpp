// A town's wall ring and the works before it (moat, banks, drawbridge, killing pits, oil), and
// the 3D side of the castle grid: where its cells lie, how high a man stands on them and the
// mesh of a whole castle as the battle and the castle editor see it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/siege_castle.h"
#include "core/rng.h"
#include "three/mats.h"
#include "three/town.h"
#include "three/town_util.h"

namespace zz {

using namespace town;

// Zero for no moat, then a width that grows by 1.3 per level: 3.9, 5.2 and 6.5 for levels 1 to 3.
// Higher levels stay at 6.5.
float TownBuilder::moat_width(int lvl) {
    return lvl <= 0 ? 0.0f : 2.6f + 1.3f * float(std::min(lvl, 3));
}

// Cells count along a row first, then row by row. An index off the grid is clamped to the first or
// last cell rather than refused, so callers that must not draw a stray item test Zizuze::valid
// first.
QVector3D TownBuilder::cell_pos(int i) {
    i = std::clamp(i, 0, Zizuze::N - 1);
    return {(float(i % Zizuze::COLS) + 0.5f) * CELL - 75.0f, 0,
            (float(i / Zizuze::COLS) + 0.5f) * CELL - 37.5f};
}

// Sixteen plane units make one unit here, and plane y becomes z. Point (0, 0) lands on (-75,
// -37.5), the same corner that cell_pos measures from, so things placed by position line up with
// things placed by cell. Change one mapping and the other must follow.
QVector3D TownBuilder::plane_pos(double x2, double y2) {
    return {float((x2 - 1200) * 0.0625), 0, float((y2 - 600) * 0.0625)};
}

// These heights repeat what the drawing code builds: WALL_H[1] - 1.15 is the top of the bank in
// _wood_wall, and the tower offsets 2.75 and 3.55 are those _town_walls stores in res.towers.
// Change them together, or men will float above the works or sink into them.
float TownBuilder::stand_h(int wl, int kind) {
    if (wl < 2) {
        if (kind == Zizuze::TOWER) return WALL_H[1] + 2.75f;
        if (kind == Zizuze::GATE) return WALL_H[1] + 0.9f;
        return WALL_H[1] - 1.15f;
    }
    const float h = wall_h(wl);
    if (kind == Zizuze::TOWER) return h + 3.55f;
    if (kind == Zizuze::GATE) return h + 3.0f;
    return h;
}

// A tower falls when its roll is under half the damage: at dmg 0.5, rolls below 0.25 fall. Damage
// of 0.02 or less ruins none.
bool TownBuilder::ring_tower_ruined(int k, double dmg, std::uint32_t seed) {
    return dmg > 0.02 && SiegeCastle::rubble_roll(k, seed) < dmg / 2;
}

// Draws the four sides, the gatehouse in the front (+z) side and up to eleven towers. The layout
// takes x = 0 as the gate's line, so rect must reach well past 4.6 on both sides of it.
void TownBuilder::_town_walls(Geo& g, const QRectF& rect, int wl, int tw, TownModel& res, double dmg,
                              std::uint32_t seed, bool rep) {
    // The level indexes WALL_H below, so it must stay in 1 to 5; a level of 0 is drawn as the
    // wooden wall.
    wl = std::clamp(wl, 1, 5);
    const float x0 = float(rect.left()), x1 = float(rect.right()), z0 = float(rect.top()),
                z1 = float(rect.bottom());
    const float h = WALL_H[std::size_t(wl)];
    const V fl(x0, 0, z1), fr(x1, 0, z1), br(x1, 0, z0), bl(x0, 0, z0);
    // The runs go round in one direction, so that each has the outside on its right-hand side. The
    // front is split at x = -4.6 and 4.6, leaving a gap of 9.2 for the gatehouse, and each run
    // gets its own seed.
    _wall_run(g, fl, {-4.6f, 0, z1}, wl, dmg, seed + 1, rep);
    _wall_run(g, {4.6f, 0, z1}, fr, wl, dmg, seed + 2, rep);
    _wall_run(g, fr, br, wl, dmg, seed + 3, rep);
    _wall_run(g, br, bl, wl, dmg, seed + 4, rep);
    _wall_run(g, bl, fl, wl, dmg, seed + 5, rep);
    _gatehouse(g, {0, 0, z1}, wl, dmg >= 0.6 ? "broken" : "", true);
    const float zm = (z0 + z1) / 2;
    // Filled in this order, so a few towers go where they matter most: corners, then the middles
    // of the flanks, then the front beside the gate, then the back. With tw = 6 the corners and
    // both flanks are manned. The limit of 11 below must match the length of this list.
    const V spots[] = {fl,
                       fr,
                       br,
                       bl,
                       V(x0, 0, zm),
                       V(x1, 0, zm),
                       V(x0 / 2, 0, z1),
                       V(x1 / 2, 0, z1),
                       V(0, 0, z0),
                       V(x0 / 2, 0, z0),
                       V(x1 / 2, 0, z0)};
    const std::string ruin = wl >= 2 ? "stone_d" : "wood_d";
    for (int k = 0; k < std::min(std::max(tw, 0), 11); ++k) {
        const V p = spots[k];
        // The roll depends on the spot's index and the seed, so reordering the spots would change
        // which towers lie in ruins.
        if (ring_tower_ruined(k, dmg, seed)) {
            g.cylinder(ruin, p, 2.5f, 2.1f, 2.2f, 10, ruin);
            rubble(g, p - V(2.4f, 0, 0), p + V(2.4f, 0, 0), 3.5f, seed + 13u * std::uint32_t(k) + 3u, ruin);
            if (rep) {
                const QMatrix4x4 prev = push_yaw(g, p, 0);
                _scaffold(g, 6, 6, h + 2);
                g.xf = prev;
            }
            // A ruined tower still gets an entry, at the top of its 2.2 high stump, so that entry
            // k of those added here belongs to spot k. The point goes through g.xf because the
            // mesh does too.
            res.towers.push_back(g.xf.map(p + V(0, 2.2f, 0)));
        } else if (wl == 1) {
            _wood_tower(g, p, true);
            res.towers.push_back(g.xf.map(p + V(0, WALL_H[1] + 2.75f, 0)));
        } else {
            _round_tower(g, p, 2.4f + 0.2f * float(wl), h + 3.2f, false);
            _flag(g, p + V(0, h + 3.5f, 0), 2.4f);
            res.towers.push_back(g.xf.map(p + V(0, h + 3.55f, 0)));
        }
    }
}

// The strips are centred on the edges of r. Those along x are 0.7 longer than the rectangle, half
// a strip's width at each end, which fills the corners.
void TownBuilder::_bank(Geo& g, const QRectF& r) {
    const float x0 = float(r.left()), x1 = float(r.right()), z0 = float(r.top()), z1 = float(r.bottom());
    const float cx = (x0 + x1) / 2, cz = (z0 + z1) / 2, w = x1 - x0 + 0.7f, d = z1 - z0;
    g.box("earth", {cx, 0, z0}, {w, 0.22f, 0.7f});
    g.box("earth", {cx, 0, z1}, {w, 0.22f, 0.7f});
    g.box("earth", {x0, 0, cz}, {0.7f, 0.22f, d});
    g.box("earth", {x1, 0, cz}, {0.7f, 0.22f, d});
}

// The deck lies along z with c at the middle of the water, and reaches 1.2 past the moat at each
// end. For a moat 3.9 wide L is 6.3.
void TownBuilder::_drawbridge(Geo& g, QVector3D c, float mw) {
    const float L = mw + 2.4f;
    const QMatrix4x4 prev = push_yaw(g, c, 0);
    g.box("wood_d", {0, 0.1f, 0}, {4.6f, 0.32f, L}, "", true);
    // The top of the deck, 0.1 + 0.32; planks, posts and rails are all set from it.
    const float top = 0.42f;
    // Planks 0.5 wide at steps of 0.6 leave gaps of 0.1. The count is rounded down, so with L =
    // 6.3 ten planks are laid and the remainder stays bare at the +z end.
    for (int k = 0; k < int(L / 0.6f); ++k)
        g.box("wood", {0, top, -L / 2 + 0.3f + 0.6f * float(k)}, {4.4f, 0.04f, 0.5f});
    for (float x : {-2.25f, 2.25f}) {
        g.box("wood", {x, top + 0.9f, 0}, {0.14f, 0.12f, L - 0.2f}, "", true);
        for (float z : {-L / 2 + 0.4f, 0.0f, L / 2 - 0.4f})
            g.box("wood_d", {x, top, z}, {0.2f, 1.0f, 0.2f});
    }
    // Upright irons at the -z end, which is the town's side as _town_works places the bridge.
    for (float x : {-2.025f, 2.025f})
        g.box("iron", {x, top, -L / 2 + 0.2f}, {0.06f, 4.0f, 0.06f});
    g.xf = prev;
}

// Level 1 hangs one pot to the right of the gate's middle, level 2 a pair, and level 3 or more a
// pair 1.3 times the size. With res null the pots are drawn but no steam is recorded.
void TownBuilder::_oil_pots(Geo& g, QVector3D c, int wl, int oil, TownModel* res) {
    if (oil <= 0) return;
    wl = std::clamp(wl, 2, 5);
    const float h = WALL_H[std::size_t(wl)], t = WALL_T[std::size_t(wl)] + 1.6f, sc = oil >= 3 ? 1.3f : 1.0f;
    const std::vector<float> xs = oil == 1 ? std::vector<float>{0.9f} : std::vector<float>{-0.9f, 0.9f};
    for (float x : xs) {
        const V p = c + V(x, h + 3.0f, t / 2 - 0.95f);
        g.cylinder("iron", p, 0.3f * sc, 0.42f * sc, 0.58f * sc, 10, "-");
        // The disc's top is flush with the rim: at scale 1 it fills 0.55 to 0.58 of a pot 0.58
        // high.
        g.cylinder("dark", p + V(0, 0.58f * sc - 0.03f, 0), 0.38f * sc, 0.38f * sc, 0.03f, 10);
        if (res) res->fx.push_back({g.xf.map(p + V(0, 0.9f, 0)), "steam"});
    }
}

// Five stakes fan out from x = -0.72 to 0.72, turned from -0.56 to 0.56 radians, with their points
// leaning towards the pit's +z.
void TownBuilder::pit_stakes(Geo& g, QVector3D c, float yaw) {
    const QMatrix4x4 prev = push_yaw(g, c, yaw);
    g.box("dark", {0, -0.02f, 0}, {1.9f, 0.07f, 1.5f});
    for (int k = 0; k < 5; ++k) {
        const QMatrix4x4 p0 = push_yaw(g, {float(k - 2) * 0.36f, 0, -0.3f}, float(k - 2) * 0.28f);
        // The tilt comes inside the turn, so each stake leans along its own heading. In the other
        // order the turn would merely spin each stake about its length and all would lean the same
        // way.
        const QMatrix4x4 p1 = push_tilt_x(g, {0, 0, 0}, 0.62f);
        g.box("wood_l", {0, 0, 0}, {0.11f, 1.3f, 0.11f}, "-");
        g.pyramid("wood_l", {0, 1.3f, 0}, 0.11f, 0.11f, 0.32f);
        g.xf = p1;
        g.xf = p0;
    }
    g.xf = prev;
}

// Everything is laid outward from the wall's rectangle: the inner bank at MOAT_OFF, the outer bank
// a moat's width beyond, then the pits. Without a moat mw is 0 and the pits move in by that much.
void TownBuilder::_town_works(Geo& g, const QRectF& rect, const TownState& s, TownModel& res) {
    const float gz = float(rect.bottom()), mw = moat_width(s.moat);
    if (s.moat > 0) {
        const QRectF r0 = rect.adjusted(-MOAT_OFF, -MOAT_OFF, MOAT_OFF, MOAT_OFF);
        const float o = MOAT_OFF + mw;
        const QRectF r1 = rect.adjusted(-o, -o, o, o);
        const float cx = float(r1.center().x()), cz = float(r0.center().y());
        // The front and back channels take the full outer width and so hold the corners; the side
        // channels span just the inner height, so that no water surfaces overlap. The water's top
        // is at 0.18, a little under the banks' 0.22.
        g.box("water", {cx, -0.5f, float(r1.bottom()) - mw / 2}, {float(r1.width()), 0.68f, mw});
        g.box("water", {cx, -0.5f, float(r1.top()) + mw / 2}, {float(r1.width()), 0.68f, mw});
        g.box("water", {float(r1.left()) + mw / 2, -0.5f, cz}, {mw, 0.68f, float(r0.height())});
        g.box("water", {float(r1.right()) - mw / 2, -0.5f, cz}, {mw, 0.68f, float(r0.height())});
        _bank(g, r0);
        _bank(g, r1);
        _drawbridge(g, {0, 0, gz + MOAT_OFF + mw / 2}, mw);
    }
    if (s.pits > 0) {
        // Seeded from the level alone, so the same level and rectangle give the same field at
        // every rebuild.
        Rng r(std::uint64_t(4177 + s.pits));
        const float pz = gz + MOAT_OFF + mw + 3.0f;
        const double x0 = rect.left() - 4, x1 = rect.right() + 4;
        for (int k = 0; k < 10 * s.pits; ++k) {
            const double x = r.randf_range(x0, x1);
            // Keeps the road to the gate clear, so 10 per level is an upper limit. The skip comes
            // before depth and yaw are drawn; moving it would shift the random sequence and with
            // it the pits that follow.
            if (std::abs(x) < 4) continue;
            const double depth = r.randf_range(0, 3 + 3 * s.pits);
            const double yaw = r.randf_range(-0.4, 0.4);
            pit_stakes(g, {float(x), 0, pz + float(depth)}, float(yaw));
        }
    }
    // _oil_pots raises a wooden level to 2 for its heights, so without the walls test the pots
    // would hang above a wooden gate.
    if (s.oil > 0 && s.walls >= 2) _oil_pots(g, {0, 0, gz}, s.walls, s.oil, &res);
}

// A wooden bank, its top 1.15 below WALL_H[1], with pointed stakes rising past it as a breastwork.
void TownBuilder::_wood_wall(Geo& g, QVector3D a, QVector3D b, std::optional<QVector3D> inside) {
    const float L = (b - a).length();
    // Also keeps the division by L below from meeting zero.
    if (L < 0.05f) return;
    // out is the right-hand normal on the ground: a run along +x gives +z.
    const V d = (b - a) / L, out(-d.z(), 0, d.x());
    const float h = WALL_H[1] - 1.15f;
    g.wall("wood", a, b, h, 1.5f, "wood_l");
    // The stakes stand along the outer edge of the bank; without a known inside, along both.
    std::vector<int> sides{-1, 1};
    // Compares out with the way from inside to the middle of the run. A tie, with inside on the
    // wall's own line, counts out as the outer side.
    if (inside) sides = {QVector3D::dotProduct(out, (a + b) / 2 - *inside) >= 0 ? 1 : -1};
    // At least one stake, then the spacing is stretched to fit: L = 3.2 gives 6 stakes 0.53 apart.
    // They start half a step from each end, so runs that meet do not double a stake at the joint.
    const int n = std::max(1, int(L / 0.5f));
    for (int s : sides)
        for (int k = 0; k < n; ++k) {
            const V p = a + d * ((float(k) + 0.5f) * L / float(n)) + out * (0.75f * float(s));
            // A sine of the stake's number makes the tops uneven by up to 0.2 without random
            // numbers, so a rebuild gives the same fence.
            const float hk = WALL_H[1] + 0.2f * std::sin(1.7f * float(k) + float(s));
            g.cylinder("wood_d", p, 0.2f, 0.18f, hk, 5, "-", false);
            g.cone("wood_d", p + V(0, hk, 0), 0.18f, 0.4f, 5);
        }
}

void TownBuilder::_castle_wall(Geo& g, QVector3D a, QVector3D b, int wl, std::optional<QVector3D> inside) {
    if (wl <= 1) {
        _wood_wall(g, a, b, inside);
        return;
    }
    wl = std::min(wl, 5);
    const float L = (b - a).length();
    if (L < 0.05f) return;
    const V d = (b - a) / L, out(-d.z(), 0, d.x());
    // Thickness is capped at 2.4; the corner piers in castle_mesh apply the same cap and must
    // change with it.
    const float h = WALL_H[std::size_t(wl)], t = std::min(WALL_T[std::size_t(wl)], 2.4f);
    const std::string key = wl <= 3 ? "stone" : "stone_l";
    g.wall(key, a, b, h, t, "stone_d");
    // Battlements on the outer parapet and a plain rere-wall on the inner edge of the wall-walk;
    // without a known inside, battlements on both.
    int outer = 0;
    // Stays 0 when no inside is given, which the loop below takes as battlements on both edges;
    // otherwise it is the sign of out that points away from inside.
    if (inside) outer = QVector3D::dotProduct(out, (a + b) / 2 - *inside) >= 0 ? 1 : -1;
    for (float s : {-1.0f, 1.0f}) {
        // Sets the 0.44 thick parapet flush with the wall's face: for t = 2.4 its middle is 0.98
        // from the centre line and its outer side 1.2.
        const V o = out * (s * (t / 2 - 0.22f)) + V(0, h, 0);
        if (outer == 0 || int(s) == outer)
            g.crenels(key, a + o, b + o, 0.44f, 0.75f, 0.62f);
        else
            g.wall(key, a + o, b + o, 0.55f, 0.44f);
    }
}

// Cells are joined into runs, rows before columns, so that a straight stretch is one piece. With
// pits false no pit is drawn; with show_pits false only those no longer live are.
void TownBuilder::castle_mesh(Geo& g, const SiegeCastle& cas, bool show_pits, bool pits) {
    const int wl = std::clamp(cas.wl, 1, 5);
    const float h = WALL_H[std::size_t(wl)], hc = CELL / 2;
    const std::string ruin = wl >= 2 ? "stone_d" : "wood_d";
    constexpr int C = Zizuze::COLS, R = Zizuze::ROWS;
    auto kind = [&](int c, int r) { return int(cas.kind[std::size_t(Zizuze::idx(c, r))]); };
    auto joint = [](int k) { return k == Zizuze::TOWER || k == Zizuze::GATE || k == Zizuze::POST; };
    // The walls face away from the keep's yard, in front of the keep's door.
    const std::optional<V> inside = cell_pos(Zizuze::YARD_FALLBACK);
    // Cells already covered by a run along a row; the column pass reads it to find those left
    // over.
    std::vector<char> along_row(Zizuze::N, 0);
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C;) {
            if (kind(c, r) != Zizuze::WALL) {
                ++c;
                continue;
            }
            int c2 = c;
            while (c2 + 1 < C && kind(c2 + 1, r) == Zizuze::WALL)
                ++c2;
            // A single cell is drawn along the row only if a tower, gate or post stands beside it.
            // Otherwise a wall four cells down a column would get four cross stubs here, where the
            // column pass draws it as one run.
            const bool joins = (c > 0 && joint(kind(c - 1, r))) || (c2 + 1 < C && joint(kind(c2 + 1, r)));
            if (c2 > c || joins) {
                // Half a cell is added at each end, so the run reaches the cells' edges: three
                // cells give a wall of 3 * CELL.
                _castle_wall(g, cell_pos(Zizuze::idx(c, r)) - V(hc, 0, 0),
                             cell_pos(Zizuze::idx(c2, r)) + V(hc, 0, 0), wl, inside);
                for (int k = c; k <= c2; ++k)
                    along_row[std::size_t(Zizuze::idx(k, r))] = 1;
            }
            c = c2 + 1;
        }
    for (int c = 0; c < C; ++c)
        for (int r = 0; r < R;) {
            if (kind(c, r) != Zizuze::WALL) {
                ++r;
                continue;
            }
            int r2 = r;
            while (r2 + 1 < R && kind(c, r2 + 1) == Zizuze::WALL)
                ++r2;
            const bool joins = (r > 0 && joint(kind(c, r - 1))) || (r2 + 1 < R && joint(kind(c, r2 + 1)));
            // A cell with no partner in either direction gets a short piece down its column, so no
            // wall cell is left undrawn. Cells at a corner belong to both a row run and a column
            // run, and the overlap closes the corner.
            const bool lone = r == r2 && !along_row[std::size_t(Zizuze::idx(c, r))];
            if (r2 > r || joins || lone)
                _castle_wall(g, cell_pos(Zizuze::idx(c, r)) - V(0, 0, hc),
                             cell_pos(Zizuze::idx(c, r2)) + V(0, 0, hc), wl, inside);
            r = r2 + 1;
        }
    // The grid's back edge closes the work: where wall runs reach it on both sides of the keep, a
    // curtain joins them along the edge. Its corners are plain piers of the wall's own height: the
    // castle's towers are those of its record alone, so that every view counts the same towers.
    {
        // The outermost wall-like columns of row 0 on either side of the keep, -1 when there is
        // none. The curtain is drawn only if both are found.
        int cl = -1, cr = -1;
        for (int c = 0; c < Zizuze::KEEP_C0; ++c)
            if (Zizuze::wall_like(kind(c, 0))) {
                cl = c;
                break;
            }
        for (int c = C - 1; c > Zizuze::KEEP_C1; --c)
            if (Zizuze::wall_like(kind(c, 0))) {
                cr = c;
                break;
            }
        if (cl >= 0 && cr >= 0) {
            const V a = cell_pos(Zizuze::idx(cl, 0)) - V(0, 0, hc),
                    b = cell_pos(Zizuze::idx(cr, 0)) - V(0, 0, hc);
            _castle_wall(g, a, b, wl, inside);
            if (wl >= 2) {
                // Piers are 0.4 thicker than the curtain, so they stand out 0.2 on each face. An
                // end cell that holds a tower gets none.
                const float t = std::min(WALL_T[std::size_t(wl)], 2.4f) + 0.4f;
                for (const auto& [c, p] : {std::pair{cl, a}, std::pair{cr, b}})
                    if (kind(c, 0) != Zizuze::TOWER) g.box("stone_d", p, {t, h + 0.4f, t}, "stone_d");
            }
        }
    }
    for (const SiegeCastle::Tower& t : cas.towers) {
        // cell_pos would clamp a bad index and put the tower on a corner cell.
        if (!Zizuze::valid(t.i)) continue;
        const V p = cell_pos(t.i);
        if (!t.alive) {
            g.cylinder(ruin, p, 2.3f, 1.9f, 2.0f, 10, ruin);
            // Seeded by the cell, so the heap keeps its shape each time the mesh is rebuilt.
            rubble(g, p - V(2, 0, 0), p + V(2, 0, 0), 3.5f, std::uint32_t(13 * t.i + 3), ruin);
        } else if (wl <= 1) {
            _wood_tower(g, p, false);
        } else {
            _round_tower(g, p, 1.95f + 0.1f * float(wl), h + 3.2f, false);
            _flag(g, p + V(0, h + 3.5f, -0.9f), 2.4f);
        }
    }
    for (const SiegeCastle::Gate& gt : cas.gates) {
        const V p = plane_pos(gt.pos.x, gt.pos.y);
        float yaw;
        // Turns the gatehouse's +z side outward. A gate across the rows faces +z unless it lies at
        // the back, y 280 being z = -20 here; a gate in a flank faces -x left of the middle, x =
        // 1200, and +x right of it.
        if (gt.horiz)
            yaw = gt.pos.y > 280 ? 0.0f : PI;
        else
            yaw = gt.pos.x < 1200 ? -PI / 2 : PI / 2;
        const QMatrix4x4 prev = push_yaw(g, p, yaw);
        // Broken takes precedence over open.
        _gatehouse(g, {0, 0, 0}, wl, gt.broken ? "broken" : gt.open ? "open" : "", false);
        g.xf = prev;
    }
    for (int i = 0; i < Zizuze::N; ++i)
        if (cas.kind[std::size_t(i)] == Zizuze::RUBBLE)
            rubble(g, cell_pos(i) - V(hc, 0, 0), cell_pos(i) + V(hc, 0, 0), h, std::uint32_t(31 * i + 7),
                   ruin);
    // The moat: runs of moat cells along the rows, then what is left of it in runs down the
    // columns, so that a moat along a flank is one channel like the one along the front.
    std::vector<char> wet_row(Zizuze::N, 0);
    // a and b are the first and last cell of a run in one row or one column, a being the lower.
    // The earth strip is 3.0 wide and tops out at 0.08, the water 2.2 wide at 0.18, so a rim of
    // 0.4 shows on each side.
    auto channel = [&](int a, int b, bool along_x) {
        const int n = along_x ? b % C - a % C + 1 : b / C - a / C + 1;
        const float L = float(n) * CELL;
        const V mid = (cell_pos(a) + cell_pos(b)) / 2;
        g.box("earth", mid - V(0, 0.02f, 0), along_x ? V(L + 0.5f, 0.1f, 3.0f) : V(3.0f, 0.1f, L + 0.5f));
        // Down a column the water reaches over the cells' ends to meet a channel across.
        g.box("water", mid - V(0, 0.5f, 0), along_x ? V(L, 0.68f, 2.2f) : V(2.2f, 0.68f, L + 0.3f));
    };
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C;) {
            if (kind(c, r) != Zizuze::MOAT) {
                ++c;
                continue;
            }
            int c2 = c;
            while (c2 + 1 < C && kind(c2 + 1, r) == Zizuze::MOAT)
                ++c2;
            // A single cell with moat before or behind it is left to the column pass. One with no
            // moat neighbours at all is drawn here, so moats need no lone case later as walls do.
            const bool alone = c2 == c && ((r > 0 && kind(c, r - 1) == Zizuze::MOAT) ||
                                           (r + 1 < R && kind(c, r + 1) == Zizuze::MOAT));
            if (!alone) {
                channel(Zizuze::idx(c, r), Zizuze::idx(c2, r), true);
                for (int k = c; k <= c2; ++k)
                    wet_row[std::size_t(Zizuze::idx(k, r))] = 1;
            }
            c = c2 + 1;
        }
    for (int c = 0; c < C; ++c)
        for (int r = 0; r < R;) {
            if (kind(c, r) != Zizuze::MOAT || wet_row[std::size_t(Zizuze::idx(c, r))]) {
                ++r;
                continue;
            }
            int r2 = r;
            // The run stops at a cell already drawn along its row, so each moat cell lies in
            // exactly one channel.
            while (r2 + 1 < R && kind(c, r2 + 1) == Zizuze::MOAT &&
                   !wet_row[std::size_t(Zizuze::idx(c, r2 + 1))])
                ++r2;
            channel(Zizuze::idx(c, r), Zizuze::idx(c, r2), false);
            r = r2 + 1;
        }
    for (const SiegeCastle::Oil& o : cas.oil) {
        if (!Zizuze::valid(o.i)) continue;
        // Pots are set at the wall-walk's height whatever the cell's own kind.
        const V p = cell_pos(o.i) + V(0, stand_h(wl, Zizuze::WALL), 0);
        g.cylinder("iron", p, 0.34f, 0.5f, 0.66f, 10, "-");
        g.cylinder("dark", p + V(0, 0.63f, 0), 0.44f, 0.44f, 0.03f, 10);
    }
    if (pits)
        for (const SiegeCastle::Pit& pt : cas.pits)
            if (show_pits || !pt.live) pit_stakes(g, plane_pos(pt.pos.x, pt.pos.y), 0);
}

// --- stand-in beasts ---------------------------------------------------------------------------

namespace {

// The beast stands with its feet at y = 0 and its head towards +z. Parts are built under the keys
// coat, mark and white, which must match the entries of the material map passed to commit.
gl::MeshPtr beast(bool horse, const QColor& coat, const QColor& mark) {
    Geo g;
    const std::string body = "coat", dark = "mark";
    const float len = horse ? 1.0f : 0.95f, hip = horse ? 1.05f : 0.85f;
    g.sphere(body, {0, hip + 0.25f, 0}, {horse ? 0.36f : 0.45f, 0.38f, len}, 10, 6);
    for (float x : {-0.22f, 0.22f})
        for (float z : {-0.65f, 0.65f})
            g.box(body, {x, 0, z}, {0.13f, hip + 0.1f, 0.13f}, "", false);
    // Hooves are 0.02 wider than the legs, so their faces enclose the legs' instead of coinciding
    // with them.
    for (float x : {-0.22f, 0.22f})
        for (float z : {-0.65f, 0.65f})
            g.box(dark, {x, 0, z}, {0.15f, 0.12f, 0.15f});
    if (horse) {
        beam(g, body, {0, hip + 0.45f, 0.75f}, {0, hip + 1.05f, 1.15f}, 0.3f);
        g.box_rot(body, {0, hip + 0.85f, 1.3f}, {0.22f, 0.26f, 0.55f}, 0);
        beam(g, dark, {0, hip + 0.6f, 0.8f}, {0, hip + 1.15f, 1.12f}, 0.1f);
        beam(g, dark, {0, hip + 0.4f, -0.95f}, {0, hip - 0.35f, -1.15f}, 0.12f);
    } else {
        g.box(body, {0, hip + 0.15f, 1.05f}, {0.32f, 0.36f, 0.45f});
        g.box(dark, {0, hip + 0.15f, 1.3f}, {0.26f, 0.2f, 0.06f});
        for (float x : {-0.2f, 0.2f})
            g.box("white", {x, hip + 0.5f, 1.0f}, {0.14f, 0.05f, 0.05f});
        g.sphere(dark, {0.2f, hip + 0.35f, 0.1f}, {0.3f, 0.25f, 0.4f}, 6, 4);
        beam(g, dark, {0, hip + 0.45f, -0.95f}, {0, hip - 0.2f, -1.0f}, 0.06f);
    }
    std::map<std::string, gl::MatPtr> m;
    m["coat"] = Mats::town(5, coat, coat, Qt::black, 1.0, 0.9, 0.0);
    m["mark"] = Mats::town(5, mark, mark, Qt::black, 1.0, 0.9, 0.0);
    m["white"] = Mats::get_mat("white");
    return g.commit(m);
}

} // namespace

// Built at the first call and shared by later ones.
gl::MeshPtr TownBeasts::cow() {
    static gl::MeshPtr m = beast(false, QColor("#efe8dc"), QColor("#3a2a20"));
    return m;
}

// One mesh is kept per coat name. A name other than grey, black or white gets the brown colours
// but is cached under its own name, so two such names build two equal meshes.
gl::MeshPtr TownBeasts::horse(const std::string& coat) {
    static std::map<std::string, gl::MeshPtr> cache;
    auto it = cache.find(coat);
    if (it != cache.end()) return it->second;
    QColor c("#7a4a2a"), mk("#2a1c14");
    if (coat == "grey") c = QColor("#9a9890"), mk = QColor("#5a5850");
    if (coat == "black") c = QColor("#2a2624"), mk = QColor("#141210");
    if (coat == "white") c = QColor("#e6e2d8"), mk = QColor("#8a8478");
    return cache[coat] = beast(true, c, mk);
}

} // namespace zz
