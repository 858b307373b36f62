/*
 * Turns five texts, the field colour, the division, its colour, the charge and the charge's
 * colour, into a painted shield. The layers go on in a fixed order: field, division, charge,
 * shading, outline. Divisions and shading are cut to the shield by geometry and not by the
 * painter's clip, which is why their regions are given as convex pieces; bordure alone is drawn as
 * a smaller shield. Charges are planned in fractions of a box, gathered into figures and painted
 * uncut, so the box has to lie within the shield.
 */
#include "art/heraldry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

#include <QPainter>
#include <QPainterPath>

namespace zz {

namespace {

constexpr double PI = std::numbers::pi;

// The same order as the arms argument of draw_shield; used whole when fewer than five texts are
// given.
const std::array<std::string_view, 5> DEFAULT_ARMS{"#888888", "plain", "#dddddd", "none", "#dddddd"};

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
        for (const UV& p : pts)
            out << at(p);
        return out;
    }
    QPolygonF poly(std::initializer_list<UV> pts) const {
        return poly(std::span<const UV>(pts.begin(), pts.size()));
    }
};

// Tells by its sign on which side of the line a-b the point lies, and by its size how far off, in
// multiples of the segment's length; clip_convex uses both.
double cross(const QPointF& a, const QPointF& b, const QPointF& p) {
    return (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
}

// Half the shoelace sum. With y growing downwards it is positive for a polygon that runs clockwise
// on the screen: (0,0), (1,0), (1,1), (0,1) gives 1.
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
    std::vector<QPointF> out(subject.cbegin(), subject.cend());
    std::vector<QPointF> in;
    std::vector<double> side;
    in.reserve(out.size() + clip.size());
    out.reserve(out.size() + clip.size());
    // Each edge of the clip cuts what the edges before it left. Fewer than three points enclose
    // nothing, so the loop stops there.
    for (qsizetype i = 0, n = clip.size(); i < n && out.size() >= 3; ++i) {
        const QPointF a = clip.at(i);
        const QPointF b = clip.at((i + 1) % n);
        side.resize(out.size());
        bool all_in = true;
        for (std::size_t j = 0; j < out.size(); ++j) {
            // orient turns the sign so that inside is zero or more, whichever way the clip polygon
            // is wound.
            side[j] = cross(a, b, out[j]) * orient;
            all_in = all_in && side[j] >= 0;
        }
        if (all_in) continue;
        // side was measured on out, so after the swap its indices match in.
        in.swap(out);
        out.clear();
        for (std::size_t j = 0, m = in.size(); j < m; ++j) {
            const std::size_t k = (j + 1) % m;
            const double dp = side[j], dq = side[k];
            if (dp >= 0) out.push_back(in[j]);
            // Adds the crossing point where an edge passes from one side to the other. With dp = 3
            // and dq = -1 it lies 3/4 of the way along; the divisor cannot be 0, as one value is
            // negative and the other is not.
            if ((dp >= 0) != (dq >= 0)) out.push_back(in[j] + (in[k] - in[j]) * (dp / (dp - dq)));
        }
    }
    return QPolygonF(QList<QPointF>(out.begin(), out.end()));
}

// The shield outline and its winding, against which every division and overlay is clipped.
struct Shield {
    QPolygonF pts;
    // 1 for an outline that runs clockwise on the screen, else -1. It has to be set before the
    // first clip.
    double orient;

    // The piece of a convex region inside the shield, wound like the shield so that pieces
    // gathered into one path add up under the winding rule.
    QPolygonF clip(const QPolygonF& region) const {
        // The flat top and straight sides: whatever lies between them needs no clipping.
        const QRectF upper(pts[0], pts[2]);
        // pts[0] is the top left corner and pts[2] the lower end of the right straight side, an
        // order that shield_points must keep. On a shield 100 by 100 that box ends at y = 42: a
        // chief, down to 30, passes whole, while a fess, down to 58.2, is clipped.
        const QRectF bounds = region.boundingRect();
        QPolygonF piece = bounds.left() >= upper.left() && bounds.right() <= upper.right() &&
                                  bounds.top() >= upper.top() && bounds.bottom() <= upper.bottom()
                              ? region
                              : clip_convex(region, pts, orient);
        if (piece.size() >= 3 && signed_area(piece) * orient < 0) std::reverse(piece.begin(), piece.end());
        return piece;
    }

    // Counts on the painter having no pen, or each piece would get an edge of its own. The brush
    // is left changed.
    void fill(QPainter& p, const QPolygonF& region, const QColor& c) const {
        const QPolygonF piece = clip(region);
        if (piece.size() < 3) return;
        p.setBrush(c);
        p.drawPolygon(piece);
    }
};

// The band of the given width centred on a closed convex outline, with mitred corners, as a path
// to fill: much cheaper for the painter than stroking the outline with a wide pen.
QPainterPath outline_band(const QPolygonF& poly, double orient, double width) {
    QPolygonF pts;
    // Repeated points are dropped, the last one being compared with the first below, because an
    // edge without length has no normal and would divide by zero.
    for (const QPointF& q : poly)
        if (pts.isEmpty() || std::hypot(q.x() - pts.back().x(), q.y() - pts.back().y()) > 1e-6) pts << q;
    while (pts.size() > 1 &&
           std::hypot(pts.front().x() - pts.back().x(), pts.front().y() - pts.back().y()) <= 1e-6)
        pts.removeLast();
    QPainterPath path;
    const qsizetype n = pts.size();
    if (n < 3) return path;
    std::vector<QPointF> normal(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF d = pts[(i + 1) % n] - pts[i];
        const double len = std::hypot(d.x(), d.y());
        // For a clockwise outline an edge to the right, (1, 0), gives (0, -1), which points up and
        // out; orient makes the normal point outwards for the other winding too.
        normal[static_cast<std::size_t>(i)] = QPointF(d.y(), -d.x()) * (orient / len);
    }
    QPolygonF outer, inner;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = normal[static_cast<std::size_t>((i + n - 1) % n)],
                      b = normal[static_cast<std::size_t>(i)];
        // For unit normals, (a + b) / (1 + a.b) times half the width leads to the meeting point of
        // the two shifted edges. At a right angle a.b is 0 and the corner moves by half the width
        // along both normals. The floor of 0.1 keeps a very sharp corner from shooting far out.
        const double denom = std::max(1.0 + a.x() * b.x() + a.y() * b.y(), 0.1);
        const QPointF miter = (a + b) * (0.5 * width / denom);
        outer << pts[i] + miter;
        inner << pts[i] - miter;
    }
    // Odd-even filling leaves the inner outline empty, so that just the ring between the two is
    // painted.
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(outer);
    path.closeSubpath();
    path.addPolygon(inner);
    path.closeSubpath();
    return path;
}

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

// Paints the division's regions in the second colour; a division not known paints nothing.
void paint_division(QPainter& p, std::string_view div, const QRectF& r, const Shield& sh, const QColor& field,
                    const QColor& second) {
    const double x0 = r.left(), y0 = r.top(), w = r.width(), h = r.height();
    const double x1 = x0 + w, y1 = y0 + h;
    const double cx = x0 + 0.5 * w, cy = y0 + 0.45 * h, bw = 0.22 * w;
    // Every piece goes into one path, filled once at the end.
    QPainterPath pieces;
    // Where two pieces overlap, as in the middle of a cross or saltire, the winding rule keeps the
    // colour; odd-even filling would leave a hole there.
    pieces.setFillRule(Qt::WindingFill);
    const auto fill = [&](const QPolygonF& region) {
        const QPolygonF piece = sh.clip(region);
        if (piece.size() < 3) return;
        pieces.addPolygon(piece);
        pieces.closeSubpath();
    };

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
        // On a box 100 by 100 the apex is at y = 30, the arms run down to y = 85 at 10 units
        // outside the box, and drop makes them 24.2 thick from top to bottom. The clip gives them
        // their ends.
        const QPointF left(x0 - 0.1 * w, y0 + 0.85 * h), apex(cx, y0 + 0.3 * h),
            right(x1 + 0.1 * w, y0 + 0.85 * h);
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
        // The ring is not convex, so it is not clipped: the shield is covered with the second
        // colour and a smaller shield, from 0.12 to 0.88 across and 0.09 to 0.89 down, restores
        // the field. This uses the painter's brush, and pieces stays empty.
        p.setBrush(second);
        p.drawPolygon(sh.pts);
        p.setBrush(field);
        p.drawPolygon(Heraldry::shield_points(QRectF(x0 + 0.12 * w, y0 + 0.09 * h, 0.76 * w, 0.8 * h)));
    } else if (div == "checky") {
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 5; ++i)
                if ((i + j) % 2 == 0)
                    fill(rect_poly(x0 + w * i / 5, y0 + h * j / 6, x0 + w * (i + 1) / 5,
                                   y0 + h * (j + 1) / 6));
    } else if (div == "barry") {
        // Stripes 1, 3 and 5 of the six, counted from 0, so the uppermost keeps the field colour;
        // paly does the same from left to right.
        for (int j = 1; j < 6; j += 2)
            fill(rect_poly(x0, y0 + h * j / 6, x1, y0 + h * (j + 1) / 6));
    } else if (div == "paly") {
        for (int i = 1; i < 6; i += 2)
            fill(rect_poly(x0 + w * i / 6, y0, x0 + w * (i + 1) / 6, y1));
    }
    if (!pieces.isEmpty()) p.fillPath(pieces, second);
}

// ---- charge painting helpers -------------------------------------------------------------------

// The shapes of one charge in one colour, gathered into two paths that are each filled with one
// call: the filled shapes without antialiasing and the strokes with it. Every polygon is wound the
// same way, so overlapping shapes add up under the winding rule.
class Figure {
public:
    Figure() {
        solid_.setFillRule(Qt::WindingFill);
        strokes_.setFillRule(Qt::WindingFill);
    }

    void fill(QPolygonF poly) { add(solid_, std::move(poly)); }

    void disc(QPointF centre, double radius) {
        // With 48 corners the sides stay within about 0.2% of the radius of a true circle, since 1
        // - cos(pi / 48) is about 0.002.
        constexpr int N = 48;
        QPolygonF poly;
        poly.reserve(N);
        for (int i = 0; i < N; ++i) {
            const double a = i * 2 * PI / N;
            poly << centre + QPointF(std::cos(a), std::sin(a)) * radius;
        }
        add(solid_, std::move(poly));
    }

    // A stroke with plain ends through the points: a band per segment, bevelled where they meet.
    void stroke(const QPolygonF& pts, double width, bool closed = false) {
        const qsizetype n = pts.size();
        if (n < 2 || width <= 0) return;
        const qsizetype segments = closed ? n : n - 1;
        std::vector<QPointF> side(static_cast<std::size_t>(segments));
        for (qsizetype i = 0; i < segments; ++i) {
            const QPointF a = pts[i], b = pts[(i + 1) % n];
            const QPointF d = b - a;
            const double len = std::hypot(d.x(), d.y());
            // A point given twice leaves side at (0, 0); the triangles made from it have no area
            // and add drops them.
            if (len <= 0) continue;
            const QPointF half(-d.y() / len * width * 0.5, d.x() / len * width * 0.5);
            side[static_cast<std::size_t>(i)] = half;
            add(strokes_, QPolygonF{QList<QPointF>{a + half, b + half, b - half, a - half}});
        }
        // The gap at a bend opens on one side while the bands overlap on the other. Triangles go
        // on both, so the turn's direction need not be known. An open line has no joint at its
        // first point and starts from 1.
        for (qsizetype i = closed ? 0 : 1; i < segments; ++i) {
            const QPointF v = pts[i];
            const QPointF h1 = side[static_cast<std::size_t>((i + segments - 1) % segments)];
            const QPointF h2 = side[static_cast<std::size_t>(i)];
            add(strokes_, QPolygonF{QList<QPointF>{v, v + h1, v + h2}});
            add(strokes_, QPolygonF{QList<QPointF>{v, v - h1, v - h2}});
        }
    }

    void paint(QPainter& p, const QColor& c) const {
        if (!solid_.isEmpty()) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillPath(solid_, c);
        }
        if (!strokes_.isEmpty()) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillPath(strokes_, c);
        }
    }

private:
    // Reverses polygons of negative area, because two overlapping shapes with opposite windings
    // would cancel out and leave a hole. What encloses no area is left out.
    static void add(QPainterPath& path, QPolygonF poly) {
        if (poly.size() < 3) return;
        const double area = signed_area(poly);
        if (area == 0) return;
        if (area < 0) std::reverse(poly.begin(), poly.end());
        path.addPolygon(poly);
        path.closeSubpath();
    }

    QPainterPath solid_, strokes_;
};

// width is a fraction of the box's width, whereas Figure::stroke takes canvas units.
void line(Figure& f, const Box& b, UV a, UV z, double width) {
    f.stroke(QPolygonF{QList<QPointF>{b.at(a), b.at(z)}}, b.len(width));
}

// Mirrors a list of points about u = 0.5.
std::vector<UV> mirrored(std::span<const UV> pts) {
    std::vector<UV> out;
    out.reserve(pts.size());
    for (const UV& p : pts)
        out.push_back({1.0 - p.u, p.v});
    return out;
}

// ---- the charges -------------------------------------------------------------------------------

void lion(Figure& f, const Box& b) {
    // Rampant, facing right, clockwise from the crown: the head with open jaws, the raised fore-paw
    // with its claws, the kicking hind leg, both hind feet, the haunch, the second fore-paw thrown
    // back to the left, and the locks of the mane. The tail is a piece of its own.
    static constexpr UV body[] = {
        {0.38, 0.10}, {0.46, 0.06}, {0.52, 0.08}, {0.58, 0.08}, {0.65, 0.11}, {0.70, 0.15}, {0.69, 0.18},
        {0.63, 0.19}, {0.70, 0.22}, {0.66, 0.24}, {0.60, 0.27}, {0.62, 0.31}, {0.74, 0.28}, {0.82, 0.27},
        {0.88, 0.28}, {0.90, 0.32}, {0.86, 0.35}, {0.90, 0.39}, {0.86, 0.41}, {0.90, 0.46}, {0.82, 0.42},
        {0.72, 0.40}, {0.64, 0.44}, {0.60, 0.50}, {0.58, 0.56}, {0.64, 0.62}, {0.78, 0.60}, {0.88, 0.62},
        {0.94, 0.62}, {0.98, 0.64}, {0.94, 0.68}, {0.98, 0.71}, {0.94, 0.74}, {0.98, 0.78}, {0.88, 0.76},
        {0.76, 0.72}, {0.68, 0.74}, {0.64, 0.84}, {0.70, 0.94}, {0.70, 0.98}, {0.54, 0.98}, {0.56, 0.90},
        {0.52, 0.82}, {0.46, 0.88}, {0.44, 0.98}, {0.30, 0.98}, {0.34, 0.88}, {0.28, 0.78}, {0.28, 0.66},
        {0.36, 0.58}, {0.44, 0.54}, {0.40, 0.50}, {0.28, 0.54}, {0.16, 0.58}, {0.08, 0.58}, {0.12, 0.54},
        {0.08, 0.51}, {0.12, 0.48}, {0.08, 0.45}, {0.16, 0.44}, {0.28, 0.42}, {0.36, 0.33}, {0.28, 0.30},
        {0.34, 0.26}, {0.28, 0.20}, {0.34, 0.17}, {0.32, 0.11},
    };
    static constexpr UV tail[] = {
        {0.30, 0.92}, {0.20, 0.90}, {0.14, 0.84}, {0.12, 0.76}, {0.08, 0.74}, {0.04, 0.66}, {0.10, 0.68},
        {0.08, 0.62}, {0.14, 0.66}, {0.18, 0.72}, {0.18, 0.78}, {0.20, 0.84}, {0.30, 0.86},
    };
    f.fill(b.poly(body));
    f.fill(b.poly(tail));
}

void eagle(Figure& f, const Box& b) {
    // Displayed: the right half from the head down to the tail, mirrored for the left; each wing
    // ends in three great feathers.
    static constexpr UV right[] = {
        {0.54, 0.08}, {0.57, 0.12}, {0.56, 0.17}, {0.54, 0.20}, {0.60, 0.25}, {0.66, 0.16}, {0.74, 0.12},
        {0.84, 0.11}, {0.96, 0.18}, {0.84, 0.28}, {0.98, 0.42}, {0.84, 0.46}, {0.90, 0.58}, {0.80, 0.52},
        {0.78, 0.60}, {0.70, 0.52}, {0.63, 0.52}, {0.62, 0.62}, {0.70, 0.72}, {0.80, 0.86}, {0.72, 0.83},
        {0.74, 0.96}, {0.64, 0.86}, {0.57, 0.80}, {0.58, 0.90},
    };
    static const std::vector<UV> outline = [] {
        std::vector<UV> pts{{0.5, 0.06}};
        pts.insert(pts.end(), std::begin(right), std::end(right));
        pts.push_back({0.5, 0.98});
        // The mirrored half is added backwards, so the outline goes down the right side and up the
        // left without crossing itself: (0.54, 0.08) comes back last as (0.46, 0.08), next to the
        // crown at (0.5, 0.06). The list is static and made on the first call.
        const std::vector<UV> left = mirrored(right);
        pts.insert(pts.end(), left.rbegin(), left.rend());
        return pts;
    }();
    f.fill(b.poly(outline));
}

void stag(Figure& f, const Box& b) {
    f.fill(b.poly({{0.38, 0.46}, {0.62, 0.46}, {0.60, 0.70}, {0.5, 0.92}, {0.40, 0.70}}));
    // s mirrors the antler: a du of 0.36 is u = 0.86 on the right and 0.14 on the left. Both tines
    // start on the main beam, so that they join it.
    for (const double s : {1.0, -1.0}) {
        const auto at = [&](double du, double v) { return b.at(0.5 + s * du, v); };
        f.stroke(QPolygonF{QList<QPointF>{at(0.1, 0.46), at(0.22, 0.24), at(0.36, 0.08)}}, b.len(0.07));
        f.stroke(QPolygonF{QList<QPointF>{at(0.22, 0.24), at(0.4, 0.26)}}, b.len(0.06));
        f.stroke(QPolygonF{QList<QPointF>{at(0.3, 0.15), at(0.18, 0.04)}}, b.len(0.06));
    }
}

void star(Figure& f, const Box& b) {
    QPolygonF poly;
    // Outer and inner radius take turns every 36 degrees. The first angle points up, as v grows
    // downwards, and puts the top at 0.52 - 0.46 = 0.06.
    for (int i = 0; i < 10; ++i) {
        const double a = -PI / 2 + i * PI / 5;
        const double rad = i % 2 == 0 ? 0.46 : 0.19;
        poly << b.at(0.5 + rad * std::cos(a), 0.52 + rad * std::sin(a));
    }
    f.fill(poly);
}

void crescent(Figure& f, const Box& b) {
    // Both arcs leave a 54 degree gap centred straight down (+v); the inner one is walked back.
    constexpr int N = 25;
    constexpr double gap = 54.0 * PI / 180.0;
    // The angles run from 117 to 423 degrees, which is 63. Step 12 of 24 falls on 270, straight
    // up, where both arcs reach v = 0.08 (0.5 - 0.42 and 0.38 - 0.3) and the shape thins to
    // nothing.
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
    f.fill(poly);
}

void fleur(Figure& f, const Box& b) {
    static constexpr UV petal[] = {{0.5, 0.02}, {0.59, 0.13}, {0.62, 0.22}, {0.59, 0.36},
                                   {0.5, 0.62}, {0.41, 0.36}, {0.38, 0.22}, {0.41, 0.13}};
    static constexpr UV side[] = {{0.58, 0.60}, {0.76, 0.58}, {0.90, 0.50}, {0.96, 0.38}, {0.92, 0.26},
                                  {0.87, 0.36}, {0.78, 0.44}, {0.66, 0.47}, {0.56, 0.54}};
    static const std::vector<UV> other = mirrored(side);
    static constexpr UV foot[] = {{0.44, 0.70}, {0.56, 0.70}, {0.62, 0.80}, {0.70, 0.96},
                                  {0.5, 0.86},  {0.30, 0.96}, {0.38, 0.80}};
    // The parts overlap or touch and are filled as one path, so their joints do not show.
    f.fill(b.poly(petal));
    f.fill(b.poly(side));
    f.fill(b.poly(other));
    f.fill(b.poly({{0.26, 0.60}, {0.74, 0.60}, {0.74, 0.70}, {0.26, 0.70}}));
    f.fill(b.poly(foot));
}

void tower(Figure& f, const Box& b) {
    static constexpr UV pts[] = {
        {0.24, 0.96}, {0.24, 0.30}, {0.20, 0.30}, {0.20, 0.14}, {0.32, 0.14}, {0.32, 0.22},
        {0.44, 0.22}, {0.44, 0.14}, {0.56, 0.14}, {0.56, 0.22}, {0.68, 0.22}, {0.68, 0.14},
        {0.80, 0.14}, {0.80, 0.30}, {0.76, 0.30}, {0.76, 0.96},
    };
    f.fill(b.poly(pts));
}

void crown(Figure& f, const Box& b) {
    f.fill(b.poly(
        {{0.16, 0.78}, {0.08, 0.30}, {0.28, 0.50}, {0.5, 0.16}, {0.72, 0.50}, {0.92, 0.30}, {0.84, 0.78}}));
}

// The rose's centre is in a shade of its own, so it paints its two figures itself.
void rose(QPainter& p, const Box& b, const QColor& c) {
    Figure petals, centre;
    // In a square box, discs of 0.2 set 0.22 from the centre overlap their neighbours but stop
    // just short of the middle; the centre's disc of 0.12 covers that.
    for (int i = 0; i < 5; ++i) {
        const double a = -PI / 2 + i * 2 * PI / 5;
        petals.disc(b.at(0.5 + 0.22 * std::cos(a), 0.5 + 0.22 * std::sin(a)), b.len(0.2));
    }
    // Judged by the strongest channel, a bright colour is darkened to 70% for the centre and a
    // dark one is moved 40% of the way to white, so black gets a grey of 0.4.
    const double bright = std::max({c.redF(), c.greenF(), c.blueF()});
    QColor mid = c;
    if (bright > 0.5)
        mid.setRgbF(c.redF() * 0.7f, c.greenF() * 0.7f, c.blueF() * 0.7f, c.alphaF());
    else
        mid.setRgbF(c.redF() + (1 - c.redF()) * 0.4f, c.greenF() + (1 - c.greenF()) * 0.4f,
                    c.blueF() + (1 - c.blueF()) * 0.4f, c.alphaF());
    centre.disc(b.centre(), b.len(0.12));
    petals.paint(p, c);
    centre.paint(p, mid);
}

void sun(Figure& f, const Box& b) {
    const QPointF o = b.centre();
    f.disc(o, b.len(0.24));
    for (int i = 0; i < 12; ++i) {
        const double a = i * PI / 6;
        const QPointF d(std::cos(a), std::sin(a));
        f.stroke(QPolygonF{QList<QPointF>{o + d * b.len(0.3), o + d * b.len(0.46)}}, b.len(0.06));
    }
}

void key(Figure& f, const Box& b) {
    QPolygonF ring;
    const QPointF o = b.at(0.5, 0.2);
    for (int i = 0; i < 20; ++i) {
        const double a = i * 2 * PI / 20;
        ring << o + QPointF(std::cos(a), std::sin(a)) * b.len(0.14);
    }
    f.stroke(ring, b.len(0.07), true);
    // In a square box the shaft starts at 0.33, inside the ring's stroke, which covers 0.305 to
    // 0.375 there, so the two join.
    line(f, b, {0.5, 0.33}, {0.5, 0.95}, 0.08);
    f.fill(b.poly({{0.5, 0.72}, {0.70, 0.72}, {0.70, 0.80}, {0.5, 0.80}}));
    f.fill(b.poly({{0.5, 0.84}, {0.66, 0.84}, {0.66, 0.92}, {0.5, 0.92}}));
}

void ship(Figure& f, const Box& b) {
    f.fill(b.poly({{0.04, 0.62}, {0.96, 0.62}, {0.84, 0.86}, {0.16, 0.86}}));
    line(f, b, {0.5, 0.62}, {0.5, 0.06}, 0.05);
    f.fill(b.poly({{0.22, 0.12}, {0.78, 0.12}, {0.74, 0.54}, {0.26, 0.54}}));
}

void tree(Figure& f, const Box& b) {
    f.fill(b.poly({{0.44, 0.58}, {0.56, 0.58}, {0.56, 0.96}, {0.44, 0.96}}));
    f.disc(b.at(0.5, 0.36), b.len(0.3));
    f.disc(b.at(0.3, 0.48), b.len(0.16));
    f.disc(b.at(0.7, 0.48), b.len(0.16));
}

void cross_small(Figure& f, const Box& b) {
    static constexpr UV pts[] = {
        {0.40, 0.06}, {0.60, 0.06}, {0.56, 0.40}, {0.94, 0.40}, {0.94, 0.60}, {0.56, 0.60},
        {0.60, 0.96}, {0.40, 0.96}, {0.44, 0.60}, {0.06, 0.60}, {0.06, 0.40}, {0.44, 0.40},
    };
    f.fill(b.poly(pts));
}

void hand(Figure& f, const Box& b) {
    // Wrist, thumb, then the four fingers from left to right with the notches between them.
    static constexpr UV pts[] = {
        {0.30, 0.96}, {0.28, 0.66},  {0.18, 0.40}, {0.25, 0.35}, {0.36, 0.50}, {0.34, 0.15},
        {0.44, 0.14}, {0.455, 0.42}, {0.46, 0.08}, {0.56, 0.08}, {0.57, 0.42}, {0.58, 0.12},
        {0.67, 0.12}, {0.68, 0.44},  {0.69, 0.20}, {0.77, 0.21}, {0.75, 0.60}, {0.70, 0.96},
    };
    f.fill(b.poly(pts));
}

void harp(Figure& f, const Box& b) {
    f.stroke(b.poly({{0.24, 0.94}, {0.18, 0.20}, {0.30, 0.08}, {0.84, 0.32}, {0.72, 0.36}, {0.40, 0.84}}),
             b.len(0.07), true);
    // t moves both ends of a string at once: at 0.25 it goes from (0.245, 0.35) to (0.45, 0.23),
    // at 0.73 from (0.293, 0.638) to (0.738, 0.288), so the strings get longer towards the foot.
    for (const double t : {0.25, 0.37, 0.49, 0.61, 0.73})
        line(f, b, {0.22 + 0.1 * t, 0.2 + 0.6 * t}, {0.3 + 0.6 * t, 0.2 + 0.12 * t}, 0.025);
}

void raven(Figure& f, const Box& b) {
    // In profile facing right: the tail at the left, the back rising to the head and the heavy
    // beak, the breast swelling down to the wing tip, the legs and the underside of the tail.
    static constexpr UV pts[] = {
        {0.04, 0.60}, {0.20, 0.52}, {0.36, 0.44}, {0.50, 0.34}, {0.60, 0.24}, {0.66, 0.16},
        {0.74, 0.11}, {0.82, 0.12}, {0.94, 0.18}, {0.82, 0.21}, {0.78, 0.26}, {0.80, 0.36},
        {0.88, 0.66}, {0.74, 0.60}, {0.66, 0.66}, {0.56, 0.70}, {0.52, 0.80}, {0.56, 0.90},
        {0.48, 0.90}, {0.46, 0.80}, {0.44, 0.72}, {0.30, 0.68}, {0.16, 0.68}, {0.06, 0.70},
    };
    f.fill(b.poly(pts));
}

void arrow(Figure& f, const Box& b) {
    // The shaft ends inside the head's triangle, short of its tip, so its square end is hidden.
    line(f, b, {0.1, 0.9}, {0.84, 0.16}, 0.07);
    f.fill(b.poly({{0.92, 0.08}, {0.66, 0.16}, {0.84, 0.34}}));
    f.fill(b.poly({{0.1, 0.9}, {0.06, 0.72}, {0.2, 0.8}, {0.22, 0.94}}));
}

void torch(Figure& f, const Box& b) {
    line(f, b, {0.5, 0.95}, {0.5, 0.45}, 0.08);
    f.fill(b.poly({{0.38, 0.46}, {0.30, 0.30}, {0.5, 0.04}, {0.70, 0.30}, {0.62, 0.46}}));
}

using ChargeFn = void (*)(QPainter&, const Box&, const QColor&);

// Paints a charge made of one figure in the charge colour.
template <void (*Shape)(Figure&, const Box&)> void one_colour(QPainter& p, const Box& b, const QColor& c) {
    // The shape is a template argument, so each charge becomes a plain function of the ChargeFn
    // type and the table can be a constant.
    Figure f;
    Shape(f, b);
    f.paint(p, c);
}

void unknown(Figure& f, const Box& b) {
    f.disc(b.centre(), b.len(0.25));
}

struct ChargeEntry {
    std::string_view name;
    ChargeFn fn;
};

// Names are compared exactly, upper and lower case included. A new charge needs its row here, or
// it paints as the plain disc; rose has the table's signature already, since it mixes two colours.
constexpr ChargeEntry CHARGES[] = {
    {"lion", one_colour<lion>},
    {"eagle", one_colour<eagle>},
    {"stag", one_colour<stag>},
    {"star", one_colour<star>},
    {"crescent", one_colour<crescent>},
    {"fleur", one_colour<fleur>},
    {"tower", one_colour<tower>},
    {"crown", one_colour<crown>},
    {"rose", rose},
    {"sun", one_colour<sun>},
    {"key", one_colour<key>},
    {"ship", one_colour<ship>},
    {"tree", one_colour<tree>},
    {"cross_small", one_colour<cross_small>},
    {"hand", one_colour<hand>},
    {"harp", one_colour<harp>},
    {"raven", one_colour<raven>},
    {"arrow", one_colour<arrow>},
    {"torch", one_colour<torch>},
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

// Accepts just "#" and six hex digits; one bad character rejects the whole text. "#1fA000" gives 1
// * 16 + 15 = 31, 10 * 16 + 0 = 160 and 0.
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
    // Starts at 1 because t = 0 would repeat the point before it; the second curve does the same
    // at the tip.
    for (int i = 1; i <= n; ++i)
        pts << quad({x1, y0 + 0.42 * h}, {x1, y0 + 0.82 * h}, tip, double(i) / n);
    for (int i = 1; i <= n; ++i)
        pts << quad(tip, {x0, y0 + 0.82 * h}, {x0, y0 + 0.42 * h}, double(i) / n);
    return pts;
}

void Heraldry::draw_charge(QPainter& p, std::string_view charge, const QRectF& box, const QColor& colour) {
    if (charge.empty() || charge == "none") return;
    if (!usable(box)) return;
    p.save();
    const Box b{box};
    const auto* it = std::find_if(std::begin(CHARGES), std::end(CHARGES),
                                  [&](const ChargeEntry& e) { return e.name == charge; });
    const ChargeFn fn = it != std::end(CHARGES) ? it->fn : one_colour<unknown>;
    fn(p, b, colour);
    p.restore();
}

void Heraldry::draw_shield(QPainter& p, const QRectF& r, std::span<const std::string> arms, double outline,
                           bool shade) {
    // Makes views of the first five texts without copying them; the caller's strings must last for
    // this call. A shorter list is passed on as empty and becomes the default arms.
    std::array<std::string_view, 5> view;
    if (arms.size() >= view.size()) std::copy_n(arms.begin(), view.size(), view.begin());
    draw_shield(p, r,
                arms.size() >= view.size() ? std::span<const std::string_view>(view)
                                           : std::span<const std::string_view>(),
                outline, shade);
}

void Heraldry::draw_shield(QPainter& p, const QRectF& r, std::span<const std::string_view> arms,
                           double outline, bool shade) {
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
    // Unsmoothed edges let neighbouring pieces meet without a thin seam of the colour beneath; an
    // outline, painted last, covers the steps along the rim.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    Shield sh{shield_points(r), 0.0};
    sh.orient = signed_area(sh.pts) >= 0 ? 1.0 : -1.0;

    p.setBrush(field);
    p.drawPolygon(sh.pts);
    paint_division(p, division, r, sh, field, second);

    if (!charge.empty() && charge != "none") {
        // Under a chief, which ends at 0.3 h, the charge's box is smaller and starts at 0.34 h, so
        // that the two do not overlap.
        const QRectF box = division == "chief" ? QRectF(x0 + 0.22 * w, y0 + 0.34 * h, 0.56 * w, 0.5 * h)
                                               : QRectF(x0 + 0.2 * w, y0 + 0.14 * h, 0.6 * w, 0.6 * h);
        draw_charge(p, charge, box, charge_colour);
    }

    if (shade) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        // Faint white on the left and faint black on the right, laid over the charge too; the
        // wedge between them, 0.15 w wide at the top and closing at the foot, is left as it is.
        sh.fill(p, QPolygonF{QList<QPointF>{{x0, y0}, {cx, y0}, {cx, y1}, {x0, y0 + 0.6 * h}}},
                QColor::fromRgbF(1, 1, 1, 0.08f));
        sh.fill(p, QPolygonF{QList<QPointF>{{cx + 0.15 * w, y0}, {x1, y0}, {x1, y1}, {cx, y1}}},
                QColor::fromRgbF(0, 0, 0, 0.1f));
    }

    if (outline > 0) {
        // The width is in canvas units and centred on the rim, so half of it falls outside r.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(outline_band(sh.pts, sh.orient, outline), colour(INK, Qt::black));
    }
    p.restore();
}

} // namespace zz
