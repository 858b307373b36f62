// Going home, interception and the chase.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_record.h"
#include "core/armies.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;

namespace {

// The player's castle at cornwall (Bodmin, at 70,145) holds 18 levies, 16 spearmen and 10 archers.
struct Chase_ : ::testing::Test {
    Game g = fixture::small_map_game();
    fixture::Sounds sounds;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.audio = &sounds;
    }
    // An army of fid walking from a to b, already `t` seconds along its one leg of 200 s.
    std::string walker(const std::string& fid, const Point& a, const Point& b, const Units& u, double t = 0.0,
                       int workers = 0) {
        Army w;
        w.id = g._new_id("a");
        w.owner = fid;
        w.units = u;
        w.pts = {a, b};
        w.legs = {200.0};
        w.t = t;
        w.mode = "attack";
        w.target = "cornwall";
        w.from = "glamorgan";
        w.workers = workers;
        // Kept before the move below, after which w.id can no longer be relied on.
        const std::string id = w.id;
        g.A.insert_or_assign(id, std::move(w));
        return id;
    }
    // Advances the armies alone, in steps of half a second, so convoys and towns stand still
    // meanwhile.
    void run(double secs) {
        for (double t = 0; t < secs; t += 0.5)
            g._armies(0.5);
    }
    const Point bodmin{70.0, 145.0};
};

} // namespace

// A refusal must leave the garrison whole. Knights, of which the castle has none, come down to
// nobody and give the request for soldiers, while a negative or broken number is bad input and is
// refused outright, not rounded.
TEST_F(Chase_, InterceptRefusals) {
    g.set_rel("player", "severn", "war");
    const std::string near = walker("severn", {120, 145}, {70, 145}, Units{{"spearman", 5}});
    const std::string far = walker("severn", {400, 400}, {500, 400}, Units{{"spearman", 5}});
    const std::string own = walker("player", {90, 145}, {100, 145}, Units{{"levy", 2}});
    const Units before = g.S.at("cornwall").gar;
    struct Case {
        const char* name;
        std::string src, tgt;
        Var units;
        std::string text;
    };
    const Case cases[] = {
        {"gone", "cornwall", "a99999", Var{{"archer", 5}}, "They are gone."},
        {"own men", "cornwall", own, Var{{"archer", 5}}, "Those are your own men."},
        {"not our place", "devon", near, Var{{"levy", 5}}, "That cannot be done."},
        {"too far", "cornwall", far, Var{{"archer", 5}}, "That cannot be done."},
        {"no soldiers", "cornwall", near, Var{{"knight", 5}}, "Choose some soldiers."},
        {"bad count", "cornwall", near, Var{{"archer", -3}}, "That cannot be done."},
        {"half a man", "cornwall", near, Var{{"archer", 2.5}}, "That cannot be done."},
        {"not counts", "cornwall", near, Var::array({1, 2}), "That cannot be done."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.intercept(c.src, c.tgt, c.units), c.text) << c.name;
    EXPECT_EQ(g.S.at("cornwall").gar, before);
    // ambush_cart answers with a text too, but an empty one on success, whereas intercept returns
    // the new army's id.
    EXPECT_EQ(g.ambush_cart("cornwall", "a99999", Var{{"archer", 5}}), "They are gone.");
}

TEST_F(Chase_, AChaseCatchesAndFights) {
    g.set_rel("player", "severn", "war");
    const std::string q = walker("severn", {150, 145}, {70, 145}, Units{{"levy", 3}});
    // The 99 spearmen are cut to the 16 in the castle. Since intercept returns either an id or a
    // refusal, the leading 'a' is what shows that the chase has set out.
    const std::string id = g.intercept("cornwall", q, Var{{"archer", 10}, {"spearman", 99}});
    ASSERT_EQ(id.rfind('a', 0), 0u);
    // This reference is good only until run(), which ends the chase and removes its army from g.A.
    const Army& c = g.A.at(id);
    EXPECT_EQ(c.mode, "chase");
    EXPECT_EQ(c.units, (Units{{"archer", 10}, {"spearman", 16}}));
    EXPECT_EQ(c.chase, q);
    EXPECT_EQ(g.S.at("cornwall").gar.get("archer"), 0);
    EXPECT_EQ(sounds.played.back(), "march");
    run(200.0);
    EXPECT_FALSE(g.A.contains(id));
    EXPECT_FALSE(g.A.contains(q));
    // The player took part: the battle waits for the player's choice, in the field.
    ASSERT_EQ(g.pending_battles.size(), 1u);
    const BattleRecord b = from_var<BattleRecord>(g.pending_battles[0]);
    EXPECT_TRUE(b.field);
    EXPECT_EQ(b.att, "player");
    EXPECT_EQ(b.def, "severn");
    ASSERT_TRUE(b.army);
    // The quarry has left g.A by now, so the battle record has to carry that army itself, id and
    // all, until the battle is fought.
    EXPECT_EQ(b.army->id, q);
}

TEST_F(Chase_, ChasesEndWhenTheQuarryTurnsHomeOrTimeRunsOut) {
    g.set_rel("player", "severn", "war");
    const std::string q = walker("severn", {150, 145}, {200, 145}, Units{{"levy", 3}});
    const std::string id = g.intercept("cornwall", q, Var{{"levy", 4}});
    ASSERT_TRUE(g.A.contains(id));
    g.A.at(q).mode = "home";
    // A single short step is enough: the chase is given up as soon as the quarry is seen to be
    // going home.
    g._armies(0.1);
    EXPECT_FALSE(g.A.contains(id));
    // The chasing army is gone under its old id and its men march home as another one, so they are
    // found by owner and mode. All four levies must be there.
    int home = 0;
    for (const auto& [aid, a] : g.A)
        if (a.owner == "player" && a.mode == "home") home += a.units.get("levy");
    EXPECT_EQ(home, 4);

    // A quarry that outruns the chase for 300 seconds.
    g.A.clear();
    // It starts within reach because intercept refuses a quarry too far away; only after the chase
    // has begun is its path moved to the distance.
    const std::string fast = walker("severn", {200, 145}, {200000, 145}, Units{{"levy", 3}});
    g.A.at(fast).legs = {1.0e6};
    const std::string slow = g.intercept("cornwall", fast, Var{{"levy", 2}});
    ASSERT_TRUE(g.A.contains(slow));
    g.A.at(fast).pts = {{90000, 145}, {90001, 145}}; // far ahead, out of reach
    // Calling _chase directly lets the chase's time run without moving the quarry. 299 steps of
    // one second stay under the limit of 300, and the next one of 1.5 makes 300.5 and ends it.
    for (int i = 0; i < 299; ++i)
        g._chase(slow, 1.0);
    EXPECT_TRUE(g.A.contains(slow));
    g._chase(slow, 1.5);
    EXPECT_FALSE(g.A.contains(slow));
}

TEST_F(Chase_, SettlersCaughtWithoutSoldiersAreLost) {
    g.set_rel("player", "severn", "war");
    // No units but 12 workers: such an army is worth catching but cannot fight.
    const std::string q = walker("severn", {80, 145}, {70, 145}, Units{}, 0.0, 12);
    const std::string id = g.intercept("cornwall", q, Var{{"archer", 2}});
    // Brings the two together at once, without walking the chase there.
    g._intercept_hit(id, q);
    EXPECT_FALSE(g.A.contains(q));
    EXPECT_TRUE(g.pending_battles.empty()); // won at once, no battle to fight
    for (const auto& [aid, a] : g.A) {
        EXPECT_EQ(a.owner, "player");
        EXPECT_EQ(a.mode, "home");
        EXPECT_EQ(a.units, (Units{{"archer", 2}}));
    }
}

TEST_F(Chase_, CartsWithoutEscortAreRobbed) {
    g.set_rel("player", "severn", "war");
    Cart c;
    c.owner = "severn";
    c.from = "glamorgan";
    c.to = "glamorgan";
    // The second number is the food, which must turn up as 50 in the loot below.
    c.goods = Goods{{0, 50.0, 20.0, 0, 0, 0}};
    c.pts = {{100, 145}, {200, 145}};
    c.legs = {2000.0};
    g.C.insert_or_assign("c500", c);
    const double honour = g.P().honour;
    EXPECT_EQ(g.ambush_cart("cornwall", "c500", Var{{"archer", 4}}), "");
    // _carts is never called here, so the convoy waits where it is while the ambush has up to 200
    // seconds to reach it.
    for (int i = 0; i < 400 && g.C.contains("c500"); ++i)
        g._armies(0.5);
    EXPECT_FALSE(g.C.contains("c500"));
    bool carried = false;
    for (const auto& [aid, a] : g.A)
        if (a.owner == "player" && a.mode == "home") {
            // Men and loot are checked on the same army: the ambushers themselves must bring the
            // goods home, without loss.
            carried = a.units == Units{{"archer", 4}} && a.loot.get("food") == 50.0;
        }
    EXPECT_TRUE(carried);
    EXPECT_NEAR(g.P().honour, honour + 8.0, 1e-9);
    EXPECT_NE(g.chronicle().back().text.find("Your men ambushed the carts of "), std::string::npos);
}

TEST_F(Chase_, GoingHome) {
    // A home that was taken: the men go to the owner's nearest settlement; with none they are lost.
    Army rec;
    rec.owner = "player";
    rec.from = "devon";
    // The place the men set out from, which becomes the first point of their way home.
    rec.pos = Point{150, 150};
    g._send_home(rec, Units{{"levy", 3}}, Goods{}, 0);
    ASSERT_EQ(g.A.size(), 1u);
    const Army& a = g.A.begin()->second;
    EXPECT_EQ(a.mode, "home");
    EXPECT_EQ(a.target, "cornwall");
    EXPECT_EQ(a.pts.front(), (Point{150, 150}));
    g.A.clear();
    rec.owner = "danes";
    // The danes hold no settlement in this game, so there is nowhere to go and no army is made.
    g._send_home(rec, Units{{"viking", 3}}, Goods{}, 0);
    EXPECT_TRUE(g.A.empty());
    // Nothing to carry: no army.
    rec.owner = "player";
    g._send_home(rec, Units{}, Goods{}, 0);
    EXPECT_TRUE(g.A.empty());
    // The nearest place to a point, and none far out at sea.
    EXPECT_EQ(g._nearest_place({72, 146}), "cornwall");
    // An empty id means that no place is near enough, and callers must be ready for it.
    EXPECT_EQ(g._nearest_place({1.0e6, 1.0e6}), "");
}
