/*
 * Keeps a list of arms and has Heraldry draw it on the largest centred shield that fits the
 * widget.
 */
#include "ui/shield_rect.h"

#include <algorithm>

#include <QPainter>

#include "art/heraldry.h"

namespace zz {

ShieldRect::ShieldRect(const std::vector<std::string>& arms, QSize sz, QWidget* parent)
    : QWidget(parent), arms_(arms) {
    setMinimumSize(sz);
}

void ShieldRect::set_arms(const std::vector<std::string>& arms) {
    arms_ = arms;
    update();
}

// The tighter side decides: an area of 100 by 100 gives 86 by 100 at (7, 0), and 43 by 100 gives
// 43 by 50 at (0, 25).
QRectF ShieldRect::shield_in(const QSizeF& area) {
    const double w = std::min(area.width(), RATIO * area.height());
    const double h = w / RATIO;
    return QRectF((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

void ShieldRect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Heraldry::draw_shield(p, shield_in(QSizeF(size())), std::span<const std::string>(arms_), outline);
}

} // namespace zz
