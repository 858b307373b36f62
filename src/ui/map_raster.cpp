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
    segment(Target(dst), a, b, w, c);
}

MapRaster::Target::Target(QImage& img)
    : bits(reinterpret_cast<quint32*>(img.bits())), width(img.width()), height(img.height()),
      stride(int(img.bytesPerLine() / 4)) {}

void MapRaster::segment(const Target& dst, QPointF a, QPointF b, double w, QRgb c) {
    const float dx = float(b.x() - a.x()), dy = float(b.y() - a.y());
    const float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0) || w <= 0) return;
    const float ux = dx / len, uy = dy / len;
    // A pixel (centre p) is covered by min(1, reach - |across|) times min(1, 0.5 + its distance
    // inside the ends): across = (p - a) x u, along = (p - a) . u.
    const float reach = float(w) / 2 + 0.5f;
    const float ax = float(a.x()), ay = float(a.y());
    const float ymin = std::min(ay, float(b.y())) - reach, ymax = std::max(ay, float(b.y())) + reach;
    const int r0 = std::max(0, int(std::floor(ymin))), r1 = std::min(dst.height - 1, int(std::ceil(ymax)));
    const float xmin = std::min(ax, float(b.x())) - reach, xmax = std::max(ax, float(b.x())) + reach;
    const int c0 = std::max(0, int(std::floor(xmin))), c1 = std::min(dst.width - 1, int(std::ceil(xmax)));
    if (r0 > r1 || c0 > c1) return;
    for (int y = r0; y <= r1; ++y) {
        const float py = float(y) + 0.5f - ay;
        // The row's x range where both can be positive: four linear bounds in x.
        float lo = float(c0), hi = float(c1) + 1.0f;
        const auto bound = [&](float slope, float at0, float min_v, float max_v) {
            if (std::abs(slope) < 1e-6f) {
                if (at0 < min_v || at0 > max_v) hi = lo - 1;
                return;
            }
            float e0 = (min_v - at0) / slope, e1 = (max_v - at0) / slope;
            if (e0 > e1) std::swap(e0, e1);
            lo = std::max(lo, e0 + ax - 0.5f);
            hi = std::min(hi, e1 + ax + 0.5f);
        };
        bound(ux, py * uy, -0.5f, len + 0.5f);
        bound(uy, -py * ux, -reach, reach);
        if (hi <= lo) continue;
        const int x0 = std::max(c0, int(std::floor(lo))), x1 = std::min(c1, int(std::ceil(hi)));
        quint32* row = dst.bits + std::ptrdiff_t(y) * dst.stride;
        const float px0 = float(x0) + 0.5f - ax;
        float along = px0 * ux + py * uy, across = px0 * uy - py * ux;
        for (int x = x0; x <= x1; ++x, along += ux, across += uy) {
            const float cw = std::min(1.0f, reach - std::abs(across));
            const float cl = std::min(1.0f, std::min(along + 0.5f, len + 0.5f - along));
            if (cw <= 0 || cl <= 0) continue;
            over(row[x], byte_mul(c, quint32(cw * cl * 255.0f + 0.5f)));
        }
    }
}

} // namespace zz
