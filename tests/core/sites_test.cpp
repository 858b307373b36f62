// Resource sites: output and store, haul carts, the upgrade queue, claiming, workers, carts and
// homes, abandoning, what an army finds on arrival, and a whole claim near Cornwall.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"
#include "sim/wilds.h"

using namespace zz;

namespace {

// NaN fails every comparison, so a range check such as n < 0 lets it through; the tests pass it in
// to show that orders turn it away.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A new game on the small map: the player holds Bodmin (cornwall, 44 people, 380 food and wood);
// haldon (Haldon Woods, lumber) lies in devon next door; avebury (a grange) lies two shires away.
struct Sites_ : ::testing::Test {
    // gtest builds a new fixture object for each test, so a test may write straight into this game
    // without disturbing the next one.
    Game g = fixture::small_map_game();
    fixture::Sounds sounds;
    std::vector<std::string> toasts;

    // The world has to exist before the later lines can edit it, so new_game runs first. The toast
    // listener is connected after it, so toasts holds just what comes later.
    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.audio = &sounds;
        g.S.at("cornwall").seat = "Bodmin"; // messages name the seat as it is called now
        g.toast.connect([this](const std::string& t, const std::string&) { toasts.push_back(t); });
        // Richness is pinned to 1 so that the output figures expected below, such as 11.0 for 20
        // workers, are fixed numbers.
        g.SITES.at("haldon").rich = 1.0;
    }
    // Writes ownership straight into the record, with no claim, price or march. Store, carts, out,
    // garrison and queue keep what they held, so a test that calls this twice on one site must
    // reset those itself. The returned reference is the live record, and later writes through it
    // change the game.
    SiteState& own(const std::string& oid, const std::string& fid, double workers, int lvl = 1,
                   const std::string& home = "cornwall") {
        SiteState& o = g.O.at(oid);
        o.owner = fid;
        o.workers = workers;
        o.lvl = lvl;
        o.home = home;
        // The fields were changed behind the game's back, so it has to be told that what it worked
        // out from them no longer holds.
        g._invalidate();
        return o;
    }
    // Sets the stock of one good to v outright instead of adding to it, which lets a test put a
    // town one unit short of a price.
    void set_res(const std::string& sid, const std::string& k, double v) {
        Purse::of(g.S.at(sid).res).set(k, v);
    }
    // Steps the armies alone, one unit of time per call, until the given one has left the map. The
    // limit turns an army that never arrives into a failed check in the caller instead of an
    // endless loop.
    void march_until_gone(const std::string& aid, double max = 5000.0) {
        for (double t = 0; t < max && g.A.contains(aid); t += 1.0)
            g._armies(1.0);
    }
    // back() on an empty chronicle would be undefined, so an empty one gives an empty text.
    std::string last_log() const { return g.chronicle().empty() ? "" : g.chronicle().back().text; }
    // Gives an empty id unless exactly one army exists, so a caller that asserts a non-empty id
    // has also checked the count.
    std::string only_army() const { return g.A.size() == 1 ? g.A.begin()->first : ""; }
};

} // namespace

// The rows share one site and one home town. Owner, workers and food are written again for each
// row, so no row leans on the one before.
TEST_F(Sites_, OutputByWorkersRoomHungerAndOwner) {
    struct Case {
        const char* what;
        std::string owner;
        double workers, food, want;
    };
    // Twenty workers make 11.0 and thirty make no more, because a level 1 camp has room for 20.
    // Half a unit of food counts as hungry and halves the output to 5.5. A lord of power 1 gets a
    // twentieth more, 11.55.
    const Case cases[] = {
        {"fed human, 20 workers", "player", 20, 380, 11.0},
        {"room is 20 at level 1", "player", 30, 380, 11.0},
        {"hungry home", "player", 20, 0.5, 5.5},
        {"computer lord of power 1", "severn", 20, 380, 11.0 * 1.05},
        {"raiders make nothing", "outlaws", 20, 380, 0.0},
        {"unowned", "", 20, 380, 0.0},
    };
    // The last factor of the lord's row, 1.05, holds for this power, so it is set here and not
    // left to the new game.
    g.F.at("severn").power = 1.0;
    for (const auto& c : cases) {
        own("haldon", c.owner, c.workers);
        set_res("cornwall", "food", c.food);
        EXPECT_NEAR(g.site_rate("haldon"), c.want, 1e-9) << c.what;
    }
    // The last row left the site without an owner, so the good it yields and its level 1 cap of
    // 300 are known even for an unclaimed site.
    EXPECT_EQ(g.site_res("haldon"), "wood");
    EXPECT_EQ(g.site_cap("haldon"), 300.0);
}

TEST_F(Sites_, StoreFillsToItsCapOnly) {
    SiteState& o = own("haldon", "player", 20);
    // Just 0.1 of room is left, so the step of 60 must add a part of what was made: the store ends
    // at 300, neither above it nor stuck at 299.9.
    o.store.set("wood", 299.9);
    g._sites(60);
    EXPECT_NEAR(g.O.at("haldon").store.get("wood"), 300.0, 1e-9);
}

TEST_F(Sites_, HaulCartLeavesOnceTheLoadIsWorthIt) {
    struct Case {
        std::string owner;
        int cart_cap;
        double store;
        bool sends;
    };
    // Rows come in pairs on both sides of a threshold: the player's cart waits at 35 and leaves at
    // 36, with cart_cap 2 it waits at 39.9 and leaves at 40, and the computer lord's waits at
    // 101.9 and leaves at 102.
    const Case cases[] = {
        {"player", 0, 35, false}, {"player", 0, 36, true},     {"player", 2, 39.9, false},
        {"player", 2, 40, true},  {"severn", 0, 101.9, false}, {"severn", 0, 102, true},
    };
    for (const auto& c : cases) {
        // A cart sent by one row would still be on the road in the next and leave none free, so
        // the carts, the store and the out count all start afresh.
        g.C.clear();
        g.P().tech["cart_cap"] = c.cart_cap;
        // No workers, so the step below adds nothing to the store and the amount stays exactly at
        // the threshold under test. The home must belong to the owner, or _sites would pick
        // another.
        SiteState& o = own("haldon", c.owner, 0, 1, c.owner == "player" ? "cornwall" : "glamorgan");
        o.store = Goods{};
        o.store.set("wood", c.store);
        o.carts = 1;
        o.out = 0;
        g._sites(1);
        // Fatal on purpose: the lines below read the first cart, which does not exist if none was
        // sent.
        ASSERT_EQ(g.C.size(), c.sends ? 1u : 0u) << c.owner << " " << c.store;
        if (!c.sends) continue;
        const Cart& cart = g.C.begin()->second;
        EXPECT_EQ(cart.kind, "haul");
        EXPECT_EQ(cart.from, "haldon");
        EXPECT_EQ(cart.to, c.owner == "player" ? "cornwall" : "glamorgan");
        EXPECT_NEAR(cart.goods.get("wood"), c.store, 1e-9);
        // The site counts a cart as out from the moment it leaves, and the goods are already off
        // the store, so the same load cannot be sent twice.
        EXPECT_EQ(g.O.at("haldon").out, 1);
        EXPECT_NEAR(g.site_store_total("haldon"), 0.0, 1e-9);
    }
}

TEST_F(Sites_, HaulCarriesOneCartfulAndLeavesCrumbs) {
    SiteState& o = own("haldon", "player", 0);
    o.store.set("wood", 50);
    o.store.set("stone", 20);
    o.store.set("iron", 0.4);
    o.carts = 2;
    // The load is 60. Wood takes 50 of it, which leaves room for 10 of the 20 stone; the other 10
    // stay behind for the next cart.
    g._dispatch_haul("haldon", "cornwall", 60);
    ASSERT_EQ(g.C.size(), 1u);
    const Cart& c = g.C.begin()->second;
    EXPECT_EQ(c.goods.get("wood"), 50);
    EXPECT_EQ(c.goods.get("stone"), 10);
    EXPECT_EQ(c.goods.get("iron"), 0); // half a unit or less stays
    EXPECT_EQ(g.O.at("haldon").store.get("stone"), 10);
    EXPECT_EQ(g.site_carts_free("haldon"), 1);
    // Two carts less the one on the road leave one. A cart broken by 0.3 takes that one away too,
    // since a part of a cart cannot haul.
    g.O.at("haldon").broken = 0.3;
    EXPECT_EQ(g.site_carts_free("haldon"), 0);
}

TEST_F(Sites_, HaulEstimate) {
    SiteState& o = own("haldon", "player", 20);
    // Without carts the estimate is zero even though 20 workers are producing: it tells what can
    // be carried, not what is made.
    EXPECT_EQ(g.site_haul_rate("haldon"), 0.0); // no carts
    o.carts = 2;
    const Point a = g.place_pos("haldon"), b = g.place_pos("cornwall");
    // The expected trip time is worked out here from the two map positions, with a floor of 10 so
    // that close neighbours do not get an endless rate.
    const double trip = std::max(10.0, std::hypot(a[0] - b[0], a[1] - b[1]) * 2.2 / 0.5);
    // Two carts bring 60 each per trip, and the last factor of 60 turns the rate per unit of time
    // into one per 60 units.
    EXPECT_NEAR(g.site_haul_rate("haldon"), 60.0 * 2 / trip * 60.0, 1e-9);
    // At cart_speed 5 a trip takes two thirds as long, so the same two carts bring half as much
    // again.
    g.P().tech["cart_speed"] = 5;
    EXPECT_NEAR(g.site_haul_rate("haldon"), 60.0 * 2 / (trip / 1.5) * 60.0, 1e-9);
}

TEST_F(Sites_, HomeFollowsTheOwnerAndNoHomeMeansNoHaul) {
    SiteState& o = own("haldon", "player", 20, 1, "devon"); // not the player's
    o.carts = 1;
    // One step of _sites is enough to notice that the home is not the owner's and to replace it
    // with a town that is.
    g._sites(1);
    EXPECT_EQ(g.O.at("haldon").home, "cornwall");
    // A lord without settlements produces but never hauls.
    SiteState& p = own("haldon", "northumbria", 20, 1, "");
    p.store = Goods{};
    // 200 is well above the 102 at which a computer lord's cart leaves in the haul test, so the
    // lack of a home is what keeps this cart at the camp.
    p.store.set("wood", 200);
    p.carts = 1;
    // The first step may have sent the player's cart, which would spoil the check for no carts at
    // the end.
    g.C.clear();
    g._sites(60);
    EXPECT_GT(g.O.at("haldon").store.get("wood"), 200);
    EXPECT_EQ(g.O.at("haldon").home, "");
    EXPECT_TRUE(g.C.empty());
}

TEST_F(Sites_, UpgradeQueueFinishesEvenForRaiders) {
    SiteState& o = own("haldon", "outlaws", 20);
    // The order holds the level to reach, the time left and the full time. A step of 6 outlasts
    // the 5 left, so the camp rises to level 2, while the store stays empty because raiders
    // produce nothing.
    o.cq.push_back(CampLevelOrder{2, 5, 64});
    g._sites(6);
    EXPECT_EQ(g.O.at("haldon").lvl, 2);
    EXPECT_TRUE(g.O.at("haldon").cq.empty());
    EXPECT_EQ(g.site_store_total("haldon"), 0.0);

    SiteState& m = own("haldon", "player", 0);
    // The camp is back at level 1 here, yet the order lifts it to 3: the new level is read from
    // the order, not counted up by one. A step equal to the time left finishes it.
    m.cq.push_back(CampLevelOrder{3, 1, 64});
    const double honour = g.P().honour;
    g._sites(1);
    EXPECT_EQ(g.O.at("haldon").lvl, 3);
    // A finished upgrade earns the player 10 honour, so honour is read just before the step and
    // only the difference is compared.
    EXPECT_NEAR(g.P().honour - honour, 10.0, 1e-9);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "Haldon Woods is now a Stockade");
    EXPECT_EQ(sounds.played.back(), "built");
}

TEST_F(Sites_, ClaimCheckRefusals) {
    // A camp needs both its site entry and a state record in O before claim_check can tell it from
    // an unknown id.
    g.wilds->_register_camp(CampSite{"wc9", "cornwall", "Wolf Wood", {60, 150}, ""});
    g.O.insert_or_assign("wc9", SiteState{});
    own("carn_brea", "player", 5);
    g.O.at("gv1").spent = g.clock;
    struct Case {
        std::string src, oid, want;
    };
    // Each row meets one reason to refuse. The first two name haldon, which the last row shows to
    // be free for a claim from cornwall, so their refusal comes from the sending town. An empty
    // text means the claim may go ahead.
    const Case cases[] = {
        {"tintagel", "haldon", "Not your town."},
        {"devon", "haldon", "Not your town."},
        {"cornwall", "nowhere", "That cannot be done."},
        {"cornwall", "carn_brea", "Already yours."},
        {"cornwall", "wc9", "That is an outlaw camp. March on it to clear it out."},
        {"cornwall", "gv1", "The gold here is all dug out."},
        {"cornwall", "rhondda", "Held by " + g.F.at("severn").name + ". Attack it to take it."},
        {"cornwall", "avebury", "Too far from Bodmin. Claim sites near your towns."},
        {"cornwall", "haldon", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.claim_check(c.src, c.oid), c.want) << c.oid;
    // No time passes after this call, so the party is still marching and the site still unowned
    // when the second check refuses.
    ASSERT_EQ(g.claim_site("cornwall", "haldon", 5, Var::object()), "");
    EXPECT_EQ(g.claim_check("cornwall", "haldon"), "Your people are already on the way.");
}

TEST_F(Sites_, ClaimRefusalsAndBadInputMoveNothing) {
    // Goods and people are noted first, because a refused claim must cost nothing: price, peasants
    // and soldiers have to be settled together or not at all.
    const Goods before = g.have_at("cornwall");
    const double pop = g.S.at("cornwall").pop;
    struct Case {
        double workers;
        Var units;
        std::string want;
    };
    // Three bad worker counts, then a kind that does not exist, a negative count, a fraction of a
    // man, and a list where a table of units belongs.
    const Case cases[] = {
        {-5, Var::object(), "That cannot be done."},
        {2.5, Var::object(), "That cannot be done."},
        {kNaN, Var::object(), "That cannot be done."},
        {5, Var{{"dragon", 1}}, "That cannot be done."},
        {5, Var{{"spearman", -3}}, "That cannot be done."},
        {5, Var{{"spearman", 1.5}}, "That cannot be done."},
        {5, Var::array({1}), "That cannot be done."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.claim_site("cornwall", "haldon", c.workers, c.units), c.want);
    // Sending 20 of 25 would leave 5 people, which is too few to keep the town going, so the claim
    // is refused although 20 peasants are there.
    g.S.at("cornwall").pop = 25;
    EXPECT_EQ(g.claim_site("cornwall", "haldon", 20, Var::object()), "Not enough peasants in Bodmin.");
    g.S.at("cornwall").pop = pop;
    // One wood short of the 30 needed. The message names the whole price, not just what is
    // missing.
    set_res("cornwall", "wood", 29);
    EXPECT_EQ(g.claim_site("cornwall", "haldon", 5, Var::object()),
              "Not enough resources here (40 gold, 40 food, 30 wood).");
    // The test itself changed wood and people, so both are put back before the comparison; any
    // other difference would come from a refused claim.
    set_res("cornwall", "wood", before.get("wood"));
    EXPECT_TRUE(g.A.empty());
    EXPECT_EQ(g.have_at("cornwall"), before);
    EXPECT_EQ(g.S.at("cornwall").pop, pop);
}

TEST_F(Sites_, ClaimSendsAtMostTwentyAndTakesTheSiteOnArrival) {
    const Goods before = g.have_at("cornwall");
    const double pop = g.S.at("cornwall").pop;
    // More workers than a new camp can hold is no error: 25 is cut to 20, and the town loses 20
    // people, not 25.
    ASSERT_EQ(g.claim_site("cornwall", "haldon", 25, Var{{"spearman", 2}}), "");
    const std::string aid = only_army();
    ASSERT_FALSE(aid.empty());
    EXPECT_EQ(g.A.at(aid).mode, "claim");
    EXPECT_EQ(g.A.at(aid).workers, 20);
    EXPECT_EQ(g.S.at("cornwall").pop, pop - 20);
    // The price is paid when the party sets out, not when it arrives.
    EXPECT_EQ(before - g.have_at("cornwall"), Defs::CLAIM_COST.goods());
    // Read after the claim was sent, so the 10 honour measured below comes from taking the site.
    const double honour = g.P().honour;
    march_until_gone(aid);
    const SiteState& o = g.O.at("haldon");
    EXPECT_EQ(o.owner, "player");
    EXPECT_EQ(o.lvl, 1);
    EXPECT_EQ(o.workers, 20);
    // The escort stays at the site as its garrison, and the claim brings one cart, so hauling can
    // start without a further order.
    EXPECT_EQ(o.gar, (Units{{"spearman", 2}}));
    EXPECT_EQ(o.home, "cornwall");
    EXPECT_EQ(o.carts, 1);
    EXPECT_EQ(o.claim_t, g.clock);
    EXPECT_NEAR(g.P().honour - honour, 10.0, 1e-9);
    EXPECT_EQ(toasts.back(), "Haldon Woods is yours!");
    EXPECT_EQ(last_log(),
              "Your people have claimed Haldon Woods. Send more workers and carts to haul the goods home.");
    EXPECT_EQ(g.sites_of("player"), std::vector<std::string>{"haldon"});
}

TEST_F(Sites_, TakingAndLosingSites) {
    // An attack at an empty site takes it for nothing, without workers.
    const Goods before = g.have_at("cornwall");
    Army a;
    a.id = "a900";
    a.owner = "player";
    a.units = Units{{"spearman", 5}};
    a.from = "cornwall";
    a.target = "avebury";
    a.mode = "attack";
    g.A.insert_or_assign(a.id, a);
    // Landing the army by hand skips the march. The range limit belongs to claim_check: avebury is
    // too far to claim from Bodmin, yet an army that stands there takes it.
    g._arrive_site(a.id);
    EXPECT_EQ(g.O.at("avebury").owner, "player");
    EXPECT_EQ(g.O.at("avebury").workers, 0);
    EXPECT_EQ(g.have_at("cornwall"), before);
    // Taken from a lord, a level 3 camp drops to 2 and keeps its store.
    SiteState& o = own("haldon", "severn", 15, 3, "glamorgan");
    o.store.set("wood", 50);
    o.carts = 2;
    o.out = 1;
    // The 15 workers of the old owner are gone and the 4 brought along replace them. The out count
    // returns to 0, since carts on the road belonged to the former owner.
    g._take_site("haldon", "player", Units{{"archer", 3}}, 4, "cornwall");
    const SiteState& t = g.O.at("haldon");
    EXPECT_EQ(t.lvl, 2);
    EXPECT_EQ(t.store.get("wood"), 50);
    EXPECT_EQ(t.workers, 4);
    EXPECT_EQ(t.out, 0);
    EXPECT_EQ(t.gar, (Units{{"archer", 3}}));
    // Lost, it is blank again; a computer lord taking it gets one cart.
    g._lose_site("haldon");
    EXPECT_EQ(g.O.at("haldon").owner, "");
    EXPECT_EQ(g.O.at("haldon").lvl, 0);
    EXPECT_TRUE(g.O.at("haldon").store.empty());
    // Starting from the blank record, the camp opens at level 1. An empty home is filled in with a
    // town of the new owner, here glamorgan.
    g._take_site("haldon", "severn", Units{}, 3, "");
    EXPECT_EQ(g.O.at("haldon").lvl, 1);
    EXPECT_EQ(g.O.at("haldon").home, "glamorgan");
    EXPECT_EQ(g.O.at("haldon").carts, 1);
}

TEST_F(Sites_, ASecondClaimPartyFindsTheSiteTaken) {
    own("haldon", "severn", 10, 1, "glamorgan");
    // Puts a claim party on the map and lands it at once. With no men the units stay empty, so the
    // party has workers alone instead of an entry of zero spearmen.
    auto party = [&](const std::string& id, int men) {
        Army a;
        a.id = id;
        a.owner = "player";
        if (men) a.units = Units{{"spearman", men}};
        a.from = "cornwall";
        a.target = "haldon";
        a.mode = "claim";
        a.workers = 10;
        g.A.insert_or_assign(id, a);
        g._arrive_site(id);
    };
    party("a901", 5); // at peace: turns back
    EXPECT_EQ(last_log(),
              "Haldon Woods was claimed by " + g.F.at("severn").name + " before your people arrived.");
    ASSERT_EQ(g.A.size(), 1u);
    // At peace the party turns round with all 10 workers, and nobody is lost for coming second.
    EXPECT_EQ(g.A.begin()->second.mode, "home");
    EXPECT_EQ(g.A.begin()->second.workers, 10);
    g.A.clear();
    // War alone is not enough for a fight: the next party has no soldiers and starts none, while
    // the one after it has five and does.
    g.set_rel("player", "severn", "war");
    party("a902", 0); // no soldiers: no fight
    EXPECT_TRUE(g.pending_battles.empty());
    g.A.clear();
    party("a903", 5);
    ASSERT_EQ(g.pending_battles.size(), 1u);
    // The claim has become an attack. The workers travel in the battle record, so they are not
    // forgotten while the fight is pending.
    EXPECT_EQ(g.pending_battles[0]["mode"], "attack");
    EXPECT_EQ(g.pending_battles[0]["def"], "severn");
    EXPECT_EQ(g.pending_battles[0]["workers"], 10);
}

TEST_F(Sites_, ReinforcementsFillTheCampAndSendTheRestHome) {
    SiteState& o = own("haldon", "player", 15);
    o.gar = Units{{"archer", 2}};
    Army a;
    a.id = "a904";
    a.owner = "player";
    a.units = Units{{"spearman", 3}};
    a.from = "cornwall";
    a.target = "haldon";
    a.mode = "workers";
    a.workers = 8;
    g.A.insert_or_assign(a.id, a);
    // Fifteen workers leave room for 5 of the 8, and the other 3 walk back to cornwall. Soldiers
    // need no such room: all three spearmen join the two archers.
    g._arrive_site(a.id);
    EXPECT_EQ(g.O.at("haldon").workers, 20);
    EXPECT_EQ(g.O.at("haldon").gar, (Units{{"archer", 2}, {"spearman", 3}}));
    ASSERT_EQ(g.A.size(), 1u);
    EXPECT_EQ(g.A.begin()->second.workers, 3);
    EXPECT_EQ(g.A.begin()->second.target, "cornwall");
}

TEST_F(Sites_, SendingWorkersFillsTheRoomLeft) {
    own("haldon", "player", 10);
    Army a;
    a.id = "a905";
    a.owner = "player";
    a.from = "cornwall";
    a.target = "haldon";
    a.mode = "workers";
    a.workers = 8;
    g.A.insert_or_assign(a.id, a);
    const double pop = g.S.at("cornwall").pop;
    // Ten in the camp and 8 already on the road leave room for 2 of 20, so 15 is cut to 2 and the
    // town loses just those two.
    ASSERT_EQ(g.send_workers("cornwall", "haldon", 15), "");
    EXPECT_EQ(g.S.at("cornwall").pop, pop - 2);
    int sent = 0;
    for (const auto& [id, x] : g.A)
        if (id != "a905") sent = x.workers;
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(g.send_workers("cornwall", "haldon", 1), "The camp is full. Upgrade it to fit more workers.");
    EXPECT_EQ(g.send_workers("cornwall", "rhondda", 1), "Not yours.");
    EXPECT_EQ(g.send_workers("devon", "haldon", 1), "Not yours.");
    // With the roads empty the camp has room again, so the bad counts below are refused for
    // themselves and not because the camp is full.
    g.A.clear();
    EXPECT_EQ(g.send_workers("cornwall", "haldon", -4), "That cannot be done.");
    EXPECT_EQ(g.send_workers("cornwall", "haldon", 0.5), "That cannot be done.");
    // Five of ten would leave 5 people, again too few to send anyone.
    g.S.at("cornwall").pop = 10;
    EXPECT_EQ(g.send_workers("cornwall", "haldon", 5), "Not enough peasants in Bodmin.");
    EXPECT_TRUE(g.A.empty());
}

TEST_F(Sites_, RecallingWorkers) {
    own("haldon", "player", 12.6);
    // These three return nothing and must do nothing: a negative count, no number at all, and a
    // site of another lord.
    g.recall_workers("haldon", -3);
    g.recall_workers("haldon", kNaN);
    g.recall_workers("rhondda", 3);
    EXPECT_TRUE(g.A.empty());
    EXPECT_EQ(g.O.at("rhondda").owner, "severn");
    // Whole people walk home: of 12.6 workers 12 leave, however many were asked for, and the 0.6
    // stays on the record.
    g.recall_workers("haldon", 50);
    ASSERT_EQ(g.A.size(), 1u);
    const Army& a = g.A.begin()->second;
    EXPECT_EQ(a.workers, 12);
    EXPECT_EQ(a.mode, "move");
    EXPECT_EQ(a.target, "cornwall");
    EXPECT_NEAR(g.O.at("haldon").workers, 0.6, 1e-9);
    // With no home of the owner's, recalled workers are lost.
    g.A.clear();
    // The home is put right in _sites, which does not run here, so devon still stands when the
    // recall comes and the four have nowhere to go.
    own("haldon", "player", 10, 1, "devon");
    g.recall_workers("haldon", 4);
    EXPECT_TRUE(g.A.empty());
    EXPECT_EQ(g.O.at("haldon").workers, 6);
}

TEST_F(Sites_, AbandoningSendsPeopleHomeOrLosesThem) {
    SiteState& o = own("haldon", "player", 9.5);
    o.gar = Units{{"spearman", 4}};
    o.store.set("wood", 80);
    g.abandon_site("rhondda"); // not the player's
    EXPECT_EQ(g.O.at("rhondda").owner, "severn");
    // Soldiers and workers leave as one army. The 0.5 worker and the 80 wood are lost, for the
    // record is wiped at once.
    g.abandon_site("haldon");
    EXPECT_EQ(g.O.at("haldon").owner, "");
    EXPECT_TRUE(g.O.at("haldon").store.empty());
    ASSERT_EQ(g.A.size(), 1u);
    EXPECT_EQ(g.A.begin()->second.units, (Units{{"spearman", 4}}));
    EXPECT_EQ(g.A.begin()->second.workers, 9);
    g.A.clear();
    SiteState& p = own("haldon", "player", 9, 1, "devon");
    p.gar = Units{{"spearman", 4}};
    g.abandon_site("haldon");
    EXPECT_EQ(g.O.at("haldon").owner, "");
    EXPECT_TRUE(g.A.empty());
}

TEST_F(Sites_, CartsAndHomes) {
    // Launceston becomes the player's, with a Market of level 1 and so 3 carts.
    g.S.at("launceston").owner = "player";
    // Written straight onto the plot, so _invalidate must follow before the cart count is read.
    g.S.at("launceston").slots[0] = Plot{"market", 1};
    g._invalidate();
    ASSERT_EQ(g.carts_total("launceston"), 3);
    SiteState& o = own("haldon", "player", 5);
    // A number above what the home has is cut to it, 9 to 1, while a negative or a fractional
    // number is refused outright.
    EXPECT_EQ(g.site_set_carts("haldon", 9), ""); // cornwall has one cart
    EXPECT_EQ(g.O.at("haldon").carts, 1);
    EXPECT_EQ(g.site_set_carts("haldon", -1), "That cannot be done.");
    EXPECT_EQ(g.site_set_carts("haldon", 0.5), "That cannot be done.");
    EXPECT_EQ(g.site_set_carts("rhondda", 1), "That cannot be done.");
    // Launceston could spare 2 carts, so the drop to 1 below comes from the move itself and not
    // from a shortage.
    g.O.at("haldon").carts = 2;
    g.site_set_home("haldon", "devon"); // not the player's: ignored
    EXPECT_EQ(g.O.at("haldon").home, "cornwall");
    g.site_set_home("haldon", "launceston");
    EXPECT_EQ(g.O.at("haldon").home, "launceston");
    EXPECT_EQ(g.O.at("haldon").carts, 1);
    o.home = "devon";
    EXPECT_EQ(g.site_set_carts("haldon", 1), "No home town.");
}

TEST_F(Sites_, UpgradeChecksAndQueue) {
    SiteState& o = own("haldon", "player", 5);
    const Goods before = g.have_at("cornwall");
    ASSERT_EQ(g.upgrade_site("haldon"), "");
    // The home town pays the whole price when the order is placed. The order starts with its full
    // time of 64 still to run.
    EXPECT_EQ(before - g.have_at("cornwall"), (Goods{{50, 0, 95, 40, 0, 0}}));
    ASSERT_EQ(g.O.at("haldon").cq.size(), 1u);
    EXPECT_EQ(g.O.at("haldon").cq[0], (CampLevelOrder{2, 64, 64}));
    EXPECT_EQ(sounds.played.back(), "build");
    EXPECT_EQ(g.upgrade_site("haldon"), "Already building.");
    // The checks below fail one at a time, so what the last one broke is mended before the next:
    // the queue first, then the level, then the home.
    o.cq.clear();
    o.lvl = 5;
    EXPECT_EQ(g.site_upgrade_check("haldon"), "The camp is as big as it can be.");
    o.lvl = 1;
    o.home = "devon";
    EXPECT_EQ(g.site_upgrade_check("haldon"), "No home town.");
    o.home = "cornwall";
    set_res("cornwall", "stone", 0);
    EXPECT_EQ(g.site_upgrade_check("haldon"), "Not enough resources at Bodmin.");
    EXPECT_EQ(g.site_upgrade_check("rhondda"), "That cannot be done.");
}

// The whole claim near Cornwall: workers, a full store, a haul cart home, and the realm's rates.
TEST_F(Sites_, ClaimWorkHaulScenario) {
    ASSERT_EQ(g.claim_site("cornwall", "haldon", 8, Var::object()), "");
    // Each loop runs the whole game in steps of 0.5 and has an upper bound, so a party that never
    // arrives fails the next check instead of hanging the run.
    for (int i = 0; i < 4000 && g.O.at("haldon").owner.empty(); ++i)
        g.advance(0.5);
    ASSERT_EQ(g.O.at("haldon").owner, "player");
    // Eight settlers and 12 more make exactly the 20 that fit at level 1.
    ASSERT_EQ(g.send_workers("cornwall", "haldon", 12), "");
    for (int i = 0; i < 4000 && g.O.at("haldon").workers < 20; ++i)
        g.advance(0.5);
    EXPECT_EQ(g.O.at("haldon").workers, 20);
    bool hauled = false;
    // The loop ends when the first cart has come home. A cart is gone from C after that, so each
    // step looks for one from haldon while it is still travelling.
    for (int i = 0; i < 20000 && g.P().stats.carts == 0; ++i) {
        g.advance(0.5);
        for (const auto& [id, c] : g.C)
            hauled = hauled || (c.kind == "haul" && c.from == "haldon");
    }
    EXPECT_TRUE(hauled);
    EXPECT_EQ(g.P().stats.carts, 1);
    // The realm counts what the site makes, as far as its carts can bring it home.
    double towns = 0.0;
    for (const auto& sid : g.settlements_of("player"))
        towns += g.econ(sid).rate.get("wood");
    // The smaller of the two counts: wood that no cart can fetch does not reach the realm, and
    // spare carts bring no more than is made.
    const double site = std::min(g.site_rate("haldon"), g.site_haul_rate("haldon"));
    EXPECT_GT(site, 0.0);
    EXPECT_NEAR(g.realm_rates().res.get("wood"), towns + site, 1e-6);
}

TEST_F(Sites_, SiteRecordSurvivesSaveAndLoad) {
    // The fields get odd values, with fractions and a half-finished upgrade, so one that was
    // dropped or rounded on saving would not match by chance.
    SiteState& o = own("haldon", "player", 12.5, 2);
    o.store.set("wood", 33.3);
    o.cq.push_back(CampLevelOrder{3, 20, 102.4});
    o.broken = 0.4;
    o.carts = 2;
    o.out = 1;
    const Var saved = g._save_dict();
    // The second game never calls new_game, so what it knows of haldon's owner, store and queue
    // must come from the saved data.
    Game h = fixture::small_map_game();
    h._apply_save(saved);
    EXPECT_EQ(to_var(h.O.at("haldon")), to_var(g.O.at("haldon")));
}
