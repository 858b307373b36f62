#include "ui/map_raster.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace zz {

namespace {

// x's four channels times a / 255 (a in 0..255), rounded.
inline quint32 byte_mul(quint32 x, quint32 a) {
    quint32 t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u);
    x &= 0xff00ff00u;
    return x | t;
}

inline void over(quint32& d, quint32 s) {
    const quint32 sa = s >> 24;
    if (sa == 255)
        d = s;
    else if (s)
        d = s + byte_mul(d, 255 - sa);
}

} // namespace

QImage* MapRaster::direct(QPainter& p) {
    auto* img = dynamic_cast<QImage*>(p.device());
    if (!img || img->format() != QImage::Format_ARGB32_Premultiplied || img->devicePixelRatio() != 1.0)
        return nullptr;
    if (!p.transform().isIdentity() || p.hasClipping() || p.opacity() < 1.0 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return img;
}

void MapRaster::blend(QImage& dst, QPoint tl, const QImage& src) {
    const int x0 = std::max(0, tl.x()), y0 = std::max(0, tl.y());
    const int x1 = std::min(dst.width(), tl.x() + src.width()),
              y1 = std::min(dst.height(), tl.y() + src.height());
    if (x0 >= x1 || y0 >= y1) return;
    for (int y = y0; y < y1; ++y) {
        auto* d = reinterpret_cast<quint32*>(dst.scanLine(y)) + x0;
        const auto* s = reinterpret_cast<const quint32*>(src.constScanLine(y - tl.y())) + (x0 - tl.x());
        for (int x = x0; x < x1; ++x)
            over(*d++, *s++);
    }
}

void MapRaster::segment(QImage& dst, QPointF a, QPointF b, double w, QRgb c) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len = std::hypot(dx, dy);
    if (len <= 0 || w <= 0) return;
    const double ux = dx / len, uy = dy / len;
    const double h = w / 2;
    // A pixel (centre p) is covered by min(1, h + 0.5 - |across|) times min(1, 0.5 + distance
    // inside the ends): across = (p - a) x u, along = (p - a) . u.
    const double reach = h + 0.5;
    const double ymin = std::min(a.y(), b.y()) - reach, ymax = std::max(a.y(), b.y()) + reach;
    const int r0 = std::max(0, int(std::floor(ymin))), r1 = std::min(dst.height() - 1, int(std::ceil(ymax)));
    const double xmin = std::min(a.x(), b.x()) - reach, xmax = std::max(a.x(), b.x()) + reach;
    const int c0 = std::max(0, int(std::floor(xmin))), c1 = std::min(dst.width() - 1, int(std::ceil(xmax)));
    if (r0 > r1 || c0 > c1) return;
    for (int y = r0; y <= r1; ++y) {
        const double py = y + 0.5 - a.y();
        // The row's x range where both conditions can hold: solve the four linear bounds in x.
        double lo = c0, hi = c1 + 1.0;
        const auto bound = [&](double slope, double at0, double min_v, double max_v) {
            // min_v <= slope * px + at0 <= max_v, px = x + 0.5 - a.x
            if (std::abs(slope) < 1e-9) {
                if (at0 < min_v || at0 > max_v) hi = lo - 1;
                return;
            }
            double e0 = (min_v - at0) / slope, e1 = (max_v - at0) / slope;
            if (e0 > e1) std::swap(e0, e1);
            lo = std::max(lo, e0 + a.x() - 0.5);
            hi = std::min(hi, e1 + a.x() - 0.5 + 1.0);
        };
        bound(ux, py * uy, -0.5, len + 0.5); // along
        bound(uy, -py * ux, -reach, reach);  // across = px * uy - py * ux
        if (hi <= lo) continue;
        const int x0 = std::max(c0, int(std::floor(lo))), x1 = std::min(c1, int(std::ceil(hi)));
        auto* row = reinterpret_cast<quint32*>(dst.scanLine(y));
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5 - a.x();
            const double along = px * ux + py * uy, across = std::abs(px * uy - py * ux);
            const double cov_w = std::min(1.0, reach - across);
            const double cov_l = std::min({1.0, along + 0.5, len + 0.5 - along});
            if (cov_w <= 0 || cov_l <= 0) continue;
            const auto k = quint32(cov_w * cov_l * 255.0 + 0.5);
            over(row[x], byte_mul(c, k));
        }
    }
}

} // namespace zz
