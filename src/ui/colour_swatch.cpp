#include "ui/colour_swatch.h"

#include <QPainter>

#include "ui/kit.h"
#include "ui/style_box.h"

namespace zz {

ColourSwatch::ColourSwatch(QColor c, int size, QWidget* parent)
    : QAbstractButton(parent), c_(c), size_(size) {
    setFixedSize(K::u(QSize(size, size)));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void ColourSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn to the size it was made at: a window laid out at a smaller scale keeps its swatches
    // whole after the interface's own scale is put back.
    const double k = width() / double(size_);
    p.scale(k, k);
    const bool hot = underMouse() || isDown();
    p.setPen(QPen(hot ? K::C_GOLD : QColor(40, 26, 12, 210), hot ? 3 : 1.5));
    p.setBrush(underMouse() ? lightened(c_, 0.15) : c_);
    p.drawEllipse(QRectF(2, 2, size_ - 4, size_ - 4));
}

void ColourSwatch::enterEvent(QEnterEvent* e) {
    update();
    QAbstractButton::enterEvent(e);
}

void ColourSwatch::leaveEvent(QEvent* e) {
    update();
    QAbstractButton::leaveEvent(e);
}

} // namespace zz
