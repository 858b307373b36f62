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
