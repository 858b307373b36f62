/*
 * Does the arithmetic behind the scene data: colour conversion, transforms, the node tree, camera
 * rays, particle simulation and detail presets. World::advance drives a frame's motion: it moves
 * the clock, then walks the tree composing each node's world matrix and steps the emitters it
 * meets. Emitters keep their random state, birth credit and particle slots between steps, so the
 * same seed and the same steps repeat the same spread.
 */
#include "three/gl/scene.h"

#include <algorithm>
#include <cmath>

namespace zz::gl {

float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Alpha is coverage, not light, so it passes through unconverted.
QVector4D linear(const QColor& c) {
    return {srgb_to_linear(float(c.redF())), srgb_to_linear(float(c.greenF())),
            srgb_to_linear(float(c.blueF())), float(c.alphaF())};
}

int Mesh::triangle_count() const {
    int n = 0;
    for (const Surface& s : surfaces)
        if (s.prim == Surface::Prim::Triangles) n += s.vertex_count() / 3;
    return n;
}

// The bottom row is dropped, so only affine transforms survive the round trip through matrix(),
// which puts back 0, 0, 0, 1.
Xf34 Xf34::from(const QMatrix4x4& t) {
    Xf34 x;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            x.m[size_t(r * 4 + c)] = t(r, c);
    return x;
}

QMatrix4x4 Xf34::matrix() const {
    return QMatrix4x4(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], 0, 0, 0, 1);
}

// Depth first, and the node's own name is not tested; with duplicate names the first in that order
// wins.
Node* Node::find(const std::string& nm) {
    for (auto& c : children) {
        if (c->name == nm) return c.get();
        if (Node* f = c->find(nm)) return f;
    }
    return nullptr;
}

// Visibility is tested on children only: a hidden child cuts off its whole subtree, but the
// starting node is visited even when hidden.
void Node::walk(const std::function<void(Node&, const QMatrix4x4&)>& f, const QMatrix4x4& parent) {
    const QMatrix4x4 w = parent * xf;
    f(*this, w);
    for (auto& c : children)
        if (c->visible) c->walk(f, w);
}

QMatrix4x4 Camera::proj(float aspect) const {
    QMatrix4x4 p;
    p.perspective(fov_deg, aspect, near_z, far_z);
    return p;
}

std::pair<QVector3D, QVector3D> Camera::ray(QPointF s, QSize vp) const {
    const float aspect = vp.height() > 0 ? float(vp.width()) / float(vp.height()) : 1.0f;
    const QMatrix4x4 inv = (proj(aspect) * view()).inverted();
    // Pixels to the -1..1 clip range: in a 640 wide viewport x = 160 gives -0.5. Screen y grows
    // downwards, so ny is flipped.
    const float nx = float(2.0 * s.x() / std::max(1, vp.width()) - 1.0);
    const float ny = float(1.0 - 2.0 * s.y() / std::max(1, vp.height()));
    const QVector3D a = inv.map(QVector3D(nx, ny, -1)), b = inv.map(QVector3D(nx, ny, 1));
    const QVector3D o = xf.map(QVector3D(0, 0, 0));
    return {o, (b - a).normalized()};
}

void Camera::look_at(const QVector3D& eye, const QVector3D& target, const QVector3D& up) {
    QMatrix4x4 v;
    v.lookAt(eye, target, up);
    // lookAt() gives world to camera, while xf holds camera to world.
    xf = v.inverted();
}

namespace {

float rnd(std::uint32_t& s) {
    // xorshift32: the particles need only a cheap, repeatable spread.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // 24 bits fit a float exactly, so the result stays below 1.
    return float(s & 0xffffff) / float(0x1000000);
}

} // namespace

// Stops must be in ascending order. With stops at 0 and 0.5, t = 0.125 gives f = 0.25: three
// quarters of the first colour.
QVector4D Emitter::color_at(float t) const {
    if (ramp.empty()) return {1, 1, 1, 1};
    if (t <= ramp.front().first) return ramp.front().second;
    for (size_t i = 1; i < ramp.size(); ++i) {
        if (t <= ramp[i].first) {
            const float span = std::max(1e-6f, ramp[i].first - ramp[i - 1].first);
            const float f = (t - ramp[i - 1].first) / span;
            return ramp[i - 1].second * (1 - f) + ramp[i].second * f;
        }
    }
    return ramp.back().second;
}

void Emitter::step(float dt, const QMatrix4x4& world) {
    // Zero marks an unseeded generator, and xorshift could never leave it; the + 1 gives seed 0 a
    // usable state.
    if (rng == 0) rng = seed * 2654435761u + 1u;
    // A changed amount discards the live particles; fresh slots have age -1, which means free.
    if (int(parts.size()) != amount) parts.assign(size_t(std::max(0, amount)), P{});
    clock += dt;
    // Particles are born evenly over one lifetime, each slot reused when its particle dies.
    const float rate = lifetime > 0 ? float(amount) / lifetime : 0;
    // Fractions of a birth carry over: 8 particles over 2 s at dt 0.1 earn 0.4 a step, so the
    // third step bears one and keeps 0.2.
    spawn_acc += double(rate * dt);
    const QVector3D dir = direction.normalized();
    // A near-vertical direction takes the x axis instead, as its cross product with y would
    // vanish.
    QVector3D side =
        QVector3D::crossProduct(dir, std::abs(dir.y()) < 0.9f ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0))
            .normalized();
    const QVector3D side2 = QVector3D::crossProduct(dir, side);
    const float spread = float(spread_deg * M_PI / 180.0);
    for (P& p : parts) {
        if (p.age >= 0) {
            p.age += dt;
            if (p.age >= lifetime) p.age = -1;
        }
        if (p.age < 0 && emitting && spawn_acc >= 1.0) {
            spawn_acc -= 1.0;
            QVector3D off;
            if (sphere_radius > 0) {
                QVector3D d(rnd(rng) * 2 - 1, rnd(rng) * 2 - 1, rnd(rng) * 2 - 1);
                off = d * sphere_radius;
            }
            // Positions are kept in world space, so particles already born don't follow the node
            // when it moves.
            p.pos = world.map(off);
            const float a = rnd(rng) * spread, b = rnd(rng) * float(2 * M_PI);
            const QVector3D d =
                (dir * std::cos(a) + (side * std::cos(b) + side2 * std::sin(b)) * std::sin(a));
            // Normalising after the mapping keeps the node's scale out of the speed.
            p.vel = world.mapVector(d).normalized() * (speed_min + (speed_max - speed_min) * rnd(rng));
            p.scale = scale_min + (scale_max - scale_min) * rnd(rng);
            p.age = 0;
        }
        if (p.age >= 0) {
            p.vel += gravity * dt;
            p.pos += p.vel * dt;
        }
    }
    // Caps the births owed after a long step or a pause at one full set.
    spawn_acc = std::min(spawn_acc, double(amount));
}

void World::advance(double dt) {
    time += dt;
    root.walk([&](Node& n, const QMatrix4x4& w) {
        if (n.emitter) n.emitter->step(float(dt), w);
    });
}

void View::ease_by_detail(int detail) {
    detail = std::clamp(detail, 0, 2);
    // Low: one plain shadow map out to 150 m; medium: two unblended splits out to 220 m; high:
    // four blended splits as far as the sun casts.
    msaa = detail == 0 ? 0 : detail == 1 ? 2 : 4;
    shadow_splits = detail == 0 ? 1 : detail == 1 ? 2 : 4;
    shadow_max = detail == 0 ? 150 : detail == 1 ? 220 : 1e9f;
    blend_splits = detail == 2;
    tall_thin = detail == 0 ? 0.4f : detail == 1 ? 0.7f : 1.0f;
}

} // namespace zz::gl
