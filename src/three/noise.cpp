/*
 * Computes repeatable 2D noise from a seed and turns it into square byte tiles that repeat without
 * a seam. Each kind draws its randomness from hash2 on whole cell coordinates, so the same place
 * and seed give the same value. tileable samples at(), which scales the position, adds up octaves
 * if asked and leaves each sample to single().
 */
#include "three/noise.h"

#include <algorithm>
#include <cmath>

namespace zz {

namespace {

// Unsigned arithmetic wraps by definition, so negative cells and overflowing products are fine.
std::uint32_t hash2(std::int32_t x, std::int32_t y, std::uint32_t s) {
    std::uint32_t h = s * 0x9E3779B1u ^ std::uint32_t(x) * 0x85EBCA77u ^ std::uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Uses the low 24 bits; both 0 and 1 can occur.
double unit(std::uint32_t h) {
    return double(h & 0xffffff) / double(0xffffff);
}

// Skews the point onto a grid of triangles and sums the pull of the three corners around it.
double simplex(double x, double y, std::uint32_t s) {
    constexpr double F2 = 0.36602540378443865, G2 = 0.21132486540518713;
    const double t = (x + y) * F2;
    const double i = std::floor(x + t), j = std::floor(y + t);
    const double t0 = (i + j) * G2;
    const double x0 = x - (i - t0), y0 = y - (j - t0);
    // Picks the middle corner: (0.6, 0.3) lies in cell (0, 0) with x0 > y0, so it is (1, 0).
    const int i1 = x0 > y0 ? 1 : 0, j1 = x0 > y0 ? 0 : 1;
    const double xs[3] = {x0, x0 - i1 + G2, x0 - 1 + 2 * G2};
    const double ys[3] = {y0, y0 - j1 + G2, y0 - 1 + 2 * G2};
    const int ii[3] = {0, i1, 1}, jj[3] = {0, j1, 1};
    double n = 0;
    for (int k = 0; k < 3; ++k) {
        double tt = 0.5 - xs[k] * xs[k] - ys[k] * ys[k];
        // Must come before the squaring, which would turn a negative falloff positive and let
        // distant corners count.
        if (tt <= 0) continue;
        const std::uint32_t h = hash2(std::int32_t(i) + ii[k], std::int32_t(j) + jj[k], s);
        const double a = double(h % 1024u) / 1024.0 * 2 * M_PI;
        tt *= tt;
        n += tt * tt * (std::cos(a) * xs[k] + std::sin(a) * ys[k]);
    }
    return 99.0 * n;
}

double value(double x, double y, std::uint32_t s) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = std::int32_t(fx), iy = std::int32_t(fy);
    double u = x - fx, v = y - fy;
    // This fade is flat at both ends, which hides the cell borders: 0.25 becomes about 0.104, 0.5
    // stays 0.5.
    u = u * u * u * (u * (u * 6 - 15) + 10);
    v = v * v * v * (v * (v * 6 - 15) + 10);
    auto at = [&](int dx, int dy) { return unit(hash2(ix + dx, iy + dy, s)) * 2 - 1; };
    const double a = at(0, 0) + (at(1, 0) - at(0, 0)) * u;
    const double b = at(0, 1) + (at(1, 1) - at(0, 1)) * u;
    return a + (b - a) * v;
}

// Returns the distance to the nearest scattered point, so it is never negative, unlike the other
// kinds. With jitter 0.9 a point stays within 0.45 of its cell's centre on each axis.
double cellular(double x, double y, std::uint32_t s, double jitter) {
    const auto ix = std::int32_t(std::floor(x)), iy = std::int32_t(std::floor(y));
    double best = 1e9;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const std::uint32_t h = hash2(ix + dx, iy + dy, s);
            const double px = ix + dx + 0.5 + (unit(h) - 0.5) * jitter;
            const double py = iy + dy + 0.5 + (unit(h * 747796405u + 1u) - 0.5) * jitter;
            best = std::min(best, std::hypot(px - x, py - y));
        }
    return best;
}

} // namespace

double Noise::single(double x, double y, std::uint32_t s) const {
    switch (kind) {
    case Kind::Simplex:
        return simplex(x, y, s);
    case Kind::Value:
        return value(x, y, s);
    case Kind::Cellular:
        return cellular(x, y, s, jitter);
    }
    return 0;
}

double Noise::at(double x, double y) const {
    x *= frequency;
    y *= frequency;
    if (!fractal || octaves <= 1) return single(x, y, seed);
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += single(x, y, seed + std::uint32_t(o)) * amp;
        norm += amp;
        amp *= gain;
        x *= lacunarity;
        y *= lacunarity;
    }
    return sum / norm;
}

std::vector<std::uint8_t> Noise::tileable(int size) const {
    if (size < 1) return {};
    // Four copies a period apart, cross-faded so that opposite edges meet.
    const double S = size;
    std::vector<double> v(size_t(size) * size_t(size));
    double lo = 1e30, hi = -1e30;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Column 0 is purely at(0, y). At size 256, column 255 is almost wholly at(-1, y), the
            // sample just before it, so the right edge runs on into the left; rows work likewise.
            const double fx = x / S, fy = y / S;
            const double a = at(x, y), b = at(x - S, y), c = at(x, y - S), d = at(x - S, y - S);
            const double t = a * (1 - fx) * (1 - fy) + b * fx * (1 - fy) + c * (1 - fx) * fy + d * fx * fy;
            v[size_t(y * size + x)] = t;
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
    std::vector<std::uint8_t> out(v.size());
    // The tile's own lowest and highest values are stretched to 0 and 255: from -0.5 to 0.5, a 0
    // becomes 128. A flat tile would divide by nearly zero, so it takes a span of 1 and comes out
    // all 0.
    const double span = hi - lo > 1e-12 ? hi - lo : 1.0;
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = std::uint8_t(std::clamp(int((v[i] - lo) / span * 255.0 + 0.5), 0, 255));
    return out;
}

} // namespace zz
