#include "ui/map_raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <QPainter>
#include <QThread>
#include <QThreadPool>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZZ_AVX2_BLEND 1
#endif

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

#if defined(__SSE2__)
// byte_mul of four pixels at once, each by its own factor (given in both 16-bit halves of its
// lane): the same rounding as byte_mul, lane by lane.
inline __m128i byte_mul4(__m128i x, __m128i a) {
    const __m128i mask = _mm_set1_epi32(0x00ff00ff), half = _mm_set1_epi16(0x80);
    __m128i rb = _mm_mullo_epi16(_mm_and_si128(x, mask), a);
    __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(x, 8), a);
    rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
    ag = _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half);
    return _mm_or_si128(rb, _mm_andnot_si128(mask, ag));
}
#endif

// Source-over of n pixels of s onto d.
inline void over_row_sse2(quint32* d, const quint32* s, int n) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
    for (; x + 4 <= n; x += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(src, zero)) == 0xffff) continue;
        const __m128i a = _mm_srli_epi32(src, 24);
        __m128i* dp = reinterpret_cast<__m128i*>(d + x);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, full)) == 0xffff) {
            _mm_storeu_si128(dp, src);
            continue;
        }
        __m128i inv = _mm_sub_epi32(full, a);
        inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
        _mm_storeu_si128(dp, _mm_add_epi32(src, byte_mul4(_mm_loadu_si128(dp), inv)));
    }
#endif
    for (; x < n; ++x)
        over(d[x], s[x]);
}

#if defined(ZZ_AVX2_BLEND)
// The same eight pixels at a time, on processors that have AVX2 (the rest as above).
__attribute__((target("avx2"))) void over_row_avx2(quint32* d, const quint32* s, int n) {
    int x = 0;
    const __m256i full = _mm256_set1_epi32(255), mask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    for (; x + 8 <= n; x += 8) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        if (_mm256_testz_si256(src, src)) continue;
        const __m256i a = _mm256_srli_epi32(src, 24);
        auto* dp = reinterpret_cast<__m256i*>(d + x);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, full)) == -1) {
            _mm256_storeu_si256(dp, src);
            continue;
        }
        __m256i inv = _mm256_sub_epi32(full, a);
        inv = _mm256_or_si256(inv, _mm256_slli_epi32(inv, 16));
        const __m256i dst = _mm256_loadu_si256(dp);
        __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(dst, mask), inv);
        __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(dst, 8), inv);
        rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half), 8);
        ag = _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half);
        _mm256_storeu_si256(dp, _mm256_add_epi32(src, _mm256_or_si256(rb, _mm256_andnot_si256(mask, ag))));
    }
    over_row_sse2(d + x, s + x, n - x);
}

const bool has_avx2 = [] {
    __builtin_cpu_init(); // may run before the library's own start-up code
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// s laid under n pixels of d: d + s (1 - d's alpha); an opaque pixel of d stays as it is.
inline void under_row_plain(quint32* d, const quint32* s, int n) {
    for (int x = 0; x < n; ++x) {
        const quint32 da = d[x] >> 24;
        if (da != 255 && s[x]) d[x] += byte_mul(s[x], 255 - da);
    }
}

#if defined(ZZ_AVX2_BLEND)
__attribute__((target("avx2"))) void under_row_avx2(quint32* d, const quint32* s, int n) {
    int x = 0;
    const __m256i full = _mm256_set1_epi32(255), mask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    for (; x + 8 <= n; x += 8) {
        auto* dp = reinterpret_cast<__m256i*>(d + x);
        const __m256i dst = _mm256_loadu_si256(dp);
        const __m256i a = _mm256_srli_epi32(dst, 24);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, full)) == -1) continue;
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        if (_mm256_testz_si256(src, src)) continue;
        __m256i inv = _mm256_sub_epi32(full, a);
        inv = _mm256_or_si256(inv, _mm256_slli_epi32(inv, 16));
        __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(src, mask), inv);
        __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(src, 8), inv);
        rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half), 8);
        ag = _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half);
        _mm256_storeu_si256(dp, _mm256_add_epi32(dst, _mm256_or_si256(rb, _mm256_andnot_si256(mask, ag))));
    }
    under_row_plain(d + x, s + x, n - x);
}
#endif

inline void under_row(quint32* d, const quint32* s, int n) {
#if defined(ZZ_AVX2_BLEND)
    if (has_avx2) {
        under_row_avx2(d, s, n);
        return;
    }
#endif
    under_row_plain(d, s, n);
}

inline void over_row(quint32* d, const quint32* s, int n) {
#if defined(ZZ_AVX2_BLEND)
    if (has_avx2) {
        over_row_avx2(d, s, n);
        return;
    }
#endif
    over_row_sse2(d, s, n);
}

// A picture's pixels as blend_rows reads them.
using Pic = MapRaster::Pixels;

Pic pic_of(const QImage& img) {
    return MapRaster::pixels(img);
}

void blend_rows(const MapRaster::Target& dst, QPoint tl, const Pic& src, int row_lo, int row_hi,
                bool under = false) {
    const int x0 = std::max(0, tl.x()), y0 = std::max(row_lo, tl.y());
    const int x1 = std::min(dst.width, tl.x() + src.w), y1 = std::min(row_hi + 1, tl.y() + src.h);
    if (x0 >= x1 || y0 >= y1) return;
    for (int y = y0; y < y1; ++y) {
        auto* d = dst.bits + std::ptrdiff_t(y) * dst.stride + x0;
        const auto* s = src.bits + std::ptrdiff_t(y - tl.y()) * src.stride + (x0 - tl.x());
        if (under)
            under_row(d, s, x1 - x0);
        else
            over_row(d, s, x1 - x0);
    }
}

using MapRaster::Line;

Line make_line(const MapRaster::Target& dst, QPointF a, QPointF b, double w, QRgb c, double s0, double s1) {
    Line l;
    const float dx = float(b.x() - a.x()), dy = float(b.y() - a.y());
    const float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0) || !(w > 0) || !(s1 > s0)) return l;
    l.ax = float(a.x());
    l.ay = float(a.y());
    l.ux = dx / len;
    l.uy = dy / len;
    l.inv_ux = std::abs(l.ux) < 1e-6f ? 0.0f : 1.0f / l.ux;
    l.inv_uy = std::abs(l.uy) < 1e-6f ? 0.0f : 1.0f / l.uy;
    l.s0 = float(s0);
    l.s1 = float(s1);
    l.reach = float(w) / 2 + 0.5f;
    l.c = c;
    const float y0 = l.ay + l.uy * l.s0, y1 = l.ay + l.uy * l.s1;
    l.r0 = std::max(0, int(std::floor(std::min(y0, y1) - l.reach)));
    l.r1 = std::min(dst.height - 1, int(std::ceil(std::max(y0, y1) + l.reach)));
    return l;
}

// With a gap of a pixel or more between dashes, each pixel lies by one dash at most: the one
// that begins at along - m, m = (along + phase) mod period (or the next one, past the gap's
// middle). A row is then swept whole, the dash's part found pixel by pixel.
bool swept(const Line& l) {
    return l.period <= 0 || l.period - l.on >= 1.0f;
}

// The part of a pixel `along` from a by the dash it lies by, as cut to [s0, s1] (none when the
// cut leaves nothing of it).
inline float dash_part(const Line& l, float along) {
    const float v = along + l.phase;
    const float m = v - l.period * float(int(v * (1.0f / l.period)));
    const float start = along - m + (m > (l.on + l.period) / 2 ? l.period : 0.0f);
    if (!(start + l.on > l.s0 && start < l.s1)) return 0.0f;
    return std::max(std::min(m + 0.5f, l.on + 0.5f - m), m - (l.period - 0.5f));
}

// One pixel of a line with its centre `along` and `across` from a, the part along lying in
// [lo_v, hi_v], and by a dash when `pattern`.
inline void line_pixel(quint32& px, const Line& l, float along, float across, float lo_v, float hi_v,
                       bool pattern) {
    const float cw = std::min(1.0f, l.reach - std::abs(across));
    float cl = std::min(1.0f, std::min(along - lo_v, hi_v - along));
    if (pattern) cl = std::min(cl, dash_part(l, along));
    if (cw > 0 && cl > 0) over(px, byte_mul(l.c, quint32(cw * cl * 255.0f + 0.5f)));
}

// The pixels of row y a line may cover: [x0, x1], along and across at x0's centre. False when none.
struct RowSpan {
    int x0, x1;
    float along0, across0;
};
// The span ends of every row, found once per line: each bound is linear in the row's centre py,
// so a row's ends cost two multiply-adds each. Where a direction is (nearly) flat, the line covers
// a row either wholly or not at all.
class RowSpans {
public:
    RowSpans(const MapRaster::Target& dst, const Line& l)
        : ux_(l.ux), uy_(l.uy), ax_(l.ax), ay_(l.ay), w_(float(dst.width)), last_(dst.width - 1) {
        const float lo_v = l.s0 - 0.5f, hi_v = l.s1 + 0.5f;
        // (min_v - at0) inv + ax -/+ 0.5 with at0 = py k: c + py (-k inv), the two ends swapped
        // when inv < 0.
        const auto bound = [&](float u, float inv, float k, float min_v, float max_v, Bound& b) {
            if (std::abs(u) < 1e-6f) {
                b = {0.0f, 0.0f, 0.0f, k, min_v, max_v, true};
                return;
            }
            if (inv < 0) std::swap(min_v, max_v);
            b = {min_v * inv + ax_ - 0.5f, max_v * inv + ax_ + 0.5f, -k * inv, k, min_v, max_v, false};
        };
        bound(l.ux, l.inv_ux, l.uy, lo_v, hi_v, along_);
        bound(l.uy, l.inv_uy, -l.ux, -l.reach, l.reach, across_);
    }

    bool at(int y, RowSpan& r) const {
        const float py = float(y) + 0.5f - ay_;
        float lo = 0.0f, hi = w_;
        if (!along_.clip(py, lo, hi) || !across_.clip(py, lo, hi) || hi <= lo) return false;
        // lo >= 0 and hi > lo: truncation serves for floor, and one past it for ceil.
        r.x0 = int(lo);
        r.x1 = std::min(last_, int(hi) + 1);
        const float px0 = float(r.x0) + 0.5f - ax_;
        r.along0 = px0 * ux_ + py * uy_;
        r.across0 = px0 * uy_ - py * ux_;
        return true;
    }

private:
    struct Bound {
        float lo_c, hi_c, slope, k, min_v, max_v;
        bool flat;
        bool clip(float py, float& lo, float& hi) const {
            if (flat) {
                const float at0 = py * k;
                return !(at0 < std::min(min_v, max_v) || at0 > std::max(min_v, max_v));
            }
            lo = std::max(lo, lo_c + py * slope);
            hi = std::min(hi, hi_c + py * slope);
            return true;
        }
    };
    float ux_, uy_, ax_, ay_, w_;
    int last_;
    Bound along_{}, across_{};
};

#if defined(ZZ_AVX2_BLEND)
__attribute__((target("avx2"))) inline __m256i byte_mul8(__m256i x, __m256i a) {
    const __m256i mask = _mm256_set1_epi32(0x00ff00ff), half = _mm256_set1_epi16(0x80);
    __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(x, mask), a);
    __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(x, 8), a);
    rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half), 8);
    ag = _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half);
    return _mm256_or_si256(rb, _mm256_andnot_si256(mask, ag));
}

// The rows [r0, r1] of a whole or swept line, eight pixels at a time (as line_rows draws them).
__attribute__((target("avx2"))) void sweep_rows_avx2(const MapRaster::Target& dst, const Line& line, int r0,
                                                     int r1) {
    // A copy, so that the stores into the rows cannot alias the line and it stays in registers.
    const Line l = line;
    const bool pattern = l.period > 0;
    const float lo_v = l.s0 - 0.5f, hi_v = l.s1 + 0.5f;
    const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7), one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps(), half = _mm256_set1_ps(0.5f), k255 = _mm256_set1_ps(255.0f);
    const __m256 vux = _mm256_set1_ps(l.ux), vuy = _mm256_set1_ps(l.uy), vreach = _mm256_set1_ps(l.reach);
    const __m256 abs_mask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 vlo = _mm256_set1_ps(lo_v), vhi = _mm256_set1_ps(hi_v);
    const __m256 vphase = _mm256_set1_ps(l.phase), vperiod = _mm256_set1_ps(pattern ? l.period : 1.0f);
    const __m256 vinv_period = _mm256_set1_ps(pattern ? 1.0f / l.period : 1.0f);
    const __m256 von_hi = _mm256_set1_ps(l.on + 0.5f), vnext_lo = _mm256_set1_ps(l.period - 0.5f);
    const __m256 vgap_mid = _mm256_set1_ps((l.on + l.period) / 2), von = _mm256_set1_ps(l.on);
    const __m256 vs0 = _mm256_set1_ps(l.s0), vs1 = _mm256_set1_ps(l.s1);
    const __m256i colour = _mm256_set1_epi32(int(l.c)), full = _mm256_set1_epi32(255);
    quint32* const bits = dst.bits;
    const std::ptrdiff_t stride = dst.stride;
    const int width = dst.width;
    const RowSpans spans(dst, l);
    const auto draw_row = [&](int y) __attribute__((always_inline, target("avx2"))) {
        RowSpan r;
        if (!spans.at(y, r)) return;
        quint32* row = bits + std::ptrdiff_t(y) * stride;
        const __m256 along0 = _mm256_set1_ps(r.along0), across0 = _mm256_set1_ps(r.across0);
        int x = r.x0;
        // The last eight may run past the span (never past the row), where nothing is covered.
        for (; x <= r.x1 && x + 8 <= width; x += 8) {
            const __m256 i = _mm256_add_ps(_mm256_set1_ps(float(x - r.x0)), lanes);
            const __m256 along = _mm256_add_ps(along0, _mm256_mul_ps(i, vux));
            const __m256 across = _mm256_add_ps(across0, _mm256_mul_ps(i, vuy));
            const __m256 cw = _mm256_min_ps(one, _mm256_sub_ps(vreach, _mm256_and_ps(across, abs_mask)));
            __m256 cl =
                _mm256_min_ps(one, _mm256_min_ps(_mm256_sub_ps(along, vlo), _mm256_sub_ps(vhi, along)));
            if (pattern) {
                const __m256 v = _mm256_add_ps(along, vphase);
                const __m256 m = _mm256_sub_ps(
                    v, _mm256_mul_ps(vperiod,
                                     _mm256_cvtepi32_ps(_mm256_cvttps_epi32(_mm256_mul_ps(v, vinv_period)))));
                const __m256 start = _mm256_add_ps(
                    _mm256_sub_ps(along, m), _mm256_and_ps(_mm256_cmp_ps(m, vgap_mid, _CMP_GT_OQ), vperiod));
                const __m256 kept = _mm256_and_ps(_mm256_cmp_ps(_mm256_add_ps(start, von), vs0, _CMP_GT_OQ),
                                                  _mm256_cmp_ps(start, vs1, _CMP_LT_OQ));
                const __m256 part =
                    _mm256_max_ps(_mm256_min_ps(_mm256_add_ps(m, half), _mm256_sub_ps(von_hi, m)),
                                  _mm256_sub_ps(m, vnext_lo));
                cl = _mm256_and_ps(kept, _mm256_min_ps(cl, part));
            }
            const __m256 cov = _mm256_mul_ps(_mm256_max_ps(zero, cw), _mm256_max_ps(zero, cl));
            __m256i a = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(cov, k255), half));
            if (_mm256_testz_si256(a, a)) continue;
            a = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
            const __m256i src = byte_mul8(colour, a);
            __m256i inv = _mm256_sub_epi32(full, _mm256_srli_epi32(src, 24));
            inv = _mm256_or_si256(inv, _mm256_slli_epi32(inv, 16));
            auto* dp = reinterpret_cast<__m256i*>(row + x);
            _mm256_storeu_si256(dp, _mm256_add_epi32(src, byte_mul8(_mm256_loadu_si256(dp), inv)));
        }
        for (; x <= r.x1; ++x) {
            const float i = float(x - r.x0);
            line_pixel(row[x], l, r.along0 + i * l.ux, r.across0 + i * l.uy, lo_v, hi_v, pattern);
        }
    };
    const float aux = std::abs(l.ux), auy = std::abs(l.uy);
    // A row of a shallow line spans more than a gap along: every row is swept.
    if (!pattern || auy < 0.25f) {
        for (int y = r0; y <= r1; ++y)
            draw_row(y);
        return;
    }
    // Otherwise only the rows some dash may cover: a pixel centre lies at
    // ay + along uy - across ux, with along within half a pixel of a dash's cut part and
    // |across| <= reach. The dashes that may reach rows [r0, r1] come first.
    const float slack = l.reach * aux, inv_uy = 1.0f / l.uy;
    float a0 = (float(r0) + 0.5f - l.ay - slack) * inv_uy, a1 = (float(r1) + 0.5f - l.ay + slack) * inv_uy;
    if (a0 > a1) std::swap(a0, a1);
    const int k0 = int(std::floor((std::max(a0, l.s0) + l.phase - l.on - 1.0f) / l.period));
    const int k1 = int(std::floor((std::min(a1, l.s1) + l.phase + 1.0f) / l.period));
    // Taken in the order their rows go down, each row drawn once where two dashes' rows meet.
    const bool down = l.uy > 0;
    int next = r0;
    for (int i = 0; i <= k1 - k0; ++i) {
        const float start = float(down ? k0 + i : k1 - i) * l.period - l.phase;
        const float lo = std::max(start, l.s0), hi = std::min(start + l.on, l.s1);
        if (hi <= lo) continue;
        const float ya = l.ay + (lo - 0.5f) * l.uy, yb = l.ay + (hi + 0.5f) * l.uy;
        const float y_lo = std::min(ya, yb) - slack, y_hi = std::max(ya, yb) + slack;
        // Row y's centre is y + 0.5; a hundredth of a pixel spare for rounding.
        const int ra = std::max(next, int(std::floor(y_lo - 0.51f)));
        const int rb = std::min(r1, int(std::ceil(y_hi - 0.49f)));
        for (int y = ra; y <= rb; ++y)
            draw_row(y);
        next = std::max(next, rb + 1);
    }
}
#endif

// Draws the rows [row_lo, row_hi] of a line. A pixel (centre p) is covered by
// min(1, reach - |across|) times min(1, 0.5 + its distance inside the drawn part's ends): across = (p - a) x
// u, along = (p - a) . u. A dashed line is drawn dash by dash along each row: a pixel's part is
// that of the dash it lies by, as cut to [s0, s1]; the gaps are skipped.
void line_rows(const MapRaster::Target& dst, const Line& l, int row_lo, int row_hi) {
    const int r0 = std::max(l.r0, row_lo), r1 = std::min(l.r1, row_hi);
    if (r0 > r1) return;
#if defined(ZZ_AVX2_BLEND)
    if (has_avx2 && swept(l)) {
        sweep_rows_avx2(dst, l, r0, r1);
        return;
    }
#endif
    const float ux = l.ux, uy = l.uy, ax = l.ax, ay = l.ay, reach = l.reach;
    const float lo_along = l.s0 - 0.5f, hi_along = l.s1 + 0.5f;
    // The x range of a row where both can be positive lies between four lines in y.
    const bool flat_x = std::abs(ux) < 1e-6f, flat_y = std::abs(uy) < 1e-6f;
    const float inv_x = flat_x ? 0.0f : 1.0f / ux, inv_y = flat_y ? 0.0f : 1.0f / uy;
#if defined(__SSE2__)
    const __m128 lanes = _mm_setr_ps(0, 1, 2, 3), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 vux = _mm_set1_ps(ux), vuy = _mm_set1_ps(uy), half = _mm_set1_ps(0.5f);
    const __m128 vreach = _mm_set1_ps(reach);
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128i colour = _mm_set1_epi32(int(l.c)), full = _mm_set1_epi32(255);
#endif
    const bool dashed = l.period > 0, sweep = dashed && swept(l);
    const float inv_period = dashed ? 1.0f / l.period : 0.0f;
    const float on_hi = l.on + 0.5f, next_lo = l.period - 0.5f, gap_mid = (l.on + l.period) / 2;
    // Pixels xs..xe of a row whose first drawn pixel x0 has the given along and across, the part
    // along lying in [lo_v, hi_v] (grown by half a pixel), and by a dash when `pattern`.
    const auto span = [&](quint32* row, int x0, int xs, int xe, float along0, float across0, float lo_v,
                          float hi_v, bool pattern) {
        int x = xs;
#if defined(__SSE2__)
        const __m128 vlo = _mm_set1_ps(lo_v), vhi = _mm_set1_ps(hi_v);
        const __m128 vphase = _mm_set1_ps(l.phase), vperiod = _mm_set1_ps(l.period);
        const __m128 vinv_period = _mm_set1_ps(inv_period), von_hi = _mm_set1_ps(on_hi);
        const __m128 vnext_lo = _mm_set1_ps(next_lo), vgap_mid = _mm_set1_ps(gap_mid);
        const __m128 von = _mm_set1_ps(l.on), vs0 = _mm_set1_ps(l.s0), vs1 = _mm_set1_ps(l.s1);
        // Four pixels at a time; the last four may run past the span (never past the row), where
        // nothing is covered and the pixels stay as they are.
        for (; x <= xe && x + 4 <= dst.width; x += 4) {
            const __m128 i = _mm_add_ps(_mm_set1_ps(float(x - x0)), lanes);
            const __m128 along = _mm_add_ps(_mm_set1_ps(along0), _mm_mul_ps(i, vux));
            const __m128 across = _mm_add_ps(_mm_set1_ps(across0), _mm_mul_ps(i, vuy));
            const __m128 cw = _mm_min_ps(one, _mm_sub_ps(vreach, _mm_and_ps(across, abs_mask)));
            __m128 cl = _mm_min_ps(one, _mm_min_ps(_mm_sub_ps(along, vlo), _mm_sub_ps(vhi, along)));
            if (pattern) {
                const __m128 v = _mm_add_ps(along, vphase);
                const __m128 m = _mm_sub_ps(
                    v, _mm_mul_ps(vperiod, _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(v, vinv_period)))));
                const __m128 start =
                    _mm_add_ps(_mm_sub_ps(along, m), _mm_and_ps(_mm_cmpgt_ps(m, vgap_mid), vperiod));
                const __m128 kept =
                    _mm_and_ps(_mm_cmpgt_ps(_mm_add_ps(start, von), vs0), _mm_cmplt_ps(start, vs1));
                const __m128 part = _mm_max_ps(_mm_min_ps(_mm_add_ps(m, half), _mm_sub_ps(von_hi, m)),
                                               _mm_sub_ps(m, vnext_lo));
                cl = _mm_and_ps(kept, _mm_min_ps(cl, part));
            }
            const __m128 cov = _mm_mul_ps(_mm_max_ps(zero, cw), _mm_max_ps(zero, cl));
            __m128i a = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(cov, k255), half));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xffff) continue;
            a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
            const __m128i src = byte_mul4(colour, a);
            __m128i inv = _mm_sub_epi32(full, _mm_srli_epi32(src, 24));
            inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
            auto* dp = reinterpret_cast<__m128i*>(row + x);
            _mm_storeu_si128(dp, _mm_add_epi32(src, byte_mul4(_mm_loadu_si128(dp), inv)));
        }
#endif
        for (; x <= xe; ++x) {
            const float i = float(x - x0);
            line_pixel(row[x], l, along0 + i * ux, across0 + i * uy, lo_v, hi_v, pattern);
        }
    };
    for (int y = r0; y <= r1; ++y) {
        const float py = float(y) + 0.5f - ay;
        float lo = 0.0f, hi = float(dst.width);
        const auto bound = [&](bool flat, float inv, float at0, float min_v, float max_v) {
            if (flat) {
                if (at0 < min_v || at0 > max_v) hi = lo - 1;
                return;
            }
            float e0 = (min_v - at0) * inv, e1 = (max_v - at0) * inv;
            if (e0 > e1) std::swap(e0, e1);
            lo = std::max(lo, e0 + ax - 0.5f);
            hi = std::min(hi, e1 + ax + 0.5f);
        };
        bound(flat_x, inv_x, py * uy, lo_along, hi_along);
        bound(flat_y, inv_y, -py * ux, -reach, reach);
        if (hi <= lo) continue;
        const int x0 = std::max(0, int(std::floor(lo))), x1 = std::min(dst.width - 1, int(std::ceil(hi)));
        quint32* row = dst.bits + std::ptrdiff_t(y) * dst.stride;
        const float px0 = float(x0) + 0.5f - ax;
        const float along0 = px0 * ux + py * uy, across0 = px0 * uy - py * ux;
        if (!dashed || sweep) {
            span(row, x0, x0, x1, along0, across0, lo_along, hi_along, sweep);
            continue;
        }
        // The dashes this row's pixels lie by: dash k begins k period - phase along.
        const float along1 = along0 + float(x1 - x0) * ux;
        const float amin = std::min(along0, along1), amax = std::max(along0, along1);
        // (A truncation serves for the floor: below zero it is the first dash either way.)
        for (int k = std::max(0, int((amin + l.phase - l.on - 0.5f) * inv_period));; ++k) {
            const float start = float(k) * l.period - l.phase;
            if (start - 0.5f > amax) break;
            const float dlo = std::max(start, l.s0) - 0.5f, dhi = std::min(start + l.on, l.s1) + 0.5f;
            if (dhi - dlo <= 1.0f) continue;
            int xs = x0, xe = x1;
            if (!flat_x) {
                float e0 = (dlo - along0) * inv_x, e1 = (dhi - along0) * inv_x;
                if (e0 > e1) std::swap(e0, e1);
                // Cut to the row first, so that truncations serve for floor and (one wider) ceil.
                e0 = std::max(e0, -1.0f);
                e1 = std::min(e1, float(x1 - x0));
                if (e1 < e0) continue;
                xs = std::max(x0, x0 + int(e0 + 1.0f) - 1);
                xe = std::min(x1, x0 + int(e1 + 1.0f));
            }
            if (xs <= xe) span(row, x0, xs, xe, along0, across0, dlo, dhi, false);
        }
    }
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

MapRaster::Pixels MapRaster::pixels(const QImage& img) {
    if (img.isNull()) return {};
    return {reinterpret_cast<const quint32*>(img.constBits()), img.width(), img.height(),
            int(img.bytesPerLine() / 4)};
}

void MapRaster::blend(QImage& dst, QPoint tl, const QImage& src) {
    if (src.isNull()) return;
    blend_rows(Target(dst), tl, pic_of(src), 0, dst.height() - 1);
}

void MapRaster::segment(QImage& dst, QPointF a, QPointF b, double w, QRgb c) {
    segment(Target(dst), a, b, w, c);
}

MapRaster::Target::Target(QImage& img)
    : bits(reinterpret_cast<quint32*>(img.bits())), width(img.width()), height(img.height()),
      stride(int(img.bytesPerLine() / 4)) {}

void MapRaster::segment(const Target& dst, QPointF a, QPointF b, double w, QRgb c) {
    const Line l = make_line(dst, a, b, w, c, 0.0, QLineF(a, b).length());
    line_rows(dst, l, 0, dst.height - 1);
}

namespace {

Line make_dashes(const MapRaster::Target& dst, QPointF a, QPointF b, double w, QRgb c,
                 const MapRaster::Dashes& d) {
    if (!(d.period > 0) || !(d.on > 0)) return {};
    Line l = make_line(dst, a, b, w, c, d.s0, d.s1);
    l.on = float(d.on);
    l.period = float(d.period);
    l.phase = float(d.phase);
    return l;
}

} // namespace

void MapRaster::dashes(const Target& dst, QPointF a, QPointF b, double w, QRgb c, const Dashes& d) {
    line_rows(dst, make_dashes(dst, a, b, w, c, d), 0, dst.height - 1);
}

MapRaster::Batch::Batch() = default;

MapRaster::Batch::~Batch() {
    wait();
}

void MapRaster::Batch::begin(QImage* img, bool clear) {
    flush();
    img_ = img;
    clear_ = clear;
}

void MapRaster::Batch::blit(QPoint tl, const QImage& src) {
    if (img_ && !src.isNull()) blit(tl, pic_of(src));
}

void MapRaster::Batch::blit(QPoint tl, const Pixels& pic) {
    if (!img_ || !pic.bits) return;
    const int y0 = std::max(0, tl.y()), y1 = std::min(img_->height() - 1, tl.y() + pic.h - 1);
    if (y0 > y1 || tl.x() >= img_->width() || tl.x() + pic.w <= 0) return;
    ops_.push_back({pic.bits, {}, tl.x(), tl.y(), y0, y1, pic.w, pic.h, pic.stride});
    pixels_ += std::size_t(pic.w) * std::size_t(y1 - y0 + 1);
}

void MapRaster::Batch::later(std::function<void()> fill) {
    later_.emplace_back(ops_.size(), std::move(fill));
}

void MapRaster::Batch::resolve() {
    if (later_.empty()) return;
    auto later = std::move(later_);
    later_.clear();
    std::vector<Op> kept;
    kept.swap(ops_);
    ops_.reserve(kept.size());
    std::size_t from = 0;
    for (auto& [at, fill] : later) {
        ops_.insert(ops_.end(), kept.begin() + std::ptrdiff_t(from), kept.begin() + std::ptrdiff_t(at));
        from = at;
        fill();
    }
    ops_.insert(ops_.end(), kept.begin() + std::ptrdiff_t(from), kept.end());
}

void MapRaster::Batch::segment(QPointF a, QPointF b, double w, QRgb c) {
    if (!img_) return;
    const Target t(*img_);
    push_line(make_line(t, a, b, w, c, 0.0, QLineF(a, b).length()));
}

void MapRaster::Batch::dashes(QPointF a, QPointF b, double w, QRgb c, const Dashes& d) {
    if (!img_) return;
    push_line(make_dashes(Target(*img_), a, b, w, c, d));
}

void MapRaster::Batch::push_line(const Line& l) {
    if (l.r0 > l.r1) return;
    lines_.push_back(l);
    ops_.push_back({nullptr, lines_.size() - 1, 0, 0, l.r0, l.r1, 0, 0, 0});
    pixels_ += std::size_t(l.r1 - l.r0 + 1) * std::size_t(2 * l.reach + 8);
}

bool MapRaster::Batch::sort_bands() {
    const int bands = (img_->height() + BAND - 1) / BAND;
    // Each band's operations in the order given (a counting sort by band).
    starts_.assign(std::size_t(bands) + 1, 0);
    for (const Op& o : ops_)
        for (int b = o.y0 / BAND; b <= o.y1 / BAND; ++b)
            ++starts_[std::size_t(b) + 1];
    for (int b = 0; b < bands; ++b)
        starts_[std::size_t(b) + 1] += starts_[std::size_t(b)];
    order_.resize(std::size_t(starts_.back()));
    fill_.assign(starts_.begin(), starts_.end() - 1);
    for (std::size_t i = 0; i < ops_.size(); ++i)
        for (int b = ops_[i].y0 / BAND; b <= ops_[i].y1 / BAND; ++b)
            order_[std::size_t(fill_[std::size_t(b)]++)] = int(i);
    // Onto a clear image, pictures alone are laid from the topmost down.
    bool under = clear_;
    clear_ = false;
    for (std::size_t i = 0; under && i < ops_.size(); ++i)
        under = ops_[i].src != nullptr;
    return under;
}

void MapRaster::Batch::draw_band(int b, bool under) {
    const Target t(*img_);
    const int lo = b * BAND, hi = std::min(t.height - 1, lo + BAND - 1);
    const int first = starts_[std::size_t(b)], last = starts_[std::size_t(b) + 1];
    if (wipe_) {
        const bool any = last > first;
        if (any || drawn_[std::size_t(b)])
            for (int y = lo; y <= hi; ++y)
                std::fill_n(t.bits + std::ptrdiff_t(y) * t.stride, t.width, 0u);
        drawn_[std::size_t(b)] = any;
    }
    if (under) {
        for (int k = last - 1; k >= first; --k) {
            const Op& o = ops_[std::size_t(order_[std::size_t(k)])];
            blend_rows(t, QPoint(o.x, o.y), {o.src, o.w, o.h, o.stride}, lo, hi, true);
        }
        return;
    }
    for (int k = first; k < last; ++k) {
        const Op& o = ops_[std::size_t(order_[std::size_t(k)])];
        if (o.src)
            blend_rows(t, QPoint(o.x, o.y), {o.src, o.w, o.h, o.stride}, lo, hi);
        else
            line_rows(t, lines_[o.line], lo, hi);
    }
}

QThreadPool& MapRaster::Batch::pool() {
    if (!pool_) {
        pool_ = std::make_unique<QThreadPool>();
        pool_->setMaxThreadCount(MAX_HELPERS);
    }
    return *pool_;
}

// The bands of one drawing, taken one by one by whichever thread comes first. A helper the system
// starts late finds none left and touches nothing else: the drawing is done once every band is.
struct MapRaster::Batch::Job {
    std::atomic<int> next{0}, done{0};
    int bands = 0;
    bool under = false;
};

void MapRaster::Batch::take(Job& j) {
    for (int b = j.next++; b < j.bands; b = j.next++) {
        draw_band(b, j.under);
        if (++j.done == j.bands) j.done.notify_all();
    }
}

void MapRaster::Batch::finish(Job& j) {
    take(j);
    for (int d = j.done.load(); d < j.bands; d = j.done.load())
        j.done.wait(d);
}

std::shared_ptr<MapRaster::Batch::Job> MapRaster::Batch::start_job(int helpers, bool under) {
    auto job = std::make_shared<Job>();
    job->bands = int(starts_.size()) - 1;
    job->under = under;
    for (int i = 0; i < helpers; ++i)
        pool().start([this, job] { take(*job); });
    return job;
}

void MapRaster::Batch::flush() {
    wait();
    resolve();
    if (ops_.empty() || !img_) {
        ops_.clear();
        lines_.clear();
        pixels_ = 0;
        return;
    }
    const bool under = sort_bands();
    // Bands touch rows of their own only and read the kept sprites, so helpers may take some:
    // each takes the next band not yet taken, this thread too, until none is left.
    const int helpers = ops_.size() < PARALLEL_OPS && pixels_ < PARALLEL_PIXELS
                            ? 0
                            : std::min(MAX_HELPERS, QThread::idealThreadCount() - 1);
    if (helpers <= 0) {
        const int bands = int(starts_.size()) - 1;
        for (int b = 0; b < bands; ++b)
            draw_band(b, under);
    } else {
        finish(*start_job(helpers, under));
    }
    ops_.clear();
    lines_.clear();
    pixels_ = 0;
}

void MapRaster::Batch::flush_async(bool wipe) {
    wait();
    resolve();
    if (!img_) {
        ops_.clear();
        lines_.clear();
        pixels_ = 0;
        return;
    }
    wipe_ = wipe;
    const bool under = sort_bands();
    const int bands = int(starts_.size()) - 1;
    if (wipe_ && drawn_.size() != std::size_t(bands)) drawn_.assign(std::size_t(bands), 1);
    job_ = start_job(std::clamp(QThread::idealThreadCount() - 1, 1, MAX_HELPERS), under);
}

void MapRaster::Batch::wait() {
    if (!job_) return;
    // The bands not yet taken are drawn here, so that a helper the system keeps waiting holds up
    // only the band it has.
    finish(*job_);
    job_.reset();
    wipe_ = false;
    ops_.clear();
    lines_.clear();
    pixels_ = 0;
}

} // namespace zz
