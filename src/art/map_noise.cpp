/*
 * Computes four tileable noise patterns from a fixed integer hash and packs them into the channels
 * of one image. Lattice indices wrap at the border, which lets the image repeat without a seam.
 * The image is built on the first request and then shared, so the same texels come out in each
 * run.
 */
#include "art/map_noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zz {

namespace {

constexpr int N = 256;

// A steady hash of a lattice point to 0..1.
double hash(int x, int y, int seed) {
    // Unsigned arithmetic makes overflow wrap in a defined way, so large products are harmless
    // here.
    std::uint32_t h =
        std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xffffff) / double(0xffffff);
}

// Value noise on a lattice of `period` cells across the texture, so it tiles.
double value(double x, double y, int period, int seed) {
    const double fx = x * period / N, fy = y * period / N;
    const int i = int(std::floor(fx)), j = int(std::floor(fy));
    const double ax = fx - i, ay = fy - j;
    const double sx = ax * ax * (3 - 2 * ax), sy = ay * ay * (3 - 2 * ay);
    // Wraps corner indices into 0..period-1. With period 4, cell 3 takes its right-hand corners
    // from column 0, so both borders agree.
    auto h = [&](int a, int b) {
        return hash(((a % period) + period) % period, ((b % period) + period) % period, seed);
    };
    const double top = h(i, j) + (h(i + 1, j) - h(i, j)) * sx;
    const double bot = h(i, j + 1) + (h(i + 1, j + 1) - h(i, j + 1)) * sx;
    return top + (bot - top) * sy;
}

double fractal(double x, double y, int seed) {
    double v = 0, amp = 0.5, norm = 0;
    // Periods run 4, 8, 16, 32, 64 and the weights sum to 0.96875; dividing by that sum brings the
    // result back to 0..1.
    for (int o = 0, period = 4; o < 5; ++o, period *= 2, amp *= 0.5) {
        v += amp * value(x, y, period, seed + o);
        norm += amp;
    }
    return v / norm;
}

// Distance to the nearest of a tiled set of jittered points, 16 cells across.
double cellular(double x, double y) {
    constexpr int P = 16;
    const double cs = double(N) / P;
    const int ci = int(x / cs), cj = int(y / cs);
    double best = 1e9;
    for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) {
            const int i = ci + di, j = cj + dj;
            // The hash takes the wrapped cell but the position keeps the unwrapped one, so a point
            // across the border lies at its true distance.
            const int wi = ((i % P) + P) % P, wj = ((j % P) + P) % P;
            const double px = (i + hash(wi, wj, 91)) * cs, py = (j + hash(wi, wj, 92)) * cs;
            best = std::min(best, std::hypot(px - x, py - y));
        }
    return std::clamp(best / cs, 0.0, 1.0);
}

QImage make() {
    QImage img(N, N, QImage::Format_RGBA8888);
    for (int y = 0; y < N; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < N; ++x) {
            row[4 * x + 0] = uchar(fractal(x, y, 1) * 255);
            row[4 * x + 1] = uchar(fractal(x, y, 17) * 255);
            row[4 * x + 2] = uchar(value(x, y, 64, 33) * 255);
            row[4 * x + 3] = uchar(cellular(x, y) * 255);
        }
    }
    return img;
}

} // namespace

const QImage& MapNoise::texture() {
    static const QImage tex = make();
    return tex;
}

} // namespace zz
