#pragma once
// Scenery: painters of the backdrops behind the front screens (sky, sun, hills, clouds, birds and
// a castle silhouette). Stateless; painters that move take the caller's running time t.
#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

namespace zz {

class Scenery {
public:
    // A smooth three-stop vertical gradient over r, painted in 24 bands.
    static void sky(QPainter& p, const QRectF& r, const QColor& top, const QColor& mid, const QColor& bottom);
    // The sky's colour at fraction t (0 top, 1 bottom) of its height.
    static QColor sky_at(double t, const QColor& top, const QColor& mid, const QColor& bottom);
    static void sun(QPainter& p, QPointF c, double rad, const QColor& col);
    static void hills(QPainter& p, double w, double base_y, double amp, double freq, double phase,
                      const QColor& col, double bottom);
    // The height of the ridge above the base line at x (within amp of it).
    static double ridge(double x, double amp, double freq, double phase);
    static void cloud(QPainter& p, QPointF c, double s, const QColor& col);
    static void bird(QPainter& p, QPointF pt, double s, double flap, const QColor& col);
    static void castle_silhouette(QPainter& p, QPointF base, double s, const QColor& col, const QColor& win,
                                  double t, const QColor& flag);

    // The opacity factor of keep window (column offset cx, row fraction ry) at time t.
    static double window_flicker(double t, double cx, double ry);
    // Merlons of width and height m on the line y from x0 to x1.
    static void _crenels(QPainter& p, double x0, double x1, double y, double m, const QColor& col);
};

} // namespace zz
