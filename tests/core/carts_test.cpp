// Carts: capacities and free carts, sending and its refusals, the danger of the road, losses,
// and what a convoy does when it reaches its place or comes home.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/carts.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;

namespace {

// NaN compares false with each number it is held against, so a check such as "amount < 0" lets it
// pass. The tests feed it in as a load and as an argument of robber_count to see that it is caught
// on purpose.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The small map: the player holds Bodmin (cornwall) and is given Launceston next to it, both with
// a Market of level 1 (3 carts each).
struct Carts_ : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so what one test does to the game is
    // not seen by the next.
    Game g = fixture::small_map_game();
    fixture::Sounds sounds;
    std::vector<std::string> toasts;

    // The game must be started before anything is set, because the lines after it edit the state
    // new_game built. The toast listener is connected after the start but before the change of
    // owner, so toasts can already hold entries when a test begins; the tests therefore look at
    // toasts.back() and not at the count.
    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.audio = &sounds;
        g.S.at("cornwall").seat = "Bodmin"; // messages name the seat as it is called now
        g.toast.connect([this](const std::string& t, const std::string&) { toasts.push_back(t); });
        g._change_owner("launceston", "player", Units{{"spearman", 2}});
        for (const char* sid : {"cornwall", "launceston"})
            g.S.at(sid).slots[0] = Plot{"market", 1};
        Purse::of(g.S.at("launceston").res) = Goods{{0, 100, 100, 0, 0, 0}};
        // The slots and the stores were written straight into the state, past the game's own
        // methods, so this call has to come after the last of those writes.
        g._invalidate();
    }
    // back() on an empty list is undefined behaviour, hence the empty string when nothing has been
    // logged yet.
    std::string last_log() const { return g.chronicle().empty() ? "" : g.chronicle().back().text; }
    // Needs at least one convoy in g.C, so the caller asserts the size first. The reference ends
    // its life when that convoy is removed.
    Cart& only_cart() { return g.C.begin().value(); }
    // Steps the convoys until this one's back flag equals until_back or it is gone. With true it
    // stops when an outgoing convoy has turned round; with false, called on a returning one, it
    // stops when that convoy is removed at home. The limit of 20000 steps of 0.5, or 10000
    // seconds, makes a convoy that never arrives fail the next check instead of hanging the test.
    void drive(const std::string& cid, bool until_back) {
        for (int i = 0; i < 20000 && g.C.contains(cid) && g.C.at(cid).back != until_back; ++i)
            g._carts(0.5);
    }
    // Both ends of the path are the same point, so the convoy stands at that spot however far
    // along its leg it is. It is only returned, not put on the road: a test that needs it in g.C
    // inserts it, after changing the fields it cares about.
    Cart placed(const std::string& owner, const Point& at) {
        Cart c;
        c.id = "c999";
        c.owner = owner;
        c.from = "cornwall";
        c.to = "launceston";
        c.pts = {at, at};
        c.legs = {100};
        return c;
    }
};

} // namespace

// One cart carries 60, and 120 once the player's cart_cap is 2. The second half then adds up each
// thing that can hold a cart back from the Market's total.
TEST_F(Carts_, CapacitiesAndFreeCarts) {
    EXPECT_EQ(g.cart_capacity("player"), 60);
    g.P().tech["cart_cap"] = 2;
    EXPECT_EQ(g.cart_capacity("player"), 120);
    EXPECT_EQ(g.cart_capacity("severn"), 120);
    // Market 2: 5 carts; a convoy of 2 on the road, one cart at a site, 0.3 broken: 1 free.
    g.S.at("cornwall").slots[0] = Plot{"market", 2};
    g._dirty("cornwall");
    EXPECT_EQ(g.carts_total("cornwall"), 5);
    Cart c;
    c.owner = "player";
    c.from = "cornwall";
    c.n = 2;
    // A convoy on its way home still has its carts with it, so it must count as out just like one
    // that is leaving.
    c.back = true;
    g.C.insert_or_assign("c1", c);
    g.O.at("haldon").owner = "player";
    g.O.at("haldon").home = "cornwall";
    g.O.at("haldon").carts = 1;
    g.S.at("cornwall").broken_carts = 0.3;
    g._invalidate();
    EXPECT_EQ(g.carts_out("cornwall"), 2);
    EXPECT_EQ(g.carts_assigned("cornwall"), 1);
    // 5 - 2 - 1 - 0.3 leaves 1.7, and only whole carts can be sent, so a cart that is partly
    // broken costs a full one.
    EXPECT_EQ(g.carts_free("cornwall"), 1);
}

TEST_F(Carts_, RefusalsAndBadInputMoveNothing) {
    Cart out;
    out.owner = "player";
    out.from = "cornwall";
    g.C.insert_or_assign("c1", out); // 2 of 3 carts left
    // Taken once, before the table is run, and compared after it. No row may change the town,
    // which is also why each row can count on the same 2 free carts.
    const Goods before = g.have_at("cornwall");
    const Units gar = g.S.at("cornwall").gar;
    // Goods and escort are loose Var values because send_carts accepts them in that form; only so
    // can a row pass a string, an array or half a man.
    struct Case {
        std::string src, dst;
        Var goods, escort;
        std::string kind, want;
    };
    const std::string no = "That cannot be done.";
    // The first rows are ordinary refusals with a text of their own: 130 wood at 60 a cart needs 3
    // carts, while 2 are free. A load of zero counts as no load, not as bad input. In the row with
    // 50 wood and -50 food the sum is zero, so a check of the total alone would miss it; each
    // amount has to be judged by itself. Gold is a known good but may not be sent, and silk is not
    // known at all.
    const Case cases[] = {
        {"cornwall", "launceston", Var::object(), Var::object(), "trade", "Load some goods first."},
        {"cornwall", "launceston", Var{{"wood", 0}}, Var::object(), "trade", "Load some goods first."},
        {"cornwall", "launceston", Var{{"wood", 130}}, Var::object(), "trade",
         "Not enough carts here (2 free, need 3). Upgrade the Market for more."},
        {"cornwall", "launceston", Var{{"coal", 20}}, Var::object(), "trade", "Not enough coal here."},
        {"cornwall", "glamorgan", Var{{"wood", 10}}, Var::object(), "trade",
         "No road or sea route between them."},
        {"cornwall", "launceston", Var{{"wood", -50}}, Var::object(), "trade", no},
        {"cornwall", "launceston", Var{{"wood", 50}, {"food", -50}}, Var::object(), "trade", no},
        {"cornwall", "launceston", Var{{"wood", kNaN}}, Var::object(), "trade", no},
        {"cornwall", "launceston", Var{{"gold", 20}}, Var::object(), "trade", no},
        {"cornwall", "launceston", Var{{"silk", 20}}, Var::object(), "trade", no},
        {"cornwall", "launceston", Var{{"wood", "10"}}, Var::object(), "trade", no},
        {"cornwall", "launceston", Var::array({10}), Var::object(), "trade", no},
        {"cornwall", "launceston", Var{{"wood", 10}}, Var{{"spearman", -5}}, "trade", no},
        {"cornwall", "launceston", Var{{"wood", 10}}, Var{{"spearman", 0.5}}, "trade", no},
        {"cornwall", "launceston", Var{{"wood", 10}}, Var{{"griffin", 1}}, "trade", no},
        {"cornwall", "launceston", Var{{"wood", 10}}, Var::object(), "haul", no},
        {"devon", "launceston", Var{{"wood", 10}}, Var::object(), "trade", no},
        {"cornwall", "nowhere", Var{{"wood", 10}}, Var::object(), "trade", no},
        {"cornwall", "cornwall", Var{{"wood", 10}}, Var::object(), "trade", no},
    };
    // The load is printed on failure because several rows expect the same text and could not be
    // told apart by it.
    for (const auto& c : cases)
        EXPECT_EQ(g.send_carts(c.src, c.dst, c.goods, c.escort, c.kind), c.want) << c.goods.dump();
    // The one convoy left is the one put in by hand above.
    EXPECT_EQ(g.C.size(), 1u);
    EXPECT_EQ(g.have_at("cornwall"), before);
    EXPECT_EQ(g.S.at("cornwall").gar, gar);
}

TEST_F(Carts_, SendingTakesGoodsAndEscort) {
    const double wood = g.S.at("cornwall").res.get("wood");
    const int spears = g.S.at("cornwall").gar.get("spearman");
    // The escort asked for is more than the town has. It is cut down to the garrison instead of
    // being refused: the 500 spearmen become those present, and the knights drop out, as there are
    // none.
    ASSERT_EQ(
        g.send_carts("cornwall", "launceston", Var{{"wood", 130}}, Var{{"spearman", 500}, {"knight", 2}}),
        "");
    ASSERT_EQ(g.C.size(), 1u);
    const Cart& c = only_cart();
    EXPECT_EQ(c.id[0], 'c');
    EXPECT_EQ(c.n, 3);
    EXPECT_EQ(c.goods.get("wood"), 130);
    EXPECT_EQ(c.escort, (Units{{"spearman", spears}}));
    EXPECT_EQ(c.kind, "trade");
    EXPECT_FALSE(c.back);
    EXPECT_EQ(c.pts.front(), g.place_pos("cornwall"));
    EXPECT_EQ(c.pts.back(), g.place_pos("launceston"));
    EXPECT_EQ(g.S.at("cornwall").res.get("wood"), wood - 130);
    EXPECT_EQ(g.S.at("cornwall").gar.get("spearman"), 0);
    EXPECT_EQ(sounds.played.back(), "cart");
    EXPECT_EQ(g.carts_free("cornwall"), 0);
    EXPECT_GT(g.cart_eta(c.id), 0.0);
    // Writes the convoy out, reads it back and writes it again; both written forms must agree, or
    // a saved convoy would come back changed.
    EXPECT_EQ(to_var(from_var<Cart>(to_var(c))), to_var(c));
}

TEST_F(Carts_, RiskOfTheRoad) {
    const Point home = g.place_pos("cornwall"), exeter = g.place_pos("devon");
    struct Case {
        const char* what;
        std::function<void()> set;
        Point at;
        double want;
    };
    // The rows build on one another: each set() changes the game left by the row before, so their
    // order matters. A free shire gives 0.03, a site held by outlaws adds 0.04 and a forest 0.025,
    // which makes 0.095.
    const Case cases[] = {
        {"own lands", [] {}, home, 0.0},
        {"a free shire", [] {}, exeter, 0.03},
        {"and outlaws hold a site", [&] { g.O.at("haldon").owner = "outlaws"; }, exeter, 0.07},
        {"and it is a forest", [&] { g.MAP.at("devon").tags.push_back("forest"); }, exeter, 0.095},
        {"a hostile lord's shire",
         [&] {
             // Outlaws and forest are taken away again, so that the 0.09 comes from the hostile
             // lord alone.
             g.O.at("haldon").owner.clear();
             std::erase(g.MAP.at("devon").tags, "forest");
             g._change_owner("devon", "severn", Units{});
             g.set_rel("player", "severn", "war");
         },
         exeter, 0.09},
        {"with cart guards 10", [&] { g.P().tech["cart_guard"] = 10; }, exeter, 0.027},
        {"a raider's shire", [&] { g._change_owner("devon", "danes", Units{}); }, exeter, 0.15 * 0.3},
        {"an ally's shire",
         [&] {
             g._change_owner("devon", "severn", Units{});
             g.set_rel("player", "severn", "alliance");
         },
         exeter, 0.0},
    };
    for (const auto& c : cases) {
        c.set();
        EXPECT_NEAR(g.carts->risk(placed("player", c.at)), c.want, 1e-9) << c.what;
    }
    // The values fit 8 robbers plus one for each full 240, up to 90: 19679 / 240 is just under 82
    // and gives 8 + 81 = 89, while 19680 gives 8 + 82 = 90. NaN has to be caught before it is
    // turned into an int, as that conversion is undefined.
    EXPECT_EQ(Carts::robber_count(0), 8);
    EXPECT_EQ(Carts::robber_count(19679), 89);
    EXPECT_EQ(Carts::robber_count(19680), 90);
    EXPECT_EQ(Carts::robber_count(1e12), 90);
    EXPECT_EQ(Carts::robber_count(kNaN), 8);
}

TEST_F(Carts_, RobbersTakeTheGoodsUnlessTheEscortDrivesThemOff) {
    // So many outlaw camps in Devon that robbers always come.
    for (int i = 0; i < 30; ++i) {
        const std::string id = "wc_x" + std::to_string(i);
        g.MAP.at("devon").sites.push_back(id);
        SiteState o;
        o.owner = "outlaws";
        g.O.insert_or_assign(id, o);
    }
    Cart c = placed("player", g.place_pos("devon"));
    c.goods.set("wood", 40);
    // Ten knights drive off the seven robbers of the first years and lose a share by strength,
    // not by heads: one man, not four.
    c.escort = Units{{"knight", 10}};
    g.C.insert_or_assign(c.id, c);
    g._cart_danger(c.id);
    ASSERT_TRUE(g.C.contains(c.id));
    EXPECT_EQ(last_log(), "Outlaws attacked your carts near Devon - but your escort drove them off!");
    EXPECT_EQ(g.C.at(c.id).escort.get("knight"), 9);
    // A returning convoy is never tested.
    g.C.at(c.id).escort.clear();
    g.C.at(c.id).back = true;
    g._cart_danger(c.id);
    ASSERT_TRUE(g.C.contains(c.id));
    g.C.at(c.id).back = false;
    g._cart_danger(c.id);
    EXPECT_FALSE(g.C.contains(c.id));
    EXPECT_EQ(last_log(),
              "Outlaws robbed your carts near Devon! Lost: 40 wood. Send an escort, or research Cart "
              "Guards at a Market.");
    EXPECT_EQ(toasts.back(), "Your carts were robbed near Devon!");
    // The lost cart is charged to the town the convoy set out from.
    EXPECT_EQ(g.S.at("cornwall").broken_carts, 1.0);
}

TEST_F(Carts_, LostHaulCartsAreMendedAtTheSite) {
    SiteState& o = g.O.at("haldon");
    o.owner = "player";
    o.home = "cornwall";
    // The site keeps its own count of carts on the road. Losing the haul cart must bring it back
    // to 0 and book the broken cart at the site, not at the home town as for a trade convoy.
    o.out = 1;
    Cart c = placed("player", g.place_pos("devon"));
    c.kind = "haul";
    c.from = "haldon";
    g.C.insert_or_assign(c.id, c);
    g._cart_lost(c.id);
    EXPECT_TRUE(g.C.empty());
    EXPECT_EQ(g.O.at("haldon").out, 0);
    EXPECT_EQ(g.O.at("haldon").broken, 1.0);
    EXPECT_EQ(g.S.at("cornwall").broken_carts, 0.0);
}

TEST_F(Carts_, DeliveriesByWhoHoldsThePlace) {
    // To one's own town: goods in, a toast, then home with the escort.
    ASSERT_EQ(g.send_carts("cornwall", "launceston", Var{{"wood", 50}}, Var{{"archer", 2}}), "");
    // A copy, because the entry in g.C that holds the key is erased when the convoy gets home.
    std::string cid = g.C.begin()->first;
    const double wood = g.S.at("launceston").res.get("wood");
    drive(cid, true);
    // Exact equality works here because drive() runs the convoys alone and not the towns' economy.
    EXPECT_EQ(g.S.at("launceston").res.get("wood"), wood + 50);
    EXPECT_EQ(toasts.back(), "Carts arrived at Launceston with 50 wood");
    EXPECT_EQ(g.P().stats.carts, 1);
    ASSERT_TRUE(g.C.contains(cid));
    EXPECT_TRUE(g.C.at(cid).goods.empty());
    const int archers = g.S.at("cornwall").gar.get("archer");
    drive(cid, false);
    EXPECT_FALSE(g.C.contains(cid));
    EXPECT_EQ(g.S.at("cornwall").gar.get("archer"), archers + 2);

    // To a town a lord took meanwhile: the lord has the goods, the carts drive back empty.
    ASSERT_EQ(g.send_carts("cornwall", "launceston", Var{{"food", 30}}, Var::object()), "");
    cid = g.C.begin()->first;
    g._change_owner("launceston", "severn", Units{});
    // Read after the town has changed hands, so that only the delivery can account for the 30
    // more. A lord's goods are looked up in his common pool, not in the town.
    const double pool = g.F.at("severn").res.get("food");
    drive(cid, true);
    EXPECT_EQ(g.F.at("severn").res.get("food"), pool + 30);
    ASSERT_TRUE(g.C.contains(cid));

    // To a free town: nobody takes the goods.
    g.C.clear();
    g._change_owner("launceston", "free", Units{});
    Cart c = placed("player", g.place_pos("launceston"));
    c.goods.set("wood", 20);
    g.C.insert_or_assign(c.id, c);
    g._cart_arrive(c.id);
    EXPECT_EQ(
        last_log(),
        "Your carts reached Launceston and found nobody there to take the goods. They were lost: 20 wood.");
    EXPECT_TRUE(g.C.at(c.id).back);
}

TEST_F(Carts_, HomeComingAfterLosses) {
    // The source was lost meanwhile: the escort walks to the owner's nearest settlement.
    Cart c = placed("player", g.place_pos("launceston"));
    c.escort = Units{{"spearman", 4}};
    // The flag decides what _cart_arrive does: for a returning convoy it is the arrival at "from",
    // here a town the player loses before the call.
    c.back = true;
    c.from = "launceston";
    g.C.insert_or_assign(c.id, c);
    g._change_owner("launceston", "free", Units{});
    g._cart_arrive(c.id);
    EXPECT_TRUE(g.C.empty());
    ASSERT_EQ(g.A.size(), 1u);
    EXPECT_EQ(g.A.begin()->second.mode, "home");
    EXPECT_EQ(g.A.begin()->second.target, "cornwall");
    EXPECT_EQ(g.A.begin()->second.units, (Units{{"spearman", 4}}));

    // A haul cart whose home was lost delivers nothing, turns back, and is removed on return
    // without touching a site that changed hands too.
    SiteState& o = g.O.at("haldon");
    o.owner = "player";
    // Set to 1 so that a wrongful countdown would show. The first arrival below turns the cart
    // round and the second ends its journey; by then the site is Severn's, and its count must stay
    // as it is.
    o.out = 1;
    Cart h = placed("player", g.place_pos("launceston"));
    h.id = "c998";
    h.kind = "haul";
    h.from = "haldon";
    h.goods.set("wood", 36);
    g.C.insert_or_assign(h.id, h);
    const Goods before = g.S.at("launceston").res.goods();
    g._cart_arrive(h.id);
    EXPECT_EQ(g.S.at("launceston").res.goods(), before);
    ASSERT_TRUE(g.C.contains(h.id));
    EXPECT_TRUE(g.C.at(h.id).back);
    g.O.at("haldon").owner = "severn";
    g._cart_arrive(h.id);
    EXPECT_FALSE(g.C.contains(h.id));
    EXPECT_EQ(g.O.at("haldon").out, 1);
}

TEST_F(Carts_, ComputerLordsGiftsAndCaravans) {
    // Severn's aid to the player: a gift, and the convoy goes at once, its escort marching home.
    Cart c = placed("severn", g.place_pos("cornwall"));
    c.from = "glamorgan";
    c.to = "cornwall";
    c.kind = "aid";
    c.goods.set("food", 60);
    c.escort = Units{{"spearman", 5}};
    g.C.insert_or_assign(c.id, c);
    const double food = g.S.at("cornwall").res.get("food");
    g._cart_arrive(c.id);
    EXPECT_EQ(g.S.at("cornwall").res.get("food"), food + 60);
    const std::string severn = g.F.at("severn").name;
    EXPECT_EQ(last_log(),
              "Carts from " + severn + " arrived at Bodmin carrying 60 food. A gift of friendship!");
    EXPECT_EQ(toasts.back(), "A gift from " + severn + " arrived at Bodmin!");
    EXPECT_EQ(sounds.played.back(), "coins");
    EXPECT_TRUE(g.C.empty());
    ASSERT_EQ(g.A.size(), 1u);
    EXPECT_EQ(g.A.begin()->second.target, "glamorgan");

    // A lord's caravan to another lord is paid for on delivery.
    g.A.clear();
    Cart t = placed("severn", g.place_pos("london"));
    t.from = "glamorgan";
    t.to = "london";
    t.goods.set("iron", 40);
    t.pay = 25.0;
    g.C.insert_or_assign(t.id, t);
    const double gold = g.F.at("severn").res.gold(), iron = g.F.at("regency").res.get("iron");
    g._cart_arrive(t.id);
    EXPECT_EQ(g.F.at("severn").res.gold(), gold + 25);
    EXPECT_EQ(g.F.at("regency").res.get("iron"), iron + 40);
    EXPECT_TRUE(g.C.empty());

    // One whose destination the sender has taken meanwhile brings its goods home unpaid.
    g._change_owner("london", "severn", Units{{"spearman", 10}});
    // The convoy in g.C was paid and removed, but the local t still holds its 40 iron and its
    // price of 25, so it serves again under a new id. The pool is read after London has changed
    // hands, so only the returned iron can show.
    t.id = "c997";
    g.C.insert_or_assign(t.id, t);
    const double gold2 = g.F.at("severn").res.gold(), iron2 = g.F.at("severn").res.get("iron");
    g._cart_arrive(t.id);
    EXPECT_EQ(g.F.at("severn").res.gold(), gold2);
    EXPECT_EQ(g.F.at("severn").res.get("iron"), iron2 + 40);
    EXPECT_TRUE(g.C.empty());
}

// A convoy of the player's to an ally's town, driven by the main loop until it is home again.
TEST_F(Carts_, TradeCartReachesAFriendlyTown) {
    g._change_owner("devon", "severn", Units{{"spearman", 10}});
    // An ally's shire has no danger, as the risk test shows, and neither have the player's own
    // lands; so robbers cannot spoil this long run.
    g.set_rel("player", "severn", "alliance");
    ASSERT_EQ(g.send_carts("cornwall", "devon", Var{{"wood", 40}}, Var::object()), "");
    const std::string cid = g.C.begin()->first;
    EXPECT_EQ(g.C.at(cid).pts.size(), 2u); // by land, next door
    // Starts below zero so that a delivery that is never seen fails the last check.
    double delivered = -1.0;
    for (int i = 0; i < 20000 && g.C.contains(cid); ++i) {
        // Stock and flag are read just before each step. The step in which the flag turns is the
        // one that unloads, so the difference covers that single step and not the lord's income
        // over the whole journey.
        const double was = g.F.at("severn").res.get("wood");
        const bool back = g.C.at(cid).back;
        g.advance(0.5);
        if (!back && g.C.contains(cid) && g.C.at(cid).back)
            delivered = g.F.at("severn").res.get("wood") - was;
    }
    EXPECT_FALSE(g.C.contains(cid));
    EXPECT_NEAR(delivered, 40.0, 1.0); // the lord's own economy moves a little in the same step
}
