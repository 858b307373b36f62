/*
 * Starts single-player games and checks what new_game puts into the world's records: castles,
 * purses, factions, relations, sites and the opening line of the chronicle. The first three tests
 * read one world on the full map, built on first use and shared between them, so a test that
 * changes anything must make a game of its own, as the later ones do on the small map. new_game
 * answers with text: an empty string means the game has begun, anything else is the reason it did
 * not. Options it cannot use do not stop it but give way to defaults.
 */
#include <gtest/gtest.h>

#include "core/defs.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"
#include "sim/wilds.h"

using namespace zz;

namespace {

// One new single-player world on the real map, shared by the tests that only read it.
Game& full_world() {
    // Both statics are initialised once, on the first call and in this order, since the lambda
    // starts a game that must already exist. Later callers get the same world by reference and do
    // not load the map again. The expectations inside the lambda are reported under whichever test
    // happens to call first.
    static Game g(fixture::full_map_setup(11));
    static const bool made = [] {
        EXPECT_TRUE(g.map_ok);
        EXPECT_EQ(
            g.new_game(Var{{"name", "Edith"}, {"female", true}, {"house", "House Wessex"}, {"nosave", true}}),
            "");
        return true;
    }();
    (void)made;
    return g;
}

// Adds up the men, not the kinds of unit: two kinds of the class with 3 and 4 men count as 7. Ids
// without a definition give a null pointer and are passed over.
int count_class(const Units& u, std::string_view cls) {
    int n = 0;
    for (const auto& [k, c] : u)
        if (const auto* d = Defs::unit(k); d && d->cls == cls) n += c;
    return n;
}

} // namespace

TEST(NewGame, FirstCastleAndTreasury) {
    Game& g = full_world();
    ASSERT_TRUE(g.running);
    const Settlement& s = g.S.at("cornwall");
    EXPECT_EQ(s.owner, "player");
    EXPECT_EQ(g.sname("cornwall"), "St Corvellan's Zizuze");
    EXPECT_EQ(s.pop, 44);
    EXPECT_EQ(s.hap, 72);
    EXPECT_EQ(s.gar, (Units{{"levy", 18}, {"spearman", 16}, {"archer", 10}}));
    EXPECT_EQ(s.keep, 1);
    const char* first[] = {"house", "farm", "woodcutter", "barracks", "orchard"};
    // Plots 0 to 4 are filled in this order, which leaves plot 5 as the first free one.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.slots[static_cast<std::size_t>(i)].b, first[i]);
    EXPECT_TRUE(s.slots[5].free());
    // The castle's stores and the first day's tribute (60 food, 95 gold).
    EXPECT_EQ(s.res.get("food"), 320 + 60);
    EXPECT_EQ(s.res.get("coal"), 10);
    // Gold lies in the faction's purse and food in the castle, so the purse shows 450 + 95 = 545
    // gold and no food, while the castle holds 320 + 60 = 380 food.
    EXPECT_EQ(g.F.at("player").res.gold(), 450 + 95);
    EXPECT_EQ(g.F.at("player").res.get("food"), 0);
    EXPECT_EQ(g.P().seat, "cornwall");
    EXPECT_TRUE(g.P().female);
    EXPECT_EQ(g.settlements_of("player"), std::vector<std::string>{"cornwall"});
    ASSERT_FALSE(g.chronicle().empty());
    const std::string& line = g.chronicle().front().text;
    // rfind with position 0 can match at the very start alone, so a result of 0 means that the
    // line begins with this text.
    EXPECT_EQ(
        line.rfind(
            "The old King is dead and the throne of England stands empty. From St Corvellan's Zizuze at ", 0),
        0u);
    EXPECT_NE(line.find(", Edith of House Wessex begins the long road to the Crown."), std::string::npos);
}

TEST(NewGame, LordsOnTheirStartsAndTheFirstWars) {
    Game& g = full_world();
    for (const auto id : Defs::LORD_IDS) {
        const std::string fid(id);
        const Faction& f = g.F.at(fid);
        EXPECT_EQ(f.kind, "lord");
        EXPECT_EQ(f.res.gold(), 500);
        EXPECT_EQ(f.res.get("iron"), 120);
        const Defs::HouseDef* h = Defs::house(id);
        // The first region in a house's start list becomes its capital, so the order of that list
        // matters.
        EXPECT_EQ(f.capital, std::string(h->start.front()));
        EXPECT_EQ(f.power, h->power);
        EXPECT_GE(f.ai_t, 10);
        EXPECT_LT(f.ai_t, 50);
        for (const auto rid : h->start)
            EXPECT_EQ(g.S.at(std::string(rid)).owner, fid) << rid;
        const Settlement& cap = g.S.at(f.capital);
        // The lord seated in London has a stronger castle than the rest, which is checked by
        // itself below.
        if (f.capital != "london") {
            EXPECT_EQ(cap.keep, 3) << fid;
            EXPECT_EQ(cap.towers, 3) << fid;
        }
        // The capital starts at least four fifths full; the tiny margin absorbs rounding in the
        // product.
        EXPECT_GE(cap.pop, 0.8 * g.pop_cap(f.capital) - 1e-9);
        EXPECT_EQ(g.get_rel("player", fid), "peace");
        EXPECT_EQ(f.aop.size(), 22u);
    }
    const Settlement& london = g.S.at("london");
    EXPECT_EQ(london.owner, "regency");
    EXPECT_EQ(london.keep, 4);
    EXPECT_EQ(london.towers, 6);
    EXPECT_EQ(g.get_rel("northumbria", "scots"), "war");
    EXPECT_EQ(g.get_rel("leinster", "dublin"), "war");
    EXPECT_EQ(g.get_rel("scots", "moray"), "peace");
    for (const auto id : Defs::RAIDER_IDS)
        EXPECT_EQ(g.F.at(std::string(id)).kind, "raider");
    EXPECT_EQ(g.F.at("free").pers, "defensive");
}

TEST(NewGame, RuinsSitesAndOutlawWoods) {
    Game& g = full_world();
    int spots = 0;
    for (const auto& sid : g.settlement_ids) {
        if (!g.SET.at(sid).spot) continue;
        ++spots;
        const Settlement& s = g.S.at(sid);
        EXPECT_TRUE(s.ruin);
        EXPECT_TRUE(s.was_spot);
        EXPECT_GE(s.found_t, 1800);
        EXPECT_LE(s.found_t, 10800);
        EXPECT_TRUE(s.gar.empty());
    }
    // Without this count the loop above would also pass on a map that has no such spots.
    EXPECT_GT(spots, 0);
    for (const auto& oid : g.site_ids) {
        if (g.wilds->is_camp(oid)) continue; // the wilds' camps are outlaws' too
        const SiteState& o = g.O.at(oid);
        // The shire where the player starts is kept free of outlaws.
        if (g.SITES.at(oid).region == "cornwall") {
            EXPECT_NE(o.owner, "outlaws") << oid;
        }
        if (o.owner == "outlaws") {
            EXPECT_EQ(g.SITES.at(oid).kind, "lumber");
            EXPECT_GE(o.gar.get("brigand"), 8);
            EXPECT_LE(o.gar.get("outlaw_archer"), 9);
        }
    }
    // Every lord holds the sites of its start regions, worked from its seat.
    for (const auto& oid : g.MAP.at("london").sites) {
        EXPECT_EQ(g.O.at(oid).owner, "regency");
        EXPECT_EQ(g.O.at(oid).home, "london");
        EXPECT_EQ(g.O.at(oid).lvl, 1);
    }
}

TEST(NewGame, GarrisonsAndPlots) {
    Game g = fixture::small_map_game();
    // Of ten men two are of class rng and one is a stronger fighter with power above 2, which
    // leaves seven ordinary ones.
    const Units ten = g._make_garrison("english", 10, 0);
    EXPECT_EQ(ten.total(), 10);
    EXPECT_EQ(count_class(ten, "rng"), 2);
    int elite = 0;
    for (const auto& [k, n] : ten)
        if (const auto* d = Defs::unit(k); d->cls != "rng" && d->power > 2) elite += n;
    EXPECT_EQ(elite, 1);
    // A size that is not a number gives an empty garrison instead of reaching the arithmetic of
    // the shares.
    EXPECT_TRUE(g._make_garrison("english", std::nan(""), 1).empty());
    EXPECT_EQ(g._make_garrison("klingon", 20, 0).total(), 20); // unknown cultures muster as English

    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    // An inland village skips the harbour: the next building takes its plot.
    g._set_slots("launceston", {{"harbour", 1}, {"farm", 2}});
    EXPECT_EQ(g.S.at("launceston").slots[0], (Plot{"farm", 2}));
    g._set_slots("st_ives", {{"harbour", 1}, {"farm", 2}});
    EXPECT_EQ(g.S.at("st_ives").slots[0], (Plot{"harbour", 1}));
    EXPECT_EQ(Game::slot_count_for("capital", 4), 24);
}

TEST(NewGame, BadOptionsFallBackToTheDefaults) {
    Game g = fixture::small_map_game();
    // Options on the left, the name, house and seat that must come out on the right. Names are
    // trimmed first and then cut to 24 letters: "Aethelflaed the Lady of " is exactly 24 with its
    // last space, which stays because the trimming came before the cut. Letters are counted, not
    // bytes, so the accented name survives whole.
    const struct {
        Var opts;
        std::string name, house, seat;
    } cases[] = {
        {Var{{"start", "atlantis"}}, "Corvellan", "House of St Corvellan", "cornwall"},
        {Var{{"start", "launceston"}}, "Corvellan", "House of St Corvellan", "cornwall"}, // not a main seat
        // Main seats that are not starting shires: London stays the regency's, Wiltshire free.
        {Var{{"start", "london"}}, "Corvellan", "House of St Corvellan", "cornwall"},
        {Var{{"start", "wiltshire"}}, "Corvellan", "House of St Corvellan", "cornwall"},
        {Var{{"start", "devon"}, {"name", "   "}, {"house", ""}}, "Corvellan", "House of St Corvellan",
         "devon"},
        {Var{{"name", "  Aethelflaed the Lady of the Mercians  "}}, "Aethelflaed the Lady of ",
         "House of St Corvellan", "cornwall"},
        {Var{{"name", 5}, {"house", Var::array()}, {"arms", Var::array({"#b3121f"})}}, "Corvellan",
         "House of St Corvellan", "cornwall"},
        {Var{{"name", "Ælfgifu ßøñ"}}, "Ælfgifu ßøñ", "House of St Corvellan", "cornwall"},
        {Var("not a dictionary"), "Corvellan", "House of St Corvellan", "cornwall"},
    };
    for (const auto& c : cases) {
        Var o = c.opts;
        // A key can be set on an object but not on a string, so the row that is no dictionary goes
        // in as it stands.
        if (o.is_object()) o["nosave"] = true;
        // The same game is started again for each row, so a name or seat left over from the row
        // before would show up here.
        ASSERT_EQ(g.new_game(o), "");
        EXPECT_EQ(g.P().name, c.name);
        EXPECT_EQ(g.P().house, c.house);
        EXPECT_EQ(g.P().seat, c.seat);
        EXPECT_EQ(g.S.at(c.seat).owner, "player");
        EXPECT_EQ(g.P().arms[1], "plain");
        EXPECT_NE(g.S.at("london").owner, "player");
    }
    // The next two lists each differ from this one in a single entry: colours must match in letter
    // case, and the beast must be one of those offered.
    EXPECT_TRUE(Game::valid_arms(Var::array({"#b3121f", "quarterly", "#1e3f8c", "lion", "#e5b00e"})));
    EXPECT_FALSE(Game::valid_arms(Var::array({"#B3121F", "quarterly", "#1e3f8c", "lion", "#e5b00e"})));
    EXPECT_FALSE(Game::valid_arms(Var::array({"#b3121f", "quarterly", "#1e3f8c", "harp", "#e5b00e"})));

    Game no_map(GameSetup{.seed = 1});
    EXPECT_EQ(no_map.new_game(), "The map could not be read.");
    EXPECT_FALSE(no_map.running);
}

TEST(NewGame, SecondGameKeepsTheRunningTimers) {
    Game g = fixture::small_map_game();
    ASSERT_EQ(g.new_game(Var{{"nosave", true}, {"pace", 2}}), "");
    EXPECT_EQ(g.pace, 2.0);
    // Moves the event timer to 100 so that the second new_game has a running value to keep.
    g.advance(200.0);
    EXPECT_NEAR(g._event_t, 100.0, 1e-9);
    ASSERT_EQ(g.new_game(Var{{"nosave", true}, {"pace", 3}}), "");
    // The pace falls back to 1, not to the 2 of the game before.
    EXPECT_EQ(g.pace, 1.0); // not one of the paces
    EXPECT_EQ(g.clock, 0.0);
    EXPECT_NEAR(g._event_t, 100.0, 1e-9);
}
