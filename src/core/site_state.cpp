#include "core/site_state.h"

#include <algorithm>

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
    workers = std::max(workers, 0.0);
    lvl = std::max(lvl, 0);
    carts = std::max(carts, 0);
    out = std::max(out, 0);
}

} // namespace zz
