// The lords against the human: war by nature and strength, fair warning, leagues and their sizes,
// betrayals planned behind a false assurance and struck or dropped, the shame of a broken word,
// vassal revolts, pretenders' landings and upstarts restoring fallen houses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"
#include "sim/letters.h"

using namespace zz;

namespace {

// The small map: the player's seat is Bodmin in Cornwall; Devon (Exeter, Plymouth, Tavistock)
// borders it. A test hands Devon's places to the lords it needs.
struct AgainstHuman : ::testing::Test {
    // GoogleTest builds a fresh fixture object for each TEST_F, so clocks, garrisons and relations
    // changed by one test never reach the next.
    Game g{fixture::small_map_setup(7)};
    // Borrowed from g, which owns the AI; it is null until SetUp has run.
    AI* ai = nullptr;
    // Filled by the handler that SetUp connects, which captures this. Toasts shown during new_game
    // come before the connection and are not in it.
    std::vector<std::string> toasts;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        ai = g.ai.get();
        g.toast.connect([this](const std::string& t, const std::string&) { toasts.push_back(t); });
        // Ten minutes past the grace, so the player's youth does not hold a lord back unless a
        // test winds the age down again.
        g.P().age = Game::PLAYER_GRACE + 600.0;
        // The clock stands at 5000 until a test moves it, since no test here calls advance. A time
        // such as clock + 300 can therefore be compared exactly, and clock - 2000 is still
        // positive.
        g.clock = 5000.0;
        // Comparing the two ids visits each pair once and skips a lord paired with itself.
        // Relations with the player are left as new_game made them.
        for (const auto id : Defs::LORD_IDS)
            for (const auto other : Defs::LORD_IDS)
                if (id < other) g.set_rel(std::string(id), std::string(other), "peace");
    }
    // Replaces the whole garrison, whatever stood there before. The record is written directly, so
    // _invalidate has to follow before any strength is read; tests that write gar by hand make the
    // same call.
    void give(const std::string& sid, const std::string& fid, int men) {
        g.S.at(sid).owner = fid;
        g.S.at(sid).gar = Units{{"spearman", men}};
        g._invalidate();
    }
    // Adds a modifier for the gap between the present opinion and v, instead of writing a value:
    // from 10 to -50 it adds -60. A later call measures the gap afresh, so calls may follow one
    // another in a test.
    void opinion(const std::string& fid, double v) { g.add_mod(fid, "test", v - g.opinion(fid), 0.0); }
    // Looks through the whole chronicle for a fragment, wherever it stands. Tests that also care
    // about the order read chronicle().back() instead.
    bool logged(const std::string& part) const {
        return std::any_of(g.chronicle().begin(), g.chronicle().end(),
                           [&](const ChronEntry& e) { return e.text.find(part) != std::string::npos; });
    }
    // Returns a list of its own, so a loop over mine(...) may give places away as it goes without
    // upsetting the iteration.
    std::vector<std::string> mine(const std::string& fid) const { return g.settlements_of(fid); }
    // Counts the letters now lying in offers(); each comparison adds 0 or 1.
    int letters_of(const std::string& fid, const std::string& kind) const {
        int n = 0;
        for (const Var& o : g.offers())
            n += o["from"] == fid && o["type"] == kind;
        return n;
    }
};

} // namespace

// Changes one condition at a time, strength first, then opinion, then age, so that each refusal
// has a single cause. The two opinions, -50 and -61, lie on either side of the pious lord's
// threshold.
TEST_F(AgainstHuman, WarByNatureOpinionAndStrengthAfterTheGrace) {
    // Mercia (pious) holds Devon three times as strong as the player.
    give("devon", "mercia", 150);
    give("plymouth", "mercia", 150);
    g.S.at("cornwall").gar = Units{{"spearman", 60}};
    g._invalidate();
    // Stops the test if the garrisons no longer give the needed lead; otherwise the refusal at -50
    // could come from weakness and prove nothing about opinion.
    ASSERT_GT(g.faction_power("mercia"), 2.5 * g.faction_power("player"));
    opinion("mercia", -50);
    EXPECT_FALSE(ai->_war_and_peace_human("mercia", mine("mercia")));
    EXPECT_EQ(g.get_rel("player", "mercia"), "peace");
    opinion("mercia", -61);
    // Not while the player is young.
    g.P().age = Game::PLAYER_GRACE;
    // An age of exactly PLAYER_GRACE still counts as young; one second more is enough for war.
    EXPECT_FALSE(ai->_war_and_peace_human("mercia", mine("mercia")));
    g.P().age = Game::PLAYER_GRACE + 1.0;
    EXPECT_TRUE(ai->_war_and_peace_human("mercia", mine("mercia")));
    EXPECT_EQ(g.get_rel("player", "mercia"), "war");
    EXPECT_EQ(g.chronicle().back().text,
              Names::in_text(g.F.at("mercia").name, true) + " has declared war on you!");
    EXPECT_EQ(letters_of("mercia", "war"), 1);
    // A lord that does not border the player never moves.
    opinion("regency", -90);
    EXPECT_FALSE(ai->_war_and_peace_human("regency", mine("regency")));
}

TEST_F(AgainstHuman, AnHonourableLordGivesFiveMinutesWarning) {
    give("devon", "ridings", 150);
    ai->declare_war_on_player("ridings");
    // With the clock at 5000 the armies are held until 5300.
    EXPECT_EQ(g.F.at("ridings").warn_t, g.clock + 300.0);
    EXPECT_EQ(g.chronicle().back().text,
              Names::in_text(g.F.at("ridings").name, true) +
                  " has declared war on you - and, as an honourable lord, gives you five "
                  "minutes' fair warning before his armies march.");
    EXPECT_EQ(g.chronicle().back().kind, "war");
    // A second declaration does not shorten a longer wait.
    g.F.at("ridings").warn_t = g.clock + 1000.0;
    ai->declare_war_on_player("ridings");
    // The later of the two times wins: 6000 stands against the 5300 that a fresh declaration would
    // set.
    EXPECT_EQ(g.F.at("ridings").warn_t, g.clock + 1000.0);
    // The war letter needs no answer and lapses after 300 seconds.
    const Var& o = g.offers().back();
    EXPECT_EQ(o["type"], "war");
    EXPECT_EQ(o["exp"].get<double>(), g.clock + 300.0);
}

TEST_F(AgainstHuman, ACunningLordWithNothingToTakeDeclaresNoWar) {
    give("devon", "weald", 200);
    give("plymouth", "weald", 200);
    opinion("weald", -80);
    ai->era_force = 1;
    g.P().rank = 3; // stage above 0.2
    ASSERT_GE(g.stage(), 0.2);
    // Two spearmen next to Devon make a tempting target, so the refusal below comes from the
    // orders already queued and not from a strong defence.
    give("launceston", "player", 2);
    // Every place of the player is spoken for already, so no plan finds a target.
    for (const auto& sid : mine("player"))
        g.F.at("weald").orders.push_back(
            TimedOrder{"go", "devon", sid, "attack", g.clock + 999.0, std::nullopt});
    // The orders fall due at clock + 999 and the clock does not move, so they stay in the queue
    // and keep their targets taken. The refusal must also leave the peace untouched.
    EXPECT_FALSE(ai->_war_and_peace_human("weald", mine("weald")));
    EXPECT_EQ(g.get_rel("player", "weald"), "peace");
    // With a target it declares and marches at once.
    g.F.at("weald").orders.clear();
    // Clearing the queue is the one change since the refusal, which shows that the lack of a
    // target was what held the lord back.
    EXPECT_TRUE(ai->_war_and_peace_human("weald", mine("weald")));
    EXPECT_EQ(g.get_rel("player", "weald"), "war");
    EXPECT_EQ(g.F.at("weald").intel_t, g.clock);
    // Any place of the player will do as the target; the choice is left to the lord's planning.
    EXPECT_TRUE(std::any_of(g.A.begin(), g.A.end(), [&](const auto& e) {
        return e.second.owner == "weald" && g.place_owner(e.second.target) == "player";
    }));
}

TEST_F(AgainstHuman, AtWarALordWearies) {
    give("devon", "anglia", 20);
    g.S.at("cornwall").gar = Units{{"knight", 300}};
    g._invalidate();
    g.set_rel("player", "anglia", "war");
    // A round sum, so that the quarter offered for peace is exactly 250.
    g.F.at("anglia").res = Stock(Goods::from_var(Var{{"gold", 1000}}));
    for (int i = 0; i < 40; ++i)
        ai->_war_and_peace_human("anglia", mine("anglia"));
    // Each of the forty calls at war adds 1.0, and whole numbers this small add up exactly in a
    // double, so no tolerance is needed.
    EXPECT_EQ(g.F.at("anglia").weary, 40.0);
    // A merchant offers peace for a quarter of its gold, and never a second while one is open.
    EXPECT_GT(letters_of("anglia", "peace") + letters_of("anglia", "truce"), 0);
    EXPECT_LE(letters_of("anglia", "peace"), 1);
    for (const Var& o : g.offers())
        if (o["type"] == "peace") {
            EXPECT_EQ(o["amount"], 250);
        }
}

TEST_F(AgainstHuman, LeaguesFormOnlyWhenStrongEnoughAndNoMoreThanFour) {
    // Rank and age together lift the stage to the 0.6 asserted below, without which a failed
    // league would say nothing about strength.
    g.P().rank = 6;
    g.P().age = 21600.0;
    const std::vector<std::pair<std::string, std::string>> lords{{"mercia", "devon"},
                                                                 {"northumbria", "plymouth"},
                                                                 {"marcher", "tavistock"},
                                                                 {"scots", "launceston"},
                                                                 {"orkney", "st_ives"}};
    for (const auto& [fid, sid] : lords) {
        give(sid, fid, 10);
        opinion(fid, -20);
    }
    g.S.at("cornwall").gar = Units{{"spearman", 300}};
    g._invalidate();
    ASSERT_GE(g.stage(), 0.6);
    // Taken once, after the player has lost Launceston and St Ives and gained its 300 spearmen.
    // Its garrisons do not change again, so the figure serves all the calls below.
    const double pl_p = g.faction_power("player");
    // Too weak together: never.
    for (int i = 0; i < 40; ++i)
        ai->_grand_league("mercia", pl_p);
    // Zero means that no league has formed yet. These five garrisons hold 50 spearmen between them
    // against 300, and forty tries make sure it was not just one unlucky roll.
    EXPECT_EQ(g.P().league_t, 0.0);
    // Strong enough: a league of four at most, at war with the player, at peace among themselves.
    for (const auto& [fid, sid] : lords)
        g.S.at(sid).gar = Units{{"spearman", 120}};
    // Two future members start at war with each other, so that the league has a quarrel to settle;
    // the truce checked further down is the result.
    g.set_rel("mercia", "northumbria", "war");
    g._invalidate();
    // Now 600 spearmen face the 300. The loop ends with the first league, because league_t then
    // holds a time and is no longer zero.
    for (int i = 0; i < 40 && g.P().league_t == 0.0; ++i)
        ai->_grand_league("mercia", pl_p);
    ASSERT_EQ(g.P().league_t, g.clock + 3000.0);
    int at_war = 0;
    for (const auto& [fid, sid] : lords)
        at_war += g.get_rel("player", fid) == "war";
    // Five lords qualify in the same way, so the fifth shows the cap at work: Orkney stays at
    // peace.
    EXPECT_EQ(at_war, 4);
    EXPECT_EQ(g.get_rel("player", "orkney"), "peace");
    EXPECT_EQ(g.get_rel("mercia", "northumbria"), "truce");
    // The lord that called the league is named first in the chronicle, and it alone sends the war
    // letter; Northumbria joins without one.
    EXPECT_NE(g.chronicle().back().text.find("A league of lords has risen against your growing power: " +
                                             Names::in_text(g.F.at("mercia").name) + ", "),
              std::string::npos);
    EXPECT_EQ(letters_of("mercia", "war"), 1);
    EXPECT_EQ(letters_of("northumbria", "war"), 0);
    // While league_t lies ahead, no second league forms.
    for (int i = 0; i < 40; ++i)
        ai->_grand_league("orkney", pl_p);
    EXPECT_EQ(g.get_rel("player", "orkney"), "peace");
}

TEST_F(AgainstHuman, ANewWarRalliesTheLeagueAndMakesOldFoesFriends) {
    g.P().rank = 6;
    g.P().age = 21600.0;
    give("devon", "regency", 50);
    give("plymouth", "scots", 50);
    give("tavistock", "tyrone", 50);
    opinion("scots", -30);
    // Tyrone is already fighting both the player and Regency, which makes it the old foe that has
    // to turn friend once Regency attacks the player.
    g.set_rel("player", "tyrone", "war");
    g.set_rel("tyrone", "regency", "war");
    ai->declare_war_on_player("regency");
    EXPECT_EQ(g.get_rel("tyrone", "regency"), "truce");
    EXPECT_TRUE(logged(" have put aside their quarrel to stand against you."));
    // Scots join with chance 0.2 + 0.5 x (stage - 0.55) on each new war.
    bool joined = false;
    // Going back to peace each time makes every declaration a new war with a new roll for the
    // Scots. At stage 0.6 the chance is 0.2 + 0.5 x 0.05 = 0.225, so sixty misses in a row would
    // come about twice in ten million.
    for (int i = 0; i < 60 && !joined; ++i) {
        g.set_rel("player", "regency", "peace");
        ai->declare_war_on_player("regency");
        joined = g.get_rel("player", "scots") == "war";
    }
    EXPECT_TRUE(joined);
    EXPECT_TRUE(logged(Names::in_text(g.F.at("scots").name, true) + " has joined the league against you!"));
}

// Nature and era multiply. Each row is the cunning one scaled by 0.5, 0.25, 0.15, 0.06 or 0: for
// the merchant in era 2, 0.51 x 0.25 = 0.1275. An honourable lord stays at zero in each era.
TEST_F(AgainstHuman, BetrayalChanceByNatureAndEra) {
    struct Row {
        const char* pers;
        double e1, e2, e3;
    };
    for (const Row& r : {Row{"cunning", 0.36, 0.51, 0.66}, Row{"aggressive", 0.18, 0.255, 0.33},
                         Row{"merchant", 0.09, 0.1275, 0.165}, Row{"defensive", 0.054, 0.0765, 0.099},
                         Row{"pious", 0.0216, 0.0306, 0.0396}, Row{"honourable", 0.0, 0.0, 0.0}}) {
        EXPECT_NEAR(AI::betrayal_chance(r.pers, 1), r.e1, 1e-9) << r.pers;
        EXPECT_NEAR(AI::betrayal_chance(r.pers, 2), r.e2, 1e-9) << r.pers;
        EXPECT_NEAR(AI::betrayal_chance(r.pers, 3), r.e3, 1e-9) << r.pers;
    }
}

TEST_F(AgainstHuman, APlotBehindAFalseAssuranceStrikesWhenDue) {
    // Weald (cunning) holds Devon in a truce with the player; Launceston is weakly held.
    give("devon", "weald", 300);
    give("plymouth", "weald", 100);
    give("launceston", "player", 2);
    g.S.at("launceston").pop = 120.0;
    // The truce ends far beyond the latest strike time, so it is broken by the plot and does not
    // simply run out first.
    g.set_rel("player", "weald", "truce", Var{{"until", g.clock + 99999.0}});
    opinion("weald", 0);
    ai->era_force = 1;
    g.P().rank = 3;
    g.F.at("weald").temper = 0.3;
    // Mercia (pious) and Northumbria (aggressive) are Weald's allies.
    g.set_rel("weald", "mercia", "alliance");
    g.set_rel("weald", "northumbria", "alliance");
    // Read before the plot, since the betrayal lowers it and the check near the end needs the old
    // value.
    const double regard = g.F.at("mercia").aop["weald"];
    bool plotted = false;
    // Plotting is a matter of chance, so the call is repeated until one takes; the loop must stop
    // there because a second plot is refused.
    for (int i = 0; i < 40 && !plotted; ++i)
        plotted = ai->_consider_betrayal("weald", "player", mine("weald"));
    ASSERT_TRUE(plotted);
    // A copy, because _plot_due clears the lord's plot while its time and target are still needed
    // below.
    const BetrayalPlot plot = *g.F.at("weald").plot;
    EXPECT_EQ(plot.vs, "player");
    // The strike is set 60 to 140 seconds ahead, between 5060 and 5140 here, so the check at clock
    // 5000 comes too early.
    EXPECT_GE(plot.at, g.clock + 60.0);
    EXPECT_LE(plot.at, g.clock + 140.0);
    // A lord holds one plot at most.
    EXPECT_FALSE(ai->_consider_betrayal("weald", "player", mine("weald")));
    // The false assurance came with it, and its lie is on record.
    EXPECT_EQ(letters_of("weald", "assurance"), 1);
    ASSERT_EQ(g.F.at("weald").lies.size(), 1u);
    EXPECT_EQ(g.F.at("weald").lies[0].k, "assurance");
    // Not before its time.
    EXPECT_FALSE(ai->_plot_due("weald"));
    // The clock is set to the very moment of the plot, which already counts as due.
    g.clock = plot.at;
    EXPECT_TRUE(ai->_plot_due("weald"));
    EXPECT_FALSE(g.F.at("weald").plot);
    EXPECT_EQ(g.get_rel("player", "weald"), "war");
    EXPECT_EQ(g.F.at("weald").broken, 1);
    EXPECT_TRUE(logged(g.F.at("weald").name + " has broken its truce with you and marches on " +
                       g.place_name(plot.t) + "! Every lord in the realm will hear of it."));
    EXPECT_TRUE(std::find(toasts.begin(), toasts.end(),
                          g.F.at("weald").name + " has broken faith with you!") != toasts.end());
    // The attack itself exposes the lie, and the record keeps that as the way it came out.
    EXPECT_EQ(g.F.at("weald").lies[0].how, "deed");
    EXPECT_TRUE(logged(" swore " + std::string(Letters::ASSURED) +
                       " - and has broken faith with you: broke its truce with you and marched on "));
    EXPECT_TRUE(std::any_of(g.A.begin(), g.A.end(), [&](const auto& e) {
        return e.second.owner == "weald" && e.second.target == plot.t;
    }));
    // The shame: a pious ally walks away, an aggressive one stays; the realm thinks worse of Weald.
    EXPECT_EQ(g.get_rel("weald", "mercia"), "peace");
    EXPECT_EQ(g.get_rel("weald", "northumbria"), "alliance");
    EXPECT_TRUE(logged(g.F.at("mercia").name + " will no longer call " + g.F.at("weald").name + " an ally."));
    // Mercia's regard falls by 32 x 0.85 = 27.2 and stops at -100: from 10 it would go to -17.2,
    // from -90 to -100.
    EXPECT_NEAR(g.F.at("mercia").aop["weald"], std::max(regard - 32.0 * 0.85, -100.0), 1e-9);
    EXPECT_TRUE(ai->_stained("weald"));
    // The watch leaves the shown lie alone.
    g.ai->letters->_watch_lies();
    // The lie was counted when the deed exposed it; a watch that took it up again would make this
    // 2.
    EXPECT_EQ(g.F.at("weald").lied, 1);
}

TEST_F(AgainstHuman, APlotWhoseTargetOrSourceChangedHandsIsDropped) {
    give("devon", "weald", 300);
    give("launceston", "player", 2);
    g.set_rel("player", "weald", "alliance");
    ai->era_force = 1;
    g.P().rank = 3;
    for (const std::string lost : {"target", "source"}) {
        // Planted by hand and already a second overdue, so a single call has to settle it. The
        // places are the target, Launceston, and then the source, Devon.
        g.F.at("weald").plot = BetrayalPlot{"player", "launceston", "devon", g.clock - 1.0};
        if (lost == "target")
            give("launceston", "free", 2);
        else
            give("devon", "free", 2);
        // True means the plot was dealt with, not that it struck: here it is dropped and the
        // alliance survives.
        EXPECT_TRUE(ai->_plot_due("weald"));
        EXPECT_FALSE(g.F.at("weald").plot);
        EXPECT_EQ(g.get_rel("player", "weald"), "alliance") << lost;
        // Puts both places back, so the second pass differs from the first only in which one is
        // lost.
        give("launceston", "player", 2);
        give("devon", "weald", 300);
    }
}

TEST_F(AgainstHuman, AVassalThatHatesItsLiegeRebels) {
    give("devon", "moray", 30);
    g.set_rel("player", "moray", "vassal");
    opinion("moray", -20);
    // A hundred calls at -20 show that the vassal is truly loyal at that opinion and not merely
    // lucky. At -40 the revolt is a roll, so the second loop runs until it happens.
    for (int i = 0; i < 100; ++i)
        ai->_vassal_check("moray");
    EXPECT_EQ(g.get_rel("player", "moray"), "vassal");
    opinion("moray", -40);
    for (int i = 0; i < 200 && g.get_rel("player", "moray") == "vassal"; ++i)
        ai->_vassal_check("moray");
    EXPECT_EQ(g.get_rel("player", "moray"), "war");
    EXPECT_EQ(g.chronicle().back().text,
              "Your vassal " + Names::in_text(g.F.at("moray").name) + " has rebelled against you!");
    // A revolt is told in the chronicle alone and sends no war letter, unlike a declaration.
    EXPECT_EQ(letters_of("moray", "war"), 0);
}

// --- pretenders and upstarts --------------------------------------------------------------------------

TEST(Pretender, ArmySizeAtItsClamps) {
    struct Row {
        int men, size, maa, spear, xbow, sgt, kn;
    };
    // The size is held between 120 and 950, and a negative count is treated as none. The parts are
    // 30, 25, 20, 12 and 8 percent, each rounded down: of 142 men, 42.6 gives 42 and 35.5 gives
    // 35.
    for (const Row& r : {Row{4000, 950, 285, 237, 190, 114, 76}, Row{100, 142, 42, 35, 28, 17, 11},
                         Row{0, 120, 36, 30, 24, 14, 9}, Row{-5, 120, 36, 30, 24, 14, 9}}) {
        const int size = AI::pretender_size(r.men);
        EXPECT_EQ(size, r.size) << r.men;
        const Units u = AI::pretender_force(size);
        EXPECT_EQ(u.get("man_at_arms"), r.maa);
        EXPECT_EQ(u.get("spearman"), r.spear);
        EXPECT_EQ(u.get("crossbow"), r.xbow);
        EXPECT_EQ(u.get("sergeant"), r.sgt);
        EXPECT_EQ(u.get("knight"), r.kn);
        // The rams do not grow with the army; the smallest and the largest both bring two.
        EXPECT_EQ(u.get("ram"), 2);
    }
}

TEST(Pretender, NamesOfTheirForms) {
    const auto words = [](const std::string& s) {
        return static_cast<int>(std::count(s.begin(), s.end(), ' ')) + 1;
    };
    std::map<std::string, int> titles;
    for (const auto& n : AI::UPSTART_NAMES()) {
        const std::string title = n.substr(0, n.find(' '));
        ++titles[title];
        EXPECT_EQ(words(n), title == "Prince" || title == "Jarl" || title == "King" ? 2 : 3) << n;
    }
    // Comparing the whole map also catches a title that is not listed, and fixes the number of
    // names at twelve.
    EXPECT_EQ(titles, (std::map<std::string, int>{
                          {"Lord", 4}, {"Lady", 4}, {"Sir", 1}, {"Prince", 1}, {"Jarl", 1}, {"King", 1}}));
    // The order of the branches decides the group: a name with both a title and " of " counts
    // under of. The last branch adds one only for a name of exactly two words.
    int the = 0, of = 0, plain = 0, titled = 0;
    for (const auto& n : AI::PRETENDER_NAMES()) {
        if (n.find(" the ") != std::string::npos)
            ++the;
        else if (n.find(" of ") != std::string::npos)
            ++of;
        else if (n.rfind("Lady ", 0) == 0 || n.rfind("Prince ", 0) == 0)
            ++titled;
        else
            plain += words(n) == 2;
    }
    EXPECT_EQ(std::vector<int>({the, of, plain, titled}), std::vector<int>({3, 2, 1, 2}));
}

TEST_F(AgainstHuman, APretenderLandsAgainstACrownedPlayer) {
    g.P().crowned = true;
    // Due at this very moment, so the call below lands the army at once.
    g.P().pretender_t = g.clock;
    ai->_pretenders(0.0);
    EXPECT_GE(g.P().pretender_t, g.clock + 2400.0);
    EXPECT_LE(g.P().pretender_t, g.clock + 4800.0);
    std::string army;
    // The army's id is not known beforehand, so it is found by its owner.
    for (const auto& [id, a] : g.A)
        if (a.owner == "pretender") army = id;
    ASSERT_FALSE(army.empty());
    EXPECT_EQ(g.place_owner(g.A.at(army).target), "player");
    EXPECT_EQ(g.A.at(army).mode, "attack");
    // Read after the landing and used to check both the faction's name and the chronicle, so the
    // test holds whichever claimant was drawn.
    const std::string ruler = g.F.at("pretender").ruler;
    EXPECT_EQ(g.F.at("pretender").name, "Pretender " + ruler);
    EXPECT_NE(g.chronicle().back().text.find(ruler + " claims the Crown and lands an army near "),
              std::string::npos);
    // Without a coastal English place: no landing, but the timer moves on, three times as far away.
    for (const auto& sid : mine("player"))
        if (g.SET.at(sid).coastal) give(sid, "free", 5);
    const std::size_t armies = g.A.size();
    g.clock = g.P().pretender_t;
    // Offline time is what stretches the delay: the shortest wait becomes 3 x 2400 = 7200 seconds.
    // The flag is cleared again so that the uncrowned case runs as normal play.
    g.offline_mode = true;
    ai->_pretenders(0.0);
    g.offline_mode = false;
    EXPECT_EQ(g.A.size(), armies);
    EXPECT_GE(g.P().pretender_t, g.clock + 3 * 2400.0);
    // Not crowned: nothing.
    g.P().crowned = false;
    // One second past the timer, so a landing would be due. The timer must stay in the past, which
    // shows that an uncrowned player's timer is not even redrawn.
    g.clock = g.P().pretender_t + 1;
    ai->_pretenders(0.0);
    EXPECT_LT(g.P().pretender_t, g.clock);
}

TEST_F(AgainstHuman, AnUpstartRestoresAFallenHouse) {
    // Weald fell 2,000 seconds ago: too soon.
    for (const auto id : Defs::LORD_IDS)
        g.F.at(std::string(id)).alive = id == "regency" || id == "severn";
    Faction& f = g.F.at("weald");
    f.dead_t = g.clock - 2000.0;
    // The old lord leaves lies, talk, debts and grudges behind, so that the checks after the
    // rising can show that the new one inherits none of them.
    f.lied = 2;
    f.lies.push_back(Lie{});
    f.talk.push_back(TalkEntry{"joke:laugh", 1.0, true});
    f.due.push_back(Var::object());
    f.owes = 2;
    f.mods.push_back(Mod{"Betrayed us", -40, 1, 0});
    // The other fallen houses died only now, so after the 500 seconds added below Weald, at 2,500,
    // is the single one past the 2,400 it takes.
    for (const auto id : Defs::LORD_IDS)
        if (id != "weald") g.F.at(std::string(id)).dead_t = g.clock;
    // One work above the level a risen seat is given and one below it, to tell raising apart from
    // overwriting.
    g.S.at("devon").walls = 3;
    g.S.at("devon").keep = 1;
    ai->_upstarts();
    EXPECT_FALSE(g.F.at("weald").alive);
    // After 2,400 seconds it rises at a free main seat and takes the free places of that shire.
    g.clock += 500.0;
    // Copied now, because the rising puts a new name in f.ruler and the chronicle still has to
    // mention the old one.
    const std::string old = f.ruler;
    // The old house's war with the player must not pass to the new lord, who is expected to start
    // at peace.
    g.set_rel("player", "weald", "war");
    ai->_upstarts();
    ASSERT_TRUE(g.F.at("weald").alive);
    const std::string seat = g.F.at("weald").capital;
    ASSERT_EQ(g.S.at(seat).owner, "weald");
    EXPECT_TRUE(g.SET.at(seat).main);
    const auto& names = AI::UPSTART_NAMES();
    EXPECT_NE(std::find(names.begin(), names.end(), g.F.at("weald").ruler), names.end());
    EXPECT_EQ(g.F.at("weald").res.gold(), 400.0);
    EXPECT_TRUE(g.F.at("weald").mods.empty());
    EXPECT_TRUE(g.F.at("weald").lies.empty());
    EXPECT_TRUE(g.F.at("weald").talk.empty());
    EXPECT_EQ(g.F.at("weald").lied, 0);
    EXPECT_TRUE(g.F.at("weald").due.empty());
    EXPECT_EQ(g.F.at("weald").owes, 0);
    EXPECT_EQ(g.get_rel("player", "weald"), "peace");
    EXPECT_GE(g.S.at(seat).walls, 2);
    EXPECT_GE(g.S.at(seat).keep, 2);
    // The seat is not fixed, so this runs only when Devon is chosen. Walls and keep are raised to
    // at least 2 and never lowered: 3 stays 3, and 1 becomes 2.
    if (seat == "devon") {
        EXPECT_EQ(g.S.at("devon").walls, 3);
        EXPECT_EQ(g.S.at("devon").keep, 2);
    }
    // No free place may be left in the seat's region; those in other regions stay free.
    for (const auto& sid : g.settlements_of("free"))
        EXPECT_NE(g.SET.at(sid).region, g.SET.at(seat).region) << sid;
    EXPECT_EQ(g.chronicle().back().text, g.F.at("weald").ruler + " has risen at " + g.place_name(seat) +
                                             " and restored " + g.F.at("weald").name +
                                             "! (the old lord was " + old + ")");
    EXPECT_EQ(g.chronicle().back().kind, "war");
}
