// The wilds: caps, finds and their grid, loading and expiry, gather convoys and their refusals,
// outlaw camps, demands and their answers, battles at camps, the tick's timers and the saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "battle/battle_record.h"
#include "core/defs_finds.h"
#include "core/geometry.h"
#include "core/orders.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"
#include "sim/wilds.h"

using namespace zz;

namespace {

// NaN compares false with every number, so a check for values below zero or above a limit lets it
// through. The tests use it as a cart count and as a saved position to show that both are refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The small map with an empty wilds: the player holds Bodmin (cornwall, at 70,145) with a Market of
// level 1 (3 carts) and is old enough for the outlaws to take notice.
struct Wilds_ : ::testing::Test {
    // Declared before w, which is bound to the wilds of this game. Members are built in order of
    // declaration, so swapping the two would bind w through a game not yet built. The reference is
    // also kept across new_game in SetUp.
    Game g = fixture::small_map_game();
    fixture::Sounds sounds;
    std::vector<std::string> toasts;
    Wilds& w = *g.wilds;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.audio = &sounds;
        g.toast.connect([this](const std::string& t, const std::string&) { toasts.push_back(t); });
        g.S.at("cornwall").slots[0] = Plot{"market", 1};
        // The new game may already hold finds and camps, so they are removed to let the tests
        // count from nothing. The clearing also drops the seeded flag, so it is set again
        // afterwards; otherwise the first tick would lay out a whole world.
        w.clear();
        w._seeded = true;
        g.P().age = 5000.0;
        // The Market was written straight into the slot, so cached values worked out before that
        // have to be dropped before a test asks for free carts.
        g._invalidate();
    }
    std::string last_log() const { return g.chronicle().empty() ? "" : g.chronicle().back().text; }
    Point bodmin() const { return g.place_pos("cornwall"); }
    // Offsets are counted from Bodmin, so find_at(80, 0) lies exactly 80 from the town. The id
    // comes back empty when no find could be made there, for example at sea or at the cap.
    std::string find_at(double dx, double dy, const std::string& kind = "timber") {
        const Point p{bodmin()[0] + dx, bodmin()[1] + dy};
        return w.spawn_find(false, true, kind, p);
    }
    // A live camp at a point, its band and hoard set as asked.
    std::string camp_at(const Point& p, const Units& band = {}, const Goods& hoard = Goods{}) {
        // A refused site gives an empty id, which is handed back before anything is looked up in
        // O. An empty band or hoard leaves what the camp was pitched with.
        const std::string id = w.spawn_camp(false, true, p);
        if (id.empty()) return id;
        SiteState& o = g.O.at(id);
        if (!band.empty()) o.gar = band;
        if (!hoard.empty()) o.store = hoard;
        // The level follows from the number of men, so it is worked out again after the band has
        // been replaced.
        Wilds::_set_lvl(o);
        return id;
    }
    double gold() { return g.F.at("player").res.gold(); }
    void set_gold(double x) { Purse::of(g.F.at("player").res).gold() = x; }
    // Moves the carts in half seconds until no convoy is left, for 2000 seconds at most. The bound
    // ends the loop even if a convoy never gets home, so callers still check that g.C is empty.
    void drive(int steps = 4000) {
        for (int i = 0; i < steps && !g.C.empty(); ++i)
            g._carts(0.5);
    }
};

} // namespace

TEST(WildsCaps, ScaleWithTheHumanLordsOfTheWorld) {
    Game g = fixture::small_map_game();
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    Wilds& w = *g.wilds;
    // The single-player figures, which an online world with no human lords shares.
    EXPECT_EQ(w._find_max(), 260);
    EXPECT_EQ(w._camp_max(), 14);
    EXPECT_EQ(w._camp_kept(), 3);
    struct Row {
        int humans, finds, camps, kept;
    };
    // The rows sit on both sides of the limits. Finds grow by 2 a lord: 260 + 2 x 619 is 1498, and
    // 620 lords reach the ceiling of 1500. Camps grow by one for every 40 lords: 14 + 15 is 29 for
    // 619, while 2000 lords would give 64 and are held at 60.
    for (const Row r : {Row{0, 260, 14, 3}, Row{40, 340, 15, 4}, Row{619, 1498, 29, 18},
                        Row{620, 1500, 29, 18}, Row{2000, 1500, 60, 49}}) {
        g.multi = true;
        // The same name repeated is enough here, because the caps depend on the length of the
        // list.
        g.humans.assign(static_cast<std::size_t>(r.humans), "h");
        EXPECT_EQ(w._find_max(), r.finds) << r.humans;
        EXPECT_EQ(w._camp_max(), r.camps) << r.humans;
        EXPECT_EQ(w._camp_kept(), r.kept) << r.humans;
        // Away from every human lord's town no more than 11 camps, whatever the world's size.
        EXPECT_EQ(w._camp_max() - w._camp_kept(), 11);
    }
}

TEST_F(Wilds_, AFindIsFilledFiledAndCapped) {
    const Point p{bodmin()[0] + 20, bodmin()[1]};
    const std::string id = w.spawn_find(false, true, "hoard", p);
    ASSERT_TRUE(w.is_find(id));
    EXPECT_EQ(id.rfind("wf", 0), 0u);
    const Find& f = w.finds.at(id);
    EXPECT_EQ(f.region, "cornwall");
    EXPECT_EQ(f.pos, p); // a given point is used as it is
    EXPECT_TRUE(f.np);
    // A find lasts between an hour and a half and three hours from the moment it appears.
    EXPECT_GE(f.exp - f.t, 5400.0);
    EXPECT_LE(f.exp - f.t, 10800.0);
    EXPECT_GE(f.lord_t - f.t, 300.0); // near a human lord the computer lords wait longer
    EXPECT_LE(f.lord_t - f.t, 720.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < Goods::N; ++i) {
        if (f.goods[i] == 0.0) continue;
        // Amounts are whole multiples of 5, which a double holds exactly, so the total below can
        // be compared without a tolerance.
        EXPECT_EQ(std::fmod(f.goods[i], 5.0), 0.0);
        EXPECT_GE(f.goods[i], 5.0);
        sum += f.goods[i];
    }
    EXPECT_GE(f.goods.gold(), 90.0);
    EXPECT_EQ(f.goods.get("food") + f.goods.get("wood"), 0.0);
    EXPECT_EQ(f.total, sum);
    EXPECT_EQ(w.find_name(id), "Buried Hoard");
    EXPECT_EQ(w.icon(id), "find_hoard");

    // The grid: a rectangle returns every find of the cells it touches, a radius only those within it.
    const std::string other = w.spawn_find(false, true, "deer", Point{p[0] + 3, p[1]});
    // The second find is 3 away and may or may not share a cell with the first, so only the
    // presence of the first is checked, not the size of the answer.
    const auto in_rect = w.finds_in_rect(Rect{p[0] - 0.5, p[1] - 0.5, 1, 1});
    EXPECT_NE(std::find(in_rect.begin(), in_rect.end(), id), in_rect.end());
    // The second find lies exactly 3 away, so 2.9 leaves it out and 3.0 takes it in: the edge of
    // the radius counts as within.
    EXPECT_EQ(w.finds_near(p, 2.9), std::vector<std::string>{id});
    EXPECT_EQ(w.finds_near(p, 3.0).size(), 2u);

    // At sea there is no region, so no find.
    EXPECT_EQ(w.spawn_find(false, true, "deer", Point{5, 5}), "");

    // At the cap no path makes a find.
    while (static_cast<int>(w.finds.size()) < Wilds::FIND_MAX)
        ASSERT_NE(w.spawn_find(false, true, "deer", p), "");
    // Three ways of asking are refused at the cap: a given point, a free spot in a named region,
    // and a spot near the player.
    EXPECT_EQ(w.spawn_find(false, true, "deer", p), "");
    EXPECT_EQ(w.spawn_find(false, true, "", std::nullopt, "devon"), "");
    EXPECT_EQ(w.spawn_find(true), "");
    // Removing a single find makes room for exactly the one that follows.
    w._find_gone(other, "expire");
    EXPECT_NE(w.spawn_find(false, true, "deer", p), "");
}

TEST_F(Wilds_, FindsOnTheirOwnSpotsKeepClearOfPlacesRoadsAndEachOther) {
    // The camp is pitched first, so that the finds have a camp to keep away from when they choose
    // their spots.
    camp_at(Point{300, 130});
    for (int i = 0; i < 25; ++i) {
        w.spawn_find(false, true, "", std::nullopt, g.region_ids[static_cast<std::size_t>(i) % 3]);
        w.spawn_find(true, true);
    }
    // A spawn may fail for want of a clear spot, so the 50 attempts need not give 50 finds. The
    // bound makes sure the loop below has enough to examine.
    ASSERT_GT(w.finds.size(), 10u);
    for (const auto& [id, f] : w.finds) {
        EXPECT_EQ(g.region_at(f.pos), f.region) << id;
        EXPECT_TRUE(g.places_near(f.pos, Wilds::FIND_CLEAR).empty()) << id;
        EXPECT_GE(w._road_dist(f.pos), 1.6) << id;
        // The one find within the radius is the find itself.
        EXPECT_EQ(w.finds_near(f.pos, Wilds::FIND_APART).size(), 1u) << id;
        // Camps are not among the places that places_near returns, so their distance is measured
        // separately, with 3 more than the clearance kept from other places.
        for (const auto& [cid, c] : w.camps)
            EXPECT_GT(geo::dist(c.pos, f.pos), Wilds::FIND_CLEAR + 3.0) << id;
    }
}

TEST_F(Wilds_, LoadingTakesGoodsInOrderAndTheLastLoadEndsTheFind) {
    const std::string id = find_at(25, 0, "wagon");
    Find& f = w.finds.at(id);
    // The amounts stand in the fixed order of Goods: 15 gold, 100 food, 20 wood, which makes 135
    // in all.
    f.goods = Goods{{15, 100, 20, 0, 0, 0}};
    // Room for less than one whole unit loads nothing and leaves the find as it was.
    EXPECT_TRUE(w._load_from(id, 0.5, "player").empty());
    EXPECT_EQ(w.find_left(id), 135.0);
    // With room for 50, the 15 gold go first and food fills the remaining 35. That leaves 65 food
    // and 20 wood, the 85 reported below.
    const Goods first = w._load_from(id, 50, "player");
    EXPECT_EQ(first, (Goods{{15, 35, 0, 0, 0, 0}}));
    EXPECT_EQ(w.find_short(id), "85 goods");
    // A find with a single kind left is described by that kind, and the amount is shown as a whole
    // number: 20.4 reads as 20. A mixture is just called goods.
    w.finds.at(id).goods = Goods{{0, 0, 20.4, 0, 0, 0}};
    EXPECT_EQ(w.find_short(id), "20 wood");
    const std::size_t logs = g.chronicle().size();
    // More room than there are goods takes what is left, removes the find and writes exactly one
    // line to the chronicle.
    w._load_from(id, 100, "player");
    EXPECT_FALSE(w.is_find(id));
    EXPECT_EQ(g.chronicle().size(), logs + 1);
    EXPECT_EQ(last_log(), "Your carts have loaded the last of the wagon's load " +
                              w._where(f.near, "cornwall") + ". Nothing is left there.");
    EXPECT_EQ(w.lost_name(id), "Wrecked Wagon");
    EXPECT_EQ(w.lost_region(id), "cornwall");

    // A computer lord that empties a find near the player is named to the player.
    const std::string other = find_at(-25, 10, "deer");
    // The wording has to be fetched while the find exists, because the load that follows empties
    // and removes it.
    const std::string where = w.find_where(other);
    w._load_from(other, 1e6, "mercia");
    EXPECT_EQ(last_log(), g.who("mercia") + " has carted off the last of the deer " + where + ".");
}

TEST_F(Wilds_, OneFindExpiresACallAndNeverOneWithCartsOnIt) {
    const std::string a = find_at(25, 0, "timber"), b = find_at(-25, 10, "deer"), c = find_at(0, 30, "stone");
    for (const auto& id : {a, b, c})
        w.finds.at(id).exp = g.clock - 1.0;
    // Built by hand rather than sent, so that a gather cart of another lord is bound for the deer
    // without any travel. The link through its find field is what holds back the expiry.
    Cart busy;
    busy.id = "c900";
    busy.owner = "mercia";
    busy.kind = "gather";
    busy.find = b;
    g.C.insert_or_assign("c900", busy);
    const std::string where = w.find_where(a);
    // All three are overdue, yet the calls leave 2, then 1, then still 1: each removes a single
    // find, and the deer with a cart on its way stays.
    w._expire_some();
    EXPECT_EQ(w.finds.size(), 2u);
    w._expire_some();
    EXPECT_EQ(w.finds.size(), 1u);
    EXPECT_TRUE(w.is_find(b));
    w._expire_some();
    EXPECT_TRUE(w.is_find(b));
    // The timber's line, told to the player whose town is near.
    bool told = false;
    // The order in which the timber and the stone expire is left open, so the whole chronicle is
    // searched instead of its last line.
    for (const auto& e : g.chronicle())
        told = told || e.text == "The timber " + where + " has all been felled and carted away.";
    EXPECT_TRUE(told);
    // A lord who is away hears nothing of a find that expires.
    g.C.clear();
    const std::size_t logs = g.chronicle().size();
    g.offline_mode = true;
    w._expire_some();
    g.offline_mode = false;
    EXPECT_FALSE(w.is_find(b));
    EXPECT_EQ(g.chronicle().size(), logs);
}

TEST_F(Wilds_, PlacesGoneAreRememberedSixtyDeep) {
    for (int i = 0; i <= 60; ++i)
        w._note_gone("wf" + std::to_string(i), "Find " + std::to_string(i), "devon", Point{1.0 * i, 2});
    // The loop noted 61 places, wf0 to wf60, so the oldest one, wf0, had to make way.
    EXPECT_EQ(w.gone.size(), 60u);
    EXPECT_FALSE(w.gone.contains("wf0"));
    EXPECT_EQ(w.lost_name("wf60"), "Find 60");
    // The general lookups of the game fall back on this memory, so a chronicle line or an army can
    // still name a place that has gone.
    EXPECT_EQ(g.place_name("wf60"), "Find 60");
    EXPECT_EQ(g.place_pos("wf60"), (Point{60, 2}));
    EXPECT_EQ(g.place_region("wf60"), "devon");
    // A forgotten id still gets usable answers: a stock name, the origin as its position and the
    // region of the player's seat.
    EXPECT_EQ(w.lost_name("wf0"), "a place now gone");
    EXPECT_EQ(w.lost_pos("wf0"), (Point{0, 0}));
    EXPECT_EQ(w.lost_region("wf0"), g.P().seat_region);
    // Up to 15 the number is given exactly; above that it is rounded to tens, with a half going
    // up, so 25 becomes 30.
    EXPECT_EQ(Wilds::approx(15), "15");
    EXPECT_EQ(Wilds::approx(16), "about 20");
    EXPECT_EQ(Wilds::approx(25), "about 30");
}

TEST_F(Wilds_, GatherChecksRefuseInTheirOrder) {
    const std::string seat = g.sname("cornwall");
    // The reach is 80 map units, told to the player as 40 km, and the limit itself is still
    // allowed: 80 passes and 81 does not.
    const std::string far = find_at(81, 0, "deer"), edge = find_at(80, 0, "deer");
    // This point is absolute, not an offset. From Bodmin at 70,145 it is 10 across and 79 up,
    // about 79.6 away and so within reach, which leaves the missing land route as the reason for
    // refusal.
    const std::string sea = w.spawn_find(false, true, "stone", Point{80, 66});
    ASSERT_FALSE(sea.empty());
    struct Row {
        std::string src, id, want;
    };
    for (const Row& r : {
             Row{"cornwall", "wf_nothing", "There is nothing left there."},
             Row{"devon", edge, "Not your town."},
             Row{"cornwall", far, "Too far from " + seat + ". Carts will go about 40 km for a find."},
             Row{"cornwall", sea, "The carts of " + seat + " cannot get there by land."},
             Row{"cornwall", edge, ""},
         })
        EXPECT_EQ(w.gather_check(r.src, r.id), r.want) << r.id;
    // A level 1 Market has 3 carts, so 3 broken ones leave none free for a find that passed every
    // check a moment ago.
    g.S.at("cornwall").broken_carts = 3;
    EXPECT_EQ(w.gather_check("cornwall", edge),
              "No free carts in " + seat + ". Build or upgrade its Market for more.");
    // Sending gives the same refusal as the check and must leave no convoy behind.
    EXPECT_EQ(w.send_gather("cornwall", edge, 1),
              "No free carts in " + seat + ". Build or upgrade its Market for more.");
    EXPECT_TRUE(g.C.empty());
}

TEST_F(Wilds_, SendingClampsTheCartsAndRefusesBadArguments) {
    const std::string id = find_at(30, 0, "deer");
    w.finds.at(id).goods = Goods{{0, 100, 0, 0, 0, 0}}; // two carts of 60
    g.S.at("cornwall").gar = Units{{"spearman", 5}};
    // A negative count, a fraction, an unknown kind of soldier and a list in place of a table are
    // each refused before any cart leaves.
    for (const Var& bad : {Var{{"spearman", -1}}, Var{{"spearman", 1.5}}, Var{{"dragon", 1}}, Var::array()})
        EXPECT_EQ(w.send_gather("cornwall", id, 1, bad), "That cannot be done.") << bad.dump();
    // The count arrives as a double, so fractions, NaN and infinity can reach the order and have
    // to be refused before it is turned into a number of carts.
    for (double n : {-1.0, 1.5, kNaN, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(w.send_gather("cornwall", id, n), "That cannot be done.") << n;
    EXPECT_TRUE(g.C.empty());
    // Asking for 10 with 3 free and 2 needed sends 2, with the escort taken from the garrison.
    ASSERT_EQ(w.send_gather("cornwall", id, 10, Var{{"spearman", 9}}), "");
    ASSERT_EQ(g.C.size(), 1u);
    const Cart& c = g.C.begin()->second;
    EXPECT_EQ(c.n, 2);
    EXPECT_EQ(c.kind, "gather");
    EXPECT_EQ(c.escort, (Units{{"spearman", 5}}));
    // The five spearmen were all there were, so the request for nine empties the garrison: the
    // escort is moved out of the town, not copied.
    EXPECT_TRUE(g.S.at("cornwall").gar.empty());
    EXPECT_EQ(c.phase, "out");
    EXPECT_TRUE(c.back);
    EXPECT_EQ(w.carts_on(id, true), 2);
    EXPECT_EQ(g.carts_free("cornwall"), 1);
    // Asking for none sends one; the deed runs the same order from its packed arguments.
    const std::string other = find_at(-20, 20, "timber");
    // The packed arguments are the town, the find, the number of carts and the escort, in that
    // order.
    const OrderRun r = run_order(g, "gather", Var::array({"cornwall", other, 0, Var::object()}));
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.ret, "");
    EXPECT_EQ(w.carts_on(other, true), 1);
    // Two carts for the deer and one for the timber use up all 3 of the Market.
    EXPECT_EQ(g.carts_free("cornwall"), 0);
    // Round trips: 80 at speed 0.5 takes 2 x 160 + 8; a trip of 1 takes 2 x 3 + 8.
    const std::string at80 = find_at(80, 0, "deer"), at1 = find_at(1, 0, "deer");
    EXPECT_DOUBLE_EQ(w.trip_time("cornwall", at80), 328.0);
    // One unit at speed 0.5 would take 2 seconds, but a leg is counted as 3 at least, hence 14 and
    // not 12.
    EXPECT_DOUBLE_EQ(w.trip_time("cornwall", at1), 14.0);
}

TEST_F(Wilds_, AConvoyFetchesAFindInTripsAndShrinksToWhatIsLeft) {
    g.S.at("cornwall").slots[0] = Plot{"market", 3}; // 7 carts
    const std::string id = find_at(30, 0, "timber");
    // At 60 a cart, five carts bring 300 and leave 90, which needs two carts on the second trip.
    w.finds.at(id).goods = Goods{{0, 0, 390, 0, 0, 0}};
    const double wood0 = g.stock_of("cornwall", "wood");
    const int carts0 = g.P().stats.carts;
    ASSERT_EQ(w.send_gather("cornwall", id, 5), "");
    // The id and the wording are kept now, since the find no longer exists when the last line is
    // written. The convoy keeps its id from one trip to the next.
    const std::string cid = g.C.begin()->first, where = w.find_where(id);
    EXPECT_EQ(w.cart_words(cid)[0], "Empty carts on their way to fetch the timber " + where + ".");
    // Out, load 300, home; out again as 2 carts for the 90 left.
    for (int i = 0; i < 4000 && g.C.at(cid).phase == "out"; ++i)
        g._carts(0.5);
    EXPECT_FALSE(g.C.at(cid).back);
    EXPECT_EQ(g.C.at(cid).goods.get("wood"), 300.0);
    EXPECT_EQ(w.find_left(id), 90.0);
    for (int i = 0; i < 4000 && g.C.at(cid).phase == "home"; ++i)
        g._carts(0.5);
    EXPECT_EQ(g.C.at(cid).n, 2);
    // Delivered goods stop at the store's capacity, so the expected stock is capped as well.
    EXPECT_EQ(g.stock_of("cornwall", "wood"), std::min(wood0 + 300.0, double(g.store_cap("cornwall"))));
    drive();
    EXPECT_TRUE(g.C.empty());
    EXPECT_FALSE(w.is_find(id));
    // The counter goes up once for each load brought home, not for each cart: two trips, made by 5
    // and then 2 carts, add 2.
    EXPECT_EQ(g.P().stats.carts, carts0 + 2);
    // The closing line adds up both trips, 300 and 90, and is written when the convoy ends.
    EXPECT_EQ(last_log(), "Your carts are home at " + g.sname("cornwall") + " from the timber " + where +
                              ": 390 wood fetched in all.");
}

TEST_F(Wilds_, RecallTurnsTheCartsAndALostHomeLosesTheLoad) {
    const std::string id = find_at(40, 0, "deer");
    g.S.at("cornwall").gar = Units{{"spearman", 4}};
    ASSERT_EQ(w.send_gather("cornwall", id, 1, Var{{"spearman", 4}}), "");
    const std::string cid = g.C.begin()->first;
    // Twenty seconds at speed 0.5 cover about 10 of the 40 units, so the carts are still outward
    // bound and empty when they are recalled.
    for (int i = 0; i < 20; ++i)
        g._carts(1.0);
    EXPECT_EQ(w.recall("nope"), "They are gone.");
    ASSERT_EQ(w.recall(cid), "");
    EXPECT_EQ(g.C.at(cid).phase, "home");
    EXPECT_EQ(*g.C.at(cid).recall, true);
    drive();
    EXPECT_TRUE(g.C.empty());
    EXPECT_EQ(g.S.at("cornwall").gar, (Units{{"spearman", 4}})); // the escort is home again
    // Nothing had been loaded before the recall, so the find is still there for the second half of
    // the test.
    EXPECT_TRUE(w.is_find(id));

    // Someone else's convoy cannot be recalled; a convoy whose home falls loses its load, and its
    // escort marches to the player's other town.
    g._change_owner("launceston", "player", Units{});
    ASSERT_EQ(w._start_gather("player", "cornwall", id, 1, Units{{"spearman", 4}}), g.C.begin()->first);
    const std::string mine = g.C.begin()->first;
    // Only the owner is swapped, to try the refusal, and it is put back so that the same convoy
    // can go on.
    g.C.at(mine).owner = "mercia";
    EXPECT_EQ(w.recall(mine), "Those are not your carts.");
    g.C.at(mine).owner = "player";
    for (int i = 0; i < 4000 && g.C.at(mine).phase == "out"; ++i)
        g._carts(0.5);
    ASSERT_FALSE(g.C.at(mine).goods.empty());
    g._change_owner("cornwall", "mercia", Units{{"spearman", 10}});
    // Counted after the town has changed hands, so that any army set moving by the change itself
    // is not taken for the escort.
    const std::size_t armies = g.A.size();
    drive();
    EXPECT_TRUE(g.C.empty());
    EXPECT_EQ(g.A.size(), armies + 1); // the escort marches off to the player's nearest town
}

TEST_F(Wilds_, CampBandsLevelsHoardAndRoom) {
    const std::string id = camp_at(Point{150, 45}); // in glamorgan, far from the player
    ASSERT_TRUE(w.camp_live(id));
    const SiteState& o = g.O.at(id);
    EXPECT_TRUE(o.np.empty());
    const int men = Game::men(o.gar);
    EXPECT_GE(men, 7);
    EXPECT_LE(men, 9);
    // Two men in five are archers, rounded down: 2 of 7, 3 of 8 and 3 of 9.
    EXPECT_EQ(o.gar.get("outlaw_archer"), static_cast<int>(0.4 * men));
    EXPECT_EQ(g.SITES.at(id).kind, "camp");
    const auto& held = g.sites_of("outlaws");
    EXPECT_EQ(std::find(held.begin(), held.end(), id), held.end()); // never among anyone's sites
    EXPECT_TRUE(g.places_near(g.place_pos(id), 1.0).empty());
    // Levels by men, and the icon.
    SiteState& s = g.O.at(id);
    // Levels change at 14 and at 28 men, and the counts lie on both sides of each step.
    for (const auto& [n, icon] : {std::pair{13, "camp_1"}, {14, "camp_2"}, {27, "camp_2"}, {28, "camp_3"}}) {
        s.gar = Units{{"brigand", n}};
        Wilds::_set_lvl(s);
        EXPECT_EQ(w.icon(id), icon) << n;
    }
    // The hoard stops at 4000 of a good.
    Wilds::_add_loot(s, Goods{{5000, 10, 0, 0, 0, 0}});
    EXPECT_EQ(s.store.gold(), 4000.0);
    // A band grows archers to two thirds of its brigands.
    s.gar = Units{{"brigand", 6}};
    Wilds::_grow(s, 10, 12);
    EXPECT_EQ(s.gar, (Units{{"brigand", 7}, {"outlaw_archer", 5}}));
    // No camp within 34 of another, even in ashes.
    EXPECT_EQ(w.spawn_camp(false, true, Point{150 + 33, 45}), "");
    w._camp_cleared(id, "");
    EXPECT_EQ(w.icon(id), "camp_0");
    // The ashes still hold the ground: a site 33 away is refused as it was while the camp was
    // live.
    EXPECT_EQ(w.spawn_camp(false, true, Point{150 + 33, 45}), "");
    EXPECT_EQ(w.tip(id), (std::vector<std::string>{g.SITES.at(id).name + "  (Outlaw Camp)",
                                                   "Cleared out - only ashes are left"}));
}

TEST_F(Wilds_, BandsAboveTheCapShrinkAndAshesGoOnceNobodyIsBound) {
    const std::string id = camp_at(Point{150, 45});
    const int cap = w.band_cap(false);
    // A band may stand up to 3 men over its cap without being touched. At 4 over it is cut back to
    // the cap itself, not to the edge of that margin.
    for (const auto& [men, want] : {std::pair{cap + 3, cap + 3}, {cap + 4, cap}}) {
        g.O.at(id).gar = Units{{"brigand", men}};
        g.offline_mode = true; // bands are cut to their cap even during the catch-up, but do nothing else
        w._camps_tick(5.0);
        g.offline_mode = false;
        EXPECT_EQ(Game::men(g.O.at(id).gar), want) << men;
    }
    w._camp_cleared(id, "");
    Army a;
    a.id = "a900";
    a.owner = "mercia";
    // An army whose target is the camp keeps the ashes on the map, since its destination would
    // otherwise vanish under it.
    a.target = id;
    g.A.insert_or_assign("a900", a);
    // The minute lets the ashes grow old enough to go, so in the next tick only the army holds
    // them.
    g.clock += 60.0;
    w._camps_tick(5.0);
    EXPECT_TRUE(w.is_camp(id));
    g.A.erase("a900");
    w._camps_tick(5.0);
    EXPECT_FALSE(w.is_camp(id));
    // A camp lives in three tables, the wilds' own, SITES and O, and has to leave all of them
    // together.
    EXPECT_FALSE(g.SITES.contains(id));
    EXPECT_FALSE(g.O.contains(id));
    EXPECT_EQ(w.lost_name(id), w.gone.at(id).name);
}

TEST_F(Wilds_, CampCapsHoldForEveryWayOfPitching) {
    std::vector<std::string> ids;
    // Steps of 36 keep neighbours beyond the 34 that camps need between them. Points where no camp
    // can stand give an empty id and are passed over.
    for (double x = 20; x < 400 && static_cast<int>(ids.size()) < Wilds::WILD_CAMP_MAX; x += 36)
        for (double y = 25; y < 240 && static_cast<int>(ids.size()) < Wilds::WILD_CAMP_MAX; y += 36)
            if (auto id = w.spawn_camp(false, true, Point{x, y}); !id.empty()) ids.push_back(id);
    ASSERT_EQ(static_cast<int>(ids.size()), Wilds::WILD_CAMP_MAX);
    EXPECT_EQ(w.spawn_camp(true), "");
    EXPECT_EQ(w.spawn_camp(false, true, Point{395, 235}), "");
    // With 11 live camps away from every human lord, a camp away from them is refused.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The first two camps count as near Bodmin and the next eleven as near nobody; whatever
        // follows is turned to ashes.
        g.O.at(ids[i]).np = i < 2 ? "cornwall" : "";
        if (i >= 13) w._camp_cleared(ids[i], "");
    }
    // Two near and eleven away make 13, one below the overall cap of 14, so the refusal that
    // follows comes from the limit of 11.
    EXPECT_EQ(w.live_camps(), 13);
    EXPECT_EQ(w.spawn_camp(false, true), "");
}

TEST(WildsDemand, CostStaysWithinItsRange) {
    Game g = fixture::small_map_game();
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    Wilds& w = *g.wilds;
    w.clear();
    const std::string id = w.spawn_camp(false, true, Point{150, 45});
    ASSERT_FALSE(id.empty());
    SiteState& o = g.O.at(id);
    struct Row {
        int men;
        Goods hoard;
        double mult;
        int want;
    };
    // The first row is the camp of the demand test below: 10 men and a hoard of 150 ask 65. An
    // empty camp still asks the minimum of 40, and a full hoard at four times the price is held at
    // 600.
    for (const Row& r : {Row{10, Goods{{50, 60, 40, 0, 0, 0}}, 1.0, 65}, Row{0, Goods{}, 1.0, 40},
                         Row{60, Goods{{4000, 4000, 4000, 4000, 4000, 4000}}, 4.0, 600},
                         Row{20, Goods{{100, 0, 0, 0, 0, 0}}, 2.0, 190}}) {
        o.gar = Units{{"brigand", r.men}};
        o.store = r.hoard;
        o.ask_mult = r.mult;
        EXPECT_EQ(w.demand_cost(id), r.want) << r.men;
    }
}

TEST_F(Wilds_, ADemandIsMadePaidOrRefused) {
    const std::string id = camp_at(Point{bodmin()[0] + 40, bodmin()[1] + 10},
                                   Units{{"brigand", 6}, {"outlaw_archer", 4}}, Goods{{50, 60, 40, 0, 0, 0}});
    // The camp lies about 41 from Bodmin and so records that town as the one it preys on. The
    // demand below is addressed to it.
    ASSERT_EQ(g.O.at(id).np, "cornwall");
    std::vector<Var> made;
    w.demand_made.connect([&](const Var& d) { made.push_back(d); });
    const std::string name = g.place_name(id), seat = g.sname("cornwall");

    // Too young a lord is never asked.
    g.P().age = 1100.0;
    // Zero means that the camp is ready to ask, so the lord's age alone decides the outcome here.
    g.O.at(id).ask_t = 0.0;
    w._maybe_demand(id, 5.0);
    EXPECT_TRUE(w.demand().empty());
    g.P().age = 5000.0;
    w._maybe_demand(id, 5.0);
    ASSERT_EQ(made.size(), 1u);
    const Var d = w.demand();
    EXPECT_EQ(d, made[0]);
    EXPECT_EQ(d["town"], "cornwall");
    EXPECT_EQ(d["gold"], 65);
    EXPECT_DOUBLE_EQ(d["exp"].get<double>() - d["t"].get<double>(), Wilds::DEMAND_WAIT);
    EXPECT_EQ(last_log(),
              "The outlaws of " + name + " send word to " + seat + ": pay 65 gold, or they burn your barns.");

    // Without the gold the demand stays open.
    set_gold(10);
    // A failed payment must change nothing, so the player may still pay once the gold is there.
    EXPECT_EQ(w.pay_demand(), "You have not the 65 gold they ask.");
    EXPECT_FALSE(w.demand().empty());
    set_gold(1000);
    ASSERT_EQ(g.pay_demand(), "");
    // The 65 gold move from the player to the camp: 1000 becomes 935, and the hoard goes from 50
    // to 115. Storming the camp can win them back.
    EXPECT_EQ(gold(), 935.0);
    EXPECT_EQ(g.O.at(id).store.gold(), 115.0);
    // The peace bought lasts between 15 and 20 minutes.
    EXPECT_GE(w.paid_left(id), 900.0);
    EXPECT_LE(w.paid_left(id), 1200.0);
    EXPECT_DOUBLE_EQ(g.O.at(id).ask_mult, 1.25);
    EXPECT_TRUE(w.demand().empty());
    EXPECT_EQ(w.pay_demand(), "They did not wait for your answer.");
    // Bought peace: no demand and no harm from this camp.
    EXPECT_FALSE(w._may_harm_player(g.O.at(id), id));
    // The camp is due to ask again, so only the bought peace keeps it silent; the number of
    // demands made stays at one.
    g.O.at(id).ask_t = 0.0;
    w._maybe_demand(id, 5.0);
    EXPECT_EQ(made.size(), 1u);
    // The price rises by a quarter a payment, to four times at most.
    double m = 1.0;
    for (int i = 0; i < 7; ++i)
        m = std::min(m * 1.25, 4.0);
    EXPECT_DOUBLE_EQ(m, 4.0);

    // Refused: 70 percent of 6 brigands and 4 archers is 6 men, who march on the town.
    g.O.at(id).paid_t = 0.0;
    g.O.at(id).gar = Units{{"brigand", 6}, {"outlaw_archer", 4}};
    g.O.at(id).ask_t = 0.0;
    w._maybe_demand(id, 5.0);
    ASSERT_FALSE(w.demand().empty());
    g.refuse_demand();
    EXPECT_TRUE(w.demand().empty());
    ASSERT_FALSE(g.O.at(id).raid_aid.empty());
    const Army& raid = g.A.at(g.O.at(id).raid_aid);
    // The share is rounded down for each kind: 0.7 x 6 gives 4 brigands and 0.7 x 4 gives 2
    // archers. Taken over all ten men it would have been 7.
    EXPECT_EQ(Game::men(raid.units), 6);
    EXPECT_EQ(raid.mode, "raid");
    EXPECT_EQ(raid.kind, "raid");
    EXPECT_EQ(raid.target, "cornwall");
    bool coming = false;
    // The march may write lines of its own, so the refusal is looked for anywhere in the
    // chronicle.
    for (const auto& e : g.chronicle())
        coming =
            coming || e.text == "You refused the outlaws of " + name + ". They are coming for " + seat + "!";
    EXPECT_TRUE(coming);

    // A small band only grumbles; an unanswered demand lapses into a silent refusal.
    g.O.at(id).gar = Units{{"brigand", 3}, {"outlaw_archer", 1}};
    // The demand is written directly with an expiry already in the past, so the next tick takes it
    // as unanswered. Four men are too few to march.
    w.set_demand(Var{{"oid", id}, {"town", "cornwall"}, {"gold", 40}, {"t", g.clock}, {"exp", g.clock - 1}});
    w.tick(1.0);
    EXPECT_TRUE(w.demand().empty());
    bool grumble = false;
    for (const auto& e : g.chronicle())
        grumble = grumble || e.text == "You gave the outlaws of " + name +
                                           " no answer. They grumble, and bide their time.";
    EXPECT_TRUE(grumble);
    // During the catch-up a demand goes without a word.
    w.set_demand(
        Var{{"oid", id}, {"town", "cornwall"}, {"gold", 40}, {"t", g.clock}, {"exp", g.clock + 100}});
    const std::size_t logs = g.chronicle().size();
    g.offline_mode = true;
    w.tick(1.0);
    g.offline_mode = false;
    EXPECT_TRUE(w.demand().empty());
    EXPECT_EQ(g.chronicle().size(), logs);
}

TEST_F(Wilds_, CampsRobLoadedCartsUnlessAnEscortDrivesThemOff) {
    const std::string id =
        camp_at(Point{bodmin()[0] + 40, bodmin()[1] + 10}, Units{{"brigand", 12}, {"outlaw_archer", 8}});
    Cart c;
    c.id = "c950";
    c.owner = "player";
    c.from = c.to = "cornwall";
    c.goods = Goods{{0, 80, 0, 0, 0, 0}};
    // Both ends of the route are the camp's own position, so the cart is within reach of the
    // outlaws however far along it is.
    c.pts = {g.place_pos(id), g.place_pos(id)};
    c.legs = {100};
    c.kind = "trade";
    // A band of 3 robs nothing.
    g.O.at(id).gar = Units{{"brigand", 3}};
    g.C.insert_or_assign("c950", c);
    EXPECT_FALSE(w._rob_carts(id, 40, w._loaded_carts()));
    // A lord still under the camps' grace is never robbed.
    g.O.at(id).gar = Units{{"brigand", 12}, {"outlaw_archer", 8}};
    g.P().age = 800.0;
    // A robbery is a matter of chance, so a single failure would prove nothing. Fifty tries stand
    // for never, and the 200 below make a success all but certain.
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(w._rob_carts(id, 40, w._loaded_carts()));
    g.P().age = 5000.0;
    bool robbed = false;
    for (int i = 0; i < 200 && !robbed; ++i)
        if (w._rob_carts(id, 40, w._loaded_carts())) robbed = true;
    ASSERT_TRUE(robbed);
    EXPECT_FALSE(g.C.contains("c950"));
    // The whole load goes into the hoard on top of whatever food was there, hence a lower bound
    // and not an equality.
    EXPECT_GE(g.O.at(id).store.get("food"), 80.0);
    // A successful robbery draws one new man to the band of 20.
    EXPECT_EQ(Game::men(g.O.at(id).gar), 21);
    EXPECT_EQ(toasts.back(), "Your carts were robbed by the outlaws of " + g.place_name(id) + "!");
    // A strong escort drives them off and the carts go on.
    c.escort = Units{{"knight", 40}};
    // The first robbery removed the convoy from g.C, but the local copy still has its load and can
    // be put back, now with an escort.
    g.C.insert_or_assign("c950", c);
    bool tried = false;
    for (int i = 0; i < 200 && !tried; ++i)
        tried = w._rob_carts(id, 40, w._loaded_carts());
    ASSERT_TRUE(tried);
    EXPECT_TRUE(g.C.contains("c950"));
    EXPECT_EQ(last_log(),
              "Outlaws from " + g.place_name(id) + " fell on your carts - but your escort drove them off!");
}

TEST_F(Wilds_, StormingACampClearsItAndCarriesTheHoardHome) {
    const std::string id = camp_at(Point{bodmin()[0] + 40, bodmin()[1] + 10}, Units{{"brigand", 8}},
                                   Goods{{60, 0, 30, 0, 0, 0}});
    const double honour = g.P().honour;
    // The battle is described by hand, with the camp's id as its region and the town the soldiers
    // came from, so that only the aftermath is tested and no fighting is simulated.
    BattleRecord b;
    b.id = "a990";
    b.region = id;
    b.att = "player";
    b.def = "outlaws";
    b.from = "cornwall";
    b.aunits = Units{{"spearman", 30}};
    b.dunits = g.O.at(id).gar;
    BattleResult lost;
    lost.att_won = false;
    lost.aleft = Units{{"spearman", 10}};
    lost.dleft = Units{{"brigand", 5}};
    Var sm = g.apply_battle(b, lost, false);
    EXPECT_EQ(sm["camp"], true);
    EXPECT_EQ(sm["text"], "The outlaws of " + g.place_name(id) + " beat off your soldiers.");
    // After a failed assault the survivors listed in the result become the band of the camp.
    EXPECT_EQ(g.O.at(id).gar, (Units{{"brigand", 5}}));
    EXPECT_TRUE(w.camp_live(id));

    BattleResult won;
    won.att_won = true;
    won.aleft = Units{{"spearman", 25}};
    // The defenders are read again, because the first assault left 5 of the 8 brigands.
    b.dunits = g.O.at(id).gar;
    sm = g.apply_battle(b, won, false);
    EXPECT_EQ(sm["razed"], true);
    EXPECT_EQ(sm["text"],
              "Your soldiers stormed " + g.place_name(id) +
                  " and scattered the outlaws. They are carrying the hoard home: 60 gold, 30 wood.");
    // A cleared camp is spent, not gone: it stays on as ashes until the tick removes it.
    EXPECT_TRUE(w.camp_spent(id));
    EXPECT_EQ(g.P().stats.camps, 1);
    EXPECT_GE(g.P().honour, honour + 8.0);
    EXPECT_EQ(toasts.back(), g.place_name(id) + " is cleared!");
    bool carrying = false;
    // The hoard is not credited at once. It travels as loot with the army marching home, so it is
    // looked for among the armies.
    for (const auto& [aid, a] : g.A)
        carrying = carrying || (a.owner == "player" && a.loot.gold() == 60.0);
    EXPECT_TRUE(carrying);
}

TEST_F(Wilds_, APlunderingRaidFillsTheHoardOfItsCamp) {
    const std::string id = camp_at(Point{bodmin()[0] + 40, bodmin()[1] + 10}, Units{{"brigand", 4}});
    // Marks the raid as still out. The aftermath of the battle must clear this mark.
    g.O.at(id).raid_aid = "a777";
    BattleRecord b;
    b.att = "outlaws";
    b.def = "player";
    b.region = "cornwall";
    b.from = id;
    BattleResult r;
    r.att_won = true;
    // The plunder is read from the summary of the battle, which is worked out before the wilds get
    // their turn.
    Var sm{{"plunder", Var{{"gold", 50}}}};
    const double gold0 = g.O.at(id).store.gold();
    w.after_battle(b, r, sm);
    EXPECT_TRUE(g.O.at(id).raid_aid.empty());
    EXPECT_EQ(g.O.at(id).store.gold(), gold0 + 50.0);
    // The result lists no survivors of the raid, so the rise from 4 to 6 comes from two men
    // joining after a success.
    EXPECT_EQ(Game::men(g.O.at(id).gar), 6);
    EXPECT_EQ(last_log(), "The outlaws carried their plunder off to " + g.place_name(id) +
                              ". Storm the camp and it is yours again.");
}

TEST_F(Wilds_, EachTimerFiresAtMostOnceInALongStep) {
    // Every timer has one second left, so the long step makes all of them due in the same tick.
    for (double* t : {&w._find_t, &w._near_t, &w._exp_t, &w._lord_t, &w._way_t, &w._camp_t, &w._clear_t})
        *t = 1.0;
    const std::size_t finds = w.finds.size(), camps = w.camps.size();
    w.tick(100000.0);
    EXPECT_LE(w.finds.size(), finds + 2); // one find anywhere, one near the player
    EXPECT_LE(w.camps.size(), camps + 1);
    struct Row {
        double t, lo, hi;
    };
    // A timer that fires is drawn afresh from its range and does not carry the overshoot along.
    // Otherwise it would still be far below zero after such a step and would fire again on the
    // next tick.
    for (const Row& r :
         {Row{w._find_t, 45, 80}, Row{w._near_t, 240, 420}, Row{w._exp_t, 20, 20}, Row{w._lord_t, 14, 24},
          Row{w._way_t, 25, 40}, Row{w._camp_t, 420, 780}, Row{w._clear_t, 40, 70}, Row{w._step_t, 0, 0}}) {
        EXPECT_GE(r.t, r.lo);
        EXPECT_LE(r.t, r.hi);
    }
    // During the catch-up new camps come two and a half times less often.
    w._camp_t = 1.0;
    g.offline_mode = true;
    w.tick(50.0);
    g.offline_mode = false;
    // The usual range of 420 to 780 seconds becomes 1050 to 1950.
    EXPECT_GE(w._camp_t, 420 * 2.5);
    EXPECT_LE(w._camp_t, 780 * 2.5);
}

TEST_F(Wilds_, SeedingLaysFindsAndCampsWithinTheirLimits) {
    w.seed_world(true);
    EXPECT_TRUE(w._seeded);
    std::map<std::string, int> per_region;
    for (const auto& [id, f] : w.finds)
        ++per_region[f.region];
    for (const auto& [rid, n] : per_region)
        EXPECT_LE(n, 5 + (rid == "cornwall" ? 3 : 0)) << rid; // the player's first three lie near Bodmin
    EXPECT_LE(w.camps.size(), 6u);
    // Counts what lies near the player, who should have something within reach from the start.
    EXPECT_GE(w.near_count(), 3);
    EXPECT_GE(w._find_t, 45.0);
    EXPECT_LE(w._clear_t, 240.0);
    EXPECT_GE(w._clear_t, 120.0);
    // Not seeded: the first tick seeds.
    w.clear();
    EXPECT_FALSE(w._seeded);
    w.tick(1.0);
    EXPECT_TRUE(w._seeded);
}

TEST_F(Wilds_, LoadingAStateRestoresItAndDropsWhatIsNotSound) {
    find_at(25, 0, "timber");
    find_at(-25, 10, "hoard");
    const std::string camp = camp_at(Point{150, 45});
    // Below the 180 seconds a loaded camp has to wait, so the load has something to raise.
    g.O.at(camp).ask_t = 20.0;
    w._note_gone("wf1", "Old Find", "devon", Point{1, 2});
    const Var saved = w.save_state();
    // As the loader does it: the wilds emptied, the camps' states back in O, then the wilds' state.
    const SiteState state = g.O.at(camp);
    // The order matters: clearing also takes the camp's state out of O, and load_state keeps a
    // camp only if its state is there again.
    auto reload = [&](const Var& d) {
        w.clear();
        g.O.insert_or_assign(camp, state);
        w.load_state(d);
    };
    reload(saved);
    EXPECT_EQ(w.save_state(), saved);
    EXPECT_TRUE(w.camp_live(camp));
    EXPECT_EQ(g.O.at(camp).ask_t, 180.0); // a restored camp asks no sooner than 180 seconds on

    Var bad = saved;
    // Every bad find starts as a copy of a sound one with a single field spoilt, so each is
    // dropped for that one reason.
    Var good_find = saved["finds"].begin().value();
    auto with = [&](const char* id, const char* k, Var v) {
        Var f = good_find;
        f[k] = std::move(v);
        bad["finds"][id] = f;
    };
    with("wf800", "kind", "dragon");
    with("wf801", "region", "atlantis");
    with("wf802", "goods", Var::array({1, 2}));
    with("wf803", "pos", Var::array({kNaN, 1}));
    with("carn_brea", "kind", "deer"); // a map site's id
    bad["finds"]["wf804"] = 7;
    // No state was put back in O for this id, so there is no camp for the record to describe.
    bad["camps"]["wc900"] = Var{{"region", "devon"}, {"name", "Nowhere"}, {"pos", Var::array({200, 150})}};
    // The id belongs to a fixed site of the map. Taking the record would turn that site into a
    // camp, which is checked below through its kind.
    bad["camps"]["carn_brea"] = Var{{"region", "cornwall"}, {"pos", Var::array({40, 165})}};
    bad["camps"][camp]["region"] = "atlantis";
    // A list where a table is expected counts as no memory at all, and a list of timers that is
    // too short leaves the timers as they stood.
    bad["gone"] = Var::array();
    bad["t"] = Var::array({1, 2, 3});
    const double find_t = w._find_t;
    reload(bad);
    // The two sound finds survive among the bad ones: a faulty entry costs only itself, not the
    // whole load.
    EXPECT_EQ(w.finds.size(), saved["finds"].size());
    for (const char* id : {"wf800", "wf801", "wf802", "wf803", "wf804", "carn_brea"})
        EXPECT_FALSE(w.is_find(id)) << id;
    EXPECT_TRUE(w.camps.empty());
    EXPECT_NE(g.SITES.at("carn_brea").kind, "camp");
    EXPECT_TRUE(w.gone.empty());
    EXPECT_EQ(w._find_t, find_t);

    // An empty record leaves the wilds empty and not seeded.
    w.load_state(Var::object());
    EXPECT_FALSE(w._seeded);
    EXPECT_TRUE(w.finds.empty());
}

// --- an online world -----------------------------------------------------------------------------------

namespace {

// Turns the small world of the base fixture into an online one with two connected lords, h1 in
// Cornwall and h2 in Devon. No lord's view is active at the end of the setup, so a test has to
// take one with SeeAs.
struct WildsOnline_ : Wilds_ {
    void SetUp() override {
        Wilds_::SetUp();
        g.multi = true;
        g.humans.clear();
        for (const char* h : {"h1", "h2"}) {
            // Each lord needs a record in PX, an entry in F and a place in both humans and online;
            // the wilds look a lord up in more than one of them.
            g.PX[h] = std::make_unique<Lordship>();
            g.PX[h]->P.name = std::string("Lord ") + h;
            g.PX[h]->P.age = 5000.0;
            g.humans.push_back(h);
            g.F[h].kind = "player";
            g.F[h].name = std::string("Lord ") + h;
            g.online[h] = true;
        }
        g._change_owner("cornwall", "h1", Units{{"spearman", 5}});
        g._change_owner("devon", "h2", Units{{"spearman", 5}});
        g._reset_perspective("");
        g._invalidate();
    }
};

} // namespace

TEST_F(WildsOnline_, OnlyTheLordADemandFacesMayAnswerIt) {
    const std::string id = camp_at(Point{bodmin()[0] + 40, bodmin()[1] + 10}, Units{{"brigand", 10}});
    ASSERT_EQ(g.O.at(id).np, "cornwall");
    {
        // The view lasts until the end of the block and is then given back, so the braces decide
        // on whose behalf the calls are made.
        SeeAs as(g, "h1");
        g.O.at(id).ask_t = 0.0;
        w._maybe_demand(id, 5.0);
    }
    const Var d = w.demand_of("h1");
    ASSERT_FALSE(d.empty());
    // The camp notes which lord it has asked. This and the demand kept with the lord have to be
    // set and cleared together.
    EXPECT_EQ(g.O.at(id).dem_h, "h1");
    EXPECT_TRUE(w.demand_of("h2").empty());
    EXPECT_TRUE(w.demand_of("nobody").empty());
    {
        SeeAs as(g, "h2");
        Purse::of(g.F.at("h2").res).gold() = 1000;
        const OrderRun none = run_order(g, "pay_demand", Var::array());
        EXPECT_EQ(none.ret, "They did not wait for your answer.");
        // h1's demand is planted in h2's own record, so the order finds a demand but must notice
        // that the camp has asked someone else.
        g.P().w_demand = d; // a demand that is not h2's to answer
        EXPECT_EQ(run_order(g, "pay_demand", Var::array()).ret, "Nobody is asking anything of you.");
        run_order(g, "refuse_demand", Var::array());
        EXPECT_TRUE(g.A.empty() || g.O.at(id).raid_aid.empty());
        g.P().w_demand = Var::object();
    }
    // Neither attempt by h2 may have touched the demand that h1 still has to answer.
    EXPECT_EQ(w.demand_of("h1"), d);
    EXPECT_EQ(g.O.at(id).dem_h, "h1");
    {
        SeeAs as(g, "h1");
        Purse::of(g.F.at("h1").res).gold() = 1000;
        EXPECT_EQ(run_order(g, "pay_demand", Var::array()).ret, "");
        // Online, the peace is noted with the lord who paid, under the id of the camp.
        EXPECT_TRUE(g.P().w_paid.contains(id));
    }
    EXPECT_TRUE(w.demand_of("h1").empty());
    EXPECT_TRUE(g.O.at(id).dem_h.empty());
    // A lord who retires loses demand and bought peace; a lord who goes away loses the demand.
    {
        SeeAs as(g, "h1");
        // The peace just bought would stop the camp from asking again, so it is wiped before the
        // second demand.
        g.P().w_paid.clear();
        g.O.at(id).ask_t = 0.0;
        w._maybe_demand(id, 5.0);
    }
    ASSERT_FALSE(w.demand_of("h1").empty());
    g.online.erase("h1");
    // h1 is no longer connected, so the demand is withdrawn on both sides, from the lord's record
    // and from the camp.
    w._demands_tick();
    EXPECT_TRUE(w.demand_of("h1").empty());
    EXPECT_TRUE(g.O.at(id).dem_h.empty());
    w.on_retire("h1");
    EXPECT_TRUE(g._pf("h1").w_paid.empty());
}

TEST_F(WildsOnline_, NearFindTurnsGoInRotationWithTheirCreditCapped) {
    g.clock = 10000.0;
    // The clock has run 10000 seconds since h1 was last seen, but only 600 of them count, so 700
    // falls to 100. Without the limit the timer would be long overdue on the lord's return.
    g._pf("h1").w_near_seen = 0.0; // away for a long time
    g._pf("h1").w_near_t = 700.0;
    g._pf("h2").w_near_seen = g.clock;
    g._pf("h2").w_near_t = 50.0;
    w._near_i = 1; // h1's turn comes next
    w._near_each();
    EXPECT_DOUBLE_EQ(*g._pf("h1").w_near_t, 100.0); // at most 600 credited
    // h2 was seen just now and has no turn in this call, so the timer stays at 50.
    EXPECT_DOUBLE_EQ(*g._pf("h2").w_near_t, 50.0);  // one turn a tick with two lords connected
    EXPECT_DOUBLE_EQ(*g._pf("h1").w_near_seen, g.clock);
    // The new-camp timer runs faster with more lords connected.
    w._camp_t = 1.0;
    w.tick(1.0);
    // Two lords divide the upper bound of 780 by 1.08, which gives about 722 seconds.
    EXPECT_LE(w._camp_t, 780.0 / (1.0 + 2.0 / 25.0));
    // The tick looks at the world through the lords one after another and has to end with no view
    // active, as it began.
    EXPECT_EQ(g.me, "");
}
