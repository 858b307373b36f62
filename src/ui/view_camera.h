#pragma once
// ViewCamera: the camera the town and castle views share. It circles a target on the ground at a
// distance, turned and tilted, and is moved by the pointer, the wheel, held keys and fingers
// within each view's own limits. The views derive from it, so its fields are theirs.
#include <functional>

#include <QPointF>
#include <QSet>
#include <QSize>
#include <QVector3D>

#include "three/gl/scene.h"
#include "ui/gesture_tracker.h"

class QKeyEvent;

namespace zz {

class ViewCamera {
public:
    struct Limits {
        double dist_min, dist_max; // how near and far the camera may come
        double pitch_min;          // the steepest look down (the shallowest is -0.35)
    };
    ViewCamera(QVector3D target, double dist, double yaw, double pitch, Limits lim)
        : cam_target(target), cam_dist(dist), cam_yaw(yaw), _want_yaw(yaw), cam_pitch(pitch), lim_(lim) {}

    QVector3D cam_target;
    double cam_dist, cam_yaw, _want_yaw, cam_pitch;

    // The ground follows a drag of the pointer or of one finger by d pixels.
    void cam_pan(QPointF d);
    // A drag that turns the view (and tilts it by its height).
    void cam_turn(QPointF d);
    void cam_wheel(int angle_delta);
    // Q and E turn by an eighth; arrows and WASD are held. False for any other key.
    bool cam_key_press(const QKeyEvent* e);
    void cam_key_release(const QKeyEvent* e);
    void cam_keys_clear() { keys_.clear(); }
    // A frame: held keys move the target (when keys is true) and the turn eases to the wanted one.
    void cam_step(double dt, bool keys);
    // Two fingers, by the settled mode: a pinch zooms and a twist zooms and turns about the ground
    // between the fingers; a slide turns and tilts. `camera` gives the view's camera as it stands.
    void cam_two(const Fingers::Gesture& g, QSize view, const std::function<gl::Camera()>& camera);
    // The camera's placement for a lens and a far plane.
    gl::Camera cam_make(float fov, float far_z) const;

private:
    QVector3D right() const;
    QVector3D back() const;
    Limits lim_;
    QSet<int> keys_;
};

} // namespace zz
