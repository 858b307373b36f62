#include <gtest/gtest.h>

#include "battle/battle_world.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

struct Siege {
    Game g = fixture::small_map_game();
    std::string sid;
    BattleRecord r;
    Siege() {
        for (const auto& id : g.settlement_ids)
            g.S.insert_or_assign(id, g._blank_settlement(id));
        g.F["player"].kind = "player";
        g.F["scots"].kind = "lord";
        sid = g.settlement_ids.front();
        Settlement& s = g.S.at(sid);
        s.owner = "scots";
        s.gar = {{"spearman", 20}, {"archer", 10}};
        s.walls = 2;
        s.towers = 1;
        g._invalidate();
        r.id = "a900";
        r.region = sid;
        r.att = "player";
        r.def = "scots";
        r.aunits = {{"spearman", 60}, {"archer", 30}, {"ram", 1}};
        r.dunits = s.gar;
    }
};

} // namespace

TEST(BattleWorld, SetUpFromTheWorld) {
    Siege w;
    const BattleSetup s = battle_setup(w.g, w.r);
    EXPECT_EQ(s.me, w.g.me);
    EXPECT_EQ(s.walls, 2);
    ASSERT_TRUE(s.castle.has_value());
    EXPECT_FALSE(s.groups.empty());
    EXPECT_EQ(s.names[1], w.g.who("scots"));
    EXPECT_EQ(s.tiers[1].at("spearman"), w.g.tier_of("scots", "spearman"));
    Battle b;
    b.setup(s, 3);
    EXPECT_TRUE(b.siege);
    EXPECT_EQ(b.player_side, 0);
    EXPECT_EQ(b.names[0], "You");
}

TEST(BattleWorld, FoughtHeadlessAndApplied) {
    Siege w;
    const Var sm = fight_headless(w.g, w.r, 5);
    EXPECT_TRUE(sm.is_object());
    // Taken, the place holds at most the attackers who came; held, at most its own garrison.
    const Settlement& s = w.g.S.at(w.sid);
    EXPECT_LE(s.gar.total(), s.owner == "player" ? 91 : 30);
    // The ram's work stays on the walls: the next siege there and a castle drawn by the shared
    // rubble rule (the place's hash as seed) show the same breaches.
    const double dmg = w.g.wall_damage(w.sid);
    ASSERT_GT(dmg, 0.0);
    EXPECT_DOUBLE_EQ(sm["wall_dmg"].get<double>(), dmg);
    w.r.att = s.owner == "player" ? "scots" : "player";
    w.r.def = s.owner;
    Battle next;
    next.setup(battle_setup(w.g, w.r), 1);
    ASSERT_TRUE(next.siege);
    Rng rng(1);
    SiegeCastle drawn;
    drawn.setup(*next.b.castle, next.walls_lvl, rng, false);
    drawn.apply_damage(dmg, SiegeCastle::seed_for(w.sid), false);
    EXPECT_EQ(next.castle->kind, drawn.kind);
    EXPECT_GT(next.castle->damage_now(), 0.0);
}

TEST(BattleWorld, QuickFinishGoesToTheAutomaticBattle) {
    Siege w;
    Battle b;
    b.setup(battle_setup(w.g, w.r), 5);
    hand_quick_finish_to(b, w.g, w.r);
    BattleResult got;
    int n = 0;
    b.finished.connect([&](const BattleResult& r) {
        got = r;
        ++n;
    });
    b._skip();
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(b.ended);
    EXPECT_TRUE(got.commanded);
    EXPECT_TRUE(got.wall_dmg.has_value());
    EXPECT_EQ(b.winner, got.att_won ? 0 : 1);
}

TEST(BattleWorld, APlaceThatIsGoneIsFoughtInTheOpen) {
    Siege w;
    w.r.region = "atlantis";
    w.r.aunits = {{"spearman", 10}, {"griffin", 4}};
    const BattleSetup s = battle_setup(w.g, w.r);
    EXPECT_EQ(s.walls, 0);
    Battle b;
    b.setup(s, 2);
    EXPECT_FALSE(b.siege);
    const BattleResult& r = b.run_headless();
    EXPECT_FALSE(r.aleft.has("griffin"));
    EXPECT_FALSE(r.wall_dmg.has_value());
}

TEST(BattleWorld, StoredReportsWatchedAgainEndAsRecorded) {
    Siege w;
    // Twenty battles decided by the automatic battle and kept as reports: sieges of the fixture's
    // walled town and fights in the field, the player attacking with armies of every make-up.
    const Units makes[] = {{{"spearman", 30}, {"archer", 10}},
                           {{"spearman", 12}, {"archer", 6}},
                           {{"knight", 10}, {"spearman", 20}, {"ram", 1}},
                           {{"archer", 25}, {"levy", 15}},
                           {{"spearman", 50}, {"mangonel", 1}}};
    for (int i = 0; i < 20; ++i) {
        BattleRecord r = w.r;
        r.id = "a" + std::to_string(1000 + i);
        r.aunits = makes[i % 5];
        if (i % 2 == 1) {
            r.field = true;
            r.mode = "field";
            r.dunits = {{"levy", 10 + 3 * i}, {"archer", 5}};
        }
        const BattleCtx ctx = w.g.battle_ctx(r);
        w.g._add_report(r, w.g.auto_battle(r), Var::object(), ctx, false);
    }
    ASSERT_EQ(w.g.reports().size(), 20u);
    const Settlement before = w.g.S.at(w.sid);
    std::array<int, 2> planned{0, 0}, died{0, 0};
    for (const BattleReport& rep : w.g.reports()) {
        const Var rec = w.g.report_battle(rep);
        Battle b;
        b.setup(replay_setup(w.g, rec), replay_seed(rec));
        ASSERT_TRUE(b.replay);
        ASSERT_EQ(b.fig_ratio, 1.0); // figures are men here
        const auto caps = b._fate_cap;
        const BattleResult& res = b.run_headless();
        EXPECT_EQ(res.att_won, rep.att_won) << rep.id.value_or(0);
        const int win = rep.att_won ? 0 : 1;
        for (int side = 0; side < 2; ++side) {
            const Units& recorded = side == 0 ? rep.aleft : rep.dleft;
            for (const auto& [u, q] : caps[side]) {
                const auto it = b._fate_dead[side].find(u);
                const int dead = it == b._fate_dead[side].end() ? 0 : it->second;
                const int figs = b.init_counts[side].at(u)[1];
                // Never more deaths than planned; the loser routs at the end.
                EXPECT_LE(dead, q) << rep.id.value_or(0) << " " << u;
                planned[side] += q;
                died[side] += dead;
                // In the field the winner's survivors are those recorded, but for the one figure
                // it always keeps.
                if (side == win && b.b.field) {
                    EXPECT_EQ(dead, q) << rep.id.value_or(0) << " " << u;
                    EXPECT_LE(std::abs(figs - dead - recorded.get(u)), 1) << u;
                }
            }
        }
    }
    // Before the walls horse cannot reach the defenders, nor the defenders them, so a siege may run
    // out of time short of its plan; still most of the planned deaths fall on both sides.
    for (int side = 0; side < 2; ++side)
        EXPECT_GE(died[side], 0.8 * planned[side]) << side;
    // Nothing reached the world.
    EXPECT_EQ(w.g.S.at(w.sid).gar, before.gar);
    EXPECT_EQ(w.g.S.at(w.sid).owner, before.owner);
    EXPECT_EQ(w.g.wall_damage(w.sid), 0.0);
    EXPECT_EQ(w.g.reports().size(), 20u);
}
