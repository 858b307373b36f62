// Armies on the move: sending and its refusals, the march, recall, raids, arrival and a whole
// march from Cornwall to a free village decided by the automatic battle.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

#include "battle/battle_record.h"
#include "core/armies.h"
#include "core/battles.h"
#include "core/orders.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A new game on the small map: the player's castle at cornwall holds 18 levies, 16 spearmen and
// 10 archers; tavistock and launceston are free villages next to it, glamorgan is "severn"'s.
struct Armies_ : ::testing::Test {
    Game g = fixture::small_map_game();
    fixture::Sounds sounds;
    std::vector<std::string> toasts;
    int ready = 0;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.audio = &sounds;
        g.toast.connect([this](const std::string& t, const std::string&) { toasts.push_back(t); });
        g.battle_ready.connect([this](const Var&) { ++ready; });
    }
    Units& gar(const std::string& sid = "cornwall") { return g.S.at(sid).gar; }
    // Runs the army tick until the army is gone or max seconds pass.
    void march_until_gone(const std::string& aid, double max = 5000.0) {
        for (double t = 0; t < max && g.A.contains(aid); t += 1.0)
            g._armies(1.0);
    }
};

struct TempDir {
    fs::path p;
    TempDir() {
        std::random_device rd;
        p = fs::temp_directory_path() / ("zz_war_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(p);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(p, ec);
    }
};

} // namespace

TEST_F(Armies_, SendTakesWhatIsThereAndMarchesStraight) {
    const std::string id =
        g.send_army("player", "cornwall", "tavistock", Units{{"spearman", 50}, {"archer", 4}});
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(id[0], 'a');
    const Army& a = g.A.at(id);
    EXPECT_EQ(a.units, (Units{{"spearman", 16}, {"archer", 4}}));
    EXPECT_EQ(gar().get("spearman"), 0);
    EXPECT_EQ(gar().get("archer"), 6);
    ASSERT_EQ(a.pts.size(), 2u); // an attack takes the straight line
    EXPECT_EQ(a.pts.front(), g.place_pos("cornwall"));
    EXPECT_EQ(a.pts.back(), g.place_pos("tavistock"));
    EXPECT_EQ(a.legs.size(), 1u);
    EXPECT_EQ(a.mode, "attack");
    EXPECT_EQ(a.kind, "army");
    EXPECT_EQ(a.from, "cornwall");
    EXPECT_EQ(sounds.played, std::vector<std::string>{"march"});
    // Saved and loaded, the record keeps every key.
    EXPECT_EQ(to_var(from_var<Army>(to_var(a))), to_var(a));
}

TEST_F(Armies_, BadOrdersAreRefusedAndChangeNothing) {
    const Units before = gar();
    const Var ok{{"spearman", 5}};
    struct Case {
        const char* what;
        std::string fid, src, tgt;
        Var units;
        bool sea;
        std::string mode;
        double workers;
    };
    const Case cases[] = {
        {"foreign source", "player", "launceston", "tavistock", ok, false, "attack", 0},
        {"another lord's order", "severn", "cornwall", "tavistock", ok, false, "attack", 0},
        {"unknown target", "player", "cornwall", "atlantis", ok, false, "attack", 0},
        {"mode home", "player", "cornwall", "tavistock", ok, false, "home", 0},
        {"mode chase", "player", "cornwall", "tavistock", ok, false, "chase", 0},
        {"mode settle", "player", "cornwall", "tintagel", ok, false, "settle", 0},
        {"unknown mode", "player", "cornwall", "tavistock", ok, false, "pillage", 0},
        {"negative count", "player", "cornwall", "tavistock", Var{{"spearman", -5}}, false, "attack", 0},
        {"fractional count", "player", "cornwall", "tavistock", Var{{"spearman", 2.5}}, false, "attack", 0},
        {"huge count", "player", "cornwall", "tavistock", Var{{"spearman", 1e300}}, false, "attack", 0},
        {"not a number", "player", "cornwall", "tavistock", Var{{"spearman", kNaN}}, false, "attack", 0},
        {"count as text", "player", "cornwall", "tavistock", Var{{"spearman", "5"}}, false, "attack", 0},
        {"unknown unit", "player", "cornwall", "tavistock", Var{{"dragon", 5}}, false, "attack", 0},
        {"units not a dictionary", "player", "cornwall", "tavistock", Var::array({5}), false, "attack", 0},
        {"nobody present", "player", "cornwall", "tavistock", Var{{"knight", 5}}, false, "attack", 0},
        {"nothing asked", "player", "cornwall", "tavistock", Var::object(), false, "attack", 0},
        {"negative workers", "player", "cornwall", "tavistock", ok, false, "attack", -1},
        {"fractional workers", "player", "cornwall", "tavistock", ok, false, "attack", 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.send_army(c.fid, c.src, c.tgt, c.units, c.sea, c.mode, c.workers), "") << c.what;
        EXPECT_TRUE(g.A.empty()) << c.what;
        EXPECT_EQ(gar(), before) << c.what;
    }
    EXPECT_TRUE(sounds.played.empty());
}

// The order sends what the routes do not know; the gate (the deed from outside) and the windows
// refuse those ways.
TEST_F(Armies_, TheOrderSendsWhatTheRoutesRefuseAndTheGateDoesNot) {
    // marlborough lies beyond devon, which is not the player's; wight is an island.
    g._change_owner("marlborough", "player", Units{});
    g._change_owner("wight", "player", Units{});
    g.set_rel("player", "severn", "peace");
    const Var ok{{"spearman", 2}};
    struct Case {
        const char* what;
        std::string tgt;
        Var units;
        bool sea;
        std::string mode;
        double workers;
        std::size_t pts; // way points of the army sent
        bool by_ship;
    };
    const Case cases[] = {
        {"an attack too far by land", "wiltshire", ok, false, "attack", 0, 2, false},
        {"an attack by sea with no harbour", "tavistock", ok, true, "attack", 0, 6, true},
        {"a move on a free village", "tavistock", ok, false, "move", 0, 2, false},
        {"a move to an own place across foreign land", "marlborough", ok, false, "move", 0, 3, false},
        {"a move to an own island", "wight", ok, false, "move", 0, 6, true},
        {"a move by sea to an own island", "wight", ok, true, "move", 0, 6, true},
        {"a move on a lord at peace", "glamorgan", ok, false, "move", 0, 6, true},
        {"aid to a lord at peace", "glamorgan", ok, false, "aid", 0, 6, true},
        {"a move on a ruin", "tintagel", ok, false, "move", 0, 2, false},
        {"workers alone to a foreign site", "dartmoor", Var::object(), false, "workers", 5, 2, false},
    };
    for (const Case& c : cases) {
        const Units before = gar();
        // The gate refuses the deed and nothing moves.
        const OrderRun r = run_order(g, "send_army", Var::array({"cornwall", c.tgt, c.units, c.sea, c.mode}));
        EXPECT_TRUE(r.ran) << c.what;
        EXPECT_EQ(r.ret, Var(std::string())) << c.what;
        EXPECT_TRUE(g.A.empty()) << c.what;
        EXPECT_FALSE(g.armies->send_check("player", "cornwall", c.tgt, c.mode, c.sea).empty()) << c.what;
        // The order itself sends them.
        const std::string id = g.send_army("player", "cornwall", c.tgt, c.units, c.sea, c.mode, c.workers);
        ASSERT_FALSE(id.empty()) << c.what;
        const Army& a = g.A.at(id);
        EXPECT_EQ(a.pts.size(), c.pts) << c.what;
        EXPECT_EQ(a.sea, c.by_ship) << c.what;
        EXPECT_EQ(a.legs.size() + 1, a.pts.size()) << c.what;
        EXPECT_EQ(a.workers, int(c.workers)) << c.what;
        EXPECT_EQ(Game::men(a.units), c.units.empty() ? 0 : 2) << c.what;
        g.A.clear();
        gar() = before;
    }
    // What the routes know passes the gate.
    const OrderRun r = run_order(g, "send_army", Var::array({"cornwall", "launceston", ok, false, "attack"}));
    ASSERT_TRUE(r.ret.is_string());
    EXPECT_FALSE(r.ret.get<std::string>().empty());
    EXPECT_EQ(g.A.size(), 1u);
}

TEST_F(Armies_, PathPositionEtaAndAtSea) {
    Army a;
    a.pts = {{0, 0}, {10, 0}, {10, 20}};
    a.legs = {10, 20};
    a.t = 4;
    EXPECT_EQ(g._path_pos(a), (Point{4, 0}));
    EXPECT_FALSE(Game::_advance_path(a, 10)); // 14 s: 4 s into the second leg
    EXPECT_EQ(a.seg, 1);
    EXPECT_DOUBLE_EQ(a.t, 4.0);
    EXPECT_EQ(g._path_pos(a), (Point{10, 4}));
    EXPECT_TRUE(Game::_advance_path(a, 16));
    EXPECT_EQ(a.seg, 2);
    EXPECT_EQ(g._path_pos(a), (Point{10, 20}));
    a.pos = Point{3, 3};
    EXPECT_EQ(g._path_pos(a), (Point{3, 3}));

    // Legs [10, 20], 4 s into the first, at pace 2: 13 s of real time.
    Army b;
    b.owner = "severn";
    b.pts = {{0, 0}, {1, 0}, {2, 0}};
    b.legs = {10, 20};
    b.t = 4;
    g.A.insert_or_assign("a900", b);
    g.pace = 2.0;
    EXPECT_DOUBLE_EQ(g.army_eta("a900"), 13.0);
    EXPECT_EQ(g.army_eta("nobody"), 0.0);

    // A six-point voyage is at sea on its three middle legs; a raid on its first.
    Army v = b;
    v.sea = true;
    v.pts.assign(6, Point{0, 0});
    v.legs.assign(5, 10.0);
    for (int seg = 0; seg < 5; ++seg) {
        v.seg = seg;
        g.A.insert_or_assign("a901", v);
        EXPECT_EQ(g.army_at_sea("a901"), seg >= 1 && seg <= 3) << seg;
    }
    v.kind = "raid";
    v.seg = 0;
    g.A.insert_or_assign("a901", v);
    EXPECT_TRUE(g.army_at_sea("a901"));
}

TEST_F(Armies_, RecalledHalfWayWalksBackAlongItsPath) {
    // Three legs of 10 s; halfway along the second.
    Army a;
    a.id = "a77";
    a.owner = "player";
    a.units = Units{{"spearman", 6}};
    a.pts = {g.place_pos("cornwall"), {1, 1}, {2, 2}, g.place_pos("tavistock")};
    a.legs = {10, 10, 10};
    a.seg = 1;
    a.t = 5;
    a.from = "cornwall";
    a.target = "tavistock";
    g.A.insert_or_assign(a.id, a);
    const Point here = g.army_pos("a77");
    EXPECT_EQ(g.recall_army("a77"), "");
    const Army& back = g.A.at("a77");
    EXPECT_EQ(back.mode, "home");
    EXPECT_EQ(back.target, "cornwall");
    EXPECT_EQ(back.pts.back(), g.place_pos("cornwall"));
    EXPECT_EQ(back.seg, 1);
    EXPECT_DOUBLE_EQ(back.t, 5.0);
    EXPECT_EQ(g.army_pos("a77"), here);
    EXPECT_EQ(g.chronicle().back().text, "Your soldiers bound for Tavistock have been called back.");
    EXPECT_EQ(g.recall_army("a77"), "They are on their way home already.");
    // Home after the 15 s it had marched.
    const int spear = gar().get("spearman");
    g._armies(14.9);
    EXPECT_TRUE(g.A.contains("a77"));
    g._armies(0.2);
    EXPECT_FALSE(g.A.contains("a77"));
    EXPECT_EQ(gar().get("spearman"), spear + 6);

    // Refusals.
    EXPECT_EQ(g.recall_army("nobody"), "They are no longer on the march.");
    a.owner = "severn";
    g.A.insert_or_assign("a78", a);
    EXPECT_EQ(g.recall_army("a78"), "Those are not your soldiers.");
    EXPECT_EQ(g.A.at("a78").mode, "attack");

    // A chasing army cannot turn: its men are sent home afresh from where they stand.
    a.owner = "player";
    a.mode = "chase";
    a.pos = Point{5, 5};
    g.A.insert_or_assign("a79", a);
    EXPECT_EQ(g.recall_army("a79"), "");
    EXPECT_FALSE(g.A.contains("a79"));
    const Army& fresh = g.A.rbegin()->second;
    EXPECT_EQ(fresh.mode, "home");
    EXPECT_EQ(fresh.pts.front(), (Point{5, 5}));
    EXPECT_EQ(fresh.units, a.units);
}

TEST_F(Armies_, RaidsFromTheSeaAndOverland) {
    // Inland: overland from 30 map units away, never by sea.
    const std::string inland = g.spawn_raid("danes", "wiltshire", Units{{"levy", 10}}, true, 100.0);
    const Army& r = g.A.at(inland);
    EXPECT_FALSE(r.sea);
    EXPECT_EQ(r.kind, "raid");
    EXPECT_EQ(r.from, "");
    ASSERT_EQ(r.pts.size(), 2u);
    const Point tgt = g.place_pos("wiltshire");
    EXPECT_NEAR(std::hypot(r.pts[0][0] - tgt[0], r.pts[0][1] - tgt[1]), 30.0, 1e-9);
    EXPECT_NEAR(r.legs[0], 100.0, 1e-9);
    // From the sea at a coastal town of the player: four points, the legs share the time by
    // length, and the player is warned.
    const std::string by_sea = g.spawn_raid("danes", "cornwall", Units{{"levy", 10}}, true, 300.0);
    const Army& s = g.A.at(by_sea);
    EXPECT_TRUE(s.sea);
    ASSERT_EQ(s.pts.size(), 4u);
    const Region& reg = g.MAP.at(g.place_region("cornwall"));
    EXPECT_EQ(s.pts[1], reg.sea_pos);
    EXPECT_EQ(s.pts[2], reg.port_pos);
    double sum = 0.0;
    for (double l : s.legs)
        sum += l;
    EXPECT_NEAR(sum, 300.0, 6.0); // each leg at least 2 s
    EXPECT_NEAR(
        s.legs[0],
        300.0 * 90.0 /
            [&] {
                double t = 0;
                for (std::size_t i = 0; i + 1 < s.pts.size(); ++i)
                    t += std::hypot(s.pts[i + 1][0] - s.pts[i][0], s.pts[i + 1][1] - s.pts[i][1]);
                return t;
            }(),
        1e-6);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"alarm"});
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].rfind("Danish Vikings are coming to raid St Corvellan's Zizuze with 10 men! (", 0),
              0u)
        << toasts[0];
    EXPECT_EQ(g.chronicle().back().text,
              "Danish Vikings are coming to raid St Corvellan's Zizuze with 10 men!");
}

TEST_F(Armies_, ArrivalRules) {
    // Coming home to a town taken meanwhile: on to the nearest own settlement with the loot.
    g.S.at("launceston").owner = "player";
    g._invalidate();
    Army home;
    home.id = "a500";
    home.owner = "player";
    home.units = Units{{"spearman", 3}};
    home.loot = Goods{{0, 40, 0, 0, 0, 0}};
    home.mode = "home";
    home.from = home.target = "st_ives";
    home.pts = {g.place_pos("cornwall"), g.place_pos("st_ives")};
    home.legs = {5};
    g.A.insert_or_assign(home.id, home);
    march_until_gone("a500");
    ASSERT_EQ(g.A.size(), 1u);
    const Army& on = g.A.begin()->second;
    EXPECT_EQ(on.mode, "home");
    EXPECT_EQ(on.loot, home.loot);
    EXPECT_EQ(on.units, home.units);
    EXPECT_EQ(on.target, g._nearest_own_settlement("player", g.place_pos("st_ives")));
    EXPECT_NE(on.target, "st_ives");
    EXPECT_NE(g.chronicle().back().text.find("found it lost. They march on to"), std::string::npos);
    g.A.clear();

    // A move to an ally's town stands guard; to a lord at peace goes home without a fight.
    g.set_rel("player", "severn", "alliance");
    Army mv = home;
    mv.id = "a501";
    mv.mode = "move";
    mv.from = "cornwall";
    mv.target = "glamorgan";
    mv.loot = Goods{};
    g.A.insert_or_assign(mv.id, mv);
    const int men_before = Game::men(g.S.at("glamorgan").gar);
    march_until_gone("a501");
    EXPECT_EQ(g.S.at("glamorgan").allies.at("player"), mv.units);
    EXPECT_EQ(Game::men(g.S.at("glamorgan").gar), men_before);
    EXPECT_NEAR(g.S.at("glamorgan").allies_t, g.clock + 1500.0, 1e-9);
    EXPECT_TRUE(g.A.empty());
    g.S.at("glamorgan").allies.clear();
    g.set_rel("player", "severn", "peace");
    mv.id = "a502";
    g.A.insert_or_assign(mv.id, mv);
    march_until_gone("a502");
    ASSERT_EQ(g.A.size(), 1u);
    EXPECT_EQ(g.A.begin()->second.mode, "home");
    EXPECT_TRUE(g.pending_battles.empty());
    g.A.clear();
    // An attack on a lord at peace goes home too.
    mv.id = "a503";
    mv.mode = "attack";
    g.A.insert_or_assign(mv.id, mv);
    march_until_gone("a503");
    ASSERT_EQ(g.A.size(), 1u);
    EXPECT_EQ(g.A.begin()->second.mode, "home");
    g.A.clear();

    // The defenders are the garrison and every allied soldier there, summed by kind.
    g.S.at("tavistock").gar = Units{{"spearman", 20}};
    g.S.at("tavistock").allies["danes"] = Units{{"spearman", 10}};
    g.S.at("tavistock").allies["french"] = Units{{"archer", 5}};
    Army att = mv;
    att.id = "a504";
    att.target = "tavistock";
    g.A.insert_or_assign(att.id, att);
    march_until_gone("a504");
    ASSERT_EQ(g.pending_battles.size(), 1u); // the player's battle waits
    const BattleRecord b = from_var<BattleRecord>(g.pending_battles[0]);
    EXPECT_EQ(b.dunits, (Units{{"spearman", 30}, {"archer", 5}}));
    EXPECT_EQ(b.player_side, "att");
    EXPECT_EQ(b.id, "a504");
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(sounds.played.back(), "horn");

    // Between two computer lords a battle is resolved at once.
    g.pending_battles = Var::array();
    g.set_rel("severn", "free", "war");
    Army cpu = att;
    cpu.id = "a505";
    cpu.owner = "severn";
    cpu.units = Units{{"knight", 40}};
    cpu.from = "glamorgan";
    cpu.target = "launceston";
    g.S.at("launceston").owner = "free";
    g._invalidate();
    g.A.insert_or_assign(cpu.id, cpu);
    march_until_gone("a505");
    EXPECT_TRUE(g.pending_battles.empty());
    EXPECT_EQ(g.S.at("launceston").owner, "severn");
}

// The whole march: from Cornwall to the free village of Tavistock, saved on the way and loaded,
// decided by the automatic battle the same way in both worlds.
TEST(ArmiesScenario, MarchArriveQueueDecideAndApply) {
    TempDir dir;
    GameSetup setup = fixture::small_map_setup(11);
    setup.user_dir = dir.p;
    Game g(setup);
    ASSERT_EQ(g.new_game(), "");
    g.running = true;
    const std::string id =
        g.send_army("player", "cornwall", "tavistock", Units{{"spearman", 16}, {"archer", 10}});
    ASSERT_FALSE(id.empty());
    const double eta = g.army_eta(id);
    ASSERT_GT(eta, 10.0);
    g.advance(eta / 2);
    ASSERT_TRUE(g.A.contains(id));
    ASSERT_TRUE(g.save_game());
    // The free villages' walk is not saved: both worlds go on from the save as loaded.
    ASSERT_TRUE(g.load_game());

    auto finish = [&](Game& w) {
        for (int i = 0; i < 20000 && w.pending_battles.empty(); ++i)
            w.advance(0.5);
        EXPECT_FALSE(w.A.contains(id));
        EXPECT_EQ(w.pending_battles.size(), 1u);
        const BattleRecord b = from_var<BattleRecord>(w.pending_battles[0]);
        EXPECT_EQ(b.region, "tavistock");
        EXPECT_EQ(b.att, "player");
        EXPECT_EQ(b.def, "free");
        const double clock = w.clock;
        for (int i = 0; i < 100; ++i)
            w.process(0.016); // the world waits for the player's battle
        EXPECT_EQ(w.clock, clock);
        // The computer lords draw from the same generator, and their timers start afresh after a
        // load: the battle's own draws start from one state in both worlds.
        w.rng.seed(11);
        const BattleResult r = w.auto_battle(b);
        Var sm = w.apply_battle(b, r, false);
        EXPECT_TRUE(w.pending_battles.empty());
        sm["clock"] = w.clock;
        sm["owner"] = w.S.at("tavistock").owner;
        return sm;
    };
    const Var ran_on = finish(g);
    Game loaded(setup);
    ASSERT_TRUE(loaded.load_game());
    ASSERT_TRUE(loaded.A.contains(id));
    const Var after_load = finish(loaded);
    EXPECT_EQ(ran_on, after_load);

    for (const char* k : {"region", "att", "def", "att_won", "alost", "dlost", "aleft", "dleft", "plunder",
                          "captured", "razed", "ruined", "honour", "mode", "text", "won"})
        EXPECT_TRUE(ran_on.contains(k)) << k;
    // 26 men against a village of 10 and its militia: the attack carries it, dearly.
    EXPECT_EQ(ran_on["att_won"], true);
    EXPECT_EQ(ran_on["captured"], true);
    EXPECT_EQ(ran_on["owner"], "player");
    EXPECT_EQ(ran_on["dleft"], Var::object());
    EXPECT_EQ(ran_on["won"], true);
    // The same on every machine: the generator and its mapping to reals are our own.
    EXPECT_EQ(ran_on["alost"], 18);
    EXPECT_EQ(ran_on["dlost"], 15);
    EXPECT_EQ(ran_on["aleft"], (Var{{"spearman", 5}, {"archer", 3}}));
}

// A catch-up that finds a waiting battle decides it and puts its soldiers back into the world.
TEST(ArmiesCatchUp, WaitingBattleIsDecidedNotDropped) {
    Game g = fixture::small_map_game(5);
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    g.running = true;
    const std::string id =
        g.send_army("player", "cornwall", "launceston", Units{{"spearman", 16}, {"archer", 10}});
    for (int i = 0; i < 20000 && g.pending_battles.empty(); ++i)
        g.advance(0.5);
    ASSERT_EQ(g.pending_battles.size(), 1u);
    g.run_offline(600.0);
    EXPECT_TRUE(g.pending_battles.empty());
    // Won, the men hold Launceston; lost, their survivors are at home or on the way there.
    int men = Game::men(g.S.at("launceston").owner == "player" ? g.S.at("launceston").gar : Units{});
    for (const auto& [aid, a] : g.A)
        if (a.owner == "player") men += Game::men(a.units);
    men += Game::men(g.S.at("cornwall").gar) - 18; // the levies stayed at home
    EXPECT_GT(men, 0);
    EXPECT_GT(g.clock, 500.0); // and the world ran on
}
