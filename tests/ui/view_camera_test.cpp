#include <gtest/gtest.h>

#include <QKeyEvent>

#include "ui/view_camera.h"

using namespace zz;

namespace {
// The ground point (height 0) under a screen point of an 800 by 600 view.
QVector3D ground_under(const ViewCamera& c, QPointF p) {
    const auto [o, d] = c.cam_make(36, 900).ray(p, QSize(800, 600));
    return *Fingers::ground_hit({o, d});
}
} // namespace

TEST(ViewCamera, APinchZoomsAboutTheGroundBetweenTheFingersWithinTheLimits) {
    ViewCamera c({0, 0, 0}, 80, 0.3, -0.9, {26, 170, -1.4});
    const auto cam = [&c] { return c.cam_make(36, 900); };
    Fingers::Gesture g;
    g.k = "two";
    g.c = QPointF(600, 200);
    const QVector3D under = ground_under(c, g.c);
    g.mode = "pinch";
    g.zoom = 1.1;  // this event's own step ...
    g.mzoom = 2.0; // ... and the whole spread since the fingers came down, as the mode settles
    c.cam_two(g, QSize(800, 600), cam);
    EXPECT_DOUBLE_EQ(c.cam_dist, 40);
    EXPECT_LT((ground_under(c, g.c) - under).length(), 0.01) << "the ground stays under the fingers";
    g.mzoom = 4.0;
    c.cam_two(g, QSize(800, 600), cam);
    EXPECT_DOUBLE_EQ(c.cam_dist, 26) << "no nearer than the view allows";
    // A slide turns and tilts; an unsettled touch does nothing.
    g.mode = "slide";
    g.mpan = QPointF(100, -1000);
    c.cam_two(g, QSize(800, 600), cam);
    EXPECT_NEAR(c.cam_yaw, 0.3 - 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(c.cam_pitch, -0.35);
    g.mode = "";
    const QVector3D t = c.cam_target;
    c.cam_two(g, QSize(800, 600), cam);
    EXPECT_EQ(c.cam_target, t);
}

TEST(ViewCamera, HeldKeysMoveTheTargetOnlyWhileTheViewHasThem) {
    ViewCamera c({0, 0, 0}, 100, 0, -0.9, {22, 190, -1.35});
    QKeyEvent right(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier);
    EXPECT_TRUE(c.cam_key_press(&right));
    EXPECT_FALSE(c.cam_key_press(&other));
    c.cam_step(0.5, false);
    EXPECT_EQ(c.cam_target, QVector3D(0, 0, 0));
    c.cam_step(0.5, true);
    EXPECT_NEAR(c.cam_target.x(), 0.5 * 100 * 0.6, 1e-4);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier);
    c.cam_key_release(&up);
    const QVector3D t = c.cam_target;
    c.cam_step(0.5, true);
    EXPECT_EQ(c.cam_target, t);
}
