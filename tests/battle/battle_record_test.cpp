// The battle record, its context and result keep every key through saving and loading.
#include <gtest/gtest.h>

#include "battle/battle_record.h"

namespace zz {
namespace {

TEST(BattleRecord, RoundTripsAndLeavesAbsentKeysOut) {
    BattleRecord b;
    b.id = "a7";
    b.region = "devon";
    b.att = "player";
    b.def = "free";
    b.aunits = Units{{"spearman", 12}, {"archer", 4}};
    b.dunits = Units{{"levy", 9}};
    b.sea = true;
    b.from = "cornwall";
    b.workers = 3;
    b.wounded = Units{{"spearman", 1}};
    b.player_side = "att";
    b.tiers = BattleTiers{{{"spearman", 2}}, {{"levy", 1}}};
    const Var v = to_var(b);
    EXPECT_FALSE(v.contains("pos"));
    EXPECT_FALSE(v.contains("army"));
    EXPECT_FALSE(v.contains("militia_now"));
    EXPECT_EQ(v["aunits"], (Var{{"spearman", 12}, {"archer", 4}}));
    EXPECT_EQ(v["tiers"]["a"]["spearman"], 2);
    const BattleRecord back = from_var<BattleRecord>(v);
    // Compares the saved forms, so a value altered or lost by loading shows up as a difference in
    // the second save.
    EXPECT_EQ(to_var(back), v);

    // Damaged values load as sound ones.
    Var bad = v;
    bad["workers"] = -5;
    bad["dmg_now"] = 7.0;
    bad["aunits"] = Var{{"spearman", 2.5}, {"archer", -1}};
    // Loading mends each value by its own rule: -5 workers become 0, damage 7.0 is held to 1, 2.5
    // spearmen round to 3, and the archers at -1 vanish from the units instead of staying as a
    // zero entry.
    const BattleRecord fixed = from_var<BattleRecord>(bad);
    EXPECT_EQ(fixed.workers, 0);
    EXPECT_EQ(fixed.dmg_now, 1.0);
    EXPECT_EQ(fixed.aunits, (Units{{"spearman", 3}}));
}

TEST(BattleRecord, ContextKeepsItsCastleAndOwnPostings) {
    BattleCtx c;
    c.walls = 2;
    c.towers = 3;
    c.militia = 18;
    // The castle is optional and must be filled before its layout and groups are reached through
    // it.
    c.castle = BattleCastle{};
    c.castle->layout.cells.insert_or_assign(Zizuze::idx(20, 12), Zizuze::WALL);
    c.castle->groups = {{"archer", 5, Zizuze::idx(20, 12), true}, {"levy", 4, 509, std::nullopt}};
    c.dmg = 0.25;
    const Var v = to_var(c);
    EXPECT_EQ(v["castle"]["groups"][0]["own"], true);
    // An unset flag is left out, not saved as false, so loading can tell the two apart.
    EXPECT_FALSE(v["castle"]["groups"][1].contains("own"));
    EXPECT_EQ(from_var<BattleCtx>(v), c);
    EXPECT_FALSE(to_var(BattleCtx{}).contains("castle"));
}

} // namespace
} // namespace zz
