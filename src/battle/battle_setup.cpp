#include "battle/battle_setup.h"

#include <algorithm>

namespace zz {

namespace {
// The most militia any town can muster (a share of the most people a town may hold), so that a
// battle from a damaged record stays the size of a real one.
constexpr int MILITIA_MAX = 20000;
} // namespace

BattleSetup BattleSetup::from(const BattleRecord& r, const BattleCtx& ctx) {
    BattleSetup s;
    s.id = r.id;
    s.att = r.att;
    s.def = r.def;
    s.aunits = r.aunits;
    s.dunits = r.dunits;
    s.region = r.region;
    s.sea = r.sea;
    s.field = r.field;
    s.walls = ctx.walls;
    s.militia = std::clamp(ctx.militia, 0, MILITIA_MAX);
    s.pits = ctx.pits;
    s.oil = ctx.oil;
    if (ctx.walls > 0 && ctx.castle) {
        s.castle = ctx.castle->layout;
        for (const CastleGroup& g : ctx.castle->groups)
            s.groups.push_back({g.u, g.n, g.i});
        s.dmg = ctx.dmg.value_or(0.0);
    }
    if (r.tiers) {
        for (const auto& [u, t] : r.tiers->a)
            s.tiers[0][u] = t;
        for (const auto& [u, t] : r.tiers->d)
            s.tiers[1][u] = t;
    }
    return s;
}

} // namespace zz
