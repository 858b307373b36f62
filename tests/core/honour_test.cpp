/*
 * Follows honour from the moment it is won to the promotion it pays the way for, and the events
 * the letters remember. add_honour() raises the total and announces the next rank once;
 * promote_check() gives the reason for a refusal or an empty string; promote() takes the fee,
 * raises the rank and may announce the one after. The fixture starts a game and records its
 * toasts, sounds and signals so that the tests can count them. The last test repeats the main
 * steps in an online world, where the current perspective decides whose profile is changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"
#include "sim/ai.h"
#include "sim/letters.h"

using namespace zz;

namespace {

using fixture::Sounds;

// GoogleTest makes a new object for each test, so the game, the counters and the recorded lists
// start fresh every time.
struct Honour : ::testing::Test {
    Game g = fixture::small_map_game();
    Sounds sounds;
    std::vector<std::string> toasts;
    int ready = 0, changed = 0;
    std::vector<int> ups;

    void SetUp() override {
        // An empty string means that the game started. ASSERT stops the setup here otherwise, as
        // the profile and faction used below would not be ready.
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.P().honour = 0; // counted from nothing, without the first day's tribute
        g.audio = &sounds;
        // Connected after new_game(), so toasts and signals from starting the game are not
        // counted.
        g.toast.connect([this](const std::string& t, const std::string&) { toasts.push_back(t); });
        g.rank_ready.connect([this] { ++ready; });
        g.rank_up.connect([this](int r) { ups.push_back(r); });
        g.changed.connect([this] { ++changed; });
    }
    double gold() const { return g.F.at("player").res.gold(); }
    // Replaces the player's whole stock, not just the gold; the other goods end as in a default
    // Goods.
    void set_gold(double v) {
        Goods x;
        x.gold() = v;
        g.F.at("player").res = Stock{x};
    }
    // Chronicle lines containing the text.
    std::vector<std::string> lines(const std::string& part) {
        std::vector<std::string> out;
        for (const auto& e : g.chronicle())
            if (e.text.find(part) != std::string::npos) out.push_back(e.text);
        return out;
    }
};

} // namespace

TEST_F(Honour, CheckRefusesInOrder) {
    struct Case {
        int rank;
        double honour, gold;
        const char* want;
    };
    // The missing honour is rounded up: 120 - 119.2 = 0.8 is told as 1, never as 0. NaN counts as
    // no honour at all, hence the full 120. In the rank 3 case the honour is enough and the fee is
    // one gold short.
    const Case cases[] = {
        {0, 119, 1000, "Win 1 more honour first."},
        {0, 119.2, 1000, "Win 1 more honour first."},
        {0, 50, 0, "Win 70 more honour first."}, // honour is asked for before the fee
        {0, 120, 100, "You need 150 gold for the heralds' fee."},
        {0, 120, 150, ""},
        {-4, 120, 150, ""}, // a rank below the table reads as a Knight
        {3, 2300, 1799, "You need 1800 gold for the heralds' fee."},
        {6, 1e6, 1e6, "There is no higher rank but the Crown - and that must be won."},
        {7, 1e6, 1e6, "There is no higher rank but the Crown - and that must be won."},
        {42, 1e6, 1e6, "There is no higher rank but the Crown - and that must be won."},
        {0, std::numeric_limits<double>::quiet_NaN(), 1000, "Win 120 more honour first."},
    };
    for (const Case& c : cases) {
        g.P().rank = c.rank;
        g.P().honour = c.honour;
        set_gold(c.gold);
        EXPECT_EQ(g.promote_check(), c.want) << "rank " << c.rank << " honour " << c.honour;
    }
}

TEST_F(Honour, NextRankAndFee) {
    struct Case {
        int rank;
        double honour;
        int fee;
    };
    // From rank 6 upwards there is nothing to buy: the honour reads -1, which can't be mistaken
    // for a real threshold, and the fee 0. Ranks beyond the table, such as 99, answer the same
    // way.
    const Case cases[] = {{0, 120, 150}, {1, 420, 400}, {5, 7800, 5000}, {6, -1, 0}, {7, -1, 0}, {99, -1, 0}};
    for (const Case& c : cases) {
        g.P().rank = c.rank;
        EXPECT_EQ(g.next_rank_honour(), c.honour) << c.rank;
        EXPECT_EQ(g.promote_fee(), c.fee) << c.rank;
    }
}

TEST_F(Honour, AnnouncesTheNextRankOnce) {
    set_gold(100);
    g.add_honour(119);
    EXPECT_EQ(ready, 0);
    // At -1 no rank has been announced yet. Afterwards it holds the rank the lord had when told,
    // so 0 means that a lord of rank 0 knows about Baron.
    EXPECT_EQ(g.P().rank_told, -1);

    g.add_honour(1); // the honour is there, the fee is not: still told
    const std::string name = g.P().name;
    EXPECT_EQ(lines("honour enough"),
              std::vector<std::string>{name +
                                       " has won honour enough to be made Baron. Pay the heralds 150 gold "
                                       "(the green button at the top of the screen) to be raised."});
    EXPECT_EQ(toasts, std::vector<std::string>{"You may rise to the rank of Baron!"});
    EXPECT_EQ(sounds.played, std::vector<std::string>{"fanfare"});
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(g.P().rank_told, 0);

    g.add_honour(30);
    set_gold(1000);
    // Adding zero runs the check again, now with the fee at hand. As rank_told already equals the
    // rank, nothing is repeated.
    g.add_honour(0);
    EXPECT_EQ(lines("honour enough").size(), 1u);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(Honour, LadyIsToldHerTitle) {
    g.P().female = true;
    g.add_honour(120);
    EXPECT_EQ(toasts, std::vector<std::string>{"You may rise to the rank of Baroness!"});
}

TEST_F(Honour, CatchUpReportsInsteadOfToasting) {
    g.offline_mode = true;
    // The news list is put in place by hand here, since no catch-up run has started to prepare the
    // report.
    g.offline_report = Var{{"news", Var::array()}};
    g.add_honour(150);
    g.offline_mode = false;
    // The report gets a shorter sentence without the fee, while the chronicle line is written as
    // usual. The rank_ready signal still fires and rank_told is still set, so the news isn't told
    // again later.
    EXPECT_EQ(g.offline_report["news"], Var::array({"You have won honour enough to be made Baron."}));
    EXPECT_EQ(lines("honour enough").size(), 1u);
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(g.P().rank_told, 0);
}

TEST_F(Honour, NonFiniteHonourIsIgnored) {
    g.P().honour = 10;
    for (double h : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
        g.add_honour(h);
    EXPECT_EQ(g.P().honour, 10);
    // 1.5e308 fits in a double, but twice that is 3e308, above the largest value of about 1.8e308.
    // The sum must not be stored as infinity.
    g.add_honour(1.5e308);
    g.add_honour(1.5e308); // would overflow
    EXPECT_TRUE(std::isfinite(g.P().honour));
    g.P().honour = std::numeric_limits<double>::quiet_NaN();
    g.add_honour(5); // a poisoned value starts again from nothing
    EXPECT_EQ(g.P().honour, 5);
}

TEST_F(Honour, PromotePaysRisesAndTellsTheNextRank) {
    g.P().honour = 500;
    set_gold(1000);
    // The fee is 150, so 1000 becomes 850. The rank is raised before the next announcement is
    // worked out, which is why the toast names Viscount and not Baron again.
    EXPECT_EQ(g.promote(), "");
    EXPECT_EQ(g.P().rank, 1);
    EXPECT_DOUBLE_EQ(gold(), 850);
    EXPECT_EQ(lines("raised to the rank"),
              std::vector<std::string>{g.P().name + " has been raised to the rank of Baron!"});
    EXPECT_EQ(ups, std::vector<int>{1});
    EXPECT_GE(changed, 1);
    // The promotion itself is remembered as an event that letters can refer to.
    ASSERT_EQ(g.P().events.size(), 1u);
    EXPECT_EQ(g.P().events[0]["k"], "rank");
    // 500 honour already opens Viscount: told at once.
    EXPECT_EQ(g.P().rank_told, 1);
    EXPECT_EQ(toasts.back(), "You may rise to the rank of Viscount!");
    EXPECT_EQ(lines("made Viscount. Pay the heralds 400 gold").size(), 1u);
    EXPECT_EQ(g.P().honour, 500); // promotion costs gold, not honour
}

TEST_F(Honour, RefusedPromotionChangesNothing) {
    struct Case {
        int rank;
        double honour, gold;
    };
    // One case is a single honour short, one a single gold short, and one already stands at the
    // highest rank that can be bought.
    for (const Case& c : {Case{0, 119, 1000}, Case{0, 120, 149}, Case{6, 1e5, 1e5}}) {
        g.P().rank = c.rank;
        g.P().honour = c.honour;
        set_gold(c.gold);
        const std::string why = g.promote_check();
        ASSERT_FALSE(why.empty());
        // promote() gives the same reason as promote_check(), and a refusal must leave rank,
        // honour and gold exactly as they were.
        EXPECT_EQ(g.promote(), why);
        EXPECT_EQ(g.P().rank, c.rank);
        EXPECT_EQ(g.P().honour, c.honour);
        EXPECT_EQ(gold(), c.gold);
    }
    EXPECT_TRUE(ups.empty());
    EXPECT_TRUE(g.P().events.empty());
}

TEST_F(Honour, ClimbsTheWholeLadderToPrince) {
    // 7800 is what the last step asks for. Honour isn't spent, so this one amount opens all six
    // ranks; the fees add up to 11450 and leave 8550 gold.
    g.P().honour = 7800;
    set_gold(20000);
    for (int r = 1; r <= 6; ++r)
        ASSERT_EQ(g.promote(), "") << r;
    EXPECT_EQ(g.P().rank, 6);
    EXPECT_DOUBLE_EQ(gold(), 20000 - (150 + 400 + 900 + 1800 + 3200 + 5000));
    EXPECT_EQ(g.promote(), "There is no higher rank but the Crown - and that must be won.");
    EXPECT_EQ(g.P().rank, 6);
    EXPECT_EQ(ups, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Honour, LettersRememberTheLastTenEvents) {
    Letters& l = *g.ai->letters;
    // The clock is copied into each event as "t"; the set time makes the whole event comparable.
    g.clock = 40;
    l.note_event("took", Var{{"place", "Exeter"}, {"foe", "Lord Ash"}, {"foe_id", "wessex"}});
    EXPECT_EQ(g.P().events.at(0), (Var{{"place", "Exeter"},
                                       {"foe", "Lord Ash"},
                                       {"foe_id", "wessex"},
                                       {"k", "took"},
                                       {"t", 40.0},
                                       {"used", Var::array()}}));
    // With the "rank" event below, 13 events are noted in all: "took", v1 to v11 and "rank". Ten
    // are kept, so "took", v1 and v2 fall off the front and v3 becomes the oldest.
    for (int i = 1; i < 12; ++i)
        l.note_event("vein", Var{{"oid", "v" + std::to_string(i)}});
    l.note_event("rank", Var::array()); // not a dictionary: remembered as an empty one
    ASSERT_EQ(g.P().events.size(), Letters::EVENTS_KEPT);
    EXPECT_EQ(g.P().events.front()["oid"], "v3");
    EXPECT_EQ(g.P().events.back(), (Var{{"k", "rank"}, {"t", 40.0}, {"used", Var::array()}}));
}

// Online: another human lord is never named in the letters, and the world's own profile neither
// remembers events nor hears of ranks.
TEST(HonourOnline, WorldPerspectiveAndHumanFoes) {
    Game g{GameSetup{.seed = 11}};
    g.multi = true;
    // Only h1 and h2 may count as human here, as the names in the letters depend on this list.
    g.humans.clear();
    for (const char* h : {"h1", "h2"}) {
        g.PX[h] = std::make_unique<Lordship>();
        g.PX[h]->P.name = std::string("Lord ") + h;
        g.humans.push_back(h);
        g.F[h].kind = "player";
    }
    // An empty id selects the world's own perspective; until it changes, g.P() is no human's
    // profile.
    g._reset_perspective("");
    int ready = 0;
    g.rank_ready.connect([&] { ++ready; });
    Letters& l = *g.ai->letters;

    l.note_event("won", Var{{"place", "the field"}, {"foe", "Lord h2"}, {"foe_id", "h2"}});
    // 500 would be enough for Baron in a lord's profile, yet here it causes no signal and no line
    // in the world's log.
    g.add_honour(500);
    EXPECT_TRUE(g.WP().events.empty());
    EXPECT_EQ(ready, 0);
    EXPECT_TRUE(g.world_log.empty());

    // From here on the calls act for h1, so events and honour go into that lord's profile.
    SeeAs as(g, "h1");
    l.note_event("won", Var{{"place", "the field"}, {"foe", "Lord h2"}, {"foe_id", "h2"}});
    l.note_event("lost", Var{{"place", "Exeter"}, {"foe", "Lord Ash"}, {"foe_id", "wessex"}});
    ASSERT_EQ(g.P().events.size(), 2u);
    // The foe is recognised by foe_id, not by the name: h2 is a human and gets a neutral wording,
    // while "wessex" is not in the list and keeps its name.
    EXPECT_EQ(g.P().events[0]["foe"], "your enemy");
    EXPECT_EQ(g.P().events[1]["foe"], "Lord Ash");
    g.add_honour(120);
    EXPECT_EQ(ready, 1);
    // Read through PX to show that the announcement was noted in h1's own profile.
    EXPECT_EQ(g.PX["h1"]->P.rank_told, 0);
}
