// Houses, fences, trees, empty plots, foundations, scaffolds, carts and the small props that
// dress the plots of a settlement.
#include <algorithm>
#include <cmath>

#include "three/ground.h"
#include "three/town.h"
#include "three/town_util.h"

namespace zz {

using namespace town;

// Returns the frame that was in force before. The caller must store it back in g.xf when done, or
// whatever is drawn next lands in the moved frame.
QMatrix4x4 TownBuilder::_push(Geo& g, QVector3D c, float yaw) {
    return push_yaw(g, c, yaw);
}

// The point c is the middle of the floor and the front faces +z, where the door and windows go.
// The walls rise to h and the roof adds rh above them.
void TownBuilder::_house_body(Geo& g, QVector3D c, float w, float d, float h, const std::string& wall,
                              const std::string& roof, float rh, bool chimney, bool door) {
    g.box(wall, c, {w, h, d}, "-");
    g.gable_roof(roof, c + V(0, h, 0), w, d, rh, 0.35f, wall);
    if (door) _door(g, c + V(0, 0, d / 2));
    // One window for each full 2.2 of width, spread evenly. A width of 7 gives three at x -2.33, 0
    // and 2.33, and with a door the middle one is left out. Below 2.2 there are none, and the loop
    // that divides by n does not run.
    const int n = int(w / 2.2f);
    for (int k = 0; k < n; ++k) {
        const float x = -w / 2 + (float(k) + 0.5f) * w / float(n);
        if (door && std::abs(x) < 0.8f) continue;
        _window(g, c + V(x, 0.42f * h, d / 2 + 0.01f));
    }
    // The chimney starts at the eaves and is rh + 1 high, so it ends 1 above the ridge whatever
    // the roof's pitch.
    if (chimney) g.box("stone_d", c + V(0.3f * w, h, -0.15f * d), {0.6f, rh + 1.0f, 0.6f});
}

// The number t picks the kind of house, while s adds the vegetable patch and the washing line and
// enlarges the two smaller kinds. The seed chooses the wall colour and the order of the washing,
// so one seed gives the same house again.
void TownBuilder::_house(Geo& g, int t, int s, std::uint32_t seed) {
    static const char* walls[] = {"plaster", "plaster_y", "plaster_w"};
    const std::string wall = walls[seed % 3];
    if (s >= 1) _veg_patch(g, {2.5f, 0, 4.0f}, 2.4f, 1.3f);
    if (s >= 2) _washing(g, {4.2f, 0, 0.5f}, {4.2f, 0, 3.7f}, seed);
    const float fs = float(s);
    // Sized as the period's houses stood: a cottage some six metres long with its ridge above five
    // metres, a yeoman's house with its outbuilding, and a two-storey town house of stone and
    // timber rising to nine.
    if (t <= 1) {
        // A step of s adds 0.5 to the width and 0.15 to the wall height, so s = 2 gives 6.6 by 2.8
        // and also brings the chimney.
        _house_body(g, {0, 0, 0.3f}, 5.6f + 0.5f * fs, 4.4f, 2.5f + 0.15f * fs, wall, "thatch", 2.8f, s == 2,
                    true);
        _barrel(g, {3.3f + 0.25f * fs, 0, 2.6f});
    } else if (t == 2) {
        _house_body(g, {-0.6f, 0, 0.4f}, 7.0f, 4.8f, 2.9f + 0.15f * fs, wall, "thatch_d", 3.0f, true, true);
        _house_body(g, {4.0f, 0, -2.4f}, 2.4f, 2.4f, 2.0f, "wood", "thatch", 1.5f, false, false);
        _fence(g, {-4.2f, 0, 3.6f}, {1.0f, 0, 3.6f});
    } else {
        g.box("stone", {0, 0, 0.4f}, {6.4f, 3.1f, 5.0f}, "-");
        _door(g, {0, 0, 2.9f}, 1.0f, 2.0f);
        for (float x : {-1.9f, 1.9f})
            _window(g, {x, 1.4f, 2.91f});
        // The upper storey starts where the stone one ends, at 3.1, and juts out over it: its
        // front is at 0.55 + 2.8 = 3.35 against 2.9 below. The two rows of windows need different
        // z values for that reason.
        g.box(wall, {0, 3.1f, 0.55f}, {7.0f, 2.7f, 5.6f}, "-", true);
        for (float x : {-1.9f, 0.0f, 1.9f})
            _window(g, {x, 4.2f, 3.36f});
        g.gable_roof("tiles", {0, 5.8f, 0.55f}, 7.0f, 5.6f, 3.1f, 0.4f, wall);
        // The stack rises from the eaves at 5.8 to 9.4, half a metre above the ridge at 8.9.
        g.box("stone_d", {-2.1f, 5.8f, -0.6f}, {0.7f, 3.6f, 0.7f});
        if (t >= 4) {
            _house_body(g, {3.7f, 0, -2.8f}, 3.0f, 3.4f, 3.2f, "plaster_y", "tiles_b", 2.3f, true, false);
            _barrel(g, {-3.7f, 0, 3.5f});
            _barrel(g, {-3.1f, 0, 3.8f});
        }
    }
}

void TownBuilder::_fence(Geo& g, QVector3D a, QVector3D b) {
    const float L = (b - a).length();
    // The length is cut into whole bays of about 1.6 or more: 5.2 gives three bays and so four
    // posts. The minimum of one keeps a short fence from dividing by zero and still gives it both
    // end posts.
    const int n = std::max(1, int(L / 1.6f));
    for (int k = 0; k <= n; ++k)
        g.box("wood_d", a + (b - a) * (float(k) / float(n)), {0.14f, 1.0f, 0.14f}, "-");
    for (float y : {0.45f, 0.8f})
        g.wall("wood", a + V(0, y, 0), b + V(0, y, 0), 0.1f, 0.06f);
}

void TownBuilder::_fence_rect(Geo& g, float w, float d, QVector3D c, bool gap) {
    const float x0 = c.x() - w / 2, x1 = c.x() + w / 2, z0 = c.z() - d / 2, z1 = c.z() + d / 2;
    _fence(g, {x0, c.y(), z0}, {x1, c.y(), z0});
    _fence(g, {x1, c.y(), z0}, {x1, c.y(), z1});
    _fence(g, {x0, c.y(), z1}, {x0, c.y(), z0});
    // The gap is 1.6 wide in the middle of the +z side. The width w must be larger than that, or
    // the two stretches would run past each other.
    if (gap) {
        _fence(g, {x0, c.y(), z1}, {c.x() - 0.8f, c.y(), z1});
        _fence(g, {c.x() + 0.8f, c.y(), z1}, {x1, c.y(), z1});
    } else {
        _fence(g, {x0, c.y(), z1}, {x1, c.y(), z1});
    }
}

// Thickness, height and crown all scale with h. Kind 0 is a leafy tree; any other number gives a
// pine.
void TownBuilder::_tree(Geo& g, QVector3D c, float h, int kind) {
    if (kind == 0) {
        g.cylinder("wood_d", c, 0.22f * h / 5, 0.14f * h / 5, 0.45f * h, 6, "-");
        g.sphere("foliage", c + V(0, 0.62f * h, 0), V(0.32f, 0.3f, 0.32f) * h, 8, 5);
        g.sphere("foliage", c + V(0.16f, 0.5f, 0.08f) * h, V(0.22f, 0.2f, 0.22f) * h, 7, 4);
        g.sphere("foliage_d", c + V(-0.14f, 0.48f, -0.1f) * h, V(0.22f, 0.2f, 0.22f) * h, 7, 4);
        return;
    }
    g.cylinder("wood_d", c, 0.18f * h / 5, 0.1f * h / 5, 0.3f * h, 6, "-");
    // The cones start at 0.25, 0.47 and 0.69 of h and are 0.42 h tall, so they overlap with no
    // bare trunk between them. The tip ends at 1.11 h, a little above the nominal height: 5.55 for
    // h = 5.
    for (int k = 0; k < 3; ++k)
        g.cone("pine", c + V(0, h * (0.25f + 0.22f * float(k)), 0), h * (0.32f - 0.07f * float(k)), 0.42f * h,
               8);
}

void TownBuilder::_empty_plot(Geo& g, bool busy) {
    // A village toft waiting for its house: grass inside a post-and-rail fence open at the front
    // and a stack of squared timber by the gap.
    const float x = 4.3f, z = 4.3f;
    for (const V& p : {V(-x, 0, -z), V(x, 0, -z), V(-x, 0, z), V(x, 0, z), V(-x, 0, 0), V(x, 0, 0)})
        g.box("wood_d", p, {0.14f, 1.0f, 0.14f}, "-");
    // Rails run along three sides only; the +z side has its corner posts but stays open.
    for (float y : {0.45f, 0.8f}) {
        g.wall("wood", {-x, y, -z}, {x, y, -z}, 0.1f, 0.06f, "-");
        g.wall("wood", {-x, y, -z}, {-x, y, z}, 0.1f, 0.06f, "-");
        g.wall("wood", {x, y, -z}, {x, y, z}, 0.1f, 0.06f, "-");
    }
    _planks(g, {-2.4f, 0, 2.6f}, 0.2f, 3);
    if (busy) _foundation(g);
}

void TownBuilder::_foundation(Geo& g) {
    g.box("stone_d", {0, 0, 0}, {6.0f, 0.35f, 5.0f});
    for (int k = 0; k < 3; ++k)
        g.box("wood_l", {-2.0f + 1.2f * float(k), 0.35f, 3.2f}, {0.3f, 0.3f, 2.4f});
    _crate(g, {3.6f, 0, 3.0f}, 0.6f);
    g.box("stone_l", {-3.6f, 0, 3.2f}, {1.0f, 0.5f, 0.8f});
}

// The scaffold is centred on the current frame's origin, so the caller places it by setting the
// frame.
void TownBuilder::_scaffold(Geo& g, float w, float d, float h) {
    const float x = w / 2, z = d / 2;
    for (float sx : {-x, x})
        for (float sz : {-z, z})
            g.box("wood_l", {sx, 0, sz}, {0.14f, h, 0.14f}, "-");
    for (float y : {0.35f * h, 0.7f * h}) {
        g.wall("wood_l", {-x, y, -z}, {x, y, -z}, 0.1f, 0.1f, "-");
        g.wall("wood_l", {-x, y, z}, {x, y, z}, 0.1f, 0.1f, "-");
        g.wall("wood_l", {-x, y, -z}, {-x, y, z}, 0.1f, 0.1f, "-");
        g.wall("wood_l", {x, y, -z}, {x, y, z}, 0.1f, 0.1f, "-");
        // The planks lie outside the front poles, from 0.05 to 0.75 beyond them, and so keep clear
        // of a building inside the frame.
        g.box("wood", {0, y + 0.06f, z + 0.4f}, {w, 0.06f, 0.7f}, "", true);
    }
}

// The point c is the hub with the axle along x, so a wheel touches the ground only when c's height
// equals r, as in _cart with 0.45 for both.
void TownBuilder::_wheel(Geo& g, QVector3D c, float r, const std::string& key) {
    cyl_axis(g, key, c, r, 0.1f, V(1, 0, 0), 10, "", false);
}

void TownBuilder::_cart(Geo& g, QVector3D c, float yaw, const std::string& load) {
    const QMatrix4x4 prev = _push(g, c, yaw);
    g.box("wood", {0, 0.5f, 0}, {1.0f, 0.1f, 1.7f}, "", true);
    // One pass builds one side, with the other parts placed by scaling x: the shafts at 0.45 lie
    // inside the side boards at 0.5 and the wheels at 0.62 outside them.
    for (float x : {-0.5f, 0.5f}) {
        g.box("wood_l", {x, 0.6f, 0}, {0.06f, 0.38f, 1.7f});
        g.box("wood_d", {x * 0.9f, 0.52f, 1.35f}, {0.07f, 0.07f, 1.1f}, "", true);
        _wheel(g, {x * 1.24f, 0.45f, -0.1f}, 0.45f);
    }
    g.box("wood_l", {0, 0.6f, -0.85f}, {1.0f, 0.38f, 0.06f});
    // This prop reaches from the ground to the underside of the shafts at 0.52 and holds the
    // standing cart level.
    g.box("wood_d", {0, 0, 1.8f}, {0.08f, 0.52f, 0.08f});
    if (!load.empty()) g.sphere(load, {0, 0.62f, -0.05f}, {0.46f, 0.42f, 0.78f}, 8, 5);
    g.xf = prev;
}

void TownBuilder::_field(Geo& g, QVector3D c, float w, float d, const std::string& kind) {
    g.box(kind, c, {w, 0.12f, d});
    // The field is noted with the frame in force and with c still local to it, so this must run
    // before the caller puts an older frame back. The box and the note take the same c, w, d and
    // kind and should be changed together.
    Ground::note_field(g.xf, c, w, d, kind);
}

void TownBuilder::_barrel(Geo& g, QVector3D c) {
    // Two tapered halves meet at their widest, 0.36, halfway up at 0.45, which gives the bulge.
    // The hoops' 0.355 is slightly more than the staves' radius at their heights, so they show.
    g.cylinder("wood", c, 0.32f, 0.36f, 0.45f, 8, "-", false);
    g.cylinder("wood", c + V(0, 0.45f, 0), 0.36f, 0.32f, 0.45f, 8, "wood_d", false);
    for (float y : {0.2f, 0.68f})
        g.cylinder("iron", c + V(0, y, 0), 0.355f, 0.355f, 0.05f, 8, "-", false);
}

void TownBuilder::_crate(Geo& g, QVector3D c, float s) {
    g.box("wood_l", c, {s, s, s});
}

void TownBuilder::_sacks(Geo& g, QVector3D c, int n, const std::string& key) {
    for (int k = 0; k < n; ++k) {
        const int row = k / 3;
        // Sacks lie three to a row, and a higher row is shifted by half a sack, 0.27, to rest over
        // the gaps. For k = 4 the row is 1, which gives x 0.27, y 0.66 and z 0.05.
        const V p = c + V(0.54f * float(k % 3) - 0.54f + 0.27f * float(row), 0.24f + 0.42f * float(row),
                          0.05f * float(row));
        g.sphere(key, p, {0.3f, 0.26f, 0.25f}, 7, 4);
        g.box("wood_l", p + V(0, 0.22f, 0), {0.1f, 0.1f, 0.1f});
    }
}

void TownBuilder::_banner(Geo& g, QVector3D c, float h) {
    g.box("wood_d", c, {0.12f, h, 0.12f});
    g.box("wood_d", c + V(0.5f, h - 0.25f, 0), {1.0f, 0.08f, 0.08f}, "", true);
    // The cloth is 1.5 long and its top meets the bar at h - 0.25, so a pole shorter than 1.75
    // would push it into the ground.
    g.box("team", c + V(0.5f, h - 0.25f - 1.5f, 0), {0.8f, 1.5f, 0.05f}, "", true);
    g.sphere("gold", c + V(0, h + 0.08f, 0), {0.13f, 0.13f, 0.13f}, 6, 4);
}

void TownBuilder::_veg_patch(Geo& g, QVector3D c, float w, float d) {
    g.box("crop_soil", c, {w, 0.1f, d});
    // Rows are stretched to fill the depth, with at least two, while columns keep a fixed step of
    // 0.45 and are centred. A patch of 2.4 by 1.3 gets five columns from x -0.9 to 0.9 and two
    // rows. One narrower than 0.45 gets no plants.
    const int rows = std::max(2, int(d / 0.5f)), cols = int(w / 0.45f);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k) {
            const V p = c + V(-0.45f * float(cols - 1) / 2 + 0.45f * float(k), 0.16f,
                              -d / 2 + (float(r) + 0.5f) * d / float(rows));
            // Counting k + r moves the yellow plant by one column from row to row, so the colours
            // run in diagonals instead of stripes.
            g.sphere((k + r) % 3 == 0 ? "foliage_y" : "foliage", p, {0.17f, 0.14f, 0.17f}, 6, 3);
        }
    for (float x : {-w / 2, w / 2})
        g.box("wood_d", c + V(x, 0, 0), {0.08f, 0.3f, d});
}

void TownBuilder::_washing(Geo& g, QVector3D a, QVector3D b, std::uint32_t seed) {
    static const char* keys[] = {"target", "team_plain", "target", "red", "target"};
    g.box("wood_d", a, {0.1f, 2.0f, 0.1f});
    g.box("wood_d", b, {0.1f, 2.0f, 0.1f});
    g.wall("rope", a + V(0, 1.88f, 0), b + V(0, 1.88f, 0), 0.03f, 0.03f);
    const float yaw = yaw_of(a, b);
    const float at[] = {0.16f, 0.38f, 0.6f, 0.82f};
    for (int k = 0; k < 4; ++k) {
        const float hang = k % 2 == 0 ? 0.75f : 0.95f;
        // Taking hang off 1.9 lines up the tops at the rope, so only the lower edges differ.
        const V p = a + (b - a) * at[k] + V(0, 1.9f - hang, 0);
        // The seed shifts the start in the colour list: with seed 3 the pieces take entries 3, 4,
        // 0 and 1. The sum is unsigned, so even a huge seed wraps round and the index stays within
        // 0 to 4.
        g.box_rot(keys[(std::uint32_t(k) + seed) % 5], p, {0.5f, hang, 0.05f}, yaw, "");
    }
}

void TownBuilder::_stook(Geo& g, QVector3D c) {
    g.cone("hay", c, 0.34f, 0.95f, 7);
    g.box("rope", c + V(0, 0.42f, 0), {0.3f, 0.06f, 0.3f});
}

void TownBuilder::_pole(Geo& g, QVector3D a, QVector3D b, float t, const std::string& key) {
    beam(g, key, a, b, t, 0.05f);
}

void TownBuilder::_ladder(Geo& g, QVector3D foot, QVector3D top) {
    const V d = top - foot;
    const float L = d.length();
    // Too short a ladder is dropped here, which also keeps the division by L below away from zero.
    if (L < 0.2f) return;
    const V dir = d / L;
    V side = V::crossProduct(dir, V(0, 1, 0));
    // The cross product with the vertical is level and square to the ladder, but it vanishes when
    // the ladder stands upright. Then x serves as the side, since normalizing a near-zero vector
    // would give no usable direction.
    side = side.lengthSquared() < 1e-6f ? V(1, 0, 0) : side.normalized();
    for (float s : {-0.22f, 0.22f})
        beam(g, "wood_l", foot + side * s, top + side * s, 0.06f);
    // Rungs are measured along the slope, not by height. A length of 2 gives five, at 0.3, 0.68,
    // 1.06, 1.44 and 1.82; below 0.38 there are only the two rails.
    const int n = int(L / 0.38f);
    for (int k = 0; k < n; ++k) {
        const float at = 0.3f + 0.38f * float(k);
        if (at > L) break;
        const V p = foot + dir * at;
        beam(g, "wood_l", p - side * 0.22f, p + side * 0.22f, 0.05f);
    }
}

void TownBuilder::_skeps(Geo& g, QVector3D c, int n) {
    const float fn = float(n);
    g.box("wood", c + V(0, 0.35f, 0), {0.7f * fn + 0.3f, 0.08f, 0.6f}, "", true);
    for (float x : {-0.35f * fn, 0.35f * fn})
        g.box("wood_d", c + V(x, 0, 0), {0.08f, 0.35f, 0.5f});
    for (int k = 0; k < n; ++k) {
        // The skeps are centred on c at steps of 0.7, so three stand at x -0.7, 0 and 0.7. The
        // height 0.43 is the top of the bench, 0.35 + 0.08.
        const V p = c + V((float(k) - (fn - 1) / 2) * 0.7f, 0.43f, 0);
        g.cylinder("straw", p, 0.28f, 0.24f, 0.26f, 8, "-");
        g.sphere("straw", p + V(0, 0.26f, 0), {0.24f, 0.22f, 0.24f}, 8, 4);
        g.box("dark", p + V(0, 0, 0.265f), {0.12f, 0.08f, 0.03f});
    }
}

void TownBuilder::_campfire(Geo& g, QVector3D c) {
    for (int k = 0; k < 7; ++k) {
        const float a = TAU * float(k) / 7;
        g.sphere("rock_d", c + V(0.5f * std::cos(a), 0.05f, 0.5f * std::sin(a)), {0.13f, 0.1f, 0.12f}, 6, 3);
    }
    // Both logs share one centre and are turned opposite ways, so they cross under the flame.
    g.box_rot("wood_d", c, {0.7f, 0.1f, 0.1f}, 0.6f);
    g.box_rot("wood_d", c, {0.7f, 0.1f, 0.1f}, -0.6f);
    g.cone("fire", c + V(0, 0.05f, 0), 0.17f, 0.42f, 6);
    for (float x : {-0.8f, 0.8f})
        g.box("wood", c + V(x, 0, 0), {0.08f, 1.0f, 0.08f});
    g.box("wood_d", c + V(0, 0.95f, 0), {1.8f, 0.05f, 0.05f}, "", true);
    g.sphere("ore", c + V(0, 0.95f, 0), {0.34f, 0.15f, 0.15f}, 8, 4);
}

void TownBuilder::_game_pole(Geo& g, QVector3D c) {
    static const char* keys[] = {"wood_d", "rope", "wood_l", "wood_d"};
    for (float x : {-0.9f, 0.9f})
        g.box("wood", c + V(x, 0, 0), {0.1f, 2.1f, 0.1f});
    g.box("wood", c + V(0, 2.0f, 0), {2.0f, 0.08f, 0.08f}, "", true);
    const float xs[] = {-0.6f, -0.2f, 0.2f, 0.6f};
    for (int k = 0; k < 4; ++k) {
        g.box("rope", c + V(xs[k], 1.62f, 0), {0.02f, 0.4f, 0.02f});
        // The body reaches 0.3 up from its centre at 1.36, to 1.66, and so overlaps the lower end
        // of its rope at 1.62 and does not hang loose.
        g.sphere(keys[k], c + V(xs[k], 1.36f, 0), {0.11f, 0.3f, 0.1f}, 6, 4);
    }
}

void TownBuilder::_sawhorse(Geo& g, QVector3D c) {
    const float lean = 0.42f;
    for (float z : {-0.55f, 0.55f})
        for (float x : {-0.32f, 0.32f}) {
            const V foot = c + V(x, 0, z);
            // The lean is always towards the middle, since copysign gives the shift the opposite
            // sign of x once negated. A foot at 0.32 has its top near -0.09, so the two legs of a
            // pair cross at about 0.72, and the log, whose underside is at 0.75, lies in the fork.
            const V top = foot + V(-std::copysign(std::sin(lean), x), std::cos(lean), 0);
            beam(g, "wood", foot, top, 0.08f);
        }
    cyl_axis(g, "wood_l", c + V(0, 0.95f, 0), 0.2f, 2.0f, V(0, 0, 1), 8, "wood_d");
    g.box("iron", c + V(0, 1.0f, 0.3f), {0.03f, 0.5f, 0.6f});
    g.box("wood_d", c + V(0, 1.5f, 0.3f), {0.06f, 0.07f, 0.62f});
}

void TownBuilder::_planks(Geo& g, QVector3D c, float yaw, int n) {
    const QMatrix4x4 prev = _push(g, c, yaw);
    for (float x : {-0.7f, 0.7f})
        g.box("wood_d", {x, 0, 0}, {0.16f, 0.14f, 1.0f});
    for (int k = 0; k < n; ++k)
        g.box("wood_l",
              {float((7 * k) % 3 - 1) * 0.05f, 0.14f + 0.1f * float(k), float((5 * k) % 3 - 1) * 0.04f},
              {2.2f, 0.085f, k % 2 == 0 ? 0.86f : 0.76f});
    g.xf = prev;
}

void TownBuilder::_lean_to(Geo& g, QVector3D c, float w, float d, float h, const std::string& roof) {
    for (float x : {-w / 2, w / 2})
        for (float z : {-d / 2, d / 2})
            g.box("wood", c + V(x, 0, z), {0.14f, h, 0.14f});
    // The roof is 0.2 wider and deeper than the posts' outline, so it covers their outer faces.
    g.gable_roof(roof, c + V(0, h, 0), w + 0.2f, d + 0.2f, 0.7f, 0.25f, roof);
}

void TownBuilder::_trough(Geo& g, QVector3D c, float yaw) {
    const QMatrix4x4 prev = _push(g, c, yaw);
    g.box("wood_d", {0, 0.12f, 0}, {1.5f, 0.4f, 0.55f}, "-", true);
    for (float x : {-0.6f, 0.6f})
        g.box("wood", {x, 0, 0}, {0.12f, 0.14f, 0.6f});
    // The water's surface is at 0.51, just under the basin's rim at 0.12 + 0.4 = 0.52.
    g.box("water", {0, 0.48f, 0}, {1.34f, 0.03f, 0.4f});
    g.xf = prev;
}

void TownBuilder::_wall_shield(Geo& g, QVector3D c, const std::string& key) {
    cyl_axis(g, key, c, 0.34f, 0.07f, V(0, 0, 1), 12, "", false);
    // A cylinder grows along y, so the frame is turned to take y to z and the boss stands out from
    // the shield. It starts 0.035 forward, half of the disc's 0.07 thickness.
    const QMatrix4x4 prev = push_q(g, c + V(0, 0, 0.035f), QQuaternion::rotationTo(V(0, 1, 0), V(0, 0, 1)));
    g.cylinder("iron", {0, 0, 0}, 0.11f, 0.07f, 0.06f, 8);
    g.xf = prev;
}

void TownBuilder::_rack(Geo& g, QVector3D c, int n, float yaw, bool bows) {
    const QMatrix4x4 prev = _push(g, c, yaw);
    // Weapons stand 0.4 apart about the middle, and the posts lie 0.3 beyond the outer ones. With
    // n = 4 they are at x -0.6 to 0.6 and the posts at -0.9 and 0.9. With n = 0 an empty frame is
    // left.
    const float fn = float(n), half = 0.2f * fn + 0.1f;
    for (float x : {-half, half})
        g.box("wood_d", {x, 0, 0}, {0.08f, 1.3f, 0.08f});
    for (float y : {0.25f, 1.2f})
        g.box("wood_d", {0, y, 0}, {0.4f * fn + 0.3f, 0.06f, 0.06f}, "", true);
    for (int k = 0; k < n; ++k) {
        const float x = (float(k) - (fn - 1) / 2) * 0.4f;
        if (bows) {
            g.box("wood_l", {x, 0.15f, 0.1f}, {0.04f, 1.5f, 0.04f});
            // The string runs 0.1 in front of the straight stave, and the two short pieces that
            // follow join them at the bottom and top.
            g.box("rope", {x, 0.2f, 0.2f}, {0.012f, 1.4f, 0.012f});
            g.box("wood_l", {x, 0.15f, 0.15f}, {0.03f, 0.04f, 0.1f});
            g.box("wood_l", {x, 1.61f, 0.15f}, {0.03f, 0.04f, 0.1f});
        } else {
            g.box("wood_l", {x, 0.1f, 0.1f}, {0.035f, 1.95f, 0.035f});
            g.pyramid("iron", {x, 2.05f, 0.1f}, 0.1f, 0.05f, 0.3f);
        }
    }
    g.xf = prev;
}

void TownBuilder::_grindstone(Geo& g, QVector3D c) {
    for (float x : {-0.28f, 0.28f})
        g.box("wood", c + V(x, 0, 0), {0.1f, 0.75f, 0.7f});
    // The wheel turns about x at a height of 0.75 and with a radius of 0.46 clears the ground by
    // 0.29. The crank starts from the same height on the +x side, so it has to move with the axle.
    cyl_axis(g, "stone_l", c + V(0, 0.75f, 0), 0.46f, 0.16f, V(1, 0, 0), 14, "", true);
    g.box("wood_d", c + V(0.45f, 0.75f, 0), {0.36f, 0.05f, 0.05f}, "", true);
    g.box("wood_d", c + V(0.6f, 0.75f, 0.1f), {0.05f, 0.05f, 0.2f}, "", true);
}

void TownBuilder::_net_rack(Geo& g, QVector3D c, float w) {
    for (float x : {-w / 2, w / 2})
        g.box("wood", c + V(x, 0, 0), {0.1f, 1.9f, 0.1f});
    g.box("wood", c + V(0, 1.82f, 0), {w, 0.08f, 0.08f}, "", true);
    g.box("rope", c + V(0, 0.5f, 0), {w - 0.25f, 1.3f, 0.02f});
    // The floats sit in the middle of four equal parts of the net. With w = 2.25 the net is 2 wide
    // and they are at x -0.75, -0.25, 0.25 and 0.75.
    for (int k = 0; k < 4; ++k)
        g.sphere("target", c + V(-0.75f * (w - 0.25f) / 2 + float(k) * 0.25f * (w - 0.25f), 1.78f, 0.04f),
                 {0.09f, 0.09f, 0.09f}, 6, 4);
}

// The height h is that of the shaft alone; the two steps add 0.6. With h = 2.5 the cross ends at
// 3.1 and its arms begin at 2.3.
void TownBuilder::_stone_cross(Geo& g, QVector3D c, float h) {
    g.box("stone_d", c, {1.6f, 0.3f, 1.6f});
    g.box("stone", c + V(0, 0.3f, 0), {1.1f, 0.3f, 1.1f});
    g.box("stone_l", c + V(0, 0.6f, 0), {0.28f, h, 0.28f});
    g.box("stone_l", c + V(0, 0.6f + 0.68f * h, 0), {1.1f, 0.26f, 0.26f}, "", true);
}

void TownBuilder::_gravestone(Geo& g, QVector3D c, int k) {
    // The test for a cross comes first, and parity decides among the rest, so the pattern repeats
    // after six: for k from 0 to 5 it is low, tall, cross, tall, low, cross. The grave itself lies
    // on the +z side of the stone.
    if (k % 3 == 2) {
        g.box("stone_l", c, {0.12f, 0.95f, 0.1f});
        g.box("stone_l", c + V(0, 0.55f, 0), {0.5f, 0.1f, 0.1f}, "", true);
    } else {
        g.box(k % 2 == 0 ? "stone" : "stone_d", c, {0.5f, k % 2 == 0 ? 0.7f : 0.85f, 0.14f});
    }
    g.box("earth", c + V(0, 0, 0.75f), {0.6f, 0.1f, 1.3f});
}

void TownBuilder::_awning(Geo& g, QVector3D c, float w, float d, float h) {
    for (float x : {-w / 2, w / 2}) {
        g.box("wood", c + V(x, 0, d / 2), {0.1f, h - 0.35f, 0.1f});
        g.box("wood", c + V(x, 0, -d / 2), {0.1f, h, 0.1f});
    }
    // The front posts are 0.35 shorter, and atan2(0.35, d) is the very slope between the post
    // tops. The cloth's centre is about half that drop below h, so a new drop has to be changed in
    // these three places.
    const QMatrix4x4 prev = push_tilt_x(g, c + V(0, h - 0.17f, 0), std::atan2(0.35f, d));
    g.box("team", {0, 0, 0}, {w + 0.3f, 0.05f, d + 0.3f}, "", true);
    g.xf = prev;
}

void TownBuilder::_mantlet(Geo& g, QVector3D c, float yaw) {
    const QMatrix4x4 prev = _push(g, c, yaw);
    // Two frames are nested here: prev is the caller's and up is the turned but untilted one.
    // Going back to up before the struts keeps their feet on the ground while the board leans away
    // towards -z; prev is put back last.
    const QMatrix4x4 up = push_tilt_x(g, {0, 0, 0}, -0.22f);
    g.box("wood_l", {0, 0, 0}, {1.9f, 1.7f, 0.1f});
    for (float y : {0.4f, 1.2f})
        g.box("wood_d", {0, y, 0.07f}, {1.9f, 0.12f, 0.05f}, "", true);
    g.xf = up;
    for (float x : {-0.7f, 0.7f})
        beam(g, "wood", {x, 0, -0.55f}, {x, 1.15f, -0.2f}, 0.08f);
    g.xf = prev;
}

void TownBuilder::_churn(Geo& g, QVector3D c) {
    g.cylinder("wood_l", c, 0.26f, 0.2f, 0.7f, 8, "wood_d", false);
    // The body narrows from 0.26 to 0.2, so the two hoops need radii of their own, each about 0.01
    // more than the wood at its height.
    g.cylinder("iron", c + V(0, 0.2f, 0), 0.255f, 0.25f, 0.04f, 8, "-", false);
    g.cylinder("iron", c + V(0, 0.52f, 0), 0.225f, 0.22f, 0.04f, 8, "-", false);
    g.box("wood", c + V(0, 0.7f, 0), {0.04f, 0.42f, 0.04f});
}

} // namespace zz
