/*
 * Paints by calling a stored callback, skipped once a registered owner is gone; mouse events pass
 * through to what lies beneath.
 */
#include "ui/draw_layer.h"

#include <QPainter>

namespace zz {

DrawLayer::DrawLayer(DrawFn fn, QWidget* parent) : FullRect(parent), fn_(std::move(fn)) {
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void DrawLayer::paintEvent(QPaintEvent*) {
    if (!fn_ || (has_owner_ && !owner_)) return;
    QPainter p(this);
    fn_(p);
}

} // namespace zz
