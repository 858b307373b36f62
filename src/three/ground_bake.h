#pragma once
// The ground's unlit colour worked out once on the processor, for the lowest detail: the ground
// of a scene does not change while it is shown, so its noise layers, roads, trodden earth, paving,
// wet ground, shade and shore go into one texture that the ground shader then reads once a pixel.
//
// The texture covers the whole square ground, finest at its middle: a ground point's texture
// coordinate along each axis is s = x·(h + k) / (h·(|x| + k)) (h the half side, k the spread),
// which runs from −1 at one edge to 1 at the other and gives a texel of about k/(N/2) metres at
// the middle and (h + k)²/(k·N/2) at the edges.
//
// The colour is stored as its square root (8 bits would band the dark greens). Alpha holds how
// strongly cobbles show there (128 + 127·share), so that the shader draws each stone over the
// baked mean, or else how wet the ground is (128 − 128·wet), which gives it its sheen: the
// ground is seldom both, and where it is, the larger of the two is kept.
#include <cstdint>

#include <QVector2D>

#include "three/gl/scene.h"

namespace zz {

struct GroundBake {
    static constexpr int N = 2048; // texels a side
    // The mean over a stone's cell of what the cobbles' pattern multiplies their colour by
    // (the shader's stone shape and per-stone shade), which the bake paints.
    static constexpr float COBBLE_MEAN = 0.8699f;

    // The texture for a ground-shader material `m` (its parameters as the shader reads them,
    // the ground map's texture among them) over a square of side `size` centred on the origin.
    // When the last bake differed only in the ground map's bytes, and `reuse` allows, that bake
    // is copied and painted again only where a changed map texel reaches: the same texture as a
    // whole bake, for a fraction of its cost.
    static gl::TexPtr bake(const gl::Material& m, double size, bool reuse = true);
    // How many texels the last bake painted (for the benchmarks).
    static long last_painted();
    // The alpha byte of a texel with that share of cobbles and that wetness.
    static std::uint8_t alpha(float cobbles, float wet);
    // The shader's warp constants ((h + k) / h, k) for a ground of side `size`.
    static QVector2D warp(double size);
};

} // namespace zz
