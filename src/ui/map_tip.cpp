/*
 * Sizes, places and paints the tooltip, taking up new content in two stages. offer() records lines
 * and box and queues a single apply(), which moves, shows or hides the widget from the event loop.
 * box_for() and paint() share font, margins and line step, so these must change together.
 */
#include "ui/map_tip.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include "ui/kit.h"

namespace zz {

namespace {

// The pen's width, half of it outside the box.
constexpr double EDGE = 1.5;

} // namespace

MapTip::MapTip(QWidget* parent) : QWidget(parent) {
    setObjectName("MapTip");
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    hide();
}

QRectF MapTip::box_for(const QStringList& lines, QPointF pointer, QSizeF size, bool place) {
    const QFontMetricsF fm(K::font_px("bold", 16));
    double w = 0;
    for (const auto& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    w += 20;
    // Two lines make 52 pixels, with baselines 22 and 43 below the top in paint().
    const double h = 21.0 * lines.size() + 10;
    QPointF tl = pointer + QPointF(18, 18);
    // Flipped, the right edge stands 18 pixels left of the pointer.
    if (tl.x() + w > size.width() - K::u(480)) tl.setX(pointer.x() - w - 36 + 18);
    if (place && tl.y() + h > size.height() - 10) tl.setY(tl.y() - h - 30);
    return QRectF(tl, QSizeF(w, h));
}

void MapTip::paint(QPainter& p, const QRectF& box, const QStringList& lines) {
    p.setPen(QPen(QColor("#d4ab45"), EDGE));
    p.setBrush(QColor::fromRgbF(0.12f, 0.08f, 0.04f, 0.9f));
    p.drawRect(box);
    p.setFont(K::font_px("bold", 16));
    for (int i = 0; i < lines.size(); ++i) {
        p.setPen(i == 0 ? QColor("#f1d68a") : QColor("#f1e6c8"));
        p.drawText(QPointF(box.left() + 10, box.top() + 22 + 21 * i), lines[i]);
    }
}

void MapTip::offer(const QStringList& lines, const QRectF& box) {
    if (lines == lines_ && (lines.isEmpty() || box == box_)) return;
    lines_ = lines;
    box_ = box;
    // Offered while the map paints: the control moves once that is over.
    if (due_) return;
    due_ = true;
    // Later offers before this fires only replace lines_ and box_, so the last one wins. With this
    // as context, the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] { apply(); });
}

void MapTip::apply() {
    due_ = false;
    if (lines_.isEmpty()) {
        shown_.clear();
        hide();
        return;
    }
    const int m = int(std::ceil(EDGE));
    // The margin of 2 holds the outer half of the border, and toAlignedRect() grows the result to
    // whole pixels.
    setGeometry(QRectF(box_.topLeft() - QPointF(m, m), box_.size() + QSizeF(2 * m, 2 * m)).toAlignedRect());
    shown_ = lines_;
    show();
    update();
}

void MapTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // box_ is in the parent's coordinates, the painter in the widget's own.
    paint(p, box_.translated(-QPointF(pos())), shown_);
}

} // namespace zz
