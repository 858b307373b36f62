/*
 * Checks whose records the game reads and writes at a given moment. The id in `me` decides what
 * P(), offers(), chronicle(), current_event() and lv() lead to: the records of that lord in PX, or
 * those of the world when it is empty. see_as switches for good, while a SeeAs object switches for
 * its scope and then puts the former id back. The Online fixture sets up three lords on a fixed
 * clock and starts from the world's view; a single-player game stays with "player" throughout. The
 * last tests cover orders, which are carried out locally or handed to the net port as deeds.
 */
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/game.h"
#include "core/online_port.h"

using namespace zz;

namespace {

// An online client that sends every deed and waits for its answer.
class SendingNet : public OnlinePort {
public:
    std::vector<std::pair<std::string, Var>> sent;
    // Answering true tells the game that the deed is on its way, so it must not carry the order
    // out itself.
    bool deed(std::string_view name, const Var& args) override {
        sent.emplace_back(std::string(name), args);
        return true;
    }
    // There is no server behind this port, so the caller gets back its own default.
    Var answer(const Var& def) override { return def; }
};

struct Online : ::testing::Test {
    // Must stand before g: members are made in this order and destroyed in reverse, and g is given
    // the clock's address.
    FixedClock clock{1.7e9};
    Game g{GameSetup{.seed = 11, .clock = &clock}};

    void SetUp() override {
        g.multi = true;
        g.humans.clear();
        for (const char* h : {"h1", "h2", "h3"})
            add_lord(h);
        g.F["scots"].kind = "lord";
        // Comes after the lords are entered and leaves `me` empty, so each test begins in the
        // world's view.
        g._reset_perspective("");
    }
    // A lord has to be entered in three places: his records in PX, his id in humans, and a faction
    // of kind "player". The reference returned stays good when more lords are added, since each
    // Lordship has its own heap allocation.
    Lordship& add_lord(const std::string& h) {
        g.PX[h] = std::make_unique<Lordship>();
        g.PX[h]->P.name = "Lord " + h;
        g.humans.push_back(h);
        g.F[h].kind = "player";
        return *g.PX[h];
    }
    // Everything a lord's lists hold, to compare before and after.
    static Var lists_of(const Lordship& l) {
        // The values are copied into a Var, so a snapshot does not change along with the lord's
        // lists.
        return Var{{"P", to_var(l.P)}, {"o", l.offers}, {"c", save_value(l.chronicle)}, {"e", l.event}};
    }
};

// Returns early from inside a switched scope.
bool write_for(Game& g, const std::string& h, bool stop) {
    // The destructor puts the former lord back on both ways out. When stopping early the letter is
    // already written, but the log line is not.
    SeeAs as(g, h);
    g.offers().push_back("letter");
    if (stop) return false;
    g.add_log("a line for " + h);
    return true;
}

} // namespace

TEST(Perspective, SinglePlayerNeverSwitchesAndLordViewIsTheFactionRecord) {
    Game g(GameSetup{.seed = 3});
    g.F["scots"].kind = "lord";
    // Keeps the address, not a copy, to prove that see_as leaves the very same profile in place.
    Profile* before = &g.P();
    g.see_as("h1");
    EXPECT_EQ(g.me, "player");
    EXPECT_EQ(&g.P(), before);
    {
        SeeAs as(g, "");
        EXPECT_EQ(g.me, "player");
    }
    LordView& v = g.lv("scots");
    // In a single-player game the view of a lord is the base part of his faction record, so a
    // change through one shows in the other.
    EXPECT_EQ(&v, static_cast<LordView*>(&g.F["scots"]));
    v.weary = 4.0;
    EXPECT_EQ(g.F["scots"].weary, 4.0);
    // An id that is no faction is not made one.
    g.lv("nobody").weary = 1.0;
    EXPECT_FALSE(g.F.contains("nobody"));
    EXPECT_TRUE(g.is_human("player"));
    EXPECT_FALSE(g.is_human("scots"));
    EXPECT_EQ(g.humans_online(), std::vector<std::string>{"player"});
}

// Compares addresses: the current lists are the lord's own objects, so nothing has to be copied
// back when the view changes.
TEST_F(Online, CurrentListsAreTheLordsOwnObjects) {
    g.see_as("h1");
    EXPECT_EQ(&g.P(), &g.PX["h1"]->P);
    EXPECT_EQ(&g.offers(), &g.PX["h1"]->offers);
    EXPECT_EQ(&g.chronicle(), &g.PX["h1"]->chronicle);
    EXPECT_EQ(&g.current_event(), &g.PX["h1"]->event);
    // A list replaced while the lord is current is that lord's afterwards.
    g.offers() = Var::array({Var{{"from", "scots"}}});
    g.current_event() = Var{{"id", "fire"}};
    g.add_log("Mine.");
    // Taken while h1 is still current: the edits above are already in his record before any
    // switch.
    const Var h1 = lists_of(*g.PX["h1"]);
    const Var h2 = lists_of(*g.PX["h2"]);
    g.see_as("h2");
    EXPECT_TRUE(g.offers().empty());
    EXPECT_TRUE(g.chronicle().empty());
    g.see_as("h1");
    EXPECT_EQ(lists_of(*g.PX["h1"]), h1);
    EXPECT_EQ(lists_of(*g.PX["h2"]), h2);
    EXPECT_EQ(g.offers()[0]["from"], "scots");
}

TEST_F(Online, ScopedSwitchRestoresOnEveryPathOut) {
    g.see_as("h1");
    const Var h1 = lists_of(*g.PX["h1"]);
    EXPECT_FALSE(write_for(g, "h2", true));
    EXPECT_EQ(g.me, "h1");
    EXPECT_EQ(&g.P(), &g.PX["h1"]->P);
    EXPECT_EQ(lists_of(*g.PX["h1"]), h1);
    // The letter written before the early return stays with h2, though h1 is current again.
    EXPECT_EQ(g.PX["h2"]->offers.size(), 1u);
    EXPECT_TRUE(write_for(g, "h3", false));
    EXPECT_EQ(g.me, "h1");
    EXPECT_EQ(g.PX["h3"]->chronicle.back().text, "a line for h3");
    {
        // Nested scopes each put back what they found: h1, then the world, then h2, then the
        // world, then h1.
        SeeAs outer(g, "");
        {
            SeeAs inner(g, "h2");
            EXPECT_EQ(g.me, "h2");
        }
        EXPECT_EQ(g.me, "");
        EXPECT_EQ(&g.P(), &g.WP());
    }
    EXPECT_EQ(g.me, "h1");
    EXPECT_EQ(lists_of(*g.PX["h1"]), h1);
}

TEST_F(Online, WorldPerspectiveListsBelongToNobody) {
    EXPECT_EQ(g.me, "");
    EXPECT_EQ(&g.P(), &g.WP());
    g.offers().push_back("lost letter");
    g.add_log("The world speaks.", "good", "york");
    EXPECT_TRUE(g.chronicle().empty()); // the line became news
    ASSERT_EQ(g.world_log.size(), 1u);
    EXPECT_EQ(g.world_log[0], (ChronEntry{1.7e9, "The world speaks.", "good", "york"}));
    // Leaving the world's view and coming back drops the letter pushed above. It must not reach a
    // lord either, which the loop below checks.
    g.see_as("h1");
    g.see_as("");
    EXPECT_TRUE(g.offers().empty());
    for (const auto& h : g.humans)
        EXPECT_TRUE(g.PX[h]->offers.empty());
}

TEST_F(Online, AnIdWithoutRecordsStandsForTheWorld) {
    g.see_as("h1");
    {
        // "scots" is a faction but has no entry in PX. The view falls to the world, so the line
        // becomes news instead of landing in h1's chronicle.
        SeeAs as(g, "scots");
        EXPECT_EQ(g.me, "");
        g.add_log("Not for h1.");
    }
    EXPECT_EQ(g.me, "h1");
    EXPECT_TRUE(g.chronicle().empty());
    EXPECT_EQ(g.world_log.size(), 1u);
}

TEST_F(Online, LordViewsAreKeptPerHumanAndMadeOnFirstUse) {
    g.see_as("h1");
    LordView& a = g.lv("scots");
    // The first look at a lord draws his timers, from 200 up to 500 and from 400 up to 900. Later
    // looks must find the same object and not draw again.
    EXPECT_GE(a.car_t, 200.0);
    EXPECT_LT(a.car_t, 500.0);
    EXPECT_GE(a.spy_t, 400.0);
    EXPECT_LT(a.spy_t, 900.0);
    EXPECT_TRUE(a.mods.empty());
    a.weary = 7.0;
    const double car = a.car_t;
    EXPECT_EQ(&g.lv("scots"), &a);
    EXPECT_EQ(g.lv("scots").car_t, car);
    g.see_as("h2");
    EXPECT_NE(&g.lv("scots"), &a);
    EXPECT_EQ(g.lv("scots").weary, 0.0);
    // Unlike in a single-player game, the faction record stays untouched: each human's weariness
    // with the lord is his own.
    EXPECT_EQ(g.F["scots"].weary, 0.0);
    g.see_as("h1");
    EXPECT_EQ(g.lv("scots").weary, 7.0);
    EXPECT_EQ(g.P().lv.size(), 1u);
    g.lv("nobody");
    // An unknown faction gets an answer too, but it is not stored among the views.
    EXPECT_EQ(g.P().lv.size(), 1u);
}

TEST_F(Online, PresenceAndActivity) {
    // A retired lord is still human but no longer active, so h3 is missing from the active list
    // below.
    g.PX["h3"]->P.retired = true;
    g.human_online("h1");
    EXPECT_EQ(g.PX["h1"]->P.last_seen, 1.7e9);
    g.human_online("h2");
    // An id without a lord is ignored and does not show up among those online.
    g.human_online("ghost");
    EXPECT_EQ(g.humans_online(), (std::vector<std::string>{"h1", "h2"}));
    clock.advance(60);
    g.human_offline("h2");
    // Going offline stamps the hour as well, here 60 seconds after the one stamped on arrival.
    EXPECT_EQ(g.PX["h2"]->P.last_seen, 1.7e9 + 60);
    EXPECT_EQ(g.humans_online(), std::vector<std::string>{"h1"});
    EXPECT_TRUE(g._fast("h1"));
    EXPECT_FALSE(g._fast("h2"));

    EXPECT_FALSE(g.away()); // the world itself is never away
    g.see_as("h2");
    EXPECT_TRUE(g.away());
    g.see_as("h1");
    EXPECT_FALSE(g.away());

    EXPECT_TRUE(g.is_human("h3"));
    EXPECT_FALSE(g._active("h3"));
    EXPECT_EQ(g.humans_active(), (std::vector<std::string>{"h1", "h2"}));
    // For the current lord this is the same object as P(); for another it is the profile in PX,
    // with no switch needed.
    EXPECT_EQ(&g._pf("h1"), &g.P());
    EXPECT_EQ(&g._pf("h2"), &g.PX["h2"]->P);
    g._pf("ghost").honour = 5.0; // written nowhere
    EXPECT_FALSE(g.PX.contains("ghost"));
}

TEST_F(Online, HumansInARegion) {
    g.SET["bodmin"].region = "cornwall";
    g.SET["truro"].region = "cornwall";
    g.SET["exeter"].region = "devon";
    g.S["bodmin"].owner = "h2";
    g.S["truro"].owner = "h2";
    g.S["exeter"].owner = "h1";
    // h2 holds two places in cornwall but is named once.
    EXPECT_EQ(g.humans_in("cornwall"), std::vector<std::string>{"h2"});
    EXPECT_EQ(g.humans_in("devon"), std::vector<std::string>{"h1"});
    EXPECT_TRUE(g.humans_in("kent").empty());
    // Built once; a change of owner counts after the caches are emptied.
    g.S["truro"].owner = "h1";
    // Still the old answer, though truro has changed hands: an owner written directly does not
    // refresh the kept list.
    EXPECT_EQ(g.humans_in("cornwall"), std::vector<std::string>{"h2"});
    g._invalidate();
    EXPECT_EQ(g.humans_in("cornwall"), (std::vector<std::string>{"h1", "h2"}));
}

TEST_F(Online, NewsKeepsTheNewest250) {
    for (int i = 1; i <= 300; ++i)
        g.add_news("n" + std::to_string(i));
    // The log may run past 250 for a while: 300 lines are all still there, and the next one cuts
    // it back. From n52 to n301 makes 250.
    EXPECT_EQ(g.world_log.size(), 300u);
    std::vector<std::string> heard;
    // Connected after the loop, so exactly one line should be heard.
    g.world_news.connect([&](const ChronEntry& e) { heard.push_back(e.text); });
    g.add_news("n301", "war", "york");
    ASSERT_EQ(g.world_log.size(), 250u);
    EXPECT_EQ(g.world_log.front().text, "n52");
    EXPECT_EQ(g.world_log.back().text, "n301");
    EXPECT_EQ(heard, std::vector<std::string>{"n301"});
}

TEST(Perspective, NewsOfASinglePlayerGameIsAChronicleLine) {
    Game g(GameSetup{.seed = 3});
    g.add_news("The fleet sails.", "war");
    EXPECT_TRUE(g.world_log.empty());
    ASSERT_EQ(g.chronicle().size(), 1u);
    EXPECT_EQ(g.chronicle()[0].kind, "war");
}

TEST(PerspectiveOrders, SetTaxClampsWholeNumbersAndRefusesOthers) {
    Game g(GameSetup{.seed = 3});
    int changes = 0;
    g.changed.connect([&] { ++changes; });
    // The cases share one game and run in order. The refused values, 2.5 and NaN, expect the 2
    // left by the case before them, while 1e300 is a whole number and is brought down to 3.
    const struct {
        double v;
        int tax;
    } cases[] = {{9, 3}, {-2, 0}, {2, 2}, {2.5, 2}, {std::nan(""), 2}, {1e300, 3}, {-0.0, 0}};
    for (const auto& c : cases) {
        g.set_tax(c.v);
        EXPECT_EQ(g.P().tax, c.tax) << c.v;
    }
    // Seven calls but five signals, since the two refused values announce nothing.
    EXPECT_EQ(changes, 5);
}

TEST(PerspectiveOrders, ReportSeenMarksOneOrAll) {
    Game g(GameSetup{.seed = 3});
    for (std::int64_t id : {5, 7, 9})
        g.P().reports.push_back(BattleReport{.id = id});
    g.P().reports.push_back(BattleReport{}); // no id
    int told = 0;
    g.report_added.connect([&] { ++told; });
    g.report_seen(7);
    std::vector<bool> seen;
    for (const auto& r : g.P().reports)
        seen.push_back(r.seen);
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, false}));
    // A fraction matches no report, so nothing is marked and no signal is sent.
    g.report_seen(7.5);
    EXPECT_EQ(told, 1);
    // -1 stands for all reports, the one without an id included, and sends one signal for the lot.
    g.report_seen(-1);
    for (const auto& r : g.P().reports)
        EXPECT_TRUE(r.seen);
    EXPECT_EQ(told, 2);
}

TEST(PerspectiveOrders, OnlineTheOrdersGoAsDeeds) {
    Game g(GameSetup{.seed = 3});
    SendingNet net;
    g.net = &net;
    g.set_tax(3);
    g.report_seen(-1);
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[0].first, "set_tax");
    EXPECT_EQ(net.sent[0].second, Var::array({3}));
    // Needs its own check, because a Var holding 3.0 would also compare equal to 3.
    EXPECT_TRUE(net.sent[0].second[0].is_number_integer());
    EXPECT_EQ(net.sent[1].first, "report_seen");
    // Still the tax the game started with.
    EXPECT_EQ(g.P().tax, 1); // the server acts, not the copy
}
