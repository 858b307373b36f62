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

} // namespace zz
