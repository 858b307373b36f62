/*
 * Checks buying and selling at a settlement's market: the prices, the order in which refusals are
 * given, how an order is cut to what can be met, and the online path. Most tests run on a fixture
 * whose game has a level 1 market at cornwall, while the refusal table builds a fresh game for
 * each case. Helpers write plots, goods and gold straight into the game, so each test sets its own
 * starting point. Refused and online orders are proved harmless by comparing a snapshot of the
 * world from before the call with one from after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/online_port.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr const char* kCannot = "That cannot be done.";

using fixture::Sounds;

// ASSERT_EQ needs a function returning void, and on failure it leaves only this helper: the
// calling test runs on.
void start(Game& g) {
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
}

// Plot 6 of the player's castle at cornwall is empty in a new game.
void market(Game& g, int l, const std::string& sid = "cornwall", int i = 6) {
    g.S.at(sid).slots.at(static_cast<std::size_t>(i)) = Plot{"market", l};
    // SetUp connects region_changed before it calls market(), and the selling test still expects
    // no signal, so marking the settlement here must not emit one by itself.
    g._dirty(sid);
}

// Gold belongs to the lord's record in F, while the goods set by set_good lie in one settlement's
// own stores in S.
void set_gold(Game& g, double v) {
    Purse::of(g.F.at("player").res).gold() = v;
}

void set_good(Game& g, const std::string& k, double v, const std::string& sid = "cornwall") {
    Purse::of(g.S.at(sid).res).set(k, v);
}

// Holds both sides of a trade, the settlement's stores and the lord's purse, for the player and
// for severn, plus P with its running totals, so a change to any of them makes two snapshots
// differ.
Var world(Game& g) {
    return Var{{"cornwall", to_var(g.S.at("cornwall"))},
               {"glamorgan", to_var(g.S.at("glamorgan"))},
               {"player", to_var(g.F.at("player"))},
               {"severn", to_var(g.F.at("severn"))},
               {"P", to_var(g.P())}};
}

struct Market : ::testing::Test {
    Game g = fixture::small_map_game();
    Sounds sounds;
    std::vector<std::string> changed;

    void SetUp() override {
        start(g);
        g.audio = &sounds;
        g.region_changed.connect([this](const std::string& sid) { changed.push_back(sid); });
        market(g, 1);
    }
    double gold() { return g.F.at("player").res.gold(); }
    double here(const std::string& k) { return g.S.at("cornwall").res.get(k); }
};

} // namespace

TEST_F(Market, PricesFollowLevelAndHaggling) {
    // Iron is worth 10/3 of food on both sides: 0.2205 * 10/3 = 0.735 and 0.918 * 10/3 = 3.06.
    EXPECT_NEAR(g.sell_price("cornwall", "food"), 0.2205, 1e-12);
    EXPECT_NEAR(g.buy_price("cornwall", "food"), 0.918, 1e-12);
    EXPECT_NEAR(g.sell_price("cornwall", "iron"), 0.735, 1e-12);
    EXPECT_NEAR(g.buy_price("cornwall", "iron"), 3.06, 1e-12);

    // At the top the floor on the spread holds buying above selling.
    market(g, 10);
    g.P().tech["haggling"] = 10;
    // The floor shows as a ratio of 1.2 between the two prices: 0.49725 * 1.2 = 0.5967.
    EXPECT_NEAR(g.sell_price("cornwall", "food"), 0.49725, 1e-12);
    EXPECT_NEAR(g.buy_price("cornwall", "food"), 0.5967, 1e-12);
    for (std::string_view k : Game::LOCAL_RES)
        EXPECT_GT(g.buy_price("cornwall", k), g.sell_price("cornwall", k)) << k;
}

// Several cases break more than one rule at once, and the message tells which check comes first.
// Selling gold without a market is answered with the missing market, and full stores are reported
// even when the purse is empty too.
TEST(MarketOrders, RefuseInOrder) {
    using Setup = std::function<void(Game&)>;
    const Setup no_market = [](Game&) {};
    const Setup has_market = [](Game& g) { market(g, 1); };
    struct Case {
        const char* what;
        bool buy;
        Setup setup;
        std::string k, want;
    };
    const Case cases[] = {
        {"sell without a market", false, no_market, "gold", "You need a Market here to sell goods."},
        {"sell gold", false, has_market, "gold", "The merchants do not deal in that."},
        {"sell an unknown good", false, has_market, "silk", "The merchants do not deal in that."},
        {"nothing stored", false,
         [](Game& g) {
             market(g, 1);
             set_good(g, "coal", 0);
         },
         "coal", "Nothing to sell."},
        {"buy without a market", true, no_market, "silk", "You need a Market here to buy goods."},
        {"buy gold", true, has_market, "gold", "The merchants do not deal in that."},
        {"stores full", true,
         [](Game& g) {
             market(g, 1);
             set_gold(g, 0);
             // Room for half a unit counts as full.
             set_good(g, "food", g.store_cap("cornwall") - 0.5);
         },
         "food", "The stores here are full of food."},
        {"no gold", true,
         [](Game& g) {
             market(g, 1);
             set_gold(g, 0);
         },
         "iron", "Not enough gold."},
        {"gold for less than one", true,
         [](Game& g) {
             market(g, 1);
             // One iron costs 3.06 at a level 1 market, so 3.0 gold buys no whole unit and the
             // order is refused, not filled in part.
             set_gold(g, 3.0);
         },
         "iron", "Not enough gold."},
    };
    for (const Case& c : cases) {
        Game g = fixture::small_map_game();
        start(g);
        c.setup(g);
        // Taken after the setup, so that only the order itself can make a difference.
        const Var was = world(g);
        const std::string got = c.buy ? g.buy_goods("cornwall", c.k, 50) : g.sell_goods("cornwall", c.k, 50);
        EXPECT_EQ(got, c.want) << c.what;
        EXPECT_EQ(world(g), was) << c.what;
    }
}

TEST_F(Market, SellingIsCutToTheStoreAndPaysTheTreasury) {
    set_good(g, "stone", 120);
    set_gold(g, 100);
    EXPECT_EQ(g.sell_goods("cornwall", "stone", 200), "");
    EXPECT_EQ(here("stone"), 0);
    EXPECT_NEAR(gold(), 100 + 120 * g.sell_price("cornwall", "stone"), 1e-9);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"coins"});
    // A sale does not emit region_changed, whereas a purchase does.
    EXPECT_TRUE(changed.empty());

    // At the treasury's cap the goods still go; the gold is lost.
    set_good(g, "wood", 80);
    set_gold(g, g.gold_cap("player"));
    EXPECT_EQ(g.sell_goods("cornwall", "wood", 50), "");
    EXPECT_EQ(here("wood"), 30);
    EXPECT_EQ(gold(), g.gold_cap("player"));
}

TEST_F(Market, BuyingIsCutToTheRoomAndToWholeUnitsOfGold) {
    const double cap = g.store_cap("cornwall");
    const double price = g.buy_price("cornwall", "wood");
    // Leaves room for 150.5 units. A limit set by room is not rounded, so the fraction is bought
    // as well and the store ends exactly at its cap.
    set_good(g, "wood", cap - 150.5);
    set_gold(g, 1000);
    EXPECT_EQ(g.buy_goods("cornwall", "wood", 200), "");
    EXPECT_EQ(here("wood"), cap);
    EXPECT_NEAR(gold(), 1000 - 150.5 * price, 1e-9);
    EXPECT_NEAR(g.P().stats.bought, 150.5 * price, 1e-9);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"coins"});
    EXPECT_EQ(changed, std::vector<std::string>{"cornwall"});

    set_good(g, "wood", 0);
    // Here gold is the limit, and it is rounded down: 80.7 units' worth buys 80 and leaves the
    // price of 0.7. The total bought counts gold spent over both orders, 150.5 + 80 = 230.5 units'
    // worth.
    set_gold(g, 80.7 * price);
    EXPECT_EQ(g.buy_goods("cornwall", "wood", 200), "");
    EXPECT_EQ(here("wood"), 80);
    EXPECT_NEAR(gold(), 0.7 * price, 1e-9);
    EXPECT_NEAR(g.P().stats.bought, 230.5 * price, 1e-9);
}

TEST_F(Market, BadArgumentsChangeNothing) {
    // With a market in glamorgan, and goods and gold at hand, neither a missing market nor a
    // shortage can explain the refusals below.
    market(g, 3, "glamorgan", 0);
    set_good(g, "food", 100);
    set_gold(g, 500);
    struct Case {
        const char* what;
        std::string sid, k;
        double amt;
    };
    const Case cases[] = {
        {"negative", "cornwall", "food", -50},
        {"negative infinity", "cornwall", "food", -kInf},
        {"zero", "cornwall", "food", 0},
        {"fraction", "cornwall", "food", 2.5},
        {"below one", "cornwall", "food", 0.25},
        {"NaN", "cornwall", "food", kNaN},
        {"infinite", "cornwall", "food", kInf},
        {"huge", "cornwall", "food", 1e300},
        {"just past the most", "cornwall", "food", Game::TRADE_MAX + 1},
        {"foreign settlement", "glamorgan", "food", 50},
        {"ruin", "tintagel", "food", 50},
        {"no such place", "atlantis", "food", 50},
    };
    for (const Case& c : cases) {
        for (bool buy : {false, true}) {
            const Var was = world(g);
            const std::string got = buy ? g.buy_goods(c.sid, c.k, c.amt) : g.sell_goods(c.sid, c.k, c.amt);
            EXPECT_EQ(got, kCannot) << c.what << (buy ? " (buy)" : " (sell)");
            EXPECT_EQ(world(g), was) << c.what << (buy ? " (buy)" : " (sell)");
        }
    }
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_TRUE(changed.empty());

    // A computer lord has no market orders, even for its own settlement.
    const Var was = world(g);
    {
        // The block ends act before the last snapshot, so both snapshots are taken with the same
        // lord acting.
        ActFor act(g, "severn");
        EXPECT_EQ(g.sell_goods("glamorgan", "food", 50), kCannot);
        EXPECT_EQ(g.buy_goods("glamorgan", "food", 50), kCannot);
    }
    EXPECT_EQ(world(g), was);
}

// TRADE_MAX itself is still allowed: the order passes the amount check and is then cut to the 10
// in store. One more is refused in the table above.
TEST_F(Market, TheMostAllowedIsCutDownNotRefused) {
    set_good(g, "iron", 10);
    EXPECT_EQ(g.sell_goods("cornwall", "iron", Game::TRADE_MAX), "");
    EXPECT_EQ(here("iron"), 0);
}

// Online the orders go to the server as deeds and nothing happens here.
TEST_F(Market, OnlineOrdersAreDeeds) {
    // Keeps each deed in the order sent and reports success, on which the orders return an empty
    // string.
    struct Net : OnlinePort {
        std::vector<std::pair<std::string, Var>> sent;
        bool deed(std::string_view name, const Var& args) override {
            sent.emplace_back(std::string(name), args);
            return true;
        }
        Var answer(const Var&) override { return ""; }
    } net;
    set_good(g, "food", 100);
    set_gold(g, 500);
    const Var was = world(g);
    g.net = &net;
    EXPECT_EQ(g.sell_goods("cornwall", "food", 50), "");
    EXPECT_EQ(g.buy_goods("cornwall", "iron", 200), "");
    // net is local to this test while g belongs to the fixture and outlives it, so the pointer is
    // cleared before net goes.
    g.net = nullptr;
    EXPECT_EQ(world(g), was);
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[0].first, "sell_goods");
    EXPECT_EQ(net.sent[0].second, Var::array({"cornwall", "food", 50}));
    EXPECT_EQ(net.sent[1].first, "buy_goods");
    // The amount goes out as asked, not cut: 200 iron at 3.06 would cost 612, more than the 500
    // gold held.
    EXPECT_EQ(net.sent[1].second, Var::array({"cornwall", "iron", 200}));
}
