#include "three/ground_bake.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace zz {

namespace {

using V3 = std::array<float, 3>;
using V4 = std::array<float, 4>;

// The spread of the texture's warp: the middle 2k metres get about half its texels.
constexpr double SPREAD = 120.0;

float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
float mixf(float a, float b, float t) {
    return a + (b - a) * t;
}
V3 mix3(const V3& a, const V3& b, float t) {
    return {mixf(a[0], b[0], t), mixf(a[1], b[1], t), mixf(a[2], b[2], t)};
}
V3 scaled(const V3& a, float k) {
    return {a[0] * k, a[1] * k, a[2] * k};
}
// The shaders' sRGB-to-linear fit.
V3 srgb_lin(const V3& c) {
    V3 o{};
    for (size_t i = 0; i < 3; ++i)
        o[i] = c[i] * (c[i] * (c[i] * 0.305306011f + 0.682171111f) + 0.012522878f);
    return o;
}

// A texture read as the GL makes it from the full-size level: bilinear between texel centres,
// wrapping or held at the edge.
V4 sample(const gl::Texture& t, float u, float v) {
    const float x = u * float(t.w) - 0.5f, y = v * float(t.h) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float ax = x - fx, ay = y - fy;
    auto wrap = [&](int i, int n) {
        if (!t.repeat) return std::clamp(i, 0, n - 1);
        return (n & (n - 1)) == 0 ? i & (n - 1) : ((i % n) + n) % n;
    };
    const int x0 = wrap(int(fx), t.w), x1 = wrap(int(fx) + 1, t.w);
    const int y0 = wrap(int(fy), t.h), y1 = wrap(int(fy) + 1, t.h);
    auto at = [&](int i, int j, size_t c) {
        return float(t.rgba[(size_t(j) * size_t(t.w) + size_t(i)) * 4 + c]);
    };
    V4 o{};
    for (size_t c = 0; c < 4; ++c) {
        const float top = mixf(at(x0, y0, c), at(x1, y0, c), ax),
                    bot = mixf(at(x0, y1, c), at(x1, y1, c), ax);
        o[c] = mixf(top, bot, ay) / 255.0f;
    }
    return o;
}

// The ground material's parameters as the shader takes them, its own defaults where unset.
struct Paint {
    const gl::Texture* noise = nullptr;
    const gl::Texture* gmap = nullptr;
    QVector4D gmap_rect, yard;
    std::vector<QVector4D> roads;
    float road_w = 3.2f, trample = 0, heath = 0, shore_z = 0, shore_x = 0;
    V3 ga{}, gb{}, gd{};

    explicit Paint(const gl::Material& m) {
        auto f = [&](const char* k, float d) {
            const gl::Param* p = m.param(k);
            return p && std::holds_alternative<float>(*p) ? std::get<float>(*p) : d;
        };
        auto v3 = [&](const char* k, V3 d) {
            const gl::Param* p = m.param(k);
            if (p && std::holds_alternative<QVector3D>(*p)) {
                const QVector3D v = std::get<QVector3D>(*p);
                d = {v.x(), v.y(), v.z()};
            }
            return srgb_lin(d);
        };
        auto v4 = [&](const char* k) {
            const gl::Param* p = m.param(k);
            return p && std::holds_alternative<QVector4D>(*p) ? std::get<QVector4D>(*p) : QVector4D();
        };
        auto tex = [&](const char* k) -> const gl::Texture* {
            const gl::Param* p = m.param(k);
            const gl::TexPtr* t = p ? std::get_if<gl::TexPtr>(p) : nullptr;
            return t && *t && (*t)->w > 0 && (*t)->h > 0 &&
                           (*t)->rgba.size() >= size_t((*t)->w) * size_t((*t)->h) * 4
                       ? t->get()
                       : nullptr;
        };
        noise = tex("noise_tex");
        gmap = tex("gmap");
        gmap_rect = v4("gmap_rect");
        yard = v4("yard");
        road_w = f("road_w", 3.2f);
        trample = f("trample", 0);
        heath = f("heath", 0);
        shore_z = f("shore_z", 0);
        shore_x = f("shore_x", 0);
        ga = v3("grass_a", {0.3f, 0.44f, 0.17f});
        gb = v3("grass_b", {0.43f, 0.52f, 0.22f});
        gd = v3("dry", {0.62f, 0.6f, 0.33f});
        int n = 0;
        if (const gl::Param* p = m.param("road_count"); p && std::holds_alternative<int>(*p))
            n = std::clamp(std::get<int>(*p), 0, 10);
        if (const gl::Param* p = m.param("roads"); p && std::holds_alternative<std::vector<QVector4D>>(*p)) {
            const auto& r = std::get<std::vector<QVector4D>>(*p);
            roads.assign(r.begin(), r.begin() + std::min<std::ptrdiff_t>(n, std::ptrdiff_t(r.size())));
        }
    }

    // Everything the colour depends on but the ground map's bytes.
    bool same_but_map(const Paint& o) const {
        auto same_tex = [](const gl::Texture* a, const gl::Texture* b) {
            return a == b ||
                   (a && b && a->w == b->w && a->h == b->h && a->repeat == b->repeat && a->rgba == b->rgba);
        };
        return same_tex(noise, o.noise) && (gmap != nullptr) == (o.gmap != nullptr) &&
               (!gmap || (gmap->w == o.gmap->w && gmap->h == o.gmap->h && gmap->repeat == o.gmap->repeat)) &&
               gmap_rect == o.gmap_rect && yard == o.yard && roads == o.roads && road_w == o.road_w &&
               trample == o.trample && heath == o.heath && shore_z == o.shore_z && shore_x == o.shore_x &&
               ga == o.ga && gb == o.gb && gd == o.gd;
    }

    V4 nz(float x, float z, float s, float ox, float oz) const {
        return noise ? sample(*noise, x * s + ox, z * s + oz) : V4{0.5f, 0.5f, 0.5f, 0.5f};
    }

    // The ground shader's colour before the light at ground point (x, z), with the cobbles' own
    // pattern at its mean; `cobbles` gets how much of the cobbles' colour shows, `wet` how wet
    // the ground is (its sheen).
    V3 colour(float x, float z, float& cobbles, float& wet_out) const {
        const float prx = 0.8f * x - 0.6f * z, prz = 0.6f * x + 0.8f * z;
        const V4 nl = nz(prz, -prx, 0.0027f, 0.43f, 0.27f);
        const V4 na = nz(prx, prz, 0.0104f, 0, 0);
        const V4 nb = nz(x, z, 0.059f, 0.37f, 0.11f);
        const float k_dry = smooth(0.5f, 0.66f, 0.55f * na[1] + 0.25f * nb[1] + 0.2f * nl[1]);
        const float lush = smooth(0.32f, 0.68f, 0.6f * na[0] + 0.4f * nb[0]);
        const float heather =
            smooth(0.5f, 0.62f, 0.55f * nl[0] + 0.45f * na[1]) * (1.0f - smooth(0.1f, 0.22f, nb[3]));
        V3 c = mix3(ga, gb, lush);
        c = mix3(c, gd, k_dry * 0.75f);
        c = scaled(c, 0.9f + 0.2f * nb[3]);
        c = mix3(c, srgb_lin({0.42f, 0.3f, 0.3f}), heather * heath * 0.7f);
        const V3 earth = scaled(srgb_lin({0.45f, 0.38f, 0.28f}), 0.85f + 0.3f * nb[3]);
        c = mix3(c, mix3(c, earth, 0.6f), trample * smooth(0.3f, 0.7f, na[3]));

        float e = 0, pv = 0, wet = 0, sh = 0;
        if (gmap && gmap_rect.z() > 0) {
            const V4 g =
                sample(*gmap, (x - gmap_rect.x()) * gmap_rect.z(), (z - gmap_rect.y()) * gmap_rect.w());
            e = g[0];
            pv = g[1];
            wet = g[2];
            sh = g[3];
        }
        for (const QVector4D& r : roads) {
            const float abx = r.z() - r.x(), abz = r.w() - r.y();
            const float t =
                std::clamp(((x - r.x()) * abx + (z - r.y()) * abz) / std::max(abx * abx + abz * abz, 0.0001f),
                           0.0f, 1.0f);
            const float dx = x - (r.x() + abx * t), dz = z - (r.y() + abz * t);
            const float d = std::sqrt(dx * dx + dz * dz);
            e = std::max(e, 1.0f - smooth(road_w * 0.5f - 0.6f, road_w * 0.5f + 0.5f, d));
        }
        if (yard.z() > yard.x() && x > yard.x() && x < yard.z() && z > yard.y() && z < yard.w())
            pv = std::max(pv, 1.0f);
        c = mix3(c, earth, smooth(0.15f, 0.6f, e + (nb[0] - 0.5f) * 0.35f));
        const float cob = pv > 0.01f ? smooth(0.2f, 0.7f, pv) : 0.0f;
        c = mix3(c, scaled(srgb_lin({0.55f, 0.52f, 0.47f}), GroundBake::COBBLE_MEAN), cob);
        const float sw = smooth(0.1f, 0.8f, wet);
        const V3 wt{1 - sw + sw * 0.55f * 0.9f, 1 - sw + sw * 0.55f * 0.95f, 1 - sw + sw * 0.55f};
        for (size_t i = 0; i < 3; ++i)
            c[i] *= wt[i] * (1.0f - 0.35f * sh);
        float keep = cob * wt[1] * (1.0f - 0.35f * sh);
        const V3 sand = srgb_lin({0.76f, 0.7f, 0.52f});
        if (shore_x != 0) {
            const float t = smooth(shore_x + 4, shore_x - 2, x);
            c = mix3(c, sand, t);
            keep *= 1 - t;
        }
        if (shore_z != 0) {
            const float t = smooth(shore_z - 4, shore_z + 2, z);
            c = mix3(c, sand, t);
            keep *= 1 - t;
        }
        cobbles = keep;
        wet_out = wet;
        return c;
    }
};

std::uint8_t byte(float v) {
    return std::uint8_t(std::clamp(int(std::lround(v * 255.0f)), 0, 255));
}

} // namespace

std::uint8_t GroundBake::alpha(float cobbles, float wet) {
    // Cobbles from 128 up, wet ground from 128 down: the one that shows more keeps its place.
    if (cobbles >= wet) return std::uint8_t(std::clamp(128 + int(std::lround(cobbles * 127.0f)), 128, 255));
    return std::uint8_t(std::clamp(128 - int(std::lround(wet * 128.0f)), 0, 128));
}

QVector2D GroundBake::warp(double size) {
    const double h = std::max(size / 2, 1.0);
    return {float((h + SPREAD) / h), float(SPREAD)};
}

namespace {

// The last bake, so that a ground painted again with only its ground map changed (a building
// finished in the town) is painted again only where the map changed.
struct LastBake {
    std::mutex mu;
    std::unique_ptr<Paint> paint;
    gl::Texture noise, gmap; // copies of what it read
    double size = 0;
    gl::TexPtr tex;
    long painted = 0;
};
LastBake& last_bake() {
    static LastBake b;
    return b;
}

} // namespace

gl::TexPtr GroundBake::bake(const gl::Material& m, double size, bool reuse) {
    Paint paint(m);
    const QVector2D w = warp(size);
    // Where each texel centre lies along an axis: the warp turned round.
    std::vector<float> at(N);
    for (int i = 0; i < N; ++i) {
        const double s = (i + 0.5) / N * 2 - 1, a = std::abs(s);
        at[size_t(i)] = float(std::copysign(a * w.y() / (w.x() - a), s));
    }
    // The texels to paint: all, or those whose colour can read a ground-map texel that changed.
    int i0 = 0, i1 = N, j0 = 0, j1 = N;
    LastBake& lb = last_bake();
    std::lock_guard<std::mutex> lock(lb.mu);
    std::shared_ptr<gl::Texture> t;
    if (reuse && lb.tex && lb.size == size && lb.paint && paint.gmap && paint.gmap_rect.z() > 0 &&
        paint.gmap_rect.w() > 0 && !paint.gmap->repeat) {
        // The copies stand in for what the last bake read (its textures may have changed since).
        Paint before = *lb.paint;
        before.noise = before.noise ? &lb.noise : nullptr;
        before.gmap = &lb.gmap;
        if (paint.same_but_map(before)) {
            const gl::Texture& g = *paint.gmap;
            int gi0 = g.w, gi1 = -1, gj0 = g.h, gj1 = -1;
            for (int gj = 0; gj < g.h; ++gj)
                for (int gi = 0; gi < g.w; ++gi) {
                    const size_t k = (size_t(gj) * size_t(g.w) + size_t(gi)) * 4;
                    if (std::equal(g.rgba.begin() + std::ptrdiff_t(k), g.rgba.begin() + std::ptrdiff_t(k + 4),
                                   lb.gmap.rgba.begin() + std::ptrdiff_t(k)))
                        continue;
                    gi0 = std::min(gi0, gi), gi1 = std::max(gi1, gi);
                    gj0 = std::min(gj0, gj), gj1 = std::max(gj1, gj);
                }
            if (gi1 < 0) { // the same ground
                lb.painted = 0;
                return lb.tex;
            }
            // A map texel is read (bilinearly, clamped at the map's edge) by the points within
            // one texel of its centre; a texel at the edge by all that lie beyond it too.
            const float inf = std::numeric_limits<float>::infinity();
            auto span = [&](int a, int b, int n, float o, float k, int& lo, int& hi) {
                const float x0 = a == 0 ? -inf : o + (float(a) - 0.5f) / (float(n) * k);
                const float x1 = b == n - 1 ? inf : o + (float(b) + 1.5f) / (float(n) * k);
                lo = int(std::lower_bound(at.begin(), at.end(), x0) - at.begin());
                hi = int(std::upper_bound(at.begin(), at.end(), x1) - at.begin());
            };
            span(gi0, gi1, g.w, paint.gmap_rect.x(), paint.gmap_rect.z(), i0, i1);
            span(gj0, gj1, g.h, paint.gmap_rect.y(), paint.gmap_rect.w(), j0, j1);
            t = std::make_shared<gl::Texture>(*lb.tex);
            t->serial = 0;
        }
    }
    if (!t) {
        t = std::make_shared<gl::Texture>();
        t->w = t->h = N;
        t->rgba.resize(size_t(N) * N * 4);
        t->mipmaps = true;
        t->repeat = false;
    }
    auto rows = [&](int first, int step) {
        for (int j = j0 + first; j < j1; j += step) {
            std::uint8_t* o = t->rgba.data() + (size_t(j) * N + size_t(i0)) * 4;
            for (int i = i0; i < i1; ++i, o += 4) {
                float cob = 0, wet = 0;
                const V3 c = paint.colour(at[size_t(i)], at[size_t(j)], cob, wet);
                for (size_t k = 0; k < 3; ++k)
                    o[k] = byte(std::sqrt(std::max(c[k], 0.0f)));
                o[3] = GroundBake::alpha(cob, wet);
            }
        }
    };
    // Rows shared out over a few threads: the bake is a one-off of a few million texels.
    const int n = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<std::thread> ts;
    for (int k = 1; k < n; ++k)
        ts.emplace_back(rows, k, n);
    rows(0, n);
    for (std::thread& th : ts)
        th.join();
    lb.painted = long(i1 - i0) * long(j1 - j0);
    lb.paint = std::make_unique<Paint>(paint);
    lb.noise = paint.noise ? *paint.noise : gl::Texture{};
    lb.gmap = paint.gmap ? *paint.gmap : gl::Texture{};
    lb.size = size;
    lb.tex = t;
    return t;
}

long GroundBake::last_painted() {
    LastBake& lb = last_bake();
    std::lock_guard<std::mutex> lock(lb.mu);
    return lb.painted;
}

} // namespace zz
