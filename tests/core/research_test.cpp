/*
 * Checks research orders from the asking to the end: why one is refused, what it costs and how
 * long it takes, how a queue is worked off, what cancelling gives back, and how orders leave for a
 * server in online play. Small helpers write straight into the records to set a scene, then the
 * game's own methods are called on it. Where nothing may change, a snapshot of the records is
 * taken after the scene is set and compared after the call. Tables of cases build a fresh game for
 * each case when earlier ones could disturb it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/defs_formulas.h"
#include "core/defs_research.h"
#include "core/defs_units.h"
#include "core/online_port.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr const char* kCannot = "That cannot be done.";

using fixture::Sounds;

// A new game on the small map: the player's castle at cornwall (Keep 1, Barracks 1 on plot 3, no
// Market); launceston a village of the same region; glamorgan the seat of the computer lord "severn".
void start(Game& g) {
    // new_game returns no text on success. A failed ASSERT leaves only this helper and not the
    // calling test, which would go on with a game that was not set up.
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
}

// Writes the plot without cost, time or checks. The index must already exist, since at() throws
// otherwise, and _dirty has to follow because the game is not told of a direct write.
void plot(Game& g, const std::string& sid, int i, const std::string& b, int l) {
    g.S.at(sid).slots.at(static_cast<std::size_t>(i)) = Plot{b, l};
    g._dirty(sid);
}

// Changes the owner behind the game's back; _invalidate makes it drop what it keeps about the old
// ownership.
void give(Game& g, const std::string& sid) {
    g.S.at(sid).owner = "player";
    g._invalidate();
}

// Plenty of every good at a settlement and in the treasury.
void rich(Game& g, const std::string& sid = "cornwall") {
    Purse::of(g.F.at("player").res).gold() = 2000;
    Goods goods;
    // Starts at 1 because gold belongs to the faction's treasury and was set above; the other
    // goods lie in the settlement's store.
    for (std::size_t i = 1; i < Goods::N; ++i)
        goods[i] = 250;
    g.gain_at(sid, goods);
}

// Puts an order in the queue with no check and no payment. Its cost is empty and its time left
// equals its total, as for work not yet begun.
void queue(Game& g, const std::string& sid, const std::string& k, const std::string& id, double t = 30) {
    g.S.at(sid).rq.push_back(ResearchOrder{k, id, 1, t, t, {}});
}

// The settlement's goods with the gold replaced by the treasury's, so that one Goods value can be
// set against a price that takes from both places.
Goods have(Game& g, const std::string& sid = "cornwall") {
    Goods out = g.S.at(sid).res.goods();
    out.gold() = g.F.at("player").res.gold();
    return out;
}

// Payments and refunds are sums of doubles, so exact equality could fail on rounding alone.
void expect_near(const Goods& a, const Goods& b) {
    for (std::size_t i = 0; i < Goods::N; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-9) << Goods::name_at(i);
}

// What an order here may change: the settlements, their owners and the player's profile.
Var world(Game& g) {
    // The copy is in Var form, so later changes to the game do not reach it. An effect outside
    // these five records would not show in a comparison.
    return Var{{"cornwall", to_var(g.S.at("cornwall"))},
               {"glamorgan", to_var(g.S.at("glamorgan"))},
               {"player", to_var(g.F.at("player"))},
               {"severn", to_var(g.F.at("severn"))},
               {"P", to_var(g.P())}};
}

// Gives a test a started game that notes the sounds played and the settlements reported as
// changed. Both are hooked up after the start, so nothing from the setting up of the world is
// recorded.
struct Research : ::testing::Test {
    Game g = fixture::small_map_game();
    Sounds sounds;
    std::vector<std::string> changed;

    void SetUp() override {
        start(g);
        g.audio = &sounds;
        g.region_changed.connect([this](const std::string& sid) { changed.push_back(sid); });
    }
    Settlement& s(const std::string& sid = "cornwall") { return g.S.at(sid); }
};

} // namespace

// Each case in a fresh world; where two reasons hold, the earlier check's text wins.
TEST(ResearchCheck, RefusesInOrder) {
    using Setup = std::function<void(Game&)>;
    // Two orders fill the queue of one settlement, and neither is masonry, so the refusal can only
    // be about the scholars.
    const Setup two_here = [](Game& g) {
        queue(g, "cornwall", "tech", "scouting");
        queue(g, "cornwall", "tech", "drill");
    };
    // The order lies in another settlement of the player's; cornwall's own queue stays empty.
    const Setup at_launceston = [](Game& g) {
        give(g, "launceston");
        queue(g, "launceston", "tech", "masonry");
    };
    // One question to research_check: the scene, the kind and id asked for, and the text wanted,
    // which is empty when the order is allowed.
    struct Case {
        const char* what;
        Setup setup;
        std::string k, id, want;
    };
    const Case cases[] = {
        {"unknown kind of work", nullptr, "magic", "masonry", kCannot},
        {"unknown study", nullptr, "tech", "alchemy", kCannot},
        {"unknown unit", nullptr, "tier", "dragon", kCannot},
        {"queued here", [](Game& g) { queue(g, "cornwall", "tech", "masonry"); }, "tech", "masonry",
         "Already being researched."},
        {"queued here beats a full queue",
         [](Game& g) {
             // Both reasons hold here: masonry is already queued and both places are taken. The
             // text about masonry has to win.
             queue(g, "cornwall", "tech", "masonry");
             queue(g, "cornwall", "tech", "drill");
         },
         "tech", "masonry", "Already being researched."},
        {"queued elsewhere", at_launceston, "tech", "masonry", "Already being researched at Launceston."},
        {"the same unit's tier elsewhere",
         [](Game& g) {
             give(g, "launceston");
             queue(g, "launceston", "tier", "spearman");
         },
         "tier", "spearman", "Already being researched at Launceston."},
        {"scholars busy", two_here, "tech", "masonry", "Scholars are busy (2 at once)."},
        {"busy beats the top tier",
         [&](Game& g) {
             two_here(g);
             g.P().tiers["spearman"] = 15;
         },
         "tier", "spearman", "Scholars are busy (2 at once)."},
        {"top tier", [](Game& g) { g.P().tiers["spearman"] = 15; }, "tier", "spearman",
         "Already at Tier XV!"},
        {"never trained", nullptr, "tier", "brigand", "These men cannot be drilled to a higher tier."},
        {"barracks too low for tier 4",
         [](Game& g) {
             // Tier 3 is held, so tier 4 is asked for; that needs Barracks 3, and the plot has 2.
             plot(g, "cornwall", 3, "barracks", 2);
             g.P().tiers["spearman"] = 3;
         },
         "tier", "spearman", "Needs Barracks level 3 here."},
        {"building before rank", nullptr, "tier", "man_at_arms", "Needs Barracks level 2 here."},
        {"rank", [](Game& g) { plot(g, "cornwall", 3, "barracks", 2); }, "tier", "man_at_arms",
         "Requires a higher rank."},
        {"tier allowed", [](Game& g) { plot(g, "cornwall", 3, "barracks", 2); }, "tier", "spearman", ""},
        {"fully researched", [](Game& g) { g.P().tech["masonry"] = 10; }, "tech", "masonry",
         "Fully researched."},
        {"masonry 3 needs the keep at 2", [](Game& g) { g.P().tech["masonry"] = 2; }, "tech", "masonry",
         "Needs Keep level 2 here."},
        {"no market", nullptr, "tech", "haggling", "Needs Market level 1 here."},
        {"masonry 1", nullptr, "tech", "masonry", ""},
    };
    for (const Case& c : cases) {
        Game g = fixture::small_map_game();
        start(g);
        // A case without a scene holds an empty std::function, and calling one throws.
        if (c.setup) c.setup(g);
        EXPECT_EQ(g.research_check("cornwall", c.k, c.id), c.want) << c.what;
    }
}

TEST_F(Research, TierNeedsItsBuildingAtTwoThirdsOfTheTier) {
    // Two thirds of the tier, rounded up: tier 4 gives 2.67 and needs level 3, tier 6 needs
    // exactly 4, and tier 15 needs 10. The first entry belongs to tier 2, hence the index t - 2.
    const int need[] = {2, 2, 3, 4, 4, 5, 6, 6, 7, 8, 8, 9, 10, 10}; // next tier 2 to 15
    for (int t = 2; t <= 15; ++t) {
        const int l = need[t - 2];
        g.P().tiers["spearman"] = t - 1;
        // One level too low must be refused and the exact level below accepted, which pins the
        // limit from both sides.
        plot(g, "cornwall", 3, "barracks", l - 1);
        EXPECT_EQ(g.research_check("cornwall", "tier", "spearman"),
                  "Needs Barracks level " + std::to_string(l) + " here.")
            << t;
        plot(g, "cornwall", 3, "barracks", l);
        EXPECT_EQ(g.research_check("cornwall", "tier", "spearman"), "") << t;
    }
}

TEST_F(Research, CostAndTimeOfTheNextStep) {
    g.P().tiers["archer"] = 3;
    g.P().tech["roads"] = 4;
    // The price is for the step after the one held: tier 3 asks for the cost of tier 4, and roads
    // 4 for that of roads 5.
    EXPECT_EQ(g.research_cost("tier", "archer"), Defs::tier_cost("archer", 4).goods());
    EXPECT_EQ(g.research_time("tier", "archer"), Defs::tier_time(4));
    EXPECT_EQ(g.research_cost("tech", "roads"), Defs::tech_cost("roads", 5).goods());
    EXPECT_EQ(g.research_time("tech", "roads"), Defs::tech_time("roads", 5));
    // A unit with no step behind it counts as tier 1, so its next is 2.
    EXPECT_EQ(g.research_cost("tier", "spearman"), Defs::tier_cost("spearman", 2).goods()); // never drilled
    // An unknown study or kind gives an empty cost or a time of zero instead of failing, so these
    // values alone do not show that an order is possible.
    EXPECT_TRUE(g.research_cost("tech", "alchemy").empty());
    EXPECT_EQ(g.research_time("magic", "roads"), 0.0);
}

TEST_F(Research, OrderedPaidAndCompletedOneAfterTheOther) {
    rich(g);
    plot(g, "cornwall", 3, "barracks", 2);
    // Costs and time are read before ordering, since they follow the level held and would be those
    // of a later step once the work is done.
    const Goods tier_cost = g.research_cost("tier", "spearman");
    const Goods tech_cost = g.research_cost("tech", "masonry");
    const double tier_time = g.research_time("tier", "spearman");
    const Goods before = have(g);

    ASSERT_EQ(g.start_research("cornwall", "tier", "spearman"), "");
    ASSERT_EQ(g.start_research("cornwall", "tech", "masonry"), "");
    // Both orders are paid in full when given, although the second has yet to begin.
    expect_near(have(g), before - tier_cost - tech_cost);
    ASSERT_EQ(s().rq.size(), 2u);
    EXPECT_EQ(s().rq[0], (ResearchOrder{"tier", "spearman", 2, tier_time, tier_time, tier_cost}));
    EXPECT_EQ(s().rq[1].l, 1);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"build", "build"}));
    EXPECT_EQ(changed, (std::vector<std::string>{"cornwall", "cornwall"}));

    const double honour = g.P().honour;
    // Half a second beyond the first order's time. The rest is not passed on: the second order
    // still has its whole time left afterwards.
    g.advance(tier_time + 0.5);
    EXPECT_EQ(g.P().tiers.at("spearman"), 2);
    EXPECT_EQ(g.tech("masonry"), 0); // the second waits for the first
    ASSERT_EQ(s().rq.size(), 1u);
    EXPECT_EQ(s().rq[0].t, s().rq[0].tot);
    EXPECT_GE(g.P().honour, honour + 9.0);

    g.advance(s().rq[0].tot + 0.5);
    EXPECT_EQ(g.tech("masonry"), 1);
    EXPECT_TRUE(s().rq.empty());
}

TEST_F(Research, SameStudyElsewhereRefusedOtherStudyAllowed) {
    give(g, "launceston");
    rich(g);
    rich(g, "launceston");
    s("launceston").keep = 1;
    ASSERT_EQ(g.start_research("cornwall", "tech", "masonry"), "");
    EXPECT_EQ(g.start_research("launceston", "tech", "masonry"),
              "Already being researched at " + g.sname("cornwall") + ".");
    // The refusal concerns the study, not the settlement: each place has its own queue, and
    // launceston may take up something else. The single entry checked below shows that the refused
    // order left nothing behind.
    EXPECT_EQ(g.start_research("launceston", "tech", "scouting"), "");
    EXPECT_EQ(s("launceston").rq.size(), 1u);
}

TEST_F(Research, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(Game&)> setup;
        std::string sid, k, id, want;
    };
    const Case cases[] = {
        {"poor", nullptr, "cornwall", "tech", "masonry", "Not enough resources here."},
        {"foreign settlement", [](Game& g) { rich(g); }, "glamorgan", "tech", "masonry", kCannot},
        {"ruin", [](Game& g) { rich(g); }, "tintagel", "tech", "masonry", kCannot},
        {"no such settlement", [](Game& g) { rich(g); }, "atlantis", "tech", "masonry", kCannot},
        {"unknown kind", [](Game& g) { rich(g); }, "cornwall", "Tech", "masonry", kCannot},
        {"unknown study", [](Game& g) { rich(g); }, "cornwall", "tech", "", kCannot},
        {"a study named as a unit", [](Game& g) { rich(g); }, "cornwall", "tier", "masonry", kCannot},
    };
    for (const Case& c : cases) {
        Game w = fixture::small_map_game();
        // Paying out exactly what is stored empties the settlement. The gold needs its own line
        // because it lies with the faction.
        start(w);
        // Empty the cornwall stores, then fill them again where the case wants.
        w.pay_at("cornwall", w.S.at("cornwall").res.goods());
        Purse::of(w.F.at("player").res).gold() = 0;
        if (c.setup) c.setup(w);
        // Taken after the scene is set, so that only what start_research does can make a
        // difference.
        const Var was = world(w);
        EXPECT_EQ(w.start_research(c.sid, c.k, c.id), c.want) << c.what;
        EXPECT_EQ(world(w), was) << c.what;
    }
}

TEST_F(Research, ComputerLordCannotResearch) {
    plot(g, "glamorgan", 0, "barracks", 3);
    const Var was = world(g);
    {
        // Orders count as severn's while act lives, and the inner block ends that before the
        // worlds are compared. The place is severn's own and its barracks are at 3, above the 2
        // that tier 2 needs, so the building is not what stands in the way.
        ActFor act(g, "severn");
        EXPECT_EQ(g.start_research("glamorgan", "tier", "spearman"), kCannot);
    }
    EXPECT_EQ(world(g), was);
}

TEST_F(Research, CancelRefundsThreeQuartersWithinTheCaps) {
    rich(g);
    plot(g, "cornwall", 3, "barracks", 2);
    ASSERT_EQ(g.start_research("cornwall", "tech", "masonry"), "");
    ASSERT_EQ(g.start_research("cornwall", "tier", "spearman"), "");
    // Copied now, because cancelling removes an order from the queue along with the cost it
    // carries.
    const Goods masonry = s().rq[0].cost, tier = s().rq[1].cost;
    const Goods before = have(g);
    // Forgets the two changes reported by the orders, leaving only the one from cancelling.
    changed.clear();

    // The later order goes first, so masonry keeps index 0 for the second cancel.
    g.cancel_research("cornwall", 1);
    expect_near(have(g), before + tier * 0.75);
    ASSERT_EQ(s().rq.size(), 1u);
    EXPECT_EQ(s().rq[0].id, "masonry");
    EXPECT_EQ(changed, std::vector<std::string>{"cornwall"});

    // A treasury at its cap keeps no refund above it; stone fills to the store's cap.
    const double gcap = g.gold_cap("player");
    // Leaves room for 10 gold, less than the refund, so the cap is really met. The check on
    // masonry's cost below guards this: at 13 gold the refund would be 9.75 and would fit.
    Purse::of(g.F.at("player").res).gold() = gcap - 10;
    Purse::of(s().res).set("stone", g.store_cap("cornwall") - 5);
    g.cancel_research("cornwall", 0);
    EXPECT_EQ(g.F.at("player").res.gold(), gcap);
    EXPECT_EQ(s().res.get("stone"), g.store_cap("cornwall"));
    EXPECT_GT(masonry.gold() * 0.75, 10);
    EXPECT_TRUE(s().rq.empty());
}

TEST_F(Research, CancelWithBadArgumentsChangesNothing) {
    rich(g);
    ASSERT_EQ(g.start_research("cornwall", "tech", "masonry"), "");
    // Two orders in severn's queue make index 0 a valid one there, so the refusal has to come from
    // the ownership.
    queue(g, "glamorgan", "tech", "masonry");
    queue(g, "glamorgan", "tech", "masonry");
    struct Case {
        const char* what;
        std::string sid;
        // The index is a double, so values that are no index at all can arrive. They must be
        // turned away before any conversion: 0.5 would be cut to 0 and cancel a real order, and
        // converting NaN or 1e300 to an integer is undefined.
        double idx;
    };
    const Case cases[] = {
        {"negative", "cornwall", -1}, {"past the end", "cornwall", 1},  {"fraction", "cornwall", 0.5},
        {"NaN", "cornwall", kNaN},    {"infinite", "cornwall", kInf},   {"huge", "cornwall", 1e300},
        {"foreign", "glamorgan", 0},  {"no such place", "atlantis", 0},
    };
    for (const Case& c : cases) {
        const Var was = world(g);
        changed.clear();
        g.cancel_research(c.sid, c.idx);
        EXPECT_EQ(world(g), was) << c.what;
        EXPECT_TRUE(changed.empty()) << c.what;
    }
}

// Online the orders go to the server as deeds and nothing happens here.
TEST_F(Research, OnlineOrdersAreDeeds) {
    // Stands in for the connection: it writes down each deed and gives a fixed answer, which
    // start_research is expected to hand back as its own result.
    struct Net : OnlinePort {
        std::vector<std::pair<std::string, Var>> sent;
        bool deed(std::string_view name, const Var& args) override {
            sent.emplace_back(std::string(name), args);
            return true;
        }
        Var answer(const Var&) override { return "Refused there."; }
    } net;
    rich(g);
    // Gives the cancel below a real order to aim at. Were it carried out here, the queue would
    // shrink and the snapshot would differ.
    queue(g, "cornwall", "tech", "drill");
    const Var was = world(g);
    g.net = &net;
    EXPECT_EQ(g.start_research("cornwall", "tech", "masonry"), "Refused there.");
    g.cancel_research("cornwall", 0);
    // net is a local of this test and is gone before the fixture's game is, so the pointer is
    // taken back first.
    g.net = nullptr;
    EXPECT_EQ(world(g), was);
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[0].first, "start_research");
    // The arguments travel by position, in the order of the method's own parameters.
    EXPECT_EQ(net.sent[0].second, Var::array({"cornwall", "tech", "masonry"}));
    EXPECT_EQ(net.sent[1].first, "cancel_research");
    EXPECT_EQ(net.sent[1].second, Var::array({"cornwall", 0}));
}
