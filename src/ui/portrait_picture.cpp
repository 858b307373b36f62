/*
 * Paints a picture whose masked parts take two given colours. recolor() rebuilds shown_ from
 * picture_ and mask_ whenever the colours are set, and painting only scales the result into the
 * widget. The source picture is not altered, so new colours do not pile up on the old ones.
 */
#include "ui/portrait_picture.h"

#include <algorithm>

#include <QPainter>

namespace zz {

// The mask is scaled to the picture's size because recolor() reads both at the same x and y; both
// are made 32-bit so that a row can be read as QRgb.
PortraitPicture::PortraitPicture(const QImage& picture, const QImage& mask, QColor c1, QColor c2,
                                 QWidget* parent)
    : QWidget(parent), picture_(picture.convertToFormat(QImage::Format_ARGB32)),
      mask_(mask.convertToFormat(QImage::Format_ARGB32).scaled(picture.size())), c1_(c1), c2_(c2) {
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    recolor();
}

void PortraitPicture::set_colors(QColor c1, QColor c2) {
    c1_ = c1;
    c2_ = c2;
    recolor();
    update();
}

void PortraitPicture::recolor() {
    shown_ = picture_;
    for (int y = 0; y < shown_.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(shown_.scanLine(y));
        const auto* mk = reinterpret_cast<const QRgb*>(mask_.constScanLine(y));
        for (int x = 0; x < shown_.width(); ++x) {
            const double a = qRed(mk[x]) / 255.0, b = qGreen(mk[x]) / 255.0;
            if (a <= 0 && b <= 0) continue;
            // What the two marks leave over of the original. With full red in the mask nothing is
            // left, and a pixel of brightness 0.5 under a first colour of red 200 gets 200 * 0.5 *
            // 1.35 = 135.
            const double keep = std::max(0.0, 1.0 - a - b);
            const double lum =
                (0.2126 * qRed(px[x]) + 0.7152 * qGreen(px[x]) + 0.0722 * qBlue(px[x])) / 255.0;
            auto mix = [&](int orig, int k1, int k2) {
                return std::clamp(int(orig * keep + (k1 * a + k2 * b) * lum * 1.35), 0, 255);
            };
            px[x] =
                qRgba(mix(qRed(px[x]), c1_.red(), c2_.red()), mix(qGreen(px[x]), c1_.green(), c2_.green()),
                      mix(qBlue(px[x]), c1_.blue(), c2_.blue()), qAlpha(px[x]));
        }
    }
}

void PortraitPicture::paintEvent(QPaintEvent*) {
    if (shown_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QSizeF s = QSizeF(shown_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), shown_);
}

} // namespace zz
