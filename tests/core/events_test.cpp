/*
 * Checks the daily tribute and the random events against a clock whose date the tests set by hand.
 * The fixture starts a game and then listens to its signals, so a test sees both what changed and
 * what was announced. Tribute tests set the date and the streak and call check_daily(); event
 * tests draw with open() until the wanted event is up and answer it through choose_event(). Gold
 * lies in the treasury and goods in the seat's store, and have() joins the two for one comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/clock.h"
#include "core/defs.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

// A new game on the small map on 1 January 2026 (the first tribute is paid by the new game):
// the player holds cornwall, a coastal main seat; wiltshire is inland, launceston a village.
struct Events : ::testing::Test {
    // Has to be declared before the game: members are made in this order and destroyed in reverse,
    // and the game's setup holds this clock's address.
    FixedClock clock{1.7e9, Date{2026, 1, 1}};
    Game g{[this] {
        GameSetup s = fixture::small_map_setup();
        s.clock = &clock;
        return s;
    }()};
    std::vector<Var> tributes, popups;
    std::vector<std::string> told;
    int changed = 0;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        // The signals are connected after new_game(), so the tribute it pays is not in these lists
        // and tests count from zero.
        g.daily_tribute.connect([this](const Var& v) { tributes.push_back(v); });
        g.event_popup.connect([this](const Var& v) { popups.push_back(v); });
        g.log_added.connect([this](const ChronEntry& e) { told.push_back(e.text); });
        g.changed.connect([this] { ++changed; });
    }
    Settlement& s(const std::string& sid = "cornwall") { return g.S.at(sid); }
    // The reference leads to the goods themselves, so a test can overwrite a holding outright
    // instead of working through gains and payments.
    Goods& treasury() { return Purse::of(g.F.at("player").res); }
    Goods& store(const std::string& sid = "cornwall") { return Purse::of(s(sid).res); }
    // The player's gold and the seat's goods, as one value.
    Goods have(const std::string& sid = "cornwall") {
        Goods h = store(sid);
        // The copy's gold is replaced by the treasury's, so any gold in the settlement's own store
        // is not seen here.
        h.gold() = treasury().gold();
        return h;
    }
    void empty_stores() {
        treasury() = Goods{};
        store() = Goods{};
    }
    void give(const std::string& sid) {
        s(sid).owner = "player";
        g._invalidate();
    }
    void take(const std::string& sid) {
        s(sid).owner = "free";
        g._invalidate();
    }
    // Draws events at the lord's settlements until one of the given id opens.
    bool open(const std::string& id) {
        // The draw is random, so it is repeated, with a limit that turns an event that never comes
        // into a failed test instead of an endless loop. The open event is cleared each time
        // because _random_event() offers nothing while one is waiting.
        for (int n = 0; n < 2000; ++n) {
            g.current_event() = Var::object();
            g._random_event();
            // A draw may open nothing, such as a storm away from the coast, and then there is no
            // id to read; the default covers that.
            if (g.current_event().value("id", "") == id) return true;
        }
        return false;
    }
};

// The arguments follow the order in which Goods stores its kinds; the sixth and last stays at 0.
Goods goods(double gold, double food, double wood, double stone, double iron) {
    return Goods{{gold, food, wood, stone, iron, 0.0}};
}

} // namespace

TEST_F(Events, FirstTributeOfANewLord) {
    EXPECT_EQ(g.P().streak, 1);
    EXPECT_EQ(g.P().last_day, "2026-01-01");
    // Paid again on a fresh day-one streak to see the amounts alone.
    g.P().last_day = "";
    empty_stores();
    const double honour = g.P().honour;
    g.check_daily();
    EXPECT_EQ(have(), goods(95, 60, 60, 30, 10));
    EXPECT_DOUBLE_EQ(g.P().honour - honour, 12.0);
    ASSERT_EQ(tributes.size(), 1u);
    EXPECT_EQ(tributes[0]["day"], 1);
    EXPECT_EQ(tributes[0]["honour"], 12);
    EXPECT_EQ(Goods::from_var(tributes[0]["rew"]), goods(95, 60, 60, 30, 10));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "Daily tribute (day 1 in a row): 95 gold, 60 food, 60 wood, 30 stone, 10 iron, "
                           "delivered to " +
                               g.sname("cornwall") + ".");
}

// Each row is checked in turn on the same lord, so the streak carries from row to row.
TEST_F(Events, StreakFollowsTheCalendar) {
    // The streak is the one expected after the call. Going back from 5 to 3 January is not the
    // next day, so it pays but starts again at 1. That date then becomes the last day, and so 4
    // January counts as 2.
    struct Row {
        Date today;
        bool paid;
        int streak;
        const char* why;
    };
    const Row rows[]{
        {{2026, 1, 1}, false, 1, "the same day again"},
        {{2026, 1, 2}, true, 2, "the next day"},
        {{2026, 1, 2}, false, 2, "twice on one day"},
        {{2026, 1, 4}, true, 1, "a day missed"},
        {{2026, 1, 5}, true, 2, "the next day"},
        {{2026, 1, 3}, true, 1, "the date went back"},
        {{2026, 1, 3}, false, 1, "and again that day"},
        {{2026, 1, 4}, true, 2, "the day after the date it went back to"},
    };
    for (const Row& r : rows) {
        clock.set_date(r.today);
        // Emptied before each call, so any gold found afterwards was paid by that call and not by
        // an earlier row.
        empty_stores();
        tributes.clear();
        g.check_daily();
        EXPECT_EQ(!tributes.empty(), r.paid) << r.why;
        EXPECT_EQ(treasury().gold() > 0, r.paid) << r.why;
        EXPECT_EQ(g.P().streak, r.streak) << r.why;
        EXPECT_EQ(g.P().last_day, r.today.iso()) << r.why;
    }
}

TEST_F(Events, YesterdayAcrossMonthsYearsAndLeapDays) {
    struct Row {
        const char* last;
        Date today;
        int streak;
    };
    const Row rows[]{
        {"2025-12-31", {2026, 1, 1}, 4}, {"2024-02-28", {2024, 2, 29}, 4}, {"2024-02-29", {2024, 3, 1}, 4},
        {"2023-02-28", {2023, 3, 1}, 4}, {"2023-02-27", {2023, 3, 1}, 1},  {"2100-02-28", {2100, 3, 1}, 4},
        {"2026-04-30", {2026, 5, 1}, 4}, {"2026-03-31", {2026, 4, 1}, 4},  {"2026-03-30", {2026, 4, 1}, 1},
    };
    for (const Row& r : rows) {
        g.P().last_day = r.last;
        // Starting from 3 makes the outcome plain: 4 means the days were taken as neighbours and 1
        // means the streak was broken. 2024 has a 29 February between the 28th and 1 March; 2023
        // and 2100 do not, as a century year is a leap year only when divisible by 400.
        g.P().streak = 3;
        clock.set_date(r.today);
        g.check_daily();
        EXPECT_EQ(g.P().streak, r.streak) << r.last << " then " << r.today.iso();
    }
}

TEST_F(Events, SeventhDayAndLaterWithFourSettlements) {
    for (const char* sid : {"devon", "wiltshire", "launceston"})
        give(sid);
    ASSERT_EQ(g.settlements_of("player").size(), 4u);
    struct Row {
        int streak_before;
        int day;
    };
    // Goods and honour are seven times the first day's: 60 x 7 = 420, 30 x 7 = 210, 10 x 7 = 70
    // and 12 x 7 = 84. Day 10 pays the same as day 7, so the growth stops there. Gold follows
    // another rule, since 95 x 7 would be 665.
    for (const Row r : {Row{6, 7}, Row{9, 10}}) {
        g.P().streak = r.streak_before;
        g.P().last_day = "2026-01-01";
        clock.set_date({2026, 1, 2});
        empty_stores();
        const double honour = g.P().honour;
        g.check_daily();
        EXPECT_EQ(g.P().streak, r.day);
        EXPECT_EQ(have(), goods(920, 420, 420, 210, 70)) << r.day;
        EXPECT_DOUBLE_EQ(g.P().honour - honour, 84.0);
        EXPECT_EQ(tributes.back()["day"], r.day);
        EXPECT_NE(told.back().find("(day " + std::to_string(r.day) + " in a row)"), std::string::npos);
    }
}

TEST_F(Events, TributeWithNoSeatPaysGoldOnly) {
    g.P().seat = "nowhere";
    g.P().last_day = "";
    empty_stores();
    g.check_daily();
    // have() still reads cornwall, so the zeros show that the goods were not sent to the former
    // seat instead.
    EXPECT_EQ(have(), goods(95, 0, 0, 0, 0));
    EXPECT_NE(told.back().find("delivered to your seat."), std::string::npos);
}

TEST_F(Events, NoTributeDuringTheCatchUp) {
    clock.set_date({2026, 1, 2});
    g.offline_mode = true;
    g.check_daily();
    g.offline_mode = false;
    // The date is a day on, so a tribute was due. Leaving last_day alone means the day is not used
    // up and can still be paid after the catch-up.
    EXPECT_TRUE(tributes.empty());
    EXPECT_EQ(g.P().last_day, "2026-01-01");
}

TEST(EventsTable, EveryNarrativeNamesThePlace) {
    for (const Defs::EventDef& e : Defs::EVENTS) {
        // These two events speak of the region and the rest of the settlement. Each text must hold
        // its own placeholder and not the other, while the choices hold no brace and need no
        // filling in.
        const bool by_region = e.id == "harvest" || e.id == "wool";
        EXPECT_EQ(e.text.find(by_region ? "{region}" : "{seat}") != std::string_view::npos, true) << e.id;
        EXPECT_EQ(e.text.find(by_region ? "{seat}" : "{region}"), std::string_view::npos) << e.id;
        for (const auto& c : e.choices)
            EXPECT_EQ(c.t.find('{'), std::string_view::npos) << e.id;
    }
}

TEST_F(Events, AnEventOpensFilledInAtTheLordsSettlement) {
    ASSERT_TRUE(open("plague"));
    const Var& e = g.current_event();
    // The lord holds just this settlement, so the draw has no other place to choose. The title
    // takes the region's name and the text the settlement's.
    EXPECT_EQ(e["region"], "cornwall");
    EXPECT_EQ(e["title"], "Sickness in " + g.MAP.at("cornwall").name);
    EXPECT_NE(e["text"].get<std::string>().find(g.sname("cornwall")), std::string::npos);
    ASSERT_EQ(e["choices"].size(), 2u);
    EXPECT_EQ(e["choices"][1]["t"], "Close the gates and pray");
    ASSERT_FALSE(popups.empty());
    EXPECT_EQ(popups.back(), e);

    // While it is open no other is offered.
    const Var was = e;
    popups.clear();
    for (int n = 0; n < 50; ++n)
        g._random_event();
    EXPECT_EQ(g.current_event(), was);
    EXPECT_TRUE(popups.empty());
}

TEST_F(Events, NoEventWithoutSettlementsOrDuringTheCatchUp) {
    g.offline_mode = true;
    for (int n = 0; n < 50; ++n)
        g._random_event();
    // Cleared before the second half, so that there it is the lack of settlements alone that holds
    // events back.
    g.offline_mode = false;
    take("cornwall");
    for (int n = 0; n < 50; ++n)
        g._random_event();
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(g.current_event().empty());
}

TEST_F(Events, StormsComeOnlyToTheCoast) {
    give("wiltshire");
    take("cornwall");
    int opened = 0;
    // A storm drawn for an inland lord is dropped and not replaced by another event, so fewer
    // events open than draws are made. The lower bound shows that the other events still come.
    for (int n = 0; n < 400; ++n) {
        g.current_event() = Var::object();
        g._random_event();
        if (g.current_event().empty()) continue;
        ++opened;
        EXPECT_NE(g.current_event()["id"], "storm");
    }
    EXPECT_GT(opened, 300);
    EXPECT_LT(opened, 400); // some draws were storms, which opened nothing
    give("cornwall");
    take("wiltshire");
    EXPECT_TRUE(open("storm"));
}

TEST_F(Events, EachAnswerChangesTheSettlement) {
    // The columns are changes from the state set before each answer. People are lost as a share,
    // so at 100 people the figures read as percentages: 8 for the plague and 5 for the fire.
    struct Row {
        const char* id;
        int choice;
        Goods res; // gold, food, wood, stone, iron
        double hap, pop, honour;
        int men_at_arms;
    };
    const Row rows[]{
        {"harvest", 0, goods(0, 300, 0, 0, 0), 0, 0, 0, 0},
        {"harvest", 1, goods(0, 120, 0, 0, 0), 15, 0, 0, 0},
        {"plague", 0, goods(-80, 0, 0, 0, 0), 5, 0, 0, 0},
        {"plague", 1, goods(0, 0, 0, 0, 0), -12, -8, 0, 0},
        {"merchant", 0, goods(-120, 0, 0, 0, 80), 0, 0, 0, 0},
        {"merchant", 1, goods(0, 0, 0, 0, 0), 0, 0, 0, 0},
        {"tournament", 0, goods(-150, 0, 0, 0, 0), 0, 0, 60, 0},
        {"tournament", 1, goods(0, 0, 0, 0, 0), 0, 0, 0, 0},
        {"fire", 0, goods(0, 0, -60, 0, 0), 0, 0, 0, 0},
        {"fire", 1, goods(0, -60, 0, 0, 0), -10, -5, 0, 0},
        {"relic", 0, goods(0, 0, 0, -100, 0), 12, 0, 30, 0},
        {"relic", 1, goods(0, 0, 0, 0, 0), -4, 0, 0, 0},
        {"knights", 0, goods(-160, 0, 0, 0, 0), 0, 0, 0, 8},
        {"knights", 1, goods(0, 0, 0, 0, 0), 0, 0, 0, 0},
        {"storm", 0, goods(-60, 0, 0, 0, 0), 8, 0, 0, 0},
        {"storm", 1, goods(0, -80, 0, 0, 0), -5, 0, 0, 0},
        {"poachers", 0, goods(0, 0, 0, 0, 0), 8, 0, 0, 0},
        {"poachers", 1, goods(60, 0, 0, 0, 0), -6, 0, 0, 0},
        {"wool", 0, goods(180, 0, 0, 0, 0), -3, 0, 0, 0},
        {"wool", 1, goods(0, 0, 0, 0, 0), 4, 0, 0, 0},
        {"smith", 0, goods(-100, 0, 0, 0, 60), 0, 0, 0, 0},
        {"smith", 1, goods(0, 0, 0, 0, 0), 0, 0, 0, 0},
        {"bandits", 0, goods(0, -30, 0, 0, 0), 6, 0, 0, 0},
        {"bandits", 1, goods(-50, 0, 0, 0, 0), -4, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const std::string at = std::string(r.id) + " " + std::to_string(r.choice);
        ASSERT_TRUE(open(r.id)) << at;
        // Set after the event is open and before the answer. The stores cover every cost in the
        // table, and happiness at 50 with 100 people is far enough from the bounds that no change
        // is cut short.
        treasury() = goods(1000, 0, 0, 0, 0);
        store() = goods(0, 200, 200, 200, 200);
        s().hap = 50;
        s().pop = 100;
        const Goods before = have();
        const double honour = g.P().honour;
        // The garrison is not reset between rows, so the men gained are measured as a difference.
        const int men = s().gar.get("man_at_arms");
        changed = 0;
        g.choose_event(r.choice);
        EXPECT_TRUE(g.current_event().empty()) << at;
        EXPECT_EQ(have() - before, r.res) << at;
        EXPECT_DOUBLE_EQ(s().hap, 50 + r.hap) << at;
        EXPECT_NEAR(s().pop, 100 + r.pop, 1e-9) << at;
        EXPECT_DOUBLE_EQ(g.P().honour - honour, r.honour) << at;
        EXPECT_EQ(s().gar.get("man_at_arms") - men, r.men_at_arms) << at;
        EXPECT_EQ(changed, 1) << at;
    }
}

// An answer whose costs the stores cannot meet is refused and the event stays open for another.
TEST_F(Events, AnswersThatCannotBePaidAreRefused) {
    ASSERT_TRUE(open("merchant"));
    treasury() = goods(50, 0, 0, 0, 0);
    store() = goods(0, 0, 0, 0, 10);
    const Var was = g.current_event();
    EXPECT_EQ(g.choose_event(0), "Not enough resources here.");
    EXPECT_EQ(g.current_event(), was);
    // The iron is unchanged as well, so a refused answer takes and gives nothing, not even in
    // part.
    EXPECT_EQ(have(), goods(50, 0, 0, 0, 10));
    // The other answer costs nothing; with the stores full enough, a costly one is taken.
    EXPECT_EQ(g.choose_event(1), "");
    EXPECT_TRUE(g.current_event().empty());
    ASSERT_TRUE(open("fire"));
    // The answer costs 60 wood: 59 is refused, while exactly 60 is enough and leaves 0.
    store() = goods(0, 0, 59, 0, 0);
    EXPECT_EQ(g.choose_event(0), "Not enough resources here.");
    store() = goods(0, 0, 60, 0, 0);
    EXPECT_EQ(g.choose_event(0), "");
    EXPECT_EQ(store().get("wood"), 0.0);
}

// Happiness and people keep to their bounds.
TEST_F(Events, AnswersKeepToTheirBounds) {
    // Happiness stops at 0 and 100: 5 - 12 gives 0 and 95 + 15 gives 100. People stop at 5: a loss
    // of 5% from 5.2 would leave 4.94. A town already below the floor is not raised to it, so 3
    // stays 3.
    struct Row {
        const char* id;
        int choice;
        double hap, pop, hap_after, pop_after;
    };
    const Row rows[]{
        {"plague", 1, 50, 50, 38, 46},   {"plague", 1, 50, 5, 38, 5}, {"plague", 1, 5, 3, 0, 3},
        {"harvest", 1, 95, 20, 100, 20}, {"fire", 1, 50, 5.2, 40, 5},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(open(r.id));
        s().hap = r.hap;
        s().pop = r.pop;
        // Exactly the 60 food that the second answer to the fire costs, so that row is accepted
        // and ends at 0.
        store() = goods(0, 60, 0, 0, 0);
        EXPECT_EQ(g.choose_event(r.choice), "") << r.id;
        EXPECT_DOUBLE_EQ(s().hap, r.hap_after) << r.id << " at " << r.pop;
        EXPECT_NEAR(s().pop, r.pop_after, 1e-9) << r.id << " at " << r.pop;
        EXPECT_GE(store().get("food"), 0.0);
    }
}

TEST_F(Events, AnswerAfterTheSettlementWasLostAppliesNothing) {
    ASSERT_TRUE(open("wool"));
    take("cornwall");
    const double gold = treasury().gold();
    const double hap = s().hap;
    // Had the answer been applied, it would have brought 180 gold and cost 3 happiness. The event
    // still closes, so it does not block later ones.
    g.choose_event(0);
    EXPECT_TRUE(g.current_event().empty());
    EXPECT_EQ(treasury().gold(), gold);
    EXPECT_EQ(s().hap, hap);
}

TEST_F(Events, BadAnswersCloseTheEventWithNothingDone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // An answer outside the choices closes the event, unlike one that cannot be paid, which leaves
    // it open. 0.5 and -0.0001 would both be cut to 0, a real answer worth 180 gold, so they must
    // be refused before any such conversion.
    for (double i : {-1.0, 2.0, 1e300, nan, inf, -inf, 0.5, -0.0001}) {
        ASSERT_TRUE(open("wool"));
        const Goods stores = have();
        const double hap = s().hap;
        EXPECT_EQ(g.choose_event(i), "") << i;
        EXPECT_TRUE(g.current_event().empty()) << i;
        EXPECT_EQ(have(), stores) << i;
        EXPECT_EQ(s().hap, hap) << i;
    }
    // With nothing open an answer does nothing at all.
    const Goods stores = have();
    changed = 0;
    g.choose_event(0);
    EXPECT_EQ(have(), stores);
    EXPECT_EQ(changed, 0);
}
