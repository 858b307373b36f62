#include "battle/battle_world.h"

#include "core/game.h"

namespace zz {

BattleSetup battle_setup(Game& g, const BattleRecord& r) {
    BattleSetup s = BattleSetup::from(r, g.battle_ctx(r));
    s.me = g.me;
    const bool stored = r.tiers && (!r.tiers->a.empty() || !r.tiers->d.empty());
    for (int side = 0; side < 2; ++side) {
        const std::string& fid = side == 0 ? r.att : r.def;
        if (!stored) {
            s.tiers[side].clear();
            for (std::string_view u : Defs::UNIT_ORDER)
                s.tiers[side][std::string(u)] = g.tier_of(fid, u);
        }
        s.smithy[side] = g.smithy_bonus(fid);
        s.c1[side] = g.faction_color(fid);
        s.c2[side] = g.faction_color2(fid);
        s.names[side] = g.who(fid);
        if (const auto it = g.F.find(fid); it != g.F.end()) s.arms[side] = it->second.arms;
    }
    const auto d = g.F.find(r.def);
    s.def_free = d != g.F.end() && d->second.kind == "free";
    return s;
}

void hand_quick_finish_to(Battle& battle, Game& g, const BattleRecord& r) {
    battle.auto_battle = [&g, r](const QuickFinish& q) {
        BattleRecord copy = r;
        copy.aunits = q.aunits;
        copy.dunits = q.dunits;
        copy.militia_now = q.militia_now;
        if (q.dmg_now) copy.dmg_now = *q.dmg_now;
        return g.auto_battle(copy);
    };
}

Var fight_headless(Game& g, const BattleRecord& r, std::uint64_t seed) {
    Battle battle;
    battle.setup(battle_setup(g, r), seed);
    hand_quick_finish_to(battle, g, r);
    return g.apply_battle(r, battle.run_headless(), true);
}

} // namespace zz
