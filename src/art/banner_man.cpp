/*
 * Builds a figure from flat shapes painted back to front: card, horse or legs, tunic, head, weapon
 * and shield, with later shapes covering parts of earlier ones. The unit text picks the parts by
 * comparison, and an unknown one gives a man on foot in a steel cap without weapon or shield.
 * Heights mostly follow the card, while the man's widths are fixed units about its centre line.
 * The painter's pen, brush, clip and, on foot, transform are left changed, so a caller that draws
 * on must save and restore them.
 */
#include "art/banner_man.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>

namespace zz {

void BannerMan::paint(QPainter& p, QSizeF sz, std::string_view unit, QColor c1, QColor c2) {
    p.setRenderHint(QPainter::Antialiasing);
    // Half a unit in on each side, so that most of the border's width falls inside sz.
    const QRectF card(0.5, 0.5, sz.width() - 1, sz.height() - 1);
    p.setPen(QPen(QColor(70, 48, 26), 1.5));
    QLinearGradient bg(card.topLeft(), card.bottomLeft());
    bg.setColorAt(0, QColor("#efe4c6"));
    bg.setColorAt(1, QColor("#cdbb91"));
    p.setBrush(bg);
    p.drawRoundedRect(card, 5, 5);
    // The figure is drawn a little larger than its plan, standing on the card's foot.
    const bool mounted = unit == "hobelar" || unit == "knight";
    // Set before the scaling, so the enlarged figure is cut at the card's real edge.
    p.setClipRect(card);
    if (!mounted) {
        // Scales about the point (w/2, 0.93 h), which stays put: on a card 100 high the tunic's
        // top at 36 moves to 93 - 57 * 1.18, about 25.7.
        p.translate(sz.width() / 2, sz.height() * 0.93);
        p.scale(1.18, 1.18);
        p.translate(-sz.width() / 2, -sz.height() * 0.93);
    }
    const double w = sz.width(), h = sz.height();
    const double cx = w * 0.5;
    const QColor ink("#2b1d10"), skin("#e2b48c"), steel("#9aa0a6"), wood("#7a5230");
    p.setPen(QPen(ink, 1.2));

    if (mounted) {
        // The horse, under a caparison in the field colour.
        const double by = h * 0.66;
        p.setBrush(QColor("#6b4a2f"));
        for (double lx : {-0.28, -0.16, 0.16, 0.28})
            p.drawRect(QRectF(cx + lx * w - 2, by, 4, h * 0.22));
        p.drawEllipse(QRectF(cx + 0.22 * w, by - h * 0.2, w * 0.2, h * 0.12)); // head
        p.setBrush(c1);
        // Reaches 0.04 h below the top of the legs and so hides where they begin.
        p.drawRoundedRect(QRectF(cx - 0.36 * w, by - h * 0.12, 0.66 * w, h * 0.16), 8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(c2);
        p.drawRect(QRectF(cx - 0.36 * w + 3, by + h * 0.01, 0.66 * w - 6, 3));
        p.setPen(QPen(ink, 1.2));
    } else {
        // Legs and shoes.
        p.setBrush(QColor("#4a3a2a"));
        p.drawRect(QRectF(cx - 9, h * 0.68, 7, h * 0.22));
        p.drawRect(QRectF(cx + 2, h * 0.68, 7, h * 0.22));
    }
    // Body: a tunic in the field colour with a band of the second colour.
    const double top = mounted ? h * 0.28 : h * 0.36;
    // The body overlaps what carries it: a rider's ends at 0.56 h, past the caparison's top at
    // 0.54 h, and a walker's at 0.70 h, past the legs' top at 0.68 h.
    const double body_h = mounted ? h * 0.28 : h * 0.34;
    QPainterPath tunic;
    tunic.moveTo(cx - 11, top);
    tunic.lineTo(cx + 11, top);
    tunic.lineTo(cx + 16, top + body_h);
    tunic.lineTo(cx - 16, top + body_h);
    tunic.closeSubpath();
    p.setBrush(c1);
    p.drawPath(tunic);
    p.setPen(Qt::NoPen);
    p.setBrush(c2);
    p.drawRect(QRectF(cx - 3, top + 1, 6, body_h - 2));
    p.setPen(QPen(ink, 1.2));
    // Head and headgear.
    const double head_y = top - 15;
    p.setBrush(skin);
    p.drawEllipse(QRectF(cx - 7, head_y, 14, 15));
    if (unit == "levy" || unit == "archer") {
        p.setBrush(unit == "archer" ? QColor("#4f6b34") : QColor("#8a6a44"));
        // Qt counts these angles in sixteenths of a degree; 0 to 180 is the upper half, which
        // makes a cap.
        p.drawChord(QRectF(cx - 8, head_y - 3, 16, 12), 0, 180 * 16);
    } else {
        p.setBrush(steel);
        p.drawChord(QRectF(cx - 8, head_y - 4, 16, 14), 0, 180 * 16);
        if (unit == "man_at_arms" || unit == "knight") p.drawRect(QRectF(cx - 8, head_y + 2, 16, 6));
    }
    // Arms: a weapon for each kind.
    p.setPen(QPen(wood, 2.2, Qt::SolidLine, Qt::RoundCap));
    if (unit == "spearman" || unit == "hobelar" || unit == "knight" || unit == "levy") {
        const double x = cx + 17;
        p.drawLine(QPointF(x, unit == "levy" ? top - 4 : h * 0.06), QPointF(x, top + body_h + 10));
        if (unit != "levy") {
            p.setPen(QPen(ink, 1));
            p.setBrush(steel);
            p.drawPolygon(
                QPolygonF{QPointF(x, h * 0.02), QPointF(x - 3, h * 0.08), QPointF(x + 3, h * 0.08)});
        } else {
            p.setPen(QPen(steel, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(x, top - 4), QPointF(x + 5, top - 10));
        }
    } else if (unit == "archer") {
        p.setBrush(Qt::NoBrush);
        // The bow bulges to the right from -80 to 80 degrees; its tips lie near cx + 17.4, where
        // the string joins them.
        p.drawArc(QRectF(cx + 8, top - 10, 16, body_h + 20), -80 * 16, 160 * 16);
        p.setPen(QPen(QColor("#d8d0c0"), 0.8));
        p.drawLine(QPointF(cx + 17, top - 9), QPointF(cx + 17, top + body_h + 9));
    } else if (unit == "crossbow") {
        p.drawLine(QPointF(cx - 6, top + 10), QPointF(cx + 22, top + 10));
        p.setPen(QPen(ink, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(cx + 14, top + 2, 10, 16), -90 * 16, 180 * 16);
    } else if (unit == "man_at_arms") {
        p.setPen(QPen(steel, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx + 15, top + body_h), QPointF(cx + 15, top - 8));
    }
    // A shield in the house's colours for the men who carry one.
    if (unit == "spearman" || unit == "man_at_arms" || unit == "knight" || unit == "hobelar") {
        const QRectF s(cx - 27, top + 2, 18, 22);
        QPainterPath sh;
        sh.moveTo(s.left(), s.top());
        sh.lineTo(s.right(), s.top());
        sh.lineTo(s.right(), s.top() + s.height() * 0.45);
        sh.quadTo(s.right(), s.bottom(), s.center().x(), s.bottom());
        sh.quadTo(s.left(), s.bottom(), s.left(), s.top() + s.height() * 0.45);
        sh.closeSubpath();
        p.setPen(QPen(ink, 1.2));
        p.setBrush(c1);
        p.drawPath(sh);
        p.setPen(Qt::NoPen);
        p.setBrush(c2);
        // Ends 4 above the shield's point, where the sides have closed in.
        p.drawRect(QRectF(s.center().x() - 2, s.top() + 2, 4, s.height() - 6));
    }
}

} // namespace zz
