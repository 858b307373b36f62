/*
 * Paints small named pictures with QPainter, each built from shapes whose coordinates are
 * fractions of the target rectangle: (0, 0) is its top left corner, (1, 1) its bottom right, and y
 * grows downwards. Icons::draw finds the name in a map made from table() and calls the drawing
 * found there, which goes through short wrappers to the primitives that scale points and set pen
 * and brush. Inside a drawing the order of calls is the depth: a later shape covers an earlier
 * one. The primitives leave the painter's pen and brush changed, and Icons::draw brackets them
 * with save and restore. The tables are built on first use and only read afterwards.
 */
#include "art/icons.h"

#include <cmath>
#include <numbers>
#include <string>
#include <unordered_map>

#include <QPainter>
#include <QPainterPath>

namespace zz {

namespace {

using Pts = std::vector<QPointF>;
using Draw = void (*)(QPainter&, const QRectF&);
constexpr double PI = std::numbers::pi;

// Makes a point in fractions of the icon; it becomes painter coordinates only when a primitive
// passes it through Icons::_p.
QPointF Q(double x, double y) {
    return {x, y};
}

QColor dk(const QColor& c, double f) {
    const double k = 1.0 - f;
    return QColor::fromRgbF(float(c.redF() * k), float(c.greenF() * k), float(c.blueF() * k), c.alphaF());
}
QColor lt(const QColor& c, double f) {
    auto up = [f](float v) { return float(v + (1.0 - v) * f); };
    return QColor::fromRgbF(up(c.redF()), up(c.greenF()), up(c.blueF()), c.alphaF());
}
// Replaces the alpha, it does not multiply it, so an already translucent colour takes exactly the
// value a. The parameter is a copy and the caller's colour stays as it was.
QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}
QColor C(const char* hex) {
    return QColor(hex);
}

// These names are references to the class's colours, so the drawings and the primitives compare
// and paint with the same objects. The test for an INK fill in Icons::_poly and Icons::_circle
// relies on both meaning one colour.
const QColor& INK = Icons::INK;
const QColor& GOLD = Icons::GOLD;
const QColor& STEEL = Icons::STEEL;
const QColor& WOOD = Icons::WOOD;
const QColor& RED = Icons::RED;
const QColor& GREEN = Icons::GREEN;
const QColor& PARCH = Icons::PARCH;
const QColor BLUE = C("#2b4f86");

// Short names for the primitives inside the drawings.
void poly(QPainter& p, const QRectF& r, const Pts& pts, const QColor& fill, bool outline = true,
          double w = 1.4) {
    // The width w is in units of 1/32 of the rectangle's width, as in the other primitives: 1.4
    // gives a pen of 1.4 in a rectangle 32 wide and 2.8 in one 64 wide.
    Icons::_poly(p, r, pts, fill, outline, w);
}
void line(QPainter& p, const QRectF& r, double x0, double y0, double x1, double y1, const QColor& c,
          double w) {
    Icons::_line(p, r, Q(x0, y0), Q(x1, y1), c, w);
}
// The radius is a fraction of the width alone, so a disc stays round in a rectangle that is not
// square; oval() stretches with it instead.
void disc(QPainter& p, const QRectF& r, double cx, double cy, double rad, const QColor& fill,
          bool outline = true, double w = 1.4) {
    Icons::_circle(p, r, cx, cy, rad, fill, outline, w);
}
void oval(QPainter& p, const QRectF& r, double cx, double cy, double rx, double ry, const QColor& fill,
          bool outline = true) {
    Icons::_ellipse(p, r, cx, cy, rx, ry, fill, outline);
}
// The corners go round the edge, not row by row. Listing them as two rows would make the closed
// polygon cross itself.
Pts rect_pts(double x0, double y0, double x1, double y1) {
    return {Q(x0, y0), Q(x1, y0), Q(x1, y1), Q(x0, y1)};
}
void box(QPainter& p, const QRectF& r, double x0, double y0, double x1, double y1, const QColor& fill,
         bool outline = true) {
    poly(p, r, rect_pts(x0, y0, x1, y1), fill, outline);
}
// Ten corners, 36 degrees apart, alternate between the outer radius ro (even i) and the inner
// radius ri (odd i). The angle starts at -PI / 2, which points up because y grows downwards: for
// d_star the first corner is (0.5, 0.54 - 0.44) = (0.5, 0.1).
Pts star_pts(double cx, double cy, double ro, double ri) {
    Pts s;
    for (int i = 0; i < 10; ++i) {
        const double a = -PI / 2 + i * PI / 5;
        const double rad = i % 2 ? ri : ro;
        s.push_back(Q(cx + rad * std::cos(a), cy + rad * std::sin(a)));
    }
    return s;
}
// Takes a by value, so the caller's list is left alone. b continues the path where a ends, so the
// last point of a and the first of b become neighbours on the outline.
Pts join(Pts a, const Pts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// --- goods -------------------------------------------------------------------------------------

void d_gold(QPainter& p, const QRectF& r) {
    // The lowest coin comes first. The centres are 0.16 apart and each coin is 0.26 high, so every
    // coin painted later overlaps the one below it by 0.1 and the pile reads from bottom to top.
    oval(p, r, 0.5, 0.78, 0.36, 0.13, dk(GOLD, 0.15));
    oval(p, r, 0.5, 0.62, 0.36, 0.13, dk(GOLD, 0.05));
    oval(p, r, 0.5, 0.46, 0.36, 0.13, GOLD);
    oval(p, r, 0.42, 0.43, 0.14, 0.04, lt(GOLD, 0.35), false);
}

void d_food(QPainter& p, const QRectF& r) {
    const QColor stalk = C("#a9822f"), grain = C("#e4bd4a");
    for (double x : {0.32, 0.5, 0.68}) {
        // The three stalks start from the one foot (0.5, 0.92) and fan out to their tips at height
        // 0.2.
        line(p, r, 0.5, 0.92, x, 0.2, stalk, 2);
        for (int i = 0; i < 4; ++i) {
            const double y = 0.2 + i * 0.07;
            // Follows the stalk so that the grains sit on both sides of it; 0.72 is its height,
            // 0.92 - 0.2. For x = 0.32 and i = 3, y is 0.41 and cx is 0.32 + 0.18 * 0.21 / 0.72 =
            // 0.3725. Moving the stalk's foot or tip means changing this formula too.
            const double cx = x + (0.5 - x) * (y - 0.2) / 0.72;
            oval(p, r, cx - 0.035, y, 0.03, 0.045, grain);
            oval(p, r, cx + 0.035, y, 0.03, 0.045, grain);
        }
    }
    // Painted last to lie over the stalks, which at y = 0.6 span 0.42 to 0.58, inside the band's
    // 0.38 to 0.62.
    poly(p, r, {Q(0.38, 0.6), Q(0.62, 0.6), Q(0.61, 0.68), Q(0.39, 0.68)}, RED);
}

// A lying log from x0 to x1, with cy the middle of its thickness th. The cut face is an oval
// centred on the chosen end, so it sticks out 0.05 beyond that end; leave that much room in the
// icon.
void log_bar(QPainter& p, const QRectF& r, double x0, double x1, double cy, double th, bool cut_right) {
    box(p, r, x0, cy - th / 2, x1, cy + th / 2, WOOD);
    const double cx = cut_right ? x1 : x0;
    oval(p, r, cx, cy, 0.05, th / 2, C("#d9b27a"));
    oval(p, r, cx, cy, 0.022, th / 4.5, C("#b48650"), false);
}

void d_wood(QPainter& p, const QRectF& r) {
    // With a thickness of 0.22 the logs fill 0.31 to 0.53 and 0.57 to 0.79, leaving a gap of 0.04
    // between them.
    log_bar(p, r, 0.14, 0.82, 0.42, 0.22, true);
    log_bar(p, r, 0.14, 0.82, 0.68, 0.22, true);
}

void d_stone(QPainter& p, const QRectF& r) {
    box(p, r, 0.1, 0.62, 0.5, 0.9, C("#a8a49b"));
    box(p, r, 0.5, 0.62, 0.9, 0.9, C("#9b978e"));
    box(p, r, 0.3, 0.32, 0.7, 0.6, C("#b7b3aa"));
}

void d_iron(QPainter& p, const QRectF& r) {
    poly(p, r, {Q(0.12, 0.72), Q(0.88, 0.72), Q(0.74, 0.42), Q(0.26, 0.42)}, C("#6f7d8c"));
    // Shares the edge at y = 0.42 with the front face, so the two must be moved together or a gap
    // opens.
    poly(p, r, {Q(0.26, 0.42), Q(0.74, 0.42), Q(0.7, 0.34), Q(0.3, 0.34)}, C("#a8b6c4"));
}

void d_coal(QPainter& p, const QRectF& r) {
    poly(p, r,
         {Q(0.12, 0.86), Q(0.16, 0.68), Q(0.28, 0.58), Q(0.4, 0.6), Q(0.5, 0.46), Q(0.64, 0.5), Q(0.76, 0.58),
          Q(0.86, 0.7), Q(0.9, 0.86)},
         C("#23211f"));
    poly(p, r, {Q(0.4, 0.66), Q(0.48, 0.52), Q(0.62, 0.54), Q(0.66, 0.68), Q(0.52, 0.74)}, C("#3a3734"));
    line(p, r, 0.26, 0.7, 0.32, 0.66, C("#6a6560"), 1.6);
    line(p, r, 0.7, 0.68, 0.76, 0.72, C("#6a6560"), 1.6);
}

// --- people and standing --------------------------------------------------------------------------

void d_helmet(QPainter& p, const QRectF& r) {
    // From PI to 2 * PI the arc runs over the top from left (0.18, 0.5) to right (0.82, 0.5). The
    // bottom corners must therefore follow right first, then left; swapped, the sides would cross.
    poly(p, r, join(Icons::_arcpts(0.5, 0.5, 0.32, 0.36, PI, 2 * PI, 12), {Q(0.82, 0.86), Q(0.18, 0.86)}),
         STEEL);
    box(p, r, 0.46, 0.42, 0.54, 0.8, dk(STEEL, 0.25));
    box(p, r, 0.22, 0.5, 0.42, 0.58, INK, false);
    box(p, r, 0.58, 0.5, 0.78, 0.58, INK, false);
}

// One figure, from top - 0.06 to top + 0.56 in a square rectangle. The head's lowest point, top +
// 0.05 + 0.11, meets the shoulders at top + 0.16, and the head is painted after the body so that
// its outline stays whole.
void person(QPainter& p, const QRectF& r, double cx, double top, const QColor& body) {
    poly(p, r,
         {Q(cx - 0.1, top + 0.16), Q(cx + 0.1, top + 0.16), Q(cx + 0.18, top + 0.56),
          Q(cx - 0.18, top + 0.56)},
         body);
    disc(p, r, cx, top + 0.05, 0.11, C("#e0b48a"));
}

void d_pop(QPainter& p, const QRectF& r) {
    person(p, r, 0.34, 0.2, C("#7a5a3a"));
    // The second figure stands 0.1 lower and is painted later, so it appears in front of the
    // first.
    person(p, r, 0.64, 0.3, C("#5a6e3a"));
}

void d_heart(QPainter& p, const QRectF& r) {
    // Two upper half circles, each running left to right, meet at (0.5, 0.36); that point is in
    // the list twice, which does not change the shape. The single point added after them is the
    // lower tip, and closing the polygon draws the left side.
    Pts h = Icons::_arcpts(0.32, 0.36, 0.18, 0.18, PI, 2 * PI, 10);
    const Pts right = Icons::_arcpts(0.68, 0.36, 0.18, 0.18, PI, 2 * PI, 10);
    h.insert(h.end(), right.begin(), right.end());
    h.push_back(Q(0.5, 0.88));
    poly(p, r, h, RED);
}

void d_happy(QPainter& p, const QRectF& r) {
    disc(p, r, 0.5, 0.5, 0.4, C("#f2c94c"));
    disc(p, r, 0.36, 0.42, 0.05, INK);
    disc(p, r, 0.64, 0.42, 0.05, INK);
    // The transparent fill leaves only the outline. The polygon closes itself, so the lower arc
    // from (0.72, 0.58) to (0.28, 0.58) also gets a straight upper edge and the mouth is an open
    // one.
    poly(p, r, Icons::_arcpts(0.5, 0.58, 0.22, 0.16, 0, PI, 10), Qt::transparent, true, 2.2);
}

void d_honour(QPainter& p, const QRectF& r) {
    poly(p, r, {Q(0.22, 0.0), Q(0.34, 0.0), Q(0.56, 0.38), Q(0.44, 0.38)}, RED);
    poly(p, r, {Q(0.66, 0.0), Q(0.78, 0.0), Q(0.56, 0.38), Q(0.44, 0.38)}, BLUE);
    // The star's top corner is at 0.64 - 0.3 = 0.34, above the ribbons' lower ends at 0.38, so
    // painting it last covers the place where they meet.
    poly(p, r, star_pts(0.5, 0.64, 0.3, 0.14), GOLD);
}

void d_star(QPainter& p, const QRectF& r) {
    poly(p, r, star_pts(0.5, 0.54, 0.44, 0.2), GOLD);
}

void d_crown(QPainter& p, const QRectF& r) {
    poly(p, r,
         {Q(0.12, 0.78), Q(0.12, 0.32), Q(0.3, 0.52), Q(0.5, 0.22), Q(0.7, 0.52), Q(0.88, 0.32),
          Q(0.88, 0.78)},
         GOLD);
    disc(p, r, 0.5, 0.64, 0.06, RED);
    disc(p, r, 0.27, 0.66, 0.045, BLUE);
    disc(p, r, 0.73, 0.66, 0.045, GREEN);
}

void d_skull(QPainter& p, const QRectF& r) {
    // The jaw comes before the head, whose disc reaches down to 0.72 in a square rectangle and
    // covers the jaw's upper part. The tooth lines start at that same height.
    poly(p, r, {Q(0.36, 0.62), Q(0.64, 0.62), Q(0.62, 0.82), Q(0.38, 0.82)}, PARCH);
    disc(p, r, 0.5, 0.42, 0.3, PARCH);
    disc(p, r, 0.39, 0.44, 0.08, INK);
    disc(p, r, 0.61, 0.44, 0.08, INK);
    line(p, r, 0.45, 0.72, 0.45, 0.8, INK, 1);
    line(p, r, 0.55, 0.72, 0.55, 0.8, INK, 1);
}

void d_pick(QPainter& p, const QRectF& r) {
    line(p, r, 0.18, 0.86, 0.66, 0.24, WOOD, 3);
    Pts head = Icons::_arcpts(0.6, 0.62, 0.42, 0.44, -PI * 0.85, -PI * 0.2, 10);
    // Runs from the end angle back to the start, so that it continues from where the outer arc
    // stops and the two close into a crescent. With the angles in the same order the outline would
    // cross itself.
    const Pts inner = Icons::_arcpts(0.6, 0.64, 0.4, 0.36, -PI * 0.2, -PI * 0.85, 10);
    head.insert(head.end(), inner.begin(), inner.end());
    poly(p, r, head, STEEL);
}

// --- buildings and places ---------------------------------------------------------------------------

void d_house(QPainter& p, const QRectF& r) {
    box(p, r, 0.2, 0.5, 0.8, 0.88, C("#e6d6b0"));
    poly(p, r, {Q(0.1, 0.54), Q(0.5, 0.14), Q(0.9, 0.54)}, C("#b98c4a"));
    box(p, r, 0.44, 0.66, 0.58, 0.88, WOOD);
}

void d_farm(QPainter& p, const QRectF& r) {
    poly(p, r, {Q(0.04, 0.94), Q(0.96, 0.94), Q(0.76, 0.48), Q(0.24, 0.48)}, C("#8a6a2e"));
    for (int i = 1; i <= 5; ++i) {
        // The furrows are at 1/6 to 5/6 of the width, which leaves out the field's own edges. Each
        // joins the same share of the bottom edge (0.04 to 0.96) and of the shorter top edge (0.24
        // to 0.76), so they lean inwards; the third, with f = 0.5, is upright at x = 0.5.
        const double f = i / 6.0;
        line(p, r, 0.04 + 0.92 * f, 0.93, 0.24 + 0.52 * f, 0.49, C("#c9a14a"), 1.6);
    }
    disc(p, r, 0.76, 0.24, 0.13, C("#f2c84b"));
}

void d_grange(QPainter& p, const QRectF& r) {
    box(p, r, 0.04, 0.62, 0.96, 0.94, C("#d6b24a"));
    for (int i = 0; i < 4; ++i)
        line(p, r, 0.08, 0.68 + i * 0.07, 0.92, 0.68 + i * 0.07, C("#a8862a"), 1.2);
    // Painted over the lines of the stack, whose first one at y = 0.68 would otherwise run across
    // the building's foot.
    poly(p, r, {Q(0.5, 0.7), Q(0.5, 0.34), Q(0.7, 0.16), Q(0.9, 0.34), Q(0.9, 0.7)}, dk(RED, 0.2));
    box(p, r, 0.64, 0.5, 0.76, 0.7, INK, false);
}

void d_orchard(QPainter& p, const QRectF& r) {
    // The trunk reaches up to 0.5, well inside the crown, and the crown is painted after it, so no
    // gap shows between them.
    line(p, r, 0.5, 0.92, 0.5, 0.5, WOOD, 3);
    disc(p, r, 0.5, 0.4, 0.3, GREEN);
    disc(p, r, 0.38, 0.34, 0.06, RED, false);
    disc(p, r, 0.6, 0.3, 0.06, RED, false);
    disc(p, r, 0.54, 0.5, 0.06, RED, false);
}

void d_dairy(QPainter& p, const QRectF& r) {
    // The legs start at 0.66, above the lower edge of the body, and come first so that the body
    // hides their upper ends.
    line(p, r, 0.28, 0.66, 0.28, 0.86, INK, 2);
    line(p, r, 0.62, 0.66, 0.62, 0.86, INK, 2);
    poly(p, r, {Q(0.14, 0.4), Q(0.7, 0.4), Q(0.72, 0.68), Q(0.16, 0.7)}, PARCH);
    poly(p, r, {Q(0.68, 0.36), Q(0.86, 0.34), Q(0.92, 0.5), Q(0.84, 0.58), Q(0.7, 0.52)}, PARCH);
    poly(p, r, {Q(0.26, 0.44), Q(0.4, 0.44), Q(0.36, 0.58), Q(0.24, 0.56)}, INK, false);
    poly(p, r, {Q(0.5, 0.5), Q(0.62, 0.46), Q(0.6, 0.62), Q(0.5, 0.6)}, INK, false);
}

void d_hunter(QPainter& p, const QRectF& r) {
    // The right half of an ellipse from (0.3, 0.1) to (0.3, 0.9). The edge that closes the polygon
    // runs straight along x = 0.3 and serves as the bowstring, so no separate line is drawn.
    poly(p, r, Icons::_arcpts(0.3, 0.5, 0.36, 0.4, -PI / 2, PI / 2, 12), Qt::transparent, true, 2.4);
    line(p, r, 0.3, 0.5, 0.94, 0.5, STEEL, 2);
    poly(p, r, {Q(0.94, 0.5), Q(0.86, 0.45), Q(0.86, 0.55)}, STEEL);
}

// The handle goes from (x0, y0) to the head at (x1, y1). The head's corners are fixed offsets that
// point left and do not turn with the handle, so x1 must be at least 0.2 to keep the blade inside
// the icon.
void axe(QPainter& p, const QRectF& r, double x0, double y0, double x1, double y1, const QColor& handle) {
    line(p, r, x0, y0, x1, y1, handle, 3);
    poly(p, r,
         {Q(x1 - 0.04, y1 - 0.06), Q(x1 - 0.2, y1 - 0.12), Q(x1 - 0.2, y1 + 0.1), Q(x1 + 0.02, y1 + 0.06)},
         STEEL);
}

void d_woodcutter(QPainter& p, const QRectF& r) {
    log_bar(p, r, 0.1, 0.9, 0.74, 0.24, true);
    axe(p, r, 0.74, 0.54, 0.34, 0.2, dk(WOOD, 0.2));
}

void d_lumber(QPainter& p, const QRectF& r) {
    log_bar(p, r, 0.1, 0.9, 0.74, 0.24, false);
    // The handle's foot at 0.7 lies within the log, which spans 0.62 to 0.86, so the axe is
    // painted over it and looks driven in.
    axe(p, r, 0.6, 0.7, 0.34, 0.22, dk(WOOD, 0.3));
}

void d_quarry(QPainter& p, const QRectF& r) {
    poly(p, r, {Q(0.02, 0.96), Q(0.2, 0.6), Q(0.42, 0.48), Q(0.66, 0.56), Q(0.86, 0.7), Q(0.98, 0.96)},
         C("#a29e95"));
    line(p, r, 0.3, 0.82, 0.66, 0.3, WOOD, 3);
    poly(p, r, {Q(0.46, 0.2), Q(0.66, 0.26), Q(0.86, 0.4), Q(0.68, 0.32), Q(0.5, 0.26)}, STEEL);
}

void d_mine(QPainter& p, const QRectF& r) {
    // The two lumps come before the tub, which hides everything of them below its rim at 0.48.
    oval(p, r, 0.42, 0.42, 0.12, 0.1, C("#6f7d8c"));
    oval(p, r, 0.58, 0.44, 0.12, 0.09, C("#58636f"));
    poly(p, r, {Q(0.14, 0.48), Q(0.86, 0.48), Q(0.76, 0.78), Q(0.24, 0.78)}, WOOD);
    disc(p, r, 0.32, 0.84, 0.08, INK);
    disc(p, r, 0.68, 0.84, 0.08, INK);
}

void d_charcoal(QPainter& p, const QRectF& r) {
    // The smoke's foot at 0.4 lies below the mound's top at 0.86 - 0.5 = 0.36. It is painted first
    // so that the mound covers that end and the smoke seems to rise from behind.
    poly(p, r, {Q(0.5, 0.4), Q(0.42, 0.3), Q(0.48, 0.2), Q(0.58, 0.24), Q(0.6, 0.34)},
         alpha(C("#8a8580"), 0.6), false);
    // Joining an empty list adds no corner: the half ellipse is closed by its own flat base at y =
    // 0.86.
    poly(p, r, join(Icons::_arcpts(0.5, 0.86, 0.4, 0.5, PI, 2 * PI, 12), {}), C("#4a3a2a"));
    poly(p, r, {Q(0.42, 0.86), Q(0.46, 0.74), Q(0.5, 0.8), Q(0.54, 0.72), Q(0.58, 0.86)}, C("#f08a24"),
         false);
}

void d_storehouse(QPainter& p, const QRectF& r) {
    poly(p, r, {Q(0.26, 0.2), Q(0.74, 0.2), Q(0.82, 0.5), Q(0.74, 0.82), Q(0.26, 0.82), Q(0.18, 0.5)}, WOOD);
    // The lid is centred on the top edge, so its lower half lies over the body; it must come after
    // it.
    oval(p, r, 0.5, 0.2, 0.24, 0.06, lt(WOOD, 0.2));
    line(p, r, 0.21, 0.36, 0.79, 0.36, INK, 1.6);
    line(p, r, 0.21, 0.66, 0.79, 0.66, INK, 1.6);
}

void d_market(QPainter& p, const QRectF& r) {
    line(p, r, 0.16, 0.3, 0.16, 0.9, WOOD, 2);
    line(p, r, 0.84, 0.3, 0.84, 0.9, WOOD, 2);
    box(p, r, 0.1, 0.62, 0.9, 0.76, lt(WOOD, 0.2));
    for (int i = 0; i < 4; ++i) {
        const double x0 = 0.1 + i * 0.2;
        // Each strip is 0.2 wide and leans 0.04 to the right at its foot, so neighbours share a
        // slanted edge and the last ends at 0.94. Even strips are RED and odd ones PARCH.
        poly(p, r, {Q(x0, 0.24), Q(x0 + 0.2, 0.24), Q(x0 + 0.24, 0.44), Q(x0 + 0.04, 0.44)},
             i % 2 ? PARCH : RED);
    }
    // Painted after the strips, so that their upper edge at 0.24 is finished by the beam.
    box(p, r, 0.08, 0.18, 0.92, 0.24, WOOD);
    // The goods rest on the counter: 0.56 + 0.06 = 0.62, its upper edge, in a square rectangle.
    disc(p, r, 0.34, 0.56, 0.06, C("#d9662b"));
    disc(p, r, 0.6, 0.56, 0.06, GREEN);
}

void d_church(QPainter& p, const QRectF& r) {
    box(p, r, 0.1, 0.52, 0.6, 0.9, C("#cfc4aa"));
    poly(p, r, {Q(0.06, 0.54), Q(0.35, 0.34), Q(0.64, 0.54)}, C("#7a3a2a"));
    box(p, r, 0.6, 0.36, 0.84, 0.9, C("#c4b99f"));
    poly(p, r, {Q(0.58, 0.38), Q(0.72, 0.12), Q(0.86, 0.38)}, C("#7a3a2a"));
    line(p, r, 0.72, 0.0, 0.72, 0.12, GOLD, 1.6);
    line(p, r, 0.68, 0.04, 0.76, 0.04, GOLD, 1.6);
    poly(p, r, join(Icons::_arcpts(0.35, 0.74, 0.06, 0.06, PI, 2 * PI, 6), {Q(0.41, 0.9), Q(0.29, 0.9)}),
         INK);
}

void d_tavern(QPainter& p, const QRectF& r) {
    // The handle is three joined lines whose round ends hide the corners. It comes before the mug,
    // which covers the two ends at x = 0.7.
    Icons::_line(p, r, Q(0.7, 0.42), Q(0.86, 0.5), C("#8a6030"), 3);
    Icons::_line(p, r, Q(0.86, 0.5), Q(0.84, 0.68), C("#8a6030"), 3);
    Icons::_line(p, r, Q(0.84, 0.68), Q(0.7, 0.74), C("#8a6030"), 3);
    poly(p, r, {Q(0.2, 0.32), Q(0.72, 0.32), Q(0.68, 0.9), Q(0.24, 0.9)}, C("#b98a4a"));
    poly(
        p, r,
        {Q(0.16, 0.34), Q(0.2, 0.2), Q(0.34, 0.16), Q(0.5, 0.2), Q(0.66, 0.16), Q(0.76, 0.24), Q(0.76, 0.34)},
        C("#f6efe0"));
    disc(p, r, 0.34, 0.26, 0.03, lt(C("#f6efe0"), 0.5), false);
    disc(p, r, 0.58, 0.24, 0.025, lt(C("#f6efe0"), 0.5), false);
}

// Two blades on the diagonals of the square from a to b, with hilts at the lower ends; bw and gw
// are the widths of blades and guards. Each guard is a short line at right angles to its blade,
// 0.16 in from the lower end both ways. For a = 0.18 and b = 0.82 the guards are centred on (0.66,
// 0.66) and (0.34, 0.66).
void crossed(QPainter& p, const QRectF& r, double a, double b, double bw, double gw, const QColor& blade) {
    line(p, r, a, a, b, b, blade, bw);
    line(p, r, b, a, a, b, blade, bw);
    const double g = b - 0.16;
    line(p, r, g - 0.08, g + 0.08, g + 0.08, g - 0.08, GOLD, gw);
    // The second blade falls to the left, so its guard takes x from a but still y from g; the
    // point (h, g) lies on that blade because h + g = a + b.
    const double h = a + 0.16;
    line(p, r, h - 0.08, g - 0.08, h + 0.08, g + 0.08, GOLD, gw);
}

void d_barracks(QPainter& p, const QRectF& r) {
    crossed(p, r, 0.18, 0.82, 3, 2.6, lt(STEEL, 0.15));
}

void d_range(QPainter& p, const QRectF& r) {
    // The rings are full discs laid on one another and must go from the largest to the smallest,
    // or a later one would cover those before it.
    disc(p, r, 0.5, 0.52, 0.4, PARCH);
    disc(p, r, 0.5, 0.52, 0.28, RED);
    disc(p, r, 0.5, 0.52, 0.16, PARCH);
    disc(p, r, 0.5, 0.52, 0.07, RED);
    line(p, r, 0.5, 0.52, 0.86, 0.16, WOOD, 2);
    poly(p, r, {Q(0.86, 0.16), Q(0.94, 0.12), Q(0.9, 0.2)}, PARCH);
    poly(p, r, {Q(0.8, 0.22), Q(0.84, 0.1), Q(0.88, 0.14)}, PARCH);
}

void d_horse(QPainter& p, const QRectF& r) {
    poly(p, r,
         {Q(0.22, 0.94), Q(0.3, 0.56), Q(0.42, 0.26), Q(0.46, 0.08), Q(0.54, 0.2), Q(0.6, 0.08),
          Q(0.64, 0.24), Q(0.84, 0.38), Q(0.86, 0.5), Q(0.78, 0.54), Q(0.62, 0.48), Q(0.58, 0.62),
          Q(0.66, 0.94)},
         C("#7a4a26"));
    // Laid over the finished outline without an edge of its own, so that the mane looks like part
    // of the head.
    poly(p, r, {Q(0.44, 0.22), Q(0.3, 0.5), Q(0.24, 0.86), Q(0.3, 0.86), Q(0.36, 0.54), Q(0.48, 0.28)},
         C("#3a2414"), false);
    disc(p, r, 0.62, 0.32, 0.035, INK);
}

void d_workshop(QPainter& p, const QRectF& r) {
    line(p, r, 0.4, 0.64, 0.84, 0.16, dk(WOOD, 0.2), 3);
    disc(p, r, 0.86, 0.14, 0.07, C("#8d8a84"));
    poly(p, r, {Q(0.3, 0.72), Q(0.46, 0.4), Q(0.62, 0.72)}, lt(WOOD, 0.15));
    box(p, r, 0.1, 0.7, 0.9, 0.78, WOOD);
    disc(p, r, 0.24, 0.84, 0.08, dk(WOOD, 0.3));
    disc(p, r, 0.76, 0.84, 0.08, dk(WOOD, 0.3));
}

void d_smithy(QPainter& p, const QRectF& r) {
    poly(p, r,
         {Q(0.08, 0.5), Q(0.86, 0.5), Q(0.86, 0.62), Q(0.66, 0.66), Q(0.7, 0.9), Q(0.3, 0.9), Q(0.36, 0.66),
          Q(0.22, 0.6)},
         C("#4f5964"));
    line(p, r, 0.82, 0.44, 0.58, 0.16, WOOD, 2.6);
    poly(p, r, {Q(0.74, 0.1), Q(0.9, 0.24), Q(0.84, 0.3), Q(0.68, 0.16)}, STEEL);
    poly(p, r, star_pts(0.22, 0.26, 0.12, 0.04), C("#ffb347"), false);
}

void d_medtent(QPainter& p, const QRectF& r) {
    poly(p, r, {Q(0.06, 0.9), Q(0.5, 0.12), Q(0.94, 0.9)}, PARCH);
    poly(p, r, {Q(0.4, 0.9), Q(0.5, 0.56), Q(0.6, 0.9)}, dk(WOOD, 0.45));
    box(p, r, 0.38, 0.26, 0.62, 0.46, C("#2c7a45"));
    // Both bars are 0.14 long and cross at (0.5, 0.36), the middle of the green panel.
    line(p, r, 0.5, 0.29, 0.5, 0.43, Qt::white, 2);
    line(p, r, 0.43, 0.36, 0.57, 0.36, Qt::white, 2);
}

void d_anchor(QPainter& p, const QRectF& r) {
    const QColor s = dk(STEEL, 0.3);
    // A full turn with a transparent fill gives a ring. Its outline is INK, the only colour
    // Icons::_poly outlines with, while the other parts use s.
    poly(p, r, Icons::_arcpts(0.5, 0.14, 0.07, 0.07, 0, 2 * PI, 12), Qt::transparent, true, 2.4);
    // The shank joins the other parts exactly: 0.21 is the ring's lowest point (0.14 + 0.07) and
    // 0.84 that of the curved arms (0.52 + 0.32).
    line(p, r, 0.5, 0.21, 0.5, 0.84, s, 3.2);
    line(p, r, 0.32, 0.32, 0.68, 0.32, s, 3);
    const Pts arc = Icons::_arcpts(0.5, 0.52, 0.32, 0.32, PI * 0.15, PI * 0.85, 10);
    // The arc is drawn line by line because a polygon would close it with a straight edge. The
    // test i + 1 < size also holds for an empty list, where size - 1 would wrap round to a huge
    // number.
    for (std::size_t i = 0; i + 1 < arc.size(); ++i)
        Icons::_line(p, r, arc[i], arc[i + 1], s, 3.2);
}

// n teeth and the n - 1 gaps between them share the width equally, so the row begins and ends with
// a tooth: for d_walls w = 0.88 / 9, about 0.098. The teeth rise 0.08 above top. n must be at
// least 1.
void merlons(QPainter& p, const QRectF& r, double x0, double x1, double top, int n, const QColor& c) {
    const double w = (x1 - x0) / (2 * n - 1);
    for (int i = 0; i < n; ++i)
        box(p, r, x0 + 2 * i * w, top - 0.08, x0 + (2 * i + 1) * w, top, c);
}

// top is the crown of the arch, not the start of the curve: the half circle's centre lies hw
// lower. In d_keep, top = 0.66 and hw = 0.08 put it at 0.74, and straight sides run from there
// down to 0.9.
void arch_door(QPainter& p, const QRectF& r, double cx, double top, double hw, double foot) {
    poly(p, r,
         join(Icons::_arcpts(cx, top + hw, hw, hw, PI, 2 * PI, 6), {Q(cx + hw, foot), Q(cx - hw, foot)}),
         INK);
}

void d_keep(QPainter& p, const QRectF& r) {
    const QColor c = C("#c9bea5");
    merlons(p, r, 0.24, 0.76, 0.3, 4, c);
    // Comes after the teeth and starts where they end, so that its upper outline runs unbroken
    // beneath them.
    box(p, r, 0.24, 0.3, 0.76, 0.9, c);
    arch_door(p, r, 0.5, 0.66, 0.08, 0.9);
    box(p, r, 0.46, 0.4, 0.54, 0.52, INK);
}

void d_walls(QPainter& p, const QRectF& r) {
    const QColor c = C("#bdb299");
    merlons(p, r, 0.06, 0.94, 0.42, 5, c);
    box(p, r, 0.06, 0.42, 0.94, 0.88, c);
    for (double y : {0.54, 0.66, 0.78})
        line(p, r, 0.06, y, 0.94, y, alpha(INK, 0.5), 0.8);
}

void d_towers(QPainter& p, const QRectF& r) {
    box(p, r, 0.3, 0.4, 0.7, 0.92, C("#c3b89e"));
    poly(p, r, {Q(0.24, 0.42), Q(0.5, 0.06), Q(0.76, 0.42)}, C("#7a3a2a"));
    box(p, r, 0.46, 0.54, 0.54, 0.68, INK);
}

void d_castle(QPainter& p, const QRectF& r) {
    const QColor side = C("#b9ae96");
    box(p, r, 0.26, 0.54, 0.74, 0.9, C("#cfc4aa"));
    // The middle tower is painted over the wide hall and the door over both; the side towers touch
    // the hall at 0.26 and 0.74 without overlapping it, apart from the outlines.
    box(p, r, 0.38, 0.36, 0.62, 0.9, C("#c4b99f"));
    merlons(p, r, 0.06, 0.26, 0.44, 2, side);
    box(p, r, 0.06, 0.44, 0.26, 0.9, side);
    merlons(p, r, 0.74, 0.94, 0.44, 2, side);
    box(p, r, 0.74, 0.44, 0.94, 0.9, side);
    arch_door(p, r, 0.5, 0.68, 0.08, 0.9);
    line(p, r, 0.5, 0.36, 0.5, 0.08, INK, 1.5);
    poly(p, r, {Q(0.5, 0.08), Q(0.72, 0.14), Q(0.5, 0.2)}, RED, false);
}

void d_ruin(QPainter& p, const QRectF& r) {
    poly(p, r,
         {Q(0.08, 0.88), Q(0.08, 0.3), Q(0.16, 0.24), Q(0.2, 0.36), Q(0.28, 0.28), Q(0.34, 0.5),
          Q(0.34, 0.88)},
         C("#9d917a"));
    poly(p, r, {Q(0.5, 0.88), Q(0.5, 0.56), Q(0.58, 0.5), Q(0.64, 0.6), Q(0.7, 0.54), Q(0.72, 0.88)},
         C("#a89c84"));
    poly(p, r, {Q(0.76, 0.88), Q(0.8, 0.76), Q(0.88, 0.72), Q(0.94, 0.8), Q(0.96, 0.88)}, C("#8a7f6a"));
}

void d_site(QPainter& p, const QRectF& r) {
    poly(p, r, {Q(0.06, 0.9), Q(0.5, 0.2), Q(0.94, 0.9)}, C("#a8a49b"));
    line(p, r, 0.5, 0.22, 0.5, 0.02, WOOD, 2);
    poly(p, r, {Q(0.5, 0.02), Q(0.74, 0.08), Q(0.5, 0.14)}, RED);
}

// --- war ----------------------------------------------------------------------------------------

void d_sword(QPainter& p, const QRectF& r) {
    poly(p, r, {Q(0.5, 0.08), Q(0.56, 0.16), Q(0.56, 0.62), Q(0.44, 0.62), Q(0.44, 0.16)}, lt(STEEL, 0.2));
    box(p, r, 0.26, 0.62, 0.74, 0.68, GOLD);
    box(p, r, 0.46, 0.68, 0.54, 0.84, WOOD);
    disc(p, r, 0.5, 0.88, 0.05, GOLD);
}

void d_war(QPainter& p, const QRectF& r) {
    crossed(p, r, 0.15, 0.85, 3.5, 3, lt(STEEL, 0.2));
    disc(p, r, 0.12, 0.88, 0.06, RED);
    disc(p, r, 0.88, 0.88, 0.06, RED);
}

void d_shield(QPainter& p, const QRectF& r) {
    // From 0 to PI the arc runs through the bottom from right (0.84, 0.5) to left (0.16, 0.5). It
    // therefore follows the top corners given left to right, and the outline goes once round.
    const Pts tip = Icons::_arcpts(0.5, 0.5, 0.34, 0.42, 0, PI, 10);
    poly(p, r, join({Q(0.16, 0.12), Q(0.84, 0.12)}, tip), BLUE);
    poly(p, r, {Q(0.44, 0.14), Q(0.56, 0.14), Q(0.56, 0.86), Q(0.5, 0.9), Q(0.44, 0.86)}, GOLD, false);
}

void d_bow(QPainter& p, const QRectF& r) {
    const Pts arc = Icons::_arcpts(0.2, 0.5, 0.42, 0.42, -PI / 2.3, PI / 2.3, 12);
    Icons::_line(p, r, arc.front(), arc.back(), PARCH, 1.2);
    // The curve is laid as single lines because it needs the WOOD colour, and Icons::_poly
    // outlines only in INK. The string was drawn before it, so the wood covers its ends.
    for (std::size_t i = 0; i + 1 < arc.size(); ++i)
        Icons::_line(p, r, arc[i], arc[i + 1], WOOD, 3);
    line(p, r, 0.12, 0.5, 0.8, 0.5, lt(WOOD, 0.2), 1.8);
    poly(p, r, {Q(0.9, 0.5), Q(0.8, 0.44), Q(0.8, 0.56)}, STEEL);
}

void d_ram(QPainter& p, const QRectF& r) {
    line(p, r, 0.02, 0.58, 0.98, 0.58, C("#5a3a1a"), 3);
    box(p, r, 0.2, 0.44, 0.8, 0.74, WOOD);
    poly(p, r, {Q(0.12, 0.46), Q(0.5, 0.2), Q(0.88, 0.46)}, dk(WOOD, 0.1));
    disc(p, r, 0.3, 0.8, 0.08, INK);
    disc(p, r, 0.7, 0.8, 0.08, INK);
}

void d_raven(QPainter& p, const QRectF& r) {
    poly(p, r,
         {Q(0.92, 0.3), Q(0.76, 0.26), Q(0.66, 0.2), Q(0.54, 0.26), Q(0.46, 0.42), Q(0.16, 0.5),
          Q(0.06, 0.66), Q(0.3, 0.62), Q(0.2, 0.8), Q(0.44, 0.7), Q(0.62, 0.62), Q(0.7, 0.42), Q(0.76, 0.34)},
         C("#1d1d1d"));
    disc(p, r, 0.66, 0.27, 0.03, GOLD, false);
}

void d_torch(QPainter& p, const QRectF& r) {
    line(p, r, 0.5, 0.94, 0.5, 0.42, WOOD, 3.2);
    poly(p, r, {Q(0.5, 0.06), Q(0.66, 0.3), Q(0.64, 0.44), Q(0.36, 0.44), Q(0.34, 0.3)}, C("#f08a24"));
    poly(p, r, {Q(0.5, 0.2), Q(0.58, 0.34), Q(0.56, 0.42), Q(0.44, 0.42), Q(0.42, 0.34)}, C("#ffd65c"),
         false);
}

void d_flag(QPainter& p, const QRectF& r) {
    line(p, r, 0.24, 0.06, 0.24, 0.94, WOOD, 2.6);
    poly(p, r, {Q(0.26, 0.06), Q(0.86, 0.2), Q(0.26, 0.36)}, RED);
}

// --- diplomacy and records ------------------------------------------------------------------------

void text_lines(QPainter& p, const QRectF& r, double x0, double x1, double y0, double dy, int n, double a,
                double w) {
    for (int i = 0; i < n; ++i)
        line(p, r, x0, y0 + i * dy, x1 - (i == n - 1 ? (x1 - x0) * 0.3 : 0), y0 + i * dy, alpha(INK, a), w);
}

void d_letter(QPainter& p, const QRectF& r) {
    box(p, r, 0.14, 0.16, 0.86, 0.84, PARCH);
    box(p, r, 0.1, 0.12, 0.9, 0.2, dk(PARCH, 0.12));
    box(p, r, 0.1, 0.8, 0.9, 0.88, dk(PARCH, 0.12));
    // The rows are at 0.3, 0.4, 0.5 and 0.6. The last ends at 0.78 - 0.3 * 0.56 = 0.612, just left
    // of the seal, which starts at 0.62; a longer row would run under it.
    text_lines(p, r, 0.22, 0.78, 0.3, 0.1, 4, 0.6, 1);
    disc(p, r, 0.72, 0.68, 0.1, RED);
}

void d_trade(QPainter& p, const QRectF& r) {
    line(p, r, 0.5, 0.12, 0.5, 0.86, WOOD, 2.6);
    line(p, r, 0.14, 0.24, 0.86, 0.24, WOOD, 2.6);
    box(p, r, 0.32, 0.84, 0.68, 0.9, WOOD);
    for (double x : {0.18, 0.82}) {
        line(p, r, x, 0.24, x - 0.12, 0.56, INK, 1);
        line(p, r, x, 0.24, x + 0.12, 0.56, INK, 1);
        // The arc goes from the pan's right end through its bottom to the left end. The point put
        // in front of it lies on that left end, so the first edge is the pan's flat rim.
        poly(p, r, join({Q(x - 0.14, 0.56)}, Icons::_arcpts(x, 0.56, 0.14, 0.1, 0, PI, 8)), GOLD);
    }
}

void d_peace(QPainter& p, const QRectF& r) {
    line(p, r, 0.22, 0.06, 0.22, 0.94, WOOD, 2.6);
    poly(p, r, {Q(0.24, 0.1), Q(0.88, 0.1), Q(0.7, 0.28), Q(0.88, 0.46), Q(0.24, 0.46)}, C("#f6f3ea"));
}

void d_alliance(QPainter& p, const QRectF& r) {
    const Pts a = Icons::_arcpts(0.38, 0.5, 0.24, 0.24, 0, 2 * PI, 24);
    const Pts b = Icons::_arcpts(0.62, 0.5, 0.24, 0.24, 0, 2 * PI, 24);
    // Both rings are drawn first in INK at width 3 and then in GOLD at width 2, which leaves a
    // dark edge of 0.5 on each side of the gold. As all the gold comes last, the rings merge where
    // they cross and neither passes over the other.
    poly(p, r, a, Qt::transparent, true, 3);
    poly(p, r, b, Qt::transparent, true, 3);
    // The points cover a full turn, so the last equals the first and the lines close the ring
    // without an extra step.
    for (const Pts* ring : {&a, &b})
        for (std::size_t i = 0; i + 1 < ring->size(); ++i)
            Icons::_line(p, r, (*ring)[i], (*ring)[i + 1], GOLD, 2);
}

void d_chest(QPainter& p, const QRectF& r) {
    box(p, r, 0.12, 0.46, 0.88, 0.86, WOOD);
    poly(p, r, join({Q(0.12, 0.46)}, Icons::_arcpts(0.5, 0.46, 0.38, 0.2, PI, 2 * PI, 10)), lt(WOOD, 0.15));
    line(p, r, 0.12, 0.62, 0.88, 0.62, dk(GOLD, 0.2), 1.6);
    box(p, r, 0.44, 0.5, 0.56, 0.66, GOLD);
}

void d_quest(QPainter& p, const QRectF& r) {
    box(p, r, 0.14, 0.12, 0.76, 0.9, PARCH);
    text_lines(p, r, 0.22, 0.68, 0.26, 0.12, 5, 0.6, 1);
    // The pen lies over the page and its rows; the short INK line continues its lower end as the
    // nib.
    line(p, r, 0.96, 0.04, 0.54, 0.66, C("#e8e2d0"), 2.6);
    line(p, r, 0.54, 0.66, 0.52, 0.68, INK, 2);
}

void d_book(QPainter& p, const QRectF& r) {
    // The cover comes first and shows only as a strip below the pages, which are painted over its
    // upper edge.
    poly(p, r, {Q(0.06, 0.8), Q(0.5, 0.9), Q(0.94, 0.8), Q(0.94, 0.86), Q(0.5, 0.96), Q(0.06, 0.86)}, RED,
         false);
    poly(p, r, {Q(0.06, 0.2), Q(0.5, 0.28), Q(0.5, 0.9), Q(0.06, 0.8)}, C("#f1e6c8"));
    poly(p, r, {Q(0.5, 0.28), Q(0.94, 0.2), Q(0.94, 0.8), Q(0.5, 0.9)}, C("#e6d9b6"));
    for (int i = 0; i < 4; ++i) {
        const double y = 0.36 + i * 0.12;
        // The lines fall by 0.05 towards the spine on the left page and rise by as much on the
        // right, following the slant of the pages.
        line(p, r, 0.12, y, 0.44, y + 0.05, alpha(INK, 0.5), 1);
        line(p, r, 0.56, y + 0.05, 0.88, y, alpha(INK, 0.5), 1);
    }
}

void d_research(QPainter& p, const QRectF& r) {
    poly(p, r, {Q(0.06, 0.24), Q(0.5, 0.36), Q(0.5, 0.86), Q(0.06, 0.74)}, PARCH);
    poly(p, r, {Q(0.5, 0.36), Q(0.94, 0.24), Q(0.94, 0.74), Q(0.5, 0.86)}, dk(PARCH, 0.06));
    for (double y : {0.48, 0.6}) {
        line(p, r, 0.14, y - 0.04, 0.42, y + 0.04, INK, 1.2);
        line(p, r, 0.58, y + 0.04, 0.86, y - 0.04, INK, 1.2);
    }
    // The raised middle point at 0.86 between two ends at 0.92 cuts a notch into the ribbon's
    // foot.
    poly(p, r, {Q(0.7, 0.3), Q(0.78, 0.28), Q(0.78, 0.92), Q(0.74, 0.86), Q(0.7, 0.92)}, RED, false);
}

void d_time(QPainter& p, const QRectF& r) {
    poly(p, r, {Q(0.24, 0.14), Q(0.76, 0.14), Q(0.56, 0.48), Q(0.76, 0.86), Q(0.24, 0.86), Q(0.44, 0.48)},
         C("#dfe6ea"));
    poly(p, r, {Q(0.5, 0.56), Q(0.7, 0.84), Q(0.3, 0.84)}, GOLD, false);
    box(p, r, 0.16, 0.08, 0.84, 0.14, WOOD);
    box(p, r, 0.16, 0.86, 0.84, 0.92, WOOD);
}

// --- interface marks and travel ---------------------------------------------------------------------

void d_gear(QPainter& p, const QRectF& r) {
    Pts g;
    for (int i = 0; i < 16; ++i) {
        const double a = i * 2 * PI / 16;
        // Sixteen corners, 22.5 degrees apart, alternate between the radii 0.42 and 0.32, which
        // gives eight pointed teeth.
        const double rad = i % 2 ? 0.32 : 0.42;
        g.push_back(Q(0.5 + rad * std::cos(a), 0.5 + rad * std::sin(a)));
    }
    poly(p, r, g, STEEL);
    disc(p, r, 0.5, 0.5, 0.12, C("#3b3b3b"));
}

void d_warning(QPainter& p, const QRectF& r) {
    poly(p, r, {Q(0.5, 0.06), Q(0.94, 0.88), Q(0.06, 0.88)}, C("#e2b33a"));
    line(p, r, 0.5, 0.34, 0.5, 0.62, INK, 3);
    disc(p, r, 0.5, 0.75, 0.045, INK);
}

// Opaque white counts as no tint and becomes INK, so these marks cannot be painted in pure opaque
// white. Any other tint, a translucent white included, is used as it is.
QColor mark_colour(const QColor& tint) {
    return tint == QColor(Qt::white) && tint.alpha() == 255 ? INK : tint;
}

void d_check(QPainter& p, const QRectF& r) {
    line(p, r, 0.14, 0.52, 0.4, 0.78, C("#2f6b25"), 4);
    line(p, r, 0.4, 0.78, 0.88, 0.2, C("#2f6b25"), 4);
}

void d_eye(QPainter& p, const QRectF& r) {
    // The upper lid is a piece of an ellipse centred below the eye, running left to right; the
    // lower lid belongs to one centred above it and runs back. Their ends differ in height, about
    // 0.44 and 0.56, so a short upright edge closes each corner.
    Pts almond = Icons::_arcpts(0.5, 0.75, 0.6, 0.5, -PI * 0.79, -PI * 0.21, 10);
    const Pts low = Icons::_arcpts(0.5, 0.25, 0.6, 0.5, PI * 0.21, PI * 0.79, 10);
    almond.insert(almond.end(), low.begin(), low.end());
    poly(p, r, almond, PARCH);
    disc(p, r, 0.5, 0.5, 0.15, C("#3a5a8a"));
    disc(p, r, 0.5, 0.5, 0.06, INK);
}

void d_hammer(QPainter& p, const QRectF& r) {
    line(p, r, 0.16, 0.86, 0.62, 0.36, WOOD, 3.6);
    poly(p, r, {Q(0.46, 0.26), Q(0.66, 0.06), Q(0.9, 0.3), Q(0.7, 0.5)}, STEEL);
}

void d_cart(QPainter& p, const QRectF& r) {
    line(p, r, 0.34, 0.62, 0.1, 0.56, WOOD, 2.4);
    poly(p, r, {Q(0.02, 0.44), Q(0.12, 0.34), Q(0.2, 0.42), Q(0.16, 0.62), Q(0.06, 0.6)}, C("#7a4a26"));
    poly(p, r, {Q(0.42, 0.52), Q(0.5, 0.32), Q(0.62, 0.3), Q(0.66, 0.52)}, C("#c9a24a"));
    box(p, r, 0.68, 0.38, 0.88, 0.52, C("#a8a49b"));
    // The cart's bed comes after the load, whose lower edges lie on its upper edge at 0.52, and
    // before the wheels, which overlap it.
    box(p, r, 0.34, 0.52, 0.94, 0.64, WOOD);
    disc(p, r, 0.48, 0.74, 0.12, C("#5a3a1a"));
    disc(p, r, 0.8, 0.74, 0.12, C("#5a3a1a"));
}

void d_ship(QPainter& p, const QRectF& r) {
    // The mast is drawn first and runs behind the sail, showing above it from 0.08 to 0.14 and
    // below it down to the hull.
    line(p, r, 0.5, 0.72, 0.5, 0.08, dk(WOOD, 0.3), 2);
    poly(p, r, {Q(0.26, 0.14), Q(0.74, 0.14), Q(0.78, 0.6), Q(0.22, 0.6)}, PARCH, false);
    box(p, r, 0.46, 0.14, 0.54, 0.6, RED, false);
    poly(p, r, {Q(0.04, 0.64), Q(0.96, 0.64), Q(0.8, 0.88), Q(0.2, 0.88)}, WOOD);
}

// Drawn for a name that is not in the table, so a misspelt name shows as a plain disc with a dark
// centre and does not leave an empty space.
void d_fallback(QPainter& p, const QRectF& r) {
    disc(p, r, 0.5, 0.5, 0.36, PARCH);
    disc(p, r, 0.5, 0.5, 0.12, INK);
}

// A null draw does not mean a missing picture: it marks a name that Icons::draw paints itself with
// the tint.
struct Entry {
    std::string_view name;
    Draw draw;
};

// Every name of the set and its drawing, grouped by theme; "plus", "minus" and "close" are drawn
// apart because they take the tint.
const std::vector<Entry>& table() {
    // The names are views of string literals, which live as long as the program; a name built at
    // run time would need storage that lasts as long. Several names may share one drawing, as
    // "gold" and "coins" do.
    static const std::vector<Entry> t{
        {"gold", d_gold},
        {"coins", d_gold},
        {"food", d_food},
        {"wood", d_wood},
        {"stone", d_stone},
        {"iron", d_iron},
        {"coal", d_coal},
        {"men", d_helmet},
        {"helmet", d_helmet},
        {"pop", d_pop},
        {"loyalty", d_heart},
        {"heart", d_heart},
        {"happy", d_happy},
        {"honour", d_honour},
        {"star", d_star},
        {"crown", d_crown},
        {"skull", d_skull},
        {"worker", d_pick},
        {"pick", d_pick},
        {"house", d_house},
        {"farm", d_farm},
        {"grange", d_grange},
        {"orchard", d_orchard},
        {"dairy", d_dairy},
        {"hunter", d_hunter},
        {"woodcutter", d_woodcutter},
        {"lumber_camp", d_woodcutter},
        {"lumber", d_lumber},
        {"quarry", d_quarry},
        {"mine", d_mine},
        {"charcoal", d_charcoal},
        {"storehouse", d_storehouse},
        {"market", d_market},
        {"trade_stall", d_market},
        {"church", d_church},
        {"tavern", d_tavern},
        {"barracks", d_barracks},
        {"range", d_range},
        {"horse", d_horse},
        {"stables", d_horse},
        {"workshop", d_workshop},
        {"siege", d_workshop},
        {"smithy", d_smithy},
        {"medtent", d_medtent},
        {"harbour", d_anchor},
        {"anchor", d_anchor},
        {"keep", d_keep},
        {"walls", d_walls},
        {"towers", d_towers},
        {"castle", d_castle},
        {"kingdom", d_castle},
        {"ruin", d_ruin},
        {"site", d_site},
        {"sword", d_sword},
        {"war", d_war},
        {"shield", d_shield},
        {"keep_shield", d_shield},
        {"bow", d_bow},
        {"range_bow", d_bow},
        {"siege_ram", d_ram},
        {"ram", d_ram},
        {"raven", d_raven},
        {"raider", d_raven},
        {"torch", d_torch},
        {"rebels", d_torch},
        {"march", d_flag},
        {"flag", d_flag},
        {"letter", d_letter},
        {"diplomacy", d_letter},
        {"trade", d_trade},
        {"peace", d_peace},
        {"alliance", d_alliance},
        {"gift", d_chest},
        {"chest", d_chest},
        {"quest", d_quest},
        {"chronicle", d_book},
        {"book", d_book},
        {"research", d_research},
        {"time", d_time},
        {"settings", d_gear},
        {"gear", d_gear},
        {"warning", d_warning},
        {"plus", nullptr},
        {"minus", nullptr},
        {"close", nullptr},
        {"check", d_check},
        {"eye", d_eye},
        {"view", d_eye},
        {"hammer", d_hammer},
        {"build", d_hammer},
        {"cart", d_cart},
        {"ship", d_ship},
    };
    return t;
}

// The map from name to drawing, filled once from table(). emplace keeps the first entry of a name,
// so a second entry with the same name would never be drawn, though Icons::names would list it.
const std::unordered_map<std::string_view, Draw>& lookup() {
    static const auto m = [] {
        std::unordered_map<std::string_view, Draw> out;
        for (const auto& e : table())
            out.emplace(e.name, e.draw);
        return out;
    }();
    return m;
}

} // namespace

// Turns a fraction of the icon into painter coordinates. Values outside 0 to 1 are not clipped and
// land outside r: in a rectangle at (10, 20) of size 32 by 32, (0.5, 0.25) becomes (26, 28).
QPointF Icons::_p(const QRectF& r, double x, double y) {
    return {r.x() + x * r.width(), r.y() + y * r.height()};
}

void Icons::_poly(QPainter& p, const QRectF& r, const std::vector<QPointF>& pts, const QColor& fill,
                  bool outline, double width) {
    // Fewer than two points paint nothing and leave the pen and brush as they were.
    if (pts.size() < 2) return;
    QPolygonF poly;
    poly.reserve(qsizetype(pts.size()));
    for (const auto& u : pts)
        poly << _p(r, u.x(), u.y());
    // A shape filled with INK gets no outline, which would only make it larger by half the pen's
    // width. The alpha counts in the comparison, so a translucent INK is outlined when asked for.
    const bool ink_fill = fill.rgba() == INK.rgba();
    p.setPen(outline && !ink_fill
                 ? QPen(INK, width * r.width() / 32.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                 : QPen(Qt::NoPen));
    // A fully transparent fill turns the brush off, which lets the drawings use this as an outline
    // alone; drawPolygon still joins the last point to the first.
    p.setBrush(fill.alpha() > 0 ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.drawPolygon(poly);
}

void Icons::_line(QPainter& p, const QRectF& r, QPointF a, QPointF b, const QColor& colour, double width) {
    // The width grows with the rectangle's width only, so an icon keeps its look at any size. The
    // round caps reach half the pen's width beyond each end and cover the joints when a curve is
    // drawn as separate lines.
    p.setPen(QPen(colour, width * r.width() / 32.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(_p(r, a.x(), a.y()), _p(r, b.x(), b.y()));
}

void Icons::_circle(QPainter& p, const QRectF& r, double cx, double cy, double radius, const QColor& fill,
                    bool outline, double width) {
    const QPointF c = _p(r, cx, cy);
    // Both radii come from the width, while the centre uses width and height. In a rectangle of 64
    // by 32 a radius of 0.1 is 6.4 in each direction.
    const double rad = radius * r.width();
    const bool ink_fill = fill.rgba() == INK.rgba();
    // Fill and outline are separate steps: first a true ellipse without a pen, then a ring of 24
    // straight edges over its rim. The ring's pen straddles the rim, so an outlined disc is half a
    // pen's width larger than a plain one.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(c, rad, rad);
    if (!outline || ink_fill) return;
    QPolygonF ring;
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * PI * i / 24;
        ring << QPointF(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a));
    }
    p.setPen(QPen(INK, width * r.width() / 32.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(ring);
}

// Takes rx as a share of the width and ry as a share of the height and builds twenty corners, then
// leaves scaling, fill and outline to _poly. The loop stops before the full turn because the
// polygon closes itself.
void Icons::_ellipse(QPainter& p, const QRectF& r, double cx, double cy, double rx, double ry,
                     const QColor& fill, bool outline) {
    std::vector<QPointF> pts;
    pts.reserve(20);
    for (int i = 0; i < 20; ++i) {
        const double a = 2 * PI * i / 20;
        pts.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    _poly(p, r, pts, fill, outline);
}

// Returns n + 1 points in fractions of the icon, both ends included. As y grows downwards, PI to 2
// * PI is the upper half from left to right and 0 to PI the lower half from right to left; a1
// below a0 runs backwards.
std::vector<QPointF> Icons::_arcpts(double cx, double cy, double rx, double ry, double a0, double a1, int n) {
    std::vector<QPointF> pts;
    pts.reserve(std::size_t(std::max(n, 0) + 1));
    for (int i = 0; i <= n; ++i) {
        // With n = 0 the loop runs once and gives the single point at a0, without dividing by
        // zero. A negative n gives an empty list.
        const double a = n > 0 ? a0 + (a1 - a0) * i / n : a0;
        pts.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    return pts;
}

// Tests for the name, not for a drawing function, so it is also true for "plus", "minus" and
// "close", whose function is null.
bool Icons::has(std::string_view name) {
    return lookup().count(name) != 0;
}

// The names in the table's order, with those that share a drawing listed separately. The list is
// made on the first call, and the returned reference stays valid until the program ends.
const std::vector<std::string_view>& Icons::names() {
    static const auto out = [] {
        std::vector<std::string_view> n;
        for (const auto& e : table())
            n.push_back(e.name);
        return n;
    }();
    return out;
}

void Icons::draw(QPainter& p, std::string_view name, const QRectF& rect, QColor tint) {
    // An empty or inverted rectangle paints nothing, not even the disc for unknown names. The
    // return comes before save, so save and restore stay paired.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const auto it = lookup().find(name);
    if (it == lookup().end()) {
        d_fallback(p, rect);
    } else if (it->second) {
        // The tint is not passed on: these pictures have fixed colours, and only the marks in the
        // last branch use it.
        it->second(p, rect);
    } else {
        const QColor c = mark_colour(tint);
        if (name == "close") {
            line(p, rect, 0.2, 0.2, 0.8, 0.8, c, 3.2);
            line(p, rect, 0.8, 0.2, 0.2, 0.8, c, 3.2);
        } else {
            // Any null entry other than "close" gets this bar, and "plus" adds the upright one. A
            // new name with a null drawing would therefore look like "minus" until it has a case
            // of its own here.
            line(p, rect, 0.18, 0.5, 0.82, 0.5, c, 3.5);
            if (name == "plus") line(p, rect, 0.5, 0.18, 0.5, 0.82, c, 3.5);
        }
    }
    p.restore();
}

} // namespace zz
