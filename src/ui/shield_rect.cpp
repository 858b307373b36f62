#include "ui/shield_rect.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

namespace zz {

namespace {

// Stand-in for the heraldry painter until it exists: the heater outline filled with the field
// colour and inked. Arms of fewer than five parts are plain grey.
void paint_arms(QPainter& p, const QRectF& r, const std::vector<std::string>& arms, int outline) {
    const QColor field(arms.size() >= 5 ? QString::fromStdString(arms[0]) : QString("#888888"));
    const double x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom(), h = r.height();
    QPainterPath path;
    path.moveTo(x0, y0);
    path.lineTo(x1, y0);
    path.lineTo(x1, y0 + 0.42 * h);
    path.quadTo(x1, y0 + 0.82 * h, r.center().x(), y1);
    path.quadTo(x0, y0 + 0.82 * h, x0, y0 + 0.42 * h);
    path.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(path, field.isValid() ? field : QColor("#888888"));
    if (outline > 0) p.strokePath(path, QPen(QColor("#1d1309"), outline, Qt::SolidLine, Qt::FlatCap));
    p.restore();
}

} // namespace

ShieldRect::ShieldRect(const std::vector<std::string>& arms, QSize sz, QWidget* parent)
    : QWidget(parent), arms_(arms) {
    setMinimumSize(sz);
}

void ShieldRect::set_arms(const std::vector<std::string>& arms) {
    arms_ = arms;
    update();
}

QRectF ShieldRect::shield_in(const QSizeF& area) {
    const double w = std::min(area.width(), RATIO * area.height());
    const double h = w / RATIO;
    return QRectF((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

void ShieldRect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_arms(p, shield_in(QSizeF(size())), arms_, outline);
}

} // namespace zz
