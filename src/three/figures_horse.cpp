// The horse with its coat, tack and caparison, and the four siege engines with the trims of
// their grade.
#include <cmath>

#include "three/figures.h"

namespace zz {

namespace {

QMatrix4x4 rot(float rad, float x, float y, float z) {
    QMatrix4x4 m;
    m.rotate(rad * 57.2957795f, x, y, z);
    return m;
}

// lower is for the shins and the end of the muzzle, and mane also colours the tail. Knees take the
// average of coat and lower, so the legs change colour in steps.
struct Coat {
    FCol coat, mane, lower;
};

// A name not listed ends at the last line, and so does the default bay, which has no test of its
// own. A misspelt coat therefore gives a bay horse without notice.
Coat coat_of(const std::string& name) {
    using F = Figures;
    if (name == "grey")
        return {F::rgb(0.64f, 0.63f, 0.62f), F::rgb(0.34f, 0.34f, 0.36f), F::rgb(0.4f, 0.4f, 0.41f)};
    if (name == "black")
        return {F::rgb(0.15f, 0.13f, 0.12f), F::rgb(0.06f, 0.05f, 0.05f), F::rgb(0.1f, 0.09f, 0.09f)};
    if (name == "white")
        return {F::rgb(0.9f, 0.89f, 0.86f), F::rgb(0.8f, 0.78f, 0.73f), F::rgb(0.82f, 0.8f, 0.77f)};
    if (name == "brown")
        return {F::rgb(0.55f, 0.31f, 0.16f), F::rgb(0.4f, 0.22f, 0.11f), F::rgb(0.5f, 0.29f, 0.16f)};
    return {F::rgb(0.45f, 0.27f, 0.15f), F::rgb(0.09f, 0.07f, 0.06f), F::rgb(0.12f, 0.09f, 0.08f)};
}

const FCol TIMBER = Figures::rgb(0.48f, 0.32f, 0.18f), DTIMBER = Figures::rgb(0.3f, 0.2f, 0.11f),
           ROPE = Figures::rgb(0.72f, 0.62f, 0.42f), ARMS = Figures::rgb(0.42f, 0.28f, 0.15f),
           LOG = Figures::rgb(0.4f, 0.27f, 0.15f), HIDES = Figures::rgb(0.5f, 0.38f, 0.26f),
           STONE = Figures::rgb(0.6f, 0.59f, 0.56f);

// Ornaments of one engine, released by _engine_trim in steps: pen1 at grade 1, bands and the first
// two shields at 2, pen2 and the remaining shields at 3, knobs at 4. A shield's float is 1 or -1,
// its direction along x. trim_of fills the struct by position, so the field order matters.
struct Trim {
    QVector3D pen1;
    float h1;
    QVector3D pen2;
    float h2;
    std::vector<std::pair<QVector3D, float>> shields;
    std::vector<std::pair<QVector3D, QVector3D>> bands; // centre, size (every sign combination given)
    std::vector<QVector3D> knobs;
};

// The table is built on the first call and then lives as long as the program, so the returned
// pointer stays valid and mustn't be freed. An unknown kind gives null, which engine uses as its
// test for a known kind.
const Trim* trim_of(const std::string& kind) {
    static const std::map<std::string, Trim> T = [] {
        std::map<std::string, Trim> t;
        // sx and sz say whether x and z also appear negated, so the result has four, two or one
        // points. A coordinate of 0 shouldn't be mirrored, or the same point comes twice: the
        // ram's knobs, at x = 0, mirror z alone and stand at 1.88 and -1.88.
        auto all = [](float x, float y, float z, bool sx, bool sz) {
            std::vector<QVector3D> o;
            for (float a : sx ? std::vector<float>{1, -1} : std::vector<float>{1})
                for (float b : sz ? std::vector<float>{1, -1} : std::vector<float>{1})
                    o.emplace_back(a * x, y, b * z);
            return o;
        };
        auto bands = [&](std::vector<std::pair<QVector3D, QVector3D>>& out, float x, float y, float z,
                         bool sx, bool sz, QVector3D size) {
            for (const auto& p : all(x, y, z, sx, sz))
                out.emplace_back(p, size);
        };
        // The order of the shields counts, since grade 2 takes the first two. They are listed in
        // pairs, one for either side at the same z, so that a grade doesn't leave one side bare.
        Trim ram{{0, 2.8f, -1.75f},
                 1.3f,
                 {0, 2.8f, 1.75f},
                 1.3f,
                 {{{1.0f, 0.95f, -0.8f}, 1},
                  {{-1.0f, 0.95f, -0.8f}, -1},
                  {{1.0f, 0.95f, 0.8f}, 1},
                  {{-1.0f, 0.95f, 0.8f}, -1}},
                 {},
                 all(0, 2.93f, 1.88f, false, true)};
        bands(ram.bands, 0.78f, 0.62f, 1.2f, true, true, {0.26f, 0.26f, 0.1f});
        Trim man{{0.86f, 1.8f, 0.35f},
                 1.25f,
                 {-0.86f, 1.8f, 0.35f},
                 1.25f,
                 {{{0.95f, 0.95f, -0.25f}, 1},
                  {{-0.95f, 0.95f, -0.25f}, -1},
                  {{0.95f, 1.0f, 0.75f}, 1},
                  {{-0.95f, 1.0f, 0.75f}, -1}},
                 {},
                 all(0.92f, 1.9f, 0.35f, true, false)};
        bands(man.bands, 0.8f, 0.5f, 1.25f, true, true, {0.28f, 0.28f, 0.1f});
        bands(man.bands, 0.8f, 1.3f, 0.35f, true, false, {0.26f, 0.1f, 0.26f});
        Trim tre{{0.95f, 4.45f, 0},
                 1.7f,
                 {-0.95f, 4.45f, 0},
                 1.7f,
                 {{{1.24f, 0.62f, -1.1f}, 1},
                  {{-1.24f, 0.62f, -1.1f}, -1},
                  {{1.24f, 0.62f, 1.1f}, 1},
                  {{-1.24f, 0.62f, 1.1f}, -1}},
                 {},
                 all(1.08f, 4.4f, 0, true, false)};
        bands(tre.bands, 1.05f, 0.2f, 1.9f, true, true, {0.36f, 0.36f, 0.12f});
        bands(tre.bands, 0.86f, 2.2f, 0.78f, true, true, {0.3f, 0.12f, 0.3f});
        // With just two shields, grade 3 adds nothing here but the second pennon. The bands lie on
        // the centre line and so have no mirrored twins.
        Trim bal{{0, 1.2f, -0.98f},
                 1.25f,
                 {0, 0.3f, -1.5f},
                 1.0f,
                 {{{0.7f, 0.5f, -0.35f}, 1}, {{-0.7f, 0.5f, -0.35f}, -1}},
                 {{{0, 1.17f, -0.5f}, {0.28f, 0.28f, 0.08f}}, {{0, 1.26f, 0.55f}, {0.28f, 0.28f, 0.08f}}},
                 all(0.42f, 1.62f, 0.95f, true, false)};
        t["ram"] = ram, t["mangonel"] = man, t["trebuchet"] = tre, t["ballista"] = bal;
        return t;
    }();
    auto it = T.find(kind);
    return it == T.end() ? nullptr : &it->second;
}

} // namespace

// Builds the bare body first, facing +z with its hooves at y = 0, then the tack, then the
// caparison. Cloth is laid over the body and doesn't replace it, so its rings must stay larger
// than those beneath. Each hat call stands before the shapes it concerns, so moving a shape past
// one changes its group.
void Figures::horse(const Look& L) {
    const Coat co = coat_of(str(L, "horse", "bay"));
    const FCol belly = shade(co.coat, 0.86f), hoof = rgb(0.1f, 0.09f, 0.08f);
    const FCol knee = (co.coat + co.lower) * 0.5f;
    // The trunk's rings follow one another along z, from rump to chest, and not upwards; their
    // second size is the height. Saddlecloth and caparison copy these options with the caps off,
    // as they are open at both ends.
    StackOpt along;
    along.axis = {0, 0, 1};
    along.front = {0, 1, 0};
    along.cap0 = along.cap1 = true;
    auto zr = [](float y, float z, float hw, float hh, FCol col) { return Ring{{0, y, z}, hw, hh, col}; };
    hat(7, 0, 0, 0);
    stack({zr(1.3f, -0.8f, 0.1f, 0.12f, co.coat), zr(1.3f, -0.7f, 0.25f, 0.27f, co.coat),
           zr(1.26f, -0.45f, 0.3f, 0.33f, co.coat), zr(1.2f, -0.05f, 0.285f, 0.31f, belly),
           zr(1.22f, 0.38f, 0.29f, 0.33f, co.coat), zr(1.27f, 0.6f, 0.25f, 0.3f, co.coat),
           zr(1.32f, 0.74f, 0.14f, 0.2f, co.coat)},
          10, along);
    // Upper and lower leg meet at one point, at height 0.58 in front and 0.62 behind. The ball
    // there is slightly thicker than the tube ends and covers the joint.
    for (float s : {1.0f, -1.0f}) {
        const float x = s * 0.155f;
        hat(5, 1.08f, 0, 0.5f);
        tube({x, 1.15f, 0.5f}, {x, 0.58f, 0.5f}, 0.1f, 0.055f, co.coat, 7);
        ball({x, 0.58f, 0.5f}, {0.058f, 0.062f, 0.058f}, knee, 7, 4);
        hat(20, 1.08f, 0.58f, 0.5f);
        tube({x, 0.58f, 0.5f}, {x, 0.15f, 0.5f}, 0.048f, 0.04f, co.lower, 7);
        tube({x, 0.15f, 0.5f}, {x, 0, 0.52f}, 0.052f, 0.066f, hoof, 7, 2);
        hat(6, 1.12f, 0, -0.58f);
        tube({x, 1.2f, -0.55f}, {x, 0.62f, -0.62f}, 0.125f, 0.06f, co.coat, 7);
        ball({x, 0.62f, -0.62f}, {0.06f, 0.066f, 0.06f}, knee, 7, 4);
        hat(21, 1.12f, 0.62f, -0.58f);
        tube({x, 0.62f, -0.62f}, {x, 0.15f, -0.58f}, 0.05f, 0.04f, co.lower, 7);
        tube({x, 0.15f, -0.58f}, {x, 0, -0.56f}, 0.052f, 0.066f, hoof, 7, 2);
    }
    // Neck and head.
    hat(22, 1.4f, 0, 0.6f);
    const QVector3D nb(0, 1.34f, 0.58f), poll(0, 2.0f, 1.02f), muzzle(0, 1.6f, 1.4f);
    const QVector3D nax = (poll - nb).normalized();
    StackOpt neck;
    neck.axis = nax;
    // At right angles to nax: with nax about (0, 0.83, 0.55) this is (0, 0.55, -0.83), up and
    // back, the side where the mane sits. The head's front below is built likewise but points up
    // and forward, towards the forehead.
    neck.front = QVector3D(0, nax.z(), -nax.y());
    stack({{nb, 0.17f, 0.27f, co.coat},
           {(nb + poll) / 2, 0.12f, 0.19f, co.coat},
           {poll, 0.09f, 0.125f, co.coat},
           {poll + nax * 0.05f, 0.05f, 0.06f, co.coat}},
          8, neck);
    const QVector3D hax = (muzzle - poll).normalized();
    StackOpt head;
    head.axis = hax;
    head.front = QVector3D(0, -hax.z(), hax.y()) * -1.0f;
    head.cap1 = true;
    // About 0.55. The later rings are placed by shares of it and follow poll and muzzle when these
    // move; the ears and eyes have fixed coordinates and must be moved by hand.
    const float hl = (muzzle - poll).length();
    stack({{poll - hax * 0.04f, 0.06f, 0.08f, co.coat},
           {poll + hax * 0.06f, 0.105f, 0.135f, co.coat},
           {poll + hax * (hl / 2), 0.092f, 0.115f, co.coat},
           {poll + hax * (hl * 0.86f), 0.066f, 0.078f, knee},
           {muzzle, 0.058f, 0.064f, co.lower}},
          8, head);
    for (float s : {1.0f, -1.0f}) {
        tube({s * 0.062f, 2.02f, 0.99f}, {s * 0.085f, 2.17f, 0.96f}, 0.035f, 0.004f, co.coat, 5);
        ball({s * 0.094f, 1.9f, 1.11f}, {0.018f, 0.024f, 0.026f}, DARK, 6, 3);
    }
    {
        QMatrix4x4 bs;
        const QVector3D crest = neck.front.normalized();
        const QVector3D xa = QVector3D::crossProduct(nax, crest).normalized();
        // The columns become the box's own axes: width across the neck, length along nax, depth
        // along crest. nax x crest gives xa, so the frame is right-handed and the box is turned,
        // not mirrored.
        bs.setColumn(0, QVector4D(xa, 0));
        bs.setColumn(1, QVector4D(nax, 0));
        bs.setColumn(2, QVector4D(crest, 0));
        box(nb + (poll - nb) * 0.52f + crest * 0.2f, {0.05f, 0.74f, 0.13f}, co.mane, bs);
        box({0, 2.0f, 1.08f}, {0.07f, 0.05f, 0.12f}, co.mane, rot(0.9f, 1, 0, 0));
    }
    // Tail.
    hat(23, 1.4f, 0, -0.8f);
    tube({0, 1.44f, -0.79f}, {0, 1.2f, -0.9f}, 0.05f, 0.085f, co.mane, 6);
    tube({0, 1.2f, -0.9f}, {0, 0.85f, -0.95f}, 0.085f, 0.07f, co.mane, 6);
    tube({0, 0.85f, -0.95f}, {0, 0.55f, -0.96f}, 0.07f, 0.012f, co.mane, 6, 2);
    const bool capar = flag(L, "caparison");
    if (flag(L, "tack", true)) {
        hat(22, 1.4f, 0, 0.6f);
        auto band = [&](float f, float w, float r0, float r1) {
            const QVector3D p = poll + (muzzle - poll) * f;
            tube(p - hax * (w / 2), p + hax * (w / 2), r0, r1, DLEATHER, 8);
        };
        band(0.72f, 0.03f, 0.086f, 0.082f);
        band(0.18f, 0.024f, 0.112f, 0.11f);
        for (float s : {1.0f, -1.0f}) {
            tube({s * 0.085f, 1.94f, 1.1f}, {s * 0.07f, 1.68f, 1.31f}, 0.01f, 0.01f, DLEATHER, 3);
            const QVector3D bit(s * 0.07f, 1.66f, 1.33f), hand(s * 0.07f, 1.62f, 0.3f), nn(s, 0, 0);
            // Three _push calls make one triangle, so their number and order must be kept. Two
            // corners at the bit follow the hat call used for the head, the third at the hand
            // follows the one used for the trunk, so a rein spans both parts.
            for (float k : {1.0f, -1.0f}) {
                hat(22, 1.4f, 0, 0.6f);
                _push(bit + QVector3D(0, 0.009f, 0), nn, DLEATHER);
                _push(bit - QVector3D(0, 0.009f, 0), nn, DLEATHER);
                hat(7, 0, 0, 0);
                _push(hand + QVector3D(0, 0.009f * k, 0), nn, DLEATHER);
                // Seen from the other side as well.
                hat(22, 1.4f, 0, 0.6f);
                _push(bit - QVector3D(0, 0.009f, 0), -nn, DLEATHER);
                _push(bit + QVector3D(0, 0.009f, 0), -nn, DLEATHER);
                hat(7, 0, 0, 0);
                _push(hand + QVector3D(0, 0.009f * k, 0), -nn, DLEATHER);
            }
        }
        hat(7, 0, 0, 0);
        // In this stretch the caparison's rings are at least 0.315 wide to a side and the
        // saddlecloth's at most 0.307, so the cloth would be hidden and is left out.
        if (!capar) {
            const FCol cl = paint_of(L, "saddlec", t1()), tr = paint_of(L, "saddlec2", t2());
            StackOpt o = along;
            o.cap0 = o.cap1 = false;
            o.a0 = -0.09f, o.a1 = 0.59f;
            stack({zr(1.23f, -0.4f, 0.305f, 0.338f, tr), zr(1.23f, -0.36f, 0.307f, 0.34f, cl),
                   zr(1.21f, 0.2f, 0.3f, 0.33f, cl), zr(1.21f, 0.24f, 0.298f, 0.328f, tr)},
                  8, o);
        }
    }
    if (flag(L, "tack", true) || capar) {
        hat(7, 0, 0, 0);
        box({0, 1.545f, -0.04f}, {0.3f, 0.07f, 0.46f}, LEATHER);
        box({0, 1.6f, 0.2f}, {0.2f, 0.15f, 0.06f}, DLEATHER, rot(-0.2f, 1, 0, 0));
        box({0, 1.63f, -0.28f}, {0.3f, 0.2f, 0.06f}, DLEATHER, rot(0.25f, 1, 0, 0));
        for (float s : {1.0f, -1.0f})
            tube({s * 0.3f, 1.2f, 0.08f}, {0, 0.89f, 0.08f}, 0.02f, 0.02f, DLEATHER, 4);
    }
    if (capar) {
        const bool templar = flag(L, "templar");
        const FCol ca = templar ? WHITE : t1(), cb = templar ? WHITE : t2();
        hat(7, 0, 0, 0);
        StackOpt o = along;
        o.cap0 = o.cap1 = false;
        o.a0 = -0.02f, o.a1 = 0.52f;
        // i counts the eight sides, j the four spans between the five rings. Sides 0 to 3 take ca
        // on the first two spans and cb on the others; the remaining sides do the reverse. The
        // colours are captured by value, so the function keeps its own copies.
        o.paint = [ca, cb](int i, int j, FCol) { return (i < 4) == (j < 2) ? ca : cb; };
        stack({zr(1.27f, -0.83f, 0.26f, 0.3f, ca), zr(1.26f, -0.45f, 0.325f, 0.35f, ca),
               zr(1.22f, -0.05f, 0.315f, 0.335f, ca), zr(1.24f, 0.4f, 0.32f, 0.35f, ca),
               zr(1.3f, 0.72f, 0.28f, 0.32f, ca)},
              8, o);
        // Half of the hem seen from above, as x and z from tail to chest; the loop mirrors x with
        // s. The end points have x = 0 so that the two halves meet.
        const QVector2D plan[9] = {{0, -0.9f},     {0.16f, -0.87f},  {0.27f, -0.8f},
                                   {0.33f, -0.5f}, {0.325f, -0.05f}, {0.33f, 0.4f},
                                   {0.3f, 0.68f},  {0.2f, 0.82f},    {0, 0.88f}};
        for (float s : {1.0f, -1.0f}) {
            for (int k = 0; k < 8; ++k) {
                const QVector2D a = plan[k], b = plan[k + 1];
                const QVector3D ta(s * a.x(), 1.24f, a.y()), tb(s * b.x(), 1.24f, b.y());
                // The hem is 7 percent wider and 3 percent longer than the top, and its height
                // waves: k = 1 gives 0.58 + 0.03 * 0.86 = 0.606. hb uses the same formulas with k
                // + 1, which is ha of the next panel; if they differ, gaps open between panels.
                const QVector3D ha(s * a.x() * 1.07f, 0.58f + 0.03f * std::sin(2.1f * float(k)),
                                   a.y() * 1.03f);
                const QVector3D hb(s * b.x() * 1.07f, 0.58f + 0.03f * std::sin(2.1f * float(k + 1)),
                                   b.y() * 1.03f);
                // Panels 0 to 3 have their middle behind -0.05 and count as rear. The third ring
                // of the cloth above lies at the same z, so both change colour at one place.
                const bool rear = (a.y() + b.y()) / 2 < -0.05f;
                const FCol pc = (s < 0) == rear ? ca : cb;
                const FCol band = templar ? shade(t1(), 0.8f) : ((s < 0) == rear ? cb : ca);
                const QVector3D ba = ha + (ta - ha) * 0.12f, bb = hb + (tb - hb) * 0.12f;
                QVector3D nn(s * (b.y() - a.y()), 0, -(s * (b.x() - a.x())));
                if (QVector3D::dotProduct(nn, QVector3D(s * (a.x() + b.x()), 0, a.y() + b.y())) < 0) nn = -nn;
                nn.normalize();
                const FCol lo = shade(pc, 0.9f);
                // Two triangles for the cloth, down to 12 percent above the hem and darker towards
                // that edge, then two for the band in one flat colour. Both parts use ba and bb
                // and so join without a gap.
                tri_s(ta, tb, bb, nn, nn, nn, pc, pc, lo);
                tri_s(ta, bb, ba, nn, nn, nn, pc, lo, lo);
                tri_s(ba, bb, hb, nn, nn, nn, band, band, band);
                tri_s(ba, hb, ha, nn, nn, nn, band, band, band);
            }
        }
        if (templar) {
            for (float s : {1.0f, -1.0f})
                for (float z : {-0.5f, 0.25f}) {
                    box({s * 0.345f, 0.98f, z}, {0.012f, 0.3f, 0.07f}, RED);
                    box({s * 0.345f, 1.02f, z}, {0.012f, 0.07f, 0.24f}, RED);
                }
            box({0, 1.0f, 0.9f}, {0.07f, 0.3f, 0.012f}, RED);
            box({0, 1.04f, 0.9f}, {0.22f, 0.07f, 0.012f}, RED);
        }
        hat(22, 1.4f, 0, 0.6f);
        stack({{nb + nax * 0.05f, 0.19f, 0.3f, cb},
               {(nb + poll) / 2, 0.14f, 0.215f, cb},
               {poll - nax * 0.03f, 0.11f, 0.15f, ca}},
              8, neck);
        // The hood has no end cap and stops at 55 percent of the head, leaving the muzzle free. It
        // hides the eyes drawn at x 0.094, so a second pair follows at 0.108.
        StackOpt hc = head;
        hc.cap1 = false;
        stack({{poll - hax * 0.05f, 0.085f, 0.1f, ca},
               {poll + hax * 0.06f, 0.122f, 0.152f, ca},
               {poll + hax * (hl * 0.55f), 0.108f, 0.13f, ca}},
              8, hc);
        for (float s : {1.0f, -1.0f})
            ball({s * 0.108f, 1.9f, 1.11f}, {0.016f, 0.03f, 0.034f}, DARK, 6, 3);
        QMatrix4x4 bs;
        const QVector3D up = head.front.normalized(), xa = QVector3D::crossProduct(up, hax).normalized();
        bs.setColumn(0, QVector4D(xa, 0));
        bs.setColumn(1, QVector4D(up, 0));
        bs.setColumn(2, QVector4D(hax, 0));
        box(poll + (muzzle - poll) * 0.3f + QVector3D(0, 0.1f, 0.08f), {0.1f, 0.02f, 0.26f}, STEEL, bs);
    }
}

void Figures::_wheel(QVector3D ctr, float r, float wide) {
    disc(ctr, {1, 0, 0}, r, wide, DWOOD, 12, rgb(0.2f, 0.2f, 0.21f));
    disc(ctr, {1, 0, 0}, 0.22f * r, wide + 0.06f, IRON, 8);
    // Each bar runs through the hub to both sides, so four bars at steps of 45 degrees look like
    // eight spokes. They are 0.02 wider than the wheel and stand out 0.01 on either face.
    for (int k = 0; k < 4; ++k)
        box(ctr, {wide + 0.02f, 1.9f * r, 0.07f}, WOODC, rot(float(k) * 3.14159265f / 4, 1, 0, 0));
}

// Builds a frame whose y runs from a to b and puts a box of that length at the midpoint. Ends
// closer than 0.001 draw nothing, which avoids dividing by a length near 0.
void Figures::_beam(QVector3D a, QVector3D b, float th, FCol col) {
    const QVector3D d = b - a;
    const float len = d.length();
    if (len < 0.001f) return;
    const QVector3D y = d / len;
    // The second vector must not be parallel to y, or the cross product vanishes. Beams that run
    // along z, like the ram's side rails, therefore use x instead.
    const QVector3D x = (std::abs(y.z()) < 0.9f ? QVector3D::crossProduct(y, {0, 0, 1})
                                                : QVector3D::crossProduct(y, {1, 0, 0}))
                            .normalized();
    const QVector3D z = QVector3D::crossProduct(x, y);
    QMatrix4x4 bs;
    bs.setColumn(0, QVector4D(x, 0));
    bs.setColumn(1, QVector4D(y, 0));
    bs.setColumn(2, QVector4D(z, 0));
    box((a + b) / 2, {th, len, th}, col, bs);
}

// The cloth flies towards -z. The stripe is 0.024 thick against 0.02 and so shows on both sides.
// The tails start at -0.59, just inside the cloth's end at -0.6.
void Figures::_pennon(QVector3D foot, float h) {
    tube(foot, foot + QVector3D(0, h, 0), 0.03f, 0.022f, ASH, 5, 1);
    ball(foot + QVector3D(0, h + 0.03f, 0), {0.045f, 0.045f, 0.045f}, BRASS, 6, 4);
    box(foot + QVector3D(0, h - 0.2f, -0.3f), {0.02f, 0.34f, 0.6f}, t1());
    box(foot + QVector3D(0, h - 0.2f, -0.3f), {0.024f, 0.1f, 0.6f}, t2());
    box(foot + QVector3D(0, h - 0.09f, -0.72f), {0.02f, 0.12f, 0.26f}, t1());
    box(foot + QVector3D(0, h - 0.31f, -0.72f), {0.02f, 0.12f, 0.26f}, t1());
}

void Figures::_side_shield(QVector3D ctr, float side, float r) {
    const QVector3D ax(side, 0, 0);
    disc(ctr, ax, r, 0.05f, t1(), 10, DWOOD);
    disc(ctr + ax * 0.03f, ax, 0.55f * r, 0.02f, t2(), 8);
    ball(ctr + ax * 0.045f, {0.05f, 0.07f, 0.07f}, STEEL, 6, 4);
}

// Grades add up: each step keeps the ornaments of the steps below it, and grades above 4 look like
// 4. Grade 0 or less, or an unknown kind, draws nothing.
void Figures::_engine_trim(const std::string& kind, int grade) {
    const Trim* t = trim_of(kind);
    if (!t || grade <= 0) return;
    at(0);
    const bool bal = kind == "ballista";
    if (grade >= 1) _pennon(t->pen1, t->h1);
    if (grade >= 2) {
        for (const auto& [c0, sz] : t->bands)
            box(c0, sz, IRON);
        // The size test guards tables with fewer than two shields. Grade 3 goes on from index 2,
        // so none is drawn twice.
        for (size_t i = 0; i < 2 && i < t->shields.size(); ++i)
            _side_shield(t->shields[i].first, t->shields[i].second, bal ? 0.26f : 0.32f);
    }
    if (grade >= 3) {
        _pennon(t->pen2, bal ? 0.8f * t->h2 : t->h2);
        for (size_t i = 2; i < t->shields.size(); ++i)
            _side_shield(t->shields[i].first, t->shields[i].second, 0.32f);
    }
    if (grade >= 4)
        for (const QVector3D& k : t->knobs) {
            ball(k, {0.1f, 0.1f, 0.1f}, GOLD, 8, 5);
            tube(k + QVector3D(0, 0.08f, 0), k + QVector3D(0, 0.24f, 0), 0.04f, 0.004f, GOLD, 6);
        }
}

// Draws the trim first, then the body in the branch for its kind. A new kind must be added both to
// trim_of and here: without a table entry nothing is drawn, without a branch just the trim. Where
// a branch calls hat, the fixed frame comes before it and the working part after.
void Figures::engine(const std::string& kind, int grade) {
    if (!trim_of(kind)) return;
    _engine_trim(kind, grade);
    at(0);
    if (kind == "ram") {
        // The axle height equals the radius, so the wheels stand on y = 0; those of the mangonel
        // and ballista do the same.
        for (float x : {0.95f, -0.95f})
            for (float z : {1.3f, -1.3f})
                _wheel({x, 0.42f, z}, 0.42f, 0.14f);
        for (float x : {0.78f, -0.78f})
            _beam({x, 0.62f, -1.75f}, {x, 0.62f, 1.75f}, 0.2f, TIMBER);
        for (float z : {-1.6f, 0.0f, 1.6f}) {
            _beam({-0.9f, 0.62f, z}, {0.9f, 0.62f, z}, 0.16f, DTIMBER);
            for (float s : {1.0f, -1.0f})
                _beam({s * 0.78f, 0.62f, z}, {s * 0.156f, 2.75f, z}, 0.15f, TIMBER);
        }
        _beam({0, 2.78f, -1.85f}, {0, 2.78f, 1.85f}, 0.18f, DTIMBER);
        const float zs[6] = {-1.5f, -0.9f, -0.3f, 0.3f, 0.9f, 1.5f};
        for (float s : {1.0f, -1.0f})
            for (int k = 0; k < 6; ++k) {
                const bool hide = k == 1 || k == 4;
                const FCol col = hide ? HIDES : t1(k % 2 == 0 ? 0.95f : 0.8f);
                // The lean carries the board's top inwards: half its height, 0.95, turned by 0.5
                // is about 0.46 across and 0.83 up, so it ends near x = 0.06, y = 2.78, at the
                // ridge beam.
                box({s * 0.52f, 1.95f, zs[k]}, {0.08f, 1.9f, 0.58f}, col, rot(s * 0.5f, 0, 0, 1));
            }
        for (float z : {1.0f, -1.0f})
            tube({0, 2.7f, z}, {0, 1.45f, z}, 0.02f, 0.02f, IRON, 4);
        hat(13, 0, 0, 0);
        tube({0, 1.3f, -1.7f}, {0, 1.3f, 2.6f}, 0.2f, 0.2f, LOG, 9, 1);
        for (float z : {-1.2f, 0.0f, 1.2f})
            tube({0, 1.3f, z - 0.05f}, {0, 1.3f, z + 0.05f}, 0.215f, 0.215f, IRON, 9);
        tube({0, 1.3f, 2.55f}, {0, 1.3f, 2.75f}, 0.24f, 0.22f, IRON, 9, 1);
        tube({0, 1.3f, 2.75f}, {0, 1.3f, 3.05f}, 0.22f, 0.05f, IRON, 9, 2);
    } else if (kind == "mangonel") {
        for (float x : {0.95f, -0.95f})
            for (float z : {1.0f, -1.0f})
                _wheel({x, 0.36f, z}, 0.36f, 0.13f);
        for (float x : {0.76f, -0.76f}) {
            _beam({x, 0.5f, -1.4f}, {x, 0.5f, 1.4f}, 0.22f, TIMBER);
            _beam({x, 0.5f, 0.35f}, {x, 1.75f, 0.35f}, 0.2f, TIMBER);
            _beam({x, 0.55f, 1.2f}, {x, 1.55f, 0.4f}, 0.14f, DTIMBER);
            _beam({x, 0.55f, -0.6f}, {x, 1.2f, 0.3f}, 0.14f, DTIMBER);
        }
        for (float z : {-1.3f, 0.0f, 1.3f})
            _beam({-0.9f, 0.5f, z}, {0.9f, 0.5f, z}, 0.18f, DTIMBER);
        _beam({-0.92f, 1.72f, 0.35f}, {0.92f, 1.72f, 0.35f}, 0.22f, TIMBER);
        box({0, 1.72f, 0.25f}, {0.6f, 0.26f, 0.1f}, rgb(0.55f, 0.45f, 0.3f));
        tube({-0.7f, 0.75f, 0}, {0.7f, 0.75f, 0}, 0.16f, 0.16f, ROPE, 8, 3);
        tube({-0.85f, 0.7f, -1.0f}, {0.85f, 0.7f, -1.0f}, 0.09f, 0.09f, DTIMBER, 8, 3);
        // 0.75 is also the height of the rope bundle's axis, just as the trebuchet passes its axle
        // height 4.4 to hat. Change both numbers together.
        hat(12, 0.75f, 0, 0);
        _beam({0, 0.6f, 0}, {0, 2.75f, 0}, 0.15f, ARMS);
        ball({0, 2.8f, 0.06f}, {0.24f, 0.16f, 0.24f}, DTIMBER, 9, 3, 0.5f, 1.0f);
        ball({0, 2.8f, 0.06f}, {0.17f, 0.17f, 0.17f}, STONE, 8, 5);
        tube({0, 1.6f, 0}, {0, 1.66f, 0}, 0.1f, 0.1f, IRON, 8);
    } else if (kind == "trebuchet") {
        for (float x : {1.05f, -1.05f}) {
            _beam({x, 0.2f, -2.2f}, {x, 0.2f, 2.2f}, 0.3f, TIMBER);
            const float lx = x > 0 ? 0.903f : -0.903f;
            // Both legs on a side end at (lx, 4.4, 0), on the line of the axle. At height 2.2 they
            // are about 0.8 from the middle, where the crossbar's ends at 0.78 meet them.
            _beam({lx, 0.3f, -1.5f}, {lx, 4.4f, 0}, 0.24f, TIMBER);
            _beam({lx, 0.3f, 1.5f}, {lx, 4.4f, 0}, 0.24f, TIMBER);
            _beam({lx, 2.2f, -0.78f}, {lx, 2.2f, 0.78f}, 0.16f, DTIMBER);
        }
        for (float z : {-2.1f, -0.9f, 0.9f, 2.1f})
            _beam({-1.15f, 0.2f, z}, {1.15f, 0.2f, z}, 0.24f, DTIMBER);
        tube({-1.0f, 4.4f, 0}, {1.0f, 4.4f, 0}, 0.12f, 0.12f, IRON, 8, 3);
        tube({-0.95f, 0.75f, 1.9f}, {0.95f, 0.75f, 1.9f}, 0.16f, 0.16f, DTIMBER, 8, 3);
        for (float x : {1.0f, -1.0f})
            _wheel({x, 0.75f, 1.9f}, 0.5f, 0.08f);
        box({0, 0.38f, -0.6f}, {0.5f, 0.06f, 2.6f}, DTIMBER);
        hat(12, 4.4f, 0, 0);
        _beam({0, 3.1f, 0}, {0, 9.6f, 0}, 0.24f, ARMS);
        box({0, 4.4f, 0}, {0.34f, 0.9f, 0.34f}, IRON);
        box({0, 2.75f, 0}, {1.15f, 1.15f, 1.15f}, DTIMBER);
        for (float y : {2.3f, 2.6f, 2.9f, 3.2f})
            box({0, y, 0}, {1.2f, 0.07f, 1.2f}, IRON);
        ball({0, 3.33f, 0}, {0.5f, 0.25f, 0.5f}, rgb(0.45f, 0.44f, 0.42f), 8, 3, 0.0f, 0.5f);
        for (float z : {0.25f, -0.25f})
            tube({0, 9.55f, 0}, {0, 7.4f, z}, 0.02f, 0.02f, ROPE, 4);
        ball({0, 7.3f, 0}, {0.26f, 0.2f, 0.3f}, LEATHER, 8, 3, 0.45f, 1.0f);
        ball({0, 7.34f, 0}, {0.2f, 0.2f, 0.2f}, STONE, 8, 5);
    } else if (kind == "ballista") {
        for (float x : {0.62f, -0.62f})
            _wheel({x, 0.4f, -0.35f}, 0.4f, 0.1f);
        _beam({-0.62f, 0.4f, -0.35f}, {0.62f, 0.4f, -0.35f}, 0.12f, DTIMBER);
        _beam({0, 0.45f, -0.35f}, {0, 0.2f, -1.5f}, 0.14f, TIMBER);
        _beam({0, 0.4f, -0.35f}, {0, 1.15f, 0}, 0.16f, TIMBER);
        _beam({0, 1.12f, -1.0f}, {0, 1.3f, 1.3f}, 0.24f, TIMBER);
        for (float s : {1.0f, -1.0f}) {
            box({s * 0.42f, 1.28f, 0.95f}, {0.26f, 0.6f, 0.2f}, DTIMBER);
            tube({s * 0.42f, 0.98f, 0.95f}, {s * 0.42f, 1.58f, 0.95f}, 0.07f, 0.07f, ROPE, 7, 3);
            // The arm's tip is also where the string starts, and both halves of the string end at
            // z = -0.55, where the bolt begins. Change these points together.
            _beam({s * 0.42f, 1.28f, 0.95f}, {s * 0.966f, 1.32f, 0.45f}, 0.08f, ARMS);
            tube({s * 0.966f, 1.32f, 0.45f}, {0, 1.36f, -0.55f}, 0.012f, 0.012f, ROPE, 3);
        }
        box({0, 1.3f, 0.95f}, {1.1f, 0.1f, 0.22f}, DTIMBER);
        tube({0, 1.4f, -0.55f}, {0, 1.48f, 1.35f}, 0.03f, 0.03f, ASH, 6, 1);
        tube({0, 1.48f, 1.35f}, {0, 1.49f, 1.62f}, 0.04f, 0.002f, BRIGHT, 6);
        tube({-0.3f, 1.1f, -0.95f}, {0.3f, 1.1f, -0.95f}, 0.06f, 0.06f, DTIMBER, 7, 3);
        box({0, 1.36f, 0.4f}, {0.36f, 0.5f, 0.05f}, t1(0.9f));
        box({0, 1.36f, 0.43f}, {0.1f, 0.5f, 0.02f}, t2());
    }
    at(0);
}

} // namespace zz
