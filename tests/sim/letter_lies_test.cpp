// Claims, news and secrets, and the lords' lies: the chance of a lie, the kept record, every way a
// lie is found out and what follows, the watch on false assurances, and lies saved with the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"
#include "sim/letters.h"

using namespace zz;

namespace {

// The small map: Regency (defensive) holds London, Severn (honourable) Cardiff; the other lords
// hold nothing but live until their first think.
struct Lies : ::testing::Test {
    Game g{fixture::small_map_setup(7)};
    Letters* L = nullptr;
    std::vector<std::string> toasts;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        L = g.ai->letters.get();
        g.toast.connect([this](const std::string& t, const std::string&) { toasts.push_back(t); });
        for (const auto id : Defs::LORD_IDS)
            g.F.at(std::string(id)).temper = 0.3; // nobody wild unless a test says so
        g.clock = 1000.0;
    }
    // Sets the lord's opinion of the player to about v.
    void opinion(const std::string& fid, double v) { g.add_mod(fid, "test", v - g.opinion(fid), 0.0); }
    const std::string& last_line() const { return g.chronicle().back().text; }
};

} // namespace

// --- the chance of a lie ----------------------------------------------------------------------------

TEST_F(Lies, LieChanceByNatureStandingAndTemper) {
    struct Row {
        const char* lord; // weald cunning, severn honourable, regency defensive
        const char* rel;
        double op;
        bool wild;
        double chance;
    };
    for (const Row& r : {Row{"weald", "alliance", 0, false, 0.12}, Row{"weald", "war", -50, true, 0.672},
                         Row{"severn", "peace", 40, false, 0.006}, Row{"weald", "peace", 0, false, 0.4},
                         Row{"weald", "peace", 40, false, 0.2}, Row{"regency", "peace", -50, false, 0.07},
                         Row{"weald", "vassal", -90, true, 0.144}}) {
        g.set_rel("player", r.lord, r.rel);
        opinion(r.lord, r.op);
        g.F.at(r.lord).temper = r.wild ? 0.9 : 0.3;
        EXPECT_NEAR(L->lie_chance(r.lord), r.chance, 1e-9) << r.lord << " " << r.rel << " " << r.op;
    }
    // With weight 1.5 a chance of 0.672 makes the false assurance certain.
    g.set_rel("player", "weald", "war");
    opinion("weald", -50);
    g.F.at("weald").temper = 0.9;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(L->_lies_now("weald", 1.5));
    EXPECT_EQ(L->lie_chance("nobody"), 0.0);
}

TEST_F(Lies, CountsShownAndTheKeptRecord) {
    for (const auto& [n, text] : std::vector<std::pair<int, std::string>>{{0, ""},
                                                                          {1, "Has lied to you once."},
                                                                          {2, "Has lied to you twice."},
                                                                          {3, "Has lied to you 3 times."}}) {
        g.F.at("weald").lied = n;
        EXPECT_EQ(L->lied_text("weald"), text);
    }
    g.F.at("weald").lied = 0;
    // A ninth lie with none found out drops the oldest, open as it is.
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 9; ++i)
        ids.push_back(L->_lie("weald", "news", "that " + std::to_string(i)).id);
    auto& lies = g.F.at("weald").lies;
    ASSERT_EQ(lies.size(), 8u);
    EXPECT_EQ(lies.front().id, ids[1]);
    EXPECT_EQ(g.F.at("weald").fibs, 9);
    // With one found out, that one goes first.
    L->_expose("weald", ids[5], "rider");
    L->_lie("weald", "news", "that nine");
    EXPECT_EQ(lies.size(), 8u);
    EXPECT_EQ(lies.front().id, ids[1]);
    EXPECT_EQ(L->_lie_by_id("weald", ids[5]), nullptr);
    // Exposing the same lie twice counts it once.
    L->_expose("weald", ids[2], "rider");
    L->_expose("weald", ids[2], "rider");
    EXPECT_EQ(L->lied("weald"), 2);
}

// --- exposure -----------------------------------------------------------------------------------------

TEST_F(Lies, ExposureTellsTheChronicleToastsAndMayBringAConfession) {
    const std::string who = g.F.at("weald").ruler + " of " + L->_name("weald");
    const std::int64_t a = L->_lie("weald", "news", "that the moon is cheese").id;
    L->_expose("weald", a, "told", "severn");
    EXPECT_EQ(last_line(),
              L->_cap(L->_name("severn")) + " has given the lie to " + who +
                  ": you were told that the moon is cheese, and it is not so. That is the first lie "
                  "you have caught from that house.");
    EXPECT_EQ(g.chronicle().back().kind, "bad");
    EXPECT_EQ(toasts.back(), "You have caught " + g.F.at("weald").ruler + " in a lie!");
    const std::int64_t b = L->_lie("weald", "promise", "that gold would come").id;
    L->_expose("weald", b, "time");
    EXPECT_EQ(last_line(),
              who + " has not kept faith: you were promised that gold would come, and nothing has come "
                    "of it. That makes 2 lies from that house.");
    const std::int64_t c = L->_lie("weald", "treasure", "").id;
    L->_expose("weald", c, "scout");
    EXPECT_NE(last_line().find("you were told something that was not so"), std::string::npos);

    // A cunning lord owns up seven times in ten; never after a deed, at war, or once fallen.
    int booked = 0;
    for (int i = 0; i < 200; ++i) {
        g.F.at("weald").due.clear();
        L->_expose("weald", L->_lie("weald", "news", "that x").id, "rider");
        booked += static_cast<int>(g.F.at("weald").due.size());
        if (!g.F.at("weald").due.empty()) {
            const Var& d = g.F.at("weald").due.front();
            ASSERT_EQ(d["do"], "caught");
            ASSERT_EQ(d["that"], "that x");
            ASSERT_GE(d["at"].get<double>(), g.clock + 60.0);
            ASSERT_LE(d["at"].get<double>(), g.clock + 200.0);
        }
    }
    EXPECT_GT(booked, 110);
    EXPECT_LT(booked, 170);
    g.F.at("weald").due.clear();
    L->_expose("weald", L->_lie("weald", "news", "that y").id, "deed");
    g.set_rel("player", "weald", "war");
    L->_expose("weald", L->_lie("weald", "news", "that z").id, "rider");
    g.set_rel("player", "weald", "peace");
    g.F.at("weald").alive = false;
    L->_expose("weald", L->_lie("weald", "news", "that w").id, "rider");
    EXPECT_TRUE(g.F.at("weald").due.empty());
    // A lie of a lord that is no faction is never exposed.
    L->_expose("nobody", 1, "told", "weald");
}

TEST_F(Lies, TheWatchOnAssurancesAndBetrayalsWithoutOne) {
    const std::string who = g.F.at("weald").ruler + " of " + L->_name("weald");
    L->_lie("weald", "assurance", std::string(Letters::ASSURED));
    g.clock = 3000.0;
    g.set_rel("player", "weald", "war");
    // The player declared war at 999 or later: the lie stays open.
    g.clock = 999.0;
    g.add_mod("weald", "Declared war on us", -20, 3);
    g.clock = 3000.0;
    L->_watch_lies();
    EXPECT_EQ(L->lied("weald"), 0);
    // At 998 it was the lord's war.
    for (Mod& m : g.F.at("weald").mods)
        if (m.r == "Declared war on us") m.t = 998.0;
    L->_watch_lies();
    EXPECT_EQ(L->lied("weald"), 1);
    EXPECT_EQ(last_line(),
              who + " lied to you: you were told " + std::string(Letters::ASSURED) +
                  ", and now that house makes war on you. That is the first lie you have caught from "
                  "that house.");
    // From 5,400 seconds after the oath it is no longer watched.
    L->_lie("weald", "assurance", std::string(Letters::ASSURED));
    g.clock += 5400.0;
    L->_watch_lies();
    EXPECT_EQ(L->lied("weald"), 1);

    // A betrayal with no open assurance or promise records and counts a deed.
    g.F.at("regency").lies.clear();
    L->betrayed("regency", "broke its truce with you and marched on Bodmin");
    ASSERT_EQ(g.F.at("regency").lies.size(), 1u);
    EXPECT_EQ(g.F.at("regency").lies[0].k, "deed");
    EXPECT_EQ(g.F.at("regency").lies[0].how, "deed");
    EXPECT_EQ(last_line(),
              g.F.at("regency").ruler + " of " + L->_name("regency") +
                  " has broken faith with you: broke its truce with you and marched on Bodmin. That is "
                  "the first lie you have caught from that house.");
    EXPECT_TRUE(g.F.at("regency").due.empty());
    // With an assurance open, that is the lie the betrayal shows.
    L->_lie("regency", "assurance", std::string(Letters::ASSURED));
    L->betrayed("regency", "broke its alliance with you and marched on Bodmin");
    EXPECT_EQ(g.F.at("regency").lies.back().how, "deed");
    EXPECT_NE(last_line().find(" swore " + std::string(Letters::ASSURED) +
                               " - and has broken faith with you: broke"),
              std::string::npos);
    // While letters are refused the false assurance is not delivered and records nothing.
    g.P().no_letters = true;
    g.F.at("regency").lies.clear();
    EXPECT_TRUE(L->assure("regency")["ignored"].get<bool>());
    EXPECT_TRUE(g.F.at("regency").lies.empty());
    EXPECT_TRUE(L->assure("danes").empty());
}

// --- claims -------------------------------------------------------------------------------------------

TEST_F(Lies, ClaimsHoldByTheirThresholds) {
    g.S.at("plymouth").gar = Units{{"spearman", 50}};
    const auto holds = [&](Var c) { return L->_holds(c); };
    EXPECT_TRUE(holds(Var{{"k", "garrison"}, {"sid", "plymouth"}, {"n", 40}})); // 10 within 17.5
    EXPECT_FALSE(holds(Var{{"k", "garrison"}, {"sid", "plymouth"}, {"n", 30}}));
    EXPECT_TRUE(holds(Var{{"k", "garrison"}, {"sid", "atlantis"}, {"n", 30}}));
    // "low" with n = 2 holds up to 4 towns.
    for (const char* sid : {"plymouth", "tavistock", "devon", "wight"})
        g.S.at(sid).owner = "regency";
    g._invalidate();
    ASSERT_EQ(g.settlements_of("regency").size(), 5u);
    EXPECT_FALSE(holds(Var{{"k", "low"}, {"who", "regency"}, {"n", 2}}));
    g.S.at("wight").owner = "free";
    g._invalidate();
    EXPECT_TRUE(holds(Var{{"k", "low"}, {"who", "regency"}, {"n", 2}}));
    EXPECT_TRUE(holds(Var{{"k", "top"}, {"who", "regency"}, {"n", 3}}));
    EXPECT_FALSE(holds(Var{{"k", "top"}, {"who", "severn"}, {"n", 3}}));
    // A claim about a fallen house holds, and a war with one.
    g.set_rel("regency", "severn", "peace");
    EXPECT_FALSE(holds(Var{{"k", "war"}, {"a", "regency"}, {"b", "severn"}}));
    g.F.at("severn").alive = false;
    EXPECT_TRUE(holds(Var{{"k", "war"}, {"a", "regency"}, {"b", "severn"}}));
    EXPECT_TRUE(holds(Var{{"k", "ill"}, {"who", "severn"}}));
    // Claims of no known kind, or without their fields, always hold and read as nothing.
    EXPECT_TRUE(holds(Var{{"k", "dragons"}}));
    EXPECT_TRUE(holds(Var::array()));
    EXPECT_EQ(L->_say(Var{{"k", "dragons"}}), "The realm is quiet, for once.");
    EXPECT_EQ(L->_that(Var::object()), "something that was not so");
}

TEST_F(Lies, EveryFalseClaimIsFalseWhenMadeAndEveryTrueOneHolds) {
    g.set_rel("regency", "severn", "war");
    opinion("weald", 50);
    opinion("anglia", -40);
    for (int i = 0; i < 20; ++i) {
        for (const Var& c : L->_true_claims("moray")) {
            EXPECT_TRUE(L->_holds(c)) << c.dump();
            EXPECT_EQ(L->_say(c).find_first_of("{}%"), std::string::npos);
        }
        for (const Var& c : L->_false_claims("moray")) {
            EXPECT_FALSE(L->_holds(c)) << c.dump();
            EXPECT_EQ(L->_that(c).rfind("that ", 0), 0u);
        }
    }
    bool war = false;
    for (const Var& c : L->_true_claims("moray"))
        war = war || (c["k"] == "war" && c["a"] == "regency" && c["b"] == "severn");
    EXPECT_TRUE(war);
    // About one house only: nothing about anybody else, and no veins or outlaws.
    for (const Var& c : L->_false_claims("moray", "weald")) {
        EXPECT_TRUE(c.value("who", "") == "weald" || c.value("a", "") == "weald" ||
                    c.value("b", "") == "weald")
            << c.dump();
    }
}

TEST_F(Lies, TheSecretOfFortyMenAndCountsRoundedToFives) {
    g.S.at("london").gar = Units{{"spearman", 40}};
    std::set<std::string> told;
    L->force_lie = 1;
    for (int i = 0; i < 40; ++i) {
        const Var s = L->_secret("weald", "regency");
        ASSERT_TRUE(s["lie"].get<bool>());
        EXPECT_FALSE(L->_holds(s["c"]));
        told.insert(s["fact"].get<std::string>());
    }
    EXPECT_EQ(told, (std::set<std::string>{"London is held by about 20 soldiers.",
                                           "London is held by about 95 soldiers."}));
    L->force_lie = 0;
    int got = 0;
    g.intel_received.connect([&](const std::string& sid) { got += sid == "london"; });
    const Var t = L->_secret("weald", "regency");
    EXPECT_FALSE(t["lie"].get<bool>());
    EXPECT_EQ(t["fact"],
              "London is held by about 40 soldiers. I have had the whole place counted for you, walls "
              "and all.");
    ASSERT_TRUE(g.P().intel.contains("london"));
    EXPECT_EQ(g.P().intel.at("london").gar, g.S.at("london").gar);
    EXPECT_EQ(got, 1);
    for (const auto& [men, said] : std::vector<std::pair<int, int>>{{12, 10}, {13, 15}, {2, 5}}) {
        g.S.at("london").gar = Units{{"spearman", men}};
        EXPECT_NE(L->_secret("weald", "regency")["fact"].get<std::string>().find(
                      "about " + std::to_string(said) + " soldiers"),
                  std::string::npos);
    }
    // Five men: a lying count with f = 0.4 comes out at 5, which holds, so the truth is told.
    g.S.at("london").gar = Units{{"spearman", 5}};
    L->force_lie = 1;
    int truths = 0;
    for (int i = 0; i < 40; ++i)
        truths += !L->_secret("weald", "regency")["lie"].get<bool>();
    EXPECT_GT(truths, 5);
    EXPECT_LT(truths, 35);
    // A house with no town: general news instead.
    EXPECT_TRUE(L->_secret("weald", "moray").contains("fact"));
}

TEST_F(Lies, ScoutsAndRivalsGiveTheLieButNeverToAnAlly) {
    g.S.at("london").gar = Units{{"spearman", 100}};
    const Var low{{"k", "garrison"}, {"sid", "london"}, {"n", 20}};
    const Var near{{"k", "garrison"}, {"sid", "london"}, {"n", 95}};
    const std::int64_t a = L->_lie("weald", "secret", L->_that(low), low).id;
    const std::int64_t b = L->_lie("anglia", "secret", L->_that(low), low).id;
    const std::int64_t c = L->_lie("powys", "secret", L->_that(near), near).id;
    // The contradiction: the first open lie whose claim no longer holds, leaving out allies.
    g.set_rel("moray", "anglia", "alliance");
    const Var contra = L->_contradiction("moray");
    EXPECT_EQ(contra["liar"], "weald");
    EXPECT_EQ(contra["lie"], a);
    // News that carries it exposes the lie as told.
    L->_tell("moray", "news", Var{{"fact", "x"}, {"lie", false}, {"contra", Var::array({"weald", a})}});
    EXPECT_EQ(L->_lie_by_id("weald", a)->how, "told");
    // A scout's report exposes every false count about the town; one within the allowance stays open.
    L->_on_intel("london");
    EXPECT_EQ(L->_lie_by_id("anglia", b)->how, "scout");
    EXPECT_FALSE(L->_lie_by_id("powys", c)->found);
    EXPECT_EQ(L->lied("weald"), 1);
}

TEST_F(Lies, NewsGossipAndAnswersAboutAHouse) {
    // A news letter registers its lie, with the claim, in the lord's record.
    L->force_lie = 1;
    const Var o = L->send("weald", "news", L->_news("weald"), false);
    ASSERT_TRUE(o.contains("lie_id"));
    const Lie* lie = L->_lie_by_id("weald", o["lie_id"].get<std::int64_t>());
    ASSERT_NE(lie, nullptr);
    EXPECT_EQ(lie->k, "news");
    EXPECT_FALSE(L->_holds(lie->c));
    EXPECT_NE(o["text"].get<std::string>().find(o["fact"].get<std::string>()), std::string::npos);
    // Gossip about a house of which nothing is true, told truly, is idle talk without a claim.
    L->force_lie = 0;
    g.F.at("moray").res = Stock(Goods::from_var(Var{{"gold", 900}}));
    opinion("moray", 0);
    for (const auto id : Defs::LORD_IDS)
        if (id != "moray") g.set_rel("moray", std::string(id), "peace");
    for (int i = 0; i < 20; ++i) {
        const Var gsp = L->_gossip("weald", "moray");
        EXPECT_FALSE(gsp.contains("c")) << gsp.dump();
        EXPECT_FALSE(gsp["gossip"].get<std::string>().empty());
    }
    // A lying gossip letter carries its clause and is recorded.
    L->force_lie = 1;
    bool lied = false;
    for (int i = 0; i < 20 && !lied; ++i) {
        const Var gl = L->send("weald", "gossip", Var{{"other", "moray"}});
        lied = gl.contains("lie_id");
        if (lied) {
            EXPECT_EQ(gl["that"].get<std::string>().rfind("that ", 0), 0u);
            EXPECT_EQ(g.F.at("weald").lies.back().k, "gossip");
        }
    }
    EXPECT_TRUE(lied);
    // Asked about its ally, a lord never lies and never gives a lie away.
    g.set_rel("anglia", "weald", "alliance");
    L->_lie("weald", "assurance", std::string(Letters::ASSURED));
    for (int i = 0; i < 20; ++i) {
        const Var ab = L->_about("anglia", "weald");
        EXPECT_FALSE(ab.contains("lie"));
        EXPECT_FALSE(ab.contains("unmask"));
    }
    // Asked about another house it gives away that house's lie that no longer holds.
    L->force_lie = 0;
    g.S.at("london").gar = Units{{"spearman", 100}};
    const Var low{{"k", "garrison"}, {"sid", "london"}, {"n", 20}};
    g.F.at("weald").lies.clear();
    const std::int64_t id = L->_lie("weald", "secret", L->_that(low), low).id;
    const Var ab = L->_about("moray", "weald");
    EXPECT_EQ(ab["unmask"], id);
    EXPECT_NE(ab["about"].get<std::string>().find(L->_that(low)), std::string::npos);
}

TEST_F(Lies, MemoryOfTalk) {
    for (int i = 0; i < 10; ++i) {
        g.clock = 1000.0 + 100.0 * i;
        L->_remember("weald", i % 2 ? "write:flatter:w" : "joke:laugh", i % 2 == 1);
    }
    ASSERT_EQ(L->memory("weald").size(), 8u);
    EXPECT_EQ(L->memory("weald").front().k, "joke:laugh");
    EXPECT_EQ(L->memory("weald").front().t, 1200.0);
    EXPECT_EQ(g.F.at("weald").talk_t, 1900.0);
    EXPECT_EQ(L->_recent("weald", "write:", 200.0), 2); // 1900 and 1700; 1500 is older
    EXPECT_EQ(L->_recent("weald", "joke:", 200.0), 1);
    EXPECT_EQ(L->_recent("weald", "", 10000.0), 8);
    EXPECT_TRUE(L->memory("nobody").empty());
}

TEST_F(Lies, LiesAndMemoryAreSavedAndOddRecordsLoad) {
    const Var c{{"k", "garrison"}, {"sid", "london"}, {"n", 20}};
    const std::int64_t id = L->_lie("weald", "secret", L->_that(c), c).id;
    L->_expose("weald", id, "scout");
    L->_lie("weald", "assurance", std::string(Letters::ASSURED));
    L->_remember("weald", "joke:laugh", true);
    const Var saved = save_value(g.F.at("weald"));
    Faction back = from_var<Faction>(saved);
    EXPECT_EQ(save_value(back), saved);
    ASSERT_EQ(back.lies.size(), 2u);
    EXPECT_EQ(back.lies[0].c, c);
    EXPECT_EQ(back.lied, 1);
    EXPECT_EQ(back.talk.size(), 1u);
    // An old save without the keys loads the defaults; a lie record of unknown kind, a claim of the
    // wrong shape and missing fields load as something the rules can read.
    Var old = saved;
    old.erase("lies");
    old.erase("talk");
    old.erase("lied");
    EXPECT_TRUE(from_var<Faction>(old).lies.empty());
    old["lies"] =
        Var::array({Var{{"id", 77}, {"c", 5}}, Var{{"k", "sonnet"}, {"c", Var{{"k", "dragons"}}}}, 12});
    Faction odd = from_var<Faction>(old);
    ASSERT_EQ(odd.lies.size(), 2u);
    EXPECT_EQ(odd.lies[0].k, "deed");
    EXPECT_TRUE(odd.lies[0].c.empty());
    g.F.at("weald") = odd;
    L->_watch_lies();
    L->_on_intel("london");
    EXPECT_EQ(L->_contradiction("moray"), Var::object());
    L->_expose("weald", 77, "time");
    EXPECT_NE(last_line().find("something that was not so"), std::string::npos);
}
