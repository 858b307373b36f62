// Headgear with its ornaments, and shields with their devices.
#include <cmath>

#include "three/figures.h"

namespace zz {

namespace {

constexpr float TAU = 6.28318530718f;

// Takes radians, while QMatrix4x4::rotate wants degrees, hence the factor 180/pi: the sallet's
// 0.55 becomes about 31.5 degrees.
QMatrix4x4 rot(float rad, float x, float y, float z) {
    QMatrix4x4 m;
    m.rotate(rad * 57.2957795f, x, y, z);
    return m;
}

// Shoelace sum over the closed outline, the last corner being joined to the first. The sign tells
// the direction: positive for counter-clockwise with y up, as the kite runs, negative for the
// clockwise outlines of _round. An empty list skips the loop and gives 0.
float signed_area(const std::vector<QVector2D>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const QVector2D q = p[i], r = p[(i + 1) % p.size()];
        a += q.x() * r.y() - r.x() * q.y();
    }
    return a / 2;
}

} // namespace

// Exact match against a fixed list. No name here is also in covering_helm, so at most one of the
// two tests is true; for helms in neither list, such as nasal or kettle, both are false.
bool Figures::closed_helm(const std::string& h) {
    return h == "greathelm" || h == "crowned" || h == "sugarloaf" || h == "barbute" || h == "armet" ||
           h == "visor";
}

bool Figures::covering_helm(const std::string& h) {
    return h == "hood" || h == "mailcoif" || h == "bascinet" || h == "conical" || h == "wimple" ||
           h == "scarf" || h == "coif" || h == "cap";
}

// Each row holds the three leading arguments of _r and then its last one; the shared colour goes
// in between. A final row with zeros in its second and third place draws the bowl in to a point,
// so it needs no lid.
void Figures::_dome(const std::vector<std::array<float, 4>>& rings, FCol col, int sides, const StackOpt& o) {
    std::vector<Ring> rs;
    for (const auto& r : rings)
        rs.push_back(_r(r[0], r[1], r[2], col, r[3]));
    stack(rs, sides, o);
}

void Figures::_nasal(FCol col, float y) {
    box({0, y, 0.136f}, {0.03f, 0.13f, 0.014f}, col);
}

void Figures::_aventail(FCol col) {
    stack({_r(1.43f, 0.225f, 0.16f, col, -0.005f), _r(1.5f, 0.15f, 0.13f, col, -0.005f),
           _r(1.585f, 0.128f, 0.126f, col, -0.008f)},
          10);
}

// Each point is an offset from the one before, so moving the foot moves the whole plume. From at_y
// 1.8 the heights are 1.8, 1.9, 1.97 and 1.95: up, back, then drooping. Neighbouring tubes share
// end point and radius, which keeps the joints smooth.
void Figures::_plume(FCol col, float at_y, float back) {
    const QVector3D p0(0, at_y, back), p1 = p0 + QVector3D(0, 0.1f, -0.03f),
                                       p2 = p1 + QVector3D(0, 0.07f, -0.09f),
                                       p3 = p2 + QVector3D(0, -0.02f, -0.11f);
    tube(p0, p1, 0.02f, 0.045f, col, 6);
    tube(p1, p2, 0.045f, 0.05f, col, 6);
    tube(p2, p3, 0.05f, 0.012f, shade(col, 0.85f), 6, 2);
}

// The point boxes are centred 0.055 above y and are 0.05 high, so they start at y + 0.03 and sink
// 0.005 into the band instead of floating above it.
void Figures::_crown(float y, float r) {
    tube({0, y, 0}, {0, y + 0.035f, 0}, r + 0.004f, r + 0.006f, GOLD, 12);
    for (int i = 0; i < 8; ++i) {
        const float a = TAU * float(i) / 8;
        const QVector3D d(std::cos(a), 0, std::sin(a));
        // The point's thin side (z) faces outward.
        QMatrix4x4 bs;
        // A turn of t degrees about y carries +z to (sin t, 0, cos t); with t = 90 - a that is
        // exactly d. At a = 0 the box turns 90 degrees and its thin side looks along +x.
        bs.rotate(90.0f - a * 57.2957795f, 0, 1, 0);
        box(d * (r + 0.004f) + QVector3D(0, y + 0.055f, 0), {0.022f, 0.05f, 0.012f}, GOLD, bs, {0.2f, 1.0f});
    }
}

// Works from the inside out: the under-layer, then one helm branch, then ornaments that don't
// depend on the branch. A name that no branch knows, like the default none, still gets its
// under-layer and ornaments. The face looks towards +z.
void Figures::_helm(const Look& L) {
    at(17);
    const std::string helm = str(L, "helm", "none");
    // Several cloth branches read helmc again with a fallback of their own, because hcol has
    // already become STEEL when the look names no colour.
    const FCol hcol = paint_of(L, "helmc", STEEL);
    const std::string under = str(L, "under");
    if (under == "coif") ball({0, 1.66f, -0.02f}, {0.122f, 0.125f, 0.13f}, LINEN, 10, 6);
    if (under == "arming") ball({0, 1.66f, -0.02f}, {0.122f, 0.125f, 0.13f}, QUILT, 10, 6);
    if (under == "mail") {
        ball({0, 1.65f, -0.022f}, {0.127f, 0.14f, 0.132f}, MAIL, 10, 6);
        _aventail(MAIL);
    }
    StackOpt down;
    down.flip = true;
    // Leaves the top open at 1.8 with half sizes 0.139 and 0.144. The greathelm's lid and the
    // sugarloaf's cone start with the same ring, so a change here must be carried into both or a
    // gap appears.
    auto great_barrel = [&]() {
        _dome({{1.485f, 0.136f, 0.141f, 0}, {1.66f, 0.143f, 0.148f, 0}, {1.8f, 0.139f, 0.144f, 0}}, hcol, 12);
        box({0, 1.64f, 0.152f}, {0.024f, 0.3f, 0.01f}, BRASS);
        box({0, 1.672f, 0.152f}, {0.22f, 0.03f, 0.01f}, BRASS);
        for (int s : {1, -1}) {
            box({s * 0.058f, 1.672f, 0.158f}, {0.09f, 0.013f, 0.008f}, DARK);
            for (int k = 0; k < 3; ++k)
                box({s * 0.075f, 1.6f - 0.03f * float(k), 0.146f}, {0.014f, 0.014f, 0.012f}, DARK);
        }
    };
    auto sallet_bowl = [&]() {
        ball({0, 1.675f, -0.012f}, {0.142f, 0.132f, 0.158f}, hcol, 12, 5, 0.0f, 0.56f);
        box({0, 1.625f, -0.185f}, {0.2f, 0.012f, 0.13f}, hcol, rot(0.55f, 1, 0, 0));
    };
    if (helm == "coif") {
        ball({0, 1.664f, -0.018f}, {0.121f, 0.122f, 0.13f}, LINEN, 10, 6);
    } else if (helm == "cap") {
        ball({0, 1.672f, -0.014f}, {0.122f, 0.112f, 0.13f}, paint_of(L, "helmc", t2(0.8f)), 10, 4, 0.0f,
             0.62f);
    } else if (helm == "straw") {
        ball({0, 1.725f, 0}, {0.118f, 0.095f, 0.124f}, STRAW, 10, 3, 0.0f, 0.5f);
        const Ring outer = _r(1.7f, 0.27f, 0.28f, shade(STRAW, 0.9f)),
                   inner = _r(1.728f, 0.115f, 0.12f, shade(STRAW, 0.9f));
        stack({outer, inner}, 12);
        // The underside: the same rings from the inside out, facing down so that it never fights
        // the upper side for the same pixels.
        Ring o2 = outer, i2 = inner;
        o2.col = i2.col = shade(STRAW, 0.75f);
        stack({i2, o2}, 12, down);
        tube({0, 1.728f, 0}, {0, 1.75f, 0}, 0.124f, 0.122f, DLEATHER, 12);
    } else if (helm == "hood") {
        const FCol hc = paint_of(L, "helmc", spun(0.85f, 0.71f));
        ball({0, 1.655f, -0.03f}, {0.138f, 0.15f, 0.142f}, hc, 10, 6);
        tube({0, 1.76f, -0.1f}, {0, 1.6f, -0.27f}, 0.05f, 0.012f, hc, 6, 2);
    } else if (helm == "mailcoif") {
        ball({0, 1.65f, -0.022f}, {0.128f, 0.142f, 0.133f}, MAIL, 10, 6);
        _aventail(MAIL);
    } else if (helm == "kettle") {
        _dome({{1.688f, 0.245f, 0.25f, 0},
               {1.722f, 0.132f, 0.138f, 0},
               {1.77f, 0.124f, 0.13f, 0},
               {1.815f, 0.085f, 0.09f, 0},
               {1.838f, 0, 0, 0}},
              hcol, 12);
        // The brim's lower side: the first two rows above in reverse order and darker. Keep the
        // numbers equal, or the two sides of the brim part.
        _dome({{1.722f, 0.132f, 0.138f, 0}, {1.688f, 0.245f, 0.25f, 0}}, shade(hcol, 0.7f), 12, down);
    } else if (helm == "nasal") {
        _dome({{1.688f, 0.13f, 0.136f, 0},
               {1.76f, 0.119f, 0.125f, 0},
               {1.83f, 0.076f, 0.082f, -0.005f},
               {1.878f, 0, 0, -0.008f}},
              hcol, 10);
        tube({0, 1.68f, 0}, {0, 1.705f, 0}, 0.134f, 0.132f, DSTEEL, 10);
        _nasal(hcol);
    } else if (helm == "spangen" || helm == "spectacle") {
        const bool sp = helm == "spangen";
        const float y0 = sp ? 1.688f : 1.69f;
        StackOpt o;
        // The first argument counts the sides around the bowl. Of the twelve, sides 0, 3, 6 and 9
        // turn brass, which gives four evenly spaced ribs.
        if (sp) o.paint = [](int i, int, FCol c) { return i % 3 == 0 ? BRASS : c; };
        _dome({{y0, 0.13f, 0.136f, 0},
               {1.752f, 0.126f, 0.132f, 0},
               {1.812f, 0.092f, 0.098f, 0},
               {1.85f, 0, 0, 0}},
              hcol, 12, o);
        if (sp) {
            tube({0, 1.68f, 0}, {0, 1.705f, 0}, 0.134f, 0.132f, BRASS, 12);
            _nasal(hcol);
        } else {
            tube({0, 1.682f, 0}, {0, 1.706f, 0}, 0.134f, 0.132f, DSTEEL, 12);
            box({0, 1.662f, 0.128f}, {0.19f, 0.056f, 0.014f}, hcol);
            for (int s : {1, -1})
                box({s * 0.045f, 1.662f, 0.136f}, {0.05f, 0.026f, 0.006f}, DARK);
            box({0, 1.61f, 0.136f}, {0.026f, 0.07f, 0.014f}, DSTEEL);
            tube({0, 1.85f, 0}, {0, 1.89f, 0}, 0.012f, 0.002f, hcol, 5);
        }
    } else if (helm == "conical") {
        ball({0, 1.65f, -0.022f}, {0.127f, 0.14f, 0.132f}, MAIL, 10, 6);
        _aventail(MAIL);
        _dome({{1.69f, 0.13f, 0.136f, 0},
               {1.77f, 0.118f, 0.124f, 0},
               {1.85f, 0.07f, 0.075f, -0.006f},
               {1.92f, 0, 0, -0.01f}},
              hcol, 10);
    } else if (helm == "bascinet") {
        StackOpt o;
        o.a0 = 0.39f, o.a1 = 1.11f;
        stack({_r(1.56f, 0.126f, 0.134f, hcol, -0.012f), _r(1.7f, 0.134f, 0.142f, hcol, -0.012f)}, 9, o);
        _dome({{1.7f, 0.134f, 0.142f, -0.012f},
               {1.775f, 0.108f, 0.116f, -0.022f},
               {1.84f, 0.05f, 0.056f, -0.036f},
               {1.875f, 0, 0, -0.045f}},
              hcol, 10);
        if (flag(L, "aventail", true)) _aventail(MAIL);
    } else if (helm == "greathelm" || helm == "crowned") {
        great_barrel();
        // The lid stops at a half width of 0.128 instead of running to a point, so it sets cap1;
        // the sugarloaf ends in a zero ring and does without.
        _dome({{1.8f, 0.139f, 0.144f, 0}, {1.82f, 0.128f, 0.133f, 0}}, shade(hcol, 0.92f), 12, [] {
            StackOpt o;
            o.cap1 = true;
            return o;
        }());
        if (helm == "crowned") _crown(1.8f, 0.142f);
    } else if (helm == "sugarloaf") {
        great_barrel();
        _dome({{1.8f, 0.139f, 0.144f, 0},
               {1.86f, 0.105f, 0.11f, 0},
               {1.905f, 0.04f, 0.042f, 0},
               {1.918f, 0, 0, 0}},
              hcol, 12);
    } else if (helm == "sallet") {
        sallet_bowl();
        tube({0, 1.655f, -0.012f}, {0, 1.69f, -0.012f}, 0.146f, 0.145f, shade(hcol, 0.9f), 12);
    } else if (helm == "visor") {
        sallet_bowl();
        StackOpt o;
        o.a0 = 0.02f, o.a1 = 0.48f;
        stack({_r(1.6f, 0.142f, 0.158f, hcol), _r(1.7f, 0.145f, 0.162f, hcol)}, 8, o);
        for (int k = 0; k < 5; ++k) {
            const float a = TAU * (0.17f + 0.04f * float(k));
            const QVector3D d(std::cos(a), 0, std::sin(a));
            QMatrix4x4 bs;
            bs.rotate(90.0f - a * 57.2957795f, 0, 1, 0);
            // x and z are scaled apart because the plate is an ellipse. Its upper ring measures
            // 0.145 by 0.162, so 0.146 and 0.163 put the slits just outside the steel.
            box(QVector3D(d.x() * 0.146f, 1.672f, d.z() * 0.163f), {0.03f, 0.01f, 0.006f}, DARK, bs);
        }
        StackOpt b;
        b.a0 = -0.02f, b.a1 = 0.52f;
        stack({_r(1.47f, 0.11f, 0.12f, shade(hcol, 0.92f)), _r(1.6f, 0.142f, 0.158f, shade(hcol, 0.92f))}, 8,
              b);
        ball({0, 1.6f, 0}, {0.132f, 0.11f, 0.13f}, DSTEEL, 10, 5);
    } else if (helm == "barbute") {
        _dome({{1.5f, 0.125f, 0.132f, 0},
               {1.6f, 0.14f, 0.148f, 0},
               {1.7f, 0.138f, 0.146f, 0},
               {1.78f, 0.1f, 0.106f, 0},
               {1.825f, 0, 0, 0}},
              hcol, 12);
        // The face opening is dark blocks, not a hole. The upright ends at 1.655 and the crossbar
        // starts at 1.649, so the T has no line between its parts.
        box({0, 1.665f, 0.146f}, {0.15f, 0.032f, 0.012f}, DARK);
        box({0, 1.585f, 0.15f}, {0.04f, 0.14f, 0.012f}, DARK);
    } else if (helm == "armet") {
        ball({0, 1.648f, 0}, {0.14f, 0.152f, 0.148f}, hcol, 12, 7);
        tube({0, 1.635f, 0.09f}, {0, 1.615f, 0.205f}, 0.1f, 0.022f, shade(hcol, 0.95f), 10, 2);
        for (int k = -2; k <= 2; ++k)
            box({0.03f * float(k), 1.69f, 0.14f - 0.006f * float(std::abs(k))}, {0.02f, 0.008f, 0.01f}, DARK);
        tube({0, 1.47f, 0}, {0, 1.54f, 0}, 0.1f, 0.092f, shade(hcol, 0.9f), 10);
        for (int k = 0; k < 3; ++k)
            box({-0.09f, 1.6f - 0.025f * float(k), 0.1f}, {0.012f, 0.012f, 0.012f}, DARK);
    } else if (helm == "bonnet") {
        ball({0.015f, 1.768f, -0.012f}, {0.155f, 0.042f, 0.16f}, rgb(0.16f, 0.26f, 0.48f), 12, 4);
        tube({0, 1.735f, 0}, {0, 1.762f, 0}, 0.126f, 0.125f, rgb(0.12f, 0.2f, 0.38f), 12);
        tube({-0.1f, 1.77f, 0}, {-0.13f, 1.93f, -0.05f}, 0.012f, 0.004f, WHITE, 5);
        ball({0.015f, 1.815f, -0.012f}, {0.025f, 0.025f, 0.025f}, RED, 6, 4);
    } else if (helm == "chaperon") {
        const FCol hc = paint_of(L, "helmc", t2());
        tube({0, 1.72f, 0}, {0, 1.775f, 0}, 0.155f, 0.15f, hc, 12, 3);
        ball({0, 1.775f, 0}, {0.11f, 0.04f, 0.115f}, shade(hc, 0.85f), 10, 3, 0.0f, 0.5f);
        box({-0.15f, 1.66f, -0.03f}, {0.05f, 0.2f, 0.1f}, shade(hc, 0.9f));
    } else if (helm == "wimple") {
        ball({0, 1.655f, -0.026f}, {0.132f, 0.146f, 0.138f}, WHITE, 10, 6);
        tube({0, 1.46f, 0}, {0, 1.585f, 0}, 0.08f, 0.108f, WHITE, 10);
        StackOpt o;
        o.a0 = 0.45f, o.a1 = 1.05f;
        const FCol vc = shade(WHITE, 0.95f);
        stack({_r(1.42f, 0.2f, 0.16f, vc, -0.02f), _r(1.72f, 0.138f, 0.145f, vc, -0.026f)}, 8, o);
    } else if (helm == "scarf") {
        const FCol sc = paint_of(L, "helmc", spun(1.1f, 0.5f));
        ball({0, 1.665f, -0.024f}, {0.128f, 0.132f, 0.136f}, sc, 10, 6);
        ball({0, 1.6f, -0.14f}, {0.04f, 0.035f, 0.035f}, shade(sc, 0.9f), 6, 4);
    } else if (helm == "band") {
        tube({0, 1.7f, 0}, {0, 1.73f, 0}, 0.123f, 0.121f, paint_of(L, "helmc", t1()), 12);
    }
    // Ornaments.
    if (flag(L, "crown")) _crown(float(num(L, "crown_y", 1.76)), 0.13f);
    const float py = float(num(L, "plume_y", 1.8));
    if (has(L, "plume")) _plume(paint_of(L, "plume", WHITE), py);
    if (has(L, "plume2")) _plume(paint_of(L, "plume2", WHITE), py - 0.012f, -0.075f);
    if (has(L, "feather")) {
        const FCol fc = paint_of(L, "feather", WHITE);
        auto feather = [&](QVector3D a, QVector3D b, QVector3D cc, float w) {
            tube(a, b, 0.012f, w, fc, 5);
            tube(b, cc, w, 0.004f, shade(fc, 0.88f), 5);
        };
        feather({-0.1f, 1.73f, 0.02f}, {-0.125f, 1.86f, -0.01f}, {-0.15f, 1.99f, -0.06f}, 0.026f);
        if (flag(L, "feather3")) {
            feather({-0.085f, 1.74f, -0.03f}, {-0.09f, 1.9f, -0.08f}, {-0.1f, 2.03f, -0.15f}, 0.024f);
            feather({-0.105f, 1.725f, 0.06f}, {-0.15f, 1.84f, 0.05f}, {-0.2f, 1.95f, 0.02f}, 0.024f);
        }
    }
    if (flag(L, "torse")) {
        StackOpt o;
        o.paint = [](int i, int, FCol) { return i % 2 == 0 ? t2() : t1(); };
        stack({_r(1.79f, 0.15f, 0.155f, t1()), _r(1.82f, 0.15f, 0.155f, t1())}, 12, o);
    }
    if (has(L, "crest")) {
        const FCol cc = paint_of(L, "crest", t1());
        // The fan is written around its own foot at the origin and moved up to crest_y; with the
        // default 1.9 its tip stands at 2.13. The reset at the end keeps this shift from outliving
        // the crest.
        xf.setToIdentity();
        xf.translate(0, float(num(L, "crest_y", 1.9)), -0.01f);
        const std::vector<QVector2D> fan = {{-0.03f, 0}, {0.03f, 0},     {0.15f, 0.13f}, {0.08f, 0.2f},
                                            {0, 0.23f},  {-0.08f, 0.2f}, {-0.15f, 0.13f}};
        slab(fan, {0, 0, 0}, 0.014f, cc, cc);
        box({0, 0.12f, 0}, {0.05f, 0.18f, 0.02f}, t2());
        xf.setToIdentity();
    }
}

// Cuts an outline with one line and keeps the side where a*x + b*y <= lim. Corners keep their
// order, so callers can nest calls to cut by several lines. If nothing is left, the result is
// empty. The outline should be convex: a concave one could come back as parts joined along the
// cut.
std::vector<QVector2D> Figures::_clip(const std::vector<QVector2D>& pts, float a, float b, float lim) {
    std::vector<QVector2D> out;
    const size_t N = pts.size();
    for (size_t i = 0; i < N; ++i) {
        const QVector2D p = pts[i], q = pts[(i + 1) % N];
        const float dp = a * p.x() + b * p.y() - lim, dq = a * q.x() + b * q.y() - lim;
        // A corner exactly on the line has dp = 0 and is kept here; the strict tests below ignore
        // it, so it isn't added twice.
        if (dp <= 0) out.push_back(p);
        // The signs are opposite, so dp - dq can't be 0. With dp = -1 and dq = 3 the factor is -1
        // / -4 = 0.25, a quarter of the way from p to q.
        if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) out.push_back(p + (q - p) * (dp / (dp - dq)));
    }
    return out;
}

void Figures::_plate(const std::vector<QVector2D>& pts, float z, FCol col) {
    // Clipping may leave nothing, or too few corners for a face.
    if (pts.size() < 3) return;
    slab(pts, {0, 0, z}, 0.008f, col, col);
}

// The angle runs backwards, so the outline is clockwise: four sides of radius 1 give (1, 0), (0,
// -1), (-1, 0), (0, 1). Code that must tell inside from outside has to allow for this, as the
// saltire does.
std::vector<QVector2D> Figures::_round(float r, int sides) {
    std::vector<QVector2D> out;
    for (int i = 0; i < sides; ++i) {
        const float a = -TAU * float(i) / float(sides);
        out.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return out;
}

// Draws the body in ca, then lays the device on it as thin plates fitted to the same outline. An
// unknown or empty dev leaves the plain body. mid_y is the height of the horizontal divisions,
// passed in because the outlines don't share one middle.
void Figures::_shield_face(const std::vector<QVector2D>& pts, const std::string& dev, FCol ca, FCol cb,
                           FCol backc, float mid_y) {
    slab(pts, {0, 0, 0}, 0.03f, ca, backc);
    const float z = 0.018f;
    auto band = [&](float a, float b, float lo, float hi) {
        // Keeps lo <= a*x + b*y <= hi. _clip takes upper limits, so the lower one is passed with
        // its signs reversed: for the pale, x >= -0.055 becomes -x <= 0.055.
        return _clip(_clip(pts, a, b, hi), -a, -b, -lo);
    };
    if (dev == "halves") {
        _plate(_clip(pts, 1, 0, 0), z, cb);
    } else if (dev == "quarter") {
        // The first plate keeps x <= 0 and y >= mid_y, the second x >= 0 and y <= mid_y. The other
        // two quarters are the body left bare.
        _plate(_clip(_clip(pts, 1, 0, 0), 0, -1, -mid_y), z, cb);
        _plate(_clip(_clip(pts, -1, 0, 0), 0, 1, mid_y), z, cb);
    } else if (dev == "pale") {
        _plate(band(1, 0, -0.055f, 0.055f), z, cb);
    } else if (dev == "fess") {
        _plate(band(0, 1, mid_y - 0.06f, mid_y + 0.06f), z, cb);
    } else if (dev == "cross" || dev == "redcross") {
        const FCol col = dev == "redcross" ? RED : cb;
        _plate(band(1, 0, -0.045f, 0.045f), z, col);
        // Lifted by 0.001 because the bars cross; on one plane their faces would flicker against
        // each other.
        _plate(band(0, 1, mid_y - 0.045f, mid_y + 0.045f), z + 0.001f, col);
    } else if (dev == "chief") {
        _plate(_clip(pts, 0, -1, -(mid_y + 0.1f)), z, cb);
    } else if (dev == "saltire" || dev == "chevron") {
        const bool sal = dev == "saltire";
        // A bar stands upright from y0 to y1, is turned by plus or minus ang about the origin and
        // then raised. The saltire's bar runs through the pivot both ways; the chevron's hangs
        // from it, and its 0.04 above the pivot lets the arms overlap at the tip.
        const float ang = sal ? 0.7f : 0.8f, y0 = sal ? -0.6f : -0.32f, y1 = sal ? 0.6f : 0.04f;
        const float raise = sal ? mid_y : mid_y + 0.12f;
        // Cut to the inside of every edge, whichever way the outline runs.
        const float sgn = signed_area(pts) >= 0 ? 1.0f : -1.0f;
        for (float a : {ang, -ang}) {
            std::vector<QVector2D> bar;
            for (QVector2D q :
                 {QVector2D(-0.04f, y0), QVector2D(0.04f, y0), QVector2D(0.04f, y1), QVector2D(-0.04f, y1)})
                bar.emplace_back(q.x() * std::cos(a) - q.y() * std::sin(a),
                                 q.x() * std::sin(a) + q.y() * std::cos(a) + raise);
            for (size_t i = 0; i < pts.size() && bar.size() >= 3; ++i) {
                const QVector2D p = pts[i], e = pts[(i + 1) % pts.size()] - p;
                // The outward normal of the edge: a counter-clockwise bottom edge (1, 0) gives (0,
                // -1). It needs no unit length, since both sides of the limit test scale with it.
                const QVector2D nn(e.y() * sgn, -e.x() * sgn);
                bar = _clip(bar, nn.x(), nn.y(), QVector2D::dotProduct(nn, p));
            }
            _plate(bar, z + (a > 0 ? 0 : 0.001f), cb);
        }
    } else if (dev == "ring") {
        // No hole is cut: a copy at 72 percent in cb is partly covered by one at 50 percent in ca,
        // lifted by 0.004. Scaling is about the origin, which must therefore lie inside the
        // outline.
        std::vector<QVector2D> a, b;
        for (const auto& p : pts)
            a.push_back(p * 0.72f), b.push_back(p * 0.5f);
        _plate(a, z, cb);
        _plate(b, z + 0.004f, ca);
    }
}

// Picks a place and an outline for the named shield and lets _shield_face paint it; the targe and
// the buckler draw themselves and ignore shield_dev. An empty name means no shield. Outlines are
// written around a local origin, with z pointing out of the face.
void Figures::_shield(const Look& L) {
    const std::string sh = str(L, "shield");
    if (sh.empty()) return;
    const FCol ca = paint_of(L, "shieldc", t1()), cb = paint_of(L, "shieldc2", t2());
    const std::string dev = str(L, "shield_dev");
    const bool back = flag(L, "shield_back") || sh == "pavise";
    at(back ? 16 : 29);
    const QVector3D ref(SHX, SHOULDER - UPPER - FORE / 2, 0);
    xf.setToIdentity();
    // The half turn about y makes the local +z side look backwards, so a device at local z 0.018
    // ends up 0.018 behind at_.
    auto back_frame = [&](QVector3D at_) {
        xf.setToIdentity();
        xf.translate(at_);
        xf.rotate(180.0f, 0, 1, 0);
    };
    if (sh == "kite") {
        xf.translate(ref + QVector3D(0, -0.15f, 0.085f));
        _shield_face({{0.2f, 0.33f},
                      {0.11f, 0.42f},
                      {-0.11f, 0.42f},
                      {-0.2f, 0.33f},
                      {-0.19f, 0},
                      {0, -0.6f},
                      {0.19f, 0}},
                     dev, ca, cb, DWOOD, 0.12f);
        ball({0, 0.14f, 0.012f}, {0.05f, 0.05f, 0.035f}, STEEL, 8, 3, 0.0f, 0.5f);
    } else if (sh == "heater") {
        xf.translate(ref + QVector3D(0, -0.05f, 0.085f));
        _shield_face({{0.21f, 0.29f},
                      {-0.21f, 0.29f},
                      {-0.21f, 0.03f},
                      {-0.13f, -0.22f},
                      {0, -0.36f},
                      {0.13f, -0.22f},
                      {0.21f, 0.03f}},
                     dev, ca, cb, DWOOD, 0.06f);
    } else if (sh == "round" || sh == "targe") {
        if (back)
            back_frame({0.02f, 1.22f, -0.2f});
        else
            xf.translate(ref + QVector3D(-0.02f, -0.03f, 0.09f));
        QMatrix4x4 fwd; // local +y onto +z, for bosses that point out of the face
        fwd.rotate(90.0f, 1, 0, 0);
        if (sh == "round") {
            _shield_face(_round(0.33f), dev, ca, cb, DWOOD, 0);
            slab(_round(0.344f), {0, 0, -0.004f}, 0.03f, IRON, DWOOD);
            const QMatrix4x4 keep = xf;
            // keep * fwd tips the shape first and then places it with the shield; the other order
            // would tip the shield's position too.
            xf = keep * fwd;
            ball({0, 0.018f, 0}, {0.075f, 0.06f, 0.075f}, STEEL, 8, 3, 0.0f, 0.5f);
            xf = keep;
        } else {
            // Read again because ca has already fallen back to t1(), while a targe with no colour
            // named is leather.
            const FCol face = paint_of(L, "shieldc", LEATHER);
            slab(_round(0.274f), {0, 0, -0.004f}, 0.03f, DLEATHER, DLEATHER);
            slab(_round(0.26f), {0, 0, 0}, 0.03f, face, DWOOD);
            const QMatrix4x4 keep = xf;
            for (int i = 0; i < 10; ++i) {
                const float a = TAU * float(i) / 10;
                // Starting from keep for each stud stops the offsets from adding up. The ten studs
                // sit on a circle of 0.7 * 0.26 = 0.182.
                xf = keep;
                xf.translate(0.7f * 0.26f * std::cos(a), 0.7f * 0.26f * std::sin(a), 0.015f);
                xf = xf * fwd;
                ball({0, 0, 0}, {0.016f, 0.016f, 0.012f}, BRASS, 6, 2, 0.0f, 0.5f);
            }
            xf = keep * fwd;
            ball({0, 0.015f, 0}, {0.06f, 0.04f, 0.06f}, BRASS, 8, 3, 0.0f, 0.5f);
            xf = keep;
            tube({0, 0, 0.04f}, {0, 0, 0.14f}, 0.014f, 0.002f, STEEL, 6);
        }
    } else if (sh == "buckler") {
        at(18);
        const QVector3D ctr(SHX + 0.07f, HAND + 0.01f, 0);
        disc(ctr, {1, 0, 0}, 0.15f, 0.02f, STEEL, 10, DSTEEL);
        // Turning -90 degrees about z carries local +y to +x, the axis the disc was drawn with, so
        // the boss stands out of the disc's face.
        QMatrix4x4 out;
        out.translate(ctr);
        out.rotate(-90.0f, 0, 0, 1);
        xf = out;
        ball({0, 0.01f, 0}, {0.06f, 0.05f, 0.06f}, BRIGHT, 8, 3, 0.0f, 0.5f);
    } else if (sh == "pavise") {
        back_frame({0, 1.12f, -0.21f});
        _shield_face(
            {{0.27f, 0.5f}, {0.18f, 0.6f}, {-0.18f, 0.6f}, {-0.27f, 0.5f}, {-0.25f, -0.52f}, {0.25f, -0.52f}},
            dev, ca, cb, DWOOD, 0);
        box({0, 0.04f, 0.03f}, {0.07f, 1.06f, 0.03f}, shade(ca, 0.82f));
    }
    xf.setToIdentity();
}

} // namespace zz
