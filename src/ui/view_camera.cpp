/*
 * Turns mouse, wheel, key and finger input into the target, distance, yaw and pitch of an orbit
 * camera. Most input changes these at once, but Q and E only move the wanted yaw, which cam_step
 * eases towards, so it must run every frame. cam_make builds the camera from the current values.
 */
#include "ui/view_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QKeyEvent>

#include "three/stage.h"

namespace zz {

namespace {

constexpr double PI = std::numbers::pi;

// Makes a turn take the short way round: a difference of 350 degrees becomes -10.
double wrap_angle(double a) {
    while (a > PI)
        a -= 2 * PI;
    while (a < -PI)
        a += 2 * PI;
    return a;
}

bool held_key(int k) {
    return k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down ||
           k == Qt::Key_A || k == Qt::Key_D || k == Qt::Key_W || k == Qt::Key_S;
}

} // namespace

QVector3D ViewCamera::right() const {
    return {float(std::cos(cam_yaw)), 0, float(-std::sin(cam_yaw))};
}

QVector3D ViewCamera::back() const {
    return {float(std::sin(cam_yaw)), 0, float(std::cos(cam_yaw))};
}

void ViewCamera::cam_pan(QPointF d) {
    // Scales with the distance so that the ground keeps pace with the pointer: at distance 100, 10
    // pixels move the target by 1.6.
    const double k = cam_dist * 0.0016;
    cam_target -= right() * float(d.x() * k) + back() * float(d.y() * k);
}

void ViewCamera::cam_turn(QPointF d) {
    // Both yaws move alike, so a turn still being eased keeps its remainder.
    _want_yaw -= d.x() * 0.006;
    cam_yaw -= d.x() * 0.006;
    cam_pitch = std::clamp(cam_pitch - d.y() * 0.004, lim_.pitch_min, -0.35);
}

void ViewCamera::cam_wheel(int dy) {
    if (dy > 0) cam_dist /= 1.12;
    if (dy < 0) cam_dist *= 1.12;
    cam_dist = std::clamp(cam_dist, lim_.dist_min, lim_.dist_max);
}

bool ViewCamera::cam_key_press(const QKeyEvent* e) {
    const int k = e->key();
    if (k == Qt::Key_Q)
        _want_yaw += PI / 4;
    else if (k == Qt::Key_E)
        _want_yaw -= PI / 4;
    else if (held_key(k))
        keys_.insert(k);
    else
        return false;
    return true;
}

void ViewCamera::cam_key_release(const QKeyEvent* e) {
    // A held key sends repeated releases, which must not end the movement.
    if (!e->isAutoRepeat()) keys_.remove(e->key());
}

void ViewCamera::cam_step(double dt, bool keys) {
    if (keys) {
        QPointF v;
        if (keys_.contains(Qt::Key_Left) || keys_.contains(Qt::Key_A)) v.rx() -= 1;
        if (keys_.contains(Qt::Key_Right) || keys_.contains(Qt::Key_D)) v.rx() += 1;
        if (keys_.contains(Qt::Key_Up) || keys_.contains(Qt::Key_W)) v.ry() -= 1;
        if (keys_.contains(Qt::Key_Down) || keys_.contains(Qt::Key_S)) v.ry() += 1;
        cam_target += (right() * float(v.x()) + back() * float(v.y())) * float(dt * cam_dist * 0.6);
    }
    // Covers 12.8% of the rest in a frame of 16 ms; the limit of 1 prevents overshooting when dt
    // exceeds 0.125.
    cam_yaw += wrap_angle(_want_yaw - cam_yaw) * std::min(1.0, 8 * dt);
}

void ViewCamera::cam_two(const Fingers::Gesture& g, QSize view, const std::function<gl::Camera()>& camera) {
    if (g.mode == "pinch" || g.mode == "twist") {
        // The whole movement since the fingers came down counts once the mode settles.
        const auto [o0, d0] = camera().ray(g.c, view);
        cam_dist = std::clamp(cam_dist / std::max(0.01, g.mzoom), lim_.dist_min, lim_.dist_max);
        if (g.mode == "twist") {
            _want_yaw += g.mturn;
            cam_yaw += g.mturn;
        }
        // The same screen point is cast again after the change, and the target shifts to keep the
        // ground under the fingers.
        const auto [o1, d1] = camera().ray(g.c, view);
        cam_target = Fingers::keep_ground({o0, d0}, {o1, d1}, cam_target);
    } else if (g.mode == "slide") {
        cam_turn(g.mpan);
    }
}

gl::Camera ViewCamera::cam_make(float fov, float far_z) const {
    gl::Camera c;
    c.fov_deg = fov;
    c.near_z = 0.5f;
    c.far_z = far_z;
    c.xf = Stage::cam_xf(cam_target, cam_yaw, cam_pitch, cam_dist);
    return c;
}

} // namespace zz
