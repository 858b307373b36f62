/*
 * Paints by handing a QPainter and a size to a stored callback; while the repaint timer exists the
 * control counts as animated and asks for a repaint about every 16 ms.
 */
#include "ui/custom_draw.h"

#include <cmath>

#include <QPainter>
#include <QTimer>

namespace zz {

CustomDraw::CustomDraw(DrawFn fn, QSize sz, bool anim, QWidget* parent)
    : QWidget(parent), fn_(std::move(fn)) {
    if (sz.isValid() && !sz.isEmpty()) setMinimumSize(sz);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    set_animate(anim);
}

void CustomDraw::set_fn(DrawFn fn) {
    fn_ = std::move(fn);
    update();
}

void CustomDraw::set_animate(bool on) {
    if (on == animate()) return;
    if (on) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        timer_->start(16);
    } else {
        delete timer_;
        timer_ = nullptr;
    }
}

void CustomDraw::paintEvent(QPaintEvent*) {
    if (!fn_ || (has_owner_ && !owner_)) return;
    QPainter p(this);
    if (units > 0 && std::abs(units - 1.0) > 1e-9) {
        p.scale(units, units);
        // With units at 2, a 200 x 100 pixel control passes 100 x 50, and the scaled painter
        // stretches the drawing back over it.
        fn_(p, QSize(int(std::lround(width() / units)), int(std::lround(height() / units))));
        return;
    }
    fn_(p, size());
}

} // namespace zz
