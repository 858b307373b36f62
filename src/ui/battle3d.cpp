/*
 * Paints a notice with one button that ends the battle; setup() just stores the record, and the
 * click emits an empty result.
 */
#include "ui/battle3d.h"

#include <QPainter>
#include <QPushButton>

namespace zz {

Battle3D::Battle3D(QWidget* parent) : QWidget(parent) {
    setObjectName("Battle");
    auto* b = new QPushButton("Leave the Field", this);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this] {
        // A second click finds done_ set and emits nothing.
        if (done_) return;
        done_ = true;
        Q_EMIT finished(Var::object());
    });
    leave_ = b;
}

void Battle3D::setup(const Var& b) {
    b_ = b;
}

void Battle3D::resizeEvent(QResizeEvent*) {
    // The size hint can grow the button past 260 by 44, so longer text still fits.
    const QSize s = leave_->sizeHint().expandedTo(QSize(260, 44));
    leave_->setGeometry((width() - s.width()) / 2, height() / 2 + 40, s.width(), s.height());
}

void Battle3D::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor("#1a1109"));
    p.setPen(QColor("#eadfc2"));
    QFont f = font();
    f.setPixelSize(26);
    p.setFont(f);
    p.drawText(rect().adjusted(0, 0, 0, -60), Qt::AlignCenter, "The real-time battle is not built yet.");
}

} // namespace zz
