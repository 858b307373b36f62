/*
 * Small value type for positions and offsets; the squared forms spare the root where distances are
 * only compared.
 */
#pragma once
// A 2D vector of the battlefield, in battle units.
#include <cmath>
#include <limits>

namespace zz {

struct Vec2 {
    double x = 0.0, y = 0.0;

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(double k) const { return {x * k, y * k}; }
    constexpr Vec2 operator/(double k) const { return {x / k, y / k}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    // Compares exactly, so a sum such as 0.1 + 0.2 does not equal 0.3.
    constexpr bool operator==(const Vec2&) const = default;

    double length() const { return std::sqrt(x * x + y * y); }
    constexpr double length_sq() const { return x * x + y * y; }
    double distance_to(Vec2 o) const { return (*this - o).length(); }
    constexpr double distance_sq(Vec2 o) const { return (*this - o).length_sq(); }
    // The unit vector; zero for a zero vector.
    Vec2 normalized() const {
        const double l = length();
        return l > 0.0 ? Vec2{x / l, y / l} : Vec2{};
    }
    // A point at most `d` nearer to `to`.
    Vec2 move_toward(Vec2 to, double d) const {
        const Vec2 v = to - *this;
        const double l = v.length();
        // Within d it lands exactly on the goal: steps of 4 from (0, 0) to (10, 0) give 4, 8, 10.
        // The 1e-12 test prevents a division by zero when d is negative.
        return (l <= d || l <= 1e-12) ? to : *this + v / l * d;
    }

    // Test with is_finite before doing arithmetic: infinity minus infinity is NaN.
    static constexpr Vec2 inf() {
        return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    }
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
};

} // namespace zz
