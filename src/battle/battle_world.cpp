/*
 * Turns a pending battle or a stored replay into a BattleSetup and can run either one without a
 * display. Both kinds of set-up are built from a record and a context first, then completed by
 * fill_from_world with what the game knows of the two factions. A watched replay ends with its
 * result, while a fought battle passes its result on to apply_battle.
 */
#include "battle/battle_world.h"

#include "core/game.h"
#include "core/hash.h"

namespace zz {

namespace {

// The world's answers for both sides: tiers when the record stores none, smithy bonuses,
// colours, names and arms.
void fill_from_world(Game& g, const BattleRecord& r, BattleSetup& s) {
    s.me = g.me;
    // Tiers stored for either side count for both: a side left empty is then not filled from the
    // world.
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
        // Looked up with find so that an unknown faction is not added to g.F; its arms keep their
        // default.
        if (const auto it = g.F.find(fid); it != g.F.end()) s.arms[side] = it->second.arms;
    }
    const auto d = g.F.find(r.def);
    s.def_free = d != g.F.end() && d->second.kind == "free";
}

} // namespace

BattleSetup battle_setup(Game& g, const BattleRecord& r) {
    BattleSetup s = BattleSetup::from(r, g.battle_ctx(r));
    fill_from_world(g, r, s);
    return s;
}

BattleSetup replay_setup(Game& g, const Var& rec) {
    const Var none = Var::object();
    const Var& v = rec.is_object() ? rec : none;
    const BattleRecord r = from_var<BattleRecord>(v);
    const auto c = v.find("ctx");
    const BattleCtx ctx = c != v.end() && c->is_object() ? from_var<BattleCtx>(*c) : g.battle_ctx(r);
    BattleSetup s = BattleSetup::from(r, ctx);
    s.replay = ReplayPlan::read(v);
    fill_from_world(g, r, s);
    return s;
}

std::uint64_t replay_seed(const Var& rec) {
    std::string id;
    // Records without a text id all hash the empty string and so share one seed.
    if (rec.is_object())
        if (const auto it = rec.find("id"); it != rec.end() && it->is_string()) id = it->get<std::string>();
    return text_hash(id);
}

BattleResult watch_headless(Game& g, const Var& rec, std::uint64_t seed) {
    Battle battle;
    battle.setup(replay_setup(g, rec), seed);
    return battle.run_headless();
}

void hand_quick_finish_to(Battle& battle, Game& g, const BattleRecord& r) {
    // The game is held by reference and must outlive the callback; the record is held by value,
    // and each call changes only a fresh copy of it.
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
