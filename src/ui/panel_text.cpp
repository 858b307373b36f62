/*
 * Builds printf-style UTF-8 texts and capitalised names, and paints a portrait card from nothing
 * but the size, icon and colours passed in, with no state kept between calls.
 */
#include "ui/panel_text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include <QPainter>

#include "art/icons.h"

namespace zz {

QString fmt(const char* f, ...) {
    va_list a;
    va_start(a, f);
    va_list b;
    // The measuring pass uses up the first argument list, so the writing pass needs this copy.
    va_copy(b, a);
    const int n = std::vsnprintf(nullptr, 0, f, a);
    va_end(a);
    // One byte more for the closing zero. A failed measure is negative, counts as 0 and gives an
    // empty text.
    std::vector<char> buf(std::size_t(std::max(n, 0)) + 1);
    std::vsnprintf(buf.data(), buf.size(), f, b);
    va_end(b);
    return QString::fromUtf8(buf.data());
}

QString cap_first(const QString& s) {
    if (s.isEmpty()) return s;
    return s.left(1).toUpper() + s.mid(1);
}

void paint_portrait(QPainter& p, QSize s, const std::string& icon, QColor c1, QColor c2) {
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset makes the 1-pixel border cover whole pixels.
    const QRectF r(0.5, 0.5, s.width() - 1.0, s.height() - 1.0);
    p.fillRect(r, QColor::fromRgbF(0.83f, 0.77f, 0.62f, 0.9f));
    // A pennant band of the lord's colours along the bottom.
    const double band = s.height() * 0.22;
    p.fillRect(QRectF(r.left(), r.bottom() - band, r.width() / 2, band), c1);
    p.fillRect(QRectF(r.center().x(), r.bottom() - band, r.width() / 2, band), c2);
    const double m = s.width() * 0.12;
    Icons::draw(p, icon, QRectF(m, m * 0.6, s.width() - 2 * m, s.height() - 2 * m - band * 0.5));
    p.setPen(QPen(QColor::fromRgbF(0.3f, 0.2f, 0.1f, 0.8f), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

} // namespace zz
