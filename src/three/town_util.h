#pragma once
// Small drawing helpers shared by the settlement model's files: cylinders along any axis with
// both ends closed, square beams between two points and frames along a line.
#include <cmath>
#include <string>

#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector3D>

#include "three/geo.h"

namespace zz::town {

constexpr float PI = float(M_PI);
constexpr float TAU = float(2 * M_PI);

using V = QVector3D;

// The builder's transform as prev * (move to c, then turn q); returns prev.
inline QMatrix4x4 push_q(Geo& g, V c, const QQuaternion& q) {
    const QMatrix4x4 prev = g.xf;
    QMatrix4x4 m;
    m.translate(c);
    m.rotate(q);
    g.xf = prev * m;
    return prev;
}

// A cylinder of length len centred on c along the unit axis, both ends closed with end_key.
inline void cyl_axis(Geo& g, const std::string& key, V c, float r, float len, V axis, int sides = 10,
                     const std::string& end_key = "", bool smooth = false) {
    for (int sgn : {1, -1}) {
        const QMatrix4x4 prev = push_q(g, c, QQuaternion::rotationTo(V(0, 1, 0), axis * float(sgn)));
        g.cylinder(key, V(0, 0, 0), r, r, len / 2, sides, end_key, smooth);
        g.xf = prev;
    }
}

// A square beam t x t of key from a to b (with both ends); nothing when shorter than min_len.
inline void beam(Geo& g, const std::string& key, V a, V b, float t, float min_len = 0.05f) {
    const V d = b - a;
    const float L = d.length();
    if (L < min_len) return;
    const QMatrix4x4 prev = push_q(g, a, QQuaternion::rotationTo(V(0, 1, 0), d / L));
    g.box(key, V(0, 0, 0), V(t, L, t), "", true);
    g.xf = prev;
}

// The turn about the vertical that takes +x along the line from a to b (+z then points to the
// line's outward, right-hand side).
inline float yaw_of(V a, V b) {
    return std::atan2(-(b.z() - a.z()), b.x() - a.x());
}

// Builder frame at c turned by yaw about the vertical; returns the previous transform.
inline QMatrix4x4 push_yaw(Geo& g, V c, float yaw) {
    const QMatrix4x4 prev = g.xf;
    QMatrix4x4 m;
    m.translate(c);
    m *= Geo::yaw_xf(yaw);
    g.xf = prev * m;
    return prev;
}

// Builder frame at c tilted by ang about its x axis (positive tips +z down).
inline QMatrix4x4 push_tilt_x(Geo& g, V c, float ang) {
    const QMatrix4x4 prev = g.xf;
    QMatrix4x4 m;
    m.translate(c);
    m.rotate(ang * 180.0f / PI, 1, 0, 0);
    g.xf = prev * m;
    return prev;
}

} // namespace zz::town
