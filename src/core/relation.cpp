/*
 * Lists the members of Relation in one table, built at the first call and shared afterwards.
 */
#include "core/relation.h"

namespace zz {

const Fields<Relation>& Relation::fields() {
    static const Fields<Relation> f{ZZ_FIELD(Relation, s), ZZ_FIELD(Relation, since),
                                    ZZ_FIELD(Relation, until), ZZ_FIELD(Relation, begin),
                                    ZZ_FIELD(Relation, hold)};
    return f;
}

} // namespace zz
