#include "core/traveller.h"

#include <algorithm>
#include <cmath>

namespace zz {

const Fields<Army>& Army::fields() {
    using A = Army;
    static const Fields<A> f{ZZ_FIELD(A, id),      ZZ_FIELD(A, owner),   ZZ_FIELD(A, units),
                             ZZ_FIELD(A, pts),     ZZ_FIELD(A, legs),    ZZ_FIELD(A, seg),
                             ZZ_FIELD(A, t),       ZZ_FIELD(A, mode),    ZZ_FIELD(A, sea),
                             ZZ_FIELD(A, from),    ZZ_FIELD(A, target),  ZZ_FIELD(A, kind),
                             ZZ_FIELD(A, loot),    ZZ_FIELD(A, workers), ZZ_FIELD_AS(A, for_, "for"),
                             ZZ_FIELD(A, chase),   ZZ_FIELD(A, pos),     ZZ_FIELD(A, chase_t),
                             ZZ_FIELD(A, wounded), ZZ_FIELD(A, watched), ZZ_FIELD(A, feint),
                             ZZ_FIELD(A, helped)};
    return f;
}

void Army::normalize() {
    workers = std::max(workers, 0);
    seg = std::clamp(seg, 0, static_cast<int>(legs.size()));
    if (!std::isfinite(t) || t < 0.0) t = 0.0;
}

const Fields<Cart>& Cart::fields() {
    static const Fields<Cart> f{ZZ_FIELD(Cart, owner), ZZ_FIELD(Cart, from), ZZ_FIELD(Cart, to),
                                ZZ_FIELD(Cart, kind),  ZZ_FIELD(Cart, load), ZZ_FIELD(Cart, pts),
                                ZZ_FIELD(Cart, legs),  ZZ_FIELD(Cart, seg),  ZZ_FIELD(Cart, t)};
    return f;
}

const Fields<Scout>& Scout::fields() {
    static const Fields<Scout> f{ZZ_FIELD(Scout, owner), ZZ_FIELD(Scout, from), ZZ_FIELD(Scout, to),
                                 ZZ_FIELD(Scout, pts),   ZZ_FIELD(Scout, legs), ZZ_FIELD(Scout, seg),
                                 ZZ_FIELD(Scout, t)};
    return f;
}

} // namespace zz
