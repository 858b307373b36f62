// The figure builder's rig, colours and primitives, and the posing of arms.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/log.h"
#include "three/figures.h"

namespace zz {

namespace {

// Builds a figure's mesh piece by piece from plain shapes. A caller picks a piece with at() or
// hat(), which stores its joint data; then boxes, tubes, balls, stacks, slabs and discs break into
// triangles that end in _push, which moves each corner by xf and lift and stores it with the piece
// and joints current at that moment. So lift, xf and the piece must be set before a shape is
// drawn. set_arm and turn_from afterwards rework vertices already stored, and mesh() copies the
// lists out. The level in coarse thins the shapes as they are made.
constexpr float TAU = 6.28318530718f;

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// The alpha is blended like the other channels, so mixing two colour codes passes through the
// codes between them: half way from 1.0 to 0.5 is 0.75, which shade() reads as a hair colour.
FCol lerp(FCol a, FCol b, float t) {
    return a + (b - a) * t;
}
// Turns and scales only: mapVector leaves out the matrix's translation, so the result can serve as
// a normal or as an offset from a centre.
QVector3D bmap(const QMatrix4x4& m, QVector3D v) {
    return m.mapVector(v);
}

} // namespace

// The metals down to GOLD share the alpha 0.85, the wood, cloth and hide colours have 1.0 and SKIN
// alone has 0.9. The alpha is a code and not an opacity, so a new metal needs the same value to be
// treated like these.
const FCol Figures::STEEL{0.74f, 0.76f, 0.8f, 0.85f};
const FCol Figures::BRIGHT{0.86f, 0.88f, 0.92f, 0.85f};
const FCol Figures::DSTEEL{0.48f, 0.5f, 0.54f, 0.85f};
const FCol Figures::MAIL{0.5f, 0.52f, 0.56f, 0.85f};
const FCol Figures::IRON{0.3f, 0.31f, 0.33f, 0.85f};
const FCol Figures::BRASS{0.82f, 0.64f, 0.26f, 0.85f};
const FCol Figures::GOLD{0.96f, 0.78f, 0.28f, 0.85f};
const FCol Figures::WOODC{0.42f, 0.28f, 0.16f, 1.0f};
const FCol Figures::DWOOD{0.29f, 0.19f, 0.11f, 1.0f};
const FCol Figures::ASH{0.68f, 0.56f, 0.38f, 1.0f};
const FCol Figures::YEW{0.6f, 0.4f, 0.22f, 1.0f};
const FCol Figures::LEATHER{0.37f, 0.25f, 0.15f, 1.0f};
const FCol Figures::DLEATHER{0.2f, 0.14f, 0.09f, 1.0f};
const FCol Figures::LINEN{0.86f, 0.82f, 0.72f, 1.0f};
const FCol Figures::QUILT{0.7f, 0.68f, 0.6f, 1.0f};
const FCol Figures::WHITE{0.93f, 0.92f, 0.88f, 1.0f};
const FCol Figures::BLACK{0.1f, 0.1f, 0.11f, 1.0f};
const FCol Figures::DARK{0.07f, 0.06f, 0.06f, 1.0f};
const FCol Figures::RED{0.68f, 0.1f, 0.12f, 1.0f};
const FCol Figures::SAFFRON{0.86f, 0.66f, 0.2f, 1.0f};
const FCol Figures::GREEN{0.2f, 0.36f, 0.17f, 1.0f};
const FCol Figures::FUR{0.36f, 0.27f, 0.19f, 1.0f};
const FCol Figures::STRAW{0.84f, 0.72f, 0.42f, 1.0f};
const FCol Figures::SKIN{0.84f, 0.63f, 0.49f, 0.9f};

// The three channels hold one brightness and no hue, and the alpha 0.5 marks the colour as the
// first team's; t2 does the same with 0.0.
FCol Figures::t1(float s) {
    return {s, s, s, 0.5f};
}
FCol Figures::t2(float s) {
    return {s, s, s, 0.0f};
}
// Here x is the brightness and y a selector, not red and green. hair() packs its values the same
// way under another code, and shade() relies on this layout.
FCol Figures::spun(float s, float which) {
    return {s, which, 0.0f, 0.3f};
}
FCol Figures::hair(float s, float which) {
    return {s, which, 0.0f, 0.7f};
}
// Replaces the code and keeps the numbers, so a team, spun or hair colour passed in loses the code
// that gave its numbers their meaning.
FCol Figures::glow(FCol col) {
    col.setW(0.97f);
    return col;
}

FCol Figures::shade(FCol col, float k) {
    const float a = col.w();
    // These two alpha ranges catch spun (0.3) and hair (0.7). Their y is a selector, so only the
    // brightness in x may be scaled: shading spun(1, 0.37) by 0.78 gives x 0.78 and leaves y at
    // 0.37.
    if ((a > 0.2f && a < 0.4f) || (a > 0.6f && a < 0.78f)) return {col.x() * k, col.y(), col.z(), a};
    return {col.x() * k, col.y() * k, col.z() * k, a};
}

// Turns p by the shortest rotation that carries from onto to; both must be unit vectors. For
// example, from straight down to +z, the point (0, -0.28, 0) lands on (0, 0, 0.28).
QVector3D Figures::_swing(QVector3D p, QVector3D from, QVector3D to) {
    const float cs = QVector3D::dotProduct(from, to);
    // Near opposite directions the cross product vanishes and 1 + cs goes to zero, so a half turn
    // about the x axis stands in. That fits a from that points straight up or down, as set_arm
    // gives it.
    if (cs < -0.9995f) return {p.x(), -p.y(), -p.z()};
    const QVector3D k = QVector3D::crossProduct(from, to);
    return p * cs + QVector3D::crossProduct(k, p) + k * (QVector3D::dotProduct(k, p) / (1.0f + cs));
}

// --- paints and looks ---

FCol Figures::paint_of(const std::string& name, FCol dflt) {
    static const std::map<std::string, FCol> names = {
        {"team", t1()},
        {"t1", t1()},
        {"t1d", t1(0.78f)},
        {"t2", t2()},
        {"t2d", t2(0.78f)},
        {"spun", spun(1.0f, 0.0f)},
        {"spun2", spun(1.0f, 0.37f)},
        {"spun3", spun(0.85f, 0.71f)},
        {"spun4", spun(1.1f, 0.19f)},
        {"linen", LINEN},
        {"quilt", QUILT},
        {"white", WHITE},
        {"black", BLACK},
        {"red", RED},
        {"green", GREEN},
        {"saffron", SAFFRON},
        {"fur", FUR},
        {"leather", LEATHER},
        {"dleather", DLEATHER},
        {"mail", MAIL},
        {"steel", STEEL},
        {"dsteel", DSTEEL},
        {"blue", rgb(0.17f, 0.28f, 0.5f)},
        {"brown", rgb(0.36f, 0.26f, 0.17f)},
        {"grey", rgb(0.45f, 0.44f, 0.42f)},
        {"russet", rgb(0.5f, 0.26f, 0.16f)},
        {"wine", rgb(0.42f, 0.1f, 0.14f)},
        {"ochre", rgb(0.68f, 0.52f, 0.24f)},
    };
    // An unknown name falls back to dflt without a warning; only a value of the wrong kind is
    // logged, in the overload below.
    auto it = names.find(name);
    return it == names.end() ? dflt : it->second;
}

FCol Figures::paint_of(const LookVal* val, FCol dflt) {
    if (!val) return dflt;
    if (auto* c = std::get_if<FCol>(val)) return *c;
    if (auto* s = std::get_if<std::string>(val)) return paint_of(*s, dflt);
    // Colours and texts have returned by now, so the value is a bool or a double, and
    // std::get<double> in the last branch cannot throw.
    char buf[64];
    if (auto* b = std::get_if<bool>(val))
        std::snprintf(buf, sizeof buf, "%s", *b ? "true" : "false");
    else
        std::snprintf(buf, sizeof buf, "%g", std::get<double>(*val));
    log_line("warning", std::string("Figures: not a paint: ") + buf);
    return dflt;
}

FCol Figures::paint_of(const Look& L, const std::string& key, FCol dflt) {
    auto it = L.find(key);
    return paint_of(it == L.end() ? nullptr : &it->second, dflt);
}

// A key that holds another kind of value counts as missing and nothing is converted. flag() and
// num() follow the same rule, so a look with the number 1 under a key still gives flag() its
// default.
std::string Figures::str(const Look& L, const std::string& key, const std::string& dflt) {
    auto it = L.find(key);
    if (it == L.end()) return dflt;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return dflt;
}

bool Figures::flag(const Look& L, const std::string& key, bool dflt) {
    auto it = L.find(key);
    if (it == L.end()) return dflt;
    if (auto* b = std::get_if<bool>(&it->second)) return *b;
    return dflt;
}

double Figures::num(const Look& L, const std::string& key, double dflt) {
    auto it = L.find(key);
    if (it == L.end()) return dflt;
    if (auto* d = std::get_if<double>(&it->second)) return *d;
    return dflt;
}

// --- rig ---

int Figures::fewer(int n, int least, bool quarters) const {
    // On the coarsest level a shape may fall to a triangle even if its caller asks for at least
    // four sides. Twelve sides become 6, 4 and 3 at levels 1, 2 and 3.
    if (coarse >= 3) least = std::min(least, 3);
    if (coarse <= 0 || n <= least) return n;
    // About a half, a third or a quarter; a ring of quarters keeps its quarters (the seams of a
    // split skirt).
    const int k = std::max(least, coarse == 1 ? (n + 1) / 2 : coarse == 2 ? (n + 1) / 3 : (n + 3) / 4);
    // The count is rounded to a multiple of four, so that a side boundary still falls on each
    // quarter: twelve sides at level 1 give 6, which becomes 8.
    return quarters && n % 4 == 0 ? std::max(4, (k + 2) / 4 * 4) : k;
}

// Chooses the piece for the vertices that follow and loads its pivot and joint heights. The lift
// is added here once, so a lift changed later needs a new call, or the joints stay at the old
// height while the vertices move.
void Figures::at(int p) {
    part = p;
    const float ly = lift.y();
    switch (p) {
    case 1:
    case 2:
        // The legs use the first joint slot for a weight, leg_w, where the arms keep a shoulder
        // height; the lower legs below have the knee there and the weight in the second slot.
        piv = HIP + ly, ja = leg_w, jb = 0;
        break;
    case 3:
    case 4:
    case 18:
    case 19:
    case 24:
    case 25:
    case 26:
    case 27:
    case 29:
        piv = WAIST + ly, ja = SHOULDER + ly, jb = 0;
        break;
    case 14:
    case 15:
        piv = HIP + ly, ja = KNEE + ly, jb = leg_w;
        break;
    case 16:
        piv = WAIST + ly, ja = 0, jb = 0;
        break;
    case 17:
        piv = WAIST + ly, ja = NECK + ly, jb = 0;
        break;
    case 28:
        piv = WAIST + ly, ja = SHOULDER + 0.04f + ly, jb = 0;
        break;
    default:
        piv = 0, ja = 0, jb = 0;
        break;
    }
    // Choosing a piece ends skirt mode, so skirt_w has to be set after at() or hat(), not before.
    skirt_w = -1.0f;
}

// For pieces whose pivot is not in the table of at(). The heights are stored as given, without the
// lift, and the second joint slot carries the pivot's z.
void Figures::hat(int p, float pivot_y, float joint_y, float pivot_z) {
    part = p;
    piv = pivot_y, ja = joint_y, jb = pivot_z;
    skirt_w = -1.0f;
}

void Figures::_push(QVector3D p, QVector3D nn, FCol col) {
    const QVector3D q = xf.map(p);
    if (skirt_w >= 0) {
        // The leg's pull on a skirt grows smoothly over 0.24 m below skirt_top, measured before
        // the lift. With the top at 1.03, a point at 0.91 gives t = 0.5 and half of skirt_w; from
        // 0.79 down it has the full weight.
        const float t = std::clamp((skirt_top - q.y()) / 0.24f, 0.0f, 1.0f);
        const float s = t * t * (3 - 2 * t);
        u1.emplace_back(skirt_w * s, 0.0f);
        // A skirt vertex goes to piece 1 or 2 by skirt_side, whatever part is set to, and turns
        // about the hip.
        u2.emplace_back(skirt_side > 0 ? 1.0f : 2.0f, HIP + lift.y());
    } else {
        u1.emplace_back(ja, jb);
        u2.emplace_back(float(part), piv);
    }
    // The five lists grow together, one entry each per vertex. mesh() and set_arm index them side
    // by side, so nothing may be added to one list alone.
    v.push_back(q + lift);
    n.push_back(bmap(xf, nn).normalized());
    c.push_back(col);
}

void Figures::tri(QVector3D a, QVector3D b, QVector3D d, FCol col) {
    QVector3D m = QVector3D::crossProduct(b - a, d - a);
    // Triangles without area are dropped, as they have no normal. Shapes count on this where
    // corners meet, as at a ball's poles or a cone's tip.
    if (m.lengthSquared() < 1e-14f) return;
    m.normalize();
    // The corners are stored as a, d, b: the normal comes from a, b, d running anticlockwise, and
    // the stored order is clockwise seen from the side the normal points to. tri_s keeps to the
    // same order.
    _push(a, m, col);
    _push(d, m, col);
    _push(b, m, col);
}

void Figures::quad(QVector3D a, QVector3D b, QVector3D cc, QVector3D d, FCol col) {
    tri(a, b, cc, col);
    tri(a, cc, d, col);
}

void Figures::tri_s(QVector3D a, QVector3D b, QVector3D d, QVector3D na, QVector3D nb, QVector3D nd, FCol ca,
                    FCol cb, FCol cd) {
    const QVector3D g = QVector3D::crossProduct(b - a, d - a);
    if (g.lengthSquared() < 1e-14f) return;
    // The given normals decide which way the triangle faces, so callers may pass the corners in
    // either order. Normals turned to the other side therefore turn the face as well.
    if (QVector3D::dotProduct(g, na + nb + nd) >= 0) {
        _push(a, na, ca);
        _push(d, nd, cd);
        _push(b, nb, cb);
    } else {
        _push(a, na, ca);
        _push(b, nb, cb);
        _push(d, nd, cd);
    }
}

bool Figures::unseen(float extent) const {
    return coarse >= 3 && extent < TINY;
}

void Figures::box(QVector3D ctr, QVector3D sz, FCol col, const QMatrix4x4& bs, QVector2D top) {
    // The longest side decides, so a long thin piece stays on the coarsest figures while a small
    // lump is dropped.
    if (unseen(std::max({std::abs(sz.x()), std::abs(sz.y()), std::abs(sz.z())}))) return;
    // A thin plate on the coarsest figures keeps only its two broad faces: its edges are a
    // sliver of a pixel.
    int thin_axis = -1;
    if (coarse >= 3)
        for (int k = 0; k < 3; ++k)
            if (std::abs(sz[k]) < TINY / 2) thin_axis = k;
    // The bits of a corner's index choose its side: 1 for +x, 2 for +y, 4 for +z. The upper
    // corners are scaled by top, so a top of {0, 1} makes a ridge along z.
    QVector3D p[8];
    for (int i = 0; i < 8; ++i) {
        QVector3D o((i & 1 ? 0.5f : -0.5f) * sz.x(), (i & 2 ? 0.5f : -0.5f) * sz.y(),
                    (i & 4 ? 0.5f : -0.5f) * sz.z());
        if (i & 2) o = QVector3D(o.x() * top.x(), o.y(), o.z() * top.y());
        p[i] = ctr + bmap(bs, o);
    }
    // +z, -z, +x, -x, top, bottom; each turned so that its normal points away from the centre.
    static const int F[6][4] = {{4, 5, 7, 6}, {1, 0, 2, 3}, {5, 1, 3, 7},
                                {0, 4, 6, 2}, {6, 7, 3, 2}, {0, 1, 5, 4}};
    QVector3D mid;
    for (const auto& q : p)
        mid += q;
    mid /= 8.0f;
    for (int fi = 0; fi < 6; ++fi) {
        const int* f = F[fi];
        // Faces 0-1 lie across z, 2-3 across x, 4-5 across y.
        if (thin_axis >= 0 && fi / 2 != (thin_axis == 2 ? 0 : thin_axis == 0 ? 1 : 2)) continue;
        const QVector3D fc = (p[f[0]] + p[f[1]] + p[f[2]] + p[f[3]]) / 4.0f;
        // The sum over both halves of the face still gives a direction when a taper has collapsed
        // one half to nothing.
        const QVector3D g = QVector3D::crossProduct(p[f[1]] - p[f[0]], p[f[2]] - p[f[0]]) +
                            QVector3D::crossProduct(p[f[2]] - p[f[0]], p[f[3]] - p[f[0]]);
        if (QVector3D::dotProduct(g, fc - mid) >= 0)
            quad(p[f[0]], p[f[1]], p[f[2]], p[f[3]], col);
        else
            quad(p[f[0]], p[f[3]], p[f[2]], p[f[1]], col);
    }
}

void Figures::tube(QVector3D a, QVector3D b, float r0, float r1, FCol col, int sides, int caps) {
    tube(a, b, r0, r1, col, sides, caps, col);
}

// The colour runs from col at a to col1 at b. In caps, bit 1 closes the end at a and bit 2 the end
// at b, so 3 closes both.
void Figures::tube(QVector3D a, QVector3D b, float r0, float r1, FCol col, int sides, int caps, FCol col1) {
    QVector3D ax = b - a;
    const float L = ax.length();
    if (L < 1e-6f || unseen(std::max(L, 2 * std::max(r0, r1)))) return;
    ax /= L;
    // Any vector across the axis will do for e1. The reference changes from x to y when the axis
    // lies near x, because the cross product would otherwise shrink to nothing.
    const QVector3D e1 = std::abs(ax.x()) < 0.9f ? QVector3D::crossProduct(ax, {1, 0, 0}).normalized()
                                                 : QVector3D::crossProduct(ax, {0, 1, 0}).normalized();
    const QVector3D e2 = QVector3D::crossProduct(ax, e1);
    // Tilts the normals toward the narrower end: from radius 0.04 to 0.02 over a length of 0.2 the
    // slope is 0.1.
    const float slope = (r0 - r1) / L;
    sides = fewer(sides, 3);
    // The ends of a thin tube are not seen on the coarsest figures.
    const float thin = coarse >= 3 ? TINY / 2 : 0.001f;
    for (int i = 0; i < sides; ++i) {
        const float t0 = TAU * float(i) / float(sides), t1a = TAU * float(i + 1) / float(sides);
        const QVector3D d0 = e1 * std::cos(t0) + e2 * std::sin(t0),
                        d1 = e1 * std::cos(t1a) + e2 * std::sin(t1a);
        const QVector3D n0 = (d0 + ax * slope).normalized(), n1 = (d1 + ax * slope).normalized();
        const QVector3D a0 = a + d0 * r0, a1 = a + d1 * r0, b0 = b + d0 * r1, b1 = b + d1 * r1;
        tri_s(a0, a1, b1, n0, n1, n1, col, col, col1);
        tri_s(a0, b1, b0, n0, n1, n0, col, col1, col1);
        if ((caps & 1) && r0 > thin) tri_s(a, a1, a0, -ax, -ax, -ax, col, col, col);
        if ((caps & 2) && r1 > thin) tri_s(b, b0, b1, ax, ax, ax, col1, col1, col1);
    }
}

void Figures::ball(QVector3D ctr, QVector3D rad, FCol col, int seg, int rings, float lat0, float lat1) {
    ball(ctr, rad, col, seg, rings, lat0, lat1, col);
}

// Latitudes run from 0 at the top pole to 1 at the bottom, so 0 to 0.5 is the upper half, left
// open below. The colour goes from col at lat0 to col_low at lat1.
void Figures::ball(QVector3D ctr, QVector3D rad, FCol col, int seg, int rings, float lat0, float lat1,
                   FCol col_low) {
    if (unseen(2 * std::max({rad.x(), rad.y(), rad.z()}))) return;
    auto pt = [&](float th, float ph, QVector3D& nrm) {
        const QVector3D d(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
        // On an ellipsoid the normal is the unit direction divided by the radii, not the direction
        // itself, so no radius may be zero.
        nrm = QVector3D(d.x() / rad.x(), d.y() / rad.y(), d.z() / rad.z()).normalized();
        return ctr + d * rad;
    };
    const float PI = TAU / 2;
    seg = fewer(seg, 4);
    rings = fewer(rings, 2);
    for (int r = 0; r < rings; ++r) {
        const float f0 = float(r) / float(rings), f1 = float(r + 1) / float(rings);
        const float th0 = PI * lerp(lat0, lat1, f0), th1 = PI * lerp(lat0, lat1, f1);
        const FCol c0 = lerp(col, col_low, f0), c1 = lerp(col, col_low, f1);
        for (int s = 0; s < seg; ++s) {
            const float p0 = TAU * float(s) / float(seg), p1 = TAU * float(s + 1) / float(seg);
            QVector3D n00, n01, n10, n11;
            const QVector3D a = pt(th0, p0, n00), b = pt(th0, p1, n01), cc = pt(th1, p1, n11),
                            d = pt(th1, p0, n10);
            tri_s(a, b, cc, n00, n01, n11, c0, c0, c1);
            tri_s(a, cc, d, n00, n11, n10, c0, c1, c1);
        }
    }
}

// Joins a row of elliptic rings into one surface. Rings are thinned first, then points and normals
// are laid out for those kept, and then come the bands, the skirt's seams and the caps. Fewer than
// two rings draw nothing.
void Figures::stack(const std::vector<Ring>& all_rings, int sides, const StackOpt& o) {
    if (all_rings.size() < 2 || sides < 1) return;
    // Paints name their columns on the stack as built at full detail; a coarser stack paints
    // each of its sides as the full column at that side's middle.
    const int full_sides = sides;
    sides = fewer(sides, 4, true);
    // With twelve columns cut to four sides, sides 0 to 3 take the paint of columns 1, 4, 7 and
    // 10.
    auto col = [&](int i) { return sides == full_sides ? i : (2 * i + 1) * full_sides / (2 * sides); };
    // The coarsest figures keep of a stack its two ends, its widest ring (when it stands out of
    // the ends' blend by BULGE or more) and each ring that
    // bounds a band of another colour (a ring whose colour is not the blend of its neighbours',
    // or where the paint changes): the outline keeps its size and colours, its curve is coarser.
    // A painted band is painted by its place in the whole stack.
    std::vector<size_t> orig(all_rings.size());
    for (size_t j = 0; j < orig.size(); ++j)
        orig[j] = j;
    if (coarse >= 3 && all_rings.size() > 2) {
        const QVector3D ax = o.axis.normalized();
        size_t widest = 1;
        for (size_t j = 1; j + 1 < all_rings.size(); ++j)
            if (all_rings[j].rs + all_rings[j].rf > all_rings[widest].rs + all_rings[widest].rf) widest = j;
        {
            // A bulge of a centimetre or so (a calf) is not kept.
            const Ring &lo = all_rings.front(), &at = all_rings[widest], &hi = all_rings.back();
            const float span = QVector3D::dotProduct(hi.c - lo.c, ax);
            const float t = std::abs(span) > 1e-5f
                                ? std::clamp(QVector3D::dotProduct(at.c - lo.c, ax) / span, 0.0f, 1.0f)
                                : 0.5f;
            const float out = std::max(at.rs - lerp(lo.rs, hi.rs, t), at.rf - lerp(lo.rf, hi.rf, t));
            // Zero means that no ring is kept for its width: the loop below starts at 1, so no
            // ring matches it. Between two ends of radius 0.05, a ring of 0.06 stands out by 0.01
            // and is not kept for that.
            if (out < BULGE) widest = 0;
        }
        // A paint that hands back the ring's own colour counts as no paint. This calls o.paint,
        // which may be empty, so the loop below tests it first.
        auto painted = [&](int i, size_t j) {
            const FCol p = o.paint(col(i), int(j), all_rings[j].col);
            return p != all_rings[j].col ? std::optional<FCol>(p) : std::nullopt;
        };
        orig.assign(1, 0);
        for (size_t j = 1; j + 1 < all_rings.size(); ++j) {
            const Ring &lo = all_rings[j - 1], &at = all_rings[j], &hi = all_rings[j + 1];
            const float span = QVector3D::dotProduct(hi.c - lo.c, ax);
            const float t = std::abs(span) > 1e-5f ? QVector3D::dotProduct(at.c - lo.c, ax) / span : 0.5f;
            // The alpha takes part in the comparison, so a change of colour code between rings is
            // kept even where the shades agree.
            const FCol off = at.col - lerp(lo.col, hi.col, std::clamp(t, 0.0f, 1.0f));
            bool edge = j == widest || std::max({std::abs(off.x()), std::abs(off.y()), std::abs(off.z()),
                                                 std::abs(off.w())}) > 0.02f;
            // Paint on one band and not the next, or another paint: a shade that only follows
            // the rings' own blend does not count.
            for (int i = 0; o.paint && !edge && i < sides; ++i) {
                const auto plo = painted(i, j - 1), phi = painted(i, j);
                edge =
                    plo.has_value() != phi.has_value() ||
                    (plo && std::max({std::abs(plo->x() - phi->x()), std::abs(plo->y() - phi->y()),
                                      std::abs(plo->z() - phi->z()), std::abs(plo->w() - phi->w())}) > 0.06f);
            }
            if (edge) orig.push_back(j);
        }
        orig.push_back(all_rings.size() - 1);
    }
    std::vector<Ring> rings;
    rings.reserve(orig.size());
    for (size_t j : orig)
        rings.push_back(all_rings[j]);
    const QVector3D axis = o.axis.normalized();
    // Only the part of front across the axis is used; a front along the axis leaves nothing, and
    // +z takes its place. With the axis up and front +z, side is +x, so the columns start at +x
    // and reach the front after a quarter turn.
    QVector3D front = o.front - axis * QVector3D::dotProduct(o.front, axis);
    front = front.lengthSquared() < 1e-10f ? QVector3D(0, 0, 1) : front.normalized();
    const QVector3D side = QVector3D::crossProduct(axis, front);
    const int R = int(rings.size());
    const float flip = o.flip ? -1.0f : 1.0f;
    std::vector<std::vector<QVector3D>> P, N;
    P.resize(size_t(R)), N.resize(size_t(R));
    auto ang = [&](float i) { return TAU * lerp(o.a0, o.a1, i / float(sides)); };
    for (int j = 0; j < R; ++j) {
        const Ring& rg = rings[size_t(j)];
        const Ring& lo = rings[size_t(std::max(0, j - 1))];
        const Ring& hi = rings[size_t(std::min(R - 1, j + 1))];
        const float ds = QVector3D::dotProduct(hi.c - lo.c, axis);
        // One point more than there are sides, since a stack may cover only an arc from a0 to a1;
        // on a full turn the last point repeats the first.
        for (int i = 0; i <= sides; ++i) {
            const float th = ang(float(i)), cs = std::cos(th), sn = std::sin(th);
            P[size_t(j)].push_back(rg.c + side * (rg.rs * cs) + front * (rg.rf * sn));
            const QVector3D in =
                (side * (cs / std::max(rg.rs, 0.001f)) + front * (sn / std::max(rg.rf, 0.001f))).normalized();
            float slope = 0;
            // Leans the normal down the axis where the stack widens and up where it narrows,
            // measured across the neighbouring rings. Rings at one height would divide by zero, so
            // they keep the slope 0.
            if (std::abs(ds) > 1e-5f)
                slope = (std::hypot(hi.rs * cs, hi.rf * sn) - std::hypot(lo.rs * cs, lo.rf * sn)) / ds;
            N[size_t(j)].push_back((in - axis * slope).normalized() * flip);
        }
    }
    for (int j = 0; j + 1 < R; ++j) {
        const FCol cj = rings[size_t(j)].col, ck = rings[size_t(j + 1)].col;
        for (int i = 0; i < sides; ++i) {
            // Set for a whole column by its middle, so that its corners follow the same leg. With
            // twelve sides, column 2 (75 degrees) goes to piece 1 and column 3 (105 degrees) to
            // piece 2.
            skirt_side = std::cos(ang(float(i) + 0.5f));
            FCol ca = cj, cb = ck;
            if (o.paint) {
                const FCol p = o.paint(col(i), int(orig[size_t(j)]), cj);
                // A painted band is flat in the paint's colour, while an unpainted one blends from
                // its ring to the next.
                if (p != cj) ca = cb = p;
            }
            const auto& p0 = P[size_t(j)];
            const auto& p1 = P[size_t(j + 1)];
            const auto& n0 = N[size_t(j)];
            const auto& n1 = N[size_t(j + 1)];
            const size_t a = size_t(i), b = size_t(i + 1);
            tri_s(p0[a], p0[b], p1[b], n0[a], n0[b], n1[b], ca, ca, cb);
            tri_s(p0[a], p1[b], p1[a], n0[a], n1[b], n1[a], ca, cb, cb);
        }
    }
    if (skirt_w >= 0) {
        for (int i = 1; i < sides; ++i) {
            const float th = ang(float(i));
            // Only the column edges at the middle of the front and back are seams. They exist
            // because the side count keeps its quarters: with twelve sides they are edges 3 and 9.
            if (std::abs(std::cos(th)) > 0.001f) continue;
            const QVector3D nn = front * (std::sin(th) >= 0 ? 1.0f : -1.0f);
            for (int j = 0; j + 1 < R; ++j) {
                const QVector3D pa = P[size_t(j)][size_t(i)], pb = P[size_t(j + 1)][size_t(i)];
                const FCol ca = shade(rings[size_t(j)].col, 0.78f),
                           cb = shade(rings[size_t(j + 1)].col, 0.78f);
                // The strip has no width at rest: both its edges lie on the seam, one tied to each
                // leg, and it opens when the legs part. It calls _push directly because tri and
                // tri_s would drop a triangle without area.
                auto put = [&](QVector3D p, bool left, FCol col) {
                    skirt_side = left ? 1.0f : -1.0f;
                    _push(p, nn, col);
                };
                put(pa, true, ca), put(pa, false, ca), put(pb, false, cb);
                put(pa, true, ca), put(pb, false, cb), put(pb, true, cb);
            }
        }
    }
    // A fan about the ring's centre in the ring's own colour, without the paint. The first ring's
    // cap faces against the axis and the last one's along it, so capped rings must be listed in
    // the axis's direction.
    auto cap = [&](int j, QVector3D nn) {
        const Ring& rg = rings[size_t(j)];
        const auto& p = P[size_t(j)];
        for (int i = 0; i < sides; ++i)
            tri_s(rg.c, p[size_t(i)], p[size_t(i + 1)], nn, nn, nn, rg.col, rg.col, rg.col);
    };
    if (o.cap0) cap(0, -axis * flip);
    if (o.cap1) cap(R - 1, axis * flip);
}

// The outline lies in the local x and y, with the front toward +z, and bs turns it into place.
// Both faces are fans from the mean of the points, so each point must be in straight view from
// there.
void Figures::slab(const std::vector<QVector2D>& outline, QVector3D ctr, float depth, FCol col_front,
                   FCol col_back, const QMatrix4x4& bs) {
    if (outline.size() < 3) return;
    // The coarsest figures keep every other point of a long outline (a round shield's rim) and
    // its sharp corners.
    std::vector<QVector2D> kept;
    if (coarse >= 3 && outline.size() > 6)
        for (size_t i = 0; i < outline.size(); ++i) {
            // A sharp corner stays (a kite shield's point, a blade's tip).
            const size_t N0 = outline.size();
            const QVector2D in = outline[i] - outline[(i + N0 - 1) % N0],
                            out = outline[(i + 1) % N0] - outline[i];
            const float cs = QVector2D::dotProduct(in, out) / std::max(in.length() * out.length(), 1e-9f);
            // The cosine between the edges into and out of the point; below 0.75 the outline turns
            // by more than about 41 degrees. A regular rim of 14 points turns by about 26 at each,
            // so it keeps 7.
            if (i % 2 == 0 || cs < 0.75f) kept.push_back(outline[i]);
        }
    const std::vector<QVector2D>& pts = kept.empty() ? outline : kept;
    QVector2D cen;
    for (const auto& p : pts)
        cen += p;
    cen /= float(pts.size());
    const QVector3D fz = bmap(bs, {0, 0, 1}).normalized();
    auto P = [&](QVector2D q, float z) { return ctr + bmap(bs, QVector3D(q.x(), q.y(), z)); };
    const float h = depth / 2;
    const size_t N = pts.size();
    // The edges face outward whichever way the outline runs (a round outline runs clockwise).
    float area = 0;
    // Twice the signed area: positive when the outline runs anticlockwise. The sign turns the edge
    // normals outward below.
    for (size_t i = 0; i < N; ++i)
        area += pts[i].x() * pts[(i + 1) % N].y() - pts[(i + 1) % N].x() * pts[i].y();
    const float out = area >= 0 ? 1.0f : -1.0f;
    for (size_t i = 0; i < N; ++i) {
        const QVector2D A = pts[i], B = pts[(i + 1) % N];
        tri_s(P(cen, h), P(A, h), P(B, h), fz, fz, fz, col_front, col_front, col_front);
        tri_s(P(cen, -h), P(B, -h), P(A, -h), -fz, -fz, -fz, col_back, col_back, col_back);
        // The edge of a thin board or blade does not show on the coarsest figures.
        if (coarse >= 3 && depth < TINY / 2) continue;
        const QVector3D e = P(B, h) - P(A, h);
        const QVector3D nn = QVector3D::crossProduct(e, fz).normalized() * out;
        tri_s(P(A, h), P(B, h), P(B, -h), nn, nn, nn, col_back, col_back, col_back);
        tri_s(P(A, h), P(B, -h), P(A, -h), nn, nn, nn, col_back, col_back, col_back);
    }
}

void Figures::blade(const std::vector<QVector2D>& pts, float thick, FCol col) {
    blade(pts, thick, col, col);
}

void Figures::blade(const std::vector<QVector2D>& pts, float thick, FCol col, FCol col_back) {
    // Outline x along +z, y along +y, the slab's front (+z) looking toward -x.
    QMatrix4x4 bs;
    bs.rotate(-90.0f, 0, 1, 0);
    // The slab is centred on the origin, so the outline's own numbers place the blade: a point
    // (0.1, 1.2) lands at z 0.1, y 1.2.
    slab(pts, {0, 0, 0}, thick, col, col_back, bs);
}

void Figures::disc(QVector3D ctr, QVector3D axis, float r, float thick, FCol col, int sides) {
    disc(ctr, axis, r, thick, col, sides, col);
}

void Figures::disc(QVector3D ctr, QVector3D axis, float r, float thick, FCol col, int sides, FCol col_edge) {
    if (unseen(2 * r)) return;
    const QVector3D ax = axis.normalized();
    const QVector3D a = ctr - ax * (thick / 2), b = ctr + ax * (thick / 2);
    // The tube makes only the rim and gets the full side count, as it thins the count itself;
    // thinning it here first would do so twice, 10 to 5 to 3 at level 1.
    tube(a, b, r, r, col_edge, sides, 0);
    const QVector3D e1 = std::abs(ax.x()) < 0.9f ? QVector3D::crossProduct(ax, {1, 0, 0}).normalized()
                                                 : QVector3D::crossProduct(ax, {0, 1, 0}).normalized();
    const QVector3D e2 = QVector3D::crossProduct(ax, e1);
    sides = fewer(sides, 4);
    for (int i = 0; i < sides; ++i) {
        const float t0 = TAU * float(i) / float(sides), t1a = TAU * float(i + 1) / float(sides);
        const QVector3D d0 = (e1 * std::cos(t0) + e2 * std::sin(t0)) * r;
        const QVector3D d1 = (e1 * std::cos(t1a) + e2 * std::sin(t1a)) * r;
        tri_s(b, b + d0, b + d1, ax, ax, ax, col, col, col);
        tri_s(a, a + d1, a + d0, -ax, -ax, -ax, col, col, col);
    }
}

// Writes plain triangles without an index list, three vertices each. The joint data travel as the
// two sets of texture coordinates: uv has the joints, uv2 the piece and its pivot. The builder is
// left unchanged.
gl::MeshPtr Figures::mesh() const {
    auto m = std::make_shared<gl::Mesh>();
    gl::Surface s;
    const size_t N = v.size();
    s.pos.reserve(N * 3), s.nrm.reserve(N * 3), s.col.reserve(N * 4), s.uv.reserve(N * 2),
        s.uv2.reserve(N * 2);
    for (size_t i = 0; i < N; ++i) {
        s.pos.insert(s.pos.end(), {v[i].x(), v[i].y(), v[i].z()});
        s.nrm.insert(s.nrm.end(), {n[i].x(), n[i].y(), n[i].z()});
        s.col.insert(s.col.end(), {c[i].x(), c[i].y(), c[i].z(), c[i].w()});
        s.uv.insert(s.uv.end(), {u1[i].x(), u1[i].y()});
        s.uv2.insert(s.uv2.end(), {u2[i].x(), u2[i].y()});
    }
    m->surfaces.push_back(std::move(s));
    return m;
}

// Poses one arm for good, from the vertices stored since index from. It expects the arm to have
// been built hanging straight down with the present lift. h is the hand's place measured from the
// shoulder, sw swings the elbow about the line between them, and item_dir is where the held
// piece's up direction ends.
void Figures::set_arm(int from, bool left, QVector3D h, float sw, QVector3D item_dir) {
    const QVector3D S =
        QVector3D(left ? SHX : -SHX, SHOULDER + lift.y(), 0) + QVector3D(lift.x(), 0, lift.z());
    const float ln = std::max(h.length(), 0.0001f);
    const QVector3D dir = h / ln;
    // The reach stays between 0.1 and 0.544 m, just short of the arm's full 0.55, so the elbow
    // keeps a slight bend and the division below never meets zero.
    const float dist = std::clamp(ln, 0.1f, UPPER + FORE - 0.006f);
    const QVector3D H = S + dir * dist;
    // The law of cosines: a is the distance along the line to the hand at which the elbow stands
    // out, and r how far it stands out. For a hand 0.4 m away, a is about 0.207 and r about 0.189.
    const float a = (UPPER * UPPER - FORE * FORE + dist * dist) / (2 * dist);
    const float r = std::sqrt(std::max(UPPER * UPPER - a * a, 0.0f));
    // What is left of straight down once the part along the arm is taken away, so the elbow hangs
    // below the line. An arm pointing straight up or down leaves nothing, and the elbow then goes
    // back, toward -z.
    QVector3D dn = QVector3D(0, -1, 0) + dir * dir.y();
    dn = dn.length() > 0.05f ? dn.normalized() : QVector3D(0, 0, -1);
    const QVector3D E =
        S + dir * a + (dn * std::cos(sw) + QVector3D::crossProduct(dir, dn) * std::sin(sw)) * r;
    const QVector3D up_b = (E - S).normalized(), fore_b = (H - E).normalized(), item = item_dir.normalized();
    const QVector3D down(0, -1, 0), up(0, 1, 0);
    const int pu = left ? 3 : 4, pf = left ? 18 : 19, pi = left ? 25 : 24;
    for (size_t i = size_t(std::max(from, 0)); i < v.size(); ++i) {
        const int p = int(std::lround(u2[i].x()));
        QVector3D o, f, t, base;
        // Each piece turns about its joint in the hanging arm (o) and is set down at that joint's
        // new place (base): shoulder, elbow, then hand. Other pieces are left alone.
        if (p == pu)
            base = S, o = S, f = down, t = up_b;
        else if (p == pf)
            base = E, o = S + QVector3D(0, -UPPER, 0), f = down, t = fore_b;
        else if (p == pi)
            base = H, o = S + QVector3D(0, -UPPER - FORE, 0), f = up, t = item;
        else
            continue;
        v[i] = base + _swing(v[i] - o, f, t);
        n[i] = _swing(n[i], f, t);
        // The posed vertices join piece 16, with the waist as pivot and no further joints, as
        // at(16) would set it. A second call for the same arm therefore finds nothing to move.
        u2[i] = QVector2D(16, WAIST + lift.y());
        u1[i] = QVector2D(0, 0);
    }
}

// Turns the vertices from an index on about a point, normals included. The stored joint heights
// stay as they were, so a large turn does not carry the joints along.
void Figures::turn_from(int from, const QMatrix4x4& bs, QVector3D about) {
    for (size_t i = size_t(std::max(from, 0)); i < v.size(); ++i) {
        v[i] = about + bmap(bs, v[i] - about);
        n[i] = bmap(bs, n[i]).normalized();
    }
}

} // namespace zz
