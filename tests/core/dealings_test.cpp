// Dealings between human lords: attack permission, war with notice and peace, alliances and soldiers
// standing guard, the mail, and phrase-book messages, on a small online world of three lords.
#include <gtest/gtest.h>

#include <functional>

#include "core/clock.h"
#include "core/dealings.h"
#include "core/game.h"
#include "core/orders.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

// An online world made by hand on the small map: Alys (h1) holds Cornwall and Plymouth, Bryn (h2)
// Exeter and Tavistock, Cadan (h3) Salisbury and Marlborough; every place holds 40 spearmen.
struct Lords : ::testing::Test {
    // Stands before the game, which is given its address, and so outlives it. Time moves only
    // where a test adds to it or to g.clock.
    FixedClock clock{1.7e9};
    Game g{[this] {
        GameSetup s = fixture::small_map_setup();
        s.clock = &clock;
        return s;
    }()};

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        // The world starts as an ordinary game and is turned into an online one by hand: the flag
        // is set and both lists are emptied before the three lords are entered.
        g.multi = true;
        g.humans.clear();
        g.online.clear();
        lord("h1", "Alys", "Trevanion", {"cornwall", "plymouth"});
        lord("h2", "Bryn", "Courtenay", {"devon", "tavistock"});
        lord("h3", "Cadan", "Hungerford", {"wiltshire", "marlborough"});
        // The owners were written straight into the settlements without _change_owner, so
        // _invalidate has to follow before any rule is asked.
        g._invalidate();
        // Calls that name no acting lord, such as declare_war_on, act for the lord in view. Tests
        // therefore start as Alys and switch with see_as.
        g._reset_perspective("h1");
    }
    void lord(const std::string& h, const std::string& name, const std::string& house,
              const std::vector<std::string>& places) {
        // The id must be new: a second call with the same one would replace the lordship and list
        // the id twice in humans.
        g.PX[h] = std::make_unique<Lordship>();
        Profile& p = g.PX[h]->P;
        p.name = name;
        p.house = house;
        // The first place becomes the seat, the only place a shield covers. Without places the
        // lord is landless, which is enough for filling lists of allies and of blocked lords.
        p.seat = places.empty() ? "" : places.front();
        g.humans.push_back(h);
        g.F[h].kind = "player";
        g.F[h].name = name;
        for (const auto& sid : places) {
            // An unknown id throws here and stops the test at once. Ruin, garrison and guards are
            // all reset, so the 40 spearmen the tests count on hold whatever the fixture map had
            // there.
            Settlement& s = g.S.at(sid);
            s.owner = h;
            s.ruin = false;
            s.gar = Units{{"spearman", 40}};
            s.allies.clear();
        }
    }
    Profile& pf(const std::string& h) { return g.PX.at(h)->P; }
    // Gives the newest line only, or an empty text when there is none; where one event writes two
    // lines, the earlier has to be read from the chronicle itself.
    std::string last_log(const std::string& h) {
        const auto& c = g.PX.at(h)->chronicle;
        return c.empty() ? "" : c.back().text;
    }
    std::int64_t last_mail(const std::string& h, const std::string& k) {
        // Searched from the newest letter back, because a box may hold several of one kind and the
        // tests want the latest. The result is -1 when there is none.
        for (auto it = pf(h).hmail.rbegin(); it != pf(h).hmail.rend(); ++it)
            if (it->k == k) return it->id;
        return -1;
    }
    // The once-a-second check's turn of notices whose time has come into war.
    void begin_due_wars() {
        // A notice whose begin equals the clock is already due. If the pair is no longer under
        // notice, because peace was made meanwhile, no war starts. The pair must still have an
        // entry in rel, or at() throws.
        for (const auto& n : g.world.notices)
            if (n.begin <= g.clock && g.rel.at(Game::rel_key(n.by, n.on)).s == "notice")
                g.set_rel(n.by, n.on, "war");
        // Due notices are removed after the loop, by the same condition, because erasing inside it
        // would upset the iteration. This also clears those that brought no war.
        std::erase_if(g.world.notices, [&](const WarNotice& n) { return n.begin <= g.clock; });
    }
    void march_until_gone(const std::string& aid, double max = 20000.0) {
        // Steps one second at a time and moves only the armies, so the rest of the game does not
        // act in between. An army that never arrives ends the loop after max seconds, and the
        // expectations that follow then fail instead of the test hanging.
        for (double t = 0; t < max && g.A.contains(aid); t += 1.0) {
            g.clock += 1.0;
            g._armies(1.0);
        }
    }
    std::string home_army_of(const std::string& h) {
        // Returns the first match, so the answer is clear only while the lord has a single army on
        // its way home.
        for (const auto& [id, a] : g.A)
            if (a.owner == h && a.mode == "home") return id;
        return "";
    }
    // Everything the dealings may change, to show a refusal changed nothing.
    Var snapshot() {
        // Built as a value, so later changes to the game do not reach it. Of g.A only the size is
        // kept: an army added or removed would show, one changed in place would not.
        Var v = Var::object();
        for (const auto& [h, l] : g.PX)
            v["P"][h] = to_var(l->P);
        for (const auto& [k, r] : g.rel)
            v["rel"][k] = to_var(r);
        for (const auto& [sid, s] : g.S)
            v["S"][sid] = to_var(s);
        v["A"] = g.A.size();
        v["w"] = to_var(g.world);
        return v;
    }
};

// The form in which the game's texts name a lord: the name, then the house.
const std::string BRYN = "Bryn of Courtenay", ALYS = "Alys of Trevanion", CADAN = "Cadan of Hungerford";

} // namespace

// The whole road: war declared, its notice run out, an attack, peace made and holding; an alliance,
// guards sent who stand in a defence and go home when the alliance ends; messages and blocking.
TEST_F(Lords, ThreeLordsWarPeaceAllianceAidAndMessages) {
    // Ten of the 40 spearmen at Cornwall, used for one attempt under notice, one at war and one in
    // the peace afterwards.
    const Var spears{{"spearman", 10}};
    // War declared: the pair stands under notice and Bryn is told by letter and chronicle.
    ASSERT_EQ(g.declare_war_on("h2"), "");
    EXPECT_EQ(g.get_rel("h1", "h2"), "notice");
    ASSERT_EQ(g.world.notices.size(), 1u);
    EXPECT_EQ(pf("h2").hmail.back().k, "war");
    // The letter carries the moment the war begins: 43200 seconds is the 12h 00m of the chronicle
    // lines.
    EXPECT_EQ(*pf("h2").hmail.back().at, g.clock + 43200.0);
    EXPECT_EQ(last_log("h2"),
              ALYS + " has declared war on you! The war begins in 12h 00m: look to your walls.");
    EXPECT_EQ(last_log("h1"), "You have declared war on " + BRYN + ". The war begins in 12h 00m.");
    EXPECT_EQ(g.can_attack("tavistock"), "The war with " + BRYN + " begins in 12h 00m.");
    // A refused march gives back an empty id instead of an army's, and the garrison must still
    // count its 40 men.
    EXPECT_EQ(g.send_army("h1", "cornwall", "tavistock", spears), "");
    EXPECT_EQ(g.S.at("cornwall").gar.get("spearman"), 40);

    // The notice runs out; until the check turns it into war the notice still reads 0s.
    g.clock += 43200.0;
    EXPECT_EQ(g.can_attack("tavistock"), "The war with " + BRYN + " begins in 0s.");
    begin_due_wars();
    EXPECT_EQ(g.can_attack("tavistock"), "");
    const std::string aid = g.send_army("h1", "cornwall", "tavistock", spears);
    ASSERT_FALSE(aid.empty());
    // Counted before the march, so that exactly one new report proves the battle.
    const std::size_t reports = pf("h1").reports.size();
    march_until_gone(aid);
    EXPECT_EQ(pf("h1").reports.size(), reports + 1); // a battle was fought

    // Bryn offers peace; Alys alone can answer it; accepted, the peace holds for a day.
    g.see_as("h2");
    ASSERT_EQ(g.offer_peace_to("h1"), "");
    // Letter ids are whole numbers, but the answering calls take a double, hence the casts
    // wherever one is passed on.
    const std::int64_t offer = last_mail("h1", "peace_offer");
    EXPECT_TRUE(g.human_rel("h1")["offer"].get<bool>());
    // The letter lies in Alys's box. Bryn, though he made the offer, has no letter with that id to
    // answer.
    EXPECT_EQ(g.answer_peace(static_cast<double>(offer), true), "There is no such letter.");
    g.see_as("h1");
    ASSERT_EQ(g.answer_peace(static_cast<double>(offer), true), "");
    EXPECT_EQ(g.get_rel("h1", "h2"), "peace");
    EXPECT_EQ(last_log("h2"), ALYS + " has accepted your offer: there is peace between you.");
    EXPECT_EQ(pf("h2").hmail.back().k, "peace_made");
    g.clock += 3600.0;
    // Peace holds for 24 hours from its making; with 3600 seconds gone, 23h 00m are left.
    // war_check names this hold, while can_attack below only says that war must be declared first.
    EXPECT_EQ(g.war_check("h2"), "The peace you made with " + BRYN + " holds for another 23h 00m.");
    EXPECT_EQ(g.can_attack("tavistock"),
              "You are at peace with " + BRYN +
                  ". Declare war first: the war begins 12h 00m after it is declared.");
    EXPECT_EQ(g.send_army("h1", "cornwall", "tavistock", spears), "");

    // Bryn and Cadan ally; Cadan's men stand guard at Exeter.
    g.see_as("h2");
    ASSERT_EQ(g.offer_alliance_to("h3"), "");
    g.see_as("h3");
    ASSERT_EQ(g.answer_alliance(static_cast<double>(last_mail("h3", "ally_offer")), true), "");
    // The bond shows from both sides: Cadan sees Bryn among his allies, and Bryn's list has Cadan.
    EXPECT_EQ(g.allies_of_me(), std::vector<std::string>{"h2"});
    EXPECT_EQ(g._allies_of("h2"), std::vector<std::string>{"h3"});
    // The last argument makes these men guards; without it the same call from Cornwall was an
    // attack.
    const std::string guards = g.send_army("h3", "wiltshire", "devon", Var{{"spearman", 30}}, false, "aid");
    ASSERT_FALSE(guards.empty());
    march_until_gone(guards);
    // Guards are kept apart from the garrison, under their sender's id. The sender has a record of
    // his own in aid_out, and the two must agree after every change.
    ASSERT_EQ(g.S.at("devon").allies.at("h3").get("spearman"), 30);
    ASSERT_TRUE(pf("h3").aid_out.contains("devon"));
    EXPECT_EQ(pf("h3").aid_out.at("devon").home, "wiltshire");
    EXPECT_EQ(g.aid_men("devon"), 30);

    // Danes fall on Exeter: Cadan hears of it at once and his men fight in its defence.
    g.see_as("");
    // Six levies meet 40 spearmen and 30 guards, so the place is expected to hold and some of the
    // guards to live.
    const std::string raid = g.spawn_raid("danes", "devon", Units{{"levy", 6}}, false, 40.0, "attack");
    // This refers into Cadan's box, so it is read in full before the march goes on and further
    // letters may come.
    const HumanMail& warn = pf("h3").hmail.back();
    EXPECT_EQ(warn.k, "ally_attacked");
    EXPECT_EQ(warn.from, "h2");
    // The letter comes from the ally under attack, while by names the attacker. These fields are
    // optional values, filled in for this kind of letter.
    EXPECT_EQ(*warn.by, "danes");
    EXPECT_EQ(*warn.men, 6);
    EXPECT_EQ(*warn.army, raid);
    EXPECT_NEAR(*warn.at, g.clock + 40.0, 1e-9);
    // The Danish Vikings are many: they march.
    EXPECT_EQ(last_log("h3"), "Your ally " + BRYN + " is under attack! " + g.who("danes") + " march on " +
                                  g.place_name("devon") + " with 6 men.");
    march_until_gone(raid);
    ASSERT_EQ(g.S.at("devon").owner, "h2");
    // Taken from the outcome instead of being written as a number, because losses are decided in
    // the battle; the texts and sums below are built on it.
    const int stood = g.S.at("devon").allies.at("h3").total();
    EXPECT_GT(stood, 0);
    EXPECT_LE(stood, 30);
    EXPECT_EQ(last_log("h3"), "Your soldiers helped to beat back " + g.who("danes") + " at " +
                                  g.sname("devon") + ": " + std::to_string(stood) +
                                  " of 30 still stand there.");
    // The sender's own record has to follow the losses, or it would still speak of 30 men.
    EXPECT_EQ(pf("h3").aid_out.at("devon").u.total(), stood);

    // The alliance ends: Cadan's men march home and the peace left holds for a day.
    g.see_as("h2");
    ASSERT_EQ(g.end_alliance("h3"), "");
    EXPECT_FALSE(g.S.at("devon").allies.contains("h3"));
    EXPECT_TRUE(pf("h3").aid_out.empty());
    EXPECT_EQ(g.get_rel("h2", "h3"), "peace");
    // Ending an alliance leaves a peace with a hold, as a peace treaty does, so neither lord can
    // turn on the other at once.
    EXPECT_EQ(*g.rel.at(Game::rel_key("h2", "h3")).hold, g.clock + Dealings::PEACE_HOLDS);
    const std::string home = home_army_of("h3");
    ASSERT_FALSE(home.empty());
    // Read while the guards are still on the road, so the difference after their arrival is
    // exactly the men who survived.
    const int before = g.S.at("wiltshire").gar.get("spearman");
    march_until_gone(home);
    EXPECT_EQ(g.S.at("wiltshire").gar.get("spearman"), before + stood);

    // A message reaches Bryn, rendered through the book; once Bryn blocks Alys, hers do not.
    g.see_as("h1");
    // The place is passed by its id; message_text puts its name into the sentence when the message
    // is read.
    ASSERT_EQ(g.send_message("h2", "g_congrats", Var::array({"tavistock"})), "");
    ASSERT_EQ(pf("h2").msgs.size(), 1u);
    const PlayerMsg& got = pf("h2").msgs.back();
    EXPECT_EQ(got.dir, "in");
    EXPECT_EQ(got.who, "h1");
    EXPECT_FALSE(got.seen);
    EXPECT_EQ(g.message_text(got), "I raise my cup to your victory at " + g.place_name("tavistock") + ".");
    // The sender keeps a copy of his own, marked as going out.
    EXPECT_EQ(pf("h1").msgs.back().dir, "out");
    g.see_as("h2");
    EXPECT_EQ(g.unread_messages(), 1);
    g.read_messages();
    EXPECT_EQ(g.unread_messages(), 0);
    ASSERT_EQ(g.mute_player("h1", true), "");
    g.see_as("h1");
    EXPECT_EQ(g.send_message("h2", "g_thanks"), BRYN + " does not wish to hear from you.");
    // The count is still 1, so the refused message was not put in the box.
    EXPECT_EQ(pf("h2").msgs.size(), 1u);
}

TEST_F(Lords, AttackPermissionRules) {
    const std::string peace_text =
        "You are at peace with " + BRYN + ". Declare war first: the war begins 12h 00m after it is declared.";
    // The shield is set 100 seconds ahead in the cases below, which the text gives as 1m 40s.
    const std::string shield = g.place_name("devon") +
                               " was sacked lately and is shielded from every attack for "
                               "another 1m 40s.";
    struct Case {
        const char* name;
        // Run after the loop has reset the world, so each case states only what differs from plain
        // peace with no shields. The lambdas capture by reference and read the clock when they
        // run.
        std::function<void()> set;
        std::string target, want;
    };
    const std::vector<Case> cases{
        {"at peace", [] {}, "tavistock", peace_text},
        {"peace that holds",
         [&] {
             // The remaining hold does not appear in the answer: for an attack, peace is refused
             // with the same words whether it holds or not.
             g.set_rel("h1", "h2", "peace", Var{{"hold", g.clock + 50}});
         },
         "tavistock", peace_text},
        {"at war", [&] { g.set_rel("h1", "h2", "war"); }, "tavistock", ""},
        {"no war between players",
         [&] {
             g.set_rel("h1", "h2", "war");
             g.world.pvp = false;
         },
         "tavistock", "In this world no lord may make war on another player."},
        {"shielded seat before the world's rule",
         [&] {
             // Two rules forbid this attack; the expected text shows that the shield is named
             // before the world's ban.
             g.world.pvp = false;
             pf("h2").shield_t = g.clock + 100;
         },
         "devon", shield},
        {"shielded seat at war",
         [&] {
             g.set_rel("h1", "h2", "war");
             pf("h2").shield_t = g.clock + 100;
         },
         "devon", shield},
        {"a village of a shielded lord",
         [&] {
             g.set_rel("h1", "h2", "war");
             pf("h2").shield_t = g.clock + 100;
         },
         "tavistock", ""},
        {"own newcomer's peace, the other's too",
         [&] {
             g.set_rel("h1", "h2", "war");
             // Both lords are new, with 3600 and 7200 seconds left. The answer speaks of the
             // attacker's own 1h 00m, so his side is looked at first.
             pf("h1").peace_until = g.clock + 3600;
             pf("h2").peace_until = g.clock + 7200;
         },
         "tavistock",
         "You are still under the newcomer's peace for another 1h 00m: until then you may not attack another "
         "player."},
        {"the other's newcomer's peace",
         [&] {
             g.set_rel("h1", "h2", "war");
             pf("h2").peace_until = g.clock + 90;
         },
         "tavistock", BRYN + " is new to the realm and under the newcomer's peace for another 1m 30s."},
        {"under notice",
         [&] {
             g.set_rel("h1", "h2", "notice", Var{{"begin", g.clock + 45}});
         },
         "tavistock", "The war with " + BRYN + " begins in 45s."},
        {"notice just past",
         [&] {
             // A begin that has passed is shown as 0s, not as a negative time, and the attack
             // stays forbidden until the relation itself becomes war.
             g.set_rel("h1", "h2", "notice", Var{{"begin", g.clock - 1}});
         },
         "tavistock", "The war with " + BRYN + " begins in 0s."},
        {"allies", [&] { g.set_rel("h1", "h2", "alliance"); }, "tavistock", BRYN + " is your ally."},
        {"own place", [] {}, "plymouth", ""},
        {"a free or a lord's place", [] {}, "launceston", ""},
        {"no such place", [] {}, "nowhere", "There is no such place."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever a case changed must be undone before the next, or the shield or newcomer's
        // peace of one would answer for another.
        g.rel.clear();
        g.world.pvp = true;
        for (const char* h : {"h1", "h2"})
            pf(h).peace_until = pf(h).shield_t = 0.0;
        c.set();
        EXPECT_EQ(g.can_attack(c.target), c.want);
        if (c.target != "nowhere") {
            // can_attack asks for the lord in view and _attack_block for a named attacker; both
            // must give the same words. The unknown place is checked through the first only.
            EXPECT_EQ(g._attack_block("h1", c.target), c.want);
        }
    }

    // The shield binds computer lords and raiders too; nothing else between players does.
    g.rel.clear();
    // No relation is left in rel at this point, so the refusal below rests on the shield alone.
    pf("h2").shield_t = g.clock + 100;
    EXPECT_EQ(g._attack_block("danes", "devon"), shield);
    EXPECT_EQ(g._attack_block("danes", "tavistock"), "");
    pf("h2").shield_t = 0.0;
    EXPECT_EQ(g._attack_block("danes", "devon"), "");

    // Men on the move: one's own, another lord's by the rules between players, never shielded.
    const std::string mine = g.send_army("h1", "cornwall", "plymouth", Var{{"spearman", 5}}, false, "move");
    ASSERT_FALSE(mine.empty());
    // The id of an army is accepted here as well as the id of a place.
    EXPECT_EQ(g.can_attack(mine), "Those are your own men.");
    g.see_as("h2");
    const std::string theirs = g.send_army("h2", "devon", "tavistock", Var{{"spearman", 5}}, false, "move");
    ASSERT_FALSE(theirs.empty());
    g.see_as("h1");
    EXPECT_EQ(g.can_attack(theirs), peace_text);
    g.set_rel("h1", "h2", "war");
    // The shield is running again while the attack on the men is allowed, which shows that it
    // covers the seat and not soldiers on the road.
    pf("h2").shield_t = g.clock + 100;
    EXPECT_EQ(g.can_attack(theirs), "");

    // Raiders reaching the shielded seat fight no battle.
    const Units held = g.S.at("devon").gar;
    const std::string raid = g.spawn_raid("danes", "devon", Units{{"levy", 50}}, false, 20.0, "attack");
    march_until_gone(raid);
    EXPECT_EQ(g.S.at("devon").gar, held);
    // No report and an untouched garrison together show that the raid ended without a fight, even
    // with 50 men.
    EXPECT_TRUE(pf("h2").reports.empty());
    EXPECT_EQ(g.S.at("devon").owner, "h2");

    // In a single-player game every attack is allowed and there are no other players.
    Game solo{fixture::small_map_setup()};
    ASSERT_EQ(solo.new_game(Var{{"nosave", true}}), "");
    EXPECT_EQ(solo._human_ok("h2"), "There are no other players here.");
    // Even an unknown place is allowed here: outside an online world the rules are passed over
    // altogether, including the one that looks the place up.
    EXPECT_EQ(solo.can_attack("nowhere"), "");
    EXPECT_EQ(solo._attack_block("danes", "cornwall"), "");
}

TEST_F(Lords, WarChecksPeaceOffersAndTheMail) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::string want;
    };
    // The first row changes nothing and expects an empty answer: Bryn exists and is at plain
    // peace, so war may be declared. The other rows each add one obstacle, except the last, whose
    // hold ran out a second ago and no longer binds.
    const std::vector<Case> cases{
        {"no such lord", [] {}, ""},
        {"world forbids it", [&] { g.world.pvp = false; },
         "In this world no lord may make war on another player."},
        {"at war", [&] { g.set_rel("h1", "h2", "war"); }, "You are already at war with " + BRYN + "."},
        {"under notice",
         [&] {
             g.set_rel("h1", "h2", "notice", Var{{"begin", g.clock + 600}});
         },
         "War is declared already: it begins in 10m 00s."},
        {"allies", [&] { g.set_rel("h1", "h2", "alliance"); },
         BRYN + " is your ally. End the alliance first."},
        {"own newcomer's peace", [&] { pf("h1").peace_until = g.clock + 120; },
         "You are under the newcomer's peace for another 2m 00s."},
        {"the other's newcomer's peace", [&] { pf("h2").peace_until = g.clock + 120; },
         BRYN + " is new to the realm and under the newcomer's peace for another 2m 00s."},
        {"a peace that holds",
         [&] {
             g.set_rel("h1", "h2", "peace", Var{{"hold", g.clock + 30}});
         },
         "The peace you made with " + BRYN + " holds for another 30s."},
        {"a peace that held",
         [&] {
             g.set_rel("h1", "h2", "peace", Var{{"hold", g.clock - 1}});
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g.rel.clear();
        g.world.pvp = true;
        pf("h1").peace_until = pf("h2").peace_until = 0.0;
        c.set();
        // This call only asks. Nothing is declared by it, as the empty list of notices further
        // down confirms.
        EXPECT_EQ(g.declare_war_on_check("h2"), c.want);
    }
    g.rel.clear();
    g.world.pvp = true;
    // An unknown id, one's own id and an empty one all get the same answer.
    for (const std::string who : {"nobody", "h1", ""})
        EXPECT_EQ(g.declare_war_on(who), "There is no such lord.") << who;
    pf("h3").retired = true;
    EXPECT_EQ(g.declare_war_on("h3"), CADAN + " has left the realm.");
    pf("h3").retired = false;
    // None of the questions and refused declarations above may leave a notice or a relation
    // behind.
    EXPECT_TRUE(g.world.notices.empty());
    EXPECT_TRUE(g.rel.empty());

    // Peace: only at war, one offer each way at a time.
    EXPECT_EQ(g.offer_peace_to("h2"), "You are not at war with " + BRYN + ".");
    ASSERT_EQ(g.declare_war_on("h2"), "");
    ASSERT_EQ(g.offer_peace_to("h2"), ""); // while under notice
    EXPECT_EQ(g.offer_peace_to("h2"), "Your offer of peace already waits for an answer from " + BRYN + ".");
    g.see_as("h2");
    // An offer already waiting from the other side blocks a second one in the opposite direction,
    // so a pair has a single open offer of peace.
    EXPECT_EQ(g.offer_peace_to("h1"), ALYS + " has offered you peace already: answer that.");
    const std::int64_t offer = last_mail("h2", "peace_offer");
    // A refusal is told; a letter answered once cannot be answered again.
    ASSERT_EQ(g.answer_peace(static_cast<double>(offer), false), "");
    EXPECT_EQ(last_log("h1"), BRYN + " has refused your offer of peace.");
    EXPECT_EQ(g.answer_peace(static_cast<double>(offer), true), "That has been answered already.");
    // Refusing peace changes nothing in the war: its notice goes on running.
    EXPECT_EQ(g.get_rel("h1", "h2"), "notice");
    // An offer whose war is gone is refused and closed.
    g.see_as("h1");
    ASSERT_EQ(g.offer_peace_to("h2"), "");
    // Takes the war away while the letter stays in the box, a state the answer has to cope with.
    g.rel.clear();
    g.see_as("h2");
    const std::int64_t stale = last_mail("h2", "peace_offer");
    // The fraction is cut off, so an id with 0.7 added still finds its letter. The failed answer
    // also closes the letter, as there is nothing left for it to settle.
    EXPECT_EQ(g.answer_peace(static_cast<double>(stale) + 0.7, true),
              "There is no war between you any more.");
    EXPECT_FALSE(pf("h2").hmail.back().open);
    EXPECT_EQ(g.answer_peace(-5, true), "There is no such letter.");

    // Putting letters away: open offers stay.
    g.see_as("h1");
    // Possible again because the relations were cleared, and needed so that Alys gets an open
    // offer among her letters.
    ASSERT_EQ(g.declare_war_on("h2"), "");
    g.see_as("h2");
    ASSERT_EQ(g.offer_peace_to("h1"), "");
    g.see_as("h1");
    const std::int64_t open = last_mail("h1", "peace_offer");
    EXPECT_EQ(g.drop_mail(static_cast<double>(open)), "That letter waits for your answer.");
    EXPECT_EQ(g.drop_mail(99999), "There is no such letter.");
    const std::size_t n = pf("h1").hmail.size();
    // There must be at least one other letter, or the clearing below would prove nothing.
    ASSERT_GT(n, 1u);
    // An id of -1 stands for all letters at once, but open offers are passed over, so a lord
    // cannot throw away a question by clearing his box.
    EXPECT_EQ(g.drop_mail(-1), "");
    ASSERT_EQ(pf("h1").hmail.size(), 1u);
    EXPECT_EQ(pf("h1").hmail[0].id, open);
    EXPECT_EQ(g.drop_mail(-1), ""); // only open offers left: nothing changes

    // The box keeps 50; the 51st letter pushes out the oldest, even an open offer.
    for (int i = 0; i < 50; ++i)
        g.dealings->hmail("h1", "peace_refused", HumanMail{});
    ASSERT_EQ(pf("h1").hmail.size(), Dealings::HMAIL_KEEP);
    EXPECT_NE(pf("h1").hmail.front().id, open);
    // With its letter gone the offer no longer counts as waiting; -1 means that none is open.
    EXPECT_EQ(g._open_offer("h2", "h1"), -1);
    // Letters and messages share one counter.
    const std::int64_t next = g.world.next_mail;
    g.see_as("h1");
    g.rel.clear();
    ASSERT_EQ(g.send_message("h3", "g_thanks"), "");
    EXPECT_EQ(pf("h3").msgs.back().id, next);

    // In a single-player game none of it exists.
    Game solo{fixture::small_map_setup()};
    ASSERT_EQ(solo.new_game(Var{{"nosave", true}}), "");
    // Outside an online world the offers are refused for want of other players, while the calls
    // that take a letter's id simply find no letter.
    EXPECT_EQ(solo.declare_war_on("h2"), "There are no other players here.");
    EXPECT_EQ(solo.offer_peace_to("h2"), "There are no other players here.");
    EXPECT_EQ(solo.answer_peace(1, true), "There is no such letter.");
    EXPECT_EQ(solo.drop_mail(-1), "There is no such letter.");
}

TEST_F(Lords, AlliancesAndTheLimitsOfAid) {
    // Asking and answering.
    EXPECT_EQ(g.end_alliance("h2"), BRYN + " is not your ally.");
    g.set_rel("h1", "h2", "war");
    EXPECT_EQ(g.offer_alliance_to("h2"), "You are at war with " + BRYN + ". Make peace first.");
    g.rel.clear();
    ASSERT_EQ(g.offer_alliance_to("h2"), "");
    EXPECT_EQ(g.offer_alliance_to("h2"),
              "Your offer of alliance already waits for an answer from " + BRYN + ".");
    g.see_as("h2");
    EXPECT_EQ(g.offer_alliance_to("h1"), ALYS + " has offered you an alliance already: answer that.");
    // Kept for the four attempts below, by different lords and under different relations, all on
    // the same letter.
    const double offer = static_cast<double>(last_mail("h2", "ally_offer"));
    // Only the lord it faces may answer; while at war it stays open, and can be accepted after peace.
    g.see_as("h3");
    EXPECT_EQ(g.answer_alliance(offer, true), "There is no such letter.");
    g.see_as("h2");
    // A declared war counts as war here even before it has begun.
    g.set_rel("h1", "h2", "notice", Var{{"begin", g.clock + 10}});
    EXPECT_EQ(g.answer_alliance(offer, true), "You are at war with " + ALYS + ". Make peace first.");
    EXPECT_TRUE(pf("h2").hmail.back().open);
    g.rel.clear();
    ASSERT_EQ(g.answer_alliance(offer, true), "");
    EXPECT_EQ(g.answer_alliance(offer, true), "That has been answered already.");
    EXPECT_EQ(last_log("h1"), BRYN + " has accepted: you are allies now.");
    EXPECT_EQ(g.offer_alliance_to("h1"), ALYS + " is your ally already.");

    // A thirteenth alliance is refused for either lord, offering and accepting.
    for (int i = 0; i < 12; ++i) {
        // Both the relation and the list of allies are filled by hand. The lords are landless, as
        // only their number matters.
        const std::string x = "x" + std::to_string(i);
        lord(x, "Lord " + x, "Somewhere", {});
        g.set_rel("h3", x, "alliance");
        pf("h3").allies.push_back(x);
    }
    g.see_as("h2");
    EXPECT_EQ(g.offer_alliance_to("h3"), CADAN + " has as many allies as a lord may have.");
    g.see_as("h3");
    EXPECT_EQ(g.offer_alliance_to("h2"), "You have as many allies as a lord may have (12).");
    // Shortening this list alone makes room although the relation remains, so the limit of 12 is
    // counted from the list.
    pf("h3").allies.pop_back();
    ASSERT_EQ(g.offer_alliance_to("h2"), "");
    // Fills the place again between offer and answer. Acceptance must count anew for both lords,
    // because the room there was when the offer was made may be gone.
    pf("h3").allies.push_back("x11");
    g.see_as("h2");
    EXPECT_EQ(g.answer_alliance(static_cast<double>(last_mail("h2", "ally_offer")), true),
              CADAN + " has as many allies as a lord may have.");
    // The failed acceptance left the letter open, so it can still be refused.
    EXPECT_EQ(g.answer_alliance(static_cast<double>(last_mail("h2", "ally_offer")), false), "");
    EXPECT_EQ(last_log("h3"), BRYN + " has refused your offer of alliance.");

    // Where guards may be sent: Cadan allied with Bryn.
    g.set_rel("h2", "h3", "alliance");
    g.see_as("h3");
    // Gives Bryn a place in Glamorgan, so that the last row below fails for lack of a way there
    // and not for lack of an alliance.
    g.S.at("glamorgan").owner = "h2";
    g._invalidate();
    struct Aid {
        const char* src;
        const char* tgt;
        std::string want;
    };
    const std::vector<Aid> aid{
        {"wiltshire", "devon", ""},
        {"nowhere", "devon", "There is no such place."},
        {"wiltshire", "carn_brea", "There is no such place."},
        {"cornwall", "devon", "Soldiers march only from a place of your own."},
        {"wiltshire", "marlborough", "That is your own place."},
        {"wiltshire", "cornwall", "You may send soldiers to stand guard only in an ally's place."},
        {"wiltshire", "launceston", "You may send soldiers to stand guard only in an ally's place."},
        {"wiltshire", "glamorgan", "Your soldiers can find no way there."},
    };
    for (const auto& c : aid)
        EXPECT_EQ(g.aid_check(c.src, c.tgt), c.want) << c.src << " -> " << c.tgt;
    g.see_as("");
    EXPECT_EQ(g.aid_check("wiltshire", "devon"), "That is for an online world.");
    g.see_as("h3");

    // The limit: 550 of another lord stand at Exeter; of 200 more only 50 stay, the rest go home.
    g.S.at("devon").allies["h1"] = Units{{"archer", 550}};
    g.S.at("wiltshire").gar = Units{{"spearman", 300}};
    g.world.aid_stay = 100.0; // never less than ten minutes
    const std::string aid_army =
        g.send_army("h3", "wiltshire", "devon", Var{{"spearman", 200}}, false, "aid");
    ASSERT_FALSE(aid_army.empty());
    march_until_gone(aid_army);
    EXPECT_EQ(g.S.at("devon").allies.at("h1").get("archer"), 550);
    EXPECT_EQ(g.S.at("devon").allies.at("h3").get("spearman"), 50);
    EXPECT_EQ(g.aid_men("devon"), 600);
    // The stay of 100 seconds set above was raised to 600, counted from the arrival and not from
    // the departure.
    EXPECT_DOUBLE_EQ(g.S.at("devon").ally_until.at("h3"), g.clock + 600.0);
    const std::string back = home_army_of("h3");
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(g.A.at(back).units.get("spearman"), 150);
    const auto& told = g.PX.at("h3")->chronicle;
    // One arrival writes two lines, first about the men turned back and then about those who stay,
    // so the first is read from the place before the last.
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[told.size() - 2].text,
              g.sname("devon") +
                  " can hold no more than 600 allied soldiers: 150 of yours turn back for home.");
    EXPECT_EQ(last_log("h3"),
              "Your 50 soldiers have reached " + g.sname("devon") + " and stand guard with " + BRYN + ".");
    EXPECT_EQ(g.aid_check("wiltshire", "devon"),
              g.sname("devon") + " holds as many allied soldiers as it can (600).");
    // The gate refuses more; the order itself would send them to be turned back on arrival.
    const std::size_t armies = g.A.size();
    EXPECT_EQ(
        run_order(g, "send_army", Var::array({"wiltshire", "devon", Var{{"spearman", 5}}, false, "aid"})).ret,
        Var(std::string()));
    // No army was added, so the order was refused before any men left the garrison.
    EXPECT_EQ(g.A.size(), armies);
    g.world.aid_max = 0;
    g.S.at("devon").allies.clear();
    EXPECT_EQ(g.aid_check("wiltshire", "devon"),
              g.sname("devon") + " holds as many allied soldiers as it can (0).");
    g.world.aid_max = -7;
    // A negative limit reads as 0, so the room left can never be worked out from a number below
    // nothing.
    EXPECT_EQ(g.aid_max(), 0);
    g.world.aid_max = 600;

    // Survivors of a defence are shared by each lord's part: 30 and 10 with 20 left give 15 and 5;
    // a lord whose men all fell is told too.
    Settlement& ex = g.S.at("devon");
    ex.allies.clear();
    ex.allies["h3"] = Units{{"spearman", 30}, {"archer", 4}};
    ex.allies["h1"] = Units{{"spearman", 10}};
    // Only Alys's home and term are written here; they are there to be cleared once her last man
    // falls.
    ex.ally_home["h1"] = "cornwall";
    ex.ally_until["h1"] = g.clock + 500;
    // The two sets of units are the guards before the battle and those left after it. The first
    // must equal the sum of both lords' men: 30 + 10 spearmen and 4 archers.
    g._allies_share("devon", Units{{"spearman", 40}, {"archer", 4}}, Units{{"spearman", 20}}, "danes");
    EXPECT_EQ(g.S.at("devon").allies.at("h3"), (Units{{"spearman", 15}}));
    EXPECT_EQ(g.S.at("devon").allies.at("h1"), (Units{{"spearman", 5}}));
    // The count is over all kinds of soldier: 30 spearmen and 4 archers went in, and 15 spearmen
    // are left.
    EXPECT_EQ(last_log("h3"), "Your soldiers helped to beat back " + g.who("danes") + " at " +
                                  g.sname("devon") + ": 15 of 34 still stand there.");
    g._allies_share("devon", Units{{"spearman", 20}}, Units{{"spearman", 3}}, "danes");
    // The second share is round(3 x 5/20) = round(0.75) = 1, so the parts add up to the 3
    // survivors.
    EXPECT_EQ(g.S.at("devon").allies.at("h3"), (Units{{"spearman", 2}})); // round(3 x 15/20)
    EXPECT_EQ(g.S.at("devon").allies.at("h1"), (Units{{"spearman", 1}}));
    g._allies_share("devon", Units{{"spearman", 3}}, Units{}, "danes");
    // A lord with no men left loses his entry and with it his home, so an empty list really means
    // that nobody stands guard.
    EXPECT_TRUE(g.S.at("devon").allies.empty());
    EXPECT_FALSE(g.S.at("devon").ally_home.contains("h1"));
    EXPECT_EQ(last_log("h1"), "Your soldiers helped to beat back " + g.who("danes") + " at " +
                                  g.sname("devon") + ": 0 of 1 still stand there.");
    EXPECT_TRUE(pf("h1").aid_out.empty());

    // Recalled by their sender only; a stay that is over ends in the economy's tick.
    ex.allies["h3"] = Units{{"spearman", 8}};
    ex.ally_until["h3"] = g.clock + 700;
    // Brings the sender's record into line with the men just written into the settlement by hand;
    // without it his aid_out would not know them.
    g._aid_note("h3", "devon");
    g.see_as("h2");
    // Bryn holds the place but cannot send its guards away with this order, and Alys has none
    // there. Cadan's eight are still counted afterwards.
    EXPECT_EQ(g.recall_aid("devon"), "You have no soldiers there.");
    g.see_as("h1");
    EXPECT_EQ(g.recall_aid("devon"), "You have no soldiers there.");
    EXPECT_EQ(g.S.at("devon").allies.at("h3").total(), 8);
    // One second past the term of 700, so the tick finds the stay over.
    g.clock += 701;
    g._allies_tick("devon");
    EXPECT_FALSE(g.S.at("devon").allies.contains("h3"));
    EXPECT_EQ(last_log("h3"), "Your soldiers leave " + g.sname("devon") + " and march home.");
    // The same eight men again, this time called back by Cadan himself long before their term
    // ends.
    ex.allies["h3"] = Units{{"spearman", 8}};
    ex.ally_until["h3"] = g.clock + 700;
    g._aid_note("h3", "devon");
    g.see_as("h3");
    EXPECT_EQ(g.recall_aid("devon"), "");
    EXPECT_FALSE(g.S.at("devon").allies.contains("h3"));
    EXPECT_TRUE(pf("h3").aid_out.empty());

    // Lost with the place.
    ex.allies["h3"] = Units{{"spearman", 8}};
    g._aid_note("h3", "devon");
    // Unlike a recall, this sends nobody home: the men are struck from the place and from their
    // sender's record together.
    g._allies_fell("devon");
    EXPECT_TRUE(g.S.at("devon").allies.empty());
    EXPECT_TRUE(pf("h3").aid_out.empty());
    EXPECT_EQ(last_log("h3"),
              g.sname("devon") + " has fallen, and the 8 soldiers you sent to help there are lost.");
}

TEST_F(Lords, MessageRatesBoxesAndBlocking) {
    // Six within a minute, the seventh refused; the ninety-first within an hour likewise.
    const std::string fast = "You are sending messages very fast. Wait a little.";
    for (int i = 0; i < Dealings::MSG_BURST; ++i) {
        // The sends fall at 0, 5, 10, 15, 20 and 25 seconds, so at 30 all six still count and the
        // seventh is refused.
        ASSERT_EQ(g.send_message("h2", "g_thanks"), "") << i;
        g.clock += 5.0;
    }
    EXPECT_EQ(g.send_message("h2", "g_thanks"), fast);
    EXPECT_EQ(pf("h2").msgs.size(), 6u);
    // Now 61 seconds after the first send, which no longer counts within the minute; five are left
    // and there is room for one.
    g.clock += 31.0;
    EXPECT_EQ(g.message_check("h2"), "");
    auto& times = pf("h1").msg_times;
    times.clear();
    for (int i = 0; i < Dealings::MSG_HOUR; ++i)
        times.push_back(g.clock - 3590.0 + i * 35.0);
    EXPECT_EQ(g.send_message("h2", "g_thanks"), fast);
    // Half a second over the hour is enough for this entry to drop out.
    times.front() = g.clock - 3600.5;
    EXPECT_EQ(g.send_message("h2", "g_thanks"), "");
    EXPECT_EQ(times.size(), 90u); // the old send forgotten, this one counted

    // To all allies: counted once, received by every ally who has not blocked the sender.
    g.see_as("h2");
    EXPECT_EQ(g.send_message("allies", "g_thanks"), "You have no allies to send to.");
    for (const char* h : {"h1", "h3"}) {
        g.set_rel("h2", h, "alliance");
        pf("h2").allies.push_back(h);
        pf(h).allies.push_back("h2");
    }
    pf("h3").muted.push_back("h2");
    const auto in1 = pf("h1").msgs.size(), in3 = pf("h3").msgs.size();
    // One message to two allies must raise this by 1, not by the number of receivers.
    const std::int64_t sent = g.world.msg_n;
    ASSERT_EQ(g.send_message("allies", "tr_more", Var::array({20.0})), "");
    EXPECT_EQ(g.world.msg_n, sent + 1);
    EXPECT_EQ(pf("h2").msg_times.size(), 1u);
    EXPECT_EQ(pf("h1").msgs.size(), in1 + 1);
    // Cadan has blocked Bryn and gets nothing, yet the send as a whole succeeds and does not tell
    // Bryn.
    EXPECT_EQ(pf("h3").msgs.size(), in3);
    const PlayerMsg& out = pf("h2").msgs.back();
    EXPECT_EQ(out.who, "allies");
    EXPECT_EQ(out.ch, "a");
    // The amount was given as 20.0 and appears in the sentence below as 20, without a decimal
    // point.
    EXPECT_EQ(pf("h1").msgs.back().a, Var::array({20}));
    EXPECT_EQ(g.message_text(pf("h1").msgs.back()), "That is too little. Add 20 more and we have a bargain.");

    // The keeper's settings and the sender's standing come before anything about the receiver.
    struct Case {
        const char* name;
        std::function<void()> set;
        std::string to, want;
    };
    // Bryn is the sender in each row. With the relation to Cadan erased before the loop, only Alys
    // is still his ally, while Cadan's block from above remains. Where the receiver is nobody, the
    // answer about the sender shows that his own standing is looked at first.
    const std::vector<Case> cases{
        {"only to allies, not one", [&] { g.world.chat = "allies"; }, "h3",
         "In this world you may send messages only to your allies."},
        {"only to allies, to allies", [&] { g.world.chat = "allies"; }, "allies", ""},
        {"switched off", [&] { g.world.chat = "off"; }, "h1",
         "The keeper of this world has switched messages off."},
        {"silenced", [&] { pf("h2").silenced = true; }, "nobody",
         "The keeper of this world has stopped your messages for now."},
        {"retired", [&] { pf("h2").retired = true; }, "nobody", "You hold no lands in this world."},
        {"no such lord", [] {}, "nobody", "There is no such lord."},
        {"oneself", [] {}, "h2", "There is no such lord."},
        {"blocked", [] {}, "h3", CADAN + " does not wish to hear from you."},
    };
    g.rel.erase(Game::rel_key("h2", "h3"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g.world.chat = "all";
        pf("h2").silenced = pf("h2").retired = false;
        // Emptied so that the limit on speed cannot give the answer in place of the rule under
        // test.
        pf("h2").msg_times.clear();
        c.set();
        EXPECT_EQ(g.message_check(c.to), c.want);
    }
    g.world.chat = "all";
    pf("h2").silenced = pf("h2").retired = false;
    pf("h2").msg_times.clear();

    // Refused phrases send nothing and use no id.
    const std::int64_t id = g.world.next_mail;
    const auto box = pf("h1").msgs.size();
    // The answers differ by fault: an unknown phrase, a number where a place belongs, a gap left
    // empty, and an amount of 7 that the phrase does not accept although it took 20 above.
    EXPECT_EQ(g.send_message("h1", "no_such_phrase"), "There is no such message in the book.");
    EXPECT_EQ(g.send_message("h1", "g_congrats", Var::array({42})), "That message is not filled in rightly.");
    EXPECT_EQ(g.send_message("h1", "g_congrats"), "That message is not filled in yet.");
    EXPECT_EQ(g.send_message("h1", "tr_more", Var::array({7})), "That message is not filled in rightly.");
    EXPECT_EQ(g.world.next_mail, id);
    EXPECT_EQ(pf("h1").msgs.size(), box);
    // A refused phrase does not count towards the sender's limit either.
    EXPECT_TRUE(pf("h2").msg_times.empty());

    // The 81st message in a box pushes out the oldest.
    pf("h1").msgs.clear();
    for (int i = 0; i < 80; ++i) {
        PlayerMsg m;
        // The ids run from 1000 to 1079, so after one more message the front must be 1001.
        m.id = 1000 + i;
        pf("h1").msgs.push_back(m);
    }
    ASSERT_EQ(g.send_message("h1", "g_thanks"), "");
    EXPECT_EQ(pf("h1").msgs.size(), Dealings::MSG_KEEP);
    EXPECT_EQ(pf("h1").msgs.front().id, 1001);

    // Reading marks every received message seen and says so once.
    g.see_as("h1");
    int told = 0;
    const auto slot = g.msgs_changed.connect([&] { ++told; });
    g.read_messages();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(g.unread_messages(), 0);
    // Nothing is unseen any more, so the second reading stays silent and the count remains 1.
    g.read_messages();
    EXPECT_EQ(told, 1);
    // The listener writes to a local variable, so it is taken off once the counting is done.
    g.msgs_changed.disconnect(slot);

    // Blocking the 201st lord unblocks the first; a retired lord may still be blocked.
    for (int i = 0; i < 201; ++i)
        lord("m" + std::to_string(i), "Lord", "Elsewhere", {});
    // The first to be blocked is a retired lord, and it is also the one pushed out when the list
    // of 200 overflows, leaving m1 in front.
    pf("m0").retired = true;
    for (int i = 0; i < 201; ++i)
        ASSERT_EQ(g.mute_player("m" + std::to_string(i), true), "");
    EXPECT_EQ(pf("h1").muted.size(), Dealings::MUTE_MAX);
    EXPECT_EQ(pf("h1").muted.front(), "m1");
    ASSERT_EQ(g.mute_player("m5", false), "");
    // One lord fewer than the 200 the list was filled to.
    EXPECT_EQ(pf("h1").muted.size(), 199u);
    EXPECT_EQ(g.mute_player("h1", true), "There is no such lord.");
    EXPECT_EQ(g.mute_player("nobody", true), "There is no such lord.");

    g.set_no_letters(true);
    EXPECT_TRUE(pf("h1").no_letters);
}

// Orders from outside: wrong kinds, lords who are not the ones the letter faces, unknown lords,
// counts that are not whole; each refused with a text and nothing changed.
TEST_F(Lords, BadInputIsRefusedAndChangesNothing) {
    g.see_as("h2");
    // Bryn leaves two open letters, an offer of peace to Cadan and an offer of alliance to Alys,
    // so that the bad orders below have real letters to aim at.
    ASSERT_EQ(g.declare_war_on("h3"), "");
    ASSERT_EQ(g.offer_peace_to("h3"), "");
    ASSERT_EQ(g.offer_alliance_to("h1"), "");
    const double peace = static_cast<double>(last_mail("h3", "peace_offer"));
    const double ally = static_cast<double>(last_mail("h1", "ally_offer"));
    g.see_as("h1");
    // Taken after the offers are made and before the first bad order; each attempt below has to
    // leave the game equal to this.
    const Var before = snapshot();

    struct Deed {
        const char* name;
        Var args;
    };
    // Arguments of the wrong kind or number: a number for a lord's id, none at all, text for a
    // letter's id, a word or a 1 for true, a list for a place. These must be stopped before the
    // game's own method runs.
    const std::vector<Deed> wrong{
        {"declare_war_on", Var::array({5})},
        {"declare_war_on", Var::array()},
        {"answer_peace", Var::array({"1", true})},
        {"answer_alliance", Var::array({ally, "yes"})},
        {"send_message", Var::array({"h2", 3, Var::array()})},
        {"mute_player", Var::array({"h2", 1})},
        {"recall_aid", Var::array({Var::array()})},
    };
    for (const auto& d : wrong) {
        const OrderRun r = run_order(g, d.name, d.args);
        EXPECT_FALSE(r.ran) << d.name;
        EXPECT_EQ(r.err, "That cannot be done.") << d.name;
    }
    // Here the kinds are right or can only be judged by the game, so the order does run and the
    // refusal comes back as text. Among them are a lord's id where the phrase wants a place, and a
    // letter's number far beyond what any whole-number id can hold.
    const std::vector<Deed> refused{
        {"answer_peace", Var::array({peace, true})}, // faces Cadan, not Alys
        {"answer_alliance", Var::array({ally + 1000, true})},
        {"declare_war_on", Var::array({"nobody"})},
        {"offer_peace_to", Var::array({"h1"})},
        {"offer_alliance_to", Var::array({""})},
        {"end_alliance", Var::array({"h3"})},
        {"recall_aid", Var::array({"devon"})},
        {"send_message", Var::array({"nobody", "g_thanks", Var::array()})},
        {"send_message", Var::array({"h2", "g_congrats", Var::array({"h3"})})},
        {"send_message", Var::array({"h2", "g_congrats", Var::array({Var{{"id", "devon"}}})})},
        {"mute_player", Var::array({"nobody", true})},
        {"drop_mail", Var::array({1.0e300})},
    };
    for (const auto& d : refused) {
        const OrderRun r = run_order(g, d.name, d.args);
        // Stops the test if the order did not run, since its returned value would then mean
        // nothing.
        ASSERT_TRUE(r.ran) << d.name;
        EXPECT_TRUE(r.ret.is_string() && !r.ret.get<std::string>().empty()) << d.name << " " << r.ret;
    }
    // Counts that are not whole; guards sent without an alliance, which the gate refuses.
    EXPECT_EQ(g.send_army("h1", "cornwall", "devon", Var{{"spearman", 2.5}}, false, "aid"), "");
    // Through run_order, neither guards nor a plain move may go to Bryn's place without an
    // alliance. As with a refused attack, the sign is an empty id.
    for (const char* mode : {"aid", "move"})
        EXPECT_EQ(
            run_order(g, "send_army", Var::array({"cornwall", "devon", Var{{"spearman", 5}}, false, mode}))
                .ret,
            Var(std::string()))
            << mode;
    // One comparison covers every attempt above. A letter answered, a counter used up or a man
    // moved would make the two values differ.
    EXPECT_EQ(snapshot(), before);

    // The lord it faces may still answer.
    g.see_as("h3");
    // The same letter that Alys could not answer is still open, and Cadan's acceptance ends the
    // declared war.
    EXPECT_EQ(run_order(g, "answer_peace", Var::array({peace, true})).ret, "");
    EXPECT_EQ(g.get_rel("h2", "h3"), "peace");
}
