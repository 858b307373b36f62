// What battles leave at towns, sites and in the field: modes, plunder, burning, capture, the texts
// each reader gets, honour, and a whole capture of a free town followed by its wounded and report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_record.h"
#include "core/defs_units.h"
#include "core/outcomes.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;

namespace {

// A new game on the small map: the player's castle at cornwall; devon (Exeter) is a free walled
// main seat, tavistock a free village; glamorgan (Cardiff) is the seat of the lord "severn".
struct Outcome_ : ::testing::Test {
    Game g = fixture::small_map_game();
    fixture::Sounds sounds;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.audio = &sounds;
    }
    BattleRecord at(const std::string& sid, const std::string& att, const Units& a, const std::string& mode,
                    const std::string& from = "") {
        BattleRecord b;
        b.id = "a999";
        b.region = sid;
        b.att = att;
        b.def = g.place_owner(sid);
        b.aunits = a;
        b.dunits = g.S.count(sid) ? g.S.at(sid).gar : g.O.at(sid).gar;
        b.mode = mode;
        b.from = from;
        return b;
    }
    static BattleResult won(const Units& aleft) {
        BattleResult r;
        r.att_won = true;
        r.aleft = aleft;
        return r;
    }
    static BattleResult lost(const Units& dleft) {
        BattleResult r;
        r.att_won = false;
        r.dleft = dleft;
        return r;
    }
    std::string last_log() const { return g.chronicle().empty() ? "" : g.chronicle().back().text; }
    int homeward_of(const std::string& fid) const {
        int n = 0;
        for (const auto& [id, a] : g.A)
            if (a.owner == fid && a.mode == "home") ++n;
        return n;
    }
};

} // namespace

// A raider's attack on a town: below 30 men always a raid; with more a raid or a capture by a coin
// toss; rebels and the pretender always take it.
TEST_F(Outcome_, RaidersRaidOrTake) {
    int raids = 0, takes = 0;
    for (int i = 0; i < 40; ++i) {
        g.S.at("devon").owner = "free";
        g._invalidate();
        const Var few =
            g.apply_battle(at("devon", "danes", {{"viking", 40}}, "attack"), won({{"levy", 25}}), false);
        EXPECT_EQ(few["mode"], "raid");
        g.S.at("devon").owner = "free";
        g._invalidate();
        const Var many =
            g.apply_battle(at("devon", "danes", {{"viking", 60}}, "attack"), won({{"levy", 40}}), false);
        (many["mode"] == "raid" ? raids : takes) += 1;
    }
    EXPECT_GT(raids, 5);
    EXPECT_GT(takes, 5);
    g.S.at("devon").owner = "free";
    g._invalidate();
    const Var rebels =
        g.apply_battle(at("devon", "rebels", {{"rebel", 20}}, "attack"), won({{"rebel", 5}}), false);
    EXPECT_EQ(rebels["mode"], "attack");
    EXPECT_TRUE(rebels["captured"].get<bool>());
    EXPECT_EQ(g.S.at("devon").owner, "rebels");
    EXPECT_EQ(g.S.at("devon").hap, 50.0);
}

TEST_F(Outcome_, TheSeatOfASmallRealmIsOnlyRaided) {
    ASSERT_EQ(g.P().seat, "cornwall");
    ASSERT_LE(g.settlements_of("player").size(), 2u);
    g.set_rel("player", "severn", "war");
    const Var sm = g.apply_battle(at("cornwall", "severn", {{"spearman", 60}}, "attack", "glamorgan"),
                                  won({{"spearman", 50}}), false);
    EXPECT_EQ(sm["mode"], "raid");
    EXPECT_FALSE(sm["captured"].get<bool>());
    EXPECT_EQ(g.S.at("cornwall").owner, "player");
    EXPECT_TRUE(g.S.at("cornwall").gar.empty());
    EXPECT_EQ(homeward_of("severn"), 1); // the raiders march home to Cardiff
}

TEST_F(Outcome_, BurningAVillageLeavesARuinAndAMainSeatStandsBurned) {
    const Var v = g.apply_battle(at("tavistock", "player", {{"spearman", 20}}, "raze", "cornwall"),
                                 won({{"spearman", 18}}), false);
    EXPECT_TRUE(v["razed"].get<bool>());
    EXPECT_TRUE(v["ruined"].get<bool>());
    EXPECT_TRUE(g.S.at("tavistock").ruin);
    EXPECT_EQ(g.S.at("tavistock").owner, "free");
    EXPECT_EQ(g.P().stats.razed, 1);
    EXPECT_EQ(v["text"], "Your army burned Tavistock to the ground. Only ruins remain.");

    Settlement& d = g.S.at("devon");
    d.walls = 3;
    d.towers = 3;
    d.keep = 1;
    d.pop = 100.0;
    Goods res;
    res.set("wood", 100.0);
    res.set("stone", 50.0);
    d.res = Stock(res);
    const Var m = g.apply_battle(at("devon", "player", {{"spearman", 20}}, "raze", "cornwall"),
                                 won({{"spearman", 18}}), false);
    EXPECT_FALSE(m["ruined"].get<bool>());
    EXPECT_EQ(m["text"], "Your army put Exeter to the torch.");
    const Settlement& e = g.S.at("devon");
    EXPECT_EQ(e.owner, "free");
    EXPECT_EQ(e.walls, 1);
    EXPECT_EQ(e.towers, 1);
    EXPECT_EQ(e.keep, 1);
    EXPECT_DOUBLE_EQ(e.pop, 40.0);
    EXPECT_EQ(e.hap, 10.0);
    EXPECT_DOUBLE_EQ(e.res.get("wood"), 30.0);
    EXPECT_DOUBLE_EQ(e.res.get("stone"), 15.0);
}

TEST_F(Outcome_, HeldTownSplitsItsSurvivorsBetweenGarrisonAndAllies) {
    Settlement& d = g.S.at("devon");
    d.gar = Units{{"spearman", 10}};
    d.allies.clear();
    d.allies["severn"] = Units{{"spearman", 10}};
    BattleRecord b = at("devon", "danes", {{"viking", 30}}, "attack");
    b.dunits = Units{{"spearman", 20}};
    const Var sm = g.apply_battle(b, lost({{"spearman", 5}}), false);
    EXPECT_FALSE(sm["att_won"].get<bool>());
    EXPECT_EQ(g.S.at("devon").gar, (Units{{"spearman", 3}}));
    ASSERT_TRUE(g.S.at("devon").allies.contains("severn"));
    EXPECT_EQ(g.S.at("devon").allies.at("severn"), (Units{{"spearman", 2}}));
    // With no allied survivor the allies go; a kind no ally brought stays in the garrison.
    g.apply_battle(b, lost({{"spearman", 1}, {"archer", 2}}), false);
    EXPECT_TRUE(g.S.at("devon").allies.empty());
    EXPECT_EQ(g.S.at("devon").gar, (Units{{"spearman", 1}, {"archer", 2}}));
}

TEST_F(Outcome_, PlunderOfFreeHumanAndLordsTowns) {
    // Free towns: made up, taken from nobody.
    g.S.at("tavistock").pop = 30.0;
    for (int i = 0; i < 20; ++i) {
        const Goods p = g._plunder("tavistock", 0.35, 0.65);
        EXPECT_EQ(p.gold(), 50.0);
        EXPECT_GE(p.get("food"), 60.0);
        EXPECT_LT(p.get("food"), 140.0);
        EXPECT_GE(p.get("wood"), 40.0);
        EXPECT_LT(p.get("wood"), 100.0);
        EXPECT_EQ(p.get("stone"), 0.0);
    }
    // A human lord: 12% of the gold, at most 400; each local good a share of the stock.
    struct Case {
        double gold, taken;
    };
    for (const Case c : {Case{10000.0, 400.0}, Case{1000.0, 120.0}}) {
        g.F.at("player").res = Stock(Goods{{c.gold, 0, 0, 0, 0, 0}});
        const double wood = g.S.at("cornwall").res.get("wood");
        const Goods p = g._plunder("cornwall", 0.35, 0.65);
        EXPECT_DOUBLE_EQ(p.gold(), c.taken);
        EXPECT_DOUBLE_EQ(g.F.at("player").res.gold(), c.gold - c.taken);
        EXPECT_GE(p.get("wood"), wood * 0.35 - 1.0);
        EXPECT_LE(p.get("wood"), wood * 0.65);
        EXPECT_NEAR(g.S.at("cornwall").res.get("wood"), wood - p.get("wood"), 1e-9);
    }
    // A computer lord pays from its pool, a quarter of the drawn share.
    const double pool = g.F.at("severn").res.gold();
    const Goods p = g._plunder("glamorgan", 0.5, 0.5);
    EXPECT_NEAR(p.gold(), pool * 0.125, 1e-9);
    EXPECT_NEAR(g.F.at("severn").res.gold(), pool - p.gold(), 1e-9);
}

// Every reader's line of a settlement battle.
TEST_F(Outcome_, TownTextsForEachReader) {
    g.F.at("player").res = Stock(Goods{{2000.0, 0, 0, 0, 0, 0}});
    struct Case {
        const char* name;
        std::string sid, att, mode;
        bool att_won;
        std::string text, kind;
    };
    const std::vector<Case> cases{
        {"att lost", "devon", "player", "attack", false, "The assault on Exeter failed.", "bad"},
        {"att raid", "devon", "player", "raid", true, "Your soldiers raided Exeter and carried off ", "good"},
        {"att raze", "devon", "player", "raze", true, "Your army put Exeter to the torch.", "good"},
        {"att took", "devon", "player", "attack", true,
         "Corvellan stormed Exeter and took it from the Free Lords!", "good"},
        {"def held", "cornwall", "severn", "attack", false,
         "The defenders of St Corvellan's Zizuze beat back ", "good"},
        {"def raided", "cornwall", "severn", "attack", true, " raided St Corvellan's Zizuze and stole ",
         "bad"},
        {"neither seized", "tavistock", "rebels", "attack", true, "Rebels seized Tavistock!", "war"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game h = fixture::small_map_game();
        ASSERT_EQ(h.new_game(Var{{"nosave", true}}), "");
        BattleRecord b;
        b.id = "a1";
        b.region = c.sid;
        b.att = c.att;
        b.def = h.place_owner(c.sid);
        b.aunits = Units{{"spearman", 40}};
        b.dunits = h.S.at(c.sid).gar;
        b.mode = c.mode;
        b.from = c.att == "player" ? "cornwall" : "";
        BattleResult r;
        r.att_won = c.att_won;
        r.aleft = Units{{"spearman", 30}};
        if (!c.att_won) r.dleft = Units{{"levy", 3}};
        const Var sm = h.apply_battle(b, r, false);
        // The outcome's line, whatever the wounded added after it.
        const ChronEntry* found = nullptr;
        for (const ChronEntry& e : h.chronicle())
            if (e.text.find(c.text) != std::string::npos) found = &e;
        ASSERT_NE(found, nullptr);
        const ChronEntry& e = *found;
        EXPECT_EQ(e.kind, c.kind);
        if (c.kind == "war")
            EXPECT_EQ(sm["text"], "");
        else
            EXPECT_EQ(sm["text"], e.text);
    }
}

// A house's name takes its article where English needs one, with a capital at the start of a line.
TEST_F(Outcome_, HouseNamesTakeTheirArticleInTheLines) {
    struct Case {
        const char* house;
        const char* start;  // as it opens a line
        const char* within; // inside one
    };
    const Case cases[] = {
        {"Kingdom of Leinster", "The Kingdom of Leinster", "the Kingdom of Leinster"},
        {"The Regency Council", "The Regency Council", "the Regency Council"},
        {"Ostmen of Dublin", "The Ostmen of Dublin", "the Ostmen of Dublin"},
        {"House Bigod", "House Bigod", "House Bigod"},
    };
    const std::string seat = "St Corvellan's Zizuze";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.house);
        Game h = fixture::small_map_game();
        ASSERT_EQ(h.new_game(Var{{"nosave", true}}), "");
        h.F.at("severn").name = c.house;
        const auto fight = [&](bool att_won) {
            BattleRecord b;
            b.id = "a1";
            b.region = "cornwall";
            b.att = "severn";
            b.def = "player";
            b.aunits = Units{{"spearman", 40}};
            b.dunits = h.S.at("cornwall").gar;
            b.mode = "attack";
            BattleResult r;
            r.att_won = att_won;
            r.aleft = Units{{"spearman", 30}};
            if (!att_won) r.dleft = Units{{"levy", 3}};
            return h.apply_battle(b, r, false)["text"].get<std::string>();
        };
        Army a;
        a.id = "a2";
        a.owner = "severn";
        a.target = "cornwall";
        a.mode = "attack";
        a.units = Units{{"spearman", 40}};
        a.legs = {60};
        h.A.insert_or_assign(a.id, a);
        h._alert_incoming(a.id);
        // A house of many marches in the plural, one house in the singular.
        EXPECT_EQ(h.chronicle().back().text,
                  std::string(c.start) +
                      (std::string(c.house) == "Ostmen of Dublin" ? " march on " : " marches on ") + seat +
                      " with 40 men!");
        EXPECT_EQ(fight(false), "The defenders of " + seat + " beat back " + c.within + "!");
        EXPECT_EQ(fight(true).substr(0, std::string(c.start).size() + 8), std::string(c.start) + " raided ");
    }
}

TEST_F(Outcome_, CaptureGoldAndHonourOfTheTaker) {
    g.F.at("player").res = Stock(Goods{{100.0, 0, 0, 0, 0, 0}});
    g.S.at("devon").pop = 100.0;
    const double honour = g.P().honour;
    const double killed = g.army_power(g.S.at("devon").gar, "free");
    const Var sm = g.apply_battle(at("devon", "player", {{"spearman", 40}}, "attack", "cornwall"),
                                  won({{"spearman", 30}}), false);
    EXPECT_TRUE(sm["captured"].get<bool>());
    const double pop = g.S.at("devon").pop;
    EXPECT_DOUBLE_EQ(pop, 85.0);
    EXPECT_DOUBLE_EQ(sm["plunder"]["gold"].get<double>(), 30.0 + 1.5 * pop);
    EXPECT_DOUBLE_EQ(g.F.at("player").res.gold(), 100.0 + 30.0 + 1.5 * pop);
    // Honour: 0.35 of the killed strength + 6, + 15 + 20 for a main seat + 10 per tier step.
    const int tier = GameRules::TIER_IDX(g.S.at("devon").tier);
    EXPECT_NEAR(sm["honour"].get<double>(), killed * 0.35 + 6 + 15 + 20 + 10 * tier, 1e-6);
    EXPECT_GE(g.P().honour, honour + sm["honour"].get<double>() - 1e-6);
    EXPECT_EQ(g.P().stats.conquered, 1);
    EXPECT_EQ(g.P().stats.won, 1);
    EXPECT_TRUE(sm["won"].get<bool>());
}

TEST_F(Outcome_, SiteOutcomes) {
    // The player raids severn's coal pit: 80% of the store, the workers to 60%.
    SiteState& o = g.O.at("rhondda");
    o.owner = "severn";
    o.gar = Units{{"levy", 4}};
    o.workers = 10.0;
    o.store = Goods{{0, 0, 0, 0, 0, 50.0}};
    g._invalidate();
    const Var raid = g.apply_battle(at("rhondda", "player", {{"spearman", 10}}, "raid", "cornwall"),
                                    won({{"spearman", 9}}), false);
    EXPECT_EQ(raid["text"], "Your soldiers raided Rhondda Pits and took 40 coal.");
    EXPECT_DOUBLE_EQ(g.O.at("rhondda").store.get("coal"), 10.0);
    EXPECT_DOUBLE_EQ(g.O.at("rhondda").workers, 6.0);
    EXPECT_TRUE(g.O.at("rhondda").gar.empty());
    ASSERT_EQ(homeward_of("player"), 1);
    for (const auto& [id, a] : g.A)
        if (a.owner == "player") {
            EXPECT_DOUBLE_EQ(a.loot.get("coal"), 40.0);
        }
    // Driven off.
    g.O.at("rhondda").gar = Units{{"levy", 4}};
    const Var held = g.apply_battle(at("rhondda", "player", {{"spearman", 10}}, "attack", "cornwall"),
                                    lost({{"levy", 2}}), false);
    EXPECT_EQ(held["text"], "The guards of Rhondda Pits drove off your soldiers.");
    EXPECT_EQ(g.O.at("rhondda").gar, (Units{{"levy", 2}}));
    EXPECT_EQ(g.chronicle().back().kind, "bad");
    // Seized.
    const Var took = g.apply_battle(at("rhondda", "player", {{"spearman", 10}}, "attack", "cornwall"),
                                    won({{"spearman", 7}}), false);
    EXPECT_TRUE(took["captured"].get<bool>());
    EXPECT_EQ(g.O.at("rhondda").owner, "player");
    EXPECT_EQ(took["text"], "Corvellan seized Rhondda Pits!");
}

TEST_F(Outcome_, FieldBattles) {
    g.set_rel("player", "severn", "war");
    Army caught;
    caught.id = "a500";
    caught.owner = "severn";
    caught.units = Units{{"spearman", 12}};
    caught.pts = {g.place_pos("glamorgan"), g.place_pos("cornwall")};
    caught.legs = {100.0};
    caught.t = 40.0;
    caught.target = "cornwall";
    caught.from = "glamorgan";
    caught.loot = Goods{{30.0, 0, 0, 0, 0, 0}};
    Army inter;
    inter.id = "a501";
    inter.owner = "player";
    inter.units = Units{{"archer", 10}};
    inter.mode = "chase";
    inter.from = inter.target = "cornwall";
    inter.pos = g._path_pos(caught);
    BattleRecord b;
    b.id = inter.id;
    b.field = true;
    b.mode = "field";
    b.pos = *inter.pos;
    b.region = g._nearest_place(*inter.pos);
    b.att = "player";
    b.def = "severn";
    b.aunits = inter.units;
    b.dunits = caught.units;
    b.army = caught;
    b.inter = inter;
    b.from = "cornwall";

    // The caught army wins and marches on from where it was, with its survivors and old id.
    BattleResult keep;
    keep.att_won = false;
    keep.aleft = Units{{"archer", 2}};
    keep.dleft = Units{{"spearman", 9}};
    const Var sm = g.apply_battle(b, keep, false);
    ASSERT_TRUE(g.A.contains("a500"));
    EXPECT_EQ(g.A.at("a500").units, (Units{{"spearman", 9}}));
    EXPECT_DOUBLE_EQ(g.A.at("a500").t, 40.0);
    EXPECT_NE(sm["text"].get<std::string>().find("fought off your interceptors near"), std::string::npos);
    EXPECT_EQ(homeward_of("player"), 1);

    // The interceptors win: the caught army's survivors go home without loot, the interceptors
    // carry it.
    g.A.clear();
    BattleResult rout;
    rout.att_won = true;
    rout.aleft = Units{{"archer", 8}};
    rout.dleft = Units{{"spearman", 3}};
    const Var sm2 = g.apply_battle(b, rout, false);
    EXPECT_NE(sm2["text"].get<std::string>().find("Your soldiers intercepted"), std::string::npos);
    for (const auto& [id, a] : g.A) {
        EXPECT_EQ(a.mode, "home");
        if (a.owner == "player") {
            EXPECT_EQ(a.loot.gold(), 30.0);
        }
        if (a.owner == "severn") {
            EXPECT_TRUE(a.loot.empty());
        }
    }
    // A field battle against fewer than 20 men earns honour and statistics, no letter memory.
    EXPECT_EQ(g.P().stats.won, 1);
    EXPECT_EQ(g.P().stats.lost, 1);
}

TEST_F(Outcome_, AttackingALordMovesTheLordsOpinion) {
    g.set_rel("player", "severn", "war");
    g.apply_battle(at("glamorgan", "player", {{"spearman", 5}}, "attack", "cornwall"),
                   lost(g.S.at("glamorgan").gar), false);
    bool told = false;
    for (const auto& m : g.lv("severn").mods)
        if (m.r == "You attacked our lands") told = m.v == -25.0;
    EXPECT_TRUE(told);
}

// --- wounded of a battle -------------------------------------------------------------------------

TEST_F(Outcome_, WoundedOfTheAttackerAndTheDefender) {
    g.set_rel("player", "severn", "war");
    // A winning capture lays the attacker's wounded, old and new, at the place taken.
    BattleRecord b = at("glamorgan", "player", {{"spearman", 40}}, "attack", "cornwall");
    b.wounded = Units{{"archer", 2}};
    const Var took = g.apply_battle(b, won({{"spearman", 20}}), false);
    ASSERT_TRUE(took["captured"].get<bool>());
    const Units laid = g.wounded("glamorgan");
    EXPECT_EQ(laid.get("archer"), 2);
    EXPECT_GE(laid.get("spearman"), 7); // 0.35 of 20 fallen, rounded at random
    EXPECT_LE(laid.get("spearman"), 7);
    EXPECT_EQ(took["wounded_at"], "glamorgan");
    EXPECT_TRUE(g._carry_w.empty());

    // An attacker wiped out loses the wounded it carried and the new ones; no line is written.
    const std::size_t lines = g.chronicle().size();
    BattleRecord lost_all = at("devon", "player", {{"spearman", 10}}, "attack", "cornwall");
    lost_all.wounded = Units{{"archer", 3}};
    const Var wiped = g.apply_battle(lost_all, lost(g.S.at("devon").gar), false);
    EXPECT_FALSE(wiped.contains("wounded"));
    for (std::size_t i = lines; i < g.chronicle().size(); ++i)
        EXPECT_EQ(g.chronicle()[i].text.find("wounded"), std::string::npos);

    // A beaten assault that leaves survivors: the homeward army carries the wounded.
    const Var beaten =
        g.apply_battle(at("devon", "player", {{"spearman", 40}}, "attack", "cornwall"),
                       BattleResult{false, {{"spearman", 20}}, g.S.at("devon").gar, false, {}}, false);
    ASSERT_TRUE(beaten.contains("wounded"));
    EXPECT_EQ(beaten["wounded_at"], "");
    EXPECT_EQ(beaten["wounded"]["spearman"], 3); // 0.15 of 20 fallen: exactly 3
    bool carried = false;
    for (const auto& [id, a] : g.A)
        if (a.owner == "player" && a.mode == "home" && a.wounded) carried = a.wounded->get("spearman") == 3;
    EXPECT_TRUE(carried);

    // A defender whose town is taken has no wounded; one that holds lays them at home.
    g.S.at("cornwall").gar = Units{{"spearman", 20}};
    const Var held = g.apply_battle(at("cornwall", "severn", {{"spearman", 40}}, "attack", "glamorgan"),
                                    lost({{"spearman", 10}}), false);
    EXPECT_EQ(held["wounded_at"], "cornwall");
    EXPECT_GE(g.wounded("cornwall").get("spearman"), 3);
}

// A whole capture of a free town by the player's army on the march: the town's queues and people,
// the wounded going home and mending, the report and its replay; then a revolt.
TEST_F(Outcome_, ScenarioCaptureWoundedReportRevolt) {
    Settlement& ex = g.S.at("devon");
    ex.gar = Units{{"levy", 6}};
    ex.tq.push_back(TrainOrder{"levy", 3, 1.0, 1.0, 3.0, std::nullopt});
    ex.pop = 100.0;
    // Exeter may be attacked once its villages are taken.
    g._change_owner("plymouth", "player", Units{}, true);
    g._change_owner("tavistock", "player", Units{{"spearman", 120}}, true);
    const std::string aid = g.send_army("player", "tavistock", "devon", Units{{"spearman", 100}});
    ASSERT_FALSE(aid.empty());
    for (int i = 0; i < 3000 && g.pending_battles.empty(); ++i)
        g._armies(1.0);
    ASSERT_EQ(g.pending_battles.size(), 1u);
    const BattleRecord b = from_var<BattleRecord>(g.pending_battles[0]);
    const Var sm = g.apply_battle(b, won({{"spearman", 80}}), false);
    EXPECT_TRUE(g.pending_battles.empty());
    EXPECT_TRUE(sm["captured"].get<bool>());
    const Settlement& e = g.S.at("devon");
    EXPECT_EQ(e.owner, "player");
    EXPECT_TRUE(e.tq.empty());
    EXPECT_EQ(e.gar, (Units{{"spearman", 80}}));
    EXPECT_DOUBLE_EQ(e.pop, 85.0);
    EXPECT_EQ(e.hap, 30.0);
    // The wounded lie in the town taken and mend there.
    const int hurt = g.wounded("devon").total();
    EXPECT_GE(hurt, 6);
    EXPECT_LE(hurt, 8);
    for (int i = 0; i < 2000 && !g.wounded("devon").empty(); ++i)
        g._heal_tick("devon", 1.0);
    EXPECT_TRUE(g.wounded("devon").empty());
    EXPECT_EQ(g.S.at("devon").gar.get("spearman"), 80 + hurt);
    // The report and its replay.
    ASSERT_EQ(g.reports().size(), 1u);
    const Var replay = g.report_battle(g.reports().back());
    for (const char* k : {"region", "att", "def", "sea", "kind", "mode", "field", "aunits", "dunits", "tiers",
                          "id", "replay", "ctx", "side", "att_won", "text", "aleft", "dleft", "tally"})
        EXPECT_TRUE(replay.contains(k)) << k;
    EXPECT_EQ(replay["text"], sm["text"]);

    // The unhappy town revolts; the rebels arrive and fight for it.
    g._start_revolt("devon");
    std::string rebels;
    for (const auto& [id, a] : g.A)
        if (a.owner == "rebels") rebels = id;
    ASSERT_FALSE(rebels.empty());
    for (int i = 0; i < 80 && g.pending_battles.empty(); ++i)
        g._armies(1.0);
    EXPECT_FALSE(g.A.contains(rebels));
    ASSERT_EQ(g.pending_battles.size(), 1u);
    EXPECT_EQ(from_var<BattleRecord>(g.pending_battles[0]).att, "rebels");
}
