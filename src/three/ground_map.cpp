/*
 * Paints soft-edged shapes into per-channel grids of floats and turns four of those grids into a
 * texture. Sizing comes first: until setup has run, the grids are empty, so stamps do nothing and
 * reads give 0. Each stamp finds the texels it may touch, works out a coverage for each texel
 * centre and passes it to put, which keeps the larger value. Stamps also raise a change flag, and
 * texture() rebuilds its bytes when that flag is set.
 */
#include "three/ground_map.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"

namespace zz {

// Erases all paint and rounds the area up to whole texels, so rect may end up larger than r: a
// width of 10.2 at texel 1 becomes 11. The 1e-9 stops rounding noise from adding a texel to an
// exact fit. A texel size of zero or less becomes 1.
GroundMap& GroundMap::setup(const QRectF& r, double texel_m) {
    texel = texel_m > 0 ? texel_m : 1.0;
    w = std::max(4, int(std::ceil(r.width() / texel - 1e-9)));
    h = std::max(4, int(std::ceil(r.height() / texel - 1e-9)));
    rect = QRectF(r.x(), r.y(), w * texel, h * texel);
    for (auto& c : ch)
        c.assign(size_t(w) * size_t(h), 0.0f);
    changed_ = true;
    return *this;
}

// f is coverage, cut off at 1, and v the full strength: f = 0.5 with v = 0.8 writes 0.4, unless
// the texel already holds more. The indices are not checked, so callers must clip them first.
void GroundMap::put(int chan, int i, int j, double f, double v) {
    if (f <= 0) return;
    float& t = ch[size_t(chan)][size_t(j * w + i)];
    const float nv = float(std::min(f, 1.0) * v);
    if (nv > t) t = nv;
}

namespace {

struct Span {
    int i0, i1, j0, j1;
    bool empty() const { return i0 > i1 || j0 > j1; }
};

} // namespace

// Declares s, the inclusive texel range under the given bounds clipped to the grid; it reads the
// map's own rect, texel, w and h. A shape wholly off the map gives an empty range.
#define ZZ_SPAN(x0, x1, z0, z1)                                                                              \
    Span s {                                                                                                 \
        std::max(0, int(std::floor(((x0)-rect.x()) / texel))),                                               \
            std::min(w - 1, int(std::floor(((x1)-rect.x()) / texel))),                                       \
            std::max(0, int(std::floor(((z0)-rect.y()) / texel))),                                           \
            std::min(h - 1, int(std::floor(((z1)-rect.y()) / texel)))                                        \
    }

void GroundMap::oval(int chan, QPointF c, double rx, double rz, double v, double soft) {
    if (chan < 0 || chan > 4 || w == 0 || rx <= 0 || rz <= 0) return;
    soft = std::max(soft, 0.001);
    changed_ = true;
    ZZ_SPAN(c.x() - rx, c.x() + rx, c.y() - rz, c.y() + rz);
    if (s.empty()) return;
    // The fade runs inward from the outline and is measured on the shorter radius. A circle of
    // radius 10.5 with soft 3 has k = 3.5, so at distance 9 the coverage is 0.5.
    const double k = std::min(rx, rz) / soft;
    for (int j = s.j0; j <= s.j1; ++j) {
        const double dz = (rect.y() + (j + 0.5) * texel - c.y()) / rz;
        for (int i = s.i0; i <= s.i1; ++i) {
            const double dx = (rect.x() + (i + 0.5) * texel - c.x()) / rx;
            put(chan, i, j, (1 - std::sqrt(dx * dx + dz * dz)) * k, v);
        }
    }
}

void GroundMap::box(int chan, const QRectF& r, double v, double soft) {
    if (chan < 0 || chan > 4 || w == 0) return;
    soft = std::max(soft, 0.001);
    changed_ = true;
    const double x0 = r.left(), x1 = r.left() + r.width(), z0 = r.top(), z1 = r.top() + r.height();
    ZZ_SPAN(x0, x1, z0, z1);
    if (s.empty()) return;
    for (int j = s.j0; j <= s.j1; ++j) {
        const double pz = rect.y() + (j + 0.5) * texel;
        for (int i = s.i0; i <= s.i1; ++i) {
            const double px = rect.x() + (i + 0.5) * texel;
            const double e = std::min({px - x0, x1 - px, pz - z0, z1 - pz});
            // The added half texel lets boxes thinner than a texel still leave a mark. At texel 1
            // and soft 1, a centre 0.5 inside the edge is already full.
            put(chan, i, j, (e + texel / 2) / soft, v);
        }
    }
}

void GroundMap::seg(int chan, QPointF p0, QPointF p1, double half_w, double v, double soft) {
    if (chan < 0 || chan > 4 || w == 0) return;
    soft = std::max(soft, 0.001);
    changed_ = true;
    ZZ_SPAN(std::min(p0.x(), p1.x()) - half_w, std::max(p0.x(), p1.x()) + half_w,
            std::min(p0.y(), p1.y()) - half_w, std::max(p0.y(), p1.y()) + half_w);
    if (s.empty()) return;
    const QPointF d = p1 - p0;
    // The floor avoids dividing by zero, so a segment of no length paints a disc; clamping t below
    // rounds the ends.
    const double len2 = std::max(d.x() * d.x() + d.y() * d.y(), 0.0001);
    for (int j = s.j0; j <= s.j1; ++j) {
        const double qz = rect.y() + (j + 0.5) * texel;
        for (int i = s.i0; i <= s.i1; ++i) {
            const double qx = rect.x() + (i + 0.5) * texel;
            const double t = std::clamp(((qx - p0.x()) * d.x() + (qz - p0.y()) * d.y()) / len2, 0.0, 1.0);
            const double ex = qx - (p0.x() + t * d.x()), ez = qz - (p0.y() + t * d.y());
            put(chan, i, j, (half_w - std::sqrt(ex * ex + ez * ez)) / soft, v);
        }
    }
}

#undef ZZ_SPAN

float GroundMap::at(int chan, QPointF p) const {
    if (chan < 0 || chan > 4 || w == 0) return 0;
    const double fi = std::floor((p.x() - rect.x()) / texel), fj = std::floor((p.y() - rect.y()) / texel);
    // Written as a negated test so that NaN also returns 0 before the casts to int.
    if (!(fi >= 0 && fi < w && fj >= 0 && fj < h)) return 0;
    return get(chan, int(fi), int(fj));
}

QVector4D GroundMap::shader_rect() const {
    return {float(rect.x()), float(rect.y()), float(1.0 / rect.width()), float(1.0 / rect.height())};
}

gl::TexPtr GroundMap::texture() {
    if (tex_ && !changed_) return tex_;
    if (!tex_ || tex_->w != w || tex_->h != h) {
        if (!tex_) tex_ = std::make_shared<gl::Texture>();
        tex_->w = w;
        tex_->h = h;
    }
    tex_->rgba.assign(size_t(w) * size_t(h) * 4, 0);
    // The untouched outer ring stays zero, so paint does not smear outward where sampling is held
    // at the edge.
    for (int j = 1; j < h - 1; ++j)
        for (int i = 1; i < w - 1; ++i) {
            const size_t k = size_t(j * w + i);
            for (int c = 0; c < 4; ++c)
                tex_->rgba[k * 4 + size_t(c)] =
                    std::uint8_t(std::clamp(int(ch[size_t(c)][k] * 255.0f), 0, 255));
        }
    tex_->mipmaps = false;
    tex_->repeat = false;
    tex_->linear_filter = true;
    tex_->touch();
    changed_ = false;
    return tex_;
}

} // namespace zz
