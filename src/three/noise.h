#pragma once
// Seeded noise for the shared noise texture: smooth simplex, value and cellular noise, fractal
// sums, and tileable images normalised to the full byte range.
#include <cstdint>
#include <vector>

namespace zz {

class Noise {
public:
    enum class Kind { Simplex, Value, Cellular };
    Kind kind = Kind::Simplex;
    std::uint32_t seed = 0;
    int octaves = 1;
    double gain = 0.5, lacunarity = 2.0, frequency = 0.02;
    bool fractal = false;
    double jitter = 0.9;

    Noise(Kind k, std::uint32_t s) : kind(k), seed(s) {}
    // The raw value at a point, about -1..1 (simplex, value) or a distance (cellular).
    double at(double x, double y) const;
    // A size x size grey image whose edges wrap, normalised to 0..255; empty when size < 1.
    std::vector<std::uint8_t> tileable(int size) const;

private:
    double single(double x, double y, std::uint32_t s) const;
};

} // namespace zz
