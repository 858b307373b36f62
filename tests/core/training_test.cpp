/*
 * Checks the orders that turn a town's people and gold into soldiers and back, and how these and
 * the building orders meet bad arguments. Training first asks unit_check about buildings, rank and
 * culture, then looks at people, goods and queue space; what passes is paid for at once and waits
 * in the settlement's tq until _queues moves the men into the garrison one by one. Refusals are
 * proved by comparing a world() snapshot taken before and after. Tables of cases mostly build a
 * new game per row, while the Training fixture also records sounds and region_changed signals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "core/defs_units.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;

namespace {

// Comparisons with NaN are false, so a check written as n < 1 or n > limit does not catch it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity equals its own floor, so it passes a test for whole numbers and needs an upper limit to
// stop it.
constexpr double kInf = std::numeric_limits<double>::infinity();

using fixture::Sounds;

// A new game on the small map: the player's castle at cornwall (English, 44 people, Barracks 1 on
// plot 3, a garrison of 18 levies, 16 spearmen and 10 archers, 450 gold); glamorgan is the Welsh
// seat of the computer lord "severn"; tintagel a ruin.
void start(Game& g) {
    // ASSERT_EQ returns from the function it stands in, which is why this helper is void.
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
}

// Puts up a building without cost or time, replacing what stood on the plot. A plot number past
// the end throws. The write bypasses the game's own orders, so the settlement is marked dirty
// afterwards.
void plot(Game& g, const std::string& sid, int i, const std::string& b, int l) {
    g.S.at(sid).slots.at(static_cast<std::size_t>(i)) = Plot{b, l};
    g._dirty(sid);
}

// The kind must exist, because the looked-up unit is used without a check for null.
Goods cost_of(std::string_view u, double n) {
    return Defs::unit(u)->cost.goods() * n;
}

// What an order here may change: both settlements and their owners, the player's profile and
// chronicle.
Var world(Game& g) {
    // Turned into plain values, two snapshots can be compared in depth. The chronicle goes in by
    // its length, which is enough to notice a new entry.
    return Var{{"cornwall", to_var(g.S.at("cornwall"))},
               {"glamorgan", to_var(g.S.at("glamorgan"))},
               {"player", to_var(g.F.at("player"))},
               {"severn", to_var(g.F.at("severn"))},
               {"P", to_var(g.P())},
               {"log", g.chronicle().size()}};
}

void expect_near(const Goods& a, const Goods& b) {
    // A refund of four fifths brings rounding into the sums, so goods are compared one by one with
    // a small tolerance, and a failure names the good.
    for (std::size_t i = 0; i < Goods::N; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-9) << Goods::name_at(i);
}

struct Training : ::testing::Test {
    Game g = fixture::small_map_game();
    Sounds sounds;
    std::vector<std::string> changed;

    void SetUp() override {
        start(g);
        g.audio = &sounds;
        // Connected after the game has started, so changed holds just the settlements that the
        // test's own orders touched.
        g.region_changed.connect([this](const std::string& sid) { changed.push_back(sid); });
    }
    Settlement& s(const std::string& sid = "cornwall") { return g.S.at(sid); }
};

} // namespace

TEST(UnitCheck, RefusesInOrder) {
    using Setup = std::function<void(Game&)>;
    struct Case {
        const char* what;
        Setup setup;
        std::string sid, u, want;
    };
    // Each setup clears the earlier hurdles so that the row stops at the one it names: Barracks 9
    // leaves the royal guard short of the Keep alone, and Barracks 3 leaves the man at arms short
    // of rank. The two glamorgan rows pass without rank or culture, as their owner is a computer
    // lord.
    const Case cases[] = {
        {"outlaws only", nullptr, "cornwall", "brigand", "Cannot be trained."},
        {"no such kind", nullptr, "cornwall", "dragon", "Cannot be trained."},
        {"barracks too low", nullptr, "cornwall", "swordsman", "Needs Barracks level 2 here."},
        {"no range", nullptr, "cornwall", "archer", "Needs Archery Range level 1 here."},
        {"second building", [](Game& g) { plot(g, "cornwall", 3, "barracks", 9); }, "cornwall", "royal_guard",
         "Needs Keep level 5 here."},
        {"rank of a lord", [](Game& g) { plot(g, "cornwall", 3, "barracks", 3); }, "cornwall", "man_at_arms",
         "Requires the rank of Baron."},
        {"rank of a lady",
         [](Game& g) {
             // The same hurdle as the row before; being female changes the title in the message,
             // not the rule.
             plot(g, "cornwall", 3, "barracks", 3);
             g.P().female = true;
         },
         "cornwall", "man_at_arms", "Requires the rank of Baroness."},
        {"another culture", nullptr, "cornwall", "welsh_spear", "Only recruited in Welsh lands."},
        {"spearmen", nullptr, "cornwall", "spearman", ""},
        {"a lord has no rank to check", [](Game& g) { plot(g, "glamorgan", 0, "barracks", 3); }, "glamorgan",
         "man_at_arms", ""},
        {"nor culture", [](Game& g) { plot(g, "glamorgan", 0, "barracks", 1); }, "glamorgan", "kern", ""},
    };
    for (const Case& c : cases) {
        // Setups build and change profiles, so each row gets its own game. A row without a setup
        // sees the game just as it starts.
        Game g = fixture::small_map_game();
        start(g);
        if (c.setup) c.setup(g);
        EXPECT_EQ(g.unit_check(c.sid, c.u), c.want) << c.what;
    }
}

TEST(Train, RefusesInOrderAndChangesNothing) {
    using Setup = std::function<void(Game&)>;
    // Makes a setup that leaves p people in the town. The number is captured by value because the
    // setup runs long after this call has returned.
    auto pop = [](double p) { return [p](Game& g) { g.S.at("cornwall").pop = p; }; };
    auto no_food = [](Game& g) {
        // Pays away exactly the stock of food and leaves the other goods alone, so a refusal that
        // follows is for food.
        g.pay_at("cornwall", Goods::from_var(Var{{"food", g.stock_of("cornwall", "food")}}));
    };
    auto full = [](Game& g) {
        // Six orders fill the queue. They are pushed in directly, so they cost no people or goods
        // and cannot cause another refusal first.
        for (int j = 0; j < 6; ++j)
            g.S.at("cornwall").tq.push_back(TrainOrder{"levy", 1, 3, 3, 1, std::nullopt});
    };
    auto siege = [](Game& g) {
        // Rank, workshop and coal are all provided so that people decide. A trebuchet takes 3:
        // from 7 one leaves the 4 that must stay, while two would leave 1.
        g.P().rank = 5;
        plot(g, "cornwall", 5, "workshop", 5);
        g.gain_at("cornwall", Goods::from_var(Var{{"coal", 40}}));
        g.S.at("cornwall").pop = 7;
    };
    struct Case {
        const char* what;
        Setup setup;
        std::string u;
        double n;
        std::string want;
    };
    // Rows with two faults show the order of the checks: without people and food the text is about
    // people, without food and with a full queue it is about goods. Asking for 0 men gives no text
    // and changes nothing. Eleven of 14 people would leave 3, one too few.
    const Case cases[] = {
        {"no men asked for", nullptr, "spearman", 0, ""},
        {"the check", nullptr, "swordsman", 1, "Needs Barracks level 2 here."},
        {"four people must stay", pop(14), "spearman", 11,
         "Not enough peasants! Build houses and keep people happy."},
        {"people before goods", [&](Game& g) { pop(5)(g), no_food(g); }, "spearman", 2,
         "Not enough peasants! Build houses and keep people happy."},
        {"goods", no_food, "spearman", 1, "Not enough resources here."},
        {"goods before the queue", [&](Game& g) { no_food(g), full(g); }, "spearman", 1,
         "Not enough resources here."},
        {"queue", full, "spearman", 1, "Training queue is full."},
        {"two engines take six people", siege, "trebuchet", 2,
         "Not enough peasants! Build houses and keep people happy."},
    };
    for (const Case& c : cases) {
        Game g = fixture::small_map_game();
        start(g);
        if (c.setup) c.setup(g);
        // Taken after the setup, so the setup's own changes do not count against the order.
        const Var before = world(g);
        EXPECT_EQ(g.train("cornwall", c.u, c.n), c.want) << c.what;
        EXPECT_EQ(world(g), before) << c.what;
    }
    // The last people that may go.
    Game g = fixture::small_map_game();
    start(g);
    // The other side of the limit: 10 of 14 leaves exactly 4, and that is allowed.
    pop(14)(g);
    EXPECT_EQ(g.train("cornwall", "spearman", 10), "");
    EXPECT_EQ(g.S.at("cornwall").pop, 4);
    Game h = fixture::small_map_game();
    start(h);
    siege(h);
    EXPECT_EQ(h.train("cornwall", "trebuchet", 1), "");
    EXPECT_EQ(h.S.at("cornwall").pop, 4);
}

TEST_F(Training, TrainPaysTakesPeopleAndQueues) {
    const Goods had = g.have_at("cornwall");
    ASSERT_EQ(g.train("cornwall", "spearman", 10), "");
    EXPECT_EQ(g.have_at("cornwall"), had - cost_of("spearman", 10));
    EXPECT_EQ(s().pop, 34);
    // One Barracks of level 1 makes training 1.06 times as fast, so a spearman's 5 becomes about
    // 4.72.
    const double each = 5.0 / 1.06;
    ASSERT_EQ(s().tq.size(), 1u);
    // Time per man and time left for the current man start out equal. The second 10 is the people
    // the order took, and the empty last field says that no soldiers were retrained for it.
    EXPECT_EQ(s().tq[0], (TrainOrder{"spearman", 10, each, each, 10, std::nullopt}));
    EXPECT_EQ(s().gar.get("spearman"), 16); // men join only as the queue runs
    EXPECT_EQ(changed, std::vector<std::string>{"cornwall"});
    // One signal and one sound for the whole order, not one per man.
    EXPECT_EQ(sounds.played, std::vector<std::string>{"train"});
}

TEST_F(Training, TimePerManFollowsBarracksAndDrill) {
    plot(g, "cornwall", 3, "barracks", 3);
    // A second Barracks helps too. 4.615 is 6 / 1.3, which fits 0.06 for each of the 3 + 2 levels,
    // in line with 1.06 for a single one.
    plot(g, "cornwall", 5, "barracks", 2);
    ASSERT_EQ(g.train("cornwall", "swordsman", 1), "");
    EXPECT_NEAR(s().tq[0].each, 4.615, 0.001);
    // Drill at 2 takes a further tenth off the time per man, on top of what the Barracks give.
    g.P().tech["drill"] = 2;
    ASSERT_EQ(g.train("cornwall", "swordsman", 1), "");
    EXPECT_NEAR(s().tq[1].each, 4.615 * 0.9, 0.001);
}

TEST_F(Training, RetrainAlongThePaths) {
    // The price depends on the two kinds alone, so it is asked of the class and needs no game.
    EXPECT_EQ(Game::retrain_cost("levy", "spearman"),
              Goods::from_var(Var{{"gold", 11}, {"food", 5}, {"wood", 8}}));

    const Goods had = g.have_at("cornwall");
    // Asking for more than there are is no error: 50 is cut to 18, and 18 are paid for.
    ASSERT_EQ(g.retrain("cornwall", "levy", "spearman", 50), ""); // cut to the 18 there are
    EXPECT_EQ(g.have_at("cornwall"), had - Game::retrain_cost("levy", "spearman") * 18);
    // The levies leave the garrison when the order is placed, so they cannot be retrained twice; a
    // second order finds none. The people count stays at 44 because these men were soldiers
    // already.
    EXPECT_FALSE(s().gar.has("levy"));
    EXPECT_EQ(s().pop, 44);
    ASSERT_EQ(s().tq.size(), 1u);
    // No people were taken, hence the 0. The old kind is kept in the order so that cancelling
    // knows what to give back.
    EXPECT_EQ(s().tq[0], (TrainOrder{"spearman", 18, 2.25, 2.25, 0, std::string("levy")}));
    EXPECT_EQ(g.retrain("cornwall", "levy", "spearman", 1), "No soldiers to retrain.");

    // Cancelling gives the men back as they were, and nothing paid.
    const Goods paid = g.have_at("cornwall");
    // Time for three men: 16 spearmen become 19, and the 15 still waiting return as levies. The
    // gold, food and wood spent on them are not returned.
    g._queues(2.25 * 3);
    g.cancel_train("cornwall", 0);
    EXPECT_EQ(s().gar.get("levy"), 15);
    EXPECT_EQ(s().gar.get("spearman"), 19);
    EXPECT_EQ(g.have_at("cornwall"), paid);
}

TEST_F(Training, CancelReturnsFourFifthsOfTheMenToCome) {
    ASSERT_EQ(g.train("cornwall", "spearman", 10), "");
    const double each = s().tq[0].each;
    // Four of the ten are finished here, so the garrison stands at 20 and six are still to come.
    // Cancelling touches those six alone.
    g._queues(each * 4);
    ASSERT_EQ(s().tq[0].n, 6);
    const Goods had = g.have_at("cornwall");
    // Training has already signalled a change, so the list is emptied to count the one from
    // cancelling.
    changed.clear();
    g.cancel_train("cornwall", 0);
    // The refund is 0.8 of the price of 6 spearmen, not of 10. People come back in full: 44 less
    // 10 is 34, and 6 more make 40.
    expect_near(g.have_at("cornwall"), had + cost_of("spearman", 6) * 0.8);
    EXPECT_EQ(s().pop, 40);
    EXPECT_EQ(s().gar.get("spearman"), 20);
    EXPECT_TRUE(s().tq.empty());
    EXPECT_EQ(changed, std::vector<std::string>{"cornwall"});
}

TEST_F(Training, HireMercenaries) {
    EXPECT_EQ(g.hire_mercs("cornwall", "sellsword", 5), "Needs an Inn level 1 here.");
    // An Inn of level 2 clears the building hurdle, so the crossbowmen are refused for rank.
    plot(g, "cornwall", 5, "tavern", 2);
    EXPECT_EQ(g.hire_mercs("cornwall", "merc_xbow", 5), "Requires a higher rank.");
    // Five sellswords at 95 each cost 475, which is 25 more than this; three cost 285 and can be
    // paid.
    Purse::of(g.F.at("player").res).gold() = 450;
    EXPECT_EQ(g.hire_mercs("cornwall", "sellsword", 5), "Not enough gold."); // 475 of 450
    const double gold = g.F.at("player").res.gold();
    const double people = s().pop;
    ASSERT_EQ(g.hire_mercs("cornwall", "sellsword", 3), "");
    EXPECT_EQ(g.F.at("player").res.gold(), gold - 285);
    // Hired men stand in the garrison at once, without waiting in the training queue, and the town
    // gives up none of its own people.
    EXPECT_EQ(s().gar.get("sellsword"), 3);
    EXPECT_EQ(s().pop, people);
    EXPECT_EQ(g.chronicle().back().text, "3 Sellswords hired at St Corvellan's Zizuze.");
    // A single sound and a single signal although there were four calls, so the three refusals
    // stayed silent.
    EXPECT_EQ(sounds.played, std::vector<std::string>{"coins"});
    EXPECT_EQ(changed, std::vector<std::string>{"cornwall"});
}

TEST_F(Training, DismissedMenGoHomeUpToALittleAboveTheRoom) {
    s().gar.set("sellsword", 4);
    // Ten are asked for and four are there; the rest is ignored and no negative count is left
    // behind.
    g.dismiss("cornwall", "sellsword", 10);
    EXPECT_FALSE(s().gar.has("sellsword"));
    EXPECT_EQ(s().pop, 44); // mercenaries have no homes here

    const int cap = g.pop_cap("cornwall");
    // The town is exactly full here. Of the 20 men dismissed, 10 settle down, up to ten above the
    // room, and the other 10 leave for good.
    s().pop = cap;
    s().gar.set("spearman", 30);
    g.dismiss("cornwall", "spearman", 20);
    EXPECT_EQ(s().gar.get("spearman"), 10);
    EXPECT_EQ(s().pop, cap + 10);

    // A town already fuller than that loses nobody.
    s().pop = cap + 30;
    // The limit stops newcomers and must not be used to cut the count: at 30 above the room,
    // applying it blindly would drive 20 people out.
    g.dismiss("cornwall", "spearman", 5);
    EXPECT_EQ(s().pop, cap + 30);
}

// Every order refuses bad arguments with a text (or, where it returns nothing, silently) and
// leaves the world as it was. Both settlements have work queued, so a call that slipped through
// would change something.
TEST(Orders, BadArgumentsChangeNothing) {
    using Order = std::function<std::string(Game&)>;
    // Wraps a call that answers with a text; its twin below wraps calls that return nothing and
    // answers "(none)" for them, so both kinds fit in one table.
    auto text = [](auto f) { return Order(f); };
    auto quiet = [](auto f) {
        return Order([f](Game& g) {
            f(g);
            return std::string("(none)");
        });
    };
    const std::string cannot = "That cannot be done.";
    struct Case {
        const char* what;
        Order order;
        std::string want;
    };
    // For training, an amount below 1 counts as nothing asked and gives no text, while 2.5, NaN
    // and infinity are refused. 10001 is refused as an amount and not for lack of peasants, which
    // would give another text. Retraining 0 or -1 says that there are no soldiers. An empty
    // building name is noticed before a bad plot number.
    const Case cases[] = {
        {"train -3", text([](Game& g) { return g.train("cornwall", "spearman", -3); }), ""},
        {"train 0.5", text([](Game& g) { return g.train("cornwall", "spearman", 0.5); }), ""},
        {"train 2.5", text([](Game& g) { return g.train("cornwall", "spearman", 2.5); }), cannot},
        {"train NaN", text([](Game& g) { return g.train("cornwall", "spearman", kNaN); }), cannot},
        {"train inf", text([](Game& g) { return g.train("cornwall", "spearman", kInf); }), cannot},
        {"train 10001", text([](Game& g) { return g.train("cornwall", "levy", 10001); }), cannot},
        {"train 1e300", text([](Game& g) { return g.train("cornwall", "levy", 1e300); }), cannot},
        {"train unknown", text([](Game& g) { return g.train("cornwall", "dragon", 1); }), cannot},
        {"train a mercenary", text([](Game& g) { return g.train("cornwall", "sellsword", 1); }), cannot},
        {"train abroad", text([](Game& g) { return g.train("glamorgan", "spearman", 1); }), cannot},
        {"train nowhere", text([](Game& g) { return g.train("atlantis", "spearman", 1); }), cannot},
        {"train in a ruin", text([](Game& g) { return g.train("tintagel", "spearman", 1); }), cannot},
        {"retrain -1", text([](Game& g) { return g.retrain("cornwall", "levy", "spearman", -1); }),
         "No soldiers to retrain."},
        {"retrain 0", text([](Game& g) { return g.retrain("cornwall", "levy", "spearman", 0); }),
         "No soldiers to retrain."},
        {"retrain 1.5", text([](Game& g) { return g.retrain("cornwall", "levy", "spearman", 1.5); }), cannot},
        {"retrain NaN", text([](Game& g) { return g.retrain("cornwall", "levy", "spearman", kNaN); }),
         cannot},
        {"retrain 1e9", text([](Game& g) { return g.retrain("cornwall", "levy", "spearman", 1e9); }), cannot},
        {"retrain off the path", text([](Game& g) { return g.retrain("cornwall", "levy", "knight", 1); }),
         cannot},
        {"retrain into nothing", text([](Game& g) { return g.retrain("cornwall", "levy", "dragon", 1); }),
         cannot},
        {"retrain from nothing", text([](Game& g) { return g.retrain("cornwall", "dragon", "spearman", 1); }),
         cannot},
        {"retrain abroad", text([](Game& g) { return g.retrain("glamorgan", "levy", "spearman", 1); }),
         cannot},
        {"hire 0", text([](Game& g) { return g.hire_mercs("cornwall", "sellsword", 0); }), cannot},
        {"hire -5", text([](Game& g) { return g.hire_mercs("cornwall", "sellsword", -5); }), cannot},
        {"hire 2.5", text([](Game& g) { return g.hire_mercs("cornwall", "sellsword", 2.5); }), cannot},
        {"hire NaN", text([](Game& g) { return g.hire_mercs("cornwall", "sellsword", kNaN); }), cannot},
        {"hire 1e9", text([](Game& g) { return g.hire_mercs("cornwall", "sellsword", 1e9); }), cannot},
        {"hire no mercenary", text([](Game& g) { return g.hire_mercs("cornwall", "spearman", 1); }), cannot},
        {"hire abroad", text([](Game& g) { return g.hire_mercs("glamorgan", "sellsword", 1); }), cannot},
        {"build on 2.5", text([](Game& g) { return g.start_build("cornwall", "slot", 2.5, "farm"); }),
         "No such plot."},
        {"build on NaN", text([](Game& g) { return g.start_build("cornwall", "slot", kNaN, "farm"); }),
         "No such plot."},
        {"build nothing on no plot",
         text([](Game& g) { return g.start_build("cornwall", "slot", kNaN, ""); }), "Choose a building."},
        {"build on -1", text([](Game& g) { return g.start_build("cornwall", "slot", -1, "farm"); }),
         "No such plot."},
        {"build no work", text([](Game& g) { return g.start_build("cornwall", "castle", -1, "castle"); }),
         cannot},
        {"build a keep on a plot", text([](Game& g) { return g.start_build("cornwall", "slot", 6, "keep"); }),
         cannot},
        {"build unknown", text([](Game& g) { return g.start_build("cornwall", "slot", 6, "dragon"); }),
         cannot},
        {"build abroad", text([](Game& g) { return g.start_build("glamorgan", "slot", 11, "farm"); }),
         cannot},
        {"rush abroad", text([](Game& g) { return g.rush_build("glamorgan"); }), cannot},
        {"cancel build NaN", quiet([](Game& g) { g.cancel_build("cornwall", kNaN); }), "(none)"},
        {"cancel build 0.5", quiet([](Game& g) { g.cancel_build("cornwall", 0.5); }), "(none)"},
        {"cancel build -1", quiet([](Game& g) { g.cancel_build("cornwall", -1); }), "(none)"},
        {"cancel build abroad", quiet([](Game& g) { g.cancel_build("glamorgan", 0); }), "(none)"},
        {"demolish 2.5", quiet([](Game& g) { g.demolish("cornwall", 2.5); }), "(none)"},
        {"demolish NaN", quiet([](Game& g) { g.demolish("cornwall", kNaN); }), "(none)"},
        {"demolish 99", quiet([](Game& g) { g.demolish("cornwall", 99); }), "(none)"},
        {"demolish abroad", quiet([](Game& g) { g.demolish("glamorgan", 1); }), "(none)"},
        {"cancel training 0.5", quiet([](Game& g) { g.cancel_train("cornwall", 0.5); }), "(none)"},
        {"cancel training NaN", quiet([](Game& g) { g.cancel_train("cornwall", kNaN); }), "(none)"},
        {"cancel training abroad", quiet([](Game& g) { g.cancel_train("glamorgan", 0); }), "(none)"},
        {"dismiss -3", quiet([](Game& g) { g.dismiss("cornwall", "spearman", -3); }), "(none)"},
        {"dismiss 0", quiet([](Game& g) { g.dismiss("cornwall", "spearman", 0); }), "(none)"},
        {"dismiss 0.5", quiet([](Game& g) { g.dismiss("cornwall", "spearman", 0.5); }), "(none)"},
        {"dismiss NaN", quiet([](Game& g) { g.dismiss("cornwall", "spearman", kNaN); }), "(none)"},
        {"dismiss unknown", quiet([](Game& g) { g.dismiss("cornwall", "dragon", 1); }), "(none)"},
        {"dismiss abroad", quiet([](Game& g) { g.dismiss("glamorgan", "spearman", 1); }), "(none)"},
    };
    // One game serves the whole table, because no row may change it. The snapshot is still taken
    // anew for each row, so a slip is reported once, at the row that caused it.
    Game g = fixture::small_map_game();
    start(g);
    ASSERT_EQ(g.start_build("cornwall", "slot", 5, "farm"), "");
    ASSERT_EQ(g.train("cornwall", "spearman", 5), "");
    // With an Inn standing, the hire rows cannot fail for want of one and have to be refused for
    // their amount, kind or place.
    plot(g, "cornwall", 6, "tavern", 1);
    Settlement& lord = g.S.at("glamorgan");
    // Glamorgan gets something for each call abroad to hit: a free plot 11 to build on, a farm on
    // plot 1 to demolish, a building order to rush or cancel, a training order to cancel and
    // spearmen to dismiss.
    lord.slots[11] = Plot{};
    lord.slots[0] = Plot{"house", 1};
    lord.slots[1] = Plot{"farm", 1};
    lord.bq.push_back(BuildOrder{"slot", 0, "house", 2, 30, 30, Goods::from_var(Var{{"wood", 40}})});
    lord.tq.push_back(TrainOrder{"spearman", 5, 4, 4, 5, std::nullopt});
    lord.gar.set("spearman", 10);
    for (const Case& c : cases) {
        const Var before = world(g);
        EXPECT_EQ(c.order(g), c.want) << c.what;
        EXPECT_EQ(world(g), before) << c.what;
    }
}

TEST(Orders, AComputerLordActsForItsOwnOnly) {
    Game g = fixture::small_map_game();
    start(g);
    // Barracks and people are provided so that ownership alone decides whether the two orders
    // below go through.
    plot(g, "glamorgan", 0, "barracks", 1);
    g.S.at("glamorgan").pop = 60;
    {
        // Orders are judged by the current actor. This guard makes severn the actor until the
        // block ends, so what was refused as abroad for the player is now allowed, and cornwall is
        // abroad instead.
        ActFor act(g, "severn");
        EXPECT_EQ(g.actor(), "severn");
        EXPECT_EQ(g.train("glamorgan", "spearman", 5), "");
        EXPECT_EQ(g.train("cornwall", "spearman", 5), "That cannot be done.");
        // Naming the human here has no effect, so severn stays the actor inside the block.
        ActFor human(g, "player"); // a human acts only as the current perspective
        EXPECT_EQ(g.actor(), "severn");
    }
    // Both guards are gone, and the player is the actor again without any call to set it back.
    EXPECT_EQ(g.actor(), "player");
    EXPECT_EQ(g.S.at("glamorgan").tq.size(), 1u);
    EXPECT_TRUE(g.S.at("cornwall").tq.empty());
}

TEST(Recruits, TheKindsATownListsAndThePeopleTheyTake) {
    Game g = fixture::small_map_game();
    start(g);
    const auto english = g.available_units("cornwall");
    ASSERT_FALSE(english.empty());
    EXPECT_EQ(english.front(), "levy");
    // Kinds of another culture, mercenaries and outlaws are left off the list, in line with the
    // refusals of unit_check and train.
    for (const char* none : {"welsh_spear", "sellsword", "brigand"})
        EXPECT_EQ(std::count(english.begin(), english.end(), none), 0) << none;
    const auto welsh = g.available_units("glamorgan");
    // Exactly one, so the kind is listed for its own land and not repeated.
    EXPECT_EQ(std::count(welsh.begin(), welsh.end(), "welsh_spear"), 1);
    // An engine needs a crew of three, the number behind the 7 people in the siege setup above.
    EXPECT_EQ(Game::pop_per("trebuchet"), 3);
    EXPECT_EQ(Game::pop_per("knight"), 1);
}
