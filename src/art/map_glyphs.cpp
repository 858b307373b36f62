/*
 * Paints the map's small pictures by stacking a few primitives (strokes, filled polygons, discs
 * and polyline arcs), so a later call covers an earlier one. The primitives set their own pen or
 * brush and leave it on the painter. The larger pictures save the painter, switch on antialiasing
 * and restore it at the end, while glyph does neither and works in the caller's state. Shapes are
 * fractions of one size argument with y growing downwards, and many strokes have a minimum width
 * so that small pictures keep their outlines.
 */
#include "art/map_glyphs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "art/heraldry.h"

namespace zz {

namespace {

constexpr double PI = std::numbers::pi;

// The new opacity replaces the one c came with and is not multiplied into it. It is clamped first,
// so 1.2 gives a fully opaque colour.
QColor alpha(QColor c, double a) {
    c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return c;
}

// A width of 0 would be Qt's one-pixel cosmetic pen: a stroke that thin is not drawn.
void line(QPainter& p, QPointF a, QPointF b, const QColor& c, double w) {
    if (w <= 0) return;
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(a, b);
}

// With no pen the paint stops at the polygon's own edge. A border needs a separate outline call,
// made after the fill if the whole stroke is to show.
void fill(QPainter& p, const QPolygonF& poly, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(poly);
}

// With closed false the last point is not joined to the first, which leaves one side open: the
// foot of a hill, or the pole side of a banner. The brush is cleared because drawPolygon would
// otherwise fill with the brush an earlier primitive left.
void outline(QPainter& p, const QPolygonF& poly, const QColor& c, double w, bool closed = true) {
    if (w <= 0) return;
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (closed)
        p.drawPolygon(poly);
    else
        p.drawPolyline(poly);
}

void disc(QPainter& p, QPointF c, double r, const QColor& col) {
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    p.drawEllipse(c, r, r);
}

// A polyline circle of n segments.
void ring(QPainter& p, QPointF c, double r, int n, const QColor& col, double w) {
    if (w <= 0) return;
    QPolygonF poly;
    // The start point is not repeated at i = n: the closed outline joins the last point back to
    // it.
    for (int i = 0; i < n; ++i) {
        const double a = 2 * PI * i / n;
        poly << c + QPointF(std::cos(a) * r, std::sin(a) * r);
    }
    outline(p, poly, col, w);
}

// The arc from angle a0 to a1 in n segments.
QPolygonF arc(QPointF c, double r, double a0, double a1, int n) {
    QPolygonF poly;
    // Runs to i = n inclusive, so n segments get n + 1 points and both end angles are met. With y
    // downwards, angles turn clockwise on screen: 1.1 PI to 1.9 PI is the top of a circle, 0.1 PI
    // to 0.9 PI the bottom.
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + (a1 - a0) * i / n;
        poly << c + QPointF(std::cos(a) * r, std::sin(a) * r);
    }
    return poly;
}

// QFont needs a pixel size above 0, and a small compass can ask for less: a radius of 3 gives
// int(0.96) = 0, which becomes 1 here.
QFont default_font(int px) {
    QFont f;
    f.setPixelSize(std::max(1, px));
    return f;
}

} // namespace

// Alpha is carried over unchanged. A channel at 0.2 with f = 0.35 becomes 0.2 + 0.8 * 0.35 = 0.48;
// f within 0..1 keeps a channel from passing full.
QColor MapArt::lighten(const QColor& c, double f) {
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * f), float(c.greenF() + (1 - c.greenF()) * f),
                            float(c.blueF() + (1 - c.blueF()) * f), c.alphaF());
}

// The cast truncates before the clamp: s = 20 gives 12.4 and so 12, s = 29 gives 17.98 and so 17.
int MapArt::men_font_px(double s) {
    return std::clamp(int(0.62 * s), 11, 18);
}

// base is the foot of the pole and h its height. At h = 30 the pole is 2.1 wide and the pennant
// 19.8 by 13.2.
void MapArt::own_flag(QPainter& p, QPointF base, double h, const QColor& c1, const QColor& c2, double t) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF top = base - QPointF(0, h);
    const double lw = std::max(1.6, 0.07 * h);
    line(p, base + QPointF(1.5, 1), top + QPointF(1.5, 1), QColor(0, 0, 0, 77), lw + 1);
    line(p, base, top, QColor("#3a2a18"), lw);
    const QPointF a = top + QPointF(lw / 2, 0);
    const double w = 0.66 * h, fh = 0.44 * h;
    // The base.x() term puts flags at different places out of step at the same t. The swing is
    // added to the free end alone, in full at the two tips and 0.7 of it at the notch, so the edge
    // at the pole stays put.
    const double wave = std::sin(3.6 * t + 0.07 * base.x()) * 0.05 * h;
    const QPolygonF pen{a, a + QPointF(w, wave), a + QPointF(0.76 * w, fh / 2 + 0.7 * wave),
                        a + QPointF(w, fh + wave), a + QPointF(0, fh)};
    // Painted under the fill, so its inner half is covered and its outer half stays as a pale
    // halo. The dark outline that follows is thinner and leaves part of the halo showing.
    outline(p, pen, QColor::fromRgbF(1.0f, 0.97f, 0.86f, 0.9f), std::max(3.0, 0.13 * h));
    fill(p, pen, c1);
    // pen[2] is the notch, so the stripe ends where the wave has carried it.
    line(p, a + QPointF(0, fh / 2), pen[2], c2, std::max(1.5, 0.28 * fh));
    outline(p, pen, QColor("#1a120a"), std::max(1.0, 0.045 * h));
    disc(p, top, std::max(1.6, 0.9 * lw), QColor("#f1d68a"));
    p.restore();
}

// With lw at 0 or below the strokes drop out and the filled parts remain. Pen and brush are left
// changed for the caller.
void MapArt::glyph(QPainter& p, std::string_view kind, QPointF c, double s, double lw) {
    const QColor faint = alpha(INK, 0.55);
    auto at = [&](double x, double y) { return c + QPointF(x * s, y * s); };
    if (kind == "tree") {
        for (QPointF k : {QPointF(-0.55, 0.12), QPointF(0, -0.18), QPointF(0.55, 0.1)}) {
            const QPointF cc = at(k.x(), k.y());
            // The crown is translucent, so the trunk shows faintly through it and reaches 0.03 s
            // past its lower edge (0.45 s against 0.42 s).
            line(p, cc, cc + QPointF(0, 0.45 * s), alpha(QColor("#5a3d22"), 0.7), lw);
            disc(p, cc, 0.42 * s, alpha(QColor("#4d6b30"), 0.6));
            ring(p, cc, 0.42 * s, 12, faint, lw);
        }
    } else if (kind == "hill") {
        outline(p, arc(at(-0.4, 0.3), 0.6 * s, 1.1 * PI, 1.9 * PI, 10), faint, 1.2 * lw, false);
        outline(p, arc(at(0.45, 0.4), 0.5 * s, 1.1 * PI, 1.9 * PI, 10), faint, 1.2 * lw, false);
    } else if (kind == "mountain") {
        // k = 0 is the left peak, its top 0.6 s above c; k = 1 stands to the right with its top
        // 0.3 s above c. It comes second and so overlaps the right foot of the first.
        for (int k = 0; k < 2; ++k) {
            const QPointF o = at(0.9 * k - 0.45, 0.15 * k);
            const QPointF lf = o + QPointF(-0.6 * s, 0.4 * s), rf = o + QPointF(0.6 * s, 0.4 * s);
            const QPointF top = o + QPointF(0, -(0.6 - 0.15 * k) * s);
            fill(p, QPolygonF{lf, top, rf}, alpha(QColor("#b8ac8e"), 0.55));
            const QPointF mid = (top + rf) / 2 + QPointF(-0.1 * s, 0.5 * s);
            fill(p, QPolygonF{top, rf, mid}, QColor(0, 0, 0, 31));
            outline(p, QPolygonF{lf, top, rf}, faint, 1.3 * lw, false);
            line(p, top, top + QPointF(-0.05 * s, 0.5 * s), alpha(INK, 0.4), lw);
        }
    } else if (kind == "moor") {
        for (QPointF f : {QPointF(-0.6, 0), QPointF(0, 0.3), QPointF(0.6, 0)}) {
            const QPointF foot = at(f.x(), f.y());
            for (QPointF d : {QPointF(-0.18, -0.3), QPointF(0, -0.36), QPointF(0.18, -0.3)})
                line(p, foot, foot + d * s, faint, lw);
        }
    } else if (kind == "marsh") {
        for (int k = 0; k < 3; ++k)
            line(p, at(-0.6 + 0.1 * k, -0.3 + 0.3 * k), at(0.5 + 0.1 * k, -0.3 + 0.3 * k),
                 alpha(QColor("#4f6f7a"), 0.6), lw);
        // Both reeds start at y = 0, the height of the middle water line (k = 1).
        line(p, at(-0.2, 0), at(-0.25, -0.5), faint, lw);
        line(p, at(0.1, 0), at(0.15, -0.45), faint, lw);
    } else if (kind == "field") {
        const QPointF q0 = at(-0.7, -0.3), q1 = at(0.6, -0.4), q2 = at(0.7, 0.35), q3 = at(-0.6, 0.4);
        fill(p, QPolygonF{q0, q1, q2, q3}, alpha(QColor("#c9b25a"), 0.35));
        // Odd eighths give four evenly spaced furrows with half a gap at either end. Each joins
        // the same fraction of the left and right edges, so the furrows follow the slant of the
        // field.
        for (double f : {1.0 / 8, 3.0 / 8, 5.0 / 8, 7.0 / 8})
            line(p, q0 + (q3 - q0) * f, q1 + (q2 - q1) * f, alpha(INK, 0.35), 0.8 * lw);
    }
}

void MapArt::army_token(QPainter& p, QPointF pos, double s, std::span<const std::string> arms,
                        const QColor& c1, int men, bool at_sea, double t, bool hostile) {
    // The banner comes first so that the men box lies on top where they meet, as with the wake of
    // a ship. Each half saves and restores the painter, so either can be called alone.
    army_banner(p, pos, s, arms, c1, at_sea, t);
    men_box(p, pos, s, men, hostile);
}

void MapArt::army_banner(QPainter& p, QPointF pos, double s, std::span<const std::string> arms,
                         const QColor& c1, bool at_sea, double t) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (at_sea) {
        // The third entry of arms colours the stripe on the sail; a shorter list gives white. At
        // sea no shield is drawn.
        const QColor c2 = arms.size() > 2 ? Heraldry::colour(arms[2], Qt::white) : QColor(Qt::white);
        ship(p, pos, 1.3 * s, c1, c2, t);
    } else {
        const QPointF q = pos - QPointF(0, 1.5 * s);
        disc(p, pos + QPointF(0, 0.25 * s), 0.18 * s, QColor(0, 0, 0, 77));
        line(p, pos + QPointF(0, 0.2 * s), q, INK, std::max(1.5, 0.08 * s));
        const double wave = std::sin(5 * t + 0.05 * pos.x()) * 0.08 * s;
        // ban[0] and ban[4] sit on the pole and carry no wave, the free corners carry all of it
        // and the notch half.
        const QPolygonF ban{q, q + QPointF(0.95 * s, wave), q + QPointF(0.95 * s, 0.75 * s + wave),
                            q + QPointF(0.47 * s, 0.55 * s + wave / 2), q + QPointF(0, 0.75 * s)};
        fill(p, ban, c1);
        // Left open between ban[4] and ban[0], where the pole already marks the edge.
        outline(p, QPolygonF{ban[0], ban[1], ban[2], ban[3], ban[4]}, INK, std::max(1.0, 0.06 * s), false);
        Heraldry::draw_shield(p, QRectF(q + QPointF(0.2 * s, 0.08 * s), QSizeF(0.5 * s, 0.58 * s)), arms, 1.0,
                              false);
    }
    p.restore();
}

void MapArt::men_box(QPainter& p, QPointF pos, double s, int men, bool hostile) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const int fs = men_font_px(s);
    const QFont f = default_font(fs);
    const QString text = QString::number(men);
    // Measured in the same font that paints the text, so the box widens with the number of digits
    // and keeps 5 units clear on each side.
    const double tw = QFontMetricsF(f).horizontalAdvance(text);
    const QRectF box(pos.x() - tw / 2 - 5, pos.y() + 0.35 * s, tw + 10, fs + 4);
    p.setPen(QPen(QColor("#d4ab45"), 1));
    p.setBrush(hostile ? QColor::fromRgbF(0.95f, 0.3f, 0.2f, 0.92f)
                       : QColor::fromRgbF(0.12f, 0.08f, 0.04f, 0.85f));
    p.drawRect(box);
    p.setFont(f);
    p.setPen(Qt::white);
    // drawText takes the baseline: fs below the top of the box, which leaves 4 units under the
    // digits.
    p.drawText(QPointF(box.left() + 5, box.top() + fs), text);
    p.restore();
}

void MapArt::ship(QPainter& p, QPointF pos, double s, const QColor& c1, const QColor& c2, double t) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below hangs on q, so hull, mast, sail and wake bob as one, by at most 0.06 s.
    const QPointF q = pos + QPointF(0, std::sin(2.2 * t + 0.03 * pos.x()) * 0.06 * s);
    auto at = [&](double x, double y) { return q + QPointF(x * s, y * s); };
    const QPolygonF hull{at(-0.7, -0.1), at(0.7, -0.1), at(0.52, 0.22), at(-0.52, 0.22)};
    fill(p, hull, QColor("#6b4325"));
    outline(p, hull, INK, std::max(1.0, 0.06 * s));
    line(p, at(0, -0.1), at(0, -1.05), INK, std::max(1.0, 0.06 * s));
    const QPolygonF sail{at(-0.42, -0.95), at(0.42, -0.95), at(0.36, -0.25), at(-0.36, -0.25)};
    fill(p, sail, c1);
    fill(p, QPolygonF{at(-0.08, -0.95), at(0.08, -0.95), at(0.07, -0.25), at(-0.07, -0.25)}, c2);
    outline(p, sail, INK, std::max(1.0, 0.05 * s));
    // The wake: a half-clear white arc sagging behind the stern on the left. The ship has no
    // direction argument, so it stays on that side.
    outline(p, arc(at(-0.8, 0.2), 0.3 * s, 0.1 * PI, 0.9 * PI, 8), QColor(255, 255, 255, 102),
            std::max(1.0, 0.05 * s), false);
    p.restore();
}

void MapArt::compass(QPainter& p, QPointF c, double r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    disc(p, c, 1.05 * r, alpha(QColor("#efe2c0"), 0.85));
    ring(p, c, 1.05 * r, 48, INK, 2);
    ring(p, c, 0.9 * r, 48, alpha(INK, 0.5), 1);
    for (int i = 0; i < 16; ++i) {
        // Subtracting PI / 2 turns i = 0 to straight up, since y grows downwards; i = 4 then
        // points right. Multiples of 4 are the long, wide main points, other even ones are
        // middling and odd ones short.
        const double a = 2 * PI * i / 16 - PI / 2;
        const double len = i % 4 == 0 ? 0.95 * r : (i % 2 == 0 ? 0.7 * r : 0.5 * r);
        const double hw = i % 4 == 0 ? 0.16 * r : 0.1 * r;
        const QColor col = i == 0 ? QColor("#8e1b1b") : (i % 4 == 0 ? INK : QColor("#7a6a4a"));
        const QPointF dir(std::cos(a), std::sin(a));
        const QPointF tip = c + dir * len;
        // Looking out from the centre, the left is the direction turned anticlockwise on screen.
        const QPointF left(dir.y(), -dir.x());
        // Each point is two triangles sharing the line from centre to tip, one in full colour and
        // one lightened, which makes it look ridged.
        fill(p, QPolygonF{c, tip, c + left * hw}, col);
        fill(p, QPolygonF{c, tip, c - left * hw}, lighten(col, 0.35));
    }
    disc(p, c, 0.08 * r, QColor("#d4ab45"));
    p.setFont(default_font(int(0.32 * r)));
    p.setPen(INK);
    p.drawText(c + QPointF(-6, -1.12 * r), "N");
    p.restore();
}

void MapArt::cart(QPainter& p, QPointF pos, double s, QPointF dir, const QColor& c1, bool loaded, double t) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Only the sign of dir.x() counts: f mirrors the cart left or right, and a purely vertical dir
    // faces right.
    const double f = dir.x() < 0 ? -1.0 : 1.0;
    const double lw = std::max(1.0, 0.06 * s);
    const double bob = std::sin(9 * t + pos.x()) * 0.03 * s;
    auto at = [&](QPointF o, double x, double y) { return o + QPointF(x * s, y * s); };
    fill(p, QPolygonF{at(pos, -0.7, 0.08), at(pos, 0.8, 0.08), at(pos, 0.7, 0.2), at(pos, -0.6, 0.2)},
         QColor(0, 0, 0, 51));
    const QPointF b = at(pos, -0.25 * f, -0.18);
    const QPolygonF bed{at(b, -0.32, 0), at(b, 0.32, 0), at(b, 0.3, -0.16), at(b, -0.3, -0.16)};
    fill(p, bed, QColor("#8a5a2b"));
    if (loaded)
        fill(p, QPolygonF{at(b, -0.26, -0.16), at(b, 0.26, -0.16), at(b, 0.16, -0.34), at(b, -0.18, -0.32)},
             QColor("#d9c58a"));
    outline(p, bed, INK, lw);
    disc(p, at(b, 0, 0.04), 0.13 * s, QColor("#5a3a1a"));
    ring(p, at(b, 0, 0.04), 0.13 * s, 10, INK, lw);
    line(p, at(b, -0.3 * f, -0.16), at(b, -0.3 * f, -0.55), INK, lw);
    fill(p, QPolygonF{at(b, -0.3 * f, -0.55), at(b, -0.05 * f, -0.5), at(b, -0.3 * f, -0.42)}, c1);
    const QPointF h = at(pos, 0.42 * f, -0.2) + QPointF(0, bob);
    // Runs from the steady cart to the bobbing horse, so its front end moves with h.
    line(p, at(b, 0.3 * f, -0.06), at(h, -0.12 * f, 0), QColor("#5a3a1a"), lw);
    const QColor horse("#7a4a26");
    fill(p, QPolygonF{at(h, -0.2, -0.06), at(h, 0.2, -0.06), at(h, 0.2, 0.08), at(h, -0.2, 0.08)}, horse);
    fill(p,
         QPolygonF{at(h, 0.16 * f, -0.06), at(h, 0.3 * f, -0.26), at(h, 0.38 * f, -0.2), at(h, 0.22 * f, 0)},
         horse);
    // The feet swing by opposite amounts while the tops of the legs stay fixed, which reads as a
    // trot.
    const double leg = std::sin(14 * t + pos.x()) * 0.05 * s;
    line(p, at(h, -0.15, 0.08), at(h, -0.15, 0.24) + QPointF(leg, 0), QColor("#4a2a16"), lw);
    line(p, at(h, 0.15, 0.08), at(h, 0.15, 0.24) - QPointF(leg, 0), QColor("#4a2a16"), lw);
    p.restore();
}

void MapArt::scout(QPainter& p, QPointF pos, double s, const QColor& c1, double t) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double lw = std::max(1.0, 0.07 * s);
    const QPointF q = pos + QPointF(0, std::sin(12 * t + pos.x()) * 0.04 * s);
    auto at = [&](double x, double y) { return q + QPointF(x * s, y * s); };
    // Placed from pos and not from q, so the shadow lies still while horse and rider bob above it.
    disc(p, pos + QPointF(0, 0.1 * s), 0.25 * s, QColor(0, 0, 0, 51));
    const QColor horse("#3a2a1a");
    fill(p, QPolygonF{at(-0.3, -0.15), at(0.3, -0.15), at(0.25, 0.02), at(-0.28, 0.02)}, horse);
    line(p, at(0.25, -0.12), at(0.42, -0.32), horse, 1.6 * lw);
    disc(p, at(-0.02, -0.36), 0.14 * s, c1);
    disc(p, at(-0.02, -0.56), 0.09 * s, QColor("#e0b48a"));
    ring(p, at(-0.02, -0.36), 0.14 * s, 10, INK, 0.6 * lw);
    p.restore();
}

} // namespace zz
