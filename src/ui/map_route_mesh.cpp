#include "ui/map_route_mesh.h"

#include <cmath>

namespace zz {

void MapRouteMesh::clear() {
    verts_.clear();
    batches_.clear();
}

void MapRouteMesh::batch(const QColor& c, bool solid, float reach, float on, float period, float phase) {
    const float a = float(c.alphaF());
    Batch b{{float(c.redF()) * a, float(c.greenF()) * a, float(c.blueF()) * a, a},
            reach,
            on,
            period,
            phase,
            solid,
            int(verts_.size() / FLOATS),
            0};
    if (!batches_.empty() && batches_.back().count == 0)
        batches_.back() = b;
    else
        batches_.push_back(b);
}

void MapRouteMesh::dashes(const QColor& c, double w, double on, double period, double phase) {
    batch(c, false, float(w / 2 + 0.5), float(on), float(period), float(phase));
}

void MapRouteMesh::heads(const QColor& c) {
    batch(c, true, 0, 0, 0, 0);
}

void MapRouteMesh::vertex(QPointF p, float a, float b, float c, float d) {
    verts_.insert(verts_.end(), {float(p.x()), float(p.y()), a, b, c, d});
    if (!batches_.empty()) ++batches_.back().count;
}

void MapRouteMesh::leg(QPointF a, QPointF b, double s0, double s1) {
    if (batches_.empty() || batches_.back().solid) return;
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    if (!(len > 0) || !(s1 > s0)) return;
    const QPointF u = d / len;
    // Across is (p - a) x u, positive on this side.
    const QPointF n(u.y(), -u.x());
    const double r = batches_.back().reach;
    // Half a pixel past each cut end: the pixels there are partly covered.
    const double lo = s0 - 0.5, hi = s1 + 0.5;
    const QPointF p0 = a + u * lo, p1 = a + u * hi;
    const auto corner = [&](const QPointF& base, double along, double side) {
        vertex(base + n * (side * r), float(along), float(side * r), float(along - s0), float(s1 - along));
    };
    corner(p0, lo, -1);
    corner(p1, hi, -1);
    corner(p0, lo, 1);
    corner(p1, hi, -1);
    corner(p1, hi, 1);
    corner(p0, lo, 1);
}

void MapRouteMesh::head(QPointF tip, QPointF d, double len, double half) {
    if (batches_.empty() || !batches_.back().solid) return;
    const QPointF n(-d.y(), d.x());
    const QPointF v[3] = {tip, tip - d * len + n * half, tip - d * len - n * half};
    // Each edge i (from v[i] to v[i+1]) as a unit normal pointing inward and its offset, so that
    // e_i(p) = normal . p - offset is the distance inside it.
    QPointF normal[3];
    double offset[3];
    for (int i = 0; i < 3; ++i) {
        const QPointF e = v[(i + 1) % 3] - v[i];
        const double l = std::hypot(e.x(), e.y());
        if (!(l > 0)) return;
        QPointF k(-e.y() / l, e.x() / l);
        const QPointF third = v[(i + 2) % 3];
        if (QPointF::dotProduct(k, third - v[i]) < 0) k = -k;
        normal[i] = k;
        offset[i] = QPointF::dotProduct(k, v[i]);
    }
    // The corners of the triangle grown by one pixel: each where two edges moved out by 1 meet.
    QPointF grown[3];
    for (int i = 0; i < 3; ++i) {
        const int a = (i + 2) % 3, b = i; // the edges that meet at v[i]
        const double c1 = offset[a] - 1, c2 = offset[b] - 1;
        const double det = normal[a].x() * normal[b].y() - normal[a].y() * normal[b].x();
        if (std::abs(det) < 1e-9) return;
        grown[i] = QPointF((c1 * normal[b].y() - c2 * normal[a].y()) / det,
                           (normal[a].x() * c2 - normal[b].x() * c1) / det);
    }
    for (const QPointF& p : grown) {
        float dist[3];
        for (int k = 0; k < 3; ++k)
            dist[k] = float(QPointF::dotProduct(normal[k], p) - offset[k]);
        vertex(p, dist[0], dist[1], dist[2], 0);
    }
}

} // namespace zz
