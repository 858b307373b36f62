// Fortifications: the keep at each level, round and timber towers, palisades and stone walls,
// gatehouses shut, open and broken, rubble and wall runs broken open by damage.
#include <algorithm>
#include <cmath>

#include "core/rng.h"
#include "three/town.h"
#include "three/town_util.h"

namespace zz {

using namespace town;

// Distance from the keep's centre to the line of its curtain wall: half the donjon's width plus a
// yard of 6. Level 4 gives 12 / 2 + 6 = 12, level 5 gives 13. It repeats the width formula of
// _keep, so the two must change together.
float TownBuilder::keep_curtain(int lvl) {
    return float(10 + 2 * (lvl - 3)) / 2 + 6;
}

// Levels 0 to 2 come from the table; above that it is the donjon's wall height plus 4, so level 3
// gives 18 and level 5 gives 22. The wall height formula is the same as H in _keep and must stay
// in step with it.
float TownBuilder::keep_height(int lvl) {
    lvl = std::clamp(lvl, 0, 5);
    static const float low[] = {8, 13, 14};
    return lvl <= 2 ? low[lvl] : float(14 + 2 * (lvl - 3)) + 4;
}

// How far the keep reaches towards +z from its centre. The table follows the pieces drawn in
// _keep: at level 1 the walkway is centred at 6.4 and 5 long, so it ends at 8.9. From level 4 it
// is the curtain line plus 1.6, just past the front of the curtain's gate block, which ends near r
// + 1.55.
float TownBuilder::keep_front(int lvl) {
    static const float f[] = {2.6f, 8.9f, 5.8f, 8.3f};
    if (lvl <= 0) return f[0];
    if (lvl <= 3) return f[lvl];
    return keep_curtain(std::min(lvl, 5)) + 1.6f;
}

// A tapering tower, 8 percent wider at the foot than at the top, with a projecting rim. It ends in
// a slate cone or, without a roof, in a ring of at least 8 merlons.
void TownBuilder::_round_tower(Geo& g, QVector3D c, float r, float h, bool roof, const std::string& key) {
    g.cylinder(key, c, 1.08f * r, r, h, 14, "stone_d");
    g.cylinder("stone_d", c + V(0, h, 0), r + 0.15f, r + 0.15f, 0.35f, 14, "stone_d");
    if (roof)
        g.cone("slate", c + V(0, h + 0.35f, 0), r + 0.3f, 2.2f * r, 14);
    else
        g.ring_crenels(key, c + V(0, h + 0.35f, 0), r - 0.1f, 0.7f, std::max(8, int(3.2f * r)));
    // Three slits climb around the shaft at 0.35, 0.53 and 0.71 of its height. The radius follows
    // the taper so that they stay on the surface: with r = 2 and h = 7.5 the lowest sits at 2.16 -
    // 0.056 + 0.02 = 2.124.
    for (int k = 0; k < 3; ++k) {
        const float a = 2.1f * float(k) + 0.5f, y = (0.35f + 0.18f * float(k)) * h;
        const float rr = 1.08f * r - 0.08f * r * (y / h) + 0.02f;
        g.box_rot("dark", c + V(rr * std::cos(a), y, rr * std::sin(a)), {0.2f, 0.7f, 0.2f}, -a);
    }
}

// Everything is drawn around the origin of the frame g holds, with the front towards +z. kp enters
// only keep_top, so it has to name the spot where that frame stands. Each of the three lowest
// levels has its own design and returns early; levels 3 to 5 share one donjon that grows with the
// level.
void TownBuilder::_keep(Geo& g, int lvl, TownModel& res, QVector3D kp, bool curtain) {
    lvl = std::clamp(lvl, 0, 5);
    if (lvl == 0) {
        // A ringwork: the lord's timber hall inside a low bank and a stake palisade, open at the
        // front where the track comes in.
        _house_body(g, {0, 0, 0}, 8, 5, 3, "wood", "thatch_d", 3.2f, true, true);
        g.cylinder("earth", {0, 0, 0}, 5.9f, 5.3f, 0.45f, 16, "earth");
        for (int k = 0; k < 22; ++k) {
            const float a = TAU * (float(k) + 0.5f) / 22;
            // Stake 5 stands exactly at the front and its neighbours 0.286 radians to either side,
            // so this limit leaves out three of the 22 stakes.
            if (std::abs(a - TAU / 4) < 0.32f) continue; // the gap at the front (+z)
            g.box_rot("wood_d", {5.6f * std::cos(a), 0.4f, 5.6f * std::sin(a)},
                      {0.32f, 1.9f + 0.2f * float(k % 3), 0.32f}, -a);
        }
        res.keep_top = kp + V(0, keep_height(0), 0);
        return;
    }
    if (lvl == 1) {
        // A motte with a timber tower, its upper storey jettied out over the one below.
        g.cylinder("earth", {0, 0, 0}, 7.5f, 5.0f, 3.4f, 16, "earth");
        for (int k = 0; k < 18; ++k) {
            const float a = TAU * float(k) / 18;
            g.box("wood_d", {4.7f * std::cos(a), 3.2f, 4.7f * std::sin(a)}, {0.35f, 1.6f, 0.35f});
        }
        // The storeys are stacked by hand: 3.4 + 5.0 = 8.4 for the jetty floor, then 8.7, 10.3 for
        // the roof and 12.5 for its tip, where the flag stands. Changing one height means moving
        // everything above it.
        g.box("wood", {0, 3.4f, 0}, {4.6f, 5.0f, 4.6f}, "-");
        g.box("wood_d", {0, 8.4f, 0}, {5.4f, 0.3f, 5.4f}, "", true);
        g.box("wood", {0, 8.7f, 0}, {5.2f, 1.6f, 5.2f}, "-");
        g.pyramid("wood_d", {0, 10.3f, 0}, 5.8f, 5.8f, 2.2f);
        g.box("dark", {0, 6.2f, 2.31f}, {0.6f, 0.8f, 0.05f});
        g.box("wood_l", {0, 1.0f, 6.4f}, {1.4f, 0.2f, 5.0f}, "", true);
        _flag(g, {0, 12.5f, 0}, 2.6f);
        res.keep_top = kp + V(0, keep_height(1), 0);
        return;
    }
    if (lvl == 2) {
        // A square stone keep: a tower of three storeys under a flat lead roof behind its
        // battlements, a forebuilding guarding the door and a stair turret roofed in slate.
        g.box("stone", {0, 0, 0}, {9, 12, 9}, "stone_d");
        // Half the battlements' 0.6 thickness is taken off, so that their outer face is flush with
        // the wall.
        const float e = 4.5f - 0.3f;
        g.crenels("stone", {-e, 12, e}, {e, 12, e}, 0.6f, 0.7f, 0.7f);
        g.crenels("stone", {e, 12, -e}, {-e, 12, -e}, 0.6f, 0.7f, 0.7f);
        g.crenels("stone", {e, 12, e}, {e, 12, -e}, 0.6f, 0.7f, 0.7f);
        g.crenels("stone", {-e, 12, -e}, {-e, 12, e}, 0.6f, 0.7f, 0.7f);
        g.box("stone_d", {0, 0, 4.5f}, {4.0f, 4.2f, 2.4f});
        _door(g, {0, 0, 5.7f}, 1.4f, 2.4f);
        for (float x : {-3.0f, 0.0f, 3.0f})
            g.box("dark", {x, 7.5f, 4.51f}, {0.4f, 1.2f, 0.05f});
        _round_tower(g, {3.6f, 12, -3.6f}, 1.4f, 3.0f, true);
        _flag(g, {-2.5f, 12, -2.5f}, 2.6f);
        res.keep_top = kp + V(0, keep_height(2), 0);
        return;
    }
    // A square stone donjon: a battered plinth, clasping corner turrets rising above the parapet,
    // a pilaster buttress on each face, round-headed windows, a lead roof hidden behind the
    // battlements and a forebuilding guarding the door.
    const float W = float(10 + 2 * (lvl - 3)), H = float(14 + 2 * (lvl - 3)), e = W / 2 - 0.3f;
    g.box("stone_d", {0, 0, 0}, {W + 0.8f, 1.2f, W + 0.8f}, "-");
    g.box("stone", {0, 0, 0}, {W, H, W}, "stone_d");
    g.crenels("stone", {-e, H, e}, {e, H, e}, 0.6f, 0.7f, 0.7f);
    g.crenels("stone", {e, H, -e}, {-e, H, -e}, 0.6f, 0.7f, 0.7f);
    g.crenels("stone", {e, H, e}, {e, H, -e}, 0.6f, 0.7f, 0.7f);
    g.crenels("stone", {-e, H, -e}, {-e, H, e}, 0.6f, 0.7f, 0.7f);
    g.pyramid("slate", {0, H, 0}, W - 2.0f, W - 2.0f, 1.4f);
    const float ts = 2.2f + 0.2f * float(lvl - 3);
    for (float x : {-W / 2, W / 2})
        for (float z : {-W / 2, W / 2}) {
            // The shift keeps each turret's outer faces 0.6 beyond the wall whatever its size, so
            // that a thicker turret grows inwards. At level 3 a turret of 2.2 is centred at 4.5
            // and spans 3.4 to 5.6, with the wall face at 5.
            g.box(
                "stone",
                {x - (x > 0 ? ts / 2 - 0.6f : 0.6f - ts / 2), 0, z - (z > 0 ? ts / 2 - 0.6f : 0.6f - ts / 2)},
                {ts, H + 2.4f, ts}, "stone_d");
        }
    g.box("stone", {0, 0, W / 2}, {1.4f, H - 0.4f, 0.5f}, "-");
    g.box("stone", {0, 0, -W / 2}, {1.4f, H - 0.4f, 0.5f}, "-");
    g.box("stone", {W / 2, 0, 0}, {0.5f, H - 0.4f, 1.4f}, "-");
    g.box("stone", {-W / 2, 0, 0}, {0.5f, H - 0.4f, 1.4f}, "-");
    // Windows go on the front and both sides, but not on the back. At 0.27 of the width they fall
    // between the middle buttress and the corner turret, and at level 3 the lower row, at 6.3,
    // clears the forebuilding's battlements, which end at 5.5. On the side faces x serves as the z
    // position.
    for (float y : {0.45f * H, 0.72f * H})
        for (float x : {-0.27f * W, 0.27f * W}) {
            g.box("dark", {x, y, W / 2 + 0.01f}, {0.5f, 1.4f, 0.05f});
            g.box("dark", {W / 2 + 0.01f, y, x}, {0.05f, 1.4f, 0.5f});
            g.box("dark", {-W / 2 - 0.01f, y, x}, {0.05f, 1.4f, 0.5f});
        }
    g.box("stone_d", {0, 0, W / 2 + 1.6f}, {4.4f, 5.0f, 3.2f});
    g.crenels("stone_d", {-2.2f, 5.0f, W / 2 + 3.0f}, {2.2f, 5.0f, W / 2 + 3.0f}, 0.4f, 0.5f, 0.5f);
    _door(g, {0, 0, W / 2 + 3.2f}, 1.6f, 2.8f);
    _flag(g, {0, H + 1.4f, 0}, 4.0f);
    res.keep_top = kp + V(0, keep_height(lvl), 0);
    // keep_top is already set here, so the caller gets it with or without the curtain.
    if (lvl < 4 || !curtain) return;
    const float r = keep_curtain(lvl);
    // The corners run back left, back right, front right, front left, so that side 2 is the front
    // one.
    const V cs[] = {V(-r, 0, -r), V(r, 0, -r), V(r, 0, r), V(-r, 0, r)};
    for (int k = 0; k < 4; ++k) {
        const V a = cs[k], b = cs[(k + 1) % 4];
        auto side = [&](V p, V q) {
            g.wall("stone", p, q, 5.0f, 2.0f);
            g.crenels("stone", p + V(0, 5.0f, 0), q + V(0, 5.0f, 0), 0.5f, 0.7f, 0.7f);
        };
        // The front side is built in two parts of 0.4 each, and the middle fifth stays open for
        // the gate block.
        if (k == 2) {
            side(a, a + (b - a) * 0.4f);
            side(a + (b - a) * 0.6f, b);
            g.box("stone_d", {0, 0, r}, {4.4f, 6.5f, 3.0f});
            g.box("dark", {0, 0, r + 1.52f}, {2.0f, 3.2f, 0.05f});
        } else {
            side(a, b);
        }
        // Each pass adds only the tower at its starting corner, so the four sides give four towers
        // and none twice.
        _round_tower(g, a, 2.0f, 7.5f, false);
    }
}

// The front gap is 6 wide around x = 0, not around the rectangle's middle. The rectangle must
// therefore reach beyond 3 on both sides, or the two front pieces would run backwards.
void TownBuilder::_fence_ring(Geo& g, const QRectF& rect) {
    const float x0 = float(rect.left()), x1 = float(rect.right()), z0 = float(rect.top()),
                z1 = float(rect.bottom());
    _fence(g, {x0, 0, z0}, {x1, 0, z0});
    _fence(g, {x0, 0, z0}, {x0, 0, z1});
    _fence(g, {x1, 0, z0}, {x1, 0, z1});
    _fence(g, {x0, 0, z1}, {-3, 0, z1});
    _fence(g, {3, 0, z1}, {x1, 0, z1});
}

// Pointed stakes with a wall walk behind them. The inner side follows from the direction: a run
// towards +x has its inside at -z, so swapping a and b puts the walk on the other side. The height
// must be above 2.1, or the braces would start below the ground.
void TownBuilder::_palisade_line(Geo& g, QVector3D a, QVector3D b, float h) {
    const float L = (b - a).length();
    // A run this short draws nothing, which also keeps the division below away from zero length.
    if (L < 0.05f) return;
    const V d = (b - a) / L, in(d.z(), 0, -d.x());
    // The count is rounded down and the spacing stretched to fill the run: a length of 10 gives 23
    // stakes 0.435 apart, still within their 0.44 thickness at the foot, so no gaps open at ground
    // level.
    const int n = std::max(1, int(L / 0.42f));
    for (int k = 0; k < n; ++k) {
        const V p = a + d * ((float(k) + 0.5f) * L / float(n));
        // The uneven tops come from a sine of the stake's number, not from a random draw, so no
        // seed is needed.
        const float hk = h + 0.25f * std::sin(1.7f * float(k));
        g.cylinder("wood_d", p, 0.22f, 0.2f, hk, 6, "-", false);
        g.cone("wood_d", p + V(0, hk, 0), 0.2f, 0.45f, 6);
    }
    g.wall("wood", a + in * 0.6f + V(0, h - 1.3f, 0), b + in * 0.6f + V(0, h - 1.3f, 0), 0.15f, 0.9f);
    g.wall("wood", a + in * 0.24f + V(0, h - 0.62f, 0), b + in * 0.24f + V(0, h - 0.62f, 0), 0.14f, 0.1f);
    // Posts carry the inner edge of the walk, at least two to a run; a length of 10 gets four.
    // Each has a brace up to the walk's underside.
    const int m = std::max(2, int(L / 2.6f) + 1);
    for (int k = 0; k < m; ++k) {
        const V p = a + d * ((float(k) + 0.5f) * L / float(m)) + in * 0.95f;
        g.box("wood_d", p, {0.14f, h - 1.3f, 0.14f}, "-");
        beam(g, "wood_d", p + V(0, h - 2.1f, 0), p - in * 0.6f + V(0, h - 1.32f, 0), 0.1f);
    }
}

// One straight wall of a level: nothing at 0, a palisade at 1, stone from 2, and levels above 5
// count as 5. The outer side is at +z for a run towards +x, the opposite of the inner side in
// _palisade_line, so callers must keep the direction of a and b consistent around a ring.
void TownBuilder::_wall_line(Geo& g, QVector3D a, QVector3D b, int wl) {
    if (wl <= 0) return;
    if (wl == 1) {
        _palisade_line(g, a, b, WALL_H[1]);
        return;
    }
    wl = std::min(wl, 5);
    const float L = (b - a).length();
    if (L < 0.05f) return;
    const V d = (b - a) / L, out(-d.z(), 0, d.x());
    const float h = WALL_H[std::size_t(wl)], t = WALL_T[std::size_t(wl)];
    const std::string key = wl <= 3 ? "stone" : "stone_l";
    g.wall(key, a, b, h, t, "stone_d");
    g.crenels(key, a + out * (t / 2 - 0.3f) + V(0, h, 0), b + out * (t / 2 - 0.3f) + V(0, h, 0), 0.6f, 0.8f,
              0.75f);
    if (wl >= 3) {
        // Buttresses stand only between the ends, so a run shorter than 18 has none; a run of 30
        // gets two, at 10 and 20. Their inner face touches the wall's outer face.
        const int nb = int(L / 9);
        const float yaw = yaw_of(a, b);
        for (int k = 1; k < nb; ++k)
            g.box_rot("stone_d", a + d * (L * float(k) / float(nb)) + out * (t / 2 + 0.35f),
                      {1.0f, 0.75f * h, 0.7f}, yaw);
    }
    // The top level adds a lower outer wall 7 in front, so the ground there has to be free.
    if (wl >= 5) {
        g.wall("stone_d", a + out * 7.0f, b + out * 7.0f, 3.0f, 1.4f);
        g.crenels("stone_d", a + out * 7.0f + V(0, 3, 0), b + out * 7.0f + V(0, 3, 0), 0.4f, 0.6f, 0.6f);
    }
}

// Used for breastworks on timber decks. The spacing is close to 2.15 times the radius: a row of
// 3.04 with the default radius gets 11 stakes. Even a row of no length gets one stake, so n is
// never zero.
void TownBuilder::_stake_row(Geo& g, QVector3D a, QVector3D b, float hh, float r) {
    const float L = (b - a).length();
    const int n = std::max(1, int(std::lround(L / (2.15f * r))));
    for (int k = 0; k < n; ++k) {
        const V p = a + (b - a) * ((float(k) + 0.5f) / float(n));
        const float h = hh + 0.07f * std::sin(2.3f * float(k));
        g.cylinder("wood_d", p, r, 0.9f * r, h, 5, "-", false);
        g.cone("wood_d", p + V(0, h, 0), 0.9f * r, 2.2f * r, 5);
    }
}

// A solid core clad in upright logs. The core is smaller by one log radius on each side, so its
// faces pass through the logs' axes and close the chinks between them.
void TownBuilder::_log_box(Geo& g, QVector3D c, float w, float d, float h) {
    const float lr = 0.19f;
    g.box("wood_d", c, {w - 2 * lr, h, d - 2 * lr}, "-");
    const int nx = std::max(2, int(std::lround(w / 0.38f)));
    for (int sgn : {-1, 1})
        for (int k = 0; k < nx; ++k)
            g.cylinder((k + sgn) % 3 == 0 ? "wood_d" : "wood",
                       c + V(-w / 2 + (float(k) + 0.5f) * w / float(nx), 0, float(sgn) * (d / 2 - lr)), lr,
                       lr, h, 6, "-", false);
    const int nz = std::max(2, int(std::lround(d / 0.38f)));
    for (int sgn : {-1, 1})
        for (int k = 1; k <= nz - 2; ++k)
            g.cylinder((k + sgn) % 3 == 0 ? "wood_d" : "wood",
                       c + V(float(sgn) * (w / 2 - lr), 0, -d / 2 + (float(k) + 0.5f) * d / float(nz)), lr,
                       lr, h, 6, "-", false);
    for (float y : {0.3f * h, 0.72f * h})
        g.box("wood_d", c + V(0, y, 0), {w + 0.1f, 0.2f, d + 0.1f}, "", true);
}

// One leaf drawn in a frame at its hinge. dir is 1 for a leaf reaching towards +x and -1 for its
// mirror; it also flips the angle, so that a pair opened by the same ang swings to the same side.
void TownBuilder::_gate_leaf(Geo& g, QVector3D hinge, int dir, float w, float hh, float ang) {
    const QMatrix4x4 prev = push_yaw(g, hinge, float(dir) * ang);
    const float fd = float(dir);
    g.box("dark", {fd * w / 2, 0.03f, 0}, {w - 0.02f, hh - 0.06f, 0.1f});
    // The planks are 0.035 narrower than their share of the width, so that the dark board behind
    // shows as joints.
    const float pw = w / 6 - 0.035f;
    for (int k = 0; k < 6; ++k) {
        const float x = fd * (w / 6 * (float(k) + 0.5f));
        g.box("wood", {x, 0, 0.03f}, {pw, k % 2 ? hh - 0.05f : hh, 0.16f});
    }
    for (float y : {0.5f, hh / 2, hh - 0.62f}) {
        g.box("iron", {fd * w / 2, y, 0.05f}, {w - 0.04f, 0.11f, 0.2f}, "", true);
        for (int k = 0; k < 6; ++k)
            g.box("iron", {fd * (w / 6 * (float(k) + 0.5f)), y - 0.03f, 0.05f}, {0.08f, 0.17f, 0.25f});
    }
    g.box("iron", {fd * (w - 0.3f), hh / 2 - 0.42f, 0.11f}, {0.22f, 0.22f, 0.05f});
    // The caller's frame must be put back, or all that is drawn next would hang on this hinge.
    g.xf = prev;
}

// Fallen planks and bars in front of the passage, with a broken stump on each side. h scales only
// the stumps: at 3.2 they stand 1.44 and 0.96 high.
void TownBuilder::_gate_wreck(Geo& g, QVector3D c, float h) {
    g.box_rot("wood_d", c + V(-1.2f, 0, 1.2f), {2.0f, 0.25f, 1.8f}, 0.4f);
    g.box_rot("wood_d", c + V(1.3f, 0, 0.8f), {1.8f, 0.3f, 1.6f}, -0.7f);
    g.box_rot("wood", c + V(0.2f, 0.2f, 2.2f), {3.0f, 0.2f, 0.3f}, 1.1f);
    g.box_rot("iron", c + V(-0.4f, 0.05f, 1.7f), {2.6f, 0.12f, 0.12f}, 0.25f);
    g.box("wood_d", c + V(-1.9f, 0, 0), {0.4f, 0.45f * h, 0.3f});
    g.box("wood_d", c + V(1.9f, 0, 0), {0.4f, 0.3f * h, 0.3f});
}

// Two log boxes joined by a fighting deck over a passage 4.4 wide. An empty state is a shut gate,
// "broken" a wrecked one, and any other text an open one.
void TownBuilder::_wood_gatehouse(Geo& g, QVector3D c, const std::string& state, bool roofed) {
    const QMatrix4x4 prev = push_yaw(g, c, 0);
    // D is the deck's surface, 4.1, and U the underside of its joists, 3.76. The 0.34 between them
    // is the joists' 0.2 plus the boards' 0.14, so a change to either thickness must be made here
    // too.
    const float D = WALL_H[1] + 0.9f, U = D - 0.34f;
    for (float x : {-3.575f, 3.575f})
        _log_box(g, {x, 0, 0}, 2.75f, 2.5f, U);
    for (float z : {-1.09f, 1.09f}) {
        g.box("wood_d", {0, 3.0f, z}, {5.0f, U - 3.0f, 0.34f}, "", true);
        for (float x : {-2.16f, 2.16f})
            g.box("wood_d", {x, 0, z}, {0.34f, 3.0f, 0.34f});
        for (float sx : {-1.0f, 1.0f})
            beam(g, "wood_d", {sx * 2.0f, 2.0f, z}, {sx * 1.05f, 3.04f, z}, 0.2f);
    }
    g.box("wood_d", {0, 0, 0}, {4.4f, 0.08f, 0.4f});
    for (int k = 0; k < 13; ++k)
        g.box("wood_d", {-4.65f + 9.3f * float(k) / 12, U, 0}, {0.2f, 0.2f, 3.5f}, "", true);
    g.box("wood", {0, U + 0.2f, 0}, {10.4f, 0.14f, 3.6f}, "wood_l", true);
    // Stakes guard the front and both ends of the deck; the back gets only a rail.
    _stake_row(g, {-5.08f, D, 1.67f}, {5.08f, D, 1.67f});
    for (float x : {-5.08f, 5.08f})
        _stake_row(g, {x, D, -1.47f}, {x, D, 1.41f});
    g.box("wood_d", {0, D + 0.8f, -1.67f}, {10.16f, 0.1f, 0.1f}, "", true);
    for (int k = 0; k < 5; ++k)
        g.box("wood_d", {-4.98f + 9.96f * float(k) / 4, D, -1.67f}, {0.12f, 0.85f, 0.12f});
    for (float x : {-1.3f, 0.0f, 1.3f})
        _wall_shield(g, {x, 3.38f, 1.27f});
    if (state.empty()) {
        // Hinges at -2 and 2 with leaves of 1.99 leave a slit of 0.02, so that the shut leaves do
        // not overlap.
        _gate_leaf(g, {-2.0f, 0.06f, 0.3f}, 1, 1.99f, 2.9f, 0);
        _gate_leaf(g, {2.0f, 0.06f, 0.3f}, -1, 1.99f, 2.9f, 0);
    } else if (state == "broken") {
        // Only one leaf still hangs, half open; the wreck stands in for the other.
        _gate_leaf(g, {-2.0f, 0.06f, 0.3f}, 1, 1.99f, 2.9f, 1.25f);
        _gate_wreck(g, {0, 0, 0}, WALL_H[1]);
    } else {
        _gate_leaf(g, {-2.0f, 0.06f, 0.3f}, 1, 1.99f, 2.9f, 1.42f);
        _gate_leaf(g, {2.0f, 0.06f, 0.3f}, -1, 1.99f, 2.9f, 1.42f);
    }
    // Roofed, each log box gets its own thatch and the flag moves to the middle between them;
    // otherwise the flag stands at a rear corner.
    if (roofed) {
        for (float x : {-3.575f, 3.575f}) {
            for (float dx : {-1.375f, 1.375f})
                for (float z : {-1.45f, 1.45f})
                    g.box("wood_d", {x + dx, D, z}, {0.2f, 2.3f, 0.2f});
            g.box("wood_d", {x, D + 2.3f - 0.16f, 0}, {3.05f, 0.16f, 3.2f}, "", true);
            g.hip_roof("thatch_d", {x, D + 2.3f, 0}, 3.05f, 3.2f, 1.7f, 0.5f);
        }
        _flag(g, {0, D, -1.55f}, 3.4f);
    } else {
        _flag(g, {4.7f, D, -1.4f}, 2.6f);
    }
    g.xf = prev;
}

// The same construction as the timber gatehouse, with the deck at 5.95, which is 1.85 higher than
// the gatehouse's. It sets no frame of its own, so every part is offset by p. Only an unroofed
// tower carries a flag.
void TownBuilder::_wood_tower(Geo& g, QVector3D p, bool roofed) {
    const float T = WALL_H[1] + 2.75f, U = T - 0.34f;
    _log_box(g, p, 2.3f, 2.3f, U);
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            beam(g, "wood_d", p + V(sx * 1.1f, U - 1.0f, sz * 1.1f), p + V(sx * 1.5f, U + 0.05f, sz * 1.5f),
                 0.16f);
    g.box("wood_d", p + V(0, U, 0), {3.0f, 0.2f, 3.0f}, "", true);
    g.box("wood", p + V(0, U + 0.2f, 0), {3.3f, 0.14f, 3.3f}, "wood_l");
    // The side rows stop 0.26, one stake's thickness, short of the corners, where the front and
    // back rows already stand.
    const float e = 1.52f, s = e - 0.26f;
    _stake_row(g, p + V(-e, T, e), p + V(e, T, e));
    _stake_row(g, p + V(-e, T, -e), p + V(e, T, -e));
    _stake_row(g, p + V(-e, T, -s), p + V(-e, T, s));
    _stake_row(g, p + V(e, T, -s), p + V(e, T, s));
    if (roofed) {
        for (float sx : {-1.36f, 1.36f})
            for (float sz : {-1.36f, 1.36f})
                g.box("wood_d", p + V(sx, T, sz), {0.18f, 2.2f, 0.18f});
        g.box("wood_d", p + V(0, T + 2.05f, 0), {3.0f, 0.16f, 3.0f}, "", true);
        g.pyramid("thatch_d", p + V(0, T + 2.2f, 0), 4.1f, 4.1f, 1.8f);
    } else {
        _flag(g, p + V(1.2f, T, -1.2f), 2.4f);
    }
}

// Levels 0 and 1 get the timber gatehouse. From level 2 it is stone, where roofed has no effect:
// the round towers get their cones from level 4. The states are read as in _wood_gatehouse.
void TownBuilder::_gatehouse(Geo& g, QVector3D c, int wl, const std::string& state, bool roofed) {
    if (wl <= 1) {
        _wood_gatehouse(g, c, state, roofed);
        return;
    }
    wl = std::min(wl, 5);
    const QMatrix4x4 prev = push_yaw(g, c, 0);
    // The block is 1.6 thicker than the wall, so it stands out 0.8 in front and behind. The
    // passage is h - 0.6 high, which is 4.0 at level 2.
    const float h = WALL_H[std::size_t(wl)], t = WALL_T[std::size_t(wl)] + 1.6f;
    for (float x : {-3.4f, 3.4f})
        g.box("stone", {x, 0, 0}, {2.6f, h + 3.0f, t}, "stone_d");
    g.box("stone", {0, h - 0.6f, 0}, {4.4f, 3.6f, t}, "stone_d", true);
    // Shut means wooden doors at the back and a full iron grille in front. Open leaves out the
    // doors and shows only a short piece of grille high in the passage.
    if (state.empty()) {
        g.box("wood_d", {0, 0, -t / 4}, {4.2f, h - 0.6f, 0.3f}, "-");
        g.box("iron", {0, 0, 0.3f * t}, {4.2f, 0.2f, 0.15f});
        for (int k = 0; k < 6; ++k)
            g.box("iron", {-1.8f + 0.72f * float(k), 0.4f, 0.3f * t}, {0.08f, h - 1.2f, 0.08f});
    } else if (state == "broken") {
        _gate_wreck(g, {0, 0, 0.3f * t}, h);
    } else {
        g.box("iron", {0, h - 2.6f, 0.3f * t}, {4.2f, 0.2f, 0.15f}, "", true);
        for (int k = 0; k < 6; ++k)
            g.box("iron", {-1.8f + 0.72f * float(k), h - 2.6f, 0.3f * t}, {0.08f, 1.0f, 0.08f});
    }
    for (float x : {-3.4f, 3.4f})
        _round_tower(g, {x, 0, 0.3f * t}, 2.2f, h + 3.4f, wl >= 4);
    g.crenels("stone", {-2.2f, h + 3.0f, t / 2 - 0.3f}, {2.2f, h + 3.0f, t / 2 - 0.3f}, 0.6f, 0.8f, 0.7f);
    _flag(g, {0, h + 3.0f, 0}, 2.6f);
    g.xf = prev;
}

// Stones strewn along the run and to both sides of it, about 2.2 for each unit of length, with a
// larger stump at either end. It has its own generator, so equal arguments give the same heap
// whatever was drawn before.
void TownBuilder::rubble(Geo& g, QVector3D a, QVector3D b, float h, std::uint32_t seed,
                         const std::string& key) {
    Rng r(seed);
    const float L = (b - a).length();
    if (L < 0.05f) return;
    const V d = (b - a) / L, side(-d.z(), 0, d.x());
    const int n = int(2.2f * L);
    for (int k = 0; k < n; ++k) {
        // Each stone takes five draws in this order. Adding, dropping or swapping one changes
        // every stone after it, and so the look of existing ruins.
        const float f = float(r.randf());
        const float off = float(r.randf_range(-2.4, 2.8));
        const float s = float(r.randf_range(0.5, 1.3));
        // e is 0 at the ends and 1 in the middle, so the heap sags there: with h = 4.6 a stone at
        // the very end may be lifted by up to 1.15, one in the middle not at all.
        const float e = 2 * std::min(f, 1 - f);
        const float lift = float(r.randf_range(-0.2, 0.25 * h * (1 - e)));
        const float turn = float(r.randf_range(0, TAU));
        g.box_rot(key, a + d * (f * L) + side * off + V(0, lift, 0), {s, 0.7f * s, 0.9f * s}, turn);
    }
    const float yaw = yaw_of(a, b);
    g.box_rot(key, a + d * 0.6f, {1.2f, 0.6f * h, 2.4f}, yaw);
    g.box_rot(key, b - d * 0.6f, {1.2f, 0.45f * h, 2.4f}, yaw);
}

// Depends only on its arguments, so asking again with the same ones gives the same breaches.
// Damage of 0.02 or less, a value that is not finite, and runs shorter than 12 give none.
std::vector<TownBuilder::Breach> TownBuilder::breaches(float L, double dmg, std::uint32_t seed) {
    std::vector<Breach> out;
    if (!std::isfinite(dmg) || dmg <= 0.02 || L < 12) return out;
    Rng r(seed);
    const double u = r.randf();
    // The count grows with damage and length, with a random share of up to 0.7, and is capped at
    // one per 12 of length. A run of 40 at damage 0.5 gives 1 + 0.7u, so one breach, or two when u
    // is above about 0.71; the cap would be three.
    const int n = std::min(int(std::lround(dmg * L / 20 + 0.7 * u)), int(L / 12));
    for (int k = 0; k < n; ++k) {
        const double j = r.randf_range(-0.22, 0.22);
        // Each breach sits near the middle of its own equal share of the run, moved by at most 22
        // percent of that share. Without the shift, two breaches in 40 would be centred at 10 and
        // 30.
        const double mid = (k + 0.5 + j) / n * L;
        const double hw = r.randf_range(2.2, 3.4) * (0.7 + 0.6 * dmg);
        // At least 1.5 of wall is kept at each end of the run, so that it still meets its
        // neighbours.
        const double c0 = std::clamp(mid - hw, 1.5, L - 1.5), c1 = std::clamp(mid + hw, 1.5, L - 1.5);
        if (c1 - c0 < 2) continue;
        out.push_back({k, float(c0), float(c1)});
    }
    return out;
}

// Walks the breaches from a to b and draws sound wall up to each one, then its rubble. With one
// breach from 17 to 23 in a run of 40, walls stand from 0 to 17 and from 23 to 40. Each piece goes
// to _wall_line as a run of its own, so buttresses are spaced anew: the whole run would have three
// from level 3 on, these two pieces none.
void TownBuilder::_wall_run(Geo& g, QVector3D a, QVector3D b, int wl, double dmg, std::uint32_t seed,
                            bool rep) {
    const float L = (b - a).length();
    const std::vector<Breach> br = breaches(L, dmg, seed);
    if (br.empty()) {
        _wall_line(g, a, b, wl);
        return;
    }
    // A breach exists only in runs of 12 or more, so L cannot be zero here.
    const V d = (b - a) / L;
    const float h = wall_h(wl);
    const std::string key = wl >= 2 ? "stone_d" : "wood_d";
    float pos = 0;
    for (const Breach& x : br) {
        // Slivers of 0.6 or less are left out. If a breach begins before the last one ended, the
        // difference is negative and no wall is drawn between them.
        if (x.c0 - pos > 0.6f) _wall_line(g, a + d * pos, a + d * x.c0, wl);
        // The breach's number goes into the seed, so that heaps of one run differ from each other
        // yet stay the same at every rebuild.
        rubble(g, a + d * x.c0, a + d * x.c1, h, seed + 17u * std::uint32_t(x.k) + 5u, key);
        if (rep) {
            // The repair works are placed in a frame turned along the wall at the breach's middle.
            // The scaffold is 1.6 wider than the gap, so it overlaps the standing wall by 0.8 on
            // each side.
            const QMatrix4x4 prev = push_yaw(g, a + d * ((x.c0 + x.c1) / 2), yaw_of(a, b));
            _scaffold(g, x.c1 - x.c0 + 1.6f, 3.4f, h + 0.6f);
            _crate(g, {0.6f, 0, 3.0f}, 0.6f);
            g.box("stone_l", {-1.4f, 0, 3.2f}, {1.2f, 0.5f, 0.9f});
            g.xf = prev;
        }
        pos = x.c1;
    }
    if (L - pos > 0.6f) _wall_line(g, a + d * pos, b, wl);
}

} // namespace zz
