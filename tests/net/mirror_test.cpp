// The mirror on the small map, fed hand-made view messages: the blank world, public records
// completed with blanks, the lord's own records kept, the change signals held until "ready", and
// the clock and movers between views; and fed by the real views of a world of two lords.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/clock.h"
#include "core/game.h"
#include "core/lordship.h"
#include "fixtures/fixture_map.h"
#include "net/mirror.h"
#include "net/views.h"
#include "sim/wilds.h"

namespace zz {
namespace {

Var v(const char* k, Var body = Var::object()) {
    body["t"] = "v";
    body["k"] = k;
    return body;
}

// A public settlement record: owner, works, men shown, slot levels, ruin, spot, seat, found, tier.
Var pub_s(const std::string& owner, int men, std::vector<std::uint8_t> slots, const std::string& tier,
          const std::string& seat = "Bodmin") {
    return Var::array(
        {owner, 1, 2, 0, 0, 0, 0, men, Var::binary(std::move(slots)), false, false, seat, 0.0, tier});
}

struct Counts {
    int changed = 0, region = 0, sites = 0, army = 0, offers = 0, reports = 0;
    std::vector<std::string> regions;
    std::vector<Connection> keep;
    explicit Counts(Game& g) {
        keep.emplace_back(g.changed, [this] { ++changed; });
        keep.emplace_back(g.region_changed, [this](const std::string& id) {
            ++region;
            regions.push_back(id);
        });
        keep.emplace_back(g.sites_changed, [this] { ++sites; });
        keep.emplace_back(g.army_changed, [this] { ++army; });
        keep.emplace_back(g.offers_changed, [this] { ++offers; });
        keep.emplace_back(g.report_added, [this] { ++reports; });
    }
    int all() const { return changed + region + sites + army + offers + reports; }
};

struct MirrorWorld : ::testing::Test {
    Game g = fixture::small_map_game();
    Mirror m{g};

    void first_picture() {
        m.apply(v("begin", Var{{"h", "h1"},
                               {"clock", 100.0},
                               {"pace", 1.0},
                               {"next_id", 5000},
                               {"humans", Var::array({"h1", "h2"})},
                               {"world", Var{{"name", "Albion"}}}}));
        m.apply(v("pub",
                  Var{{"p", Var{{"s:devon", pub_s("lord_a", 30, {2, 0, 1}, "city", "Exeter")},
                                {"f:lord_a",
                                 Var{{"id", "lord_a"}, {"kind", "lord"}, {"name", "Aed"}, {"power", 420.0}}},
                                {"h:h2", Var{{"name", "Bryn"}, {"house", "Penn"}, {"rank", 2}}}}}}));
        Var own_s = save_value(Settlement{});
        own_s["owner"] = "h1";
        own_s["seat"] = "Bodmin";
        m.apply(v("own", Var{{"s", Var{{"cornwall", own_s}}}, {"o", Var::object()}}));
        m.apply(v("me", Var{{"P", Var{{"name", "Alys"}, {"house", "Tre"}}},
                            {"F", Var{{"id", "h1"}, {"kind", "player"}, {"name", "Alys"}}},
                            {"offers", Var::array()}}));
    }
};

TEST_F(MirrorWorld, BeginBlanksTheWorldForTheLord) {
    g.next_id = 7;
    first_picture();
    EXPECT_TRUE(g.multi);
    EXPECT_EQ(g.me, "h1");
    EXPECT_FALSE(g.self_tick);
    EXPECT_TRUE(g.paused);
    EXPECT_GE(g.next_id, 1005000);
    EXPECT_DOUBLE_EQ(g.clock, 100.0);
    EXPECT_EQ(g.humans, (std::vector<std::string>{"h1", "h2"}));
    EXPECT_EQ(g.world.name, "Albion");
    EXPECT_TRUE(g.A.empty());
    // A settlement nobody told us of is a free blank of its static tier.
    const Settlement& s = g.S.at("launceston");
    EXPECT_EQ(s.owner, "free");
    EXPECT_TRUE(s.gar.empty());
    EXPECT_TRUE(s.slots.empty());
    EXPECT_DOUBLE_EQ(s.hap, 60.0);
    EXPECT_DOUBLE_EQ(s.pop, Mirror::pop_guess(g.SET.at("launceston").tier));
    EXPECT_EQ(s.seat, g.SET.at("launceston").name);
    EXPECT_EQ(g.P().name, "Alys");
    // The other human is known as one, with a profile built from the public record.
    EXPECT_TRUE(g.is_human("h2"));
    EXPECT_EQ(g._pf("h2").name, "Bryn");
    EXPECT_TRUE(g._pf("h2").tech.empty());
}

TEST_F(MirrorWorld, PublicRecordsAreCompletedWithBlanks) {
    first_picture();
    const Settlement& e = g.S.at("devon");
    EXPECT_EQ(e.owner, "lord_a");
    EXPECT_EQ(e.gar.get("levy"), 30);
    ASSERT_EQ(e.slots.size(), 3u);
    EXPECT_EQ(e.slots[0].l, 2);
    EXPECT_EQ(e.slots[1].l, 0);
    EXPECT_EQ(e.slots[2].l, 1);
    EXPECT_EQ(e.tier, "city");
    if (g.SET.at("devon").tier != "city") {
        EXPECT_DOUBLE_EQ(e.pop, 76.0);
    }
    EXPECT_EQ(e.walls, 2);
    // Shown with no men: an empty garrison; at its static tier the guess for that tier.
    const std::string tier = g.SET.at("plymouth").tier;
    m.apply(v("pub", Var{{"p", Var{{"s:plymouth", pub_s("lord_a", 0, {}, tier, "Plymouth")}}}}));
    EXPECT_TRUE(g.S.at("plymouth").gar.empty());
    EXPECT_DOUBLE_EQ(g.S.at("plymouth").pop, Mirror::pop_guess(tier));
    // Factions: the server's rounded power answers for every other faction.
    EXPECT_EQ(g.F.at("lord_a").name, "Aed");
    EXPECT_TRUE(g.F.at("lord_a").mods.empty());
    EXPECT_DOUBLE_EQ(g._fp.at("lord_a"), 420.0);
}

TEST_F(MirrorWorld, TheLordsOwnRecordsAreNeverOverwrittenByPublicOnes) {
    first_picture();
    Var own = save_value(g.S.at("cornwall"));
    own["tq"] = Var::array({Var{{"u", "levy"}, {"n", 5}, {"t", 3.0}, {"each", 3.0}, {"pop", 5.0}}});
    m.apply(v("own", Var{{"s", Var{{"cornwall", own}}}}));
    m.apply(v("pub", Var{{"p", Var{{"s:cornwall", pub_s("h1", 90, {3, 3}, "town")}}}}));
    EXPECT_EQ(g.S.at("cornwall").tq.size(), 1u);
    EXPECT_TRUE(g.S.at("cornwall").gar.get("levy") != 90);
    // A record naming another owner replaces it: the place was lost.
    m.apply(v("pub", Var{{"p", Var{{"s:cornwall", pub_s("lord_a", 90, {3, 3}, "town")}}}}));
    EXPECT_EQ(g.S.at("cornwall").owner, "lord_a");
    EXPECT_TRUE(g.S.at("cornwall").tq.empty());
    // The lord's own faction and human record in public form are ignored.
    m.apply(
        v("pub", Var{{"p", Var{{"f:h1", Var{{"name", "Someone"}}}, {"h:h1", Var{{"name", "Someone"}}}}}}));
    EXPECT_EQ(g.F.at("h1").name, "Alys");
    EXPECT_EQ(g.P().name, "Alys");
}

TEST_F(MirrorWorld, NoChangeSignalsBeforeReadyThenEachOnce) {
    Counts c(g);
    first_picture();
    m.apply(
        v("mov", Var{{"m", Var{{"a1", Var{{"w", "a"}, {"r", Var{{"id", "a1"}, {"owner", "lord_a"}}}}}}}}));
    m.apply(
        v("fast", Var{{"s", Var{{"cornwall", Var{{"tq", Var::array({Var{{"u", "levy"}, {"n", 2}}})}}}}}}));
    m.apply(v("rel", Var{{"rel", Var::object()}}));
    m.apply(v("wild", Var{{"w", Var{{"finds", Var::object()},
                                    {"camps", Var::object()},
                                    {"gone", Var::object()},
                                    {"veins", Var::object()}}}}));
    EXPECT_EQ(c.all(), 0);
    m.apply(v("ready"));
    EXPECT_TRUE(m.ready);
    EXPECT_TRUE(g.running);
    EXPECT_EQ(c.changed, 1);
    EXPECT_EQ(c.army, 1);
    EXPECT_EQ(c.offers, 1);
    EXPECT_EQ(c.sites, 1);
    EXPECT_EQ(c.reports, 1);
    EXPECT_EQ(c.region, 0);
}

TEST_F(MirrorWorld, RegionChangedOnlyWhenTheShapeChanged) {
    first_picture();
    m.apply(v("ready"));
    Counts c(g);
    m.apply(v("fast", Var{{"s", Var{{"cornwall", Var{{"pop", 80.0}, {"hap", 70.0}}}}}}));
    EXPECT_EQ(c.region, 0);
    EXPECT_DOUBLE_EQ(g.S.at("cornwall").pop, 80.0);
    m.apply(
        v("fast", Var{{"s", Var{{"cornwall", Var{{"tq", Var::array({Var{{"u", "levy"}, {"n", 2}}})}}}}}}));
    EXPECT_EQ(c.regions, (std::vector<std::string>{"cornwall"}));
    // The time left on an entry does not count; a null removes the key.
    m.apply(v("fast",
              Var{{"s", Var{{"cornwall", Var{{"tq", Var::array({Var{{"u", "levy"}, {"n", 2}, {"t", 1.0}}})},
                                             {"rep", nullptr}}}}}}));
    EXPECT_EQ(c.region, 1);
    // A settlement the client does not hold is ignored.
    m.apply(v("fast", Var{{"s", Var{{"atlantis", Var{{"pop", 1.0}}}}}}));
    EXPECT_EQ(c.region, 1);
}

TEST_F(MirrorWorld, WallDamageChroniclesRollAndMail) {
    first_picture();
    g.S.at("cornwall").dmg = 0.3;
    g.S.at("devon").dmg = 0.4;
    m.apply(v("dmg", Var{{"d", Var{{"plymouth", 0.2}}}}));
    EXPECT_DOUBLE_EQ(g.S.at("cornwall").dmg, 0.3); // the lord's own keeps its damage
    EXPECT_DOUBLE_EQ(g.S.at("devon").dmg, 0.0);
    EXPECT_DOUBLE_EQ(g.S.at("plymouth").dmg, 0.2);
    m.apply(v("roll", Var{{"roll", Var::array({Var{{"human", "h2"}}})}}));
    m.apply(v("world", Var{{"world", Var{{"name", "Albion II"}}}, {"humans", Var::array({"h1", "h2"})}}));
    EXPECT_EQ(g.world.name, "Albion II");
    EXPECT_EQ(g.world.roll.size(), 1u);
    m.apply(v("ready"));
    std::vector<std::string> added;
    Connection c(g.log_added, [&](const ChronEntry& e) { added.push_back(e.text); });
    m.apply(
        v("chron", Var{{"reset", true}, {"add", Var::array({Var{{"text", "one"}}, Var{{"text", "two"}}})}}));
    EXPECT_EQ(added, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(g.chronicle().size(), 2u);
    m.apply(v("chron", Var{{"reset", true}, {"add", Var::array()}}));
    EXPECT_TRUE(g.chronicle().empty());
    m.apply(v("theirs", Var{{"m", Var::object()}}));
    EXPECT_TRUE(g._pf("h2").hmail.empty());
}

TEST_F(MirrorWorld, OnlyTheSignalsThatTravelAreRaised) {
    first_picture();
    std::vector<std::string> toasts;
    Connection c(g.toast, [&](const std::string& t, const std::string& k) { toasts.push_back(k + ":" + t); });
    m.apply(v("sig", Var{{"n", "toast"}, {"a", Var::array({"Hail!", "good"})}}));
    m.apply(v("sig", Var{{"n", "no_such_signal"}, {"a", Var::array({1})}}));
    m.apply(v("sig", Var{{"n", "changed"}}));
    EXPECT_EQ(toasts, (std::vector<std::string>{"good:Hail!"}));
}

TEST_F(MirrorWorld, TheClockAndMoversRunBetweenViews) {
    first_picture();
    const Var path = Var{
        {"pts", Var::array({Var::array({0, 0}), Var::array({1, 0}), Var::array({2, 0}), Var::array({3, 0})})},
        {"legs", Var::array({3.0, 3.0, 3.0})}};
    Var a = path, c = path;
    a["id"] = "a1";
    a["owner"] = "lord_a";
    c["id"] = "c1";
    c["owner"] = "h1";
    m.apply(v("mov", Var{{"m", Var{{"a1", Var{{"w", "a"}, {"r", a}}}, {"c1", Var{{"w", "c"}, {"r", c}}}}}}));
    m.step(1.0); // before ready nothing moves
    EXPECT_DOUBLE_EQ(g.clock, 100.0);
    m.apply(v("ready"));
    m.step(0.0);
    EXPECT_DOUBLE_EQ(g.clock, 100.0);
    g.pace = 2.0;
    m.step(0.05);
    EXPECT_NEAR(g.clock, 100.1, 1e-9);
    EXPECT_NEAR(g.A.at("a1").t, 0.1, 1e-9);
    EXPECT_NEAR(g.C.at("c1").t, 0.1, 1e-9);
    g.pace = 1.0;
    m.step(6.9);
    EXPECT_EQ(g.A.at("a1").seg, 2);
    EXPECT_NEAR(g.A.at("a1").t, 1.0, 1e-9);
    // At the end of its path a mover stays: the client never lets it arrive.
    m.step(100.0);
    EXPECT_EQ(g.A.at("a1").seg, 3);
    const double t_end = g.A.at("a1").t;
    m.step(5.0);
    EXPECT_DOUBLE_EQ(g.A.at("a1").t, t_end);
    EXPECT_TRUE(g.A.contains("a1"));
    // Position entries alone raise nothing; unknown and null parts change nothing.
    Counts n(g);
    m.apply(v("mov",
              Var{{"pos", Var{{"a1", Var::array({1, 0.5, nullptr})}, {"zz", Var::array({0, 0.0, nullptr})}}},
                  {"gone", Var::array({"nobody"})}}));
    EXPECT_EQ(g.A.at("a1").seg, 1);
    EXPECT_DOUBLE_EQ(g.A.at("a1").t, 0.5);
    EXPECT_FALSE(g.A.at("a1").pos.has_value());
    EXPECT_EQ(n.army, 0);
    m.apply(v("mov", Var{{"gone", Var::array({"a1"})}}));
    EXPECT_FALSE(g.A.contains("a1"));
    EXPECT_EQ(n.army, 1);
}

TEST_F(MirrorWorld, BadFramesAreDroppedWholeWithoutACrash) {
    m.apply(v("pub", Var{{"p", Var{{"s:devon", pub_s("lord_a", 3, {1}, "town")}}}})); // before begin
    EXPECT_EQ(m.dropped, 1);
    first_picture();
    const Settlement before = g.S.at("devon");
    const std::vector<Var> bad{
        v("pub", Var{{"p", Var{{"s:devon", Var::array({"x", "y"})}}}}),
        v("pub", Var{{"p", Var{{"s:atlantis", pub_s("lord_a", 3, {1}, "town")}}}}),
        v("pub", Var{{"p", Var::array({1, 2})}}),
        v("pub", Var{{"p", Var{{"s:devon", Var::array({"lord_b", 1, 1, 1, 1, 1, 1, "many", Var::array(),
                                                       false, false, "X", 0.0, "town"})}}}}),
        v("own", Var{{"s", Var{{"devon", 7}}}}),
        v("fast", Var{{"s", Var::array({1})}}),
        v("mov", Var{{"m", Var{{"a9", Var{{"w", "a"}, {"r", "nonsense"}}}}}, {"pos", Var{{"a9", "x"}}}}),
        v("me", Var{{"P", "nonsense"}, {"F", 3}, {"offers", "x"}}),
        v("wild", Var{{"w", Var{{"finds", 3}, {"camps", Var::array()}, {"veins", "x"}}}}),
        v("chron", Var{{"add", Var::array({1, "x", Var::object()})}}),
        v("look", Var{{"id", "devon"}, {"own_s", "x"}}),
        v("sig", Var{{"n", "toast"}, {"a", Var::array({Var::object(), 3})}}),
        v("begin", Var{{"h", 5}}),
        v("no_such_kind"),
    };
    for (const auto& b : bad)
        m.apply(b);
    EXPECT_EQ(g.S.at("devon").owner, before.owner);
    EXPECT_EQ(g.S.at("devon").gar, before.gar);
    EXPECT_FALSE(g.A.contains("a9"));
    EXPECT_EQ(m.h, "h1");
}

} // namespace
} // namespace zz

namespace zz {
namespace {

// The mirror fed by the real views of a world of two lords: what the first lord's game holds of the
// second is what the server holds, for the fields the views carry and the windows and the map read
// (his honour and the roll's row of him, his places and shires, his castle's look), also after he
// won honour and a place since the roll was last made.
TEST(MirrorOfViews, AnotherLordIsHeldAsTheServerHoldsHim) {
    FixedClock clock{1.7e9};
    GameSetup setup = fixture::small_map_setup();
    setup.clock = &clock;
    Game sg(setup);
    ASSERT_EQ(sg.world_new(), "");
    const std::string h1 = sg.join_human(Var{{"name", "Alys"}, {"house", "Tre"}, {"region", "cornwall"}});
    const std::string h2 = sg.join_human(Var{{"name", "Bryn"}, {"house", "Penn"}, {"region", "devon"}});
    ASSERT_FALSE(h1.empty() || h2.empty());
    sg.see_as("");
    const std::string seat = sg.PX.at(h2)->P.seat;
    ASSERT_TRUE(sg.S.contains(seat));
    Views v(sg);
    Game cg = fixture::small_map_game();
    Mirror m(cg);
    for (const auto& msg : v.hello(h1))
        m.apply(msg);
    ASSERT_TRUE(m.ready);

    // Since the first picture: honour won, a building raised at his castle, a village taken.
    sg.PX.at(h2)->P.honour = 22.0;
    Settlement& castle = sg.S.at(seat);
    ASSERT_FALSE(castle.slots.empty());
    castle.slots[0] = Plot{"farm", 3};
    castle.keep = std::max(castle.keep, 2);
    std::string taken;
    for (const auto& sid : sg.settlements_of("free"))
        if (sg.SET.at(sid).region != sg.SET.at(seat).region) taken = sid;
    ASSERT_FALSE(taken.empty());
    sg.S.at(taken).owner = h2;
    sg._dirty(seat);
    sg._dirty(taken);
    sg._invalidate();
    sg.clock += 5.0;
    v.refresh(true);
    for (const auto& msg : v.tick(h1))
        m.apply(msg);
    m.step(1.5);

    EXPECT_DOUBLE_EQ(cg._pf(h2).honour, 22.0);
    EXPECT_EQ(cg.settlements_of(h2), sg.settlements_of(h2));
    EXPECT_EQ(cg.regions_of(h2), sg.regions_of(h2));
    EXPECT_EQ(cg.place_tier(seat), sg.place_tier(seat)) << "his castle looks as it is on the map";
    Var want = Var::object(), got = Var::object();
    for (const auto& row : sg.roll_of_honour(20))
        if (row.human == h2) want = save_value(row);
    for (const auto& row : cg.world.roll)
        if (row.value("human", "") == h2) got = row;
    EXPECT_EQ(got, want) << Var::diff(got, want).dump();
}

} // namespace
} // namespace zz
