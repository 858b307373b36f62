// The plot buildings of a settlement, one builder per kind, each growing with the look tier of
// its level and dressed with more props at each step.
#include <algorithm>
#include <cmath>

#include "three/town.h"
#include "three/town_util.h"

namespace zz {

using namespace town;

namespace {

// Adds a ready mesh to the model's statics instead of building it into the plot's geometry. The
// matrices apply from right to left: the mesh turns about its own origin, moves to its place in
// the plot, and then xf carries it into the town.
void add_static(TownModel& res, const gl::MeshPtr& mesh, const QMatrix4x4& xf, V at, float yaw) {
    // The list is made at the first animal, so a model without any keeps it unset.
    if (!res.statics) res.statics.emplace();
    QMatrix4x4 local;
    local.translate(at);
    local *= Geo::yaw_xf(yaw);
    res.statics->push_back({mesh, xf * local});
}

// The cone starts at c.y + h, right on top of the cylinder; cr may be wider than r1 to give the
// stack overhanging eaves.
void haystack(Geo& g, V c, float r0, float r1, float h, float cr, float ch) {
    g.cylinder("hay", c, r0, r1, h, 10, "-");
    g.cone("hay", c + V(0, h, 0), cr, ch, 10);
}

} // namespace

// As in the other builders, t is the look tier that adds or enlarges structures and s adds loose
// props. Both are tested with >=, so a higher value keeps what the lower ones brought. The seed
// picks the crop: 1 and 4 give green, 0, 2 and 3 give wheat.
void TownBuilder::_farm(Geo& g, int t, int s, std::uint32_t seed) {
    const std::string crop = seed % 3 == 1 ? "crop_green" : "crop_wheat";
    _field(g, {-1.0f, 0, 0.6f}, 7.0f, 7.6f, crop);
    // 0.6 larger than the field both ways, which leaves a strip of 0.3 between crop and fence on
    // all sides.
    _fence_rect(g, 7.6f, 8.2f, {-1.0f, 0, 0.6f}, false);
    _house_body(g, {3.7f, 0, -2.6f}, 2.4f, 3.2f, 2.2f, "wood", "thatch", 1.8f, false, false);
    if (t >= 2) haystack(g, {3.8f, 0, 1.6f}, 0.8f, 0.75f, 1.0f, 0.8f, 0.9f);
    if (t >= 3) {
        haystack(g, {3.6f, 0, 3.6f}, 0.7f, 0.65f, 0.9f, 0.7f, 0.8f);
        // A scarecrow: the post ends at 1.9, inside the straw head that reaches from 1.75 to 2.15,
        // so no gap shows at the neck.
        g.box("wood", {-1.0f, 0, 0.6f}, {0.1f, 1.9f, 0.1f});
        g.box("wood", {-1.0f, 1.4f, 0.6f}, {1.2f, 0.08f, 0.08f}, "", true);
        g.sphere("straw", {-1.0f, 1.95f, 0.6f}, {0.18f, 0.2f, 0.18f}, 7, 4);
    }
    if (t >= 4) {
        g.cylinder("stone_l", {3.6f, 0, -3.6f}, 1.3f, 1.0f, 5.2f, 10, "-");
        g.cone("thatch_d", {3.6f, 5.2f, -3.6f}, 1.3f, 1.6f, 10);
        // The tower narrows from 1.3 to 1.0, so at height 4.6 its front is near z = -2.57. The hub
        // sits about 0.1 before that; moving or widening the tower means moving the hub too.
        const V hub(3.6f, 4.6f, -2.45f);
        g.sphere("wood_d", hub, {0.18f, 0.18f, 0.18f}, 6, 4);
        for (int k = 0; k < 4; ++k) {
            // Quarter turns from a start of 0.4 rad, so the sails stand askew. The lowest arm tip
            // hangs about 3.5 under the hub, some 1.1 above the ground.
            const float a = 0.4f + float(k) * PI / 2;
            const V dir(std::cos(a), std::sin(a), 0);
            beam(g, "wood_l", hub, hub + dir * 3.8f, 0.1f);
            // The sail cloth lies in the upright plane, beside the arm.
            const V side(-dir.y(), dir.x(), 0);
            const V a0 = hub + dir * 0.7f + side * 0.05f, a1 = hub + dir * 3.7f + side * 0.05f;
            const V b0 = a0 + side * 0.6f, b1 = a1 + side * 0.6f;
            g.quad("plaster_w", a0, a1, b1, b0);
            // The same four corners in the opposite order, so the cloth has a face towards the
            // back as well.
            g.quad("plaster_w", a0, b0, b1, a1);
        }
    }
    // Five stooks from x = -3.8 to 1.4, the odd ones set 0.45 back so the row is not a straight
    // line.
    if (s >= 1)
        for (int k = 0; k < 5; ++k)
            _stook(g, {-3.8f + 1.3f * float(k), 0.1f, 2.0f - 0.45f * float(k % 2)});
    if (s >= 2) _cart(g, {3.6f, 0, -0.1f}, PI / 2, "hay");
}

void TownBuilder::_orchard(Geo& g, int t, int s, std::uint32_t seed) {
    // Six trees at the lowest tier and twelve above it. Both counts must stay at 2 or more,
    // because the positions below divide by cols - 1 and rows - 1.
    const int cols = t <= 1 ? 3 : 4, rows = t <= 1 ? 2 : 3;
    float lx = -3.2f;
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < rows; ++j) {
            // One of five offsets from -0.24 to 0.24. With seed 0, the tree at i = 1, j = 1 gets 4
            // * 0.12 - 0.24 = 0.24. The same seed gives the same orchard each time.
            const float shift = float((seed + 3u * std::uint32_t(i) + std::uint32_t(j)) % 5) * 0.12f - 0.24f;
            const V p(-3.2f + 6.4f * float(i) / float(cols - 1) + shift, 0,
                      -3.0f + 6.0f * float(j) / float(rows - 1));
            // Remembers where the front left tree really stands after its shift, so the ladder
            // below can lean against it.
            if (i == 0 && j == rows - 1) lx = p.x();
            g.cylinder("wood_d", p, 0.14f, 0.1f, 1.2f, 6, "-");
            g.sphere("foliage", p + V(0, 1.8f, 0), {1.0f, 0.85f, 1.0f}, 8, 5);
            for (int k = 0; k < 4; ++k) {
                const float a = 1.7f * float(k) + float(i + j);
                g.sphere("apple",
                         p + V(0.8f * std::cos(a), 1.6f + 0.3f * std::sin(2 * a), 0.8f * std::sin(a)),
                         {0.1f, 0.1f, 0.1f}, 5, 3);
            }
        }
    _barrel(g, {3.8f, 0, 3.8f});
    _crate(g, {3.0f, 0, 3.9f}, 0.55f);
    if (t >= 3) _fence_rect(g, 9, 9, {}, true);
    if (s >= 1) _skeps(g, {-0.2f, 0, 4.3f}, 3);
    if (s >= 2) {
        // The foot stands 1.2 to the left of the trunk and the top 0.45 from it at height 2.3,
        // within the foliage, which spans 0.95 to 2.65.
        _ladder(g, {lx - 1.2f, 0, 3.3f}, {lx - 0.45f, 2.3f, 3.1f});
        g.cylinder("wood_l", {1.6f, 0, 4.2f}, 0.32f, 0.4f, 0.4f, 8, "apple");
    }
}

void TownBuilder::_dairy(Geo& g, int t, int s, std::uint32_t, TownModel& res, const QMatrix4x4& xf) {
    _house_body(g, {-2.0f, 0, -2.4f}, 4.6f, 3.6f, 2.6f, "wood", "thatch_d", 2.0f, false, false);
    // The house front is at z = -2.4 + 1.8 = -0.6. The panel reaches 0.07 beyond it, so the two
    // faces do not share a plane and flicker. Other doorways and windows here use the same small
    // offset.
    g.box("dark", {-2.0f, 0, -0.58f}, {1.6f, 1.8f, 0.1f}, "-");
    _fence_rect(g, 8.8f, 4.6f, {0, 0, 2.2f}, false);
    g.box("wood_l", {2.8f, 0, -2.8f}, {1.6f, 0.6f, 0.6f});
    // One cow more than the tier, in two staggered rows and with differing turns. Five cows reach
    // x = 3.4, still inside the fence at 4.4; more would need a tighter step.
    for (int k = 0; k < 1 + t; ++k)
        add_static(res, TownBeasts::cow(), xf, {-3.0f + 1.6f * float(k), 0, 1.6f + 1.2f * float(k % 2)},
                   0.6f * float(k) - 0.3f);
    if (s >= 1)
        for (V p : {V(1.0f, 0, -1.3f), V(1.6f, 0, -1.6f), V(1.2f, 0, -2.1f)})
            _churn(g, p);
    if (s >= 2) {
        _lean_to(g, {3.65f, 0, 3.7f}, 1.2f, 1.1f, 1.5f);
        g.box("wood_d", {3.65f, 0, 3.7f}, {1.1f, 0.3f, 0.95f});
        g.box("hay", {3.65f, 0.3f, 3.7f}, {1.0f, 0.7f, 0.85f});
    }
}

void TownBuilder::_hunter(Geo& g, int t, int s) {
    _house_body(g, {-1.0f, 0, -0.6f}, 4.0f, 3.4f, 2.3f, "wood_d", "thatch_d", 2.0f, true, true);
    g.box("wood_l", {-1.0f, 2.0f, 1.15f}, {0.9f, 0.06f, 0.06f});
    for (float x : {2.6f, 4.0f})
        g.box("wood", {x, 0, 1.6f}, {0.1f, 1.8f, 0.1f});
    g.box("wood", {3.3f, 1.75f, 1.6f}, {1.6f, 0.06f, 0.06f}, "", true);
    // Two hides under the drying bar. Their tops, at 1.7 and 1.65, end just below the bar at 1.75.
    g.box("wood_l", {3.0f, 0.9f, 1.6f}, {0.6f, 0.8f, 0.03f});
    g.box("wood_l", {3.6f, 0.95f, 1.6f}, {0.5f, 0.7f, 0.03f});
    if (t >= 2) _house_body(g, {2.8f, 0, -2.6f}, 2.4f, 2.4f, 2.0f, "wood", "thatch", 1.4f, false, false);
    if (t >= 3) {
        _tree(g, {-3.8f, 0, 3.2f}, 5.0f, 1);
        _tree(g, {-2.4f, 0, 3.8f}, 4.0f, 1);
    }
    if (s >= 1) _campfire(g, {0.6f, 0, 3.3f});
    if (s >= 2) _game_pole(g, {3.6f, 0, 4.5f});
}

void TownBuilder::_woodcutter(Geo& g, int t, int s) {
    _house_body(g, {-1.8f, 0, -1.8f}, 3.6f, 3.0f, 2.2f, "wood", "thatch", 1.8f, false, true);
    // Piles stand two to a row. With t = 2 there are three, at x 1.6 and 3.2 in the first row and
    // x 1.6 in the second.
    for (int k = 0; k < 1 + t; ++k) {
        const V base(1.6f + 1.6f * float(k % 2), 0, -0.6f + 1.6f * float(k / 2));
        // Six logs in layers of three, two and one. Subtracting (2 - j) / 2 centres a layer:
        // offsets -1, 0, 1, then -0.5 and 0.5, then 0. The rise of 0.36 lets a log settle into the
        // groove between two below.
        for (int j = 0; j < 3; ++j)
            for (int m = 0; m < 3 - j; ++m)
                cyl_axis(g, "wood_l",
                         base + V(0.42f * (float(m) - float(2 - j) / 2), 0.21f + 0.36f * float(j), 0), 0.2f,
                         1.6f, V(0, 0, 1), 7, "wood_d");
    }
    for (int k = 0; k < t + 1; ++k)
        g.cylinder("wood", {-3.5f + 1.3f * float(k), 0, 3.0f}, 0.32f, 0.3f, 0.4f, 7, "wood_l");
    // The axe head rests at 0.4, the top of the first stump, so it has to follow that stump if the
    // row moves.
    g.box("iron", {-3.5f, 0.4f, 3.0f}, {0.05f, 0.3f, 0.25f});
    _tree(g, {3.8f, 0, -3.6f}, 5.5f, 1);
    if (s >= 1) _sawhorse(g, {-2.0f, 0, 1.3f});
    if (s >= 2) _planks(g, {-0.2f, 0, 4.4f}, 0, 7);
}

void TownBuilder::_quarry(Geo& g, int t, int s) {
    // Each block is 1.0 lower and 1.4 narrower than the one behind it. Being 2.2 deep and set 1.1
    // apart, they overlap by half and show as a stepped rock face.
    const V sizes[] = {V(7.5f, 3.4f, 2.2f), V(6.1f, 2.4f, 2.2f), V(4.7f, 1.4f, 2.2f)};
    for (int k = 0; k < 3; ++k)
        g.box("rock", {-1.0f, 0, -3.2f + 1.1f * float(k)}, sizes[k]);
    g.box("rock_d", {-4.2f, 0, -2.0f}, {1.6f, 2.4f, 3.0f});
    // Cut blocks fill three to a row, two rows to a layer. With t = 3 there are eight: six on the
    // ground and two on top at 0.6, the height of a block.
    for (int k = 0; k < 2 + 2 * t; ++k)
        g.box("stone_l", {1.0f + 1.1f * float(k % 3), 0.6f * float(k / 6), 2.0f + 1.2f * float((k / 3) % 2)},
              {1.0f, 0.6f, 0.7f});
    if (t >= 2) {
        g.box("wood", {3.6f, 0, 0}, {0.2f, 4.0f, 0.2f});
        g.box("wood", {2.6f, 3.8f, 0}, {2.4f, 0.14f, 0.14f}, "", true);
        // The rope runs from the arm's underside at 3.8 down to 2.0, which is the top of the
        // hanging block.
        g.box("rope", {1.5f, 2.0f, 0}, {0.04f, 1.8f, 0.04f});
        g.box("stone_l", {1.5f, 1.4f, 0}, {0.8f, 0.6f, 0.6f});
    }
    if (s >= 1) _cart(g, {-0.2f, 0, 4.3f}, -PI / 2, "stone_l");
    if (s >= 2) {
        _lean_to(g, {-3.4f, 0, 1.1f}, 1.8f, 1.8f, 1.9f);
        g.box("stone_l", {-3.4f, 0, 1.1f}, {0.9f, 0.55f, 0.7f});
        g.box("wood", {-3.4f, 0.55f, 1.1f}, {0.1f, 0.1f, 0.5f});
    }
}

void TownBuilder::_mine(Geo& g, int t, int s) {
    // The hill: only its upper half shows above the ground.
    g.sphere("earth", {-0.5f, 0, -1.6f}, {4.5f, 3.4f, 3.4f}, 10, 6);
    g.box("dark", {-0.5f, 0, 1.2f}, {1.6f, 1.9f, 0.6f}, "-");
    for (float x : {-1.4f, 0.4f})
        g.box("wood", {x, 0, 1.6f}, {0.22f, 2.1f, 0.22f});
    g.box("wood", {-0.5f, 2.0f, 1.6f}, {2.2f, 0.24f, 0.26f}, "", true);
    // The rails run from z = 1.4 out to 5.4 and carry the wagons, so both wagons keep the rails'
    // middle at x = -0.5.
    for (float x : {-0.85f, -0.15f})
        g.box("iron", {x, 0, 3.4f}, {0.06f, 0.06f, 4.0f});
    g.box("wood_d", {-0.5f, 0.25f, 3.6f}, {0.9f, 0.55f, 1.2f}, "", true);
    g.sphere("ore", {-0.5f, 0.85f, 3.6f}, {0.4f, 0.2f, 0.5f}, 7, 4);
    g.sphere("ore", {2.8f, 0, 2.8f}, {1.2f, 0.8f, 1.0f}, 8, 4);
    if (t >= 3) _house_body(g, {3.2f, 0, -2.8f}, 2.6f, 2.4f, 2.0f, "wood_d", "slate", 1.4f, false, false);
    if (s >= 1) {
        // Pit props, three below and two above. The upper pair is shifted by 0.18, half the
        // spacing, to lie in the grooves.
        for (int k = 0; k < 5; ++k)
            cyl_axis(g, "wood",
                     {-4.1f + 0.36f * float(k % 3) + 0.18f * float(k / 3), 0.17f + 0.3f * float(k / 3), 3.1f},
                     0.16f, 2.2f, V(0, 0, 1), 7, "wood_l");
        g.box("iron", {-0.5f, 1.72f, 1.78f}, {0.04f, 0.3f, 0.04f});
        // The lantern's top at 1.74 meets the hook, which hangs from 2.02 down to 1.72.
        g.box("glow", {-0.5f, 1.5f, 1.78f}, {0.2f, 0.24f, 0.2f});
    }
    if (s >= 2) {
        // Ends at z = 2.75, and the wagon in front begins at 3.0, so the two stand apart on the
        // same rails.
        g.box("wood_d", {-0.5f, 0.25f, 2.2f}, {0.9f, 0.55f, 1.1f}, "", true);
        g.sphere("ore", {-0.5f, 0.85f, 2.2f}, {0.4f, 0.22f, 0.48f}, 7, 4);
        g.sphere("ore", {3.7f, 0, 4.5f}, {0.95f, 0.6f, 0.8f}, 8, 4);
    }
}

void TownBuilder::_charcoal(Geo& g, int t, int s, TownModel& res, const QMatrix4x4& xf) {
    // Mounds fill a grid of two by two, which is why the count stops at 4.
    for (int k = 0; k < std::min(1 + t, 4); ++k) {
        const V p(-2.4f + 4.0f * float(k % 2), 0, -2.0f + 3.8f * float(k / 2));
        g.sphere("earth", p, {1.6f, 1.3f, 1.6f}, 9, 5);
        // The smoke starts at the mound's top, 1.3 up. It is stored with the town model rather
        // than in g, so its place is carried through xf first.
        res.fx.push_back({xf.map(p + V(0, 1.3f, 0)), "smoke"});
    }
    g.box("wood_l", {3.6f, 0, 3.0f}, {1.4f, 0.4f, 1.0f});
    g.box("wood_l", {3.6f, 0.45f, 3.0f}, {1.4f, 0.4f, 1.0f});
    if (s >= 1) _sacks(g, {3.7f, 0, 0.0f}, 5, "coal");
    if (s >= 2) {
        g.cone("thatch_d", {4.0f, 0, -4.0f}, 1.15f, 2.1f, 9);
        g.box("dark", {4.0f, 0, -3.02f}, {0.6f, 0.95f, 0.12f}, "-");
    }
}

void TownBuilder::_storehouse(Geo& g, int t, int s) {
    const float w = 6.0f + 0.5f * float(t), H = 3.2f + 0.3f * float(t);
    g.box("wood", {0, 0, -0.4f}, {w, H, 5.6f}, "-");
    g.gable_roof(t <= 1 ? "thatch" : "tiles_b", {0, H, -0.4f}, w, 5.6f, 2.4f, 0.45f, "wood");
    g.box("dark", {0, 0, 2.42f}, {2.2f, 2.3f, 0.1f}, "-");
    g.box("wood_d", {0, 2.3f, 2.5f}, {2.6f, 0.2f, 0.25f});
    // Crates stand 0.85 apart in a row that gains one per tier; the upper row added below has one
    // fewer.
    for (int k = 0; k < 2 + t; ++k)
        _crate(g, {-3.6f + 0.85f * float(k), 0, 4.2f}, 0.7f);
    for (int k = 0; k < t; ++k)
        _barrel(g, {3.3f + 0.8f * float(k % 2), 0, 3.2f + 0.8f * float(k / 2)});
    if (s >= 1) {
        g.box("wood_d", {0, H + 1.0f, 2.9f}, {0.16f, 0.16f, 1.5f}, "", true);
        // The rope's upper end, at H + 1.0, touches the underside of the hoist beam. All three
        // hoist parts hang on H, so they rise with the wall.
        g.box("rope", {0, H - 0.3f, 3.5f}, {0.03f, 1.3f, 0.03f});
        g.sphere("rope", {0, H - 0.5f, 3.5f}, {0.3f, 0.34f, 0.26f}, 7, 4);
    }
    if (s >= 2)
        for (int k = 0; k < 1 + t; ++k)
            _crate(g, {-3.2f + 0.85f * float(k), 0.7f, 4.2f}, 0.6f);
}

// Built in its own frame: _push moves g to c and yaw and gives back the former transform, which
// must be restored at the end, or whatever is drawn next would be placed relative to the stall.
void TownBuilder::_stall(Geo& g, QVector3D c, float yaw) {
    const QMatrix4x4 prev = _push(g, c, yaw);
    g.box("wood_l", {0, 0, 0}, {2.0f, 0.9f, 1.0f});
    for (float x : {-0.95f, 0.95f}) {
        g.box("wood", {x, 0, 0.45f}, {0.1f, 2.2f, 0.1f});
        g.box("wood", {x, 0, -0.45f}, {0.1f, 2.4f, 0.1f});
    }
    g.box("team", {0, 2.2f, 0}, {2.2f, 0.06f, 1.3f}, "", true);
    _crate(g, {-0.5f, 0.9f, 0}, 0.35f);
    g.sphere("apple", {0.4f, 1.0f, 0}, {0.3f, 0.12f, 0.25f}, 7, 4);
    g.xf = prev;
}

void TownBuilder::_market(Geo& g, int t, int s) {
    g.cylinder("stone", {0, 0, 0}, 0.9f, 0.9f, 0.9f, 12, "dark");
    for (float x : {-0.8f, 0.8f})
        g.box("wood", {x, 0, 0}, {0.12f, 2.0f, 0.12f});
    g.gable_roof("tiles", {0, 2.0f, 0}, 1.8f, 1.4f, 0.7f, 0.15f);
    // The stalls share a full circle of radius 3.3 round the well, turned along with their angle.
    // With t = 4 there are six, 3.3 from centre to centre, against an awning width of 2.2.
    const int n = 2 + t;
    for (int k = 0; k < n; ++k) {
        const float a = TAU * float(k) / float(n) + 0.4f;
        _stall(g, {3.3f * std::cos(a), 0, 3.3f * std::sin(a)}, -a + PI / 2);
    }
    if (s >= 1) {
        _banner(g, {-4.4f, 0, 4.4f}, 4.4f);
        _banner(g, {4.0f, 0, 4.4f}, 4.4f);
    }
    if (s >= 2) {
        _barrel(g, {1.6f, 0, 0.9f});
        _crate(g, {-1.5f, 0, 1.0f}, 0.6f);
        _sacks(g, {-0.2f, 0, 1.7f}, 3);
    }
}

void TownBuilder::_church(Geo& g, int t, int s) {
    // The nave's size drives nearly everything below, so parts are placed from W, H and L and not
    // by fixed numbers. With t = 2 it is 9 long, 5 wide and 4.8 high.
    const float ft = float(t), L = 7.0f + ft, W = 4.2f + 0.4f * ft, H = 3.6f + 0.6f * ft;
    g.box("stone_l", {0, 0, -0.6f}, {W, H, L}, "-");
    g.gable_roof(t <= 1 ? "thatch" : "slate", {0, H, -0.6f}, W, L, 2.6f + 0.3f * ft, 0.3f, "stone_l");
    for (int k = 0; k < 3; ++k)
        for (float x : {-(W / 2 + 0.01f), W / 2 + 0.01f})
            g.box("dark", {x, 0.35f * H, -0.6f - L / 2 + (float(k) + 0.5f) * L / 3}, {0.08f, 1.4f, 0.5f},
                  "-");
    _door(g, {0, 0, -0.6f + L / 2}, 1.1f, 2.2f);
    // The lowest tier has only a small bell gable over the front; from tier 2 a tower rises behind
    // the nave instead.
    if (t <= 1) {
        g.box("stone_l", {0, H + 1.6f, -0.6f + L / 2 - 0.3f}, {0.9f, 1.4f, 0.5f});
        g.box("dark", {0, H + 2.0f, -0.6f + L / 2 - 0.04f}, {0.4f, 0.6f, 0.1f}, "-");
    } else {
        // The tower is 2.8 deep and centred 1.2 behind the back wall, so it runs 0.2 into the nave
        // and leaves no gap. With t = 2 it is 4.8 + 4 + 3 = 11.8 high.
        const float th = H + 4.0f + 1.5f * ft, tz = -0.6f - L / 2 - 1.2f;
        g.box("stone", {0, 0, tz}, {2.8f, th, 2.8f}, "-");
        g.box("dark", {0, th - 1.8f, tz + 1.41f}, {0.6f, 1.0f, 0.1f}, "-");
        if (t >= 3) g.crenels("stone", {-1.4f, th, tz + 1.3f}, {1.4f, th, tz + 1.3f}, 0.3f, 0.5f, 0.45f);
        g.pyramid("slate", {0, th, tz}, 2.6f, 2.6f, 4.5f + ft);
        // Starts at the spire's tip, th + 4.5 + ft, so the cross must change together with the
        // height of the pyramid above.
        g.box("gold", {0, th + 4.5f + ft, tz}, {0.08f, 0.9f, 0.08f});
        g.box("gold", {0, th + 5.0f + ft, tz}, {0.5f, 0.08f, 0.08f}, "", true);
    }
    if (t >= 4) {
        // A side building 3.2 wide whose centre lies 1.6 out from the nave wall, so that their
        // sides meet. At tier 4 it ends at z = 2.15, clear of the stone cross at 3.4.
        g.box("stone_l", {-W / 2 - 1.6f, 0, -0.6f}, {3.2f, 0.7f * H, L / 2}, "-");
        g.hip_roof("slate", {-W / 2 - 1.6f, 0.7f * H, -0.6f}, 3.2f, L / 2, 1.4f, 0.2f);
    }
    if (s >= 1)
        for (int k = 0; k < 4; ++k)
            _gravestone(g, {W / 2 + 1.3f + 0.9f * float(k % 2), 0, -2.6f + 1.5f * float(k)}, k);
    if (s >= 2) _stone_cross(g, {-W / 2 - 1.4f, 0, 3.4f}, 3.2f);
}

void TownBuilder::_inn(Geo& g, int t, int s) {
    const float w = 6.0f + 0.5f * float(t);
    g.box("stone", {0, 0, -0.5f}, {w, 2.8f, 5.0f}, "-");
    // The upper floor overhangs: its front is at z = 2.45 and the ground floor's at 2.0. That is
    // why the windows lie at 2.46 upstairs and 2.01 below.
    g.box("plaster", {0, 2.8f, -0.3f}, {w + 0.5f, 2.4f, 5.5f}, "-", true);
    g.gable_roof(t <= 1 ? "thatch" : "tiles", {0, 5.2f, -0.3f}, w + 0.5f, 5.5f, 2.6f, 0.4f, "plaster");
    _door(g, {-1.0f, 0, 2.0f}, 1.0f, 1.9f);
    _window(g, {1.2f, 1.2f, 2.01f});
    _window(g, {-1.5f, 3.9f, 2.46f});
    _window(g, {1.5f, 3.9f, 2.46f});
    // Tied to w, so the chimney moves outwards as the inn widens and keeps its place on the roof
    // slope.
    g.box("stone_d", {0.3f * w, 5.2f, -1.6f}, {0.8f, 3.2f, 0.8f});
    g.box("wood_d", {-2.6f, 2.6f, 2.4f}, {0.08f, 0.08f, 1.0f}, "", true);
    g.box("team", {-2.6f, 1.95f, 2.85f}, {0.06f, 0.8f, 0.7f}, "", true);
    g.box("wood", {2.4f, 0, 3.4f}, {1.8f, 0.75f, 0.7f});
    g.box("wood_d", {2.4f, 0, 2.8f}, {1.8f, 0.42f, 0.3f});
    _barrel(g, {-3.6f, 0, 3.4f});
    _barrel(g, {-3.0f, 0, 3.8f});
    if (t >= 3)
        _house_body(g, {3.4f, 0, -3.4f}, 2.6f, 2.4f, 2.4f, "plaster_y", "tiles_b", 1.6f, false, false);
    if (s >= 1) {
        _trough(g, {0.2f, 0, 4.3f});
        for (float x : {-0.6f, 1.0f})
            g.box("wood_d", {x, 0, 3.7f}, {0.1f, 1.0f, 0.1f});
        g.box("wood", {0.2f, 0.95f, 3.7f}, {1.9f, 0.09f, 0.09f}, "", true);
    }
    if (s >= 2) _awning(g, {2.4f, 0, 3.15f}, 2.6f, 1.9f, 2.3f);
}

// c is the foot of the post. The arms at 1.1 pass through the straw body, which fills 0.6 to 1.3.
void TownBuilder::_dummy(Geo& g, QVector3D c) {
    g.box("wood", c, {0.14f, 1.5f, 0.14f});
    g.box("wood", c + V(0, 1.1f, 0), {1.0f, 0.1f, 0.1f}, "", true);
    g.cylinder("straw", c + V(0, 0.6f, 0), 0.25f, 0.25f, 0.7f, 8);
    g.sphere("straw", c + V(0, 1.6f, 0), {0.2f, 0.22f, 0.2f}, 7, 4);
}

void TownBuilder::_barracks(Geo& g, int t, int s) {
    const float L = 7.0f + 0.8f * float(t), Hb = 3.2f + 0.3f * float(t);
    const std::string wall = t <= 1 ? "wood" : "stone";
    g.box(wall, {0, 0, -1.6f}, {L, Hb, 4.6f}, "-");
    g.gable_roof(t <= 1 ? "thatch_d" : "tiles", {0, Hb, -1.6f}, L, 4.6f, 2.2f, 0.4f, wall);
    _door(g, {0, 0, 0.7f}, 1.2f, 2.0f);
    _window(g, {-2.2f, 1.4f, 0.71f});
    _window(g, {2.2f, 1.4f, 0.71f});
    // The <= gives one dummy more than the tier, so even tier 0 has one.
    for (int k = 0; k <= t; ++k)
        _dummy(g, {-3.2f + 1.8f * float(k), 0, 3.0f});
    g.box("wood_d", {3.4f, 0, 2.4f}, {1.6f, 1.4f, 0.3f});
    for (int k = 0; k < 4; ++k) {
        const float x = 2.85f + 0.38f * float(k);
        g.box("wood_l", {x, 0.1f, 2.6f}, {0.04f, 1.9f, 0.04f});
        // The spear heads begin at 2.0, where the shafts, raised 0.1 from the ground, end.
        g.box("iron", {x, 2.0f, 2.6f}, {0.05f, 0.22f, 0.05f});
    }
    if (t >= 3) g.crenels(wall, {-L / 2, Hb, 0.6f}, {L / 2, Hb, 0.6f}, 0.3f, 0.45f, 0.4f);
    if (s >= 1) _banner(g, {-L / 2 - 0.6f, 0, 1.3f}, 4.6f);
    if (s >= 2)
        for (float x : {-3.1f, -1.25f, 1.25f, 3.1f})
            _wall_shield(g, {x, 2.62f, 0.71f});
}

void TownBuilder::_range(Geo& g, int t, int s) {
    _house_body(g, {-2.6f, 0, -2.6f}, 3.2f, 2.8f, 2.2f, "wood", "thatch", 1.6f, false, false);
    for (int k = 0; k <= t; ++k) {
        const V p(-3.0f + 2.0f * float(k), 0, 3.4f);
        g.box("wood", p - V(0, 0, 0.2f), {0.1f, 1.3f, 0.1f});
        // Two frames are nested here: the first leans the target back, the second turns its disc
        // upright. prev holds the plot's frame and face the tilted one.
        const QMatrix4x4 prev = push_tilt_x(g, p + V(0, 1.0f, 0), -0.2f);
        // The boss faces +z: the disc's axis points to the front.
        const QMatrix4x4 face = push_q(g, {0, 0, 0}, QQuaternion::fromAxisAndAngle(1, 0, 0, 90));
        g.cylinder("straw", {0, -0.12f, 0}, 0.6f, 0.6f, 0.24f, 14, "target");
        g.cylinder("red", {0, 0.12f, 0}, 0.22f, 0.22f, 0.03f, 14);
        g.xf = face;
        // This restore brings back the plot's frame; without it the next target would be placed
        // inside the tilt of this one.
        g.xf = prev;
    }
    _fence(g, {-4.2f, 0, 4.2f}, {4.2f, 0, 4.2f});
    g.box("straw", {2.8f, 0, -2.4f}, {1.6f, 0.9f, 1.0f});
    if (s >= 1) _rack(g, {1.0f, 0, -2.6f}, 5, 0, true);
    if (s >= 2)
        for (float x : {-2.0f, 0.0f}) {
            const V b(x, 0, -0.2f);
            _barrel(g, b);
            for (int k = 0; k < 5; ++k) {
                // Steps of 1.3 rad spread five arrows over 5.2 rad, most of a circle, inside the
                // barrel's mouth.
                const float a = 1.3f * float(k);
                const V p = b + V(0.14f * std::cos(a), 0, 0.14f * std::sin(a));
                g.box("wood_l", p + V(0, 0.85f, 0), {0.03f, 0.55f, 0.03f});
                g.box("red", p + V(0, 1.32f, 0), {0.07f, 0.14f, 0.07f});
            }
        }
}

void TownBuilder::_stables(Geo& g, int t, int s, TownModel& res, const QMatrix4x4& xf) {
    static const char* coats[] = {"bay", "grey", "black", "white"};
    const float L = 7.0f + 0.6f * float(t);
    g.box("wood", {0, 0, -2.4f}, {L, 2.8f, 3.4f}, "-");
    g.gable_roof(t <= 2 ? "thatch_d" : "tiles_b", {0, 2.8f, -2.4f}, L, 3.4f, 1.8f, 0.4f, "wood");
    // Rounding down keeps the last opening within the wall: with t = 2, 8.2 / 1.6 gives 5 openings
    // that take up 8.0.
    for (int k = 0; k < int(L / 1.6f); ++k)
        g.box("dark", {-L / 2 + 0.8f + 1.6f * float(k), 0.9f, -0.69f}, {1.0f, 1.0f, 0.1f}, "-");
    _fence_rect(g, 8.6f, 4.0f, {0, 0, 2.4f}, false);
    g.box("hay", {3.4f, 0, -0.2f}, {1.0f, 0.8f, 0.8f});
    // The cap of 4 is also the length of coats, so more horses need more coats, or the index runs
    // past the array.
    for (int k = 0; k < std::min(1 + t, 4); ++k)
        add_static(res, TownBeasts::horse(coats[k]), xf,
                   {-2.6f + 1.8f * float(k), 0, 2.2f + 0.5f * float(k % 2)}, PI / 2 + 0.4f * float(k));
    if (s >= 1) _trough(g, {-3.3f, 0, 3.9f});
    if (s >= 2) {
        for (float x : {3.0f, 4.1f})
            g.box("wood_d", {x, 0, 1.0f}, {0.1f, 1.05f, 0.1f});
        g.box("wood", {3.55f, 1.0f, 1.0f}, {1.4f, 0.1f, 0.1f}, "", true);
        for (float x : {3.25f, 3.85f}) {
            g.box("wood_d", {x, 1.02f, 1.0f}, {0.36f, 0.2f, 0.5f}, "", true);
            g.box("ore", {x, 1.2f, 1.0f}, {0.3f, 0.07f, 0.36f});
        }
    }
}

void TownBuilder::_workshop(Geo& g, int t, int s) {
    const std::string roof = t <= 2 ? "thatch_d" : "tiles_b";
    for (float x : {-3.2f, 0.0f, 3.2f})
        for (float z : {-3.0f, 0.0f})
            g.box("wood", {x, 0, z}, {0.24f, 3.2f, 0.24f});
    // Where other buildings pass their wall material last, this open shed on posts has no walls
    // and gives the roof's own.
    g.gable_roof(roof, {0, 3.2f, -1.5f}, 6.8f, 3.6f, 1.6f, 0.4f, roof);
    g.box("wood_l", {-1.0f, 0, 2.4f}, {2.6f, 0.3f, 1.6f});
    g.box("wood_l", {-1.0f, 0.3f, 2.4f}, {0.18f, 2.6f, 0.18f});
    g.box("wood", {-1.0f, 2.8f, 2.4f}, {0.2f, 0.2f, 1.8f}, "", true);
    for (float x : {-2.6f, 0.6f})
        cyl_axis(g, "wood_d", {x, 0.4f, 2.4f}, 0.4f, 0.12f, V(1, 0, 0), 10);
    // Boards 0.26 thick are laid 0.3 apart, which leaves a thin gap between the layers.
    for (int k = 0; k <= t; ++k)
        g.box("wood_l", {2.4f, 0.3f * float(k), 2.2f}, {2.4f, 0.26f, 0.4f});
    if (s >= 1) {
        g.box("wood", {-1.6f, 0.75f, -1.9f}, {2.6f, 0.1f, 0.9f}, "", true);
        for (float x : {-2.7f, -0.5f})
            g.box("wood_d", {x, 0, -1.9f}, {0.12f, 0.75f, 0.8f});
        g.cylinder("rope", {-2.2f, 0.85f, -1.9f}, 0.3f, 0.3f, 0.22f, 10);
        g.box("iron", {-1.2f, 0.85f, -1.9f}, {0.5f, 0.07f, 0.12f});
        _wheel(g, {1.6f, 0.6f, -2.6f}, 0.6f);
        // The two legs meet at height 5.0 over z = -1.5. From there the rope falls to 2.2, the
        // iron hook fills 2.2 to 2.0, and the log hangs below it.
        for (float z : {-3.0f, 0.0f})
            beam(g, "wood", {4.4f, 0, z}, {4.4f, 5.0f, -1.5f}, 0.16f);
        g.box("rope", {4.4f, 2.2f, -1.5f}, {0.04f, 2.8f, 0.04f});
        g.box("iron", {4.4f, 2.0f, -1.5f}, {0.14f, 0.2f, 0.14f});
        cyl_axis(g, "wood_l", {4.4f, 1.7f, -1.5f}, 0.24f, 2.0f, V(0, 0, 1), 8, "wood_d");
    }
    if (s >= 2) {
        _mantlet(g, {0.0f, 0, 4.7f});
        // Three stones in a row and one above. For k = 3 the first term is 0 and the second 0.42,
        // which puts it over the middle stone.
        for (int k = 0; k < 4; ++k)
            g.sphere("stone",
                     {3.3f + 0.42f * float(k % 3) + 0.42f * float(k / 3), 0.2f + 0.34f * float(k / 3), 4.2f},
                     {0.21f, 0.21f, 0.21f}, 7, 4);
    }
}

void TownBuilder::_smithy(Geo& g, int t, int s, TownModel& res, const QMatrix4x4& xf) {
    const float ft = float(t), H = 3.0f + 0.2f * ft;
    g.box("stone_d", {-0.8f, 0, -1.4f}, {5.6f, H, 4.0f}, "-");
    g.gable_roof(t <= 1 ? "thatch_d" : "slate", {-0.8f, H, -1.4f}, 5.6f, 4.0f, 1.8f, 0.35f, "stone_d");
    g.box("stone", {1.4f, 0, -2.4f}, {1.2f, 6.0f + 0.4f * ft, 1.2f});
    // 0.2 above the chimney's top. Both heights grow by 0.4 per tier, so a change to one must be
    // made to the other.
    res.fx.push_back({xf.map(V(1.4f, 6.2f + 0.4f * ft, -2.4f)), "smoke"});
    g.box("dark", {-0.8f, 0, 0.61f}, {2.2f, 2.0f, 0.1f}, "-");
    // Its front lies at 0.67 and the dark opening's at 0.66, so the fire shows before the opening
    // and is not hidden in it.
    g.box("glow", {-0.8f, 0.3f, 0.55f + 0.08f}, {1.2f, 0.4f, 0.08f}, "-");
    g.box("iron", {0.4f, 0, 2.2f}, {0.5f, 0.5f, 0.3f});
    g.box("iron", {0.4f, 0.5f, 2.2f}, {0.8f, 0.2f, 0.35f}, "", true);
    g.box("wood", {-2.6f, 0, 2.4f}, {0.1f, 1.6f, 0.1f});
    g.box("iron", {-2.6f, 1.0f, 2.4f}, {0.5f, 0.6f, 0.3f}, "", true);
    g.sphere("iron", {-2.6f, 1.8f, 2.4f}, {0.18f, 0.2f, 0.18f}, 7, 4);
    _barrel(g, {2.8f, 0, 2.6f});
    if (s >= 1) _grindstone(g, {-1.1f, 0, 3.6f});
    if (s >= 2) {
        _rack(g, {3.5f, 0, 0.6f}, 4);
        _wall_shield(g, {3.5f, 0.75f, 0.75f});
    }
}

void TownBuilder::_harbour(Geo& g, int t, int s) {
    // The plot's front (+z) is the water's edge: a quay along it, a jetty out over the water on
    // its piles, a boat moored at the jetty, and the harbour's shed and gear on the land behind.
    const float L = 4.0f + float(t), edge = 4.3f;
    const bool stone = t >= 2;
    g.box(stone ? "stone" : "wood_d", {0, -0.9f, edge - 0.5f}, {9.2f, 1.25f, 1.2f},
          stone ? "stone_d" : "wood_l");
    // The mooring posts start at 0.35, the quay's top, since the quay is 1.25 high and begins at
    // -0.9.
    for (float x : {-3.6f, 3.6f})
        g.cylinder("wood_d", {x, 0.35f, edge - 0.3f}, 0.16f, 0.14f, 0.45f, 8, "wood_d");
    g.box("wood_l", {0, 0.2f, edge + L / 2}, {1.6f, 0.12f, L}, "", true);
    // A pair of piles for each unit of length, with min holding the last pair at the deck's end.
    // With L = 5, k = 5 gives 0.3 + 4.7 = 5.0 past the edge; without it the pair would stand
    // beyond the planks.
    for (int k = 0; k <= int(L); ++k)
        for (float x : {-0.7f, 0.7f})
            g.box("wood_d", {x, -1.0f, edge + 0.3f + std::min(float(k), L - 0.3f)}, {0.16f, 1.3f, 0.16f},
                  "-");
    // The moored boat, its thwart and oars.
    g.box("wood_d", {2.1f, -0.25f, edge + L / 2}, {1.3f, 0.45f, 3.4f}, "wood");
    g.box("wood_l", {2.1f, 0.1f, edge + L / 2}, {1.2f, 0.06f, 0.22f});
    g.box("wood", {2.1f, 0.16f, edge + L / 2 + 0.4f}, {0.08f, 0.05f, 2.6f});
    _house_body(g, {1.8f, 0, -2.4f}, 3.6f, 2.6f, 2.2f, "wood", stone ? "tiles_b" : "thatch", 1.6f, false,
                true);
    for (int k = 0; k < t; ++k)
        _barrel(g, {-3.6f, 0, -3.2f + 0.8f * float(k)});
    _crate(g, {-2.6f, 0, 2.6f}, 0.6f);
    if (s >= 1) _net_rack(g, {-1.8f, 0, -2.4f});
    if (s >= 2) {
        // A second boat drawn up on the quay's end for mending, and a crate waiting to be shipped.
        g.box("wood_d", {-3.4f, 0, 1.4f}, {1.1f, 0.42f, 2.6f}, "wood");
        // The quay's top is at 0.35, so the crate stands on it, sunk by 0.02 to leave no gap.
        _crate(g, {-1.9f, 0.33f, edge - 0.4f}, 0.5f);
    }
}

// Despite its name, top is the foot of the pole, the point it stands on; h is the pole's height.
// The cloth begins at the pole's side, 0.05 out, and hangs from h - 0.1 to h - 1.0, so h should be
// more than 1.
void TownBuilder::_flag(Geo& g, QVector3D top, float h) {
    g.box("wood_d", top, {0.1f, h, 0.1f});
    g.box("flag", top + V(0.75f, h - 1.0f, 0), {1.4f, 0.9f, 0.04f}, "", true);
}

} // namespace zz
