/*
 * Works out distances, point-in-polygon tests and rectangle sums from the arguments alone, with no
 * shared state. Rectangles are a corner with a width and height, so joining them goes through the
 * far corners and back.
 */
#include "core/geometry.h"

#include <algorithm>
#include <cmath>

namespace zz::geo {

double dist(const Point& a, const Point& b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1];
    return std::sqrt(dx * dx + dy * dy);
}

// Finds the nearest point by projecting p onto the line, with t running from 0 at a to 1 at b. For
// p (3, 4) and a segment from (0, 0) to (10, 0), t is 0.3 and the distance 4.
double seg_dist(const Point& p, const Point& a, const Point& b) {
    const double ex = b[0] - a[0], ey = b[1] - a[1];
    const double len2 = ex * ex + ey * ey;
    if (len2 <= 0.0) return dist(p, a);
    const double t = std::clamp(((p[0] - a[0]) * ex + (p[1] - a[1]) * ey) / len2, 0.0, 1.0);
    return dist(p, {a[0] + t * ex, a[1] + t * ey});
}

bool in_polygon(const Point& p, const std::vector<Point>& poly) {
    const std::size_t n = poly.size();
    if (n < 3) return false;
    // Points this close to an edge count as on it, so a shore point belongs to its land.
    constexpr double EDGE = 1e-9;
    const double x = p[0], y = p[1];
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is tested too.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        if (x >= std::min(a[0], b[0]) - EDGE && x <= std::max(a[0], b[0]) + EDGE &&
            y >= std::min(a[1], b[1]) - EDGE && y <= std::max(a[1], b[1]) + EDGE) {
            const double ex = b[0] - a[0], ey = b[1] - a[1];
            const double cross = ex * (y - a[1]) - ey * (x - a[0]);
            // cross is the edge's length times the distance of p from its line, so the limit grows
            // with the length.
            if (std::abs(cross) <= EDGE * std::max(1.0, std::hypot(ex, ey))) return true;
        }
        // Even-odd crossing of a ray running towards +x.
        if ((a[1] > y) != (b[1] > y)) {
            // The ends lie on different sides of y, so the divisor is never 0.
            const double cx = a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
            if (x < cx) inside = !inside;
        }
    }
    return inside;
}

Rect bounds_of(const std::vector<Point>& pts) {
    if (pts.empty()) return {};
    double x0 = pts[0][0], y0 = pts[0][1], x1 = x0, y1 = y0;
    for (const auto& q : pts) {
        x0 = std::min(x0, q[0]);
        y0 = std::min(y0, q[1]);
        x1 = std::max(x1, q[0]);
        y1 = std::max(y1, q[1]);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// An empty rectangle still counts as a point: joining one at the origin with {5, 5, 2, 2} gives
// {0, 0, 7, 7}.
Rect unite(const Rect& a, const Rect& b) {
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect grow(const Rect& r, double by) {
    return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

} // namespace zz::geo
