#pragma once
// Hit rules of the world map: the places drawn in the last overlay pass (their hit circles),
// armies and carts under a screen point. Plain data in screen pixels, so tests need no display.
#include <string>
#include <vector>

#include <QPointF>

namespace zz {

struct MapMarker {
    std::string id;
    QPointF c; // screen centre
    double r = 12.0;
};

struct MapMover {
    std::string id;
    QPointF pos; // screen position
    bool own = false;
};

namespace MapPick {
// The nearest marker whose distance is below its radius plus reach; the first drawn on a tie.
std::string place_at(const std::vector<MapMarker>& markers, QPointF p, double reach);
// Armies measured against the point 14 pixels lower, out from 22 + reach; the player's own count
// 1,000 pixels nearer, so any of them in reach wins.
std::string army_at(const std::vector<MapMover>& armies, QPointF p, double reach);
// The first cart (table order) less than 14 + reach from the point 6 pixels lower; none below
// zoom 0.9.
std::string cart_at(const std::vector<MapMover>& carts, QPointF p, double reach, double zoom);
} // namespace MapPick

} // namespace zz
