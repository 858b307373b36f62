/*
 * Builds each record's field list once, on first call, and resets a lordship's loosely typed
 * values when they have the wrong shape.
 */
#include "core/lordship.h"

namespace zz {

const Fields<ChronEntry>& ChronEntry::fields() {
    static const Fields<ChronEntry> f{ZZ_FIELD(ChronEntry, t), ZZ_FIELD(ChronEntry, text),
                                      ZZ_FIELD(ChronEntry, kind), ZZ_FIELD(ChronEntry, r)};
    return f;
}

const Fields<Lordship>& Lordship::fields() {
    static const Fields<Lordship> f{ZZ_FIELD(Lordship, P), ZZ_FIELD(Lordship, offers),
                                    ZZ_FIELD(Lordship, chronicle), ZZ_FIELD(Lordship, event)};
    return f;
}

// A value of the wrong type is replaced whole: offers holding an object becomes a fresh array. One
// of the right type keeps its contents as they are.
void Lordship::normalize() {
    if (!offers.is_array()) offers = Var::array();
    if (!event.is_object()) event = Var::object();
}

const Fields<HonourRow>& HonourRow::fields() {
    using R = HonourRow;
    static const Fields<R> f{ZZ_FIELD(R, human),  ZZ_FIELD(R, name),   ZZ_FIELD(R, house),
                             ZZ_FIELD(R, female), ZZ_FIELD(R, arms),   ZZ_FIELD(R, honour),
                             ZZ_FIELD(R, rank),   ZZ_FIELD(R, shires), ZZ_FIELD(R, places)};
    return f;
}

} // namespace zz
