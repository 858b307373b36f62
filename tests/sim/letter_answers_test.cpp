// Answering the lords' letters: menus against what `answer` accepts, the order of refusals, a
// repeated answer, the effects of answers, follow-ups, deferred deeds and expiry, letters the
// human writes, and the letters' state across a save and a load.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/game.h"
#include "core/orders.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"
#include "sim/letters.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

struct Answers : ::testing::Test {
    Game g{fixture::small_map_setup(7)};
    Letters* L = nullptr;
    std::string lord;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        L = g.ai->letters.get();
        g.P().age = Game::PLAYER_GRACE + 600.0;
        g.clock = 5000.0;
        lord = std::string(Defs::LORD_IDS[0]);
        for (const auto id : Defs::LORD_IDS)
            if (g.F.at(std::string(id)).pers == "honourable") lord = std::string(id);
        g.F.at(lord).alive = true;
        g.F.at(lord).temper = 0.2; // never takes an answer strangely
        gold("player", 1000.0);
        gold(lord, 1000.0);
        L->force_reply = "now";
        L->force_follow = 0;
    }
    void gold(const std::string& fid, double v) { Purse::of(g.F.at(fid).res).set("gold", v); }
    double gold(const std::string& fid) const { return g.F.at(fid).res.gold(); }
    // Posts a letter of the lord straight into the list, as `send` would leave it.
    std::string post(const std::string& kind, Var data = Var::object()) {
        const std::string id = g._new_id("o");
        data["id"] = id;
        data["from"] = lord;
        data["type"] = kind;
        data["t"] = g.clock;
        data["needs_answer"] = true;
        data["text"] = "A letter.";
        data["exp"] = g.clock + Letters::ANSWER_LIFE;
        g.offers().push_back(data);
        return id;
    }
    const Var* letter(const std::string& id) {
        const int i = L->_find(id);
        return i < 0 ? nullptr : &g.offers()[static_cast<std::size_t>(i)];
    }
    double mod(const std::string& fid, const std::string& why) const {
        for (const Mod& m : g.lv(fid).mods)
            if (m.r == why) return m.v;
        return 0.0;
    }
    Var menu(const std::string& id) { return L->choices(*letter(id)); }
    const Var* pick(const Var& m, const std::string& cid) {
        for (const Var& c : m)
            if (c["id"] == cid) return &c;
        return nullptr;
    }
};

} // namespace

// Every kind with a menu, each answer: what the menu says of it and what `answer` does with it.
TEST_F(Answers, MenuDecidesWhatAnswerAccepts) {
    struct Case {
        std::string kind;
        Var data;
        double purse;
        std::string id;
        std::string label; // "" when not checked
        bool ok;
    };
    const std::vector<Case> cases{
        {"greeting", Var::object(), 40.0, "gift", "Answer with a gift of 50 gold", false},
        {"greeting", Var::object(), 50.0, "gift", "", true},
        {"tribute", Var{{"amount", 180}}, 179.9995, "yes", "Pay 180 gold", true},
        {"tribute", Var{{"amount", 180}}, 179.9, "yes", "", false},
        {"peace", Var{{"amount", 300}}, 0.0, "yes", "", true},
        {"border", Var{{"amount", 70}}, 69.0, "pay", "Send 70 gold to soothe them", false},
        {"alms", Var{{"amount", 70}}, 14.0, "small", "Send a few coins (15 gold)", false},
        {"secret", Var{{"amount", 75}}, 30.0, "haggle", "Offer 30 gold", true},
        {"wager", Var{{"amount", 40}}, 60.0, "double", "Double the stakes (80 gold)", false},
        {"feast", Var::object(), 39.0, "attend", "", false},
        {"wedding", Var{{"amount", 50}, {"amount2", 20}}, 30.0, "gift", "Send a wedding gift of 20 gold",
         true},
        {"question", Var::object(), 0.0, "coin", "Advise them to let gold settle it", true},
        {"caught", Var{{"amount", 90}, {"that", "that it rained"}}, 0.0, "amends", "Demand 90 gold in amends",
         true},
        {"back", Var{{"p", false}, {"amount", 25}}, 10.0, "gift", "Send 25 gold with a kind word", false},
        {"back", Var{{"p", false}, {"amount", 25}}, 10.0, "mend", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + ":" + c.id);
        gold("player", c.purse);
        g.set_rel("player", lord, c.kind == "peace" ? "war" : "peace");
        const std::string id = post(c.kind, c.data);
        const Var m = menu(id);
        const Var* ch = pick(m, c.id);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ((*ch)["ok"], c.ok);
        if (!c.label.empty()) {
            EXPECT_EQ((*ch)["text"], c.label);
        }
        if (!c.ok) {
            EXPECT_FALSE((*ch)["why"].get<std::string>().empty());
        }
        const double before = gold("player");
        const std::string r = L->answer(id, c.id);
        if (c.ok) {
            EXPECT_EQ(r.rfind('!', 0), std::string::npos) << r;
            EXPECT_EQ(letter(id), nullptr);
        } else {
            EXPECT_EQ(r, "!You cannot do that now.");
            EXPECT_NE(letter(id), nullptr);
            EXPECT_EQ(gold("player"), before);
        }
    }
}

TEST_F(Answers, MenusShapedByTheLetter) {
    // Only a claim brings the rider; a pleased "back" has no menu at all.
    EXPECT_EQ(pick(menu(post("warning")), "check"), nullptr);
    EXPECT_NE(pick(menu(post("gossip", Var{{"c", Var{{"k", "poor"}}}})), "check"), nullptr);
    EXPECT_TRUE(menu(post("back", Var{{"p", true}})).empty());
    EXPECT_TRUE(menu(post("news")).empty());
    // A riddle shows its answers in the drawn order, "a1" the right one.
    const Var r = menu(post("riddle", Var{{"rid", 0}, {"opts", Var::array({3, 1, 2})}}));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0]["id"], "a3");
    EXPECT_EQ(r[1]["id"], "a1");
    EXPECT_EQ(r[3]["id"], "pass");
    // A lord with 120 gold offers peace for 300: it can pay 120, and "more" asks 480.
    gold(lord, 120.0);
    const Var p = menu(post("peace", Var{{"amount", 300}}));
    EXPECT_EQ(p[0]["text"], "Take 120 gold and make peace");
    EXPECT_EQ(p[1]["text"], "Demand 480 gold");
    // Goods asked can be sent only from a trade town.
    for (const auto& sid : std::vector<std::string>(g.settlements_of("player")))
        g.S.at(sid).owner = lord;
    g._invalidate();
    const Var q = menu(post("request", Var{{"goods", Var{{"food", 60}}}}));
    EXPECT_FALSE(q[0]["ok"].get<bool>());
    EXPECT_FALSE(q[1]["ok"].get<bool>());
    EXPECT_EQ(q[1]["text"], "Offer it for 30 gold");
    EXPECT_TRUE(q[2]["ok"].get<bool>());
}

TEST_F(Answers, PricesAndSums) {
    Goods food, iron;
    food.set("food", 60.0);
    iron.set("iron", 100.0);
    EXPECT_EQ(Letters::_goods_price(food), 30);
    EXPECT_EQ(Letters::_goods_price(iron), 165);
    EXPECT_EQ(Letters::_half(30), 10);
    EXPECT_EQ(Letters::_half(75), 30);
    EXPECT_EQ(Letters::_quarter(30), 5);
    EXPECT_EQ(Letters::_quarter(70), 15);
    gold(lord, 37.6);
    EXPECT_EQ(L->_take_from(lord, 50.0), 37.0);
    EXPECT_TRUE(L->_goods_to_player(lord, food).empty() || g.F.at(lord).res.get("food") >= 0.0);
}

TEST_F(Answers, RefusalsInTheirOrder) {
    EXPECT_EQ(L->answer("o-none", "warm"), "!That letter has expired.");
    const std::string wrong = post("greeting");
    EXPECT_EQ(L->answer(wrong, "bow"), "!That is not an answer to this letter.");
    EXPECT_NE(letter(wrong), nullptr);
    // The war is over before the peace letter is answered: the letter goes.
    g.set_rel("player", lord, "truce", Var{{"until", g.clock + 999.0}});
    const std::string peace = post("peace", Var{{"amount", 100}});
    EXPECT_EQ(L->answer(peace, "yes"), "!That war is over.");
    EXPECT_EQ(letter(peace), nullptr);
    // A fallen house comes before everything but a missing letter, even a choice off the menu.
    g.F.at(lord).alive = false;
    EXPECT_EQ(L->answer(wrong, "bow"), "!That house has fallen.");
    EXPECT_EQ(letter(wrong), nullptr);
}

TEST_F(Answers, RepeatedAnswerChangesNothingTwice) {
    const std::string id = post("greeting");
    EXPECT_EQ(L->answer(id, "gift"), "");
    EXPECT_EQ(gold("player"), 950.0);
    EXPECT_EQ(mod(lord, "A courteous neighbour"), 12.0);
    // The same order through the table of orders, as a retried click or deed would send it.
    const OrderRun again = run_order(g, "answer_letter", Var::array({id, "gift"}));
    ASSERT_TRUE(again.ran);
    EXPECT_EQ(again.ret, "!That letter has expired.");
    EXPECT_EQ(gold("player"), 950.0);
    EXPECT_EQ(g.P().stats.answered, 1);
    // The reply note came at once, labelled with the answer.
    const Var& note = g.offers().back();
    EXPECT_EQ(note["type"], "note");
    EXPECT_EQ(note["you"], "Answer with a gift of 50 gold");
    EXPECT_EQ(note["needs_answer"], false);
}

TEST_F(Answers, EffectsOfAnswers) {
    // Peace for a sum: the lord pays what it has, a truce follows and the chronicle says so.
    g.set_rel("player", lord, "war");
    gold(lord, 80.0);
    EXPECT_EQ(L->answer(post("peace", Var{{"amount", 100}}), "yes"), "");
    EXPECT_EQ(gold("player"), 1080.0);
    EXPECT_EQ(g.get_rel("player", lord), "truce");
    // Yielding to a threat with 3 honour leaves none, and the lord keeps quiet a while.
    g.P().honour = 3.0;
    EXPECT_EQ(L->answer(post("threat"), "yield"), "");
    EXPECT_EQ(g.P().honour, 0.0);
    EXPECT_EQ(g.lv(lord).quiet_t, g.clock + 2400.0);
    // A rider costs 15 gold and is booked to come back.
    gold("player", 100.0);
    EXPECT_EQ(L->answer(post("warning", Var{{"c", Var{{"k", "poor"}, {"who", lord}}}}), "check"), "");
    EXPECT_EQ(gold("player"), 85.0);
    ASSERT_FALSE(g.lv(lord).due.empty());
    EXPECT_EQ(g.lv(lord).due.back()["do"], "check");
    // A loan of 60 is to come back as 65.
    EXPECT_EQ(L->answer(post("beg", Var{{"amount", 60}}), "lend"), "");
    EXPECT_EQ(gold("player"), 25.0);
    EXPECT_EQ(g.lv(lord).due.back()["do"], "pay");
    EXPECT_EQ(g.lv(lord).due.back()["amount"], 65.0);
    // Calling a favour owed: at most two are kept.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(L->answer(post("grateful", Var{{"amount", 10}}), "favour"), "");
    EXPECT_EQ(g.lv(lord).owes, 2);
    // A wrong riddle answer still pleases.
    EXPECT_EQ(L->answer(post("riddle", Var{{"rid", 0}}), "a2"), "");
    EXPECT_EQ(L->memory(lord).back().k, "riddle:wrong");
    EXPECT_TRUE(L->memory(lord).back().p);
}

TEST_F(Answers, FollowUpsStopAfterThreeTurnsAndOneWaitsAtATime) {
    L->force_follow = 1;
    const auto follows = [&] {
        int n = 0;
        for (const Var& d : g.lv(lord).due)
            n += d["do"] == "follow";
        return n;
    };
    L->_maybe_follow(lord, "greeting:warm", true, 3);
    EXPECT_EQ(follows(), 0);
    L->_maybe_follow(lord, "greeting:warm", true, 2);
    EXPECT_EQ(follows(), 1);
    EXPECT_EQ(g.lv(lord).due.back()["turn"], 3);
    L->_maybe_follow(lord, "greeting:warm", true, 0);
    EXPECT_EQ(follows(), 1);
}

TEST_F(Answers, DeferredDeedsCapTheirListAndFallDue) {
    for (int i = 0; i < 12; ++i)
        L->_due(lord,
                Var{{"do", "result"}, {"at", g.clock + 10.0 + i}, {"key", "question:mercy"}, {"good", true}});
    EXPECT_EQ(g.lv(lord).due.size(), Letters::DUE_KEPT);
    EXPECT_EQ(g.lv(lord).due.front()["at"], g.clock + 12.0);
    // A saved deed of an unknown kind is dropped; the due ones are carried out.
    g.lv(lord).due.push_back(Var{{"do", "summon_dragons"}, {"at", 0.0}});
    g.clock += 100.0;
    const std::size_t before = g.offers().size();
    L->tick(Letters::BEAT);
    EXPECT_TRUE(g.lv(lord).due.empty());
    EXPECT_EQ(g.offers().size(), before + Letters::DUE_KEPT);
    EXPECT_GT(mod(lord, "Gave us good counsel"), 0.0);
}

TEST_F(Answers, DebtsAreRetriedThenWrittenOff) {
    gold(lord, 0.0);
    L->_due(lord, Var{{"do", "pay"}, {"at", g.clock}, {"amount", 110.0}, {"lie", -1}});
    for (int i = 0; i < 4; ++i) {
        g.clock += 301.0;
        L->tick(Letters::BEAT);
    }
    EXPECT_TRUE(g.lv(lord).due.empty());
    bool written_off = false;
    for (const auto& e : g.chronicle())
        written_off |=
            e.text.find("could not pay all that was owed to you: 110 gold of it will never come.") !=
            std::string::npos;
    EXPECT_TRUE(written_off);
    EXPECT_EQ(gold("player"), 1000.0);
}

TEST_F(Answers, UnansweredLettersLapseWithTheirPenalty) {
    const std::string silence = post("silence", Var{{"amount", 20}});
    const std::string gossip = post("gossip");
    for (const auto& id : {silence, gossip})
        g.offers()[static_cast<std::size_t>(L->_find(id))]["exp"] = g.clock - 1.0;
    L->tick(Letters::BEAT);
    EXPECT_EQ(letter(silence), nullptr);
    EXPECT_EQ(letter(gossip), nullptr);
    EXPECT_LT(mod(lord, "Left our letter unanswered"), 0.0);
    EXPECT_EQ(L->memory(lord).back().k.rfind(":unanswered"), L->memory(lord).back().k.size() - 11);
}

TEST_F(Answers, PlayerWritesRefusalsAndTheWager) {
    g.pace = 2.0;
    EXPECT_EQ(L->player_writes(lord, "sing")["text"], "You cannot write that.");
    EXPECT_EQ(L->player_writes(lord, "about", lord)["text"], "Ask about which house?");
    gold("player", L->wager_stake() - 1.0);
    const Var poor = L->player_writes(lord, "wager");
    EXPECT_EQ(poor["done"], false);
    EXPECT_EQ(poor["text"], "You need " + std::to_string(L->wager_stake()) + " gold to stake on a wager.");
    // A refusal starts no wait; a letter does, shown in real time at pace 2.
    const Var first = L->player_writes(lord, "greet");
    EXPECT_EQ(first["done"], true);
    g.clock += 30.0;
    const Var soon = L->player_writes(lord, "greet");
    EXPECT_EQ(soon["done"], false);
    EXPECT_EQ(soon["text"],
              "Your last messenger has barely returned. Write again in " + Game::fmt_time(60.0) + ".");
    // Wagers until one is lost: the stake is paid, the answer is cold, and it is not a refusal.
    for (int i = 0; i < 40; ++i) {
        g.clock += 151.0;
        gold("player", 1000.0);
        g.F.at(lord).mood = 0.5;
        const Var r = L->player_writes(lord, "wager");
        ASSERT_EQ(r["done"], true);
        if (L->memory(lord).back().k == "write:wager:lost") {
            EXPECT_EQ(r["ok"], false);
            EXPECT_EQ(gold("player"), 1000.0 - L->wager_stake());
            return;
        }
    }
    ADD_FAILURE() << "no wager lost in forty";
}

TEST_F(Answers, LettersStateSurvivesSaveAndLoad) {
    const fs::path dir = fs::temp_directory_path() / ("zz_answers_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    GameSetup setup = fixture::small_map_setup(7);
    setup.user_dir = dir;
    Game a(setup);
    ASSERT_EQ(a.new_game(Var{{"nosave", true}}), "");
    Letters& la = *a.ai->letters;
    la.force_reply = "late";
    const std::string fid(Defs::LORD_IDS[0]);
    a.lv(fid).owes = 1;
    a.lv(fid).quiet_t = 777.0;
    a.lv(fid).wrote_t = 55.0;
    la._due(fid,
            Var{{"do", "dig"}, {"at", 900.0}, {"amount", 40}, {"shire", "Kent"}, {"out", 1}, {"lie", -1}});
    la._put_note(fid, "A note.", "You chose: nothing", true);
    ASSERT_TRUE(a.save_game());
    Game b(setup);
    ASSERT_TRUE(b.load_game());
    EXPECT_EQ(b.lv(fid).owes, 1);
    EXPECT_EQ(b.lv(fid).quiet_t, 777.0);
    EXPECT_EQ(b.lv(fid).wrote_t, 55.0);
    EXPECT_EQ(b.lv(fid).due, a.lv(fid).due);
    EXPECT_EQ(b.offers(), a.offers());
    std::error_code ec;
    fs::remove_all(dir, ec);
}
