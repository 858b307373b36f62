#pragma once
// Numbers from outside (files, arguments, the network) brought into a whole-number type: the value
// is held within the range first, so no cast ever meets a value its type cannot hold.
#include <cmath>
#include <concepts>
#include <cstdint>

#include "core/var.h"

namespace zz {

// x truncated toward zero, as a cast would, and held within [lo, hi]; nan_as for a NaN.
template <std::integral T> T clamp_cast(double x, T lo, T hi, T nan_as) {
    if (std::isnan(x)) return nan_as;
    if (x <= static_cast<double>(lo)) return lo;
    if (x >= static_cast<double>(hi)) return hi;
    return static_cast<T>(x);
}
template <std::integral T> T clamp_cast(double x, T lo, T hi) {
    return clamp_cast(x, lo, hi, lo);
}

// A number held in a value (whole or real) as clamp_cast gives it; def when v is no number.
template <std::signed_integral T> T clamp_cast(const Var& v, T lo, T hi, T def) {
    if (v.is_number_float()) return clamp_cast(v.get<double>(), lo, hi, def);
    if (!v.is_number()) return def;
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return hi;
    const std::int64_t i = v.get<std::int64_t>();
    return i <= static_cast<std::int64_t>(lo)   ? lo
           : i >= static_cast<std::int64_t>(hi) ? hi
                                                : static_cast<T>(i);
}

} // namespace zz
