// Battle reports: what is kept, how many, seen or not, the tally and the replay record.
#include <gtest/gtest.h>

#include "battle/battle_record.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

struct Report_ : ::testing::Test {
    Game g = fixture::small_map_game();
    void SetUp() override { ASSERT_EQ(g.new_game(Var{{"nosave", true}}), ""); }

    // A raid by severn on the player's Cornwall that the player beats back.
    BattleRecord raid(int men = 60) {
        BattleRecord b;
        b.id = "a50";
        b.region = "cornwall";
        b.att = "severn";
        b.def = "player";
        b.aunits = Units{{"spearman", men}};
        b.dunits = Units{{"levy", 40}};
        b.from = "glamorgan";
        b.mode = "raid";
        return b;
    }
};

} // namespace

TEST_F(Report_, KeptSeenTrimmedAndNumbered) {
    g.set_rel("player", "severn", "war");
    BattleResult r;
    r.att_won = false;
    r.aleft = Units{{"spearman", 35}};
    r.dleft = Units{{"levy", 28}};
    g.S.at("cornwall").gar = Units{{"levy", 40}};
    int added = 0;
    g.report_added.connect([&] { ++added; });
    g.apply_battle(raid(), r, true);
    ASSERT_EQ(g.reports().size(), 1u);
    const BattleReport& first = g.reports().back();
    ASSERT_TRUE(first.id);
    EXPECT_TRUE(first.seen); // commanded
    EXPECT_EQ(first.side, "def");
    EXPECT_TRUE(first.won);
    EXPECT_EQ(first.place, "St Corvellan's Zizuze");
    EXPECT_EQ(first.foe, g.F.at("severn").name);
    EXPECT_EQ(added, 1);
    // Tally from the reader's side: the defenders' numbers first.
    EXPECT_EQ(g.report_tally(first), "Your 40 men lost 12;  their 60 men lost 25.");
    EXPECT_EQ(g.unseen_reports(), 0);

    // Fought by the captains: unseen. The 41st report pushes out the oldest.
    for (int i = 0; i < 40; ++i)
        g.apply_battle(raid(61 + i), r, false);
    EXPECT_EQ(g.reports().size(), 40u);
    EXPECT_EQ(g.unseen_reports(), 40);
    Units a;
    load_value(a, g.reports().front().b["aunits"]);
    EXPECT_EQ(a.total(), 61);
}

// A report's id is the bare counter; the next army id is two higher.
TEST_F(Report_, IdsShareTheCounter) {
    const std::int64_t before = g.next_id;
    g._add_report(raid(), BattleResult{}, Var{{"won", true}, {"text", "x"}}, BattleCtx{}, false);
    ASSERT_EQ(g.reports().size(), 1u);
    EXPECT_EQ(g.reports().back().id, before);
    EXPECT_EQ(g._new_id("a"), "a" + std::to_string(before + 2));
    EXPECT_EQ(g.reports().back().text, "x");
}

TEST_F(Report_, ReplayRecordCarriesTheBattle) {
    g.set_rel("player", "severn", "war");
    g.S.at("cornwall").walls = 2;
    g.S.at("cornwall").dmg = 0.3;
    g._dirty("cornwall");
    BattleResult r;
    r.att_won = true;
    r.aleft = Units{{"spearman", 20}};
    g.apply_battle(raid(), r, false);
    ASSERT_EQ(g.reports().size(), 1u);
    const BattleReport& rep = g.reports().back();
    EXPECT_FALSE(rep.seen);
    const Var replay = g.report_battle(rep);
    for (const char* k : {"region", "att", "def", "sea", "kind", "mode", "field", "aunits", "dunits", "tiers",
                          "id", "replay", "ctx", "side", "att_won", "text", "aleft", "dleft", "tally"})
        EXPECT_TRUE(replay.contains(k)) << k;
    EXPECT_EQ(replay["id"], "replay" + std::to_string(*rep.id));
    EXPECT_TRUE(replay["replay"].get<bool>());
    EXPECT_EQ(replay["side"], "def");
    EXPECT_NEAR(replay["ctx"]["dmg"].get<double>(), 0.3, 1e-9); // the context as it stood before
    EXPECT_TRUE(replay["ctx"].contains("castle"));
    // A battle without the player keeps no report.
    BattleRecord other = raid();
    other.region = "devon";
    other.def = "free";
    g.apply_battle(other, r, false);
    EXPECT_EQ(g.reports().size(), 1u);
}
