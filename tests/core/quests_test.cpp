/*
 * Checks the quest table, how progress is measured, and how a finished quest is paid and followed
 * by the next. The fixture starts a new game before a test runs and collects the ids sent by
 * quest_done. Tests change the game's state directly, then either read quest_progress or set
 * quest_idx and run a check. A check looks at the current quest alone: if its goal is met, the
 * reward is paid and the index moves on by one. Since quest_idx is a position in the table, the
 * order of the rows is part of the rules.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/defs.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

struct Quests : ::testing::Test {
    Game g = fixture::small_map_game();
    std::vector<std::string> done;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        // Connected after new_game, so done holds only quests finished from here on.
        g.quest_done.connect([this](const Var& q) { done.push_back(q.at("id").get<std::string>()); });
    }
    // An unknown id fails the test but still returns 0, a valid row, so callers can index the
    // table without reading outside it.
    int index_of(std::string_view id) {
        for (std::size_t i = 0; i < Defs::QUESTS.size(); ++i)
            if (Defs::QUESTS[i].id == id) return int(i);
        ADD_FAILURE() << "no quest " << id;
        return 0;
    }
    // The pair is what has been reached, then the goal. The first number is not capped at the
    // goal: three wall levels for a goal of one read as {3, 1}.
    std::pair<int, int> progress(std::string_view id) { return g.quest_progress(Defs::QUESTS[index_of(id)]); }
    const std::string& seat() { return g.P().seat; }
    void take(const std::string& sid) { g._change_owner(sid, "player", Units{}, false); }
    // Counts the chronicle entries that contain the text. An entry with several matches counts
    // once.
    int lines(const std::string& part) {
        int n = 0;
        for (const auto& e : g.chronicle())
            n += e.text.find(part) != std::string::npos;
        return n;
    }
};

} // namespace

TEST(QuestTable, RowsInOrder) {
    const char* ids[] = {"q_house",    "q_farm",    "q_wood",  "q_happy",    "q_spears",  "q_scout",
                         "q_village",  "q_site",    "q_cart",  "q_walls",    "q_tier",    "q_trade",
                         "q_regions2", "q_baron",   "q_pact",  "q_keep",     "q_pop",     "q_harbour",
                         "q_sites4",   "q_towns10", "q_sea",   "q_earl",     "q_tier5",   "q_regions8",
                         "q_london",   "q_england", "q_wales", "q_scotland", "q_ireland", "q_tier15",
                         "q_isles"};
    // Has to stop the test on a mismatch, because the loop below reads ids by the table's index.
    ASSERT_EQ(Defs::QUESTS.size(), std::size(ids));
    for (std::size_t i = 0; i < Defs::QUESTS.size(); ++i) {
        const Defs::QuestDef& q = Defs::QUESTS[i];
        EXPECT_EQ(q.id, ids[i]);
        EXPECT_FALSE(q.title.empty()) << q.id;
        EXPECT_FALSE(q.text.empty()) << q.id;
        EXPECT_FALSE(q.rew.empty()) << q.id;
        EXPECT_GT(q.rew.get("gold") + q.rew.get("wood"), 0) << q.id;
        if (q.type == "bld") {
            // A building quest that names an unknown building could not be measured by level.
            EXPECT_TRUE(Defs::building(q.b)) << q.id;
        }
        if (q.type == "hold" || q.type == "country") {
            // The goal of these types is not taken from n: q_england, for one, asks for as many
            // seats as the map has in that country.
            EXPECT_EQ(q.n, 0) << q.id;
        }
    }
    // Spot checks of every column.
    const Defs::QuestDef& house = Defs::QUESTS[0];
    EXPECT_EQ(house.title, "A Roof for Every Head");
    EXPECT_EQ(house.b, "house");
    EXPECT_EQ(house.n, 2);
    EXPECT_EQ(house.rew, (Defs::GoodsList{{"gold", 60}, {"wood", 80}}));
    EXPECT_EQ(house.honour, 10);
    EXPECT_EQ(Defs::QUESTS[6].rew, (Defs::GoodsList{{"gold", 150}, {"food", 100}, {"wood", 100}}));
    EXPECT_EQ(Defs::QUESTS[9].rew, (Defs::GoodsList{{"stone", 80}, {"gold", 50}}));
    EXPECT_EQ(Defs::QUESTS[13].type, "rank");
    EXPECT_EQ(Defs::QUESTS[13].honour, 0);
    EXPECT_EQ(Defs::QUESTS[24].r, "london");
    EXPECT_EQ(Defs::QUESTS[25].c, "ENG");
    EXPECT_EQ(Defs::QUESTS[25].honour, 300);
    EXPECT_NE(Defs::QUESTS[25].text.find("Wight"), std::string_view::npos);
    EXPECT_EQ(Defs::QUESTS[26].text, "Hold all of Wales.");
    EXPECT_EQ(Defs::QUESTS[29].rew, (Defs::GoodsList{{"gold", 3000}}));
    // The castle is named in three texts.
    for (int i : {0, 9, 15})
        EXPECT_NE(Defs::QUESTS[i].text.find("St Corvellan's Zizuze"), std::string_view::npos);
    // The last counts region seats, 100 of them.
    EXPECT_EQ(Defs::QUESTS.back().type, "regions");
    EXPECT_EQ(Defs::QUESTS.back().n, 100);
    // Both ends are guarded: the 31 rows run from 0 to 30, so -1 and 31 give null.
    EXPECT_EQ(Defs::quest(-1), nullptr);
    EXPECT_EQ(Defs::quest(31), nullptr);
    // Compares addresses: the lookup returns the table's own row, not a copy.
    EXPECT_EQ(Defs::quest(30), &Defs::QUESTS[30]);
}

TEST_F(Quests, EachMeasure) {
    // One quest with a change that moves its measure. A first number of -1 in before means that
    // the starting value is left open and only the goal is compared. The values in after show that
    // fractions are cut off, not rounded: happiness 71.9 counts as 71 and a population of 400.7 as
    // 400.
    struct Case {
        const char* id;
        std::function<void(Quests&)> set;
        std::pair<int, int> before, after;
    };
    const std::string home = seat();
    const Case cases[] = {
        {"q_house",
         [](Quests& t) {
             Settlement& s = t.g.S.at(t.seat());
             // Two houses of levels 2 and 1 give a progress of 2, so the highest level counts and
             // not the sum of 3.
             s.slots.push_back(Plot{"house", 2});
             s.slots.push_back(Plot{"house", 1});
             // The slots were changed directly, so the settlement has to be marked for its cached
             // levels to be worked out again.
             t.g._dirty(t.seat());
         },
         {-1, 2},
         {2, 2}},
        {"q_walls", [](Quests& t) { t.g.S.at(t.seat()).walls = 3; }, {-1, 1}, {3, 1}},
        {"q_keep", [](Quests& t) { t.g.S.at(t.seat()).keep = 2; }, {-1, 2}, {2, 2}},
        {"q_happy", [](Quests& t) { t.g.S.at(t.seat()).hap = 71.9; }, {-1, 70}, {71, 70}},
        {"q_pop", [](Quests& t) { t.g.S.at(t.seat()).pop = 400.7; }, {-1, 300}, {400, 300}},
        {"q_spears",
         [](Quests& t) {
             Units u;
             u.set(Defs::UNIT_ORDER[0], 1000);
             // Replaces the whole garrison, which makes the count exactly 1000 whatever the new
             // game placed there.
             t.g.place_gar(t.seat()) = u;
         },
         {-1, 50},
         {1000, 50}},
        {"q_scout", [](Quests& t) { t.g.P().stats.scouts = 2; }, {0, 1}, {2, 1}},
        {"q_village", [](Quests& t) { t.g.P().stats.conquered = 1; }, {0, 1}, {1, 1}},
        {"q_cart", [](Quests& t) { t.g.P().stats.carts = 3; }, {0, 3}, {3, 3}},
        {"q_trade", [](Quests& t) { t.g.P().stats.trades = 4; }, {0, 1}, {4, 1}},
        {"q_sea", [](Quests& t) { t.g.P().stats.sea = 1; }, {0, 1}, {1, 1}},
        {"q_baron", [](Quests& t) { t.g.P().rank = 1; }, {0, 1}, {1, 1}},
        // No research counts tier 1.
        {"q_tier", [](Quests& t) { t.g.P().tiers[std::string(Defs::UNIT_ORDER[0])] = 4; }, {1, 2}, {4, 2}},
        {"q_pact",
         [](Quests& t) { t.g.set_rel("player", std::string(Defs::LORD_IDS[3]), "truce"); },
         {0, 1},
         {1, 1}},
        {"q_london", [](Quests& t) { t.take("london"); }, {0, 1}, {1, 1}},
        {"q_wales", [](Quests& t) { t.take("glamorgan"); }, {0, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A new game for each row keeps one row's change, such as a captured town, out of the next
        // row's starting value.
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        const auto b = progress(c.id);
        if (c.before.first >= 0) {
            EXPECT_EQ(b, c.before);
        } else {
            EXPECT_EQ(b.second, c.before.second);
        }
        c.set(*this);
        EXPECT_EQ(progress(c.id), c.after);
    }
}

TEST_F(Quests, CountsOfPlaces) {
    // The starting counts depend on what a new game hands out, so the checks below are made
    // against them and not against fixed numbers.
    const int towns = progress("q_towns10").first, regions = progress("q_regions2").first;
    const int sites = progress("q_site").first;
    take("london");   // a region seat
    take("plymouth"); // a village
    // Both places count as towns, but plymouth is no region seat and adds nothing to the regions.
    EXPECT_EQ(progress("q_towns10"), std::make_pair(towns + 2, 10));
    EXPECT_EQ(progress("q_regions2"), std::make_pair(regions + 1, 2));
    g.O.at("haldon").owner = "player";
    g.O.at("dartmoor").owner = "player";
    // The owners were written directly, so the kept list of owned sites must be emptied or the
    // count would miss the two new ones.
    g._owned_sites.clear();
    EXPECT_EQ(progress("q_sites4"), std::make_pair(sites + 2, 4));
    // A ruin is not held.
    g.S.at("plymouth").ruin = true;
    g._change_owner("plymouth", "player", Units{}, false);
    // Plymouth still belongs to the player, yet the count falls from towns + 2 to towns + 1.
    EXPECT_EQ(progress("q_towns10").first, towns + 1);
}

TEST_F(Quests, EnglandNeedsEverySeat) {
    std::vector<std::string> english;
    for (const auto& [sid, info] : g.SET)
        if (info.main && g.MAP.at(info.region).country == "ENG") english.push_back(sid);
    ASSERT_GE(english.size(), 4u);
    // Takes all but the last seat. The count below relies on the player not holding that last one
    // from the start.
    for (std::size_t i = 0; i + 1 < english.size(); ++i)
        take(english[i]);
    EXPECT_EQ(progress("q_england"), std::make_pair(int(english.size()) - 1, int(english.size())));
    g.P().quest_idx = index_of("q_england");
    g._check_quest();
    // One seat short of the goal, the check must leave the index alone.
    EXPECT_EQ(g.P().quest_idx, index_of("q_england"));
    take(english.back());
    g._check_quest();
    EXPECT_EQ(g.P().quest_idx, index_of("q_england") + 1);
}

TEST_F(Quests, CompletedAndRewardedOnce) {
    g.P().quest_idx = index_of("q_wood"); // gold 60, food 60, honour 10
    // The reward is split: gold goes to the faction's purse, food into the stock of the player's
    // seat, and honour to the player. All three are read beforehand because a new game need not
    // start them at zero.
    const double gold = g.F.at("player").res.gold(), food = g.stock_of(seat(), "food"), honour = g.P().honour;
    Settlement& s = g.S.at(seat());
    s.slots.push_back(Plot{"woodcutter", 2});
    g._dirty(seat());
    g._check_quest();
    EXPECT_DOUBLE_EQ(g.F.at("player").res.gold(), gold + 60);
    EXPECT_DOUBLE_EQ(g.stock_of(seat(), "food"), food + 60);
    EXPECT_DOUBLE_EQ(g.P().honour, honour + 10);
    EXPECT_EQ(g.P().quest_idx, index_of("q_wood") + 1);
    EXPECT_EQ(done, std::vector<std::string>{"q_wood"});
    // The title "Timber!" ends in its own mark, so the message goes straight on to the reward
    // without adding a full stop.
    EXPECT_EQ(lines("Quest complete: Timber! Reward: "), 1) << "no stop after the title's own mark";
    EXPECT_EQ(g.current_quest(), &Defs::QUESTS[index_of("q_happy")]);
    // The next is not met: nothing more is given.
    g.S.at(seat()).hap = 10;
    g._check_quest();
    EXPECT_DOUBLE_EQ(g.F.at("player").res.gold(), gold + 60);
    EXPECT_EQ(done.size(), 1u);
}

TEST_F(Quests, OneQuestPerCheck) {
    g.P().quest_idx = index_of("q_cart");
    g.P().stats.carts = 5;
    g.S.at(seat()).walls = 1;
    // Both quests are already met here, yet the first call finishes only q_cart; q_walls has to
    // wait for the second.
    g._checks();
    EXPECT_EQ(g.P().quest_idx, index_of("q_walls"));
    g._checks();
    EXPECT_EQ(g.P().quest_idx, index_of("q_tier"));
    EXPECT_EQ(done, (std::vector<std::string>{"q_cart", "q_walls"}));
}

TEST_F(Quests, CatchUpWritesNews) {
    g.P().quest_idx = index_of("q_scout");
    g.P().stats.scouts = 1;
    g.offline_mode = true;
    // The news list is prepared here for the check to append to. During catch-up a finished quest
    // adds a line there, without the reward text, and quest_done is not sent.
    g.offline_report = Var{{"news", Var::array()}};
    g._check_quest();
    g.offline_mode = false;
    EXPECT_TRUE(done.empty());
    ASSERT_EQ(g.offline_report.at("news").size(), 1u);
    EXPECT_EQ(g.offline_report.at("news")[0].get<std::string>(), "Quest complete: Eyes in the Woods");
}

TEST_F(Quests, EndOfTheChain) {
    g.P().quest_idx = 30;
    ASSERT_EQ(g.current_quest(), &Defs::QUESTS[30]);
    EXPECT_EQ(g.quest_progress(*g.current_quest()).second, 100);
    // The last quest's goal of 100 is not met, so the index stays at 30.
    g._check_quest();
    EXPECT_EQ(g.P().quest_idx, 30);
    // Just past the end and far past it: there is no current quest, and a check must neither fail
    // nor pull the index back into the table.
    for (int idx : {31, 40}) {
        g.P().quest_idx = idx;
        EXPECT_EQ(g.current_quest(), nullptr);
        g._check_quest();
        EXPECT_EQ(g.P().quest_idx, idx);
    }
    EXPECT_TRUE(done.empty());
}
