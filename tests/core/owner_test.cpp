// Change of owner, fallen lords, revolts, appeasing rebels and danegeld.
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_record.h"
#include "fixtures/fixture_map.h"
#include "fixtures/recording_sounds.h"

using namespace zz;

namespace {

// A new game on the small map: the player's castle at cornwall; devon (Exeter) is a free main
// seat, tavistock a free village; glamorgan (Cardiff) is the seat of the lord "severn".
struct Owner_ : ::testing::Test {
    Game g = fixture::small_map_game();
    fixture::Sounds sounds;

    void SetUp() override {
        // new_game answers with an error text, and an empty one means it went well. A failed start
        // ends the test here, before its body runs.
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.audio = &sounds;
    }
    // Replaces the whole stock, not just the gold: the other five goods become 0. Later checks can
    // therefore compare exact sums.
    void gold(double v) { g.F.at("player").res = Stock(Goods{{v, 0, 0, 0, 0, 0}}); }
    // An army of fid marching on the target, as a raid of the rules would.
    std::string host(const std::string& fid, const std::string& tgt, const Units& u) {
        // The id handed back is the key of the new army in g.A, which the tests use to look the
        // host up again.
        return g.spawn_raid(fid, tgt, u, false, 200.0, "raid");
    }
};

} // namespace

// A conquest by force: whatever the old owner had queued, set or stored in the town must not pass
// to the new one.
TEST_F(Owner_, ConquestEmptiesQueuesAndSetsThePeople) {
    Settlement& d = g.S.at("devon");
    d.bq.push_back(BuildOrder{});
    d.tq.push_back(TrainOrder{"levy", 3, 1.0, 1.0, 3.0, std::nullopt});
    d.rq.push_back(ResearchOrder{});
    d.rations = 3;
    d.work = 2;
    d.pop = 200.0;
    d.hap = 80.0;
    d.wounded = Units{{"levy", 2}};
    d.heal_p = 3.0;
    // An outpost tied to devon under its old owner. Once the town is taken the tie must be cut, so
    // its home ends up empty.
    g.O.at("dartmoor").owner = "free";
    g.O.at("dartmoor").home = "devon";
    g.clock = 500.0;
    g._change_owner("devon", "player", Units{{"spearman", 7}});
    const Settlement& e = g.S.at("devon");
    EXPECT_EQ(e.owner, "player");
    EXPECT_EQ(e.gar, (Units{{"spearman", 7}}));
    EXPECT_TRUE(e.bq.empty() && e.tq.empty() && e.rq.empty());
    EXPECT_EQ(e.rations, 1);
    EXPECT_EQ(e.work, 1);
    // The hour of conquest is the game clock at the moment of the change, set to 500 above.
    EXPECT_EQ(e.conq, 500.0);
    EXPECT_EQ(e.prev, "free");
    EXPECT_EQ(e.hap, 30.0);
    // A conquest costs 15 percent of the people: 200 * 0.85 = 170.
    EXPECT_DOUBLE_EQ(e.pop, 170.0);
    EXPECT_TRUE(e.wounded.empty());
    EXPECT_EQ(e.heal_p, 0.0);
    // The stores are set to a fixed stock, whatever lay there before.
    EXPECT_EQ(e.res.goods(), (Goods{{0.0, 80.0, 80.0, 30.0, 10.0, 0.0}}));
    EXPECT_EQ(g.O.at("dartmoor").home, "");
    EXPECT_EQ(g.owner_of("devon"), "player");
    EXPECT_TRUE(g._audit_caches().empty());

    // Given away peacefully: happiness at least 60 and kept when higher, no one lost.
    g.S.at("devon").hap = 75.0;
    g._change_owner("devon", "severn", Units{}, true);
    EXPECT_EQ(g.S.at("devon").hap, 75.0);
    EXPECT_DOUBLE_EQ(g.S.at("devon").pop, 170.0);
    // A peaceful gift leaves a time far in the past instead of the clock's 500, so the town does
    // not count as newly conquered.
    EXPECT_EQ(g.S.at("devon").conq, -99999.0);
    // The other side of the floor: 20 is below 60 and is raised to it, while the 75 above was left
    // alone.
    g.S.at("devon").hap = 20.0;
    g._change_owner("devon", "free", Units{}, true);
    EXPECT_EQ(g.S.at("devon").hap, 60.0);
}

TEST_F(Owner_, TheHouseholdMovesToTheMostPopulousPlace) {
    // Both places are given peacefully, then get clearly different populations, 120 against 40, so
    // that the choice of a new seat has one right answer.
    g._change_owner("devon", "player", Units{{"levy", 1}}, true);
    g._change_owner("tavistock", "player", Units{{"levy", 1}}, true);
    g.S.at("devon").pop = 120.0;
    g.S.at("tavistock").pop = 40.0;
    g._change_owner("cornwall", "severn", Units{{"spearman", 10}});
    EXPECT_EQ(g.P().seat, "devon");
    EXPECT_EQ(g.P().seat_region, "devon");
    EXPECT_EQ(g.chronicle().back().text,
              "St Corvellan's Zizuze has fallen! Corvellan moves the household to Exeter.");
    // The line is filed under the place that was lost, not under the new seat.
    EXPECT_EQ(g.chronicle().back().r, "cornwall");
    // With nothing left the seat stays where it was.
    g._change_owner("devon", "severn", Units{});
    // Losing devon has already moved the seat to tavistock, the last place held. Losing that too
    // leaves nowhere to go, which is why tavistock is expected below.
    g._change_owner("tavistock", "severn", Units{});
    EXPECT_EQ(g.P().seat, "tavistock");
}

TEST_F(Owner_, ALordWhoLosesItsLastTownFalls) {
    // Walks a copy of the list, because each change of owner takes a town out of the list being
    // read.
    for (const auto& sid : std::vector<std::string>(g.settlements_of("severn")))
        if (sid != "glamorgan") g._change_owner(sid, "free", Units{}, true);
    ASSERT_EQ(g.settlements_of("severn"), std::vector<std::string>{"glamorgan"});
    g.set_rel("player", "severn", "war");
    // Three letters, of which one must go: the fallen lord's offer that still needs an answer. His
    // plain notice and the offer of another lord stay, hence the size of 2 below.
    g.offers().push_back(Var{{"from", "severn"}, {"needs_answer", true}});
    g.offers().push_back(Var{{"from", "severn"}, {"needs_answer", false}});
    g.offers().push_back(Var{{"from", "march"}, {"needs_answer", true}});
    int offers = 0;
    g.offers_changed.connect([&] { ++offers; });
    const double honour = g.P().honour;
    BattleRecord b;
    b.id = "a77";
    b.region = "glamorgan";
    b.att = "player";
    b.def = "severn";
    b.aunits = Units{{"spearman", 50}};
    // The defenders are the garrison as it stands, so the record agrees with the town it
    // describes.
    b.dunits = g.S.at("glamorgan").gar;
    b.from = "cornwall";
    BattleResult r;
    r.att_won = true;
    r.aleft = Units{{"spearman", 40}};
    const Var sm = g.apply_battle(b, r, false);
    EXPECT_TRUE(sm["captured"].get<bool>());
    EXPECT_FALSE(g.F.at("severn").alive);
    EXPECT_EQ(g.F.at("severn").dead_t, g.clock);
    // Two gains add up: the honour the battle summary reports, and 60 more for bringing down a
    // lord.
    EXPECT_NEAR(g.P().honour, honour + sm["honour"].get<double>() + 60.0, 1e-6);
    // The relation is removed altogether, not set back to peace.
    EXPECT_FALSE(g.rel.contains(Game::rel_key("player", "severn")));
    EXPECT_EQ(g.offers().size(), 2u);
    EXPECT_EQ(offers, 1);
    // Searches the whole chronicle, so the check does not depend on which line of the battle was
    // written last.
    bool news = false;
    for (const auto& e : g.chronicle())
        news = news || (e.kind == "war" && e.text.find("has been destroyed.") != std::string::npos);
    EXPECT_TRUE(news);
}

TEST_F(Owner_, RevoltsRiseByThePeople) {
    struct Case {
        double pop;
        int rebel, levy, spear;
    };
    // At 100 and 400 people the host splits 7 : 2 : 1, as in 49, 14 and 7. It does not grow in
    // step with the town: four times the people bring less than three times the rebels (140
    // against 49). A hamlet of 10 still raises 11.
    for (const Case c : {Case{10, 8, 2, 1}, Case{100, 49, 14, 7}, Case{400, 140, 40, 20}}) {
        // Without this the hosts of earlier cases would remain, and begin() might give one of
        // them.
        g.A.clear();
        g.S.at("cornwall").pop = c.pop;
        g._start_revolt("cornwall");
        ASSERT_EQ(g.A.size(), 1u) << c.pop;
        const Army& a = g.A.begin()->second;
        EXPECT_EQ(a.owner, "rebels");
        EXPECT_EQ(a.mode, "attack");
        EXPECT_EQ(a.target, "cornwall");
        EXPECT_EQ(a.units, (Units{{"rebel", c.rebel}, {"levy", c.levy}, {"spearman", c.spear}}));
        // The arrival time is divided by the game's pace, so multiplying by it gives the same 75
        // at any pace.
        EXPECT_NEAR(g.army_eta(a.id) * g.pace, 75.0, 1e-6);
    }
    EXPECT_EQ(g.chronicle().back().text, "The people of St Corvellan's Zizuze have risen in revolt! Give "
                                         "better rations, lower taxes, build an "
                                         "inn or church - or crush them.");
}

TEST_F(Owner_, AppeasingRebels) {
    const std::string aid = g.spawn_raid("rebels", "cornwall", Units{{"rebel", 60}}, false, 75.0, "attack");
    g.S.at("cornwall").hap = 40.0;
    // Too little for this host, whose price is shown below to be 180. A refusal must leave both
    // gold and army untouched.
    gold(100.0);
    EXPECT_EQ(g.appease_rebels(aid), "Not enough gold.");
    EXPECT_EQ(g.F.at("player").res.gold(), 100.0);
    EXPECT_TRUE(g.A.contains(aid));
    // Refused for what is not a rebel host on the lord's places.
    const std::string danes = host("danes", "cornwall", Units{{"viking", 5}});
    // Real rebels, but marching on glamorgan, which belongs to severn, so the player has no say
    // over them.
    const std::string theirs =
        g.spawn_raid("rebels", "glamorgan", Units{{"rebel", 5}}, false, 75.0, "attack");
    gold(1000.0);
    EXPECT_EQ(g.appease_rebels(danes), "That cannot be done.");
    EXPECT_EQ(g.appease_rebels(theirs), "That cannot be done.");
    EXPECT_EQ(g.appease_rebels("a123456"), "They are gone.");
    EXPECT_EQ(g.F.at("player").res.gold(), 1000.0);

    EXPECT_EQ(g.appease_rebels(aid), "");
    // 1000 - 820 = 180 gold for a host of 60.
    EXPECT_EQ(g.F.at("player").res.gold(), 820.0);
    EXPECT_FALSE(g.A.contains(aid));
    // The pardon also lifts happiness by 25, from 40 to 65.
    EXPECT_EQ(g.S.at("cornwall").hap, 65.0);
    EXPECT_EQ(g.chronicle().back().text,
              "You granted the rebels of St Corvellan's Zizuze bread and pardons. They go home.");
    EXPECT_EQ(sounds.played.back(), "coins");
    // The host was erased, so asking twice gets the answer for an unknown id and cannot charge
    // again.
    EXPECT_EQ(g.appease_rebels(aid), "They are gone.");
}

TEST_F(Owner_, Danegeld) {
    const std::string aid = host("danes", "cornwall", Units{{"viking", 10}});
    const int cost = g.danegeld_cost(aid);
    // Four gold for each point of the host's power, rounded down, and 50 on top.
    EXPECT_EQ(cost, static_cast<int>(std::floor(g.army_power(Units{{"viking", 10}}, "danes") * 4.0)) + 50);
    EXPECT_EQ(g.danegeld_cost("a404"), 0);
    // One gold short of the price, to test the exact limit.
    gold(cost - 1.0);
    EXPECT_EQ(g.pay_danegeld(aid), "Not enough gold.");
    EXPECT_TRUE(g.A.contains(aid));
    // An army of a lord, or one that is not a raid, is not bought off.
    const std::string lords = g.spawn_raid("severn", "cornwall", Units{{"spearman", 5}}, false, 50.0, "raid");
    Army& march = g.A.at(host("danes", "cornwall", Units{{"viking", 3}}));
    // Still Danes on the same road: with just the kind changed, the refusal below can come from
    // nothing else.
    march.kind = "army";
    gold(5000.0);
    EXPECT_EQ(g.pay_danegeld(lords), "That cannot be done.");
    EXPECT_EQ(g.pay_danegeld(march.id), "That cannot be done.");
    EXPECT_EQ(g.F.at("player").res.gold(), 5000.0);

    // Counted before paying, with the two refused armies included, so a drop of exactly one shows
    // that they stayed.
    const std::size_t armies = g.A.size();
    EXPECT_EQ(g.pay_danegeld(aid), "");
    EXPECT_EQ(g.F.at("player").res.gold(), 5000.0 - cost);
    EXPECT_FALSE(g.A.contains(aid));
    // Raiders holding no settlement simply leave the map.
    EXPECT_EQ(g.A.size(), armies - 1);
    EXPECT_EQ(g.chronicle().back().text,
              "You paid " + std::to_string(cost) +
                  " gold to Danish Vikings. They turn away from St Corvellan's Zizuze.");
}
