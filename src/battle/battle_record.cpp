/*
 * Builds, for each record type of a battle, the table that lists its members for loading and
 * saving, and repairs a loaded battle record's numbers. Each table is a function-local static: it
 * is built on the first call and handed out by reference from then on, so callers may keep that
 * reference. A member missing from its table is unknown to code that walks the table, so a new
 * member needs a ZZ_FIELD entry here besides its declaration.
 */
#include "battle/battle_record.h"

#include <algorithm>
#include <cmath>

namespace zz {

const Fields<BattleTiers>& BattleTiers::fields() {
    static const Fields<BattleTiers> f{ZZ_FIELD(BattleTiers, a), ZZ_FIELD(BattleTiers, d)};
    return f;
}

const Fields<BattleRecord>& BattleRecord::fields() {
    using B = BattleRecord;
    static const Fields<B> f{
        ZZ_FIELD(B, id),          ZZ_FIELD(B, region), ZZ_FIELD(B, att),         ZZ_FIELD(B, def),
        ZZ_FIELD(B, aunits),      ZZ_FIELD(B, dunits), ZZ_FIELD(B, sea),         ZZ_FIELD(B, from),
        ZZ_FIELD(B, kind),        ZZ_FIELD(B, mode),   ZZ_FIELD(B, workers),     ZZ_FIELD(B, wounded),
        ZZ_FIELD(B, field),       ZZ_FIELD(B, pos),    ZZ_FIELD(B, army),        ZZ_FIELD(B, inter),
        ZZ_FIELD(B, player_side), ZZ_FIELD(B, tiers),  ZZ_FIELD(B, militia_now), ZZ_FIELD(B, dmg_now)};
    return f;
}

void BattleRecord::normalize() {
    workers = std::max(workers, 0);
    // An absent value stays absent, so a battle that was not handed over does not gain a militia
    // count of 0.
    if (militia_now) militia_now = std::max(*militia_now, 0);
    // The finite test comes first because clamp does not catch NaN. Infinity also becomes 0.0, not
    // 1.0, while 1.7 becomes 1.0.
    if (dmg_now) dmg_now = std::isfinite(*dmg_now) ? std::clamp(*dmg_now, 0.0, 1.0) : 0.0;
}

const Fields<CastleGroup>& CastleGroup::fields() {
    static const Fields<CastleGroup> f{ZZ_FIELD(CastleGroup, u), ZZ_FIELD(CastleGroup, n),
                                       ZZ_FIELD(CastleGroup, i), ZZ_FIELD(CastleGroup, own)};
    return f;
}

const Fields<BattleCastle>& BattleCastle::fields() {
    static const Fields<BattleCastle> f{ZZ_FIELD(BattleCastle, layout), ZZ_FIELD(BattleCastle, groups)};
    return f;
}

const Fields<BattleCtx>& BattleCtx::fields() {
    using C = BattleCtx;
    static const Fields<C> f{
        ZZ_FIELD(C, walls), ZZ_FIELD(C, towers),  ZZ_FIELD(C, keep), ZZ_FIELD(C, moat), ZZ_FIELD(C, pits),
        ZZ_FIELD(C, oil),   ZZ_FIELD(C, militia), ZZ_FIELD(C, sea),  ZZ_FIELD(C, camp), ZZ_FIELD(C, site),
        ZZ_FIELD(C, field), ZZ_FIELD(C, castle),  ZZ_FIELD(C, dmg)};
    return f;
}

const Fields<BattleResult>& BattleResult::fields() {
    using R = BattleResult;
    static const Fields<R> f{ZZ_FIELD(R, att_won), ZZ_FIELD(R, aleft), ZZ_FIELD(R, dleft),
                             ZZ_FIELD(R, commanded), ZZ_FIELD(R, wall_dmg)};
    return f;
}

} // namespace zz
