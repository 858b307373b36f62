#include "art/heraldry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

#include <QPainter>

namespace zz {

namespace {

constexpr double PI = std::numbers::pi;

const std::array<std::string, 5> DEFAULT_ARMS{"#888888", "plain", "#dddddd", "none", "#dddddd"};

// A point of a charge in box fractions: u across, v down.
struct UV {
    double u, v;
};

// Maps box fractions to canvas points. Polygon charges stretch with the box; radii and stroke
// widths are fractions of its width so that discs stay round.
struct Box {
    QRectF r;
    QPointF at(double u, double v) const { return {r.left() + u * r.width(), r.top() + v * r.height()}; }
    QPointF at(UV p) const { return at(p.u, p.v); }
    double len(double f) const { return f * r.width(); }
    QPointF centre() const { return at(0.5, 0.5); }
    QPolygonF poly(std::span<const UV> pts) const {
        QPolygonF out;
        out.reserve(static_cast<qsizetype>(pts.size()));
        for (const UV& p : pts) out << at(p);
        return out;
    }
    QPolygonF poly(std::initializer_list<UV> pts) const { return poly(std::span<const UV>(pts.begin(), pts.size())); }
};

double cross(const QPointF& a, const QPointF& b, const QPointF& p) {
    return (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
}

double signed_area(const QPolygonF& poly) {
    double s = 0.0;
    for (qsizetype i = 0, n = poly.size(); i < n; ++i) {
        const QPointF& a = poly[i];
        const QPointF& b = poly[(i + 1) % n];
        s += a.x() * b.y() - b.x() * a.y();
    }
    return 0.5 * s;
}

// The piece of a convex subject inside a convex clip polygon (Sutherland-Hodgman). The shield is
// convex and every division region is cut into convex pieces, so one piece comes out at most.
QPolygonF clip_convex(const QPolygonF& subject, const QPolygonF& clip, double orient) {
    QPolygonF out = subject;
    QPolygonF in;
    for (qsizetype i = 0, n = clip.size(); i < n && out.size() >= 3; ++i) {
        const QPointF a = clip[i];
        const QPointF b = clip[(i + 1) % n];
        in.swap(out);
        out.clear();
        for (qsizetype j = 0, m = in.size(); j < m; ++j) {
            const QPointF& p = in[j];
            const QPointF& q = in[(j + 1) % m];
            const double dp = cross(a, b, p) * orient;
            const double dq = cross(a, b, q) * orient;
            if (dp >= 0) out << p;
            if ((dp >= 0) != (dq >= 0)) {
                const double t = dp / (dp - dq);
                out << p + (q - p) * t;
            }
        }
    }
    return out;
}

// The shield outline and its winding, against which every division and overlay is clipped.
struct Shield {
    QPolygonF pts;
    double orient;

    void fill(QPainter& p, const QPolygonF& region, const QColor& c) const {
        const QPolygonF piece = clip_convex(region, pts, orient);
        if (piece.size() < 3) return;
        p.setBrush(c);
        p.drawPolygon(piece);
    }
};

QPolygonF rect_poly(double x0, double y0, double x1, double y1) {
    return QPolygonF{QList<QPointF>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// A band of width bw about the segment a-b, as a quadrilateral.
QPolygonF band(QPointF a, QPointF b, double bw) {
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    if (len <= 0) return {};
    const QPointF n(-d.y() / len * bw * 0.5, d.x() / len * bw * 0.5);
    return QPolygonF{QList<QPointF>{a + n, b + n, b - n, a - n}};
}

// Paints the division's regions in the second colour; false for a division not known.
void paint_division(QPainter& p, std::string_view div, const QRectF& r, const Shield& sh, const QColor& field,
                    const QColor& second) {
    const double x0 = r.left(), y0 = r.top(), w = r.width(), h = r.height();
    const double x1 = x0 + w, y1 = y0 + h;
    const double cx = x0 + 0.5 * w, cy = y0 + 0.45 * h, bw = 0.22 * w;
    const auto fill = [&](const QPolygonF& region) { sh.fill(p, region, second); };

    if (div == "per_pale") {
        fill(rect_poly(cx, y0, x1, y1));
    } else if (div == "per_fess") {
        fill(rect_poly(x0, cy, x1, y1));
    } else if (div == "quarterly") {
        fill(rect_poly(cx, y0, x1, cy));
        fill(rect_poly(x0, cy, cx, y1));
    } else if (div == "per_bend") {
        fill(QPolygonF{QList<QPointF>{{x0, y0}, {x1, y1 + 0.1 * h}, {x0, y1 + 0.1 * h}}});
    } else if (div == "chevron") {
        // Two arms meeting under the apex; each is convex, together they are the inverted V.
        const double drop = 1.1 * bw;
        const QPointF left(x0 - 0.1 * w, y0 + 0.85 * h), apex(cx, y0 + 0.3 * h), right(x1 + 0.1 * w, y0 + 0.85 * h);
        const QPointF down(0, drop);
        fill(QPolygonF{QList<QPointF>{left, apex, apex + down, left + down}});
        fill(QPolygonF{QList<QPointF>{apex, right, right + down, apex + down}});
    } else if (div == "fess") {
        fill(rect_poly(x0, cy - 0.6 * bw, x1, cy + 0.6 * bw));
    } else if (div == "pale") {
        fill(rect_poly(cx - 0.6 * bw, y0, cx + 0.6 * bw, y1));
    } else if (div == "bend") {
        fill(band({x0, y0}, {x1, y1 + 0.05 * h}, bw));
    } else if (div == "saltire") {
        fill(band({x0, y0}, {x1, y1}, bw));
        fill(band({x1, y0}, {x0, y1}, bw));
    } else if (div == "cross") {
        fill(rect_poly(cx - 0.5 * bw, y0, cx + 0.5 * bw, y1));
        fill(rect_poly(x0, cy - 0.5 * bw, x1, cy + 0.5 * bw));
    } else if (div == "chief") {
        fill(rect_poly(x0, y0, x1, y0 + 0.3 * h));
    } else if (div == "bordure") {
        p.setBrush(second);
        p.drawPolygon(sh.pts);
        p.setBrush(field);
        p.drawPolygon(Heraldry::shield_points(QRectF(x0 + 0.12 * w, y0 + 0.09 * h, 0.76 * w, 0.8 * h)));
    } else if (div == "checky") {
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 5; ++i)
                if ((i + j) % 2 == 0)
                    fill(rect_poly(x0 + w * i / 5, y0 + h * j / 6, x0 + w * (i + 1) / 5, y0 + h * (j + 1) / 6));
    } else if (div == "barry") {
        for (int j = 1; j < 6; j += 2) fill(rect_poly(x0, y0 + h * j / 6, x1, y0 + h * (j + 1) / 6));
    } else if (div == "paly") {
        for (int i = 1; i < 6; i += 2) fill(rect_poly(x0 + w * i / 6, y0, x0 + w * (i + 1) / 6, y1));
    }
}

// ---- charge painting helpers -------------------------------------------------------------------

void fill_poly(QPainter& p, const QPolygonF& poly, const QColor& c) {
    if (poly.size() < 3) return;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(poly, Qt::WindingFill);
}

void disc(QPainter& p, QPointF centre, double radius, const QColor& c) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(centre, radius, radius);
}

// An antialiased stroke with plain ends through the points, closed or open.
void stroke(QPainter& p, const QPolygonF& pts, double width, const QColor& c, bool closed = false) {
    if (pts.size() < 2 || width <= 0) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(c, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (closed)
        p.drawPolygon(pts);
    else
        p.drawPolyline(pts);
}

void line(QPainter& p, const Box& b, UV a, UV z, double width, const QColor& c) {
    stroke(p, QPolygonF{QList<QPointF>{b.at(a), b.at(z)}}, b.len(width), c);
}

// Mirrors a list of points about u = 0.5.
std::vector<UV> mirrored(std::span<const UV> pts) {
    std::vector<UV> out;
    out.reserve(pts.size());
    for (const UV& p : pts) out.push_back({1.0 - p.u, p.v});
    return out;
}

// ---- the charges -------------------------------------------------------------------------------

void lion(QPainter& p, const Box& b, const QColor& c) {
    // Rampant, facing right, clockwise from the crown: the head with open jaws, the raised fore-paw
    // with its claws, the kicking hind leg, both hind feet, the haunch, the second fore-paw thrown
    // back to the left, and the locks of the mane. The tail is a piece of its own.
    static constexpr UV body[] = {
        {0.38, 0.10}, {0.46, 0.06}, {0.52, 0.08}, {0.58, 0.08}, {0.65, 0.11}, {0.70, 0.15},
        {0.69, 0.18}, {0.63, 0.19}, {0.70, 0.22}, {0.66, 0.24}, {0.60, 0.27}, {0.62, 0.31},
        {0.74, 0.28}, {0.82, 0.27}, {0.88, 0.28}, {0.90, 0.32}, {0.86, 0.35}, {0.90, 0.39},
        {0.86, 0.41}, {0.90, 0.46}, {0.82, 0.42}, {0.72, 0.40}, {0.64, 0.44}, {0.60, 0.50},
        {0.58, 0.56}, {0.64, 0.62}, {0.78, 0.60}, {0.88, 0.62}, {0.94, 0.62}, {0.98, 0.64},
        {0.94, 0.68}, {0.98, 0.71}, {0.94, 0.74}, {0.98, 0.78}, {0.88, 0.76}, {0.76, 0.72},
        {0.68, 0.74}, {0.64, 0.84}, {0.70, 0.94}, {0.70, 0.98}, {0.54, 0.98}, {0.56, 0.90},
        {0.52, 0.82}, {0.46, 0.88}, {0.44, 0.98}, {0.30, 0.98}, {0.34, 0.88}, {0.28, 0.78},
        {0.28, 0.66}, {0.36, 0.58}, {0.44, 0.54}, {0.40, 0.50}, {0.28, 0.54}, {0.16, 0.58},
        {0.08, 0.58}, {0.12, 0.54}, {0.08, 0.51}, {0.12, 0.48}, {0.08, 0.45}, {0.16, 0.44},
        {0.28, 0.42}, {0.36, 0.33}, {0.28, 0.30}, {0.34, 0.26}, {0.28, 0.20}, {0.34, 0.17},
        {0.32, 0.11},
    };
    static constexpr UV tail[] = {
        {0.30, 0.92}, {0.20, 0.90}, {0.14, 0.84}, {0.12, 0.76}, {0.08, 0.74}, {0.04, 0.66},
        {0.10, 0.68}, {0.08, 0.62}, {0.14, 0.66}, {0.18, 0.72}, {0.18, 0.78}, {0.20, 0.84},
        {0.30, 0.86},
    };
    fill_poly(p, b.poly(body), c);
    fill_poly(p, b.poly(tail), c);
}

void eagle(QPainter& p, const Box& b, const QColor& c) {
    // Displayed: the right half from the head down to the tail, mirrored for the left; each wing
    // ends in three great feathers.
    static constexpr UV right[] = {
        {0.54, 0.08}, {0.57, 0.12}, {0.56, 0.17}, {0.54, 0.20}, {0.60, 0.25}, {0.66, 0.16},
        {0.74, 0.12}, {0.84, 0.11}, {0.96, 0.18}, {0.84, 0.28}, {0.98, 0.42}, {0.84, 0.46},
        {0.90, 0.58}, {0.80, 0.52}, {0.78, 0.60}, {0.70, 0.52}, {0.63, 0.52}, {0.62, 0.62},
        {0.70, 0.72}, {0.80, 0.86}, {0.72, 0.83}, {0.74, 0.96}, {0.64, 0.86}, {0.57, 0.80},
        {0.58, 0.90},
    };
    static const std::vector<UV> outline = [] {
        std::vector<UV> pts{{0.5, 0.06}};
        pts.insert(pts.end(), std::begin(right), std::end(right));
        pts.push_back({0.5, 0.98});
        const std::vector<UV> left = mirrored(right);
        pts.insert(pts.end(), left.rbegin(), left.rend());
        return pts;
    }();
    fill_poly(p, b.poly(outline), c);
}

void stag(QPainter& p, const Box& b, const QColor& c) {
    fill_poly(p, b.poly({{0.38, 0.46}, {0.62, 0.46}, {0.60, 0.70}, {0.5, 0.92}, {0.40, 0.70}}), c);
    for (const double s : {1.0, -1.0}) {
        const auto at = [&](double du, double v) { return b.at(0.5 + s * du, v); };
        stroke(p, QPolygonF{QList<QPointF>{at(0.1, 0.46), at(0.22, 0.24), at(0.36, 0.08)}}, b.len(0.07), c);
        stroke(p, QPolygonF{QList<QPointF>{at(0.22, 0.24), at(0.4, 0.26)}}, b.len(0.06), c);
        stroke(p, QPolygonF{QList<QPointF>{at(0.3, 0.15), at(0.18, 0.04)}}, b.len(0.06), c);
    }
}

void star(QPainter& p, const Box& b, const QColor& c) {
    QPolygonF poly;
    for (int i = 0; i < 10; ++i) {
        const double a = -PI / 2 + i * PI / 5;
        const double rad = i % 2 == 0 ? 0.46 : 0.19;
        poly << b.at(0.5 + rad * std::cos(a), 0.52 + rad * std::sin(a));
    }
    fill_poly(p, poly, c);
}

void crescent(QPainter& p, const Box& b, const QColor& c) {
    // Both arcs leave a 54 degree gap centred straight down (+v); the inner one is walked back.
    constexpr int N = 25;
    constexpr double gap = 54.0 * PI / 180.0;
    const double start = PI / 2 + gap / 2, sweep = 2 * PI - gap;
    QPolygonF poly;
    for (int i = 0; i < N; ++i) {
        const double a = start + sweep * i / (N - 1);
        poly << b.at(0.5 + 0.42 * std::cos(a), 0.5 + 0.42 * std::sin(a));
    }
    for (int i = N - 1; i >= 0; --i) {
        const double a = start + sweep * i / (N - 1);
        poly << b.at(0.5 + 0.3 * std::cos(a), 0.38 + 0.3 * std::sin(a));
    }
    fill_poly(p, poly, c);
}

void fleur(QPainter& p, const Box& b, const QColor& c) {
    static constexpr UV petal[] = {{0.5, 0.02},  {0.59, 0.13}, {0.62, 0.22}, {0.59, 0.36},
                                   {0.5, 0.62},  {0.41, 0.36}, {0.38, 0.22}, {0.41, 0.13}};
    static constexpr UV side[] = {{0.58, 0.60}, {0.76, 0.58}, {0.90, 0.50}, {0.96, 0.38}, {0.92, 0.26},
                                  {0.87, 0.36}, {0.78, 0.44}, {0.66, 0.47}, {0.56, 0.54}};
    static const std::vector<UV> other = mirrored(side);
    static constexpr UV foot[] = {{0.44, 0.70}, {0.56, 0.70}, {0.62, 0.80}, {0.70, 0.96},
                                  {0.5, 0.86},  {0.30, 0.96}, {0.38, 0.80}};
    fill_poly(p, b.poly(petal), c);
    fill_poly(p, b.poly(side), c);
    fill_poly(p, b.poly(other), c);
    fill_poly(p, b.poly({{0.26, 0.60}, {0.74, 0.60}, {0.74, 0.70}, {0.26, 0.70}}), c);
    fill_poly(p, b.poly(foot), c);
}

void tower(QPainter& p, const Box& b, const QColor& c) {
    static constexpr UV pts[] = {
        {0.24, 0.96}, {0.24, 0.30}, {0.20, 0.30}, {0.20, 0.14}, {0.32, 0.14}, {0.32, 0.22},
        {0.44, 0.22}, {0.44, 0.14}, {0.56, 0.14}, {0.56, 0.22}, {0.68, 0.22}, {0.68, 0.14},
        {0.80, 0.14}, {0.80, 0.30}, {0.76, 0.30}, {0.76, 0.96},
    };
    fill_poly(p, b.poly(pts), c);
}

void crown(QPainter& p, const Box& b, const QColor& c) {
    fill_poly(p,
              b.poly({{0.16, 0.78}, {0.08, 0.30}, {0.28, 0.50}, {0.5, 0.16}, {0.72, 0.50}, {0.92, 0.30},
                      {0.84, 0.78}}),
              c);
}

void rose(QPainter& p, const Box& b, const QColor& c) {
    for (int i = 0; i < 5; ++i) {
        const double a = -PI / 2 + i * 2 * PI / 5;
        disc(p, b.at(0.5 + 0.22 * std::cos(a), 0.5 + 0.22 * std::sin(a)), b.len(0.2), c);
    }
    const double bright = std::max({c.redF(), c.greenF(), c.blueF()});
    QColor mid = c;
    if (bright > 0.5)
        mid.setRgbF(c.redF() * 0.7f, c.greenF() * 0.7f, c.blueF() * 0.7f, c.alphaF());
    else
        mid.setRgbF(c.redF() + (1 - c.redF()) * 0.4f, c.greenF() + (1 - c.greenF()) * 0.4f,
                    c.blueF() + (1 - c.blueF()) * 0.4f, c.alphaF());
    disc(p, b.centre(), b.len(0.12), mid);
}

void sun(QPainter& p, const Box& b, const QColor& c) {
    const QPointF o = b.centre();
    disc(p, o, b.len(0.24), c);
    for (int i = 0; i < 12; ++i) {
        const double a = i * PI / 6;
        const QPointF d(std::cos(a), std::sin(a));
        stroke(p, QPolygonF{QList<QPointF>{o + d * b.len(0.3), o + d * b.len(0.46)}}, b.len(0.06), c);
    }
}

void key(QPainter& p, const Box& b, const QColor& c) {
    QPolygonF ring;
    const QPointF o = b.at(0.5, 0.2);
    for (int i = 0; i < 20; ++i) {
        const double a = i * 2 * PI / 20;
        ring << o + QPointF(std::cos(a), std::sin(a)) * b.len(0.14);
    }
    stroke(p, ring, b.len(0.07), c, true);
    line(p, b, {0.5, 0.33}, {0.5, 0.95}, 0.08, c);
    fill_poly(p, b.poly({{0.5, 0.72}, {0.70, 0.72}, {0.70, 0.80}, {0.5, 0.80}}), c);
    fill_poly(p, b.poly({{0.5, 0.84}, {0.66, 0.84}, {0.66, 0.92}, {0.5, 0.92}}), c);
}

void ship(QPainter& p, const Box& b, const QColor& c) {
    fill_poly(p, b.poly({{0.04, 0.62}, {0.96, 0.62}, {0.84, 0.86}, {0.16, 0.86}}), c);
    line(p, b, {0.5, 0.62}, {0.5, 0.06}, 0.05, c);
    fill_poly(p, b.poly({{0.22, 0.12}, {0.78, 0.12}, {0.74, 0.54}, {0.26, 0.54}}), c);
}

void tree(QPainter& p, const Box& b, const QColor& c) {
    fill_poly(p, b.poly({{0.44, 0.58}, {0.56, 0.58}, {0.56, 0.96}, {0.44, 0.96}}), c);
    disc(p, b.at(0.5, 0.36), b.len(0.3), c);
    disc(p, b.at(0.3, 0.48), b.len(0.16), c);
    disc(p, b.at(0.7, 0.48), b.len(0.16), c);
}

void cross_small(QPainter& p, const Box& b, const QColor& c) {
    static constexpr UV pts[] = {
        {0.40, 0.06}, {0.60, 0.06}, {0.56, 0.40}, {0.94, 0.40}, {0.94, 0.60}, {0.56, 0.60},
        {0.60, 0.96}, {0.40, 0.96}, {0.44, 0.60}, {0.06, 0.60}, {0.06, 0.40}, {0.44, 0.40},
    };
    fill_poly(p, b.poly(pts), c);
}

void hand(QPainter& p, const Box& b, const QColor& c) {
    // Wrist, thumb, then the four fingers from left to right with the notches between them.
    static constexpr UV pts[] = {
        {0.30, 0.96}, {0.28, 0.66}, {0.18, 0.40}, {0.25, 0.35}, {0.36, 0.50}, {0.34, 0.15},
        {0.44, 0.14}, {0.455, 0.42}, {0.46, 0.08}, {0.56, 0.08}, {0.57, 0.42}, {0.58, 0.12},
        {0.67, 0.12}, {0.68, 0.44}, {0.69, 0.20}, {0.77, 0.21}, {0.75, 0.60}, {0.70, 0.96},
    };
    fill_poly(p, b.poly(pts), c);
}

void harp(QPainter& p, const Box& b, const QColor& c) {
    stroke(p, b.poly({{0.24, 0.94}, {0.18, 0.20}, {0.30, 0.08}, {0.84, 0.32}, {0.72, 0.36}, {0.40, 0.84}}),
           b.len(0.07), c, true);
    for (const double t : {0.25, 0.37, 0.49, 0.61, 0.73})
        line(p, b, {0.22 + 0.1 * t, 0.2 + 0.6 * t}, {0.3 + 0.6 * t, 0.2 + 0.12 * t}, 0.025, c);
}

void raven(QPainter& p, const Box& b, const QColor& c) {
    // In profile facing right: the tail at the left, the back rising to the head and the heavy
    // beak, the breast swelling down to the wing tip, the legs and the underside of the tail.
    static constexpr UV pts[] = {
        {0.04, 0.60}, {0.20, 0.52}, {0.36, 0.44}, {0.50, 0.34}, {0.60, 0.24}, {0.66, 0.16},
        {0.74, 0.11}, {0.82, 0.12}, {0.94, 0.18}, {0.82, 0.21}, {0.78, 0.26}, {0.80, 0.36},
        {0.88, 0.66}, {0.74, 0.60}, {0.66, 0.66}, {0.56, 0.70}, {0.52, 0.80}, {0.56, 0.90},
        {0.48, 0.90}, {0.46, 0.80}, {0.44, 0.72}, {0.30, 0.68}, {0.16, 0.68}, {0.06, 0.70},
    };
    fill_poly(p, b.poly(pts), c);
}

void arrow(QPainter& p, const Box& b, const QColor& c) {
    line(p, b, {0.1, 0.9}, {0.84, 0.16}, 0.07, c);
    fill_poly(p, b.poly({{0.92, 0.08}, {0.66, 0.16}, {0.84, 0.34}}), c);
    fill_poly(p, b.poly({{0.1, 0.9}, {0.06, 0.72}, {0.2, 0.8}, {0.22, 0.94}}), c);
}

void torch(QPainter& p, const Box& b, const QColor& c) {
    line(p, b, {0.5, 0.95}, {0.5, 0.45}, 0.08, c);
    fill_poly(p, b.poly({{0.38, 0.46}, {0.30, 0.30}, {0.5, 0.04}, {0.70, 0.30}, {0.62, 0.46}}), c);
}

using ChargeFn = void (*)(QPainter&, const Box&, const QColor&);

struct ChargeEntry {
    std::string_view name;
    ChargeFn fn;
};

constexpr ChargeEntry CHARGES[] = {
    {"lion", lion},   {"eagle", eagle}, {"stag", stag}, {"star", star},         {"crescent", crescent},
    {"fleur", fleur}, {"tower", tower}, {"crown", crown}, {"rose", rose},       {"sun", sun},
    {"key", key},     {"ship", ship},   {"tree", tree}, {"cross_small", cross_small}, {"hand", hand},
    {"harp", harp},   {"raven", raven}, {"arrow", arrow}, {"torch", torch},
};

// A rectangle with a finite position and a positive finite size.
bool usable(const QRectF& r) {
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && r.width() > 0 && r.height() > 0;
}

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

} // namespace

QColor Heraldry::colour(std::string_view text, const QColor& fallback) {
    if (text.size() != 7 || text[0] != '#') return fallback;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = hex_digit(text[1 + 2 * i]), lo = hex_digit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return fallback;
        rgb[i] = hi * 16 + lo;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

QPolygonF Heraldry::shield_points(const QRectF& r, int n) {
    n = std::max(n, 1);
    const double x0 = r.left(), y0 = r.top(), w = r.width(), h = r.height();
    const double x1 = x0 + w, y1 = y0 + h, cx = x0 + 0.5 * w;
    const auto quad = [](QPointF a, QPointF ctl, QPointF b, double t) {
        const double s = 1 - t;
        return a * (s * s) + ctl * (2 * s * t) + b * (t * t);
    };
    QPolygonF pts;
    pts.reserve(3 + 2 * n);
    pts << QPointF(x0, y0) << QPointF(x1, y0) << QPointF(x1, y0 + 0.42 * h);
    const QPointF tip(cx, y1);
    for (int i = 1; i <= n; ++i) pts << quad({x1, y0 + 0.42 * h}, {x1, y0 + 0.82 * h}, tip, double(i) / n);
    for (int i = 1; i <= n; ++i) pts << quad(tip, {x0, y0 + 0.82 * h}, {x0, y0 + 0.42 * h}, double(i) / n);
    return pts;
}

void Heraldry::draw_charge(QPainter& p, std::string_view charge, const QRectF& box, const QColor& colour) {
    if (charge.empty() || charge == "none") return;
    if (!usable(box)) return;
    p.save();
    const Box b{box};
    const auto* it = std::find_if(std::begin(CHARGES), std::end(CHARGES),
                                  [&](const ChargeEntry& e) { return e.name == charge; });
    if (it != std::end(CHARGES))
        it->fn(p, b, colour);
    else
        disc(p, b.centre(), b.len(0.25), colour);
    p.restore();
}

void Heraldry::draw_shield(QPainter& p, const QRectF& r, std::span<const std::string> arms, double outline,
                           bool shade) {
    if (!usable(r)) return;
    if (arms.size() < 5) arms = DEFAULT_ARMS;
    // A colour text that cannot be read paints as the default arms' colour for that part.
    const QColor field = colour(arms[0], QColor(0x88, 0x88, 0x88));
    const std::string_view division = arms[1];
    const QColor second = colour(arms[2], QColor(0xdd, 0xdd, 0xdd));
    const std::string_view charge = arms[3];
    const QColor charge_colour = colour(arms[4], QColor(0xdd, 0xdd, 0xdd));

    const double x0 = r.left(), y0 = r.top(), w = r.width(), h = r.height();
    const double x1 = x0 + w, y1 = y0 + h, cx = x0 + 0.5 * w;

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    Shield sh{shield_points(r), 0.0};
    sh.orient = signed_area(sh.pts) >= 0 ? 1.0 : -1.0;

    p.setBrush(field);
    p.drawPolygon(sh.pts);
    paint_division(p, division, r, sh, field, second);

    if (!charge.empty() && charge != "none") {
        const QRectF box = division == "chief" ? QRectF(x0 + 0.22 * w, y0 + 0.34 * h, 0.56 * w, 0.5 * h)
                                               : QRectF(x0 + 0.2 * w, y0 + 0.14 * h, 0.6 * w, 0.6 * h);
        draw_charge(p, charge, box, charge_colour);
    }

    if (shade) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        sh.fill(p, QPolygonF{QList<QPointF>{{x0, y0}, {cx, y0}, {cx, y1}, {x0, y0 + 0.6 * h}}},
                QColor::fromRgbF(1, 1, 1, 0.08f));
        sh.fill(p, QPolygonF{QList<QPointF>{{cx + 0.15 * w, y0}, {x1, y0}, {x1, y1}, {cx, y1}}},
                QColor::fromRgbF(0, 0, 0, 0.1f));
    }

    if (outline > 0) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(colour(INK, Qt::black), outline, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(sh.pts);
    }
    p.restore();
}

} // namespace zz
