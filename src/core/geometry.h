#pragma once
// Plane geometry of the map: distances, bounding rectangles and point-in-polygon tests.
#include <vector>

#include "core/map_data.h"

namespace zz::geo {

double dist(const Point& a, const Point& b);
// Shortest distance from p to the segment a-b (to a itself when a and b coincide).
double seg_dist(const Point& p, const Point& a, const Point& b);
// Whether p lies inside the closed polygon (its outline counts as inside). Fewer than three points
// enclose nothing.
bool in_polygon(const Point& p, const std::vector<Point>& poly);
// The smallest rectangle holding every point; an empty rectangle at the origin for none.
Rect bounds_of(const std::vector<Point>& pts);
Rect unite(const Rect& a, const Rect& b);
Rect grow(const Rect& r, double by);

} // namespace zz::geo
