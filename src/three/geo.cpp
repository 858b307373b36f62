/*
 * Turns simple solids and building parts into lists of coloured-by-key triangles, three fresh
 * vertices per triangle and no index list. The larger parts call the smaller ones: walls and
 * crenels go through box_rot to box and then quad, while rounded shapes use tri_n to supply their
 * own normals. Points pass through the current transform once, in quad, tri or tri_n, just before
 * push stores them, so push must be handed points that are already mapped. The transform is shared
 * state that callers set beforehand; box_rot alone changes it here, and puts it back. Once
 * everything is added, commit copies the stored lists into a mesh.
 */
#include "three/geo.h"

#include <cmath>

namespace zz {

namespace {

constexpr float TAU = float(2 * M_PI);

// Angles start at +x and turn towards +z, which looks clockwise from above. The faces of the round
// shapes list the a1 corner as the left one for this reason.
QVector3D dir_at(float a) {
    return {std::cos(a), 0, std::sin(a)};
}

// The z difference is negated because a positive yaw takes +x towards -z. For a direction of (0,
// 1) this gives -pi/2, which yaw_xf turns into +x onto +z.
float yaw_along(float dx, float dz) {
    return std::atan2(-dz, dx);
}

} // namespace

QMatrix4x4 Geo::yaw_xf(float yaw) {
    QMatrix4x4 m;
    // QMatrix4x4::rotate takes degrees, while yaws here are radians.
    m.rotate(float(yaw * 180.0 / M_PI), 0, 1, 0);
    return m;
}

void Geo::push(const std::string& key, QVector3D a, QVector3D b, QVector3D c, QVector3D na, QVector3D nb,
               QVector3D nc, QVector2D ua, QVector2D ub, QVector2D uc) {
    // The three lists must grow together, since commit writes them out side by side and a vertex
    // is matched to its normal and uv by position alone.
    Surf& s = surf(key);
    s.v.insert(s.v.end(), {a, b, c});
    s.n.insert(s.n.end(), {na, nb, nc});
    s.uv.insert(s.uv.end(), {ua, ub, uc});
}

void Geo::quad(const std::string& key, QVector3D a, QVector3D b, QVector3D c, QVector3D d, QVector2D ua,
               QVector2D ub, QVector2D uc, QVector2D ud) {
    const QVector3D A = xf.map(a), B = xf.map(b), C = xf.map(c), D = xf.map(d);
    QVector3D n = QVector3D::crossProduct(B - A, C - A);
    // The first three corners can lie on a line or coincide, as when a flat-sided cylinder has r0
    // = 0 and its two base points meet. The other half of the quad then gives the normal.
    if (n.lengthSquared() < 1e-12f) n = QVector3D::crossProduct(C - A, D - A);
    n.normalize();
    // Swapping the last two corners swaps their uvs as well, so each texture coordinate stays with
    // its point.
    push(key, A, C, B, n, n, n, ua, uc, ub);
    push(key, A, D, C, n, n, n, ua, ud, uc);
}

void Geo::tri(const std::string& key, QVector3D a, QVector3D b, QVector3D c, QVector2D ua, QVector2D ub,
              QVector2D uc) {
    const QVector3D A = xf.map(a), B = xf.map(b), C = xf.map(c);
    const QVector3D n = QVector3D::crossProduct(B - A, C - A).normalized();
    push(key, A, C, B, n, n, n, ua, uc, ub);
}

void Geo::tri_n(const std::string& key, QVector3D a, QVector3D b, QVector3D c, QVector3D na, QVector3D nb,
                QVector3D nc, QVector2D ua, QVector2D ub, QVector2D uc) {
    // Normals go through mapVector, which leaves out the translation, and are made unit length
    // again in case xf scales. This keeps them right for turns and even scales.
    push(key, xf.map(a), xf.map(c), xf.map(b), xf.mapVector(na).normalized(), xf.mapVector(nc).normalized(),
         xf.mapVector(nb).normalized(), ua, uc, ub);
}

// The point c is the centre of the base, not of the box, so the box rises from c.y to c.y +
// size.y. Side uvs are in model units with v = 0 at the top edge, so a texture keeps its scale on
// boxes of different sizes.
void Geo::box(const std::string& key, QVector3D c, QVector3D size, const std::string& top_key, bool bottom) {
    const float x0 = c.x() - size.x() / 2, x1 = c.x() + size.x() / 2;
    const float y0 = c.y(), y1 = c.y() + size.y();
    const float z0 = c.z() - size.z() / 2, z1 = c.z() + size.z() / 2;
    const float sx = size.x(), sy = size.y(), sz = size.z();
    // front, back, right, left
    quad(key, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, sy}, {sx, sy}, {sx, 0}, {0, 0});
    quad(key, {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {0, sy}, {sx, sy}, {sx, 0}, {0, 0});
    quad(key, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {0, sy}, {sz, sy}, {sz, 0}, {0, 0});
    quad(key, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {0, sy}, {sz, sy}, {sz, 0}, {0, 0});
    // A top_key of "-" leaves the top off and an empty one uses the side key. The top's uvs are
    // its x and z before xf is applied, so neighbouring boxes under one transform carry on the
    // same pattern.
    if (top_key != "-")
        quad(top_key.empty() ? key : top_key, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0},
             {x0, z1}, {x1, z1}, {x1, z0}, {x0, z0});
    if (bottom)
        quad(key, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {x0, z0}, {x1, z0}, {x1, z1},
             {x0, z1});
}

void Geo::box_rot(const std::string& key, QVector3D c, QVector3D size, float yaw,
                  const std::string& top_key) {
    const QMatrix4x4 saved = xf;
    QMatrix4x4 local;
    local.translate(c);
    local *= yaw_xf(yaw);
    // The box is turned about its own base centre, then moved to c, then taken through the
    // caller's transform. The box must be built at the origin for this, or the turn would swing it
    // around.
    xf = saved * local;
    box(key, {0, 0, 0}, size, top_key);
    xf = saved;
}

void Geo::cylinder(const std::string& key, QVector3D c, float r0, float r1, float h, int sides,
                   const std::string& top_key, bool smooth) {
    if (sides < 3) return;
    // The slope tilts the smooth normals up as the top narrows: r0 = 2, r1 = 1 and h = 2 give 0.5.
    // The lower bound on h avoids dividing by zero.
    const float s = (r0 - r1) / std::max(h, 0.001f);
    const QVector3D up(0, h, 0);
    // With r1 near zero the sides already meet in a point and a cap would have no area. No bottom
    // disc is made in either case.
    const bool cap = top_key != "-" && r1 > 0.001f;
    const std::string& tk = top_key.empty() ? key : top_key;
    for (int i = 0; i < sides; ++i) {
        const float a0 = TAU * float(i) / float(sides), a1 = TAU * float(i + 1) / float(sides);
        const QVector3D p00 = c + dir_at(a0) * r0, p01 = c + dir_at(a1) * r0;
        const QVector3D p10 = c + up + dir_at(a0) * r1, p11 = c + up + dir_at(a1) * r1;
        // Texture u follows the arc length of the base circle and is used for the top edge too, so
        // the pattern narrows with the radius.
        const float u0 = TAU * r0 * float(i) / float(sides), u1 = TAU * r0 * float(i + 1) / float(sides);
        if (smooth) {
            const QVector3D n0 = QVector3D(std::cos(a0), s, std::sin(a0)).normalized();
            const QVector3D n1 = QVector3D(std::cos(a1), s, std::sin(a1)).normalized();
            tri_n(key, p00, p11, p01, n0, n1, n1, {u0, h}, {u1, 0}, {u1, h});
            tri_n(key, p00, p10, p11, n0, n0, n1, {u0, h}, {u0, 0}, {u1, 0});
        } else {
            quad(key, p01, p00, p10, p11, {u1, h}, {u0, h}, {u0, 0}, {u1, 0});
        }
        if (cap) {
            const QVector3D tc = c + up;
            tri(tk, tc, p11, p10, {tc.x(), tc.z()}, {p11.x(), p11.z()}, {p10.x(), p10.z()});
        }
    }
}

void Geo::cone(const std::string& key, QVector3D c, float r, float h, int sides) {
    if (sides < 3) return;
    const float sl = std::sqrt(r * r + h * h);
    const QVector3D tip = c + QVector3D(0, h, 0);
    auto nrm = [&](float a) {
        // This is at right angles to the slope: r = 3 and h = 4 give sl = 5, an outward part of
        // 0.8 and an upward part of 0.6.
        return QVector3D(std::cos(a) * h / sl, r / sl, std::sin(a) * h / sl).normalized();
    };
    for (int i = 0; i < sides; ++i) {
        const float a0 = TAU * float(i) / float(sides), a1 = TAU * float(i + 1) / float(sides),
                    am = (a0 + a1) / 2;
        const float u0 = TAU * r * float(i) / float(sides), u1 = TAU * r * float(i + 1) / float(sides);
        // Each side has its own tip vertex with the normal of its middle angle, because a single
        // point has no one normal that suits all sides. The base is left open.
        tri_n(key, c + dir_at(a0) * r, tip, c + dir_at(a1) * r, nrm(a0), nrm(am), nrm(a1), {u0, sl},
              {(u0 + u1) / 2, 0}, {u1, sl});
    }
}

// Here c is the true centre, and rad holds a radius per axis. Rings run from the +y pole
// downwards; the defaults of 10 and 6 give 120 triangles, counting those without area at the
// poles.
void Geo::sphere(const std::string& key, QVector3D c, QVector3D rad, int seg, int rings) {
    if (seg < 3 || rings < 2) return;
    auto dir = [](float t, float a) {
        return QVector3D(std::sin(t) * std::cos(a), std::cos(t), std::sin(t) * std::sin(a));
    };
    for (int j = 0; j < rings; ++j) {
        const float t0 = float(M_PI) * float(j) / float(rings),
                    t1 = float(M_PI) * float(j + 1) / float(rings);
        for (int i = 0; i < seg; ++i) {
            const float a0 = TAU * float(i) / float(seg), a1 = TAU * float(i + 1) / float(seg);
            const QVector3D d00 = dir(t0, a0), d01 = dir(t0, a1), d10 = dir(t1, a0), d11 = dir(t1, a1);
            const QVector3D p00 = c + d00 * rad, p01 = c + d01 * rad, p10 = c + d10 * rad,
                            p11 = c + d11 * rad;
            // All six vertices of a cell share one uv, so each cell shows a single point of the
            // texture.
            const QVector2D uv(a0 * rad.x(), t0 * rad.y());
            tri_n(key, p00, p01, p11, d00, d01, d11, uv, uv, uv);
            tri_n(key, p00, p11, p10, d00, d11, d10, uv, uv, uv);
        }
    }
}

void Geo::gable_roof(const std::string& key, QVector3D c, float w, float d, float rh, float over,
                     const std::string& ends_key) {
    const float xa = c.x() - w / 2 - over, xb = c.x() + w / 2 + over;
    const float za = c.z() - d / 2 - over, zb = c.z() + d / 2 + over;
    // The eaves drop below c.y so that the slope passes through the wall tops at c.y and goes on
    // over the overhang. With d = 4, rh = 2 and over = 0.5 they end 0.5 lower.
    const float ye = c.y() - over * rh / std::max(d / 2, 0.001f), yr = c.y() + rh, cz = c.z();
    const float run = d / 2 + over, L = std::sqrt(run * run + (yr - ye) * (yr - ye)), len = xb - xa;
    quad(key, {xa, ye, zb}, {xb, ye, zb}, {xb, yr, cz}, {xa, yr, cz}, {0, L}, {len, L}, {len, 0}, {0, 0});
    quad(key, {xb, ye, za}, {xa, ye, za}, {xa, yr, cz}, {xb, yr, cz}, {0, L}, {len, L}, {len, 0}, {0, 0});
    // The undersides share the eave edges but meet the ridge 0.06 lower, so they do not lie in the
    // plane of the upper faces. Their corners run the other way round to face down.
    const float yu = yr - 0.06f;
    quad(key, {xa, ye, zb}, {xa, yu, cz}, {xb, yu, cz}, {xb, ye, zb}, {0, 0}, {1, 0}, {1, 1}, {0, 1});
    quad(key, {xb, ye, za}, {xb, yu, cz}, {xa, yu, cz}, {xa, ye, za}, {0, 0}, {1, 0}, {1, 1}, {0, 1});
    const std::string& ek = ends_key.empty() ? key : ends_key;
    // The gable triangles stand in the wall planes, without the overhang, and start at c.y.
    const float xr = c.x() + w / 2, xl = c.x() - w / 2, zf = cz + d / 2, zk = cz - d / 2;
    tri(ek, {xr, c.y(), zf}, {xr, c.y(), zk}, {xr, yr, cz}, {0, rh}, {d, rh}, {d / 2, 0});
    tri(ek, {xl, c.y(), zk}, {xl, c.y(), zf}, {xl, yr, cz}, {0, rh}, {d, rh}, {d / 2, 0});
}

void Geo::hip_roof(const std::string& key, QVector3D c, float w, float d, float rh, float over) {
    const float x0 = c.x() - w / 2 - over, x1 = c.x() + w / 2 + over;
    const float z0 = c.z() - d / 2 - over, z1 = c.z() + d / 2 + over;
    const float inset = std::min(w, d) / 2 + over, y = c.y(), yr = c.y() + rh, cz = c.z();
    // The ridge runs along x. With w = 8, d = 4 and no overhang the inset is 2 and the ridge spans
    // 4; when w is no larger than d both ends fall on c.x and the roof comes to a point.
    const float rx0 = std::min(c.x(), x0 + inset), rx1 = std::max(c.x(), x1 - inset);
    const float L = std::sqrt(inset * inset + rh * rh);
    quad(key, {x0, y, z1}, {x1, y, z1}, {rx1, yr, cz}, {rx0, yr, cz}, {0, L}, {x1 - x0, L}, {rx1 - x0, 0},
         {rx0 - x0, 0});
    quad(key, {x1, y, z0}, {x0, y, z0}, {rx0, yr, cz}, {rx1, yr, cz}, {0, L}, {x1 - x0, L}, {x1 - rx0, 0},
         {x1 - rx1, 0});
    const float dz = z1 - z0;
    tri(key, {x0, y, z0}, {x0, y, z1}, {rx0, yr, cz}, {0, L}, {dz, L}, {dz / 2, 0});
    tri(key, {x1, y, z1}, {x1, y, z0}, {rx1, yr, cz}, {0, L}, {dz, L}, {dz / 2, 0});
}

void Geo::pyramid(const std::string& key, QVector3D c, float w, float d, float h) {
    const float x0 = c.x() - w / 2, x1 = c.x() + w / 2, z0 = c.z() - d / 2, z1 = c.z() + d / 2, y = c.y();
    const QVector3D t = c + QVector3D(0, h, 0);
    const float L = std::sqrt(w * w / 4 + h * h);
    tri(key, {x0, y, z1}, {x1, y, z1}, t, {0, L}, {w, L}, {w / 2, 0});
    tri(key, {x1, y, z1}, {x1, y, z0}, t, {0, L}, {d, L}, {d / 2, 0});
    tri(key, {x1, y, z0}, {x0, y, z0}, t, {0, L}, {w, L}, {w / 2, 0});
    tri(key, {x0, y, z0}, {x0, y, z1}, t, {0, L}, {d, L}, {d / 2, 0});
}

void Geo::crenels(const std::string& key, QVector3D a, QVector3D b, float t, float mh, float mw) {
    const QVector3D ab = b - a;
    const float L = std::hypot(ab.x(), ab.z());
    if (L < 0.1f || mw <= 0) return;
    // Dividing by the horizontal length keeps the rise per unit of ground distance, so the blocks
    // follow a sloping line while each stays upright.
    const QVector3D dir = ab / L;
    const int n = int(std::floor(L / (2 * mw)));
    const float yaw = yaw_along(ab.x(), ab.z());
    for (int i = 0; i < n; ++i) {
        // Blocks are mw wide with gaps of mw, and the leftover length is split between both ends.
        // For L = 5 and mw = 0.7 there are 3, centred at 1.1, 2.5 and 3.9. A line shorter than 2 *
        // mw gets none.
        const float at = float(2 * i + 1) * mw + (L - 2 * float(n) * mw) / 2;
        box_rot(key, a + dir * at, {mw, mh, t}, yaw, "");
    }
}

void Geo::ring_crenels(const std::string& key, QVector3D c, float r, float mh, int n) {
    for (int i = 0; i < n; ++i) {
        const float a = TAU * (float(i) + 0.25f) / float(n);
        const QVector3D p = c + dir_at(a) * r;
        // The yaw follows the circle's tangent, so the 0.6 side runs along the ring and the 0.5
        // side points outwards.
        box_rot(key, p, {0.6f, mh, 0.5f}, yaw_along(-std::sin(a), std::cos(a)), "");
    }
}

void Geo::wall(const std::string& key, QVector3D a, QVector3D b, float h, float t,
               const std::string& top_key) {
    const QVector3D ab = b - a;
    const float L = std::hypot(ab.x(), ab.z());
    if (L < 0.05f) return;
    // The base is level at the mean height of a and b, even when the two differ.
    box_rot(key, (a + b) / 2, {L, h, t}, yaw_along(ab.x(), ab.z()), top_key);
}

gl::MeshPtr Geo::commit(const std::map<std::string, gl::MatPtr>& mats) const {
    auto m = std::make_shared<gl::Mesh>();
    for (const auto& [key, s] : surfs) {
        if (s.v.empty()) continue;
        gl::Surface out;
        out.pos.reserve(s.v.size() * 3);
        out.nrm.reserve(s.n.size() * 3);
        out.uv.reserve(s.uv.size() * 2);
        for (const QVector3D& p : s.v)
            out.pos.insert(out.pos.end(), {p.x(), p.y(), p.z()});
        for (const QVector3D& n : s.n)
            out.nrm.insert(out.nrm.end(), {n.x(), n.y(), n.z()});
        for (const QVector2D& u : s.uv)
            out.uv.insert(out.uv.end(), {u.x(), u.y()});
        // A key that is absent or maps to a null material leaves the surface's material as it was
        // constructed.
        if (auto it = mats.find(key); it != mats.end() && it->second) out.mat = it->second;
        m->surfaces.push_back(std::move(out));
    }
    return m;
}

} // namespace zz
