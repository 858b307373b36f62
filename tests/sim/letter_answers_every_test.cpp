// Every answer of every letter kind, driven through `answer` on a world where the menu offers it:
// for lords of each nature, calm and wild, and again with other draws. No answer that the menu
// marks possible may be refused, and none may leave the world inconsistent: goods below nothing
// or not finite, a letter left behind, a raw placeholder in a letter, a cache out of step, more
// deeds than a lord keeps. The deeds the answers set off are then run to their end the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"
#include "sim/letter_tables.h"
#include "sim/letters.h"

using namespace zz;

namespace {

// The data a letter of each kind carries when it is sent, as far as its answers read it.
Var data_for(const std::string& kind, const std::string& other) {
    const Var claim{{"k", "poor"}, {"who", other}};
    static const std::map<std::string, Var> DATA{
        {"trade", Var{{"give", Var{{"wood", 40}}}, {"get", Var{{"food", 30}}}}},
        {"tribute", Var{{"amount", 60}}},
        {"request", Var{{"goods", Var{{"food", 30}}}}},
        {"border", Var{{"amount", 40}}},
        {"vein", Var{{"oid", "gv2"}, {"amount", 40}}},
        {"tournament", Var{{"amount", 120}}},
        {"peace", Var{{"amount", 100}}},
        {"wedding", Var{{"amount", 50}, {"amount2", 20}}},
        {"birth", Var{{"amount", 30}}},
        {"wager", Var{{"amount", 40}}},
        {"riddle", Var{{"rid", 0}, {"opts", Var::array({2, 3, 1})}}},
        {"outlaws", Var{{"amount", 40}}},
        {"passage", Var{{"amount", 30}}},
        {"present", Var{{"amount", 30}}},
        {"hunt", Var{{"amount", 30}}},
        {"alms", Var{{"amount", 40}}},
        {"fair", Var{{"amount", 30}}},
        {"apology", Var{{"amount", 30}}},
        {"treasure", Var{{"amount", 40}, {"shire", "Kent"}}},
        {"secret", Var{{"amount", 60}}},
        {"beg", Var{{"amount", 60}}},
        {"grateful", Var{{"amount", 30}}},
        {"silence", Var{{"amount", 20}}},
        {"poach", Var{{"amount", 30}}},
        {"caught", Var{{"amount", 30}, {"that", "that it rained"}}},
        {"back", Var{{"p", false}, {"amount", 25}, {"key", "greeting:cold"}}},
    };
    Var d = DATA.contains(kind) ? DATA.at(kind) : Var::object();
    if (kind == "help" || kind == "opinion" || kind == "secret" || kind == "gloat") d["other"] = other;
    if (kind == "help") d["enemy"] = other;
    if (kind == "warning" || kind == "gossip") d["c"] = claim;
    return d;
}

struct EveryAnswer : ::testing::Test {
    Game g{fixture::small_map_setup(5)};
    Letters* L = nullptr;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        L = g.ai->letters.get();
        g.P().age = Game::PLAYER_GRACE + 600.0;
        g.clock = 5000.0;
    }
    // One lord of each nature.
    std::vector<std::string> lords() const {
        std::vector<std::string> out;
        std::set<std::string> seen;
        for (const auto id : Defs::LORD_IDS) {
            const Faction& f = g.F.at(std::string(id));
            if (seen.insert(f.pers).second) out.emplace_back(id);
        }
        return out;
    }
    // Everything an answer may need, set afresh before each one.
    void stock(const std::string& lord, const std::string& other, const std::string& kind) {
        for (const std::string& fid : {std::string("player"), lord, other}) {
            Faction& f = g.F.at(fid);
            f.alive = true;
            Purse::of(f.res).set("gold", 2000.0);
            for (const char* good : {"food", "wood", "stone", "iron"})
                Purse::of(f.res).set(good, 800.0);
        }
        const std::string town = g.trade_town();
        ASSERT_FALSE(town.empty());
        for (const char* good : {"food", "wood", "stone", "iron"})
            Purse::of(g.S.at(town).res).set(good, 800.0);
        if (g.O.at("gv2").owner != "player")
            g._take_site("gv2", "player", Units{{"spearman", 5}}, 6.0, "cornwall");
        for (const std::string& fid : {lord, other})
            g.set_rel("player", fid, kind == "peace" || kind == "plea" ? "war" : "peace");
        g.set_rel(lord, other, "peace");
        g._invalidate();
    }
    // Posts a letter of the lord into the list with its data completed as `send` completes it.
    std::string post(const std::string& lord, const std::string& kind, const Var& given) {
        Var data = L->_prep(lord, kind, given);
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
    // What must hold after any answer or deed.
    void consistent(const std::string& where) {
        SCOPED_TRACE(where);
        for (const auto& [fid, f] : g.F)
            for (std::size_t i = 0; i < Goods::N; ++i) {
                ASSERT_TRUE(std::isfinite(f.res[i])) << fid << " " << Goods::name_at(i);
                ASSERT_GE(f.res[i], -1e-6) << fid << " " << Goods::name_at(i);
            }
        for (const auto& [sid, s] : g.S)
            for (std::size_t i = 0; i < Goods::N; ++i)
                ASSERT_GE(s.res[i], -1e-6) << sid << " " << Goods::name_at(i);
        for (const Var& o : g.offers()) {
            const std::string text = o.value("text", "");
            EXPECT_FALSE(text.empty()) << o.dump();
            EXPECT_EQ(text.find('{'), std::string::npos) << text;
            EXPECT_EQ(text.find('%'), std::string::npos) << text;
        }
        for (const auto id : Defs::LORD_IDS) {
            const std::string fid(id);
            EXPECT_TRUE(std::isfinite(g.opinion(fid))) << fid;
            EXPECT_LE(g.lv(fid).due.size(), Letters::DUE_KEPT) << fid;
            for (const Var& d : g.lv(fid).due)
                EXPECT_TRUE(d.contains("do") && d["at"].is_number()) << d.dump();
        }
        EXPECT_GE(g.P().honour, 0.0);
    }
};

} // namespace

TEST_F(EveryAnswer, NoneRefusedWhereTheMenuAllowsItNoneLeavesTheWorldUnsound) {
    const std::vector<std::string> who = lords();
    ASSERT_GE(who.size(), 4u);
    std::set<std::string> kinds_done;
    int answered = 0;
    for (const bool wild : {false, true})
        for (int round = 0; round < 2; ++round)
            for (std::size_t w = 0; w < who.size(); ++w) {
                const std::string lord = who[w], other = who[(w + 1) % who.size()];
                g.F.at(lord).temper = wild ? 0.9 : 0.2;
                for (const std::string_view k : letter_tables::body_kinds()) {
                    const std::string kind(k);
                    stock(lord, other, kind);
                    const Var d = data_for(kind, other);
                    post(lord, kind, d);
                    const Var menu = L->choices(g.offers().back());
                    g.offers().erase(g.offers().size() - 1);
                    for (const Var& c : menu) {
                        const std::string cid = c["id"];
                        SCOPED_TRACE(lord + " " + kind + ":" + cid + (wild ? " wild" : ""));
                        stock(lord, other, kind);
                        ASSERT_TRUE(c["ok"].get<bool>()) << c.value("why", "");
                        const std::string oid = post(lord, kind, d);
                        const int before = g.P().stats.answered;
                        const double purse = g.F.at("player").res.gold();
                        const Stock stores = g.S.at(g.trade_town()).res;
                        const std::string r = L->answer(oid, cid);
                        // Nothing is taken beyond what the menu said the answer costs.
                        const Goods cost = Goods::from_var(c["cost"]);
                        EXPECT_GE(g.F.at("player").res.gold(), purse - cost.gold() - 1e-6);
                        for (std::size_t i = 1; i < Goods::N; ++i)
                            EXPECT_GE(g.S.at(g.trade_town()).res[i], stores[i] - cost[i] - 1e-6)
                                << Goods::name_at(i);
                        EXPECT_NE(r.rfind('!', 0), 0u) << r;
                        EXPECT_EQ(L->_find(oid), -1);
                        EXPECT_EQ(g.P().stats.answered, before + 1);
                        EXPECT_EQ(L->answer(oid, cid), "!That letter has expired.");
                        consistent(kind + ":" + cid);
                        kinds_done.insert(kind);
                        ++answered;
                    }
                    // Keep the list short, as a player putting notes away would.
                    while (g.offers().size() > 12)
                        g.offers().erase(0);
                }
                // The deeds set off come due: replies, follow-ups, debts, riders, digs and results.
                for (int beat = 0; beat < 400; ++beat) {
                    g.clock += Letters::BEAT;
                    L->tick(Letters::BEAT);
                    while (g.offers().size() > 12)
                        g.offers().erase(0);
                }
                consistent("after the deeds of " + lord);
                EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
            }
    // Every kind with a menu was reached.
    for (const std::string_view k : letter_tables::body_kinds()) {
        const Var m = L->choices(Var{{"type", std::string(k)}, {"p", false}});
        if (!m.empty()) {
            EXPECT_TRUE(kinds_done.contains(std::string(k))) << k;
        }
    }
    EXPECT_GT(answered, 500);
}

// A player with nothing: every answer that costs something is marked impossible, with its reason,
// and `answer` refuses it without moving anything or losing the letter.
TEST_F(EveryAnswer, AnAnswerThatCannotBePaidIsRefusedAndMovesNothing) {
    const std::string lord = lords().front(), other = lords().back();
    int refused = 0;
    for (const std::string_view k : letter_tables::body_kinds()) {
        const std::string kind(k);
        stock(lord, other, kind);
        Purse::of(g.F.at("player").res).set("gold", 0.0);
        const std::string town = g.trade_town();
        for (const char* good : {"food", "wood", "stone", "iron"})
            Purse::of(g.S.at(town).res).set(good, 0.0);
        const std::string oid = post(lord, kind, data_for(kind, other));
        for (const Var& c : L->choices(g.offers().back())) {
            if (Goods::from_var(c["cost"]).empty()) continue;
            SCOPED_TRACE(kind + ":" + c.value("id", ""));
            EXPECT_FALSE(c["ok"].get<bool>());
            EXPECT_FALSE(c.value("why", "").empty());
            const Var purse = save_value(g.F.at("player").res), stores = save_value(g.S.at(town).res);
            const Var lord_purse = save_value(g.F.at(lord).res);
            EXPECT_EQ(L->answer(oid, c.value("id", "")), "!You cannot do that now.");
            EXPECT_NE(L->_find(oid), -1);
            EXPECT_EQ(save_value(g.F.at("player").res), purse);
            EXPECT_EQ(save_value(g.S.at(town).res), stores);
            EXPECT_EQ(save_value(g.F.at(lord).res), lord_purse);
            ++refused;
        }
        g.offers() = Var::array();
    }
    EXPECT_GT(refused, 30);
}
