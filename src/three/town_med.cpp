// The medical tent: a field tent, a pavilion, an infirmary or a stone hospital by look tier, with
// a row of cots along the front of the plot on which the town screen lays the wounded.
#include <algorithm>
#include <cmath>

#include "three/town.h"
#include "three/town_util.h"

namespace zz {

using namespace town;

void TownBuilder::_rod(Geo& g, const std::string& key, QVector3D a, QVector3D b, float t) {
    beam(g, key, a, b, t, 0.02f);
}

// The point c is the middle of the cot at floor level, with the length along z and the pillow at
// the -z end.
void TownBuilder::_cot(Geo& g, QVector3D c) {
    for (float x : {-0.3f, 0.3f})
        for (float z : {-0.85f, 0.85f})
            g.box("wood_d", c + V(x, 0, z), {0.07f, 0.3f, 0.07f});
    g.box("wood", c + V(0, 0.27f, 0), {0.74f, 0.08f, 1.9f}, "", true);
    // A box starts at the given y and rises by its height, so the bedding fills the space from the
    // frame's top at 0.35 up to MED_COT_H. TownLifeScene::cot_spots lays the wounded at that same
    // height, so the two must keep using one constant.
    g.box("target", c + V(0, 0.35f, 0.04f), {0.68f, MED_COT_H - 0.35f, 1.78f});
    g.box("canvas", c + V(0, MED_COT_H, -0.72f), {0.5f, 0.07f, 0.3f});
}

void TownBuilder::_cauldron(Geo& g, QVector3D c) {
    for (int k = 0; k < 6; ++k) {
        const float a = TAU * float(k) / 6;
        g.sphere("rock_d", c + V(0.45f * std::cos(a), 0.07f, 0.45f * std::sin(a)), {0.15f, 0.12f, 0.15f}, 6,
                 3);
    }
    g.cone("fire", c + V(0, 0.08f, 0), 0.14f, 0.3f, 6);
    const V apex = c + V(0, 1.35f, 0);
    // Three legs 120 degrees apart lean in to one apex 1.35 up; the extra 0.5 radians only turns
    // the tripod.
    for (int k = 0; k < 3; ++k) {
        const float a = TAU * float(k) / 3 + 0.5f;
        _rod(g, "wood_d", c + V(0.6f * std::cos(a), 0, 0.6f * std::sin(a)), apex, 0.06f);
    }
    // The pot's bottom at 0.42 clears the flame, whose tip is at 0.08 + 0.3 = 0.38.
    g.cylinder("iron", c + V(0, 0.42f, 0), 0.2f, 0.33f, 0.32f, 8, "water", false);
}

void TownBuilder::_linen_line(Geo& g, QVector3D a, QVector3D b) {
    g.box("wood_d", a, {0.1f, 1.9f, 0.1f});
    g.box("wood_d", b, {0.1f, 1.9f, 0.1f});
    g.wall("rope", a + V(0, 1.785f, 0), b + V(0, 1.785f, 0), 0.03f, 0.03f);
    const float yaw = yaw_of(a, b);
    const float at[] = {0.14f, 0.32f, 0.5f, 0.68f, 0.86f};
    for (int k = 0; k < 5; ++k) {
        // The lengths cycle through 0.5, 0.72 and 0.94. Placing the bottom at 1.8 - hang brings
        // the tops to one height at the rope, however long the piece is.
        const float hang = 0.5f + 0.22f * float(k % 3);
        const bool even = k % 2 == 0;
        g.box_rot(even ? "white" : "target", a + (b - a) * at[k] + V(0, 1.8f - hang, 0),
                  {even ? 0.16f : 0.42f, hang, 0.04f}, yaw, "");
    }
}

// The point c is the centre of both board and cross, so half of a part's height is taken off to
// get its bottom. The size sz is the length of the cross's arms: 0.34 gives a board 0.51 wide.
// With across_z the sign lies in the yz plane and shows its cross towards -x.
void TownBuilder::_heal_sign(Geo& g, QVector3D c, float sz, bool across_z) {
    const float side = 1.5f * sz, bar = 0.3f * sz;
    if (!across_z) {
        g.box("green", c - V(0, side / 2, 0), {side, side, 0.03f}, "", true);
        // The board is 0.03 thick and the cross 0.01, so an offset of 0.02 rests the cross on the
        // board's face instead of inside it.
        g.box("white", c + V(0, -sz / 2, 0.02f), {bar, sz, 0.01f});
        g.box("white", c + V(0, -bar / 2, 0.02f), {sz, bar, 0.01f});
    } else {
        g.box("green", c - V(0, side / 2, 0), {0.03f, side, side}, "", true);
        g.box("white", c + V(-0.02f, -sz / 2, 0), {0.01f, sz, bar});
        g.box("white", c + V(-0.02f, -bar / 2, 0), {0.01f, bar, sz});
    }
}

void TownBuilder::_heal_banner(Geo& g, QVector3D c, float h) {
    g.box("wood_d", c, {0.12f, h, 0.12f});
    g.box("wood_d", c + V(0.5f, h - 0.25f, 0), {1.0f, 0.08f, 0.08f}, "", true);
    g.box("green", c + V(0.5f, h - 1.75f, 0), {0.8f, 1.5f, 0.05f}, "", true);
    g.sphere("gold", c + V(0, h + 0.08f, 0), {0.13f, 0.13f, 0.13f}, 6, 4);
    // The cross is put on both faces of the cloth, just clear of its 0.05 thickness, so it shows
    // from either side. It is centred at h - 1.0, the middle of the cloth, which hangs from h -
    // 0.25 down to h - 1.75.
    for (float z : {-0.04f, 0.04f}) {
        g.box("white", c + V(0.5f, h - 1.0f - 0.31f, z), {0.16f, 0.62f, 0.02f}, "", true);
        g.box("white", c + V(0.5f, h - 1.0f - 0.08f, z), {0.62f, 0.16f, 0.02f}, "", true);
    }
}

void TownBuilder::_tent(Geo& g, QVector3D c, float w, float d, float h, bool cross) {
    // Drawn with its ridge along z: the roof's own ridge runs along its local x, so the frame
    // turns a quarter about the vertical.
    const QMatrix4x4 prev = push_yaw(g, c, PI / 2);
    g.gable_roof("canvas", {0, 0, 0}, d, w, h, 0.0f, "canvas_d");
    // The quarter turn must be undone before the rest is placed, since the door, poles and pegs
    // below measure w along x and d along z.
    g.xf = prev;
    const QMatrix4x4 p2 = push_yaw(g, c, 0);
    // The door on the front gable (+z), a dark triangle just before it.
    g.tri("dark", {-0.2f * w, 0, d / 2 + 0.012f}, {0.2f * w, 0, d / 2 + 0.012f},
          {0, 0.6f * h, d / 2 + 0.012f});
    for (float z : {-(d / 2 + 0.06f), d / 2 + 0.06f})
        g.box("wood_d", {0, 0, z}, {0.09f, h + 0.22f, 0.09f});
    // At least two pairs of guy ropes, spread evenly over the depth. A depth of 4.8 gives three,
    // at z -1.6, 0 and 1.6.
    const int n = std::max(2, int(d / 1.5f));
    for (int k = 0; k < n; ++k) {
        const float z = -d / 2 + (float(k) + 0.5f) * d / float(n);
        for (float sx : {-1.0f, 1.0f}) {
            const V peg(sx * (w / 2 + 0.45f), 0, z);
            g.box("wood_d", peg, {0.07f, 0.22f, 0.07f});
            // The rope ends on the canvas itself: the slope falls from h at the middle to 0 at w /
            // 2, so at 0.29 w its height is 0.42 h. Change one factor and the other must follow.
            _rod(g, "rope", peg + V(0, 0.2f, 0), V(sx * 0.29f * w, 0.42f * h, z));
        }
    }
    if (cross) _heal_sign(g, {0, 0.69f * h, d / 2 + 0.03f}, 0.34f);
    g.xf = p2;
}

void TownBuilder::_pavilion(Geo& g, QVector3D c, float r, float wall_h, float roof_h) {
    g.cylinder("canvas", c, r, r, wall_h, 12, "-", false);
    g.cone("canvas", c + V(0, wall_h, 0), 1.13f * r, roof_h, 12);
    g.cylinder("green", c + V(0, wall_h - 0.22f, 0), r + 0.03f, r + 0.03f, 0.26f, 12, "-", false);
    g.box("dark", c + V(0, 0, r - 0.06f), {1.0f, 0.82f * wall_h, 0.14f}, "-");
    for (float x : {-0.62f, 0.62f})
        g.box("canvas_d", c + V(x, 0, r - 0.02f), {0.3f, 0.86f * wall_h, 0.06f}, "-");
    g.box("wood_d", c + V(0, wall_h + roof_h - 0.1f, 0), {0.08f, 0.7f, 0.08f});
    g.box("green", c + V(0.28f, wall_h + roof_h + 0.3f, 0), {0.5f, 0.26f, 0.03f}, "", true);
    for (int k = 0; k < 6; ++k) {
        // The half step puts the ropes at 30, 90, 150 degrees and so on. Only the one at 90 points
        // straight at the door and is skipped below, which leaves five.
        const float a = TAU * (float(k) + 0.5f) / 6;
        const V d(std::cos(a), 0, std::sin(a));
        if (d.z() > 0.8f) continue; // the doorway's side stays clear
        const V peg = c + d * (r + 1.0f);
        g.box("wood_d", peg, {0.07f, 0.22f, 0.07f});
        _rod(g, "rope", peg + V(0, 0.2f, 0), c + d * (1.08f * r) + V(0, wall_h, 0));
    }
}

// The three numbers work apart: l sets how many cots stand in front, s adds props step by step,
// and t picks the building. Values of t below 1 fall to the field tent and those above 3 to the
// stone hospital.
void TownBuilder::_medtent(Geo& g, int t, int s, int l) {
    for (int k = 0; k < med_cot_count(l); ++k)
        _cot(g, MED_COTS[std::size_t(k)]);
    if (s >= 1) _cauldron(g, {0.0f, 0, 2.55f});
    if (s >= 2) {
        _linen_line(g, {-4.5f, 0, -0.9f}, {-4.5f, 0, 1.9f});
        _barrel(g, {4.3f, 0, 1.5f});
        _barrel(g, {4.3f, 0, 0.75f});
    }
    if (t <= 1) {
        _tent(g, {0, 0, -1.3f}, 3.7f, 4.8f, 2.7f, true);
        _heal_banner(g, {-2.75f, 0, 1.25f}, 4.0f);
    } else if (t == 2) {
        _pavilion(g, {0.3f, 0, -1.5f}, 2.6f, 1.9f, 2.1f);
        _tent(g, {-3.3f, 0, -2.3f}, 2.5f, 3.4f, 1.95f, false);
        _heal_sign(g, {0.3f, 2.75f, 1.16f}, 0.42f);
        _heal_banner(g, {3.45f, 0, 0.9f}, 4.3f);
    } else if (t == 3) {
        _house_body(g, {0.9f, 0, -2.2f}, 6.0f, 3.6f, 2.5f, "plaster_w", "thatch", 1.9f, true, true);
        // The house front lies at z -2.2 + 1.8 = -0.4, so timbers centred at -0.39 with a
        // thickness of 0.06 stand 0.02 proud of the plaster.
        g.box("wood_d", {0.9f, 1.25f, -0.39f}, {6.0f, 0.14f, 0.06f});
        // The outer two posts mark the corners at 0.9 - 3.0 and 0.9 + 3.0; the inner two leave the
        // middle free for the door.
        for (float x : {-2.1f, -0.6f, 2.4f, 3.9f})
            g.box("wood_d", {x, 0, -0.39f}, {0.14f, 2.5f, 0.06f}, "-");
        _heal_sign(g, {0.9f, 2.42f, -0.36f}, 0.42f);
        for (float x : {-0.4f, 2.2f})
            g.box("wood", {x, 0, 1.15f}, {0.1f, 1.95f, 0.1f});
        // The awning is built flat in a tilted frame. The old frame has to be put back straight
        // after, or the pavilion and banner would be tilted too.
        const QMatrix4x4 prev = push_tilt_x(g, {0.9f, 2.12f, 0.4f}, 0.22f);
        g.box("canvas", {0, 0, 0}, {3.0f, 0.05f, 1.7f}, "", true);
        g.xf = prev;
        _pavilion(g, {-3.5f, 0, -1.9f}, 1.75f, 1.6f, 1.6f);
        _heal_banner(g, {4.45f, 0, -0.1f}, 4.4f);
    } else {
        g.box("stone", {0.6f, 0, -2.2f}, {7.0f, 3.1f, 3.8f}, "-");
        g.gable_roof("tiles", {0.6f, 3.1f, -2.2f}, 7.0f, 3.8f, 2.1f, 0.35f, "stone");
        _door(g, {0.6f, 0, -0.3f}, 1.2f, 2.0f);
        // The stone front is at z -0.3, so the windows at -0.29 sit just before it.
        _window(g, {-1.9f, 1.5f, -0.29f});
        _window(g, {3.1f, 1.5f, -0.29f});
        _heal_sign(g, {0.6f, 3.0f, -0.27f}, 0.5f);
        for (float x : {-2.7f, -0.6f, 1.8f, 3.9f})
            g.box("stone_d", {x, 0, 1.0f}, {0.26f, 2.0f, 0.26f});
        const QMatrix4x4 prev = push_tilt_x(g, {0.6f, 2.3f, 0.35f}, 0.3f);
        g.box("tiles", {0, 0, 0}, {7.2f, 0.08f, 1.6f}, "", true);
        g.xf = prev;
        // The ridge is at 3.1 + 2.1 = 5.2, so the turret starts 0.2 below it to leave no gap over
        // the slopes, and its top at 6.0 carries the small pyramid roof.
        g.box("stone", {0.6f, 5.0f, -2.2f}, {0.8f, 1.0f, 0.8f}, "-");
        g.pyramid("tiles", {0.6f, 6.0f, -2.2f}, 1.1f, 1.1f, 0.8f);
        g.sphere("gold", {0.6f, 5.35f, -1.78f}, {0.2f, 0.24f, 0.08f}, 7, 4);
        _pavilion(g, {-4.0f, 0, -0.6f}, 1.5f, 1.5f, 1.5f);
        _heal_banner(g, {4.6f, 0, 1.4f}, 4.6f);
        _heal_banner(g, {-3.35f, 0, 1.6f}, 4.0f);
    }
}

} // namespace zz
