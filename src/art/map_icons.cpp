/*
 * Paints named map icons into square transparent images. A name carries a prefix and often a
 * number, which paint splits to choose a picture routine working in a square of side s. Those
 * routines leave room around their subject, so draw first has covered render the picture unscaled
 * to find the pixels it touches, then paints it again enlarged about its foot as far as the square
 * allows. The listed names, the prefixes paint knows and the sizes in base_size have to agree,
 * because they are matched by text alone.
 */
#include "art/map_icons.h"

#include "core/defs_finds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace zz {

namespace {

// Holds the same colour as MapArt::INK but is a separate constant, so changing one leaves the
// other as it was.
const QColor INK("#2a1c0e");

// Leaves the ink pen and the fill brush set, and several callers go on drawing with them. The
// stroke is centred on the edge, so it reaches lw / 2 outside the polygon. Widths are in picture
// units: they do not follow s, but they do grow with the painter's scale in draw.
void shape(QPainter& p, const QPolygonF& poly, const QColor& fill, double lw = 2.0) {
    p.setPen(QPen(INK, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPolygon(poly);
}

// A house of width w standing with its foot's middle at (x, y).
void house(QPainter& p, double x, double y, double w, double h, const QColor& wall, const QColor& roof) {
    shape(p, QPolygonF{{x - w / 2, y}, {x + w / 2, y}, {x + w / 2, y - h}, {x - w / 2, y - h}}, wall);
    // The eaves stand 2 units out on each side whatever the size, and the gable rises 0.7 of the
    // width. The total height is therefore h + 0.7 w.
    shape(p, QPolygonF{{x - w / 2 - 2, y - h}, {x + w / 2 + 2, y - h}, {x, y - h - 0.7 * w}}, roof);
}

// A tower with battlements.
void tower(QPainter& p, double x, double y, double w, double h, const QColor& stone) {
    const double m = w / 5;
    QPolygonF t{{x - w / 2, y}, {x + w / 2, y}, {x + w / 2, y - h}};
    // The top edge is walked from right to left to carry on from the last corner, in five steps of
    // w / 5. Even steps are raised by m, giving three merlons and two gaps: at w = 10 each is 2
    // wide and the merlons 2 high. Closing the polygon draws the left wall.
    for (int i = 4; i >= 0; --i) {
        const double x0 = x - w / 2 + i * m;
        t << QPointF(x0 + m, y - h - (i % 2 == 0 ? m : 0)) << QPointF(x0, y - h - (i % 2 == 0 ? m : 0));
    }
    shape(p, t, stone);
    // The window is filled without an outline. This leaves the painter with no pen, so code that
    // strokes after a tower has to set one.
    p.setPen(Qt::NoPen);
    p.setBrush(INK);
    p.drawRect(QRectF(x - w * 0.12, y - h * 0.55, w * 0.24, h * 0.2));
}

// tier runs from 0 to 19, as clamped by paint, and falls into three looks: below 4, 4 to 9, and 10
// upwards. Later parts are painted over earlier ones, so walls come before the keep.
void town(QPainter& p, int tier, double s) {
    const QColor wall("#e8d7ae"), roof("#a4432c"), stone("#b9ad93");
    const double base = 0.86 * s;
    if (tier < 4) {
        // Hamlet and village: a few houses, more with the tier.
        const int n = 2 + tier / 2;
        // Odd tiers have an extra building on the right, so the houses move left to make room for
        // it.
        const double shift = tier % 2 == 1 ? -0.08 * s : 0.0;
        for (int i = 0; i < n; ++i) {
            const double x = s * (0.5 + (i - (n - 1) / 2.0) * 0.2) + shift;
            // Every second house stands 0.04 s higher, which breaks up the row.
            house(p, x, base - (i % 2) * 0.04 * s, 0.2 * s, 0.16 * s, wall, roof);
        }
        // The middle of the extra building: 0.19 s right of the last house's middle, so 0.09 s
        // clear of its wall. Tier 1 has two houses and gets 0.5 + 0.1 - 0.08 + 0.19 = 0.71 s; tier
        // 3 has three and gets 0.81 s.
        const double right = s * (0.5 + (n - 1) / 2.0 * 0.2) + shift + 0.19 * s;
        if (tier == 1) {
            // A hayrick by the houses.
            p.setPen(QPen(INK, 2));
            p.setBrush(QColor("#d7b24a"));
            QPainterPath rick;
            rick.moveTo(right - 0.08 * s, base);
            rick.lineTo(right - 0.08 * s, base - 0.08 * s);
            rick.quadTo(right, base - 0.24 * s, right + 0.08 * s, base - 0.08 * s);
            rick.lineTo(right + 0.08 * s, base);
            rick.closeSubpath();
            p.drawPath(rick);
        } else if (tier == 3) {
            // A little church: nave, tower and a cross.
            shape(p,
                  QPolygonF{{right - 0.1 * s, base},
                            {right + 0.02 * s, base},
                            {right + 0.02 * s, base - 0.14 * s},
                            {right - 0.1 * s, base - 0.14 * s}},
                  stone);
            shape(p,
                  QPolygonF{{right + 0.02 * s, base},
                            {right + 0.1 * s, base},
                            {right + 0.1 * s, base - 0.26 * s},
                            {right + 0.02 * s, base - 0.26 * s}},
                  stone);
            p.setPen(QPen(INK, 2));
            p.drawLine(QPointF(right + 0.06 * s, base - 0.26 * s),
                       QPointF(right + 0.06 * s, base - 0.36 * s));
            p.drawLine(QPointF(right + 0.03 * s, base - 0.32 * s),
                       QPointF(right + 0.09 * s, base - 0.32 * s));
        }
        return;
    }
    if (tier < 10) {
        // A walled town with a keep; the wall grows with the tier.
        const double ww = s * (0.5 + 0.03 * (tier - 4));
        // The wall widens from 0.5 s at tier 4 to 0.65 s at tier 9.
        shape(p,
              QPolygonF{{s / 2 - ww / 2, base},
                        {s / 2 + ww / 2, base},
                        {s / 2 + ww / 2, base - 0.18 * s},
                        {s / 2 - ww / 2, base - 0.18 * s}},
              stone);
        // The keep starts 0.1 s up, inside the 0.18 s of wall, and is painted over it. It grows
        // from 0.36 s to 0.46 s across these tiers.
        tower(p, s / 2, base - 0.1 * s, 0.22 * s, 0.36 * s + 0.02 * s * (tier - 4), stone);
        // The two houses have their feet on the top of the wall, 0.08 s in from either end, so
        // they move outwards as it widens.
        house(p, s / 2 - ww / 2 + 0.08 * s, base - 0.18 * s, 0.12 * s, 0.08 * s, wall, roof);
        house(p, s / 2 + ww / 2 - 0.08 * s, base - 0.18 * s, 0.12 * s, 0.08 * s, wall, roof);
        return;
    }
    // A castle: curtain wall, corner towers and a tall keep with a banner.
    const double ww = s * std::min(0.86, 0.62 + 0.025 * (tier - 10));
    // At tier 19 the wall is 0.62 + 0.225 = 0.845 s wide, just under the cap of 0.86 s.
    const double l = s / 2 - ww / 2, r = s / 2 + ww / 2;
    shape(p, QPolygonF{{l, base}, {r, base}, {r, base - 0.24 * s}, {l, base - 0.24 * s}}, stone);
    tower(p, l + 0.06 * s, base, 0.14 * s, 0.34 * s, stone);
    tower(p, r - 0.06 * s, base, 0.14 * s, 0.34 * s, stone);
    const double kh = 0.46 * s + 0.012 * s * (tier - 10);
    tower(p, s / 2, base - 0.1 * s, 0.24 * s, kh, QColor("#c7bba0"));
    // The last 0.05 s clears the merlons, which are 0.24 s / 5 = 0.048 s high, so the banner pole
    // starts at their tops. At tier 19 kh is 0.568 s and the pole ends at 0.022 s, almost at the
    // upper edge of the square.
    const double top = base - 0.1 * s - kh - 0.05 * s;
    p.setPen(QPen(INK, 2));
    p.drawLine(QPointF(s / 2, top), QPointF(s / 2, top - 0.12 * s));
    shape(p, QPolygonF{{s / 2, top - 0.12 * s}, {s / 2 + 0.12 * s, top - 0.09 * s}, {s / 2, top - 0.06 * s}},
          QColor("#962219"), 1.2);
}

// k must be 0 to 3, since it indexes greens. The trunk is painted first so that the crown covers
// its top, and the crowns made of ellipses reuse its ink pen.
void tree(QPainter& p, int k, double s) {
    const QColor trunk("#5a3d22");
    p.setPen(QPen(INK, 2));
    p.setBrush(trunk);
    p.drawRect(QRectF(s * 0.46, s * 0.62, s * 0.08, s * 0.26));
    const QColor greens[4] = {QColor("#4d6b30"), QColor("#5b7a34"), QColor("#3f5c2a"), QColor("#6a7f3a")};
    if (k == 0) {
        p.setBrush(greens[k]);
        p.drawEllipse(QPointF(s * 0.5, s * 0.42), s * 0.3, s * 0.28);
    } else if (k == 2) {
        // A broad oak: three lobes of leaf.
        p.setBrush(greens[k]);
        p.drawEllipse(QPointF(s * 0.34, s * 0.5), s * 0.2, s * 0.17);
        p.drawEllipse(QPointF(s * 0.66, s * 0.5), s * 0.2, s * 0.17);
        p.drawEllipse(QPointF(s * 0.5, s * 0.32), s * 0.22, s * 0.2);
    } else if (k == 1) {
        shape(p, QPolygonF{{s * 0.5, s * 0.08}, {s * 0.78, s * 0.68}, {s * 0.22, s * 0.68}}, greens[k]);
    } else {
        // A tall fir in two tiers.
        shape(p, QPolygonF{{s * 0.5, s * 0.36}, {s * 0.74, s * 0.7}, {s * 0.26, s * 0.7}}, greens[k]);
        shape(p, QPolygonF{{s * 0.5, s * 0.04}, {s * 0.68, s * 0.44}, {s * 0.32, s * 0.44}}, greens[k]);
    }
}

// band widens the hut alone: 0.22 s, 0.27 s and 0.32 s for 0, 1 and 2. A kind that matches no
// branch gets just the hut.
void site(QPainter& p, const std::string& kind, int band, double s) {
    const double base = 0.86 * s;
    // A small hut for the camp, larger with the band.
    const double hw = 0.22 * s + 0.05 * s * band;
    house(p, s * 0.34, base, hw, 0.14 * s, QColor("#d8c49a"), QColor("#7a4a26"));
    if (kind == "lumber") {
        p.setPen(QPen(INK, 2));
        p.setBrush(QColor("#8a5a2b"));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(s * (0.62 + 0.1 * i), base - 0.06 * s), 0.06 * s, 0.06 * s);
        // Nothing is translated, so the half-size tree fills the upper left quarter of the square,
        // its trunk ending at 0.44 s, above the roof of the hut.
        tree(p, 1, s * 0.5);
    } else if (kind == "gold") {
        // A mine: a hillside with a timbered adit, and a barrow of gold ore at its mouth.
        QPainterPath hill;
        hill.moveTo(s * 0.46, base);
        hill.quadTo(s * 0.56, base - 0.5 * s, s * 0.76, base - 0.46 * s);
        hill.quadTo(s * 0.94, base - 0.4 * s, s * 0.98, base);
        hill.closeSubpath();
        p.setPen(QPen(INK, 2));
        p.setBrush(QColor("#8f7f5e"));
        p.drawPath(hill);
        const double ax = s * 0.74, aw = 0.16 * s, ah = 0.22 * s;
        p.setBrush(QColor("#15100a"));
        p.drawRect(QRectF(ax - aw / 2, base - ah, aw, ah));
        // Flat caps stop the posts exactly at the ground; other caps would run half a pen width
        // below it. The lintel sticks out 0.03 s, enough to cover the outer half of the posts
        // (0.025 s).
        p.setPen(QPen(QColor("#6b4420"), 0.05 * s, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(ax - aw / 2, base), QPointF(ax - aw / 2, base - ah));
        p.drawLine(QPointF(ax + aw / 2, base), QPointF(ax + aw / 2, base - ah));
        p.drawLine(QPointF(ax - aw / 2 - 0.03 * s, base - ah), QPointF(ax + aw / 2 + 0.03 * s, base - ah));
        p.setPen(QPen(INK, 1.5));
        p.setBrush(QColor("#e8c04a"));
        // The middle lump is raised 0.04 s so the three read as a heap.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(s * (0.55 + 0.05 * i), base - 0.04 * s - (i == 1 ? 0.04 * s : 0.0)),
                          0.035 * s, 0.03 * s);
    } else if (kind == "quarry" || kind == "iron" || kind == "coal") {
        // The three kinds share one mound and differ in its colour alone.
        const QColor rock =
            kind == "coal" ? QColor("#3a3632") : (kind == "iron" ? QColor("#6d6a66") : QColor("#a59d8e"));
        shape(p,
              QPolygonF{
                  {s * 0.5, base}, {s * 0.62, base - 0.32 * s}, {s * 0.78, base - 0.4 * s}, {s * 0.94, base}},
              rock);
    } else if (kind == "grange") {
        shape(p,
              QPolygonF{
                  {s * 0.5, base}, {s * 0.96, base}, {s * 0.9, base - 0.2 * s}, {s * 0.56, base - 0.2 * s}},
              QColor("#c9b25a"));
        p.setPen(QPen(INK, 1.5));
        // The feet are 0.1 s apart and the tops 0.08 s, so the lines lean inwards with the sloping
        // sides of the stack.
        for (int i = 1; i < 4; ++i)
            p.drawLine(QPointF(s * (0.52 + 0.1 * i), base), QPointF(s * (0.56 + 0.08 * i), base - 0.2 * s));
    }
}

void ruin(QPainter& p, double s) {
    const QColor stone("#a99f8a");
    const double base = 0.86 * s;
    // Two separate stumps of wall with uneven tops, the left one taller, and a gap between them
    // from 0.42 s to 0.5 s.
    shape(p,
          QPolygonF{{s * 0.2, base},
                    {s * 0.42, base},
                    {s * 0.42, base - 0.3 * s},
                    {s * 0.34, base - 0.36 * s},
                    {s * 0.28, base - 0.22 * s},
                    {s * 0.2, base - 0.26 * s}},
          stone);
    shape(p,
          QPolygonF{{s * 0.5, base},
                    {s * 0.8, base},
                    {s * 0.8, base - 0.16 * s},
                    {s * 0.66, base - 0.2 * s},
                    {s * 0.5, base - 0.1 * s}},
          stone);
}

void spot(QPainter& p, double s) {
    p.setPen(QPen(INK, 2, Qt::DashLine));
    p.setBrush(QColor(230, 215, 170, 120));
    p.drawEllipse(QPointF(s * 0.5, s * 0.76), s * 0.3, s * 0.12);
    // The dashed pen belongs to the ring on the ground; the pole needs a solid one.
    p.setPen(QPen(INK, 2));
    p.drawLine(QPointF(s * 0.5, s * 0.76), QPointF(s * 0.5, s * 0.4));
    shape(p, QPolygonF{{s * 0.5, s * 0.4}, {s * 0.68, s * 0.46}, {s * 0.5, s * 0.52}}, QColor("#d4ab45"),
          1.5);
}

// Level 0 is a bare dark patch with no tents or fire. From 1 to 3 the level is the number of
// tents.
void camp(QPainter& p, int level, double s) {
    const double base = 0.86 * s;
    if (level == 0) {
        p.setPen(QPen(INK, 2));
        p.setBrush(QColor("#5a4a3a"));
        p.drawEllipse(QPointF(s * 0.5, base - 0.04 * s), s * 0.16, s * 0.06);
        return;
    }
    for (int i = 0; i < level; ++i) {
        // Centres the row on 0.5 s. Level 3 puts tents at 0.24, 0.5 and 0.76 s; each is 0.28 s
        // wide, so neighbours overlap by 0.02 s.
        const double x = s * (0.5 + (i - (level - 1) / 2.0) * 0.26);
        shape(p, QPolygonF{{x - 0.14 * s, base}, {x + 0.14 * s, base}, {x, base - 0.3 * s}},
              QColor("#6b4a2a"));
    }
    // The fire is painted last to stay in front of the tents, at the middle of the row.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#e0602a"));
    p.drawEllipse(QPointF(s * 0.5, base - 0.02 * s), 0.05 * s, 0.05 * s);
}

// A heap of rounded lumps: stones, ore or coal.
void lumps(QPainter& p, double s, double base, const QColor& c, const QColor& fleck) {
    // Offsets from the left edge and up from base, as fractions of s. The three lower lumps come
    // first so that the two upper ones rest on top of them.
    const QPointF at[] = {{0.36, 0.07}, {0.64, 0.07}, {0.5, 0.08}, {0.42, 0.2}, {0.58, 0.19}};
    const double r[] = {0.12, 0.12, 0.13, 0.11, 0.1};
    for (int i = 0; i < 5; ++i) {
        p.setPen(QPen(INK, 2));
        p.setBrush(c);
        const QPointF m(s * at[i].x(), base - s * at[i].y());
        p.drawEllipse(m, r[i] * s, 0.8 * r[i] * s);
        // An invalid colour, which is what QColor() makes, means no flecks. Pen and brush are set
        // again for each lump because the fleck changes both.
        if (fleck.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(fleck);
            p.drawEllipse(m + QPointF(-0.03 * s, -0.02 * s), 0.03 * s, 0.022 * s);
        }
    }
}

// The ground line is 0.8 s here, a little higher than the 0.86 s of the towns and sites. A kind
// that matches no branch ends in a plain brown heap, so every name with the find_ prefix has a
// picture.
void find(QPainter& p, const std::string& kind, double s) {
    const double base = 0.8 * s;
    if (kind == "timber") {
        p.setPen(QPen(INK, 2));
        p.setBrush(QColor("#8a5a2b"));
        p.drawRect(QRectF(s * 0.22, base - 0.16 * s, s * 0.56, s * 0.1));
        p.drawRect(QRectF(s * 0.28, base - 0.28 * s, s * 0.44, s * 0.1));
        // The paler ellipses are the cut ends, each centred on the left edge of its log: the lower
        // log spans 0.06 s to 0.16 s above base, so its end sits at 0.11 s.
        p.setBrush(QColor("#c9a06a"));
        p.drawEllipse(QPointF(s * 0.22, base - 0.11 * s), 0.03 * s, 0.05 * s);
        p.drawEllipse(QPointF(s * 0.28, base - 0.23 * s), 0.03 * s, 0.05 * s);
    } else if (kind == "wagon") {
        shape(p,
              QPolygonF{{s * 0.2, base - 0.12 * s},
                        {s * 0.8, base - 0.12 * s},
                        {s * 0.76, base - 0.3 * s},
                        {s * 0.24, base - 0.3 * s}},
              QColor("#7a4a26"));
        // Only the brush changes; the wheels keep the ink pen that shape left.
        p.setBrush(QColor("#5a3a1a"));
        p.drawEllipse(QPointF(s * 0.34, base - 0.08 * s), 0.08 * s, 0.08 * s);
        p.drawEllipse(QPointF(s * 0.66, base - 0.08 * s), 0.08 * s, 0.08 * s);
    } else if (kind == "deer") {
        // A stag standing: body, legs, neck, head and antlers.
        const QColor hide("#9a6a3a");
        p.setPen(QPen(INK, 0.05 * s, Qt::SolidLine, Qt::RoundCap));
        // The legs go first so that the body covers their upper ends.
        for (const double x : {0.32, 0.4, 0.58, 0.66})
            p.drawLine(QPointF(s * x, base - 0.16 * s), QPointF(s * x, base));
        p.setPen(QPen(INK, 2));
        p.setBrush(hide);
        p.drawEllipse(QPointF(s * 0.49, base - 0.2 * s), 0.21 * s, 0.09 * s);
        shape(p,
              QPolygonF{{s * 0.62, base - 0.24 * s},
                        {s * 0.7, base - 0.42 * s},
                        {s * 0.76, base - 0.4 * s},
                        {s * 0.7, base - 0.2 * s}},
              hide);
        // The head comes after the neck and hides where it ends; the antlers follow with a thinner
        // pen that scales with s.
        p.setBrush(hide);
        p.drawEllipse(QPointF(s * 0.76, base - 0.43 * s), 0.06 * s, 0.04 * s);
        p.setPen(QPen(INK, 0.025 * s, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.73, base - 0.46 * s), QPointF(s * 0.66, base - 0.6 * s));
        p.drawLine(QPointF(s * 0.69, base - 0.53 * s), QPointF(s * 0.62, base - 0.55 * s));
        p.drawLine(QPointF(s * 0.76, base - 0.47 * s), QPointF(s * 0.8, base - 0.6 * s));
        p.drawLine(QPointF(s * 0.78, base - 0.54 * s), QPointF(s * 0.85, base - 0.56 * s));
    } else if (kind == "stone") {
        lumps(p, s, base, QColor("#a59d8e"), QColor());
    } else if (kind == "iron") {
        lumps(p, s, base, QColor("#6d6a66"), QColor("#a6462a"));
    } else if (kind == "coal") {
        lumps(p, s, base, QColor("#2c2926"), QColor("#5a5650"));
    } else if (kind == "gold") {
        // Nuggets in a stream bed: a blue ribbon of water and bright lumps on it.
        p.setPen(QPen(INK, 2));
        p.setBrush(QColor("#6f9ab8"));
        p.drawEllipse(QPointF(s * 0.5, base - 0.08 * s), 0.3 * s, 0.1 * s);
        p.setBrush(QColor("#e8c04a"));
        p.drawEllipse(QPointF(s * 0.4, base - 0.12 * s), 0.07 * s, 0.05 * s);
        p.drawEllipse(QPointF(s * 0.58, base - 0.08 * s), 0.08 * s, 0.055 * s);
        p.drawEllipse(QPointF(s * 0.5, base - 0.2 * s), 0.06 * s, 0.045 * s);
        p.setPen(QPen(QColor("#fff4c0"), 1.5));
        p.drawLine(QPointF(s * 0.5, base - 0.3 * s), QPointF(s * 0.5, base - 0.36 * s));
        p.drawLine(QPointF(s * 0.47, base - 0.33 * s), QPointF(s * 0.53, base - 0.33 * s));
    } else if (kind == "hoard") {
        // A chest with its lid thrown back and coins spilling out.
        shape(p,
              QPolygonF{
                  {s * 0.26, base}, {s * 0.7, base}, {s * 0.7, base - 0.2 * s}, {s * 0.26, base - 0.2 * s}},
              QColor("#7a4a26"));
        shape(p,
              QPolygonF{{s * 0.26, base - 0.2 * s},
                        {s * 0.7, base - 0.2 * s},
                        {s * 0.66, base - 0.36 * s},
                        {s * 0.3, base - 0.36 * s}},
              QColor("#8e5a2e"));
        p.setPen(QPen(QColor("#c8a040"), 0.03 * s));
        p.drawLine(QPointF(s * 0.48, base), QPointF(s * 0.48, base - 0.2 * s));
        p.setPen(QPen(INK, 1.5));
        p.setBrush(QColor("#e8c04a"));
        p.drawEllipse(QPointF(s * 0.4, base - 0.22 * s), 0.06 * s, 0.035 * s);
        p.drawEllipse(QPointF(s * 0.54, base - 0.23 * s), 0.06 * s, 0.035 * s);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(s * (0.74 + 0.06 * i), base - 0.02 * s), 0.04 * s, 0.025 * s);
    } else {
        shape(
            p,
            QPolygonF{
                {s * 0.26, base}, {s * 0.74, base}, {s * 0.64, base - 0.3 * s}, {s * 0.36, base - 0.32 * s}},
            QColor("#8a5a2b"));
    }
}

} // namespace

namespace {

// Draws the picture of name in a square of side s; false for a name with no picture.
bool paint(QPainter& p, const std::string& name, double s) {
    bool known = true;
    // atoi reads decimal and gives 0 where there is no number, so "08" is 8 and a missing number
    // means the lowest step. The clamps at the calls keep large or negative numbers inside what
    // the routines accept.
    auto num = [&](std::size_t from) { return std::atoi(name.c_str() + from); };
    if (name.rfind("town_", 0) == 0)
        town(p, std::clamp(num(5), 0, 19), s);
    else if (name.rfind("tree_", 0) == 0)
        tree(p, std::clamp(num(5), 0, 3), s);
    else if (name.rfind("camp_", 0) == 0)
        camp(p, std::clamp(num(5), 0, 3), s);
    else if (name.rfind("find_", 0) == 0)
        find(p, name.substr(5), s);
    else if (name.rfind("site_", 0) == 0) {
        // The band follows the last underscore: for "site_gold_2" us is 9, the kind is the 4
        // characters from 5, "gold", and the band is 2. With no band, as in "site_gold", us is 4
        // and us - 5 wraps to npos, so the kind is still "gold" and the band reads as 0.
        const auto us = name.rfind('_');
        site(p, name.substr(5, us - 5), std::clamp(num(us + 1), 0, 2), s);
    } else if (name == "ruin")
        ruin(p, s);
    else if (name == "spot")
        spot(p, s);
    else if (name == "outlaws") {
        camp(p, 2, s);
        shape(p, QPolygonF{{s * 0.7, s * 0.2}, {s * 0.9, s * 0.26}, {s * 0.7, s * 0.32}}, QColor("#1a120a"),
              1.2);
        // The pole uses the thin ink pen left by the flag's shape call, so it has to come after
        // it.
        p.drawLine(QPointF(s * 0.7, s * 0.2), QPointF(s * 0.7, s * 0.6));
    } else
        known = false;
    return known;
}

// The box of the pixels a picture covers, drawn unscaled with a margin of one side all round.
QRectF covered(const std::string& name, int px) {
    // The picture is placed one side in from the top left, so parts that spill over the square on
    // any side, up to px, are still measured.
    QImage big(3 * px, 3 * px, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(px, px);
    paint(p, name, px);
    p.end();
    // The box starts inside out, so the first covered pixel sets all four edges, and x1 still at
    // -1 afterwards means nothing was painted.
    int x0 = big.width(), y0 = big.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < big.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(big.constScanLine(y));
        for (int x = 0; x < big.width(); ++x)
            if (qAlpha(row[x]) != 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return {};
    // Taking px off again gives coordinates of the picture's own square, where a spill to the left
    // or top is negative. The + 1 counts the last pixel in full.
    return QRectF(x0 - px, y0 - px, x1 - x0 + 1, y1 - y0 + 1);
}

} // namespace

// Gives a px by px image, or a null one when the name has no picture. The picture is painted
// twice, once to measure and once for the result, so a caller that needs it often does well to
// keep the image.
QImage MapIcons::draw(const std::string& name, int px) {
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const double s = px;
    // The pictures are drawn small within the square; each kind is blown up about its foot, as far
    // as it may grow without leaving the square (a margin of a pixel and a bit stays clear).
    double grow = 1.3;
    // Small settlements leave more of the square empty than castles do, so they may grow more.
    if (name.rfind("town_", 0) == 0) {
        const int tier = std::atoi(name.c_str() + 5);
        grow = tier < 4 ? 1.8 : (tier < 10 ? 1.4 : 1.12);
    }
    const QRectF box = covered(name, px);
    if (box.isEmpty()) return {};
    // (fx, fy) is the foot in the picture and (tx, ty) where it lands in the image, a little
    // lower; m is the clear margin. At px = 100 the foot goes from (50, 88) to (50, 90) and m is
    // 3.
    const double fx = 0.5 * s, fy = 0.88 * s, tx = 0.5 * s, ty = 0.9 * s, m = 0.02 * s + 1.0;
    auto fit = [&](double room, double reach) {
        // room is the space from the foot to the margin on one side, reach how far the picture
        // extends that way. With 47 of room and a reach of 40, grow is held to 1.175. It can also
        // drop below 1 and shrink a picture. A reach of 0 or less means nothing lies beyond the
        // foot on that side, so it sets no limit.
        if (reach > 0.0) grow = std::min(grow, room / reach);
    };
    fit(tx - m, fx - box.left());
    fit(s - m - tx, box.right() - fx);
    fit(ty - m, fy - box.top());
    fit(s - m - ty, box.bottom() - fy);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Points pass through these in reverse order: the foot is moved to the origin, scaled about
    // it, then moved to (tx, ty). The foot thus lands on the same spot whatever grow is.
    p.translate(tx, ty);
    p.scale(grow, grow);
    p.translate(-fx, -fy);
    paint(p, name, s);
    p.end();
    return img;
}

// Built on the first call and kept until the program ends, so the reference stays valid and the
// order does not change.
const std::vector<std::string>& MapIcons::names() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        char buf[16];
        for (int i = 0; i < 20; ++i) {
            // Two digits, as in "town_07", so the names also sort by tier as text.
            std::snprintf(buf, sizeof buf, "town_%02d", i);
            out.emplace_back(buf);
        }
        for (const char* k : {"lumber", "quarry", "iron", "coal", "grange", "gold"})
            for (int b = 0; b < 3; ++b)
                out.push_back(std::string("site_") + k + "_" + std::to_string(b));
        for (const char* n : {"outlaws", "ruin", "spot", "tree_0", "tree_1", "tree_2", "tree_3", "camp_0",
                              "camp_1", "camp_2", "camp_3"})
            out.emplace_back(n);
        // A new entry here gets the plain heap until find has a branch for it.
        for (auto k : Defs::FIND_ORDER)
            out.push_back("find_" + std::string(k));
        return out;
    }();
    return all;
}

// True for camps and finds by prefix alone; "outlaws" is not included, though its picture contains
// a camp.
bool MapIcons::is_wild(const std::string& name) {
    return name.rfind("camp_", 0) == 0 || name.rfind("find_", 0) == 0;
}

// The numbers are clamped as in paint, so size and picture agree. Towns run from 32 at tier 0 to
// 60.5 at tier 19, and sites are 34, 38 or 42 by band.
double MapIcons::base_size(const std::string& name) {
    auto num = [&](std::size_t from) { return std::atoi(name.c_str() + from); };
    if (name.rfind("town_", 0) == 0) return 32.0 + 1.5 * std::clamp(num(5), 0, 19);
    if (name.rfind("site_", 0) == 0) return 34.0 + 4.0 * std::clamp(num(name.rfind('_') + 1), 0, 2);
    // Level 0 has its own smaller size, 26; levels 1 to 3 give 31, 34 and 37.
    if (name.rfind("camp_", 0) == 0) return num(5) == 0 ? 26.0 : 28.0 + 3.0 * std::clamp(num(5), 1, 3);
    if (name.rfind("find_", 0) == 0) return name == "find_wagon" || name == "find_hoard" ? 22.0 : 20.0;
    if (name.rfind("tree_", 0) == 0) return 24.0;
    if (name == "outlaws") return 38.0;
    if (name == "ruin") return 34.0;
    if (name == "spot") return 30.0;
    // The fallback for names that match none of the above; such names get a null image from draw.
    return 40.0;
}

} // namespace zz
