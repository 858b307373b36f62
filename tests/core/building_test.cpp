/*
 * Checks the town building rules of a Game: which orders build_check refuses and in what order,
 * the level caps, and what an order does from payment to finished plot. BuildCheck makes a new
 * world for each row of its table, while the Building fixture gives every test one started game
 * with sounds and change signals recorded. Orders go in through start_build, wait in the
 * settlement's bq, and reach the plot when _queues runs their time down. cancel_build, demolish
 * and rush_build are then tested against that queue. Tests write ranks, keeps and plots straight
 * into the state to reach a situation without paying or waiting for it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/audio_port.h"
#include "core/defs_buildings.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

// Stands in for the audio output and keeps name and volume of each sound in the order played; the
// last argument is dropped.
struct Sounds : AudioPort {
    std::vector<std::pair<std::string, double>> played;
    void play(std::string_view name, double db, double) override { played.emplace_back(name, db); }
};

// A new game on the small map: the player's castle at cornwall (a main seat on the coast, keep 1,
// plots 0-4 house 2, farm 1, woodcutter 1, barracks 1, orchard 1, the rest free); glamorgan is a
// computer lord's ("severn"), wiltshire an inland town of the free towns, launceston a village.
struct Building : ::testing::Test {
    Game g = fixture::small_map_game();
    Sounds sounds;
    std::vector<std::string> changed;

    // The recorder and the signal are attached after new_game, so both lists hold only what the
    // test itself causes.
    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.audio = &sounds;
        g.region_changed.connect([this](const std::string& sid) { changed.push_back(sid); });
    }
    Settlement& s(const std::string& sid = "cornwall") { return g.S.at(sid); }
    // Sets a plot outright, with no cost, queue or check, then calls _dirty for the settlement
    // since its slots were changed behind the game's back.
    void plot(const std::string& sid, int i, const std::string& b, int l) {
        s(sid).slots.at(static_cast<std::size_t>(i)) = Plot{b, l};
        g._dirty(sid);
    }
    // Changes the owner field and nothing else, so garrison, queue and stores stay as they were;
    // _invalidate follows because ownership was changed directly.
    void give(const std::string& sid, const std::string& fid = "player") {
        s(sid).owner = fid;
        g._invalidate();
    }
    // Wood lies in the settlement's own store but gold in the lord's purse, so a payment has to be
    // checked in two places.
    double wood() { return s().res.get("wood"); }
    double gold() { return g.F.at("player").res.gold(); }
};

} // namespace

// A fresh world for each case, set up so that exactly the named test fails first; the cases
// follow the order of the checks.
TEST(BuildCheck, RefusesInOrder) {
    using Setup = std::function<void(Game&)>;
    auto plot = [](Game& w, const char* sid, int i, const char* b, int l) {
        w.S.at(sid).slots.at(static_cast<std::size_t>(i)) = Plot{b, l};
        w._dirty(sid);
    };
    auto give = [](Game& w, const char* sid) {
        w.S.at(sid).owner = "player";
        w._invalidate();
    };
    // Fills the queue with three jobs on plot 2, a plot no row orders on. A row that uses this and
    // still expects another message proves that its check comes before the one for busy builders.
    const Setup busy = [](Game& w) {
        for (int j = 0; j < 3; ++j)
            w.S.at("cornwall").bq.push_back(BuildOrder{"slot", 2, "woodcutter", 2, 30, 30, {}});
    };
    // The order is given by sid, key, i and b; fixed works use their own name as key and -1 as
    // plot. An empty want means the order is allowed.
    struct Case {
        const char* what;
        Setup setup;
        std::string sid, key;
        int i;
        std::string b, want;
    };
    const Case cases[] = {
        {"no building", nullptr, "cornwall", "slot", 5, "", "Choose a building."},
        {"plot out of range", nullptr, "cornwall", "slot", 13, "farm", "No such plot."},
        {"a house stands there", busy, "cornwall", "slot", 0, "farm", "Something else stands here."},
        {"a second market", [&](Game& w) { plot(w, "cornwall", 6, "market", 1); }, "cornwall", "slot", 5,
         "market", "Only one Market per town."},
        {"a market queued on another plot",
         [](Game& w) {
             // Only the queue is filled here and plot 7 itself is left alone, so the refusal shows
             // that queued jobs count towards the one per town.
             w.S.at("cornwall").bq.push_back(BuildOrder{"slot", 7, "market", 1, 40, 40, {}});
         },
         "cornwall", "slot", 5, "market", "Only one Market per town."},
        {"harbour inland",
         [&](Game& w) {
             give(w, "wiltshire");
             // Emptied so that the coast is what fails, not something already standing on the
             // plot.
             plot(w, "wiltshire", 5, "", 0);
         },
         "wiltshire", "slot", 5, "harbour", "Needs a coastline."},
        {"plot at the table's top", [&](Game& w) { plot(w, "cornwall", 1, "farm", 10); }, "cornwall", "slot",
         1, "farm", "Already at the highest level."},
        {"keep of a village at 3",
         [&](Game& w) {
             give(w, "launceston");
             w.S.at("launceston").keep = 3;
         },
         "launceston", "keep", -1, "keep", "Already at the highest level."},
        {"towers without walls", nullptr, "cornwall", "towers", -1, "towers",
         "Upgrade the Walls to fit more towers."},
        {"farm past twice the keep", [&](Game& w) { plot(w, "cornwall", 1, "farm", 2); }, "cornwall", "slot",
         1, "farm", "Upgrade the Keep first (each Keep level allows 2 more)."},
        {"a knight's second keep", nullptr, "cornwall", "keep", -1, "keep",
         "Your rank is too low. Earn honour to rise."},
        {"a lord's keep past the era", nullptr, "glamorgan", "keep", -1, "keep", "Not yet."},
        {"pits without walls", busy, "cornwall", "pits", -1, "pits", "Needs Walls level 1."},
        {"three jobs", busy, "cornwall", "slot", 5, "farm", "Builders are busy (3 jobs queued)."},
        {"two jobs leave room",
         [](Game& w) {
             for (int j = 0; j < 2; ++j)
                 w.S.at("cornwall").bq.push_back(BuildOrder{"slot", 2, "woodcutter", 2, 30, 30, {}});
         },
         "cornwall", "slot", 5, "farm", ""},
        {"a new farm", nullptr, "cornwall", "slot", 5, "farm", ""},
        {"the farm's second level", nullptr, "cornwall", "slot", 1, "farm", ""},
    };
    for (const Case& c : cases) {
        Game w = fixture::small_map_game();
        ASSERT_EQ(w.new_game(Var{{"nosave", true}}), "");
        // A row with nullptr holds an empty function, which must not be called.
        if (c.setup) c.setup(w);
        EXPECT_EQ(w.build_check(c.sid, c.key, c.i, c.b), c.want) << c.what;
    }
}

// A cap is the lowest of several limits, so each step moves one of them and reads the cap again.
// With keep 5 the keep would allow 10, but a Knight is held to 3; at rank 7 the same keep gives
// the full 10.
TEST_F(Building, LevelCaps) {
    // Plot buildings follow twice the keep (at least 1) and a human lord's rank.
    EXPECT_EQ(g.max_level("cornwall", "farm"), 2);
    s().keep = 0;
    EXPECT_EQ(g.max_level("cornwall", "farm"), 1);
    s().keep = 5;
    EXPECT_EQ(g.max_level("cornwall", "farm"), 3); // a Knight
    g.P().rank = 7;
    EXPECT_EQ(g.max_level("cornwall", "farm"), 10);
    EXPECT_EQ(g.max_level("cornwall", "keep"), 5);
    // A Knight's keep stops at 1, a Baron's at 2.
    g.P().rank = 0;
    s().keep = 1;
    // The check is on the level to be built: from keep 1 the order is for level 2, which needs
    // rank 1.
    EXPECT_EQ(g.build_check("cornwall", "keep", -1, "keep"), "Your rank is too low. Earn honour to rise.");
    g.P().rank = 1;
    EXPECT_EQ(g.build_check("cornwall", "keep", -1, "keep"), "");
    s().keep = 2;
    EXPECT_EQ(g.build_check("cornwall", "keep", -1, "keep"), "Your rank is too low. Earn honour to rise.");

    // Towers, moat, pits and oil follow the walls and not the rank; a village holds fewer.
    give("launceston");
    Settlement& v = s("launceston");
    v.walls = 2;
    EXPECT_EQ(g.max_level("launceston", "towers"), 4);
    // The next tower would be the fourth, just within the cap of 4; with four standing, the fifth
    // is refused.
    v.towers = 3;
    EXPECT_EQ(g.build_check("launceston", "towers", -1, "towers"), "");
    v.towers = 4;
    EXPECT_EQ(g.build_check("launceston", "towers", -1, "towers"), "Upgrade the Walls to fit more towers.");
    EXPECT_EQ(g.max_level("launceston", "moat"), 2);
    EXPECT_EQ(g.max_level("launceston", "pits"), 3);
    v.walls = 1;
    EXPECT_EQ(g.max_level("launceston", "oil"), 1);
    EXPECT_EQ(g.max_level("launceston", "pits"), 2);

    // A computer lord is held to the era: keep and walls at it, the rest at twice it.
    EXPECT_EQ(g.max_level("glamorgan", "keep"), 2);
    EXPECT_EQ(g.max_level("glamorgan", "farm"), 4);
    EXPECT_EQ(g.max_level("glamorgan", "towers"), 4);
    EXPECT_EQ(g.max_level("cornwall", "bogus"), 0);
}

TEST_F(Building, UniqueBuildingsAndTheMarketsSecondLevel) {
    // A second Storehouse for a human lord, not for a computer lord.
    plot("cornwall", 6, "storehouse", 1);
    EXPECT_EQ(g.build_check("cornwall", "slot", 5, "storehouse"), "");
    plot("glamorgan", 10, "storehouse", 1);
    s("glamorgan").slots[11] = Plot{};
    EXPECT_EQ(g.build_check("glamorgan", "slot", 11, "storehouse"), "Only one Storehouse per town.");

    // A Market whose first level is still queued may have its second queued on the same plot.
    ASSERT_EQ(g.start_build("cornwall", "slot", 5, "market"), "");
    // The plot is taken at level 0 as soon as the order is paid, and count_of already counts it.
    EXPECT_EQ(s().slots[5], (Plot{"market", 0}));
    EXPECT_EQ(g.count_of("cornwall", "market"), 1);
    EXPECT_EQ(g.build_check("cornwall", "slot", 5, "market"), "");
    EXPECT_EQ(g.build_check("cornwall", "slot", 7, "market"), "Only one Market per town.");
    ASSERT_EQ(g.start_build("cornwall", "slot", 5, "market"), "");
    EXPECT_EQ(s().bq[1].l, 2);
    // Level 0 on the plot plus two queued levels makes 3 the next one.
    EXPECT_EQ(g.build_next_level("cornwall", "slot", 5), 3);
}

TEST_F(Building, StartPaysQueuesAndTakesThePlot) {
    const double w = wood(), gd = gold();
    ASSERT_EQ(g.start_build("cornwall", "slot", 5, "farm"), "");
    const Goods cost = Defs::building_cost("farm", 1).goods();
    EXPECT_EQ(wood(), w - cost.get("wood"));
    EXPECT_EQ(gold(), gd - cost.gold());
    ASSERT_EQ(s().bq.size(), 1u);
    const BuildOrder& job = s().bq[0];
    // Without masonry both times equal the table's, and the job carries the goods paid for it.
    EXPECT_EQ(job, (BuildOrder{"slot", 5, "farm", 1, Defs::building_time("farm", 1),
                               Defs::building_time("farm", 1), cost}));
    EXPECT_EQ(s().slots[5], (Plot{"farm", 0}));
    EXPECT_EQ(g.lvl("cornwall", "farm"), 1); // a queued first level adds nothing
    EXPECT_EQ(g.P().stats.built, 1);
    EXPECT_EQ(changed, std::vector<std::string>{"cornwall"});
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].first, "build");

    // Master masons shorten the work; a fixed work is queued under its own key with no plot.
    g.P().tech["masonry"] = 5;
    // A Knight may not go past keep 1, so the rank is raised before level 2 is ordered.
    g.P().rank = 1;
    ASSERT_EQ(g.start_build("cornwall", "keep", -1, "keep"), "");
    EXPECT_EQ(s().bq[1].k, "keep");
    EXPECT_EQ(s().bq[1].i, -1);
    EXPECT_EQ(s().bq[1].l, 2);
    // Masonry 5 takes a fifth off the table's time.
    EXPECT_DOUBLE_EQ(s().bq[1].t, Defs::building_time("keep", 2) * 0.8);
}

TEST_F(Building, StartRefusesWhatCannotBePaid) {
    g.pay_at("cornwall", Goods::from_var(Var{{"wood", wood()}}));
    // A snapshot of all settlements, to show that a refused order leaves no job, no taken plot and
    // no partial payment.
    const Var before = save_value(g.S);
    EXPECT_EQ(g.start_build("cornwall", "slot", 5, "farm"), "Not enough resources here.");
    EXPECT_EQ(save_value(g.S), before);

    // A computer lord acting for itself with an empty pool.
    g.pay("severn", g.F.at("severn").res.goods());
    // From here to the end of the test the orders are severn's own, and the refusal changes its
    // wording with it.
    ActFor act(g, "severn");
    s("glamorgan").slots[11] = Plot{};
    EXPECT_EQ(g.start_build("glamorgan", "slot", 11, "farm"), "Too poor.");
}

TEST_F(Building, QueuedLevelsOfOnePlotAreBuiltInTurn) {
    // Keep 2 allows plot level 4 and the Knight's rank 3, so levels 2 and 3 can both be queued.
    s().keep = 2;
    ASSERT_EQ(g.start_build("cornwall", "slot", 2, "woodcutter"), "");
    ASSERT_EQ(g.start_build("cornwall", "slot", 2, "woodcutter"), "");
    EXPECT_EQ(s().bq[0].l, 2);
    EXPECT_EQ(s().bq[1].l, 3);
    EXPECT_EQ(g.build_next_level("cornwall", "slot", 2), 4);
    // Exactly the time left on the front job is enough to finish it; the second call reads the
    // time of the job that has moved up.
    g._queues(s().bq[0].t);
    EXPECT_EQ(s().slots[2], (Plot{"woodcutter", 2}));
    g._queues(s().bq[0].t);
    EXPECT_EQ(s().slots[2], (Plot{"woodcutter", 3}));
    EXPECT_TRUE(s().bq.empty());
}

TEST_F(Building, CancelRefundsAndFreesANewPlot) {
    const double w = wood(), gd = gold();
    ASSERT_EQ(g.start_build("cornwall", "slot", 5, "farm"), "");
    // Drops the signal sent by start_build, so that the one left is the cancel's.
    changed.clear();
    g.cancel_build("cornwall", 0);
    const Goods cost = Defs::building_cost("farm", 1).goods();
    // Three quarters of the price come back, so a quarter is lost.
    EXPECT_DOUBLE_EQ(wood(), w - 0.25 * cost.get("wood"));
    EXPECT_DOUBLE_EQ(gold(), gd - 0.25 * cost.gold());
    EXPECT_TRUE(s().bq.empty());
    EXPECT_TRUE(s().slots[5].free());
    EXPECT_EQ(changed, std::vector<std::string>{"cornwall"});

    // Out of range: nothing at all.
    g.cancel_build("cornwall", 0);
    EXPECT_EQ(changed.size(), 1u);
}

TEST_F(Building, CancelTakesTheLaterLevelsOfTheSameWorkWithIt) {
    s().keep = 2;
    ASSERT_EQ(g.start_build("cornwall", "slot", 2, "woodcutter"), "");
    ASSERT_EQ(g.start_build("cornwall", "slot", 5, "farm"), "");
    ASSERT_EQ(g.start_build("cornwall", "slot", 2, "woodcutter"), "");
    // Taken after all three payments, so the difference below is the refund alone.
    const Goods had = g.have_at("cornwall");
    g.cancel_build("cornwall", 0);
    // Level 3 cannot be built on a level 2 that was called off, so both woodcutter jobs go and the
    // farm between them stays.
    ASSERT_EQ(s().bq.size(), 1u);
    EXPECT_EQ(s().bq[0].b, "farm");
    const Goods paid =
        Defs::building_cost("woodcutter", 2).goods() + Defs::building_cost("woodcutter", 3).goods();
    EXPECT_EQ(g.have_at("cornwall"), had + paid * 0.75);
    EXPECT_EQ(s().slots[2], (Plot{"woodcutter", 1})); // a built plot stays
}

TEST_F(Building, DemolishWaitsForQueuedWork) {
    ASSERT_EQ(g.start_build("cornwall", "slot", 1, "farm"), "");
    changed.clear();
    sounds.played.clear();
    // Plot 1 has its second level in the queue, so the call does nothing and sends no signal.
    g.demolish("cornwall", 1);
    EXPECT_EQ(s().slots[1], (Plot{"farm", 1}));
    EXPECT_TRUE(changed.empty());

    g.demolish("cornwall", 4);
    EXPECT_TRUE(s().slots[4].free());
    EXPECT_EQ(g.lvl("cornwall", "orchard"), 0);
    EXPECT_EQ(changed, std::vector<std::string>{"cornwall"});
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0], (std::pair<std::string, double>{"ram", -7.0}));
}

TEST_F(Building, RushFollowsTheRealSecondsLeft) {
    EXPECT_EQ(g.rush_cost("cornwall"), 0);
    EXPECT_EQ(g.rush_build("cornwall"), "Nothing to hurry.");
    // Puts in by hand what start_build would leave, a job and its plot at level 0, with a round
    // 100 seconds to price.
    s().bq.push_back(BuildOrder{"slot", 5, "farm", 1, 100, 100, {}});
    s().slots[5] = Plot{"farm", 0};
    EXPECT_EQ(g.rush_cost("cornwall"), 55);
    g.pace = 4;
    // At pace 4 the 100 game seconds pass in 25 real ones. The price falls to 22, not to a quarter
    // of 55, so it is not simply proportional to the time.
    EXPECT_EQ(g.rush_cost("cornwall"), 22);
    g.pace = 1;

    const double gd = gold();
    sounds.played.clear();
    ASSERT_EQ(g.rush_build("cornwall"), "");
    EXPECT_EQ(gold(), gd - 55);
    // Rushing only sets the time left to zero; the level is added by the next _queues call,
    // however short its step.
    EXPECT_EQ(s().bq[0].t, 0.0);
    EXPECT_EQ(sounds.played.at(0).first, "coins");
    g._queues(0.016);
    EXPECT_EQ(s().slots[5], (Plot{"farm", 1}));

    // A job so long that its price is beyond the purse.
    s().bq.push_back(BuildOrder{"slot", 1, "farm", 2, 1.0e5, 1.0e5, {}});
    EXPECT_EQ(g.rush_build("cornwall"), "Not enough gold.");
}
