// The deed gate on a small online world of two human lords: the gate's own refusals, the answer,
// the perspective put back after every deed, bad shapes refused with the world left as it was,
// and good deeds doing exactly what the order does when given straight.
#include "zz_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <set>

#include "../../fuzz/gate_target.h"
#include "core/clock.h"
#include "core/defs_units.h"
#include "core/game.h"
#include "core/orders.h"
#include "core/world_file.h"
#include "fixtures/fixture_map.h"
#include "net/gate.h"

using namespace zz;

namespace {

// Alys (h1) holds Cornwall and Plymouth, Bryn (h2) Devon and Tavistock, each with 40 spearmen.
struct World {
    // Declared before g because the setup hands its address to the game: members are built in
    // order and destroyed in reverse, so the clock exists before the game and outlives it.
    FixedClock clock{1.7e9};
    std::unique_ptr<Game> g;
    // Starts an ordinary game, turns it into an online one and replaces its humans with the two
    // lords. The steps after that finish the job by hand: caches, perspective and the running
    // flag, without which the gate answers every deed that gets so far with the code "stopped".
    World() {
        GameSetup s = fixture::small_map_setup();
        s.clock = &clock;
        g = std::make_unique<Game>(s);
        EXPECT_EQ(g->new_game(Var{{"nosave", true}}), "");
        g->multi = true;
        g->humans.clear();
        g->online.clear();
        lord("h1", "Alys", {"cornwall", "plymouth"});
        lord("h2", "Bryn", {"devon", "tavistock"});
        // lord() writes owners and garrisons straight into the records, so anything cached before
        // it is dropped here, once both lords are in place. The empty perspective set next is the
        // resting state that run() looks for after each deed.
        g->_invalidate();
        g->_reset_perspective("");
        g->running = true;
        // Cornwall has a market on its last plot, and its first free plot is kept for building.
        g->_ensure_slots("cornwall");
        // The market is put on the last plot before the search for a free one, so the search sees
        // that plot as it will be used. The loop stops at the first free plot it meets.
        auto& slots = g->S.at("cornwall").slots;
        slots.back() = Plot{"market", 1};
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].free()) {
                free_plot = static_cast<int>(i);
                break;
            }
    }
    // Stays -1 when no plot is free. The initializer runs before the constructor's body although
    // it stands below it, so the number found there is kept; a test that builds on the plot must
    // first check that it is not negative.
    int free_plot = -1;
    // Makes h a full lord: a profile in PX, an entry in humans and a faction in F. The gate wants
    // both profile and faction, as the ghost case shows. The first of the places becomes the seat,
    // so the list must not be empty.
    void lord(const std::string& h, const std::string& name, const std::vector<std::string>& places) {
        g->PX[h] = std::make_unique<Lordship>();
        Profile& p = g->PX[h]->P;
        p.name = name;
        p.seat = places.front();
        g->humans.push_back(h);
        g->F[h].kind = "player";
        g->F[h].name = name;
        for (const auto& sid : places) {
            Settlement& s = g->S.at(sid);
            s.owner = h;
            s.ruin = false;
            // Replaces whatever the map put there, so 41 spearmen is the smallest number a town
            // cannot give. Several refusals count on that exact edge.
            s.gar = Units{{"spearman", 40}};
            s.allies.clear();
            for (const char* good : {"food", "wood", "stone", "iron", "coal"})
                Purse::of(s.res).set(good, 5000);
        }
        // Gold belongs to the faction, while food, wood, stone, iron and coal lie in each town. A
        // test that follows a payment therefore reads F, and one that follows goods reads the town
        // in S.
        Purse::of(g->F[h].res).set("gold", 100000);
    }
    // The world as the bytes of its packed world file. Equal digests are how the tests say that a
    // deed changed nothing, or that two worlds are alike; a change counts only if it reaches that
    // file.
    std::vector<std::uint8_t> digest() const { return world_file_packed(*g); }
};

// Each TEST_F gets a new fixture, so no test sees the deeds of another. The world must stand
// before the gate in this struct, because the gate's initializer already dereferences w.g.
struct GateTest : ::testing::Test {
    World w;
    Gate gate{*w.g};
    // Sends one deed through the gate and checks on the way out that no human's perspective is
    // left set, whether the deed was done or refused. The deed's name is a Var and not a string,
    // so a test can also pass a name of the wrong type, such as 7.
    Var run(const std::string& h, const Var& f, const Var& a) {
        Var ans = gate.run_value(h, f, a);
        EXPECT_EQ(w.g->me, "") << f;
        return ans;
    }
};

// Some cases break several rules at once, and the answer tells which check comes first. The
// unknown human who calls save_game with nine words is told not_here, so the list of online deeds
// is looked at before the count and the lord; the same human and words with noop get bad_args.
TEST_F(GateTest, TheGatesOwnRefusalsComeBeforeAnyHandler) {
    // Nine words are too many for the gate whatever the deed, and that refusal has its own text.
    // One word too many for noop gets the deed's own count instead: "That deed takes 0 words."
    const Var nine = Var::array({1, 2, 3, 4, 5, 6, 7, 8, 9});
    struct Case {
        std::string h;
        Var f, a;
        std::string err, code;
    } cases[] = {
        {"h1", "pause", Var::array(), "That cannot be done in an online world.", "not_here"},
        {"nobody", "save_game", nine, "That cannot be done in an online world.", "not_here"},
        {"h1", std::string(65, 'n'), Var::array(), "There is no such deed.", "unknown"},
        {"h1", 7, Var::array(), "There is no such deed.", "unknown"},
        {"h1", "fly_away", Var::array(), "There is no such deed.", "unknown"},
        // The count is tested before the lord.
        {"nobody", "noop", nine, "Too many words for that deed.", "bad_args"},
        {"nobody", "noop", Var::array(), "You have no lord in this world.", "no_lord"},
        {"", "noop", Var::array(), "You have no lord in this world.", "no_lord"},
        {"h1", "noop", Var::array({1}), "That deed takes 0 words.", "bad_args"},
        // An alias reaches its deed and that deed's own checks.
        {"h1", "ambush_cart", Var::array({1}), "That deed takes 3 words.", "bad_args"},
    };
    const auto before = w.digest();
    for (const auto& c : cases) {
        const Var ans = run(c.h, c.f, c.a);
        // The whole answer is compared, so a refusal must carry exactly these four keys, with ret
        // present and null. A key added to the gate's answers breaks this and the two tables
        // further down.
        EXPECT_EQ(ans, (Var{{"ok", false}, {"ret", nullptr}, {"err", c.err}, {"code", c.code}})) << c.f;
    }
    // Compared before the ghost profile is added, since from there on the test changes the world
    // itself.
    EXPECT_EQ(w.digest(), before);

    // A profile without a faction is no lord; a world that is not running takes no deeds.
    w.g->PX["ghost"] = std::make_unique<Lordship>();
    EXPECT_EQ(run("ghost", "noop", Var::array())["code"], "no_lord");
    w.g->running = false;
    EXPECT_EQ(run("h1", "noop", Var::array())["code"], "stopped");
    // The gate was built while the world ran, was refused while it did not, and works again here,
    // so the flag has to be read at each call and not kept from the start.
    w.g->running = true;
    EXPECT_EQ(run("h1", "noop", Var::array()),
              (Var{{"ok", true}, {"ret", nullptr}, {"err", ""}, {"code", ""}}));
}

// Every deed allowed online has its handler; an answer to a letter the human does not hold is
// refused as expired, and a refused letter of the human's own comes back as a refusal.
TEST_F(GateTest, EveryOnlineDeedHasItsHandler) {
    int online = 0;
    // The comparison works both ways: an online order without a handler fails, and so does a
    // handler for an order that is not allowed online. The flag is added as 0 or 1 to count the
    // online ones.
    for (const auto& o : order_table()) {
        online += o.online;
        EXPECT_EQ(Gate::has_handler(o.name), o.online) << o.name;
    }
    // The number is pinned on purpose of the comparison: opening an order to online play, or
    // closing one, has to be matched here as well as in the table and the handlers.
    EXPECT_EQ(online, 71);
    const Var gone = run("h1", "answer_letter", Var::array({"l1", "yes"}));
    EXPECT_EQ(gone["ok"], false);
    EXPECT_EQ(gone["err"], "That letter has expired.");
    EXPECT_EQ(run("h1", "write_letter", Var::array({"no_such_lord", "greet", ""}))["ok"], false);
}

// A dealing with a computer lord runs as the sender and hands back the lord's answer whole, a
// refusal of the lord's included.
TEST_F(GateTest, ADealingAnswersWithTheLordsResult) {
    Game& g = *w.g;
    const double gold = g.F.at("h1").res.gold();
    // The answer has two layers. The outer ok says that the deed was carried out; ret holds the
    // lord's own reply, with an ok of its own. The alliance case below has the outer one true and
    // the inner one false.
    const Var ans = run("h1", "gift", Var::array({"mercia", 100}));
    ASSERT_EQ(ans["ok"], true);
    EXPECT_EQ(ans["ret"]["ok"], true);
    // A position of 0 means that the text begins with the ruler's name and these words. What
    // follows them is left open.
    EXPECT_EQ(ans["ret"]["text"].get<std::string>().find(g.F.at("mercia").ruler + " gladly accepts"), 0u);
    EXPECT_EQ(g.F.at("h1").res.gold(), gold - 100.0);
    // The gift is remembered in the profile of the human who gave it. Bryn's profile must not even
    // have an entry for Mercia, which would show that the deed ran under the wrong perspective.
    EXPECT_GT(g.PX.at("h1")->P.lv.at("mercia").gifts, 0.0);
    EXPECT_FALSE(g.PX.at("h2")->P.lv.contains("mercia"));
    EXPECT_EQ(ans["ret"]["later"], false);
    const Var war = run("h1", "declare_war", Var::array({"mercia"}));
    ASSERT_EQ(war["ok"], true);
    // War is kept for each pair of factions: Alys is now at war with Mercia while Bryn stays at
    // peace with it.
    EXPECT_EQ(g.get_rel("h1", "mercia"), "war");
    EXPECT_EQ(g.get_rel("h2", "mercia"), "peace");
    // Refused by the lord: the deed is done, its answer says no.
    EXPECT_EQ(
        run("h1", "propose_alliance", Var::array({"mercia"})),
        (Var{{"ok", true},
             {"ret", Var{{"ok", false}, {"text", "We are at war! Make peace first."}, {"later", false}}},
             {"err", ""},
             {"code", ""}}));
    EXPECT_EQ(g.get_rel("h1", "mercia"), "war");
}

// Calls the checks directly, with no deed around them. Those that return a bool say whether the
// shape is right; those that return text give an empty string for a pass and otherwise the words
// the player will read.
TEST_F(GateTest, ValidatorsReadShapesStrictly) {
    EXPECT_TRUE(gate._int(3, 0, 5));
    // A whole number must be stored as an integer: 3.0 is refused although its value is whole. The
    // other way round is allowed, so _num takes both 3.0 and 3.
    EXPECT_FALSE(gate._int(3.0, 0, 5));
    EXPECT_TRUE(gate._num(3.0, 0, 5));
    EXPECT_TRUE(gate._num(3, 0, 5));
    EXPECT_FALSE(gate._num(std::numeric_limits<double>::quiet_NaN(), -1e300, 1e300));
    // The upper bound here is itself infinite, so a range test alone would let the value through.
    // It must be refused for not being finite.
    EXPECT_FALSE(gate._num(std::numeric_limits<double>::infinity(), -1e300, INFINITY));
    EXPECT_FALSE(gate._bool(1));
    // The JSON type keeps signed and unsigned integers apart, and this value does not fit the
    // signed 64-bit kind. The range check has to judge it by its true size.
    EXPECT_FALSE(gate._int(std::numeric_limits<std::uint64_t>::max(), 0, 100));
    EXPECT_EQ(gate._lord("free"), "There is no such lord.");
    EXPECT_EQ(gate._lord("danes"), "There is no such lord.");
    EXPECT_EQ(gate._war_with("h1", "h2"), "");
    // The last argument says whether choosing nobody is allowed: the same empty choice passes with
    // true and is refused with false on the next line.
    EXPECT_EQ(gate._units(Var::object(), Units{}, true), "");
    EXPECT_EQ(gate._units(Var::object(), Units{}, false), "Choose some soldiers.");
    // The second argument is what stands in the place, and the limit for each kind: 41 asked for
    // against 40 present.
    EXPECT_EQ(gate._units(Var{{"spearman", 41}}, Units{{"spearman", 40}}, false),
              "You have not so many " + Defs::unit_name("spearman") + " there.");
    // A kind listed with zero men is a malformed count, and is answered differently from an empty
    // choice.
    EXPECT_EQ(gate._units(Var{{"spearman", 0}}, Units{{"spearman", 40}}, false),
              "Soldiers are counted in whole men.");
    EXPECT_TRUE(gate._plain(Var{{"a", Var::array({1, 2.5, "x", nullptr})}}));
    // Wraps the number 1 in 13 arrays, one inside the other. The value is plain at every level, so
    // only the depth can be the reason for the refusal.
    Var deep = 1;
    for (int i = 0; i < 13; ++i)
        deep = Var::array({deep});
    EXPECT_FALSE(gate._plain(deep));
}

TEST_F(GateTest, BadShapesAreRefusedAndLeaveTheWorldAsItWas) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Has 49 entries whose names, k0 to k48, are neither soldiers nor goods. It serves for the
    // army and for the carts, and the expected words show that the number of entries is judged
    // before their names.
    Var many = Var::object();
    for (int i = 0; i < 49; ++i)
        many["k" + std::to_string(i)] = 1;
    // The code belongs to the deed and cannot be guessed from the kind of mistake. Plot 99 is
    // bad_args but plot 2.0 is refused; atlantis is refused as a place to train in and bad_args as
    // a shire to move to. A new row needs the code that its handler really gives.
    struct Case {
        std::string f;
        Var a;
        std::string err, code;
    } cases[] = {
        {"train", Var::array({"cornwall", "spearman"}), "That deed takes 3 words.", "bad_args"},
        {"train", Var::array({"cornwall", "spearman", 3.0}), "Choose how many.", "bad_args"},
        {"train", Var::array({"cornwall", "spearman", 10001}), "Choose how many.", "bad_args"},
        {"set_tax", Var::array({2.0}), "Choose one of the four taxes.", "bad_args"},
        {"set_tax", Var::array({4}), "Choose one of the four taxes.", "bad_args"},
        {"sell_goods", Var::array({"cornwall", "food", nan}), "Name an amount.", "bad_args"},
        {"sell_goods", Var::array({"cornwall", "food", 0}), "Name an amount.", "bad_args"},
        {"buy_goods", Var::array({"cornwall", "food", -5}), "Name an amount.", "bad_args"},
        {"start_build", Var::array({"cornwall", std::string(65, 's'), 0, "farm"}), "Choose a building.",
         "bad_args"},
        {"start_build", Var::array({"cornwall", "slot", 99, "farm"}), "No such plot.", "bad_args"},
        {"start_build", Var::array({"cornwall", "slot", 2.0, "farm"}), "Choose a building.", "refused"},
        {"start_build", Var::array({"cornwall", "walls", 0, "walls"}), "Choose a building.", "bad_args"},
        {"send_army", Var::array({"cornwall", "plymouth", many, false, "move"}),
         "Too many kinds of soldiers.", "bad_args"},
        {"send_army", Var::array({"cornwall", "plymouth", Var{{"spearman", 100001}}, false, "move"}),
         "Soldiers are counted in whole men.", "bad_args"},
        {"send_army", Var::array({"cornwall", "cornwall", Var{{"spearman", 1}}, false, "move"}),
         "No such place.", "refused"},
        {"send_army", Var::array({"cornwall", "plymouth", Var{{"spearman", 1}}, 0, "move"}),
         "By land or by sea?", "bad_args"},
        {"cancel_train", Var::array({"cornwall", 0}), "Nothing is waiting there.", "bad_args"},
        {"recall_army", Var::array({"a_nothing"}), "They are no longer on the march.", "refused"},
        // A place given as a number is no place; a string naming another lord's town is a refusal.
        {"train", Var::array({17, "spearman", 3}), "No such place.", "bad_args"},
        {"train", Var::array({"devon", "spearman", 3}), "That place is not yours.", "refused"},
        {"train", Var::array({"atlantis", "spearman", 3}), "No such place.", "refused"},
        {"dismiss", Var::array({"devon", "spearman", 3}), "That place is not yours.", "refused"},
        {"castle_place", Var::array({"cornwall", 1980, 1}), "Outside the castle grounds.", "bad_args"},
        {"castle_place", Var::array({"cornwall", -1, 1}), "Outside the castle grounds.", "bad_args"},
        {"castle_place", Var::array({"cornwall", 100, 5}), "That cannot be built on the castle grounds.",
         "refused"},
        {"castle_place", Var::array({"cornwall", 100, "tower"}),
         "That cannot be built on the castle grounds.", "refused"},
        {"castle_post", Var::array({"cornwall", "spearman", 100, 41}), "You have not so many there.",
         "bad_args"},
        {"castle_reset", Var::array({"cornwall", 1}), "Say yes or no.", "bad_args"},
        {"def_set", Var::array({"cornwall", "spearman", "yard", 5}), "There is no such post.", "refused"},
        {"def_set", Var::array({"cornwall", "archer", "gate", 5}), "There are none of those here.",
         "refused"},
        {"move_home", Var::array({"atlantis"}), "There is no such shire.", "bad_args"},
        {"move_home", Var::array({5}), "There is no such shire.", "bad_args"},
        {"choose_event", Var::array({0}), "Nothing is waiting for your word.", "refused"},
        {"report_seen", Var::array({5}), "There is no such report.", "refused"},
        {"report_seen", Var::array({"all"}), "Which report?", "bad_args"},
        {"set_no_letters", Var::array({1}), "Yes or no?", "bad_args"},
        {"promote", Var::array({1}), "That deed takes 0 words.", "bad_args"},
        {"declare_war_on", Var::array({"h1"}), "There is no such player.", "refused"},
        {"declare_war_on", Var::array({"mercia"}), "There is no such player.", "refused"},
        {"answer_peace", Var::array({5.0, true}), "Which offer, and yes or no?", "bad_args"},
        {"answer_peace", Var::array({5, true}), "There is no such offer of peace waiting for you.",
         "refused"},
        {"send_message", Var::array({"h2", "hail", Var::array({1, 2, 3, 4, 5, 6, 7})}),
         "A message is a sentence out of the book.", "bad_args"},
        {"send_message", Var::array({"h2", "hail", Var::array({std::string(41, 'w')})}),
         "A message is a sentence out of the book.", "bad_args"},
        {"send_message", Var::array({"h2", "hail", Var::array({2.5})}),
         "A message is a sentence out of the book.", "bad_args"},
        {"send_message", Var::array({"h2", "hail", Var::array({-1})}),
         "A message is a sentence out of the book.", "bad_args"},
        // Free text in place of a phrase id is no message.
        {"send_message", Var::array({"h2", "Meet me at the ford", Var::array()}),
         "A message is a sentence out of the book.", "bad_args"},
        {"send_message", Var::array({"h2", "hail", "at the ford"}),
         "A message is a sentence out of the book.", "bad_args"},
        {"end_alliance", Var::array({"nobody"}), "There is no such player.", "bad_args"},
        {"mute_player", Var::array({"h2", 1}), "There is no such player.", "bad_args"},
        {"drop_mail", Var::array({"x"}), "Which letter?", "bad_args"},
        {"recall_aid", Var::array({5}), "No such place.", "bad_args"},
        {"dismiss_letter", Var::array({"l1"}), "That letter is gone.", "refused"},
        {"dismiss_letter", Var::array({1}), "That letter is gone.", "bad_args"},
        {"claim_site", Var::array({"cornwall", "carn_brea", 21, Var::object()}), "Choose how many workers.",
         "bad_args"},
        {"send_carts", Var::array({"cornwall", "devon", Var{{"food", 1}}, Var::object()}),
         "Carts go only to your own towns.", "refused"},
        {"send_carts", Var::array({"cornwall", "cornwall", Var{{"food", 1}}, Var::object()}),
         "They are there already.", "refused"},
        {"send_carts", Var::array({"cornwall", "plymouth", Var::object(), Var::object()}),
         "Load some goods first.", "refused"},
        {"send_carts", Var::array({"cornwall", "plymouth", Var{{"gold", 5}}, Var::object()}),
         "The merchants do not know that.", "refused"},
        {"send_carts", Var::array({"cornwall", "plymouth", Var{{"stone", 5000.02}}, Var::object()}),
         "Not enough stone here.", "refused"},
        {"send_carts", Var::array({"cornwall", "plymouth", many, Var::object()}), "Too many goods.",
         "bad_args"},
        {"send_carts", Var::array({"cornwall", "plymouth", Var{{"food", 1}}, Var{{"spearman", 41}}}),
         "You have not so many " + Defs::unit_name("spearman") + " there.", "refused"},
        {"send_scout", Var::array({"cornwall", "plymouth"}), "You know your own lands.", "refused"},
        {"gather", Var::array({"cornwall", "no_find", 1, Var::object()}), "There is nothing left there.",
         "refused"},
        {"recall_carts", Var::array({"c_nothing"}), "They are gone.", "refused"},
        {"pay_demand", Var::array({1}), "That deed takes 0 words.", "bad_args"},
        {"pay_demand", Var::array(), "Nobody is asking anything of you.", "refused"},
        {"refuse_demand", Var::array(), "Nobody is asking anything of you.", "refused"},
        {"recall_workers", Var::array({"carn_brea", 1}), "That site is not yours.", "refused"},
        // The dealings with the computer lords: a lord of the table, whole gold and goods.
        {"gift", Var::array({"free", 10}), "There is no such lord.", "refused"},
        {"gift", Var::array({"h2", 10}), "There is no such lord.", "refused"},
        {"propose_truce", Var::array({"danes"}), "There is no such lord.", "refused"},
        {"annex", Var::array({7}), "There is no such lord.", "bad_args"},
        {"buy_allegiance", Var::array({"atlantis"}), "No such place.", "refused"},
    };
    // One digest serves all the rows, because no refusal may move the world. It is compared after
    // each row and not once at the end, so a deed that does change something is named by its own
    // row.
    const auto before = w.digest();
    for (const auto& c : cases) {
        const Var ans = run("h1", c.f, c.a);
        EXPECT_EQ(ans, (Var{{"ok", false}, {"ret", nullptr}, {"err", c.err}, {"code", c.code}}))
            << c.f << c.a;
        EXPECT_EQ(w.digest(), before) << c.f << c.a;
    }
}

// The dealings and letters with the computer lords: each argument missing, of another type, out of
// range or not a number is refused with the deed's own words, and nothing moves. Mercia is at
// peace with h1, Anglia at war, the Weald fallen; h1 holds a letter that waits for an answer and
// one that needs none, and h2 a letter of its own.
TEST_F(GateTest, TheLordsDealingsCheckEveryArgument) {
    Game& g = *w.g;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // These changes give each refusal a lord to meet it with: Anglia for "at war", the Weald for
    // "no more", and Mercia, left at peace, for everything that should fail on its arguments
    // alone.
    g.set_rel("h1", "anglia", "war");
    g.F.at("weald").alive = false;
    // Only an explicit false frees a letter from needing an answer. l_ask lacks the key and cannot
    // be dismissed, since it waits for an answer; l_note has needs_answer set to false, so
    // answering it is refused.
    g.PX.at("h1")->offers = Var::array({Var{{"id", "l_ask"}, {"from", "mercia"}, {"type", "greet"}},
                                        Var{{"id", "l_note"}, {"from", "mercia"}, {"needs_answer", false}}});
    // Another human's letter must look to h1 just like one that never existed: answering l_h2
    // gives the same "That letter has expired." as an unknown id would.
    g.PX.at("h2")->offers = Var::array({Var{{"id", "l_h2"}, {"from", "mercia"}}});
    // A condition for the rows below. Were Mercia at war, trade rows with bad goods would be
    // answered "Not while you are at war." and would no longer test the goods.
    ASSERT_EQ(g.get_rel("h1", "mercia"), "peace");
    const Var none = Var::object();
    struct Case {
        std::string f;
        Var a;
        std::string err, code;
    } cases[] = {
        {"gift", Var::array({"mercia"}), "That deed takes 2 words.", "bad_args"},
        {"gift", Var::array({5, 10}), "There is no such lord.", "bad_args"},
        {"gift", Var::array({"weald", 10}), "That house is no more.", "refused"},
        {"gift", Var::array({"mercia", 0}), "Name the gold.", "bad_args"},
        {"gift", Var::array({"mercia", 2.0}), "Name the gold.", "bad_args"},
        {"gift", Var::array({"mercia", 1000001}), "Name the gold.", "bad_args"},
        {"gift", Var::array({"mercia", nan}), "Name the gold.", "bad_args"},
        {"gift", Var::array({"mercia", "10"}), "Name the gold.", "bad_args"},
        {"propose_truce", Var::array(), "That deed takes 1 words.", "bad_args"},
        {"propose_truce", Var::array({nullptr}), "There is no such lord.", "bad_args"},
        {"propose_alliance", Var::array({"mercia", 1}), "That deed takes 1 words.", "bad_args"},
        {"demand_tribute", Var::array({"h2"}), "There is no such lord.", "refused"},
        {"demand_vassal", Var::array({"danes"}), "There is no such lord.", "refused"},
        {"annex", Var::array({"mercia"}), "They are not ready to be absorbed into your realm.", "refused"},
        {"annex", Var::array({"weald"}), "That house is no more.", "refused"},
        {"declare_war", Var::array({"anglia"}), "Already at war.", "refused"},
        {"declare_war", Var::array({std::string(65, 'm')}), "There is no such lord.", "bad_args"},
        {"propose_trade", Var::array({"mercia", none}), "That deed takes 3 words.", "bad_args"},
        // The war is told before the goods are looked at.
        {"propose_trade", Var::array({"anglia", Var{{"gold", 10.5}}, none}), "Not while you are at war.",
         "refused"},
        {"propose_trade", Var::array({"mercia", Var{{"gold", 10.5}}, none}),
         "Goods are traded in whole amounts.", "bad_args"},
        {"propose_trade", Var::array({"mercia", Var{{"gold", 10.0}}, none}),
         "Goods are traded in whole amounts.", "bad_args"},
        {"propose_trade", Var::array({"mercia", Var{{"silver", 5}}, none}),
         "Goods are traded in whole amounts.", "refused"},
        {"propose_trade", Var::array({"mercia", none, Var{{"food", 1000001}}}),
         "Goods are traded in whole amounts.", "bad_args"},
        {"propose_trade", Var::array({"mercia", none, Var{{"food", -1}}}),
         "Goods are traded in whole amounts.", "bad_args"},
        {"propose_trade", Var::array({"mercia", none, Var{{"food", nan}}}),
         "Goods are traded in whole amounts.", "bad_args"},
        {"propose_trade", Var::array({"mercia", none, Var{{"food", "5"}}}),
         "Goods are traded in whole amounts.", "bad_args"},
        {"propose_trade", Var::array({"mercia", "gold", none}), "Goods are traded in whole amounts.",
         "bad_args"},
        {"propose_trade", Var::array({"mercia", Var{{"gold", 0}}, Var{{"food", 0}}}),
         "Offer something, or ask for something.", "refused"},
        {"propose_trade", Var::array({"mercia", none, none}), "Offer something, or ask for something.",
         "refused"},
        {"buy_allegiance", Var::array(), "That deed takes 1 words.", "bad_args"},
        {"buy_allegiance", Var::array({5}), "No such place.", "bad_args"},
        {"buy_allegiance", Var::array({"cornwall"}), "Only free towns can be bought.", "refused"},
        {"write_letter", Var::array({"mercia", "greet"}), "That deed takes 3 words.", "bad_args"},
        {"write_letter", Var::array({"weald", "greet", ""}), "That house is no more.", "refused"},
        {"write_letter", Var::array({"mercia", 5, ""}), "That is no way to write to a lord.", "bad_args"},
        {"write_letter", Var::array({"mercia", "shout", ""}), "That is no way to write to a lord.",
         "refused"},
        {"write_letter", Var::array({"mercia", "greet", 5}), "Ask about which house?", "bad_args"},
        {"write_letter", Var::array({"mercia", "greet", "anglia"}), "Ask about which house?", "refused"},
        {"write_letter", Var::array({"mercia", "about", "mercia"}), "Ask about which house?", "refused"},
        {"write_letter", Var::array({"mercia", "about", "weald"}), "Ask about which house?", "refused"},
        {"write_letter", Var::array({"mercia", "about", "h2"}), "Ask about which house?", "refused"},
        {"write_letter", Var::array({"mercia", "about", ""}), "Ask about which house?", "refused"},
        {"answer_letter", Var::array({"l_ask"}), "That deed takes 2 words.", "bad_args"},
        {"answer_letter", Var::array({7, "yes"}), "That letter has expired.", "bad_args"},
        {"answer_letter", Var::array({"l_h2", "yes"}), "That letter has expired.", "refused"},
        {"answer_letter", Var::array({"l_note", "yes"}), "That letter needs no answer.", "refused"},
        {"answer_letter", Var::array({"l_ask", 1}), "That is not an answer to this letter.", "bad_args"},
        {"answer_letter", Var::array({"l_ask", "maybe"}), "That is not an answer to this letter.", "refused"},
        {"dismiss_letter", Var::array({"l_ask"}), "That letter waits for an answer.", "refused"},
        {"dismiss_letter", Var::array(), "That deed takes 1 words.", "bad_args"},
    };
    // Taken after the war, the fallen house and the letters are set up, so that only what the
    // deeds do is measured.
    const auto before = w.digest();
    for (const auto& c : cases) {
        const Var ans = run("h1", c.f, c.a);
        EXPECT_EQ(ans, (Var{{"ok", false}, {"ret", nullptr}, {"err", c.err}, {"code", c.code}}))
            << c.f << c.a;
        EXPECT_EQ(w.digest(), before) << c.f << c.a;
    }

    // A lord with no town left has nothing to trade from.
    for (const char* sid : {"devon", "tavistock"})
        g.S.at(sid).owner = "free";
    // The owners were changed directly in the records, so the caches are dropped before the gate
    // looks for h2's towns. This comes after the rows because it alters the world on which they
    // are compared.
    g._invalidate();
    // The offer itself is a good one, 5 gold to a lord at peace, so the missing town is the only
    // thing left to refuse.
    EXPECT_EQ(run("h2", "propose_trade", Var::array({"mercia", Var{{"gold", 5}}, none}))["err"],
              "You have no town to trade from.");
}

// A trade's empty amounts are left out of what the lord is shown; a letter of the human's own
// comes back in the shape of every dealing's answer.
TEST_F(GateTest, ATradeAndALetterGoThroughToTheLord) {
    Game& g = *w.g;
    // Read before the trade, as the trade takes the food out of the town.
    const double food = g.S.at("cornwall").res.get("food");
    const Var trade =
        run("h1", "propose_trade", Var::array({"mercia", Var{{"food", 10}, {"wood", 0}}, Var{{"gold", 0}}}));
    ASSERT_EQ(trade["ok"], true) << trade;
    EXPECT_EQ(trade["ret"]["ok"], true) << trade;
    // Ten food go out and nothing comes back, the asked gold being 0. They leave Cornwall, the
    // seat of h1, and not Plymouth.
    EXPECT_EQ(g.S.at("cornwall").res.get("food"), food - 10.0);
    const Var letter = run("h1", "write_letter", Var::array({"mercia", "greet", ""}));
    ASSERT_EQ(letter["ok"], true) << letter;
    // The three keys are ok, text and later, as in the answer to the alliance proposal above.
    EXPECT_EQ(letter["ret"].size(), 3u);
    EXPECT_TRUE(letter["ret"]["text"].is_string());
    // The messenger is not back yet: the letter does not go, and that is a refusal.
    const Var again = run("h1", "write_letter", Var::array({"mercia", "greet", ""}));
    // Here the outer ok is false and err carries the words, unlike a proposal that a lord turns
    // down, where the outer ok stays true and the no is inside ret.
    EXPECT_EQ(again["ok"], false);
    EXPECT_EQ(again["err"].get<std::string>().find("Your last messenger has barely returned."), 0u);
}

// Each deed through the gate as h1 and the same order given straight as h1 on a twin world leave
// the two worlds alike, and the gate answers what the order said.
TEST_F(GateTest, GoodDeedsDoWhatTheOrderDoes) {
    // Built by the same constructor as w, and then given the same deeds in the same order. The
    // test rests on both worlds starting out with equal bytes.
    World twin;
    const int plot = w.free_plot;
    ASSERT_GE(plot, 0);
    const int market = static_cast<int>(w.g->S.at("cornwall").slots.size()) - 1;
    // The rows are one story and not independent cases: each starts from the world the one before
    // it left. Moving, adding or removing a row can change what the later ones meet. Each straight
    // function returns what the order says, an empty text meaning that it was done.
    struct Case {
        std::string f;
        Var a;
        std::function<Var(Game&)> straight;
    } cases[] = {
        {"set_tax", Var::array({2}),
         [](Game& g) {
             // No text is taken from this order, so the function supplies the empty string that
             // stands for success in the comparison below. The other orders called as bare
             // statements are handled the same way.
             g.set_tax(2);
             return Var("");
         }},
        {"set_policy", Var::array({"cornwall", "rations", 2}),
         [](Game& g) { return Var(g.set_policy("cornwall", "rations", 2)); }},
        {"train", Var::array({"cornwall", "spearman", 5}),
         [](Game& g) { return Var(g.train("cornwall", "spearman", 5)); }},
        {"sell_goods", Var::array({"cornwall", "food", 10}),
         [](Game& g) { return Var(g.sell_goods("cornwall", "food", 10)); }},
        {"buy_goods", Var::array({"cornwall", "wood", 2.5}),
         [](Game& g) { return Var(g.buy_goods("cornwall", "wood", 2.5)); }},
        {"start_build", Var::array({"cornwall", "slot", plot, "farm"}),
         [plot](Game& g) { return Var(g.start_build("cornwall", "slot", plot, "farm")); }},
        {"cancel_build", Var::array({"cornwall", 0}),
         [](Game& g) {
             // Position 0 in the queue is the farm started by the row before. The check after the
             // loop that Cornwall's queue is empty depends on this pair.
             g.cancel_build("cornwall", 0);
             return Var("");
         }},
        {"demolish", Var::array({"cornwall", market}),
         [market](Game& g) {
             // Pulls down the market that World placed, so the selling and buying rows must stay
             // above this one while Cornwall still has it.
             g.demolish("cornwall", market);
             return Var("");
         }},
        {"rush_build", Var::array({"plymouth"}), [](Game& g) { return Var(g.rush_build("plymouth")); }},
        {"dismiss", Var::array({"plymouth", "spearman", 3}),
         [](Game& g) {
             g.dismiss("plymouth", "spearman", 3);
             return Var("");
         }},
        {"send_army", Var::array({"cornwall", "plymouth", Var{{"spearman", 10}}, false, "move"}),
         [](Game& g) {
             // The straight order names the marching faction, h1, but the deed's words do not: the
             // gate takes it from the human who sends the deed. The same holds for "trade" with
             // the carts and "player" with the scout, which a client does not send either.
             return Var(g.send_army("h1", "cornwall", "plymouth", Var{{"spearman", 10}}, false, "move"));
         }},
        {"def_set", Var::array({"cornwall", "spearman", "gate", 10}),
         [](Game& g) {
             g.def_set("cornwall", "spearman", "gate", 10);
             return Var("");
         }},
        {"def_reset", Var::array({"plymouth"}),
         [](Game& g) {
             g.def_reset("plymouth");
             return Var("");
         }},
        {"castle_reset", Var::array({"cornwall", true}),
         [](Game& g) {
             g.castle_reset("cornwall", true);
             return Var("");
         }},
        {"set_no_letters", Var::array({true}),
         [](Game& g) {
             g.set_no_letters(true);
             return Var("");
         }},
        {"promote", Var::array(), [](Game& g) { return Var(g.promote()); }},
        {"declare_war_on", Var::array({"h2"}),
         [](Game& g) {
             // Some orders have their check in a separate function. The straight side asks it
             // first and gives the order only when it returns no text, so the gate must do both
             // too and pass on the check's words when it refuses.
             const std::string why = g.declare_war_on_check("h2");
             return Var(why.empty() ? g.declare_war_on("h2") : why);
         }},
        {"send_message", Var::array({"h2", "hail", Var::array()}),
         [](Game& g) {
             const std::string why = g.send_message_check("h2", "hail", Var::array());
             return Var(why.empty() ? g.send_message("h2", "hail", Var::array()) : why);
         }},
        {"read_messages", Var::array(),
         [](Game& g) {
             g.read_messages();
             return Var("");
         }},
        {"drop_mail", Var::array({-1}), [](Game& g) { return Var(g.drop_mail(-1)); }},
        {"send_carts", Var::array({"plymouth", "cornwall", Var{{"stone", 5000.005}}, Var::object()}),
         [](Game& g) {
             // Each town began with 5000 stone, so this load is a hair above it, whereas 5000.02
             // is refused among the bad shapes. The gate must hand the fraction on unrounded, or
             // the two worlds part.
             return Var(
                 g.send_carts("plymouth", "cornwall", Var{{"stone", 5000.005}}, Var::object(), "trade"));
         }},
        {"claim_site", Var::array({"plymouth", "dartmoor", 5, Var::object()}),
         [](Game& g) {
             const std::string why = g.claim_check("plymouth", "dartmoor");
             return Var(why.empty() ? g.claim_site("plymouth", "dartmoor", 5, Var::object()) : why);
         }},
        {"send_scout", Var::array({"plymouth", "tavistock"}),
         [](Game& g) { return Var(g.send_scout("plymouth", "tavistock", "player")); }},
        // Last: the household moves away.
        {"move_home", Var::array({""}),
         [](Game& g) {
             const std::string why = g.move_check("");
             return Var(why.empty() ? g.move_home("") : why);
         }},
    };
    for (const auto& c : cases) {
        const Var ans = run("h1", c.f, c.a);
        Var r;
        {
            // The perspective is held only inside this block, so it has ended by the time the
            // twin's digest is taken, just as the gate has put its own back. The result is
            // declared outside to outlive it.
            SeeAs as(*twin.g, "h1");
            r = c.straight(*twin.g);
        }
        // send_army is set apart because its result comes back in ret and the deed must succeed.
        // For the other rows the text decides: an empty one must give ok and no code, and any
        // other must come back unchanged as err, with the code "refused".
        if (c.f == "send_army") {
            EXPECT_TRUE(ans["ok"]) << ans;
            EXPECT_EQ(ans["ret"], r);
        } else {
            EXPECT_EQ(ans["ok"], r == "") << c.f << ans;
            EXPECT_EQ(ans["err"], r) << c.f;
            EXPECT_EQ(ans["code"], r == "" ? "" : "refused") << c.f;
        }
        // Compared after every row, so the first deed whose effect differs is named before later
        // rows build on the difference.
        EXPECT_EQ(w.digest(), twin.digest()) << c.f;
    }
    // Fixed facts checked without the twin: matching worlds alone would not show that the tax
    // really became 2.
    EXPECT_EQ(w.g->PX.at("h1")->P.tax, 2);
    EXPECT_TRUE(w.g->S.at("cornwall").bq.empty()); // built, then cancelled
    EXPECT_TRUE(w.g->_audit_caches().empty());
}

TEST_F(GateTest, AHandlerThatThrowsIsAFaultAndThePerspectiveComesBack) {
    // An unknown id reaching the army deeds must not throw; a fault is counted only on a bad result.
    const int faults = gate.crashed;
    // Four deeds with three lists of 1, 3 and 5 words make 12 calls, and each must end in an
    // ordinary refusal. The last list is the full shape that send_army takes, an attack from
    // Cornwall on Bryn's Devon.
    for (const char* f : {"pay_danegeld", "appease_rebels", "intercept", "send_army"})
        for (const Var& a : {Var::array({"x"}), Var::array({"cornwall", "x", Var::object()}),
                             Var::array({"cornwall", "devon", Var{{"spearman", 1}}, false, "attack"})})
            EXPECT_FALSE(run("h1", f, a)["ok"]) << f << a;
    // The counter is compared with its value before the calls, so it need not start at zero.
    EXPECT_EQ(gate.crashed, faults);
}

// Random deeds for every name of the table, through the fuzz target: every one is answered, the
// perspective always comes back and the caches stay true to the records.
TEST(GateFuzz, RandomDeedsLeaveTheWorldInOrder) {
    // All 200 rounds run on this one world, so the deeds pile up and a later round meets states
    // that the earlier ones made. A failing round cannot be repeated alone; it needs all those
    // before it.
    auto g = fuzz::gate_world();
    // The seed is fixed and the standard defines the sequence of mt19937, so every run feeds the
    // same bytes.
    std::mt19937 rng(46);
    for (int round = 0; round < 200; ++round) {
        // Gives 64 to 255 bytes: a remainder of 0 leaves 64 and the largest, 191, makes 255. The
        // length is drawn from the same generator as the content, so changing this line changes
        // all the bytes that follow.
        std::vector<std::uint8_t> bytes(64 + rng() % 192);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(rng());
        fuzz::gate_deeds(*g, bytes.data(), bytes.size());
    }
    EXPECT_EQ(g->me, "");
    EXPECT_TRUE(g->_audit_caches().empty());
}

// The kept inputs of the gate's fuzzer (its seeds and what it found), each on a fresh world as the
// fuzzer first meets it: every deed answered, the world left in order.
TEST(GateFuzz, KeptInputsReplay) {
    namespace fs = std::filesystem;
    // The folder is listed in no promised order, so the paths are gathered and sorted to replay
    // them in the same order on every run.
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(ZZ_FIXTURES) / "fuzz" / "gate"))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // With no files the loop below would run no input at all and the test would pass, so an empty
    // folder is made a failure.
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        std::ifstream in(f, std::ios::binary);
        // The empty braces are the end-of-stream iterator, so this reads the whole file byte by
        // byte; binary mode keeps line endings as they are. An empty file gives an empty input,
        // which the target then receives with size 0.
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // A new world for each file, unlike the random rounds above, so an input behaves the same
        // whatever was replayed before it and can be examined alone.
        auto g = fuzz::gate_world();
        EXPECT_EQ(fuzz::gate_deeds(*g, bytes.data(), bytes.size()), 0);
        EXPECT_EQ(g->me, "");
        EXPECT_TRUE(g->_audit_caches().empty());
    }
}

} // namespace
