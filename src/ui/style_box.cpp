/*
 * Turns one set of box fields into either painting or style-sheet text. The kind picks the branch
 * in both paint() and qss(), and both round a slice's edge from margin and k in the same way, so
 * its borders come out equally wide. css() writes the colours for qss().
 */
#include "ui/style_box.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <qdrawutil.h>

namespace zz {

// An f of 0 changes nothing and 1 gives black: red 200 at 0.25 becomes 150.
QColor darkened(const QColor& c, double f) {
    const double k = 1.0 - f;
    return QColor::fromRgbF(float(c.redF() * k), float(c.greenF() * k), float(c.blueF() * k), c.alphaF());
}

// Moves each channel by f of its distance to white: red 200 at 0.4 becomes 222.
QColor lightened(const QColor& c, double f) {
    auto up = [f](float v) { return float(v + (1.0 - v) * f); };
    return QColor::fromRgbF(up(c.redF()), up(c.greenF()), up(c.blueF()), c.alphaF());
}

// The short hex form has no room for alpha, so it serves opaque colours alone.
QString css(const QColor& c) {
    if (c.alpha() == 255) return c.name(QColor::HexRgb);
    return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

StyleBox StyleBox::flat(QColor bg, QColor border, int bw, int radius, int shadow, double pad) {
    StyleBox b;
    b.kind = Kind::Flat;
    b.bg = bg;
    b.border = border;
    b.bw = bw;
    b.radius = radius;
    b.shadow = shadow;
    b.content = QMarginsF(pad, pad * 0.6, pad, pad * 0.6);
    return b;
}

QMargins StyleBox::margins() const {
    return QMargins(int(std::lround(content.left())), int(std::lround(content.top())),
                    int(std::lround(content.right())), int(std::lround(content.bottom())));
}

QString StyleBox::qss() const {
    if (kind == Kind::Empty) return "background: transparent; border: none; padding: 0px;";
    const int drawn = int(std::lround(margin * k)); // the slice's edge on screen
    const int edge = kind == Kind::Flat ? bw : drawn;
    // Style-sheet padding starts inside the border, so the edge is taken off the content margin:
    // 22 with a border of 2 gives 20. A border wider than the margin gives 0, not a negative
    // padding.
    auto pad = [edge](double m) { return std::max(0, int(std::lround(m)) - edge); };
    QString s;
    if (kind == Kind::Flat) {
        s = QString("background-color: %1; border: %2px solid %3; border-radius: %4px; border-image: none;")
                .arg(css(bg))
                .arg(bw)
                .arg(bw > 0 ? css(border) : QString("transparent"))
                .arg(radius);
    } else {
        const char* rule = tile ? "repeat" : "stretch";
        s = QString(
                "border-image: url(\"%1\") %2 %2 %2 %2 %3 %3; border-width: %4px; background: transparent;")
                .arg(file)
                .arg(margin)
                .arg(rule)
                .arg(drawn);
    }
    // Style sheets want top, right, bottom, left, not the order of QMarginsF.
    s += QString(" padding: %1px %2px %3px %4px;")
             .arg(pad(content.top()))
             .arg(pad(content.right()))
             .arg(pad(content.bottom()))
             .arg(pad(content.left()));
    return s;
}

void StyleBox::paint(QPainter& p, const QRectF& r) const {
    if (kind == Kind::Empty || r.isEmpty()) return;
    p.save();
    if (kind == Kind::Slice) {
        const int drawn = int(std::lround(margin * k));
        // The image is cut at margin while the edge is drawn at margin times k: 20 at a scale of
        // 1.5 fills 30.
        const QMargins m(margin, margin, margin, margin), target(drawn, drawn, drawn, drawn);
        const QTileRules rules(tile ? Qt::RepeatTile : Qt::StretchTile);
        qDrawBorderPixmap(&p, r.toRect(), target, image, image.rect(), m, rules);
        p.restore();
        return;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    if (shadow > 0) {
        // A soft shadow: stacked rounded rectangles whose alphas add up to 45 % black.
        const int steps = std::max(2, shadow / 2);
        // A shadow of 6 has 3 layers, grown by 6, 4 and 2, each at 0.15, lying 2.4 lower than the
        // box.
        const QRectF base = r.translated(0, shadow * 0.4);
        for (int i = steps; i >= 1; --i) {
            const double grow = shadow * double(i) / steps;
            QColor c(0, 0, 0);
            c.setAlphaF(float(0.45 / steps));
            QPainterPath path;
            path.addRoundedRect(base.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
            p.fillPath(path, c);
        }
    }
    // A pen straddles its path, so the path is drawn in by half the border to keep the border
    // inside r: width 2 and radius 6 give an inset of 1 and a radius of 5.
    const double half = bw / 2.0;
    const QRectF inner = r.adjusted(half, half, -half, -half);
    QPainterPath path;
    path.addRoundedRect(inner, std::max(0.0, radius - half), std::max(0.0, radius - half));
    p.fillPath(path, bg);
    if (bw > 0 && border.alpha() > 0) {
        p.setPen(QPen(border, bw));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.restore();
}

} // namespace zz
