// What a figure holds and wears over its body: weapons and tools, the bow with its string and
// arrow, spare javelins, and the extras from mantles to the child's larger head.
#include <cmath>

#include "three/figures.h"

namespace zz {

namespace {

constexpr float TAU = 6.28318530718f;

// Takes the angle in radians, as the rest of the geometry here does, and turns it into the degrees
// Qt expects.
QMatrix4x4 rot(float rad, float x, float y, float z) {
    QMatrix4x4 m;
    m.rotate(rad * 57.2957795f, x, y, z);
    return m;
}

// How far clothing stands out from the bare body, for _extras to add to its radii so that straps
// and aprons clear what is underneath. The body tests set the value, while a coat adds to it: mail
// under a coat gives 0.008 + 0.012 = 0.020. A body not named here counts as 0.
float body_fat(const Look& L) {
    const std::string b = Figures::str(L, "body", "tunic");
    float f = 0;
    if (b == "gambeson" || b == "brigandine") f = 0.014f;
    if (b == "jack" || b == "robe") f = 0.012f;
    if (b == "mail") f = 0.008f;
    if (b == "plate" || b == "breastplate") f = 0.018f;
    if (!Figures::str(L, "coat").empty()) f += 0.012f;
    return f;
}

} // namespace

// A numeric "style" in the look wins over the weapon and is cut to a whole number; a "style" of
// another type is passed over. The weapon table itself never yields 6, so that value can only come
// from such an entry, and anything unlisted, an empty hand included, is 0.
int Figures::style_of(const Look& L) {
    if (auto it = L.find("style"); it != L.end()) {
        if (auto* d = std::get_if<double>(&it->second)) return int(*d);
    }
    const std::string w = str(L, "weapon");
    for (const char* k : {"spear", "pike", "pitchfork", "staff"})
        if (w == k) return 1;
    for (const char* k :
         {"daneaxe", "sparth", "poleaxe", "halberd", "bill", "claymore", "hoe", "felling_axe", "pick"})
        if (w == k) return 2;
    if (w == "bow" || w == "longbow") return 3;
    if (w == "crossbow" || w == "arbalest") return 4;
    if (w == "javelin") return 5;
    if (w == "lance") return 7;
    return 0;
}

// The only positive values are for the long shafts gripped above the weapon's origin; the others
// lie below it. Read along the y axis used in _weapon, the claymore's -0.2 falls within its grip,
// which runs from -0.28 to 0.07. Moving a haft or grip there means checking the value here.
float Figures::grip_of(const Look& L) {
    const std::string w = str(L, "weapon");
    if (w == "claymore") return -0.2f;
    if (w == "hoe" || w == "felling_axe" || w == "pick") return -0.3f;
    if (w == "spear" || w == "pike" || w == "pitchfork" || w == "staff") return 0.4f;
    return -0.34f;
}

// Runs along y with the hand at 0, so y0 is normally negative. The top is 8 percent thinner than
// the butt.
void Figures::_haft(float y0, float y1, float r, FCol col) {
    tube({0, y0, 0}, {0, y1, 0}, r, r * 0.92f, col, 6, 3);
}

// y is where the blade starts, not where the haft ends. The blade is widest at 36 percent of its
// length: the spear's, from 1.47 with length 0.3, is widest at 1.578 and ends at 1.77. The socket
// reaches 0.07 below y, so callers keep y less than that above the haft's end, or a gap would
// show; the spear's socket starts at 1.40 and its haft ends at 1.42.
void Figures::_leaf(float y, float ln, float wide, FCol col) {
    tube({0, y - 0.07f, 0}, {0, y + 0.02f, 0}, 0.02f, 0.014f, DSTEEL, 6);
    blade({{0, y}, {wide, y + 0.36f * ln}, {0, y + ln}, {-wide, y + 0.36f * ln}}, 0.012f, col);
}

// Models the one weapon named by the look, around a hand at the origin with the weapon pointing up
// y. Blade outlines are given as depth and height, so positive first numbers lie forward. A name
// that matches no branch adds nothing, but the transform is still reset at the end.
void Figures::_weapon(const Look& L, bool) {
    const std::string w = str(L, "weapon");
    if (w.empty()) return;
    at(24);
    xf.setToIdentity();
    // Weapons hang from the hand at -SHX; the bow and the spare javelins use the one at +SHX.
    xf.translate(-SHX, HAND, 0);
    auto hilt = [&](float guard) {
        ball({0, -0.075f, 0}, {0.028f, 0.028f, 0.028f}, BRASS, 6, 4);
        tube({0, -0.06f, 0}, {0, 0.07f, 0}, 0.016f, 0.016f, DLEATHER, 6);
        box({0, 0.08f, 0}, {0.03f, 0.022f, guard}, STEEL);
    };
    if (w == "sword") {
        hilt(0.2f);
        blade({{-0.03f, 0.09f}, {0.03f, 0.09f}, {0.022f, 0.78f}, {0, 0.9f}, {-0.022f, 0.78f}}, 0.014f,
              BRIGHT);
        // The rib is 0.018 thick against the blade's 0.014, so it stands 0.002 proud on either
        // face instead of lying flush and flickering.
        box({0, 0.4f, 0}, {0.018f, 0.56f, 0.016f}, STEEL);
    } else if (w == "falchion") {
        hilt(0.2f);
        blade({{-0.022f, 0.09f},
               {0.025f, 0.09f},
               {0.05f, 0.56f},
               {0.05f, 0.7f},
               {0.012f, 0.8f},
               {-0.022f, 0.7f}},
              0.014f, BRIGHT);
    } else if (w == "seax") {
        hilt(0.07f);
        blade({{-0.016f, 0.09f}, {0.016f, 0.09f}, {0.03f, 0.42f}, {0, 0.56f}, {-0.016f, 0.42f}}, 0.014f,
              BRIGHT);
    } else if (w == "claymore") {
        ball({0, -0.3f, 0}, {0.032f, 0.032f, 0.032f}, STEEL, 6, 4);
        tube({0, -0.28f, 0}, {0, 0.07f, 0}, 0.017f, 0.019f, DLEATHER, 6);
        // The sign flips both the side and the tilt, which keeps the two arms of the guard
        // mirrored.
        for (int s : {1, -1}) {
            box({0, 0.055f, s * 0.09f}, {0.026f, 0.026f, 0.2f}, STEEL, rot(s * 0.45f, 1, 0, 0));
            ball({0, 0.02f, s * 0.185f}, {0.022f, 0.022f, 0.022f}, STEEL, 6, 4);
        }
        blade({{-0.034f, 0.1f}, {0.034f, 0.1f}, {0.026f, 1.0f}, {0, 1.14f}, {-0.026f, 1.0f}}, 0.013f, BRIGHT);
        box({0, 0.45f, 0}, {0.017f, 0.6f, 0.018f}, STEEL);
    } else if (w == "axe") {
        _haft(-0.14f, 0.62f, 0.018f);
        blade({{0.015f, 0.62f},
               {0.015f, 0.52f},
               {0.08f, 0.44f},
               {0.15f, 0.38f},
               {0.175f, 0.5f},
               {0.175f, 0.66f},
               {0.1f, 0.64f}},
              0.016f, BRIGHT);
        box({0, 0.55f, -0.025f}, {0.03f, 0.08f, 0.04f}, DSTEEL);
    } else if (w == "club") {
        tube({0, -0.12f, 0}, {0, 0.62f, 0}, 0.02f, 0.052f, DWOOD, 7, 3);
        const float hs[3] = {0.44f, 0.51f, 0.58f};
        // Studs sit 60 degrees apart at three heights, so opposite ones share a height. The radius
        // follows the club's own taper, 0.02 to 0.052 over a length of 0.74, plus 0.004 to stay on
        // the surface: at height 0.44 it comes to about 0.048. Change the club's tube and this
        // formula must change too.
        for (int k = 0; k < 6; ++k) {
            const float a = TAU * float(k) / 6, y = hs[k % 3],
                        r = 0.02f + 0.032f * (y + 0.12f) / 0.74f + 0.004f;
            box({r * std::cos(a), y, r * std::sin(a)}, {0.022f, 0.022f, 0.022f}, IRON, rot(-a, 0, 1, 0));
        }
    } else if (w == "hammer") {
        _haft(-0.12f, 0.42f, 0.017f);
        box({0, 0.42f, 0}, {0.05f, 0.06f, 0.14f}, IRON);
    } else if (w == "daneaxe" || w == "sparth") {
        const bool dane = w == "daneaxe";
        _haft(-0.5f, dane ? 0.95f : 1.12f, 0.02f, ASH);
        if (dane)
            blade({{0.02f, 0.9f},
                   {0.02f, 0.8f},
                   {0.1f, 0.74f},
                   {0.2f, 0.68f},
                   {0.27f, 0.8f},
                   {0.27f, 0.92f},
                   {0.2f, 1.03f},
                   {0.1f, 0.97f}},
                  0.016f, BRIGHT);
        else
            blade({{0.02f, 1.08f},
                   {0.02f, 0.96f},
                   {0.1f, 0.8f},
                   {0.18f, 0.7f},
                   {0.2f, 0.9f},
                   {0.2f, 1.1f},
                   {0.14f, 1.22f},
                   {0.07f, 1.16f}},
                  0.016f, BRIGHT);
        // The socket spans the root of the blade above it, so its ends differ for the two axes
        // just as the outlines do.
        tube({0, dane ? 0.79f : 0.96f, 0}, {0, dane ? 0.96f : 1.13f, 0}, 0.026f, 0.026f, DSTEEL, 6);
    } else if (w == "felling_axe") {
        _haft(-0.42f, 0.6f, 0.019f, ASH);
        blade({{0.02f, 0.6f}, {0.02f, 0.5f}, {0.17f, 0.46f}, {0.17f, 0.63f}}, 0.02f, STEEL);
        tube({0, 0.44f, 0}, {0, 0.61f, 0}, 0.026f, 0.026f, DSTEEL, 6);
    } else if (w == "poleaxe") {
        _haft(-0.55f, 1.22f, 0.021f, ASH);
        tube({0, 0.82f, 0}, {0, 1.2f, 0}, 0.025f, 0.025f, DSTEEL, 6);
        blade({{0.02f, 1.2f}, {0.02f, 1.08f}, {0.17f, 1.03f}, {0.17f, 1.27f}}, 0.016f, BRIGHT);
        box({0, 1.14f, -0.065f}, {0.05f, 0.06f, 0.09f}, STEEL);
        tube({0, 1.2f, 0}, {0, 1.48f, 0}, 0.022f, 0.003f, BRIGHT, 6);
        disc({0, 0.2f, 0}, {0, 1, 0}, 0.055f, 0.012f, STEEL, 8);
    } else if (w == "halberd") {
        _haft(-0.55f, 1.4f, 0.021f, ASH);
        tube({0, 0.95f, 0}, {0, 1.4f, 0}, 0.025f, 0.025f, DSTEEL, 6);
        blade({{0.02f, 1.45f}, {0.02f, 1.2f}, {0.23f, 1.16f}, {0.2f, 1.33f}, {0.23f, 1.5f}}, 0.016f, BRIGHT);
        blade({{-0.02f, 1.4f}, {-0.02f, 1.27f}, {-0.15f, 1.33f}}, 0.014f, STEEL);
        tube({0, 1.4f, 0}, {0, 1.84f, 0}, 0.022f, 0.003f, BRIGHT, 6);
    } else if (w == "bill") {
        _haft(-0.55f, 1.26f, 0.021f, ASH);
        tube({0, 0.98f, 0}, {0, 1.26f, 0}, 0.025f, 0.025f, DSTEEL, 6);
        blade({{-0.02f, 1.24f}, {0.085f, 1.3f}, {0.085f, 1.6f}, {0.03f, 1.68f}, {-0.02f, 1.68f}}, 0.016f,
              BRIGHT);
        blade({{0.08f, 1.4f}, {0.2f, 1.52f}, {0.23f, 1.6f}, {0.08f, 1.5f}}, 0.014f, BRIGHT);
        tube({0, 1.64f, 0}, {0, 1.92f, 0}, 0.02f, 0.003f, BRIGHT, 6);
        blade({{-0.02f, 1.38f}, {-0.16f, 1.42f}, {-0.02f, 1.46f}}, 0.014f, STEEL);
    } else if (w == "spear") {
        _haft(-0.87f, 1.42f, 0.017f, ASH);
        _leaf(1.47f, 0.3f, 0.036f);
    } else if (w == "staff") {
        _haft(-0.87f, 0.78f, 0.019f, WOODC);
    } else if (w == "pike") {
        _haft(-0.87f, 2.78f, 0.019f, ASH);
        tube({0, 2.5f, 0}, {0, 2.78f, 0}, 0.023f, 0.022f, DSTEEL, 6);
        _leaf(2.83f, 0.24f, 0.028f);
    } else if (w == "lance") {
        // Two pieces meet at the hand with the same radius, 0.026, so the shaft is thickest there
        // and thins towards both ends without a step.
        tube({0, -0.9f, 0}, {0, 0, 0}, 0.022f, 0.026f, ASH, 7, 1);
        tube({0, 0, 0}, {0, 2.25f, 0}, 0.026f, 0.014f, ASH, 7, 2);
        if (flag(L, "vamplate")) tube({0, 0.1f, 0}, {0, 0.2f, 0}, 0.085f, 0.028f, STEEL, 8, 1);
        _leaf(2.3f, 0.2f, 0.026f);
        const FCol pc = paint_of(L, "pennon", t1()), pc2 = paint_of(L, "pennon2", t2());
        blade({{0.02f, 1.98f}, {0.5f, 1.98f}, {0.36f, 2.1f}, {0.5f, 2.22f}, {0.02f, 2.22f}}, 0.006f, pc,
              shade(pc, 0.85f));
        // The stripe is thicker than the pennon, 0.009 against 0.006, so it shows on both sides of
        // the cloth.
        blade({{0.02f, 2.07f}, {0.4f, 2.07f}, {0.4f, 2.13f}, {0.02f, 2.13f}}, 0.009f, pc2);
    } else if (w == "pitchfork") {
        _haft(-0.8f, 0.74f, 0.018f, ASH);
        box({0, 0.75f, 0}, {0.15f, 0.025f, 0.025f}, ASH);
        for (int k = -1; k <= 1; ++k)
            tube({k * 0.06f, 0.75f, 0}, {k * 0.075f, 1.04f, 0.03f}, 0.012f, 0.004f, k ? DSTEEL : IRON, 5);
    } else if (w == "hoe") {
        _haft(-0.42f, 0.7f, 0.018f, ASH);
        box({0, 0.69f, 0.07f}, {0.12f, 0.02f, 0.16f}, IRON, rot(0.5f, 1, 0, 0));
    } else if (w == "pick") {
        _haft(-0.42f, 0.6f, 0.019f);
        tube({0, 0.58f, 0}, {0, 0.52f, 0.24f}, 0.022f, 0.005f, IRON, 6);
        tube({0, 0.58f, 0}, {0, 0.52f, -0.24f}, 0.022f, 0.005f, IRON, 6);
    } else if (w == "torch") {
        _haft(-0.16f, 0.46f, 0.02f, DWOOD);
        tube({0, 0.44f, 0}, {0, 0.58f, 0}, 0.04f, 0.045f, rgb(0.16f, 0.12f, 0.1f), 7, 3);
        tube({0, 0.56f, 0}, {0, 0.86f, 0}, 0.06f, 0.004f, glow(rgb(1.0f, 0.45f, 0.08f)), 7, 1);
        tube({0, 0.57f, 0}, {0, 0.76f, 0}, 0.04f, 0.004f, glow(rgb(1.0f, 0.85f, 0.3f)), 6, 1);
    } else if (w == "javelin") {
        _haft(-0.55f, 0.82f, 0.013f, ASH);
        _leaf(0.86f, 0.18f, 0.02f);
    } else if (w == "crossbow" || w == "arbalest") {
        const bool arb = w == "arbalest";
        box({0, 0.14f, 0}, {0.046f, 0.8f, 0.052f}, arb ? DWOOD : WOODC);
        for (int s : {1, -1})
            tube({0, 0.455f, 0}, {s * 0.34f, 0.415f, 0}, 0.016f, 0.01f, arb ? DSTEEL : WOODC, 6);
        // The string is modelled already spanned, drawn back from the limb tips at 0.415 to 0.22,
        // which is where the bolt's tail starts.
        for (int s : {1, -1})
            tube({s * 0.34f, 0.415f, 0}, {0, 0.22f, 0}, 0.004f, 0.004f, LINEN, 3);
        box({0, 0.58f, 0}, {0.11f, 0.014f, 0.014f}, IRON);
        for (int s : {1, -1})
            box({s * 0.055f, 0.55f, 0}, {0.012f, 0.07f, 0.012f}, IRON);
        box({0, -0.06f, 0.034f}, {0.012f, 0.3f, 0.012f}, IRON);
        // The bolt rests on the stock's face: half the stock's depth, 0.026, plus the bolt's
        // radius, 0.008, gives 0.034.
        tube({0, 0.22f, -0.034f}, {0, 0.56f, -0.034f}, 0.008f, 0.008f, ASH, 5);
        tube({0, 0.56f, -0.034f}, {0, 0.62f, -0.034f}, 0.012f, 0.001f, STEEL, 5);
        if (arb) {
            box({0, -0.2f, 0}, {0.16f, 0.05f, 0.06f}, IRON);
            for (int s : {1, -1})
                tube({s * 0.08f, -0.2f, 0}, {s * 0.1f, -0.2f, 0.08f}, 0.008f, 0.008f, IRON, 4);
        }
    } else if (w == "bow" || w == "longbow") {
        // Clears the main hand's placing, since _bow puts itself in the other hand. A longbow has
        // a half-length of 0.92 against 0.64, and is yew unless the look names a colour.
        xf.setToIdentity();
        const bool lb = w == "longbow";
        _bow(L, lb ? 0.92f : 0.64f, paint_of(L, "bowc", lb ? YEW : WOODC));
    }
    // Besides the one ready to throw, two spares go in the other hand, spread slightly apart by
    // the sign.
    if (w == "javelin") {
        at(25);
        xf.setToIdentity();
        xf.translate(SHX, HAND, 0);
        for (int s : {1, -1}) {
            const QVector3D a(s * 0.02f, -0.5f, s * 0.01f), b(s * 0.035f, 0.8f, s * 0.03f);
            tube(a, b, 0.012f, 0.011f, ASH, 5, 3);
            tube(b, {s * 0.04f, 0.98f, s * 0.034f}, 0.02f, 0.002f, BRIGHT, 5);
        }
    }
    xf.setToIdentity();
}

// Builds stave, string and arrow under three part numbers: 25 for the stave and the string's ends,
// 26 for the string's middle and 27 for the arrow. Keeping them distinct lets the draw move the
// middle and the arrow while the stave stays with the hand.
void Figures::_bow(const Look&, float half, FCol col) {
    at(25);
    xf.setToIdentity();
    xf.translate(SHX, HAND, 0);
    // The stave's curve in eight pieces, four on the coarsest figures.
    const int pieces = coarse >= 3 ? 4 : 8;
    // The stave is a parabola, with the grip at depth 0 and the tips at -0.15. Each piece ends
    // where the next begins, so no joint opens: with eight pieces the first runs from -1 to -0.75
    // of the half-length, at depths -0.15 and about -0.084. Thickness falls from 0.019 at the grip
    // to 0.009 at the tips.
    for (int i = 0; i < pieces; ++i) {
        const float t0 = -1 + 2 * float(i) / float(pieces), t1a = -1 + 2 * float(i + 1) / float(pieces);
        const QVector3D a(0, t0 * half, -0.15f * t0 * t0), b(0, t1a * half, -0.15f * t1a * t1a);
        tube(a, b, 0.019f - 0.01f * std::abs(t0), 0.019f - 0.01f * std::abs(t1a),
             i == pieces - 1 ? shade(col, 1.25f) : col, 5);
    }
    tube({0, -0.07f, 0}, {0, 0.07f, 0}, 0.023f, 0.023f, DLEATHER, 6);
    // Lies at the same depth as the tips, so the string is straight when at rest.
    const QVector3D nock(0, 0.03f, -0.15f);
    for (float s : {1.0f, -1.0f}) {
        const QVector3D tip(0, s * half, -0.15f);
        // Each half of the string is four slim triangles, fanned around its line so that it can be
        // seen from several sides. The point at the tip carries 25 and the two at the nock carry
        // 26, so the number has to be set again before each push; under a single number the string
        // could not bend.
        for (const QVector3D o : {QVector3D(0.0045f, 0, 0), QVector3D(-0.0045f, 0, 0),
                                  QVector3D(0, 0, 0.0045f), QVector3D(0, 0, -0.0045f)}) {
            const QVector3D on = o.normalized();
            at(25);
            _push(tip + o, on, LINEN);
            at(26);
            _push(nock - o, -on, LINEN);
            _push(nock + o, on, LINEN);
        }
    }
    at(27);
    // Shifted sideways so that the arrow passes beside the stave's centre line.
    const QVector3D a0 = nock - QVector3D(0.022f, 0, 0);
    const QVector3D fwd(0, 0, 1);
    tube(a0, a0 + fwd * 0.74f, 0.007f, 0.007f, ASH, 4, 1);
    tube(a0 + fwd * 0.74f, a0 + fwd * 0.82f, 0.014f, 0.001f, BRIGHT, 4);
    for (int k = 0; k < 3; ++k) {
        const float a = 0.5f + float(k) * TAU / 3;
        const QVector3D d(std::cos(a), std::sin(a), 0);
        const QVector3D p = a0 + fwd * 0.02f, q = a0 + fwd * 0.14f, r = a0 + fwd * 0.03f + d * 0.03f;
        // Each feather is added twice with opposite winding, so it shows from both sides.
        tri(p, q, r, WHITE);
        tri(p, r, q, WHITE);
    }
    xf.setToIdentity();
}

// Each extra has its own key and they can be combined freely. The drawing relies on the identity
// transform that _weapon and _bow leave behind, and each group sets its own part number, because
// the previous group may have left another.
void Figures::_extras(const Look& L, bool rider, const std::string&) {
    const float fat = body_fat(L);
    // The two limits are parts of a turn, with 0.25 at the front and 0.75 at the back. From 0.46
    // to 1.04 the cloth covers 0.58 of a turn centred on the back, leaving the front open.
    const StackOpt cloak_arc = [] {
        StackOpt o;
        o.a0 = 0.46f, o.a1 = 1.04f;
        return o;
    }();
    if (has(L, "mantle")) {
        at(16);
        const FCol mc = paint_of(L, "mantle", t1());
        StackOpt o;
        o.paint = [](int, int j, FCol c) { return j == 0 ? shade(c, 0.82f) : c; };
        stack({_r(1.3f, 0.315f + fat, 0.19f + fat, mc, -0.005f),
               _r(1.37f, 0.29f + fat, 0.172f + fat, mc, -0.005f), _r(1.45f, 0.19f + fat, 0.125f + fat, mc),
               _r(1.515f, 0.085f + fat, 0.08f + fat, mc)},
              12, o);
    }
    if (has(L, "collar")) {
        at(16);
        const FCol cc = paint_of(L, "collar", t1());
        stack({_r(1.4f, 0.24f + fat, 0.15f + fat, cc), _r(1.46f, 0.16f + fat, 0.115f + fat, cc),
               _r(1.52f, 0.09f + fat, 0.085f + fat, cc)},
              12);
    }
    if (has(L, "cloak")) {
        at(28);
        const FCol cl = paint_of(L, "cloak", t1());
        const float hem = float(num(L, "cloak_hem", 0.55));
        // Halfway between hem and shoulder: the default hem of 0.55 gives 0.965. Rings must climb,
        // so a trimmed hem has to stay below about 1.17, or its upper edge would pass this height.
        const float mid = (hem + 1.38f) / 2;
        std::vector<Ring> rs;
        if (has(L, "cloak_trim")) {
            const FCol tc = paint_of(L, "cloak_trim", t2());
            rs.push_back(_r(hem, 0.35f, 0.25f, tc, -0.06f));
            rs.push_back(_r(hem + 0.1f, 0.347f, 0.246f, tc, -0.058f));
            // A second ring only 0.002 above the trim's edge makes the colour change sharply
            // there; without it the trim would fade into the cloak all the way up to the middle
            // ring.
            rs.push_back(_r(hem + 0.102f, 0.347f, 0.246f, shade(cl, 0.8f), -0.058f));
        } else {
            rs.push_back(_r(hem, 0.35f, 0.25f, shade(cl, 0.78f), -0.06f));
        }
        rs.push_back(_r(mid, 0.32f, 0.21f, shade(cl, 0.9f), -0.04f));
        rs.push_back(_r(1.38f, 0.28f, 0.168f, cl, -0.012f));
        rs.push_back(_r(1.475f, 0.13f, 0.1f, cl));
        stack(rs, 8, cloak_arc);
        // The collar part goes right round and carries the chest's number rather than the cloak's.
        // It overlaps the top of the hanging cloth, so the join stays covered when the two move
        // differently.
        at(16);
        stack({_r(1.4f, 0.26f, 0.16f, cl, -0.01f), _r(1.48f, 0.12f, 0.1f, cl)}, 12);
        if (flag(L, "cloak_cross")) {
            at(28);
            const QMatrix4x4 t = rot(-0.5f, 0, 1, 0);
            box({0.13f, 1.2f, -0.215f}, {0.03f, 0.16f, 0.01f}, RED, t);
            box({0.13f, 1.22f, -0.215f}, {0.11f, 0.03f, 0.01f}, RED, t);
        }
        at(16);
        ball({0.07f, 1.445f, 0.105f}, {0.024f, 0.024f, 0.016f}, BRASS, 6, 4);
    }
    if (flag(L, "fur")) {
        at(16);
        StackOpt o;
        o.paint = [](int i, int, FCol c) { return i % 2 == 0 ? shade(c, 0.8f) : c; };
        stack({_r(1.3f, 0.33f, 0.2f, FUR), _r(1.37f, 0.3f, 0.18f, FUR), _r(1.45f, 0.2f, 0.13f, FUR),
               _r(1.52f, 0.09f, 0.085f, FUR)},
              12, o);
        at(28);
        stack({_r(0.95f, 0.33f, 0.22f, shade(FUR, 0.75f), -0.05f), _r(1.36f, 0.29f, 0.175f, FUR, -0.012f)}, 8,
              cloak_arc);
    }
    if (has(L, "sash")) {
        const FCol sc = paint_of(L, "sash", t1());
        const float w = float(num(L, "sash_w", 0.07));
        const QVector3D ctr(0, 1.235f, 0);
        const float tilt = 0.86f;
        if (flag(L, "plaid")) {
            at(16);
            // The sash is a ring stack along a leaning axis, 0.86 radians from upright, so that it
            // crosses the chest. Nine rings are spread evenly over the width, from -0.035 to 0.035
            // at the default 0.07, and the colour list reads the same both ways, which gives
            // matching edges.
            const QVector3D ax(std::sin(tilt), std::cos(tilt), 0);
            const FCol dk = shade(sc, 0.7f), c2 = t2();
            const FCol seq[9] = {dk, sc, c2, sc, dk, sc, c2, sc, dk};
            std::vector<Ring> rs;
            for (int k = 0; k < 9; ++k)
                rs.push_back({ctr + ax * (w * (float(k) / 8 - 0.5f)), 0.31f, 0.15f + fat, seq[k]});
            StackOpt o;
            o.axis = ax;
            stack(rs, 12, o);
        } else {
            sling(16, ctr, tilt, 0.31f, 0.15f + fat, w, sc, paint_of(L, "sash2", sc));
        }
    }
    // Made of a skirt below the waist and a bib above it, both limited to a front arc centred on
    // 0.25. The bib starts at 1.02, just under the skirt's top at 1.03, so no gap shows. A rider's
    // skirt gets 0 in place of the swing value.
    auto apron = [&](bool leather) {
        const FCol ac = leather ? LEATHER : LINEN;
        SkirtOpt o;
        o.sides = 4;
        o.a0 = leather ? 0.1f : 0.13f;
        o.a1 = leather ? 0.4f : 0.37f;
        if (leather)
            skirt(1.03f, 0.5f, {0.172f + fat, 0.124f + fat}, {0.21f, 0.165f}, ac, rider ? 0.0f : 0.8f, o);
        else
            skirt(1.03f, 0.36f, {0.168f + fat, 0.118f + fat}, {0.27f, 0.25f}, ac, rider ? 0.0f : 0.5f, o);
        at(16);
        StackOpt b;
        b.a0 = leather ? 0.14f : 0.16f;
        b.a1 = leather ? 0.36f : 0.34f;
        if (leather)
            stack({_r(1.02f, 0.175f + fat, 0.122f + fat, ac), _r(1.33f, 0.2f + fat, 0.136f + fat, ac)}, 4, b);
        else
            stack({_r(1.02f, 0.172f + fat, 0.118f + fat, ac), _r(1.3f, 0.2f + fat, 0.134f + fat, ac)}, 4, b);
    };
    if (flag(L, "apron")) apron(false);
    if (flag(L, "apron_leather")) apron(true);
    if (flag(L, "fur_trim")) {
        at(16);
        stack({_r(1.4f, 0.23f + fat, 0.15f + fat, FUR), _r(1.47f, 0.14f + fat, 0.11f + fat, FUR),
               _r(1.5f, 0.085f + fat, 0.08f + fat, FUR)},
              12);
    }
    if (flag(L, "chain")) {
        at(16);
        StackOpt o;
        // Shading alternate steps around the ring makes the plain band read as links.
        o.paint = [](int i, int, FCol c) { return i % 2 == 0 ? shade(c, 0.72f) : c; };
        stack({_r(1.345f, 0.325f, 0.2f, GOLD, -0.004f), _r(1.4f, 0.3f, 0.184f, GOLD, -0.004f)}, 12, o);
        ball({0, 1.31f, 0.2f + fat}, {0.036f, 0.04f, 0.016f}, GOLD, 7, 4);
        // Set 0.012 further out than the gold, so the stone's front lies 0.006 ahead of its mount
        // in spite of being thinner.
        ball({0, 1.31f, 0.212f + fat}, {0.017f, 0.019f, 0.01f}, RED, 6, 3);
    }
    // Items at the waist go back to part 0; without this they would keep the chest's number from
    // the groups above.
    at(0);
    if (flag(L, "pouch")) box({-0.115f, 0.95f, 0.115f + fat}, {0.075f, 0.085f, 0.05f}, LEATHER);
    if (flag(L, "knife")) {
        const QMatrix4x4 t = rot(-0.3f, 0, 0, 1);
        box({0.09f, 0.93f, 0.118f + fat}, {0.022f, 0.15f, 0.022f}, DLEATHER, t);
        box({0.068f, 1.0f, 0.118f + fat}, {0.02f, 0.05f, 0.02f}, WOODC, t);
    }
    if (flag(L, "scabbard") && !rider) {
        const QVector3D mouth(0.2f, 0.98f, 0.03f), tip(0.27f, 0.4f, -0.27f);
        tube(mouth, tip, 0.026f, 0.015f, DLEATHER, 6, 2);
        tube(mouth + (tip - mouth) * 0.9f, tip + (tip - mouth) * 0.01f, 0.018f, 0.012f, STEEL, 6, 2);
        // The hilt continues the line from tip to mouth, so it follows if the scabbard is moved.
        // It sits inside the scabbard test, so a sidearm without a scabbard, or on a rider, adds
        // nothing.
        if (flag(L, "sidearm")) {
            const QVector3D out = (mouth - tip).normalized();
            box(mouth + out * 0.012f, {0.16f, 0.02f, 0.025f}, STEEL, rot(-0.12f, 0, 0, 1));
            tube(mouth + out * 0.02f, mouth + out * 0.16f, 0.015f, 0.015f, DLEATHER, 6);
            ball(mouth + out * 0.16f, {0.026f, 0.026f, 0.026f}, STEEL, 6, 4);
        }
    }
    const std::string q = str(L, "quiver");
    // Other names draw no quiver. The one on the back switches to the chest's part and moves out
    // with the clothing; the other two stay with the hips.
    if (q == "belt" || q == "bolts" || q == "back") {
        QVector3D foot, mouth;
        float r0 = 0.04f, r1 = 0.052f, stand = 0.2f, fl = 0.08f;
        if (q == "belt") foot = {-0.21f, 0.7f, -0.17f}, mouth = {-0.2f, 1.0f, -0.02f};
        if (q == "bolts")
            foot = {-0.22f, 0.74f, -0.08f}, mouth = {-0.21f, 0.98f, 0}, r1 = 0.06f, stand = 0.08f, fl = 0.05f;
        if (q == "back") {
            at(16);
            foot = {0.12f, 1.05f, -0.17f - fat}, mouth = {-0.1f, 1.5f, -0.18f - fat}, r1 = 0.05f,
            stand = 0.18f;
        }
        tube(foot, mouth, r0, r1, LEATHER, 7, 1);
        const QVector3D ax = (mouth - foot).normalized();
        // Two directions square to the quiver's axis, used to set the arrows in a circle. The
        // cross product with z would vanish for an axis along z, so a new placing must not point
        // straight forward or back.
        const QVector3D e1 = QVector3D::crossProduct(ax, {0, 0, 1}).normalized(),
                        e2 = QVector3D::crossProduct(ax, e1);
        // Five arrows in the quiver; three on the coarsest figures.
        const int arrows = coarse >= 3 ? 3 : 5;
        for (int k = 0; k < arrows; ++k) {
            const float a = TAU * float(k) / float(arrows);
            // The circle's radius of 0.022 fits well inside the narrowest mouth, 0.05. Shafts
            // start 0.06 below the rim, so their lower ends are hidden, and the flights cover the
            // last fl of the length above it.
            const QVector3D base = mouth + (e1 * std::cos(a) + e2 * std::sin(a)) * 0.022f;
            const QVector3D top = base + ax * stand;
            tube(base - ax * 0.06f, top, 0.006f, 0.006f, ASH, 4);
            const FCol fc = k % 2 ? rgb(0.6f, 0.58f, 0.55f) : WHITE;
            tube(top - ax * fl, top, 0.012f, 0.012f, fc, 3);
        }
        at(0);
    }
    if (flag(L, "buckler_hip")) {
        xf.setToIdentity();
        xf.translate(0.215f, 0.93f, 0.05f);
        // Points are turned first and then moved: the disc's face, along y, swings round to +x and
        // so looks outward from the hip.
        xf.rotate(-90.0f, 0, 0, 1);
        disc({0, 0, 0}, {0, 1, 0}, 0.11f, 0.016f, STEEL, 9, DSTEEL);
        ball({0, 0.008f, 0}, {0.045f, 0.04f, 0.045f}, BRIGHT, 7, 3, 0.0f, 0.5f);
        xf.setToIdentity();
    }
    if (flag(L, "sack")) {
        at(16);
        ball({0.15f, 1.6f, -0.1f}, {0.2f, 0.15f, 0.19f}, rgb(0.7f, 0.62f, 0.45f), 9, 6);
        tube({0.15f, 1.5f, 0.05f}, {0.15f, 1.44f, 0.14f}, 0.07f, 0.04f, rgb(0.62f, 0.55f, 0.4f), 7, 2);
        set_arm(0, true, {-0.07f, 0.03f, 0.17f}, 0.9f);
    }
    if (flag(L, "basket")) {
        set_arm(0, true, {0, -0.3f, 0.24f}, 0.3f);
        at(16);
        const FCol wk = rgb(0.66f, 0.5f, 0.28f);
        const QVector3D p(0.25f, 0.98f, 0.2f);
        tube(p - QVector3D(0, 0.08f, 0), p + QVector3D(0, 0.03f, 0), 0.085f, 0.12f, wk, 8, 1);
        ball(p + QVector3D(0, 0.03f, 0), {0.1f, 0.045f, 0.1f}, rgb(0.75f, 0.2f, 0.15f), 8, 2, 0.0f, 0.5f);
        QVector3D last;
        // The handle is a half circle of four straight pieces. The first pass only stores the
        // starting point, as there is nothing yet to join it to; the middle point lies 0.16 above
        // p.
        for (int k = 0; k <= 4; ++k) {
            const float a = float(k) / 4 * 3.14159265f;
            const QVector3D q2 = p + QVector3D(0.115f * std::cos(a), 0.03f + 0.13f * std::sin(a), 0);
            if (k) tube(last, q2, 0.01f, 0.01f, wk, 4);
            last = q2;
        }
    }
    if (flag(L, "pail")) {
        at(18);
        // The same point the bow uses for its hand. The pail hangs 0.2 below it and the thin
        // handle runs back up to it.
        const QVector3D w(SHX, HAND, 0), ctr = w - QVector3D(0, 0.2f, 0);
        tube(ctr - QVector3D(0, 0.11f, 0), ctr + QVector3D(0, 0.07f, 0), 0.075f, 0.095f, WOODC, 8, 1);
        tube(ctr + QVector3D(0, 0.045f, 0), ctr + QVector3D(0, 0.06f, 0), 0.097f, 0.097f, IRON, 8);
        disc(ctr + QVector3D(0, 0.05f, 0), {0, 1, 0}, 0.085f, 0.004f, WHITE, 8);
        tube(ctr + QVector3D(0, 0.07f, 0), w, 0.006f, 0.006f, IRON, 4);
    }
    // The two arms get values mirrored in x, which brings the hands together in front.
    if (flag(L, "pray")) {
        set_arm(0, true, {-0.2f, -0.3f, 0.2f}, 0.5f);
        set_arm(0, false, {0.2f, -0.3f, 0.2f}, -0.5f);
    }
    // Enlarges everything already tagged as part 17 by 1.28 about the neck, so a point 0.1 above
    // it ends at 0.128. This has to come last: head geometry added later would keep its old size.
    // The pivot includes the figure's lift, otherwise the head would drift off the neck on a
    // raised body. The tag is stored as a float, hence the rounding.
    if (flag(L, "small")) {
        const QVector3D o(0, NECK + lift.y(), 0);
        for (size_t i = 0; i < v.size(); ++i)
            if (std::lround(u2[i].x()) == 17) v[i] = o + (v[i] - o) * 1.28f;
    }
}

} // namespace zz
