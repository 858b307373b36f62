#include "core/site_state.h"

#include <algorithm>
#include <cmath>

#include "core/defs_research.h"

namespace zz {

const Fields<CampLevelOrder>& CampLevelOrder::fields() {
    static const Fields<CampLevelOrder> f{ZZ_FIELD(CampLevelOrder, l), ZZ_FIELD(CampLevelOrder, t),
                                          ZZ_FIELD(CampLevelOrder, tot)};
    return f;
}

const Fields<SiteState>& SiteState::fields() {
    using O = SiteState;
    static const Fields<O> f{
        ZZ_FIELD(O, owner),    ZZ_FIELD(O, workers),  ZZ_FIELD(O, gar),     ZZ_FIELD(O, store),
        ZZ_FIELD(O, lvl),      ZZ_FIELD(O, home),     ZZ_FIELD(O, carts),   ZZ_FIELD(O, out),
        ZZ_FIELD(O, cq),       ZZ_FIELD(O, hit_t),    ZZ_FIELD(O, claim_t), ZZ_FIELD(O, broken),
        ZZ_FIELD(O, left),     ZZ_FIELD(O, total),    ZZ_FIELD(O, found_t), ZZ_FIELD(O, spent),
        ZZ_FIELD(O, born),     ZZ_FIELD(O, np),       ZZ_FIELD(O, np_t),    ZZ_FIELD(O, grow_t),
        ZZ_FIELD(O, rob_t),    ZZ_FIELD(O, raid_t),   ZZ_FIELD(O, ask_t),   ZZ_FIELD(O, paid_t),
        ZZ_FIELD(O, ask_mult), ZZ_FIELD(O, raid_aid), ZZ_FIELD(O, dem_h)};
    return f;
}

void SiteState::normalize() {
    // Far above what play reaches: a camp's workers and carts grow with its level alone.
    constexpr int CARTS_MAX = 10000;
    constexpr double WORKERS_MAX = 1e6;
    workers = std::clamp(workers, 0.0, WORKERS_MAX);
    lvl = std::clamp(lvl, 0, Defs::CAMP_MAX);
    for (CampLevelOrder& q : cq)
        q.l = std::clamp(q.l, 0, Defs::CAMP_MAX);
    carts = std::clamp(carts, 0, CARTS_MAX);
    out = std::clamp(out, 0, CARTS_MAX);
    // Only carts the camp has can be broken.
    broken = std::isfinite(broken) ? std::clamp(broken, 0.0, static_cast<double>(carts)) : 0.0;
}

} // namespace zz
