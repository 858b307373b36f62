/*
 * Checks the game's chronicle and the values a screen would show: times, numbers, titles, colours,
 * arrival times, threats and the ranking of lords. A new entry is stamped by the game's clock,
 * stored, and then told to listeners, except during the catch-up, when bad news goes to the
 * offline report instead. Most of the other checks set up places, armies or lords by hand and read
 * the answer at once, without the game running in between. The clock is fixed, so time stamps can
 * be compared exactly.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/game.h"

using namespace zz;

namespace {

struct Chronicle : ::testing::Test {
    // Must stand before g: members are built in this order and destroyed in reverse, so the clock
    // exists for as long as the game holds its address.
    FixedClock clock{1.7e9};
    Game g{GameSetup{.seed = 5, .clock = &clock}};
    std::vector<std::string> told;

    void SetUp() override {
        g.log_added.connect([this](const ChronEntry& e) { told.push_back(e.text); });
    }
};

// The army starts at the beginning of its path, so legs0 alone decides how soon it arrives.
Army marching(const std::string& owner, const std::string& target, const std::string& mode, double legs0) {
    Army a;
    a.owner = owner;
    a.target = target;
    a.mode = mode;
    a.legs = {legs0};
    return a;
}

} // namespace

TEST_F(Chronicle, EntriesCarryUnixTimeAndTheCutKeepsTheNewest250) {
    g.add_log("First.", "good", "bodmin");
    EXPECT_EQ(g.chronicle()[0], (ChronEntry{1.7e9, "First.", "good", "bodmin"}));
    for (int i = 2; i <= 300; ++i)
        g.add_log("l" + std::to_string(i));
    EXPECT_EQ(g.chronicle().size(), 300u);
    // The list may grow to 300; the 301st entry cuts it to the newest 250. The oldest one kept is
    // number 301 - 250 + 1 = 52.
    g.add_log("l301");
    ASSERT_EQ(g.chronicle().size(), 250u);
    EXPECT_EQ(g.chronicle().front().text, "l52");
    EXPECT_EQ(g.chronicle().back().text, "l301");
    // The next cut comes with the next 301st entry.
    for (int i = 302; i <= 351; ++i)
        g.add_log("l" + std::to_string(i));
    EXPECT_EQ(g.chronicle().size(), 300u);
    g.add_log("l352");
    EXPECT_EQ(g.chronicle().size(), 250u);
    // Listeners hear of each entry once, and the cuts take nothing back.
    EXPECT_EQ(told.size(), 352u);
    EXPECT_EQ(g.chronicle().back().kind, "info");
}

TEST_F(Chronicle, DuringTheCatchUpOnlyWarAndBadLinesReachTheReport) {
    g.offline_mode = true;
    g.offline_report = Var{{"news", Var::array()}};
    g.add_log("Harvest in.", "good");
    g.add_log("York burns.", "war");
    g.add_log("Carts lost.", "bad");
    EXPECT_EQ(g.offline_report["news"], Var::array({"York burns.", "Carts lost."}));
    // The good news is missing from the report but not from the chronicle, which keeps all three.
    EXPECT_EQ(g.chronicle().size(), 3u);
    EXPECT_TRUE(told.empty());
    // A report without its list takes nothing and breaks nothing.
    g.offline_report = Var::object();
    g.add_log("More war.", "war");
    EXPECT_EQ(g.offline_report, Var::object());
    g.offline_mode = false;
    g.add_log("Home again.");
    EXPECT_EQ(told, std::vector<std::string>{"Home again."});
}

TEST(Formatting, TimesAndNumbers) {
    // Below a minute the time is rounded up, so a wait that is not over never reads 0s; from a
    // minute on it is cut down, 61.9 giving 1m 01s. The last row shows the limit of 1e15 seconds,
    // which is 11574074074 days and an hour.
    const struct {
        double s;
        const char* text;
    } times[] = {{-5, "0s"},
                 {0, "0s"},
                 {0.2, "1s"},
                 {59.5, "60s"},
                 {59.99, "60s"},
                 {60, "1m 00s"},
                 {61.9, "1m 01s"},
                 {3599.9, "59m 59s"},
                 {3600, "1h 00m"},
                 {43200, "12h 00m"},
                 {86399, "23h 59m"},
                 {86400, "1d 0h"},
                 {90061, "1d 1h"},
                 {std::nan(""), "0s"},
                 {1e300, "11574074074d 1h"}};
    for (const auto& c : times)
        EXPECT_EQ(Game::fmt_time(c.s), c.text) << c.s;

    // Below 10000 the fraction is cut towards zero, and -0.5 must not read "-0". From 10000 there
    // is one rounded decimal, so 99999 becomes 100.0k, and from 100000 whole thousands are cut, so
    // 199999 stays 199k. Huge values stop at 1e18.
    const struct {
        double v;
        const char* text;
    } nums[] = {{0, "0"},
                {9999.9, "9999"},
                {-0.5, "0"},
                {-42.9, "-42"},
                {10000, "10.0k"},
                {12345, "12.3k"},
                {-12345, "-12.3k"},
                {99999, "100.0k"},
                {100000, "100k"},
                {150000, "150k"},
                {199999, "199k"},
                {-250000, "-250k"},
                {std::nan(""), "0"},
                {1e300, "1000000000000000k"}};
    for (const auto& c : nums)
        EXPECT_EQ(Game::fmt_num(c.v), c.text) << c.v;
}

TEST_F(Chronicle, TitleAndColours) {
    EXPECT_EQ(g.player_title(), "Knight");
    g.P().rank = 3;
    g.P().female = true;
    EXPECT_EQ(g.player_title(), "Countess");
    g.P().rank = 8;
    g.P().female = false;
    EXPECT_EQ(g.player_title(), "King");

    g.F["scots"].c1 = "#ff8000";
    g.F["scots"].c2 = "#1E3F8C";
    EXPECT_EQ(g.faction_color("scots"), (Colour{1.0, 128 / 255.0, 0.0, 1.0}));
    EXPECT_EQ(g.faction_color2("scots"), (Colour{30 / 255.0, 63 / 255.0, 140 / 255.0, 1.0}));
    EXPECT_EQ(g.faction_color("nobody"), (Colour{0.5, 0.5, 0.5, 1.0}));
    EXPECT_EQ(g.faction_color2("nobody"), (Colour{0.8, 0.8, 0.8, 1.0}));
    // Only # and six hex digits count as a colour, in either case. Anything else gives the same
    // greys as an unknown faction.
    g.F["danes"].c1 = "red";
    g.F["danes"].c2 = "#12345g";
    EXPECT_EQ(g.faction_color("danes"), (Colour{0.5, 0.5, 0.5, 1.0}));
    EXPECT_EQ(g.faction_color2("danes"), (Colour{0.8, 0.8, 0.8, 1.0}));
}

TEST_F(Chronicle, ArmyEtaCountsTheRestOfThePathInRealSeconds) {
    Army a;
    a.legs = {10, 20};
    a.t = 4;
    a.mode = "attack";
    g.A["a1"] = a;
    g.pace = 2.0;
    // 6 seconds are left of the first leg and 20 of the second; 26 at a pace of 2 make 13.
    EXPECT_DOUBLE_EQ(g.army_eta("a1"), 13.0);
    g.A["a1"].seg = 2;
    EXPECT_EQ(g.army_eta("a1"), 0.0);
    g.A["a1"].seg = 0;
    g.A["a1"].mode = "chase";
    EXPECT_EQ(g.army_eta("a1"), 0.0);
    g.pace = 0.0;
    g.A["a1"].mode = "raid";
    // The pace is taken as at least 0.01, so a stopped game gives 26 / 0.01 = 2600 and no division
    // by zero.
    EXPECT_DOUBLE_EQ(g.army_eta("a1"), 2600.0);
    EXPECT_EQ(g.army_eta("none"), 0.0);
}

TEST_F(Chronicle, IncomingThreatsAreOthersHostileArmiesOnMyPlacesSoonestFirst) {
    g.S["bodmin"].owner = "player";
    g.S["york"].owner = "northumbria";
    g.O["tin"].owner = "player";
    g.A["a1"] = marching("scots", "bodmin", "attack", 90);
    g.A["a2"] = marching("danes", "tin", "raid", 30);
    g.A["a3"] = marching("outlaws", "bodmin", "raze", 60);
    g.A["a4"] = marching("player", "york", "attack", 10);  // mine
    g.A["a5"] = marching("scots", "bodmin", "move", 5);    // not hostile
    g.A["a6"] = marching("scots", "york", "attack", 5);    // not my place
    g.A["a7"] = marching("scots", "nowhere", "attack", 5); // no such place
    // The order comes from the arrival times 30, 60 and 90, not from the ids, and a site counts as
    // a place just like a town.
    EXPECT_EQ(g.incoming_threats(), (std::vector<std::string>{"a2", "a3", "a1"}));
}

TEST(RollOfHonour, OrdersByHonourRankThenPlaces) {
    Game g(GameSetup{.seed = 5});
    g.multi = true;
    g.humans.clear();
    const struct {
        const char* id;
        double honour;
        int rank;
        int places;
        bool retired;
    } lords[] = {{"h1", 50, 1, 1, false},
                 {"h2", 50, 1, 3, false},
                 {"h3", 80, 0, 0, false},
                 {"h4", 50, 2, 0, false},
                 {"h5", 999, 7, 9, true}};
    // Runs on across the lords, so no two of them share a place.
    int n = 0;
    for (const auto& l : lords) {
        auto ls = std::make_unique<Lordship>();
        ls->P.honour = l.honour;
        ls->P.rank = l.rank;
        ls->P.retired = l.retired;
        ls->P.name = l.id == std::string("h1") ? "" : "Lord";
        // The pointer is handed over here, so the lordship has to be filled in before.
        g.PX[l.id] = std::move(ls);
        g.humans.push_back(l.id);
        for (int i = 0; i < l.places; ++i) {
            const std::string sid = "s" + std::to_string(n++);
            g.S[sid].owner = l.id;
            g.SET[sid].region = i < 2 ? "cornwall" : "devon";
            // Each lord's first place is its shire's main seat; the others are villages.
            g.SET[sid].main = i == 0;
        }
    }
    g._reset_perspective("");
    const auto rows = g.roll_of_honour();
    std::vector<std::string> order;
    for (const auto& r : rows)
        order.push_back(r.human);
    // h5 has the most honour but is retired and left out. h4, h2 and h1 tie at 50: the higher rank
    // puts h4 first, then three places beat one.
    EXPECT_EQ(order, (std::vector<std::string>{"h3", "h4", "h2", "h1"}));
    // A shire is held by its main seat, as the top bar counts it: a village in Devon is no shire.
    EXPECT_EQ(rows[2].places, 3);
    EXPECT_EQ(rows[2].shires, 1);
    EXPECT_EQ(rows[2].shires, int(g.regions_of("h2").size()));
    EXPECT_EQ(rows[3].name, "?");
    EXPECT_EQ(rows[3].house, "House of St Corvellan");
    EXPECT_EQ(g.roll_of_honour(2).size(), 2u);
    EXPECT_TRUE(g.roll_of_honour(0).empty());
    EXPECT_EQ(to_var(rows[0])["human"], "h3");
}

// Without multi the list of humans is not needed: the one player makes the only row.
TEST(RollOfHonour, SinglePlayerHasThePlayer) {
    Game g(GameSetup{.seed = 5});
    g.P().honour = 12;
    g.S["bodmin"].owner = "player";
    g.SET["bodmin"].region = "cornwall";
    g.SET["bodmin"].main = true;
    const auto rows = g.roll_of_honour();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].human, "player");
    EXPECT_EQ(rows[0].name, "Corvellan");
    EXPECT_EQ(rows[0].places, 1);
    EXPECT_EQ(rows[0].shires, 1);
}
