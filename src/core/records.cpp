/*
 * Holds the field tables of the world's records: places, factions and what moves between places.
 * Each fields() builds its table once, on the first call, and gives every caller the same
 * reference. The functions keep no other state and do not depend on each other or on any order of
 * calls.
 */
#include "core/faction.h"
#include "core/profile.h"
#include "core/relation.h"
#include "core/settlement.h"
#include "core/site_state.h"
#include "core/traveller.h"

namespace zz {

const Fields<Settlement>& Settlement::fields() {
    // A function-local static is set up once even if several threads arrive together, and it lives
    // until the program ends, so the returned reference can be kept.
    static const Fields<Settlement> f{ZZ_FIELD(Settlement, owner), ZZ_FIELD(Settlement, gar),
                                      ZZ_FIELD(Settlement, res), ZZ_FIELD(Settlement, hap),
                                      ZZ_FIELD(Settlement, seat), ZZ_FIELD(Settlement, tier)};
    return f;
}

// Sites share owner and gar with settlements, but count workers, a store and a level where
// Settlement lists res, hap, seat and tier.
const Fields<SiteState>& SiteState::fields() {
    static const Fields<SiteState> f{ZZ_FIELD(SiteState, owner), ZZ_FIELD(SiteState, workers),
                                     ZZ_FIELD(SiteState, gar), ZZ_FIELD(SiteState, store),
                                     ZZ_FIELD(SiteState, level)};
    return f;
}

const Fields<Faction>& Faction::fields() {
    static const Fields<Faction> f{ZZ_FIELD(Faction, kind), ZZ_FIELD(Faction, name), ZZ_FIELD(Faction, ruler),
                                   ZZ_FIELD(Faction, pers), ZZ_FIELD(Faction, cult), ZZ_FIELD(Faction, c1),
                                   ZZ_FIELD(Faction, c2),   ZZ_FIELD(Faction, arms), ZZ_FIELD(Faction, res),
                                   ZZ_FIELD(Faction, alive)};
    return f;
}

const Fields<Profile>& Profile::fields() {
    static const Fields<Profile> f{ZZ_FIELD(Profile, name), ZZ_FIELD(Profile, house), ZZ_FIELD(Profile, arms),
                                   ZZ_FIELD(Profile, rank), ZZ_FIELD(Profile, honour), ZZ_FIELD(Profile, age),
                                   ZZ_FIELD(Profile, crowned), ZZ_FIELD(Profile, last_seen),
                                   ZZ_FIELD(Profile, away_h)};
    return f;
}

// Army, Cart and Scout list the same members for the journey: from, to, pts, legs, seg and t. A
// change to how a journey is kept has to be made in all three tables.
const Fields<Army>& Army::fields() {
    static const Fields<Army> f{ZZ_FIELD(Army, owner), ZZ_FIELD(Army, from),  ZZ_FIELD(Army, to),
                                ZZ_FIELD(Army, mode),  ZZ_FIELD(Army, kind),  ZZ_FIELD(Army, units),
                                ZZ_FIELD(Army, pts),   ZZ_FIELD(Army, legs),  ZZ_FIELD(Army, seg),
                                ZZ_FIELD(Army, t)};
    return f;
}

// Beyond the journey a cart carries its load and a kind; it has no units and no mode.
const Fields<Cart>& Cart::fields() {
    static const Fields<Cart> f{ZZ_FIELD(Cart, owner), ZZ_FIELD(Cart, from), ZZ_FIELD(Cart, to),
                                ZZ_FIELD(Cart, kind),  ZZ_FIELD(Cart, load), ZZ_FIELD(Cart, pts),
                                ZZ_FIELD(Cart, legs),  ZZ_FIELD(Cart, seg),  ZZ_FIELD(Cart, t)};
    return f;
}

// The shortest of the three travellers: an owner and the journey, with nothing carried.
const Fields<Scout>& Scout::fields() {
    static const Fields<Scout> f{ZZ_FIELD(Scout, owner), ZZ_FIELD(Scout, from), ZZ_FIELD(Scout, to),
                                 ZZ_FIELD(Scout, pts),   ZZ_FIELD(Scout, legs), ZZ_FIELD(Scout, seg),
                                 ZZ_FIELD(Scout, t)};
    return f;
}

const Fields<Relation>& Relation::fields() {
    static const Fields<Relation> f{ZZ_FIELD(Relation, s), ZZ_FIELD(Relation, since), ZZ_FIELD(Relation, until),
                                    ZZ_FIELD(Relation, begin), ZZ_FIELD(Relation, hold)};
    return f;
}

} // namespace zz
