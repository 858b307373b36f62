#include "core/traveller.h"

namespace zz {

const Fields<Army>& Army::fields() {
    static const Fields<Army> f{ZZ_FIELD(Army, owner), ZZ_FIELD(Army, from), ZZ_FIELD(Army, target),
                                ZZ_FIELD(Army, mode),  ZZ_FIELD(Army, kind), ZZ_FIELD(Army, units),
                                ZZ_FIELD(Army, pts),   ZZ_FIELD(Army, legs), ZZ_FIELD(Army, seg),
                                ZZ_FIELD(Army, t)};
    return f;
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
