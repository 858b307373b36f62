/*
 * Paints backdrop pieces straight onto the caller's painter from plain shapes, with positions and
 * sizes given by the arguments. Nothing is kept between calls: movement comes from the time or
 * flap value passed in, so equal arguments draw the same picture. The public painters that change
 * pen, brush or render hints save the painter first and restore it afterwards. Callers set depth
 * by call order, since later shapes cover earlier ones.
 */
#include "art/scenery.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QLinearGradient>
#include <QPolygonF>

namespace zz {

namespace {

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor with_alpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(std::clamp(a, 0.0, 1.0)));
    return c;
}

QColor lightened(const QColor& c, double amount) {
    // White is given the colour's own alpha, so blending leaves the opacity unchanged.
    return mix(c, QColor::fromRgbF(1, 1, 1, c.alphaF()), amount);
}

// A rectangle rising h from the line base_y, centred on cx.
void block(QPainter& p, double cx, double base_y, double w, double h, const QColor& col) {
    p.fillRect(QRectF(cx - w / 2, base_y - h, w, h), col);
}

// A flag hanging to the right of (x, top), its edges waving more towards the free end.
void flag_cloth(QPainter& p, double x, double top, double len, double h, int segs, double amp, double speed,
                double t, const QColor& col) {
    // The outline runs along the top edge and back along the bottom. Both edges share one wave, so
    // the cloth keeps its height h, and the factor u makes the wave zero at the pole.
    QPolygonF poly;
    for (int i = 0; i <= segs; ++i) {
        const double u = static_cast<double>(i) / segs;
        poly << QPointF(x + len * u, top + amp * u * std::sin(speed * t + 5 * u));
    }
    for (int i = segs; i >= 0; --i) {
        const double u = static_cast<double>(i) / segs;
        poly << QPointF(x + len * u, top + h + amp * u * std::sin(speed * t + 5 * u));
    }
    p.setBrush(col);
    p.drawPolygon(poly);
}

void pole(QPainter& p, double x, double foot, double h, double w, const QColor& col) {
    // Smoothing is switched on for this thin shape alone; the restore gives the castle back its
    // unsmoothed setting.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(QRectF(x - w / 2, foot - h, w, h), col);
    p.restore();
}

} // namespace

QColor Scenery::sky_at(double t, const QColor& top, const QColor& mid, const QColor& bottom) {
    // Each half of the height is stretched to a full blend: t = 0.25 lies midway between top and
    // mid, t = 0.75 midway between mid and bottom.
    return t < 0.5 ? mix(top, mid, 2 * t) : mix(mid, bottom, 2 * (t - 0.5));
}

void Scenery::sky(QPainter& p, const QRectF& r, const QColor& top, const QColor& mid, const QColor& bottom) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    // An even count puts the middle colour exactly on a band edge (12 / 24 = 0.5), so no band has
    // to blend across it.
    constexpr int bands = 24;
    for (int i = 0; i < bands; ++i) {
        const double t0 = static_cast<double>(i) / bands, t1 = static_cast<double>(i + 1) / bands;
        const double y0 = r.top() + r.height() * t0, y1 = r.top() + r.height() * t1;
        QLinearGradient g(QPointF(0, y0), QPointF(0, y1));
        g.setColorAt(0, sky_at(t0, top, mid, bottom));
        g.setColorAt(1, sky_at(t1, top, mid, bottom));
        // Each band reaches a pixel lower so no seam shows between bands.
        p.fillRect(QRectF(r.left(), y0, r.width(), y1 - y0 + 1.0), g);
    }
    p.restore();
}

void Scenery::sun(QPainter& p, QPointF c, double rad, const QColor& col) {
    p.save();
    p.setPen(Qt::NoPen);
    // Radius factor and opacity, largest first. The discs overlap, so the glow builds inwards:
    // just outside the sun all six together cover about 47 percent.
    static constexpr std::array<std::pair<double, double>, 6> glow{
        {{2.6, 0.05}, {2.3, 0.07}, {2.0, 0.09}, {1.7, 0.11}, {1.4, 0.13}, {1.1, 0.15}}};
    for (const auto& [k, a] : glow) {
        p.setBrush(with_alpha(col, a));
        p.drawEllipse(c, rad * k, rad * k);
    }
    p.setBrush(lightened(col, 0.3));
    p.drawEllipse(c, rad, rad);
    p.restore();
}

double Scenery::ridge(double x, double amp, double freq, double phase) {
    // The weights sum to 1, which keeps the height within amp. The uneven frequency ratios make
    // the outline repeat only after ten of the slow waves.
    return amp * (0.55 * std::sin(freq * x + phase) + 0.3 * std::sin(2.3 * freq * x + 1.7 * phase) +
                  0.15 * std::sin(5.1 * freq * x + 0.3 * phase));
}

void Scenery::hills(QPainter& p, double w, double base_y, double amp, double freq, double phase,
                    const QColor& col, double bottom) {
    QPolygonF poly;
    poly << QPointF(-10, bottom);
    for (int i = 0; i <= 60; ++i) {
        // The outline overshoots both sides by 10 so its end edges stay out of view; the ridge is
        // subtracted below because y grows downwards.
        const double x = -10 + (w + 20) * i / 60.0;
        poly << QPointF(x, base_y - ridge(x, amp, freq, phase));
    }
    poly << QPointF(w + 10, bottom);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    p.drawPolygon(poly);
    p.restore();
}

void Scenery::cloud(QPainter& p, QPointF c, double s, const QColor& col) {
    // Centre offsets and radius as fractions of s. Together the discs reach from -1.02 s to 1.05 s
    // across, and a translucent colour shows darker or denser where they overlap.
    static constexpr std::array<std::array<double, 3>, 7> discs{{{0, 0, 0.5},
                                                                 {0.45, 0.08, 0.38},
                                                                 {-0.45, 0.1, 0.36},
                                                                 {0.2, -0.2, 0.36},
                                                                 {-0.2, -0.15, 0.3},
                                                                 {0.8, 0.15, 0.25},
                                                                 {-0.8, 0.17, 0.22}}};
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    for (const auto& d : discs)
        p.drawEllipse(QPointF(c.x() + d[0] * s, c.y() + d[1] * s), d[2] * s, d[2] * s);
    p.restore();
}

void Scenery::bird(QPainter& p, QPointF pt, double s, double flap, const QColor& col) {
    // Only the wing tips move, by up to half of s; a positive sine lifts them, as smaller y is
    // higher.
    const double w = 0.5 * std::sin(flap);
    const QPointF pts[5] = {pt + QPointF(-s, -s * w), pt + QPointF(-0.4 * s, -0.1 * s), pt,
                            pt + QPointF(0.4 * s, -0.1 * s), pt + QPointF(s, -s * w)};
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(col, std::max(1.0, 0.18 * s));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(pts, 5);
    p.restore();
}

void Scenery::_crenels(QPainter& p, double x0, double x1, double y, double m, const QColor& col) {
    // A step of zero would leave the loop below running forever; this form of the test rejects NaN
    // as well.
    if (!(m > 0)) return;
    bool merlon = true;
    // Merlons and gaps alternate, starting with a merlon, and the last is cut at x1. From 0 to 10
    // with m = 4, merlons cover 0..4 and 8..10. A remainder of half a unit or less is dropped.
    for (double x = x0; x < x1 - 0.5; x += m, merlon = !merlon)
        if (merlon) p.fillRect(QRectF(x, y - m, std::min(m, x1 - x), m), col);
}

double Scenery::window_flicker(double t, double cx, double ry) {
    // Stays within 0.7..1; the column and row terms shift the phase so that windows differ.
    return 0.85 + 0.15 * std::sin(3 * t + 10 * cx + 7 * ry);
}

// Every measure is a multiple of s from the middle of the foot, and the main pole ends at 1.55 +
// 0.3 + 0.45 = 2.3 s above it. Masonry shares one colour, so windows and gate have to be painted
// after the blocks they sit on.
void Scenery::castle_silhouette(QPainter& p, QPointF base, double s, const QColor& col, const QColor& win,
                                double t, const QColor& flag) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    const double bx = base.x(), by = base.y();

    // Curtain wall.
    block(p, bx, by, 3.2 * s, 0.55 * s, col);
    _crenels(p, bx - 1.6 * s, bx + 1.6 * s, by - 0.55 * s, 0.07 * s, col);

    // Towers.
    static constexpr std::array<std::pair<double, double>, 4> towers{
        {{-1.6, 0.95}, {-0.75, 0.8}, {0.75, 0.8}, {1.6, 0.95}}};
    for (const auto& [ox, hk] : towers) {
        const double cx = bx + ox * s, h = hk * s, top = by - h;
        block(p, cx, by, 0.34 * s, h, col);
        _crenels(p, cx - 0.19 * s, cx + 0.19 * s, top, 0.065 * s, col);
        p.fillRect(QRectF(cx - 0.19 * s, top - 0.02 * s, 0.38 * s, 0.04 * s), col);
        p.fillRect(QRectF(cx - 0.025 * s, by - 0.6 * h, 0.05 * s, 0.09 * s), win);
    }

    // Keep and its two roof turrets.
    const double kh = 1.55 * s, ktop = by - kh;
    block(p, bx, by, 0.9 * s, kh, col);
    _crenels(p, bx - 0.47 * s, bx + 0.47 * s, ktop, 0.08 * s, col);
    for (double ox : {-0.3, 0.3}) {
        block(p, bx + ox * s, ktop, 0.24 * s, 0.3 * s, col);
        _crenels(p, bx + (ox - 0.13) * s, bx + (ox + 0.13) * s, ktop - 0.3 * s, 0.05 * s, col);
    }

    // Keep windows, flickering out of step like candlelight.
    for (double ry : {0.35, 0.6, 0.85})
        for (double cx : {-0.22, 0.0, 0.22})
            p.fillRect(QRectF(bx + (cx - 0.03) * s, by - ry * kh, 0.06 * s, 0.1 * s),
                       with_alpha(win, win.alphaF() * window_flicker(t, cx, ry)));

    // Gate.
    p.fillRect(QRectF(bx - 0.12 * s, by - 0.3 * s, 0.24 * s, 0.3 * s), with_alpha(win, 0.5));

    // Main flag on the right-hand turret, the second on the outer left tower.
    const double turret_top = ktop - 0.3 * s;
    // The pole keeps a width of at least 2, which takes effect for s below about 67.
    pole(p, bx + 0.3 * s, turret_top, 0.45 * s, std::max(2.0, 0.03 * s), col);
    flag_cloth(p, bx + 0.3 * s, turret_top - 0.45 * s, 0.42 * s, 0.2 * s, 8, 0.03 * s, 4.0, t, flag);
    // Repeats the outer towers' height from the table above; change both together or the flag
    // leaves its tower.
    const double ltop = by - 0.95 * s;
    pole(p, bx - 1.6 * s, ltop, 0.3 * s, std::max(2.0, 0.025 * s), col);
    flag_cloth(p, bx - 1.6 * s, ltop - 0.3 * s, 0.28 * s, 0.13 * s, 6, 0.025 * s, 4.5, t, flag);
    p.restore();
}

} // namespace zz
