/*
 * Checks the economy from two sides: the snapshot that econ() gives for one settlement, and the
 * passes of _economy() that move stores, people, happiness and garrisons on through time. Most
 * tests build a Realm, place settlements with town(), then either read snapshots directly or
 * advance the game with step(). Snapshots are kept between calls, so a test that writes to a
 * settlement directly must also drop its snapshot or, for a human lord, move the clock before
 * reading new figures. The closing tests cover the sums over a lord's settlements and the setter
 * for rations and work.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

// The small map with every settlement made and held by the free towns; the player, a computer
// lord ("scots") and a raider ("danes") with no holdings yet.
struct Realm {
    Game g = fixture::small_map_game();
    Realm() {
        // Every id gets a settlement up front because town() and food() look it up with at(),
        // which throws for a missing id.
        for (const auto& sid : g.settlement_ids)
            g.S.insert_or_assign(sid, g._blank_settlement(sid));
        g.F["player"].kind = "player";
        g.F["scots"].kind = "lord";
        // This name carries its own article and "Danes" does not; the chronicle lines checked
        // below read "The soldiers of the Scots" and "The Danes have abandoned".
        g.F["scots"].name = "the Scots";
        g.F["danes"].kind = "raider";
        g.F["danes"].name = "Danes";
        g.F["free"].kind = "free";
    }
    // Gives a settlement to fid with the people, happiness, plots and garrison given.
    Settlement& town(const std::string& sid, const std::string& fid, double pop, double hap,
                     std::vector<Plot> plots = {}, Units gar = {}) {
        // The settlement is changed in place and the reference stays good across steps, so tests
        // keep it to read results. Whatever is not set here, such as rations, work, conq or the
        // stores, carries over from an earlier call on the same id.
        Settlement& s = g.S.at(sid);
        s.owner = fid;
        s.pop = pop;
        s.hap = hap;
        s.slots = std::move(plots);
        s.gar = std::move(gar);
        // Owner, people and plots were written past the game's own methods, so it has to be told
        // that what it derived from them is out of date.
        g._invalidate();
        return s;
    }
    // One economy step of dt seconds, as the main loop makes it.
    void step(double dt) {
        // The clock moves first, so the pass runs at the time the step ends; the revolt test
        // compares revolt_t with exactly that time.
        g.clock += dt;
        g._economy(dt);
    }
    double food(const std::string& sid) { return g.S.at(sid).res.get("food"); }
};

Goods goods(std::initializer_list<std::pair<const char*, double>> kv) {
    Goods x;
    for (const auto& [k, v] : kv)
        x.set(k, v);
    return x;
}

// A missing label gives NaN rather than 0, because a part may be listed with the value 0, as
// "Taxes" is in the worked example. NaN also fails a near or equal check, so a lost label cannot
// pass as a zero.
double part(const EconSnap& e, const std::string& label) {
    for (const auto& [l, v] : e.hap_parts)
        if (l == label) return v;
    return std::nan("");
}

} // namespace

TEST(EconSnapshot, WorkedExampleOfATown) {
    Realm r;
    Game& g = r.g;
    g.MAP.at("devon").tags = {"fertile"};
    g.SET.at("plymouth").tier = "town";
    r.town("plymouth", "player", 40, 60, {{"farm", 2}, {"orchard", 1}}, {{"spearman", 10}});

    const EconSnap& e = g.econ("plymouth");
    EXPECT_EQ(e.need, 8);
    EXPECT_DOUBLE_EQ(e.fill, 1.0);
    EXPECT_DOUBLE_EQ(e.prod_mult, 1.0);
    EXPECT_EQ(e.variety, 2);
    EXPECT_NEAR(e.rate.get("food"), 15.7, 1e-9);
    EXPECT_NEAR(e.rate.get("wood"), 1.0, 1e-9);
    // Rates are per minute. Gold is 1.5 + 40 x 0.08 = 4.7, the same sum as in the harbour case
    // further down. The 40 people eat 2.0, or 0.05 each, and the 10 spearmen eat 0.45.
    EXPECT_NEAR(e.rate.gold(), 4.7, 1e-9);
    EXPECT_NEAR(e.eat, 2.0, 1e-9);
    EXPECT_NEAR(e.upkeep, 0.45, 1e-9);
    EXPECT_EQ(e.gold_upkeep, 0.0);
    EXPECT_FALSE(e.starving);
    // The whole list is compared, so the order of the parts and the presence of those worth 0 are
    // checked too. Their sum is the target: 50 + 0 + 5 + 0 + 0 = 55.
    const std::vector<std::pair<std::string, double>> parts{{"Base", 50},
                                                            {"Normal rations", 0},
                                                            {"Food variety (2 kinds)", 5},
                                                            {"Taxes", 0},
                                                            {"Normal hours", 0}};
    EXPECT_EQ(e.hap_parts, parts);
    EXPECT_DOUBLE_EQ(e.hap_target, 55.0);
}

TEST(EconSnapshot, HappinessAndWorkScaleProduction) {
    Realm r;
    Game& g = r.g;
    // The first four rows vary happiness at normal hours and the last two vary hours at happiness
    // 60, which by itself gives 1.0, so each factor is seen alone. The 30 and 29.999 rows pin down
    // an edge: 30 still belongs to the better band.
    struct Case {
        double hap;
        int work;
        double pm;
    } cases[] = {{75, 1, 1.15}, {50, 1, 1.0}, {30, 1, 0.85}, {29.999, 1, 0.65}, {60, 0, 0.8}, {60, 2, 1.25}};
    for (const auto& c : cases) {
        r.town("launceston", "player", 24, c.hap, {{"woodcutter", 1}}).work = c.work;
        // The hours are set after town() has returned, so the snapshot is dropped here. The clock
        // stands still between rows and would not renew it.
        g._dirty("launceston");
        const EconSnap& e = g.econ("launceston");
        EXPECT_NEAR(e.prod_mult, c.pm, 1e-12) << c.hap << " " << c.work;
        // The first 1.0 of wood does not come from the woodcutter and is not scaled. At 1.15 the
        // rate is 1.0 + 4.6 = 5.6, and at 0.65 it is 1.0 + 2.6 = 3.6.
        EXPECT_NEAR(e.rate.get("wood"), 1.0 + 4.0 * c.pm, 1e-9) << c.hap << " " << c.work;
    }
    // Long hours also cost 12 happiness.
    EXPECT_DOUBLE_EQ(part(g.econ("launceston"), "Long hours"), -12.0);
}

TEST(EconSnapshot, BuildingsAndRegions) {
    Realm r;
    Game& g = r.g;
    // Without fish a harbour makes no food and is no kind of food, yet earns gold.
    g.MAP.at("devon").tags = {};
    r.town("plymouth", "player", 10, 60, {{"harbour", 2}});
    const EconSnap& h = g.econ("plymouth");
    EXPECT_DOUBLE_EQ(h.rate.get("food"), 1.0);
    EXPECT_EQ(h.variety, 0);
    // 1.5 as a base, 0.8 from ten people and 3.0 from the harbour at level 2 make 5.3.
    EXPECT_NEAR(h.rate.gold(), 1.5 + 10 * 0.08 + 3.0, 1e-9);
    EXPECT_EQ(h.need, 4);
    EXPECT_DOUBLE_EQ(h.fill, 1.0);

    // A charcoal burner with less than 5 wood to hand makes nothing and eats nothing.
    r.town("launceston", "player", 24, 60, {{"charcoal", 2}});
    // Paying the present stock less 4.9 leaves 4.9 whatever a blank settlement starts with, just
    // under the 5 that the burner needs.
    g.pay_at("launceston", goods({{"wood", g.S.at("launceston").res.get("wood") - 4.9}}));
    EXPECT_DOUBLE_EQ(g.econ("launceston").rate.get("coal"), 0.0);
    EXPECT_DOUBLE_EQ(g.econ("launceston").rate.get("wood"), 1.0);
    // 4.9 + 1.0 = 5.9 clears the threshold. The clock then moves on so that the player's snapshot
    // is worked out again.
    g.gain_at("launceston", goods({{"wood", 1.0}}));
    g.clock += 1;
    EXPECT_NEAR(g.econ("launceston").rate.get("coal"), 1.8, 1e-9);
    // The rate for wood is net of what the burner uses, so it can fall below zero: 1.0 - 3.2 =
    // -2.2 a minute.
    EXPECT_NEAR(g.econ("launceston").rate.get("wood"), 1.0 - 3.2, 1e-9);

    // A main seat in a trading region earns 2 gold more than a village of it with the same people.
    g.MAP.at("devon").tags = {"trade"};
    r.town("devon", "player", 30, 60);
    r.town("tavistock", "player", 30, 60);
    // With equal people and happiness in both places the other income cancels out, leaving just
    // the seat's trading bonus.
    EXPECT_NEAR(g.econ("devon").rate.gold() - g.econ("tavistock").rate.gold(), 2.0, 1e-9);

    // No workplaces: fully staffed whatever the people.
    r.town("st_ives", "player", 0, 60);
    // No people over no need would be 0/0 as a plain share, so this case must have a defined
    // answer.
    EXPECT_DOUBLE_EQ(g.econ("st_ives").fill, 1.0);
}

TEST(EconSnapshot, HumanOnlyPartsAndConquest) {
    Realm r;
    Game& g = r.g;
    // A clock well above 0 leaves room for the past times set below, 4100 for the conquest and
    // 4990 for the attack.
    g.clock = 5000;
    Settlement& w = r.town("glamorgan", "player", 30, 60);
    w.conq = g.clock - 900;
    w.hit_t = g.clock - 10;
    const EconSnap& e = g.econ("glamorgan");
    EXPECT_NEAR(part(e, "Recently conquered"), -10.0, 1e-9);
    EXPECT_NEAR(part(e, "Foreign lord"), -9.0, 1e-9);
    EXPECT_DOUBLE_EQ(part(e, "Recently attacked"), -8.0);

    // This is the same settlement as above, and town() leaves conq and hit_t alone. "Recently
    // conquered" therefore stays at -10, while "Recently attacked" disappears because of the new
    // owner's kind and not for want of an attack.
    Settlement& l = r.town("glamorgan", "scots", 30, 60);
    // The store is emptied so that the last check shows the kind of owner, not a stock of food,
    // keeping starving false.
    l.res = Stock{};
    g._dirty("glamorgan");
    const EconSnap& lord = g.econ("glamorgan");
    EXPECT_NEAR(part(lord, "Recently conquered"), -10.0, 1e-9);
    for (const char* label : {"Taxes", "Foreign lord", "Their lord is away", "Loyal to the Crown",
                              "Recently attacked", "STARVING"})
        EXPECT_TRUE(std::isnan(part(lord, label))) << label;
    EXPECT_FALSE(lord.starving); // only a human lord's settlements starve
}

TEST(EconSnapshot, AHumanLordsIsFreshEachGameTimeOthersAreKept) {
    Realm r;
    Game& g = r.g;
    r.town("cornwall", "player", 30, 60);
    r.town("devon", "scots", 30, 60);
    const EconSnap* first = &g.econ("cornwall");
    // The number is copied out, since later calls renew the snapshot and the pointer may then no
    // longer lead to these figures.
    const double gold = first->rate.gold();
    g.S.at("cornwall").pop = 60;
    EXPECT_EQ(g.econ("cornwall").rate.gold(), gold); // same game time: the same snapshot
    g.clock += 1;
    EXPECT_GT(g.econ("cornwall").rate.gold(), gold);

    const double lord_gold = g.econ("devon").rate.gold();
    g.S.at("devon").pop = 90;
    // Just the clock moves here and _economy() is not run, so the periodic flush tested further
    // down plays no part. A computer lord's snapshot outlives the ten seconds until _dirty() drops
    // it.
    g.clock += 10;
    EXPECT_EQ(g.econ("devon").rate.gold(), lord_gold);
    g._dirty("devon");
    EXPECT_GT(g.econ("devon").rate.gold(), lord_gold);
    // Two unknown ids give the same address, so they share one empty snapshot, and asking for them
    // must not make the cache grow.
    EXPECT_EQ(&g.econ("no_such_place"), &g.econ("nowhere")); // an empty snapshot, not a new entry
    EXPECT_FALSE(g._econ.contains("no_such_place"));
}

TEST(EconTick, FastEverySecondSlowOnCyclesOfSixAndAbsentLordsOfFifteen) {
    Realm r;
    Game& g = r.g;
    // Mending carts shows when a settlement was worked, and for how long.
    r.town("cornwall", "player", 30, 60).broken_carts = 10;
    r.town("devon", "scots", 30, 60).broken_carts = 10;
    r.town("plymouth", "scots", 30, 60).broken_carts = 10;
    std::vector<int> worked_devon, worked_plymouth;
    for (int i = 0; i < 6; ++i) {
        const double c = g.S.at("cornwall").broken_carts, d = g.S.at("devon").broken_carts,
                     p = g.S.at("plymouth").broken_carts;
        r.step(1);
        EXPECT_NEAR(c - g.S.at("cornwall").broken_carts, 1.0 / 180, 1e-12);
        // An exact comparison is right here, since a settlement whose turn has not come is left
        // untouched.
        if (g.S.at("devon").broken_carts != d) {
            worked_devon.push_back(i);
            EXPECT_NEAR(d - g.S.at("devon").broken_carts, 6.0 / 180, 1e-12);
        }
        if (g.S.at("plymouth").broken_carts != p) worked_plymouth.push_back(i);
    }
    // One turn in six passes, carrying 6/180, accounts for the same six seconds as six passes of
    // 1/180. Time between turns is saved up, not lost.
    ASSERT_EQ(worked_devon.size(), 1u);
    ASSERT_EQ(worked_plymouth.size(), 1u);
    EXPECT_NE(worked_devon[0], worked_plymouth[0]); // spread over the cycle by position

    // Online: a lord who is not connected is worked once in fifteen, with fifteen seconds' worth.
    g.multi = true;
    g.PX["h1"] = std::make_unique<Lordship>();
    g.F["h1"].kind = "player";
    // The test starts from no lord's perspective, so that its last line can tell whether the
    // passes left that as they found it.
    g._reset_perspective("");
    r.town("wiltshire", "h1", 30, 60).broken_carts = 10;
    int worked = 0;
    for (int i = 0; i < 15; ++i) {
        const double before = g.S.at("wiltshire").broken_carts;
        r.step(1);
        if (g.S.at("wiltshire").broken_carts != before) {
            ++worked;
            EXPECT_NEAR(before - g.S.at("wiltshire").broken_carts, 15.0 / 180, 1e-12);
        }
    }
    EXPECT_EQ(worked, 1);
    g.online["h1"] = true;
    const double before = g.S.at("wiltshire").broken_carts;
    r.step(1);
    // Under the turn of fifteen a single step would show either nothing or more than one second's
    // worth; exactly 1/180 shows the connected lord back on the pass of each second.
    EXPECT_NEAR(before - g.S.at("wiltshire").broken_carts, 1.0 / 180, 1e-12);
    EXPECT_EQ(g.me, ""); // the perspective found is kept
}

TEST(EconTick, HappinessDriftsAndPeopleGrowOrLeave) {
    Realm r;
    Game& g = r.g;
    // Extra rations and a church at level 4 hold the target at 70.
    auto at_70 = [&](const std::string& sid, const std::string& fid) {
        Settlement& s = r.town(sid, fid, 20, 70, {{"church", 4}});
        s.rations = 2;
        EXPECT_DOUBLE_EQ(g.econ(sid).hap_target, 70.0);
        return &s;
    };
    Settlement* mine = at_70("cornwall", "player");
    Settlement* lords = at_70("devon", "scots");
    mine->hap = 40;
    r.step(1);
    // One second closes 1/120 of the gap to the target: (70 - 40) / 120 = 0.25, so 40 becomes
    // 40.25.
    EXPECT_NEAR(mine->hap, 40 + 30.0 / 120, 1e-9);
    mine->hap = 70;
    // The step above may have been this lord's turn, so the count is put back to 20. The sixty
    // steps that follow hold ten turns of six seconds, the same minute that the player's town
    // gets.
    lords->pop = 20;
    const double pop0 = mine->pop, honour = g.P().honour;
    for (int i = 0; i < 60; ++i)
        r.step(1);
    EXPECT_NEAR(mine->pop - pop0, 0.85, 1e-9);
    // The lord's town grows half as fast again as the player's: 0.85 x 1.5 = 1.275.
    EXPECT_NEAR(lords->pop - 20, 1.275, 1e-9);
    EXPECT_NEAR(g.P().honour - honour, 4 * 0.15, 1e-9); // the church's honour, a minute of it

    // At happiness 0 people leave at 40/35 x 0.6 a minute, never below 5.
    g.P().tax = 3;
    Settlement& sad = r.town("launceston", "player", 20, 0);
    sad.rations = 0;
    sad.work = 2;
    // High tax, no rations and long hours bring the target down to 0, so nothing pulls happiness
    // up from 0 during the minute.
    EXPECT_DOUBLE_EQ(g.econ("launceston").hap_target, 0.0);
    for (int i = 0; i < 60; ++i)
        r.step(1);
    EXPECT_NEAR(20 - sad.pop, 40.0 / 35 * 0.6, 1e-9);
    // An hour at about 0.69 a minute would take some 41 people, more than live there, so the
    // result shows the floor of 5.
    r.step(3600);
    EXPECT_DOUBLE_EQ(sad.pop, 5.0);

    // Between 35 and 50 a crowded town shrinks to its houses' room, and no further.
    g.P().tax = 1;
    Settlement& crowd = r.town("st_ives", "player", 30, 45);
    crowd.rations = 0;
    crowd.work = 0; // 50 - 15 + 10 = 45, minus 15 for the crowding
    const double cap = g.pop_cap("st_ives");
    // The case needs more people than the houses hold; should the map's figures change, the test
    // stops here.
    ASSERT_GT(30, cap);
    for (int i = 0; i < 60; ++i) {
        // With the crowding counted the target is 30, so happiness would sink a little each
        // second. Setting it back keeps the whole minute at 45.
        crowd.hap = 45;
        r.step(1);
    }
    EXPECT_NEAR(30 - crowd.pop, 0.5, 1e-9);
    // Starting exactly at the cap, the town must neither lose more people nor grow.
    crowd.pop = cap;
    for (int i = 0; i < 60; ++i) {
        crowd.hap = 45;
        r.step(1);
    }
    EXPECT_DOUBLE_EQ(crowd.pop, cap);
}

TEST(EconTick, StoresGainNetOfEatingWithinTheirCaps) {
    Realm r;
    Game& g = r.g;
    r.town("launceston", "player", 24, 60, {{"farm", 1}}, {{"archer", 10}});
    const double before = r.food("launceston"), gold = g.F.at("player").res.gold();
    // The snapshot is copied by value because the step changes the stores and works out new ones.
    // Sixty seconds make one minute, so its rates can be compared without scaling.
    const EconSnap e = g.econ("launceston");
    r.step(60);
    EXPECT_NEAR(r.food("launceston") - before, e.rate.get("food") - e.eat - e.upkeep, 1e-9);
    // Archers draw no gold, so the treasury gains the full rate. Food stays in the settlement's
    // store while gold goes to the lord.
    EXPECT_NEAR(g.F.at("player").res.gold() - gold, e.rate.gold(), 1e-9);

    // A full store still feeds its people, and stays full while it makes more than they eat.
    g.gain_at("launceston", goods({{"food", 10000}}));
    const double cap = g.store_cap("launceston");
    ASSERT_DOUBLE_EQ(r.food("launceston"), cap);
    r.step(600);
    EXPECT_DOUBLE_EQ(r.food("launceston"), cap);

    // A lord's town feeds the lord's pool at its power, eating at 60%.
    r.town("devon", "scots", 40, 60);
    g.F.at("scots").power = 1.0;
    g.gain("scots", goods({{"gold", 100}, {"food", 500}}));
    const EconSnap le = g.econ("devon");
    const Goods pool = g.F.at("scots").res.goods();
    // Six passes of one second give the lord's town exactly one turn worth 6 s, which is the
    // factor 0.1 of a minute below.
    for (int i = 0; i < 6; ++i)
        r.step(1);
    // At power 1.0 the town yields 1.15 times its snapshot's rates. The factor applies to what is
    // made, and the 0.6 to what is eaten.
    const double pw = 0.8 + 0.35;
    EXPECT_NEAR(g.F.at("scots").res.get("food") - pool.get("food"),
                (le.rate.get("food") * pw - (le.eat + le.upkeep) * 0.6) * 0.1, 1e-9);
    EXPECT_NEAR(g.F.at("scots").res.gold() - pool.gold(), le.rate.gold() * pw * 0.1, 1e-9);
}

// One long step agrees with many short ones where nothing crosses a threshold on the way.
TEST(EconTick, ALongStepAgreesWithManyShortOnes) {
    // A lord's town is worked once in six passes, so its long run takes six steps of 600 s to get
    // one turn of 3,600 s. The starving run lasts 310 s, ten times the 31 s after which starving
    // men leave when steps are one second long.
    struct Case {
        const char* name;
        std::string owner;
        int small_steps; // of one second
        double long_step;
        int long_count;
        bool starving;
    } cases[] = {
        {"player's town", "player", 600, 600, 1, false},
        {"lord's town", "scots", 3600, 600, 6, false},
        {"starving town", "player", 310, 310, 1, true},
    };
    for (const auto& c : cases) {
        Realm a, b;
        for (Realm* r : {&a, &b}) {
            Game& g = r->g;
            g.F.at("scots").power = 1.2;
            // The people start at the houses' room and happiness is set to its target below, so
            // neither has a reason to move and cross a threshold on the way.
            const double cap = g.pop_cap("launceston");
            Settlement& s = r->town("launceston", c.owner, cap, 60, {{"farm", 1}, {"woodcutter", 1}},
                                    {{"spearman", 60}, {"swordsman", 20}});
            if (c.starving) {
                // Without its farm and with the store paid out to nothing, the town cannot feed
                // itself.
                s.slots.clear();
                g.pay_at("launceston", goods({{"food", r->food("launceston")}}));
            }
            g.gain("player", goods({{"gold", 100}}));
            // Plots and stores were changed after town(), so the snapshot is dropped before its
            // target is read. The order matters, as happiness is set from that reading.
            g._dirty("launceston");
            s.hap = g.econ("launceston").hap_target;
            ASSERT_EQ(g.econ("launceston").starving, c.starving) << c.name;
        }
        for (int i = 0; i < c.small_steps; ++i)
            a.step(1);
        for (int i = 0; i < c.long_count; ++i)
            b.step(c.long_step);
        const Settlement &sa = a.g.S.at("launceston"), &sb = b.g.S.at("launceston");
        EXPECT_EQ(sa.gar, sb.gar) << c.name;
        EXPECT_NEAR(sa.pop, sb.pop, 1e-6) << c.name;
        EXPECT_NEAR(sa.hap, sb.hap, 1e-6) << c.name;
        EXPECT_NEAR(sa.starve_t, sb.starve_t, 1e-9) << c.name;
        // Starving, the people and the paid men dwindle on the way, and with them gold and eating.
        if (c.starving) continue;
        for (std::size_t i = 0; i < Goods::N; ++i) {
            // Both places are compared because a player's food lies in the settlement and a lord's
            // goes to the lord's pool.
            EXPECT_NEAR(a.g.stock("launceston")[i], b.g.stock("launceston")[i], 1e-6) << c.name << " " << i;
            EXPECT_NEAR(a.g.F.at(c.owner).res[i], b.g.F.at(c.owner).res[i], 1e-6) << c.name << " " << i;
        }
    }
}

TEST(EconTick, StarvingAndUnpaidSoldiersDesert) {
    Realm r;
    Game& g = r.g;
    r.town("launceston", "player", 24, 60, {}, {{"archer", 50}, {"levy", 1}});
    g.pay_at("launceston", goods({{"food", r.food("launceston")}}));
    for (int i = 0; i < 30; ++i)
        r.step(1);
    EXPECT_EQ(g.S.at("launceston").gar.get("archer"), 50);
    r.step(1);
    // 3% of 50 archers is 1.5, taken up to 2, and the single levy goes as well, which makes the 3
    // in the message. A kind with nobody left drops out of the garrison.
    EXPECT_EQ(g.S.at("launceston").gar, (Units{{"archer", 48}})); // 3% taken up; at least one of each
    ASSERT_FALSE(g.chronicle().empty());
    EXPECT_EQ(g.chronicle().back().text,
              "Soldiers at Launceston are starving! 3 have deserted. Send food by cart or build farms.");
    EXPECT_EQ(g.chronicle().back().kind, "bad");
    EXPECT_EQ(g.chronicle().back().r, "launceston");

    // An empty treasury: only the paid kinds walk away, and unpaid men never do.
    Realm q;
    q.town("cornwall", "player", 5, 60, {}, {{"archer", 10}});
    for (int i = 0; i < 100; ++i)
        q.step(1);
    EXPECT_EQ(q.g.S.at("cornwall").gar.get("archer"), 10);
    EXPECT_EQ(q.g.S.at("cornwall").broke_t, 0.0);
    q.town("cornwall", "player", 5, 60, {}, {{"archer", 10}, {"knight", 100}});
    // The wages of a hundred knights outweigh what five people bring in, so the treasury stays
    // empty through the 31 steps. 3% of 100 then takes 3 knights and no archers.
    q.g.pay("player", goods({{"gold", q.g.F.at("player").res.gold()}}));
    for (int i = 0; i < 31; ++i)
        q.step(1);
    EXPECT_EQ(q.g.S.at("cornwall").gar, (Units{{"archer", 10}, {"knight", 97}}));
    EXPECT_EQ(q.g.chronicle().back().text, "Your treasury is empty! 3 paid soldiers at Bodmin walked away.");
}

TEST(EconTick, DesertionTakesAShareOfEachKind) {
    Realm r;
    Game& g = r.g;
    // Each cut is taken up to a whole man per kind and works on what the last one left: 100 loses
    // 3, 97 loses 3 and 94 loses 3, leaving 91. Three archers are gone after three cuts, and the
    // other 47 do nothing. With "gold" as the reason the archers stay.
    struct Case {
        Units before;
        std::string why;
        int times;
        Units after;
    } cases[] = {
        {{{"archer", 10}}, "food", 1, {{"archer", 9}}},
        {{{"archer", 50}}, "food", 1, {{"archer", 48}}},
        {{{"archer", 1}, {"levy", 40}}, "food", 1, {{"levy", 38}}},
        {{{"archer", 10}, {"swordsman", 10}}, "gold", 1, {{"archer", 10}, {"swordsman", 9}}},
        {{{"archer", 100}}, "food", 3, {{"archer", 91}}},
        {{{"archer", 3}}, "food", 50, {}},
    };
    for (const auto& c : cases) {
        r.town("cornwall", "scots", 30, 60, {}, c.before);
        g._desert("cornwall", 0.03, c.why, c.times);
        EXPECT_EQ(g.S.at("cornwall").gar, c.after);
    }
    EXPECT_TRUE(g.chronicle().empty()); // a computer lord's men leave unannounced
}

TEST(EconTick, RaidersMeltAwayAndLeaveTheTown) {
    Realm r;
    Game& g = r.g;
    r.town("wight", "danes", 30, 60, {}, {{"viking", 1}});
    r.town("glamorgan", "danes", 30, 20, {}, {{"viking", 1000}});
    const Goods pool = g.F.at("danes").res.goods();
    // Six passes bring each raider town round to its turn once, with 6 x 300 = 1,800 s saved up.
    for (int i = 0; i < 6; ++i)
        r.step(300); // 1,800 s worth on its turn: six certain cuts
    EXPECT_EQ(g.S.at("wight").owner, "free");
    // The town is not left bare: when it goes back to the free towns it has a garrison again.
    EXPECT_FALSE(g.S.at("wight").gar.empty());
    EXPECT_EQ(g.settlements_of("danes"), std::vector<std::string>{"glamorgan"});
    EXPECT_EQ(g.settlements_of("free").back(), "wight");
    EXPECT_EQ(g.chronicle().back().text, "The Danes have abandoned " + g.sname("wight") + ".");
    // Nothing else happens in a raider's town.
    const Settlement& held = g.S.at("glamorgan");
    // The product runs left to right in whole numbers, so each cut drops the fraction: 1000, 930,
    // 864, 803, 746, 693, 644.
    EXPECT_EQ(held.gar.get("viking"), 1000 * 93 / 100 * 93 / 100 * 93 / 100 * 93 / 100 * 93 / 100 * 93 / 100);
    EXPECT_EQ(held.hap, 20);
    EXPECT_EQ(held.pop, 30);
    EXPECT_EQ(g.F.at("danes").res.goods(), pool);
}

TEST(EconTick, RevoltsAlliesAndTheCache) {
    Realm r;
    Game& g = r.g;
    g.clock = 10000;
    g.P().tax = 3;
    Settlement& s = r.town("cornwall", "player", 30, 0);
    s.rations = 0;
    s.work = 2;
    r.step(1200); // certain at this misery over twenty minutes
    EXPECT_EQ(s.revolt_t, g.clock);
    const double first = s.revolt_t;
    // The first revolt falls at 11200. At 11800 just 600 s have passed, so no other may follow; at
    // 13000 it is 1,800 s and one can.
    r.step(600);
    EXPECT_EQ(s.revolt_t, first); // at most one every 900 s
    r.step(1200);
    EXPECT_EQ(s.revolt_t, g.clock);

    s.allies["scots"] = Units{{"levy", 5}};
    // The allies are due to leave at 13005. The pass at 13001 keeps them and the one at 13006
    // sends them home.
    s.allies_t = g.clock + 5;
    r.step(1);
    EXPECT_FALSE(s.allies.empty());
    r.step(5);
    EXPECT_TRUE(s.allies.empty());
    EXPECT_EQ(g.chronicle().back().text, "The soldiers of the Scots leave Bodmin and go home.");
    EXPECT_EQ(g.chronicle().back().kind, "diplo");

    // Every 25 s the others' snapshots are all dropped; the power caches every call.
    g._econ["kept"] = EconSnap{};
    g._fp["scots"] = 99;
    g._econ_flush = g.clock;
    r.step(1);
    EXPECT_TRUE(g._econ.contains("kept"));
    EXPECT_TRUE(g._fp.empty());
    r.step(30);
    EXPECT_FALSE(g._econ.contains("kept"));
    EXPECT_EQ(g._econ_flush, g.clock);
}

TEST(EconRates, RealmRatesSumTheLordsSettlements) {
    Realm r;
    Game& g = r.g;
    r.town("cornwall", "player", 40, 60, {{"farm", 1}}, {{"swordsman", 30}});
    r.town("launceston", "player", 20, 60, {{"quarry", 1}});
    r.town("devon", "scots", 40, 60);
    // Taken as copies, so the expected sums rest on the same figures throughout. The lord's town
    // in devon must not enter them.
    const EconSnap a = g.econ("cornwall"), b = g.econ("launceston");
    const RealmRates rr = g.realm_rates();
    EXPECT_NEAR(rr.res.get("food"),
                a.rate.get("food") + b.rate.get("food") - a.eat - a.upkeep - b.eat - b.upkeep, 1e-9);
    EXPECT_NEAR(rr.res.get("stone"), b.rate.get("stone"), 1e-9);
    // Only the first town has a garrison, so its gold upkeep is the one taken off. The realm's
    // food and gold are net, while eat joins what people and soldiers consume.
    EXPECT_NEAR(rr.res.gold(), a.rate.gold() + b.rate.gold() - a.gold_upkeep, 1e-9);
    EXPECT_NEAR(rr.upkeep_gold, 30 * 0.3 / 60, 1e-9);
    EXPECT_NEAR(rr.eat, a.eat + a.upkeep + b.eat + b.upkeep, 1e-9);
}

TEST(EconPolicy, SetPolicyTakesEffectInTheNextSnapshot) {
    Realm r;
    Game& g = r.g;
    r.town("launceston", "player", 24, 60, {{"woodcutter", 1}});
    std::vector<std::string> told;
    g.region_changed.connect([&](const std::string& sid) { told.push_back(sid); });
    const EconSnap before = g.econ("launceston");
    EXPECT_EQ(g.set_policy("launceston", "work", 2), "");
    EXPECT_EQ(g.S.at("launceston").work, 2);
    EXPECT_EQ(told, std::vector<std::string>{"launceston"});
    // The clock has not moved since the first reading, so a changed snapshot means set_policy()
    // dropped the old one itself. Wood goes from 1.0 + 4.0 to 1.0 + 5.0.
    const EconSnap& after = g.econ("launceston");
    EXPECT_NEAR(after.rate.get("wood") - 1.0, (before.rate.get("wood") - 1.0) * 1.25, 1e-9);
    EXPECT_NEAR(after.hap_target, before.hap_target - 12, 1e-9);
    EXPECT_EQ(g.set_policy("launceston", "rations", 3), "");
    EXPECT_EQ(g.S.at("launceston").rations, 3);
    EXPECT_EQ(g.set_policy("launceston", "rations", 0), "");
    EXPECT_EQ(g.S.at("launceston").rations, 0);
}

TEST(EconPolicy, BadArgumentsAreRefusedAndChangeNothing) {
    Realm r;
    Game& g = r.g;
    r.town("launceston", "player", 24, 60);
    r.town("devon", "scots", 24, 60);
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // The value arrives as a double, so it must be checked before it becomes an int: converting
    // NaN, an infinity or 1e300 is undefined in C++, and 1.5 would quietly turn into 1. Rations
    // run from 0 to 3 and work from 0 to 2.
    struct Case {
        std::string sid, key;
        double v;
    } cases[] = {
        {"launceston", "rations", -1},
        {"launceston", "rations", 4},
        {"launceston", "work", 3},
        {"launceston", "rations", 1.5},
        {"launceston", "work", nan},
        {"launceston", "work", inf},
        {"launceston", "work", -inf},
        {"launceston", "rations", 1e300},
        {"launceston", "tax", 1},
        {"launceston", "", 1},
        {"devon", "rations", 2},
        {"nowhere", "rations", 2},
        {"", "work", 0},
    };
    int told = 0;
    g.region_changed.connect([&](const std::string&) { ++told; });
    for (const auto& c : cases) {
        EXPECT_EQ(g.set_policy(c.sid, c.key, c.v), "That cannot be done.")
            << c.sid << " " << c.key << " " << c.v;
        EXPECT_EQ(g.S.at("launceston").rations, 1);
        EXPECT_EQ(g.S.at("launceston").work, 1);
        EXPECT_EQ(g.S.at("devon").rations, 1);
    }
    EXPECT_EQ(told, 0);
    // Refusing an unknown id must not create a settlement for it.
    EXPECT_FALSE(g.S.contains("nowhere"));
    // Ruining the town comes last, since from here on it refuses even good values and would hide
    // why the rows above were refused.
    g.S.at("launceston").ruin = true;
    EXPECT_EQ(g.set_policy("launceston", "work", 2), "That cannot be done.");
}
