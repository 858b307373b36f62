/*
 * Names the saved members of armies, carts and scouts in field tables and pulls their out-of-range
 * numbers back into range. Each table is built on the first call of its fields() and shared by
 * later calls. Each normalize() bounds seg by the record's own legs, so legs must be filled in
 * before it runs.
 */
#include "core/traveller.h"

#include <algorithm>
#include <cmath>

namespace zz {

const Fields<Army>& Army::fields() {
    using A = Army;
    // The member is for_ because "for" is a C++ keyword; the table still names it "for".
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
    // seg may equal legs.size(), one past the last leg: with 3 legs, 7 becomes 3 and -1 becomes 0.
    // Check it before indexing legs.
    seg = std::clamp(seg, 0, static_cast<int>(legs.size()));
    // NaN < 0.0 is false, so the finite test is what catches NaN.
    if (!std::isfinite(t) || t < 0.0) t = 0.0;
}

const Fields<Cart>& Cart::fields() {
    using C = Cart;
    static const Fields<C> f{
        ZZ_FIELD(C, id),    ZZ_FIELD(C, owner),    ZZ_FIELD(C, from),   ZZ_FIELD(C, to),
        ZZ_FIELD(C, goods), ZZ_FIELD(C, n),        ZZ_FIELD(C, pts),    ZZ_FIELD(C, legs),
        ZZ_FIELD(C, seg),   ZZ_FIELD(C, t),        ZZ_FIELD(C, escort), ZZ_FIELD(C, back),
        ZZ_FIELD(C, kind),  ZZ_FIELD(C, danger_t), ZZ_FIELD(C, sea),    ZZ_FIELD(C, pay),
        ZZ_FIELD(C, find),  ZZ_FIELD(C, phase),    ZZ_FIELD(C, what),   ZZ_FIELD(C, where),
        ZZ_FIELD(C, fpos),  ZZ_FIELD(C, got),      ZZ_FIELD(C, recall), ZZ_FIELD(C, hunted),
        ZZ_FIELD(C, hunt_t)};
    return f;
}

void Cart::normalize() {
    // Unlike an army's workers, n can't be 0: both 0 and -2 become 1.
    n = std::max(n, 1);
    seg = std::clamp(seg, 0, static_cast<int>(legs.size()));
    if (!std::isfinite(t) || t < 0.0) t = 0.0;
    if (!std::isfinite(danger_t) || danger_t < 0.0) danger_t = 0.0;
    // Amounts are mended one by one, so a bad one leaves the others as they were.
    for (std::size_t i = 0; i < Goods::N; ++i)
        if (!std::isfinite(goods[i]) || goods[i] < 0.0) goods[i] = 0.0;
    // A bad pay becomes absent, not 0; a pay of exactly 0 is kept.
    if (pay && (!std::isfinite(*pay) || *pay < 0.0)) pay.reset();
    if (got)
        for (std::size_t i = 0; i < Goods::N; ++i)
            if (!std::isfinite((*got)[i]) || (*got)[i] < 0.0) (*got)[i] = 0.0;
    // Only a non-finite hunt_t is dropped; a negative one stays, unlike danger_t.
    if (hunt_t && !std::isfinite(*hunt_t)) hunt_t.reset();
}

const Fields<Scout>& Scout::fields() {
    using S = Scout;
    static const Fields<S> f{ZZ_FIELD(S, id),   ZZ_FIELD(S, owner), ZZ_FIELD(S, from), ZZ_FIELD(S, to),
                             ZZ_FIELD(S, pts),  ZZ_FIELD(S, legs),  ZZ_FIELD(S, seg),  ZZ_FIELD(S, t),
                             ZZ_FIELD(S, back), ZZ_FIELD(S, lvl),   ZZ_FIELD(S, sea)};
    return f;
}

void Scout::normalize() {
    // Only the lower end is bounded; a high lvl passes unchanged.
    lvl = std::max(lvl, 0);
    seg = std::clamp(seg, 0, static_cast<int>(legs.size()));
    if (!std::isfinite(t) || t < 0.0) t = 0.0;
}

} // namespace zz
