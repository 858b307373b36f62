/*
 * Finds the place, army or cart under a screen point by scanning the caller's list, and returns
 * its id, or an empty string when nothing is in reach.
 */
#include "ui/map_pick.h"

#include <cmath>
#include <limits>

namespace zz {

namespace {
double dist(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}
} // namespace

std::string MapPick::place_at(const std::vector<MapMarker>& markers, QPointF p, double reach) {
    const MapMarker* best = nullptr;
    double best_d = std::numeric_limits<double>::infinity();
    for (const auto& m : markers) {
        const double d = dist(m.c, p);
        if (d < m.r + reach && d < best_d) best = &m, best_d = d;
    }
    return best ? best->id : "";
}

std::string MapPick::army_at(const std::vector<MapMover>& armies, QPointF p, double reach) {
    // Moving the point down centres the hit circle above the army's position: one at y = 100 is
    // hit around y = 86.
    const QPointF q = p + QPointF(0, 14);
    const MapMover* best = nullptr;
    double best_d = std::numeric_limits<double>::infinity();
    for (const auto& a : armies) {
        double d = dist(a.pos, q);
        if (d >= 22 + reach) continue;
        // Comes after the reach test, which needs the true distance. An own army at 20 becomes
        // -980 and beats another at 3; own armies still rank by distance.
        if (a.own) d -= 1000;
        if (d < best_d) best = &a, best_d = d;
    }
    return best ? best->id : "";
}

std::string MapPick::cart_at(const std::vector<MapMover>& carts, QPointF p, double reach, double zoom) {
    // At exactly 0.9 carts can still be hit.
    if (zoom < 0.9) return "";
    const QPointF q = p + QPointF(0, 6);
    for (const auto& c : carts)
        if (dist(c.pos, q) < 14 + reach) return c.id;
    return "";
}

} // namespace zz
