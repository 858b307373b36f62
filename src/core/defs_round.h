#pragma once
// Every cost of the rules is rounded to the nearest multiple of 5, halves away from zero.
// Products such as 10 x 1.45 land a hair below the half in floating point, so a margin far
// below any real difference decides halves the way exact arithmetic would.
#include <algorithm>
#include <cmath>

namespace zz::Defs {

inline int round5(double x) {
    if (!std::isfinite(x)) return 0;
    const double q = std::fabs(x) / 5.0;
    double n = std::floor(q);
    if (q - n >= 0.5 - 1e-9) n += 1.0;
    constexpr double lim = 2147483645.0; // the largest multiple of 5 an int holds
    return static_cast<int>(std::copysign(std::min(n * 5.0, lim), x));
}

} // namespace zz::Defs
