// The human's dealings with the computer lords through the table of orders: gifts, trades, truces,
// alliances, tribute, vassals and their absorbing, war on a sworn lord, free towns bought; bad
// dealings refused with nothing moved; help letters to a human ally; small talk on its clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/defs.h"
#include "core/game.h"
#include "core/names.h"
#include "core/orders.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"
#include "sim/letters.h"

using namespace zz;

namespace {

// The small map: the player holds Cornwall; the lords a test needs are handed Devon's places.
struct LordDealings : ::testing::Test {
    Game g{fixture::small_map_setup(7)};
    AI* ai = nullptr;

    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        ai = g.ai.get();
        g.P().age = Game::PLAYER_GRACE + 600.0;
        g.clock = 5000.0;
        for (const auto id : Defs::LORD_IDS) {
            g.F.at(std::string(id)).alive = true;
            for (const auto other : Defs::LORD_IDS)
                if (id < other) g.set_rel(std::string(id), std::string(other), "peace");
        }
        gold("player", 5000.0);
    }
    Var deal(std::string_view name, const Var& args) {
        const OrderRun r = run_order(g, name, args);
        EXPECT_TRUE(r.ran) << name;
        return r.ret;
    }
    void gold(const std::string& fid, double v) { Purse::of(g.F.at(fid).res).set("gold", v); }
    double gold(const std::string& fid) const { return g.F.at(fid).res.gold(); }
    void give(const std::string& sid, const std::string& fid, int men) {
        g.S.at(sid).owner = fid;
        g.S.at(sid).gar = Units{{"spearman", men}};
        g._invalidate();
    }
    // Sets the lord's opinion of the player, a hair above v so that a sum of parts rounded on the
    // way still reaches it: two lasting reasons, each of at least a point (a smaller reason does
    // not count).
    void opinion(const std::string& fid, double v) {
        std::erase_if(g.lv(fid).mods, [](const Mod& m) { return m.r == "test" || m.r == "test2"; });
        g._op.erase(fid);
        const double d = v + 1e-7 - g.opinion(fid);
        const double off = std::fabs(d + 50.0) < 1.0 ? -50.0 : 50.0;
        g.add_mod(fid, "test", d + off, 0.0);
        g.add_mod(fid, "test2", -off, 0.0);
        ASSERT_NEAR(g.opinion(fid), v, 1e-6) << fid;
    }
    double mod(const std::string& fid, const std::string& reason) const {
        for (const Mod& m : g.lv(fid).mods)
            if (m.r == reason) return m.v;
        return 0.0;
    }
    std::string name(const std::string& fid) const { return Names::in_text(g.F.at(fid).name); }
    std::string line(std::string_view kind, const std::string& fid) const {
        return std::string(Defs::line(kind, g.F.at(fid).pers));
    }
    const std::string& last_log() const { return g.chronicle().back().text; }
    static Var res(bool ok, const std::string& text) { return Var{{"ok", ok}, {"text", text}}; }
};

} // namespace

TEST_F(LordDealings, GiftsGiveLessAndLessByTheLordsPurseAndNature) {
    struct Case {
        const char* fid;
        double gold;
        int shown;
    } cases[] = {{"mercia", 100, 15}, {"anglia", 100, 18}, {"mercia", 400, 25}, {"northumbria", 400, 30}};
    for (const auto& c : cases) {
        gold(c.fid, 500.0);
        g.lv(c.fid).gifts = 0.0;
        EXPECT_EQ(deal("gift", Var::array({c.fid, c.gold})),
                  res(true, g.F.at(c.fid).ruler + " gladly accepts your gift. (+" + std::to_string(c.shown) +
                                " opinion)"))
            << c.fid;
        EXPECT_EQ(gold(c.fid), 500.0 + c.gold);
    }
    // A second gift of 100 to the pious lord, now holding 500 more: +9 on the 15.625 before.
    gold("mercia", 500.0);
    g.lv("mercia").gifts = 0.0;
    g.lv("mercia").mods.clear();
    const double purse = gold("player");
    deal("gift", Var::array({"mercia", 100}));
    const Var second = deal("gift", Var::array({"mercia", 100}));
    EXPECT_EQ(second["text"].get<std::string>().substr(second["text"].get<std::string>().find("(+")),
              "(+9 opinion)");
    EXPECT_NEAR(mod("mercia", "Gifts"), 15.625 + 10.0 * 100.0 / 68.0 / (1.0 + 15.625 / 30.0), 1e-9);
    EXPECT_DOUBLE_EQ(gold("player"), purse - 200.0);
    // A single coin still counts for something.
    EXPECT_EQ(deal("gift", Var::array({"ridings", 1}))["text"],
              g.F.at("ridings").ruler + " gladly accepts your gift. (+1 opinion)");
}

TEST_F(LordDealings, TradesAreScoredByWorthFillAndMargin) {
    // What a good is worth by how full the lord's stores are.
    const double cap = g.pool_cap("anglia");
    for (const auto& [fill, mult] : std::vector<std::pair<double, double>>{
             {0.1, 1.6}, {0.2, 1.25}, {0.5, 1.0}, {0.7, 0.8}, {0.9, 0.6}}) {
        Purse::of(g.F.at("anglia").res).set("food", fill * cap);
        EXPECT_DOUBLE_EQ(ai->res_value("anglia", "food"), 0.45 * mult) << fill;
    }
    // The margin of each nature at opinion 0.
    const std::pair<const char*, double> margins[] = {{"ridings", 1.0875}, {"northumbria", 1.255},
                                                      {"anglia", 0.96},    {"weald", 1.1},
                                                      {"mercia", 1.1125},  {"regency", 1.105}};
    const Var give{{"gold", 100}}, get{{"food", 50}};
    for (const auto& [fid, margin] : margins) {
        opinion(fid, 0.0);
        const double fair = 100.0 * ai->res_value(fid, "gold") / (50.0 * ai->res_value(fid, "food"));
        EXPECT_NEAR(ai->trade_eval(fid, give, get), fair / margin, 1e-6) << fid;
    }
    EXPECT_DOUBLE_EQ(ai->trade_eval("anglia", give, Var::object()), 2.0);
    EXPECT_DOUBLE_EQ(ai->trade_eval("anglia", give, Var{{"food", 1e5}}), 0.0);
    g.set_rel("player", "anglia", "war");
    EXPECT_DOUBLE_EQ(ai->trade_eval("anglia", give, get), 0.0);
    // At war a trade is refused and the lord is pestered; nothing moves.
    const double purse = gold("player");
    EXPECT_EQ(deal("propose_trade", Var::array({"anglia", give, get})), res(false, line("refuse", "anglia")));
    EXPECT_DOUBLE_EQ(mod("anglia", "Pestered with poor deals"), -1.0);
    EXPECT_DOUBLE_EQ(gold("player"), purse);

    // A good trade: gold from the purse for food into the seat's stock, both ways.
    g.set_rel("player", "anglia", "peace");
    const std::string town = g.trade_town();
    const double food = g.stock_of(town, "food"), lord_food = g.F.at("anglia").res.get("food");
    const double lord_gold = gold("anglia");
    ASSERT_GE(ai->trade_eval("anglia", Var{{"gold", 300}}, Var{{"food", 10}}), 1.0);
    EXPECT_EQ(deal("propose_trade", Var::array({"anglia", Var{{"gold", 300}}, Var{{"food", 10}}})),
              res(true, line("accept", "anglia")));
    EXPECT_DOUBLE_EQ(gold("player"), purse - 300.0);
    EXPECT_DOUBLE_EQ(g.stock_of(town, "food"), food + 10.0);
    EXPECT_DOUBLE_EQ(g.F.at("anglia").res.get("food"), lord_food - 10.0);
    EXPECT_DOUBLE_EQ(gold("anglia"), lord_gold + 300.0);
    EXPECT_DOUBLE_EQ(mod("anglia", "Trade partner"), 8.0);
    EXPECT_EQ(g.P().stats.trades, 1);
    Goods gave, got;
    gave.set("gold", 300.0);
    got.set("food", 10.0);
    EXPECT_EQ(last_log(), "Traded " + Defs::res_str(gave) + " for " + Defs::res_str(got) + " with " +
                              name("anglia") + ".");
    // More than the town holds.
    EXPECT_EQ(deal("propose_trade", Var::array({"anglia", Var{{"gold", 1e6}}, Var::object()})),
              res(false, "You don't have that much at " + g.place_name(town) + "."));
}

TEST_F(LordDealings, TrucesAndAlliancesByNeedAndOpinion) {
    // At war the honourable lord's need of -9.5 falls by 10 and its weariness (and by 25 more
    // were it the weaker).
    give("devon", "ridings", 400);
    g.set_rel("player", "ridings", "war");
    g.lv("ridings").weary = 5.0;
    opinion("ridings", -25.0);
    EXPECT_EQ(deal("propose_truce", Var::array({"ridings"})), res(false, line("refuse", "ridings")));
    opinion("ridings", -24.0);
    EXPECT_EQ(deal("propose_truce", Var::array({"ridings"})), res(true, line("accept", "ridings")));
    EXPECT_EQ(g.get_rel("player", "ridings"), "truce");
    EXPECT_DOUBLE_EQ(g.rel.at(g.rel_key("player", "ridings")).until.value_or(0.0), g.clock + 2400.0);
    EXPECT_DOUBLE_EQ(g.lv("ridings").weary, 0.0);
    EXPECT_EQ(last_log(), "You signed a truce with " + name("ridings") + ".");

    // The alliance: the honourable lord needs 25.
    g.set_rel("player", "ridings", "war");
    EXPECT_EQ(deal("propose_alliance", Var::array({"ridings"})),
              res(false, "We are at war! Make peace first."));
    g.set_rel("player", "ridings", "peace");
    opinion("ridings", 24.5);
    EXPECT_EQ(deal("propose_alliance", Var::array({"ridings"})),
              res(false, line("refuse", "ridings") + " (They need to like you more: 24 / 25)"));
    opinion("ridings", 25.0);
    const double honour = g.P().honour;
    EXPECT_EQ(deal("propose_alliance", Var::array({"ridings"})), res(true, line("accept", "ridings")));
    EXPECT_EQ(g.get_rel("player", "ridings"), "alliance");
    EXPECT_DOUBLE_EQ(g.P().honour, honour + 15.0);
    EXPECT_DOUBLE_EQ(mod("ridings", "Sworn ally"), 10.0);
    EXPECT_EQ(last_log(), "You are now allied with " + name("ridings") + ".");
}

TEST_F(LordDealings, TributeIsPaidByTheWeakAndNeverMoreThanTheLordHolds) {
    give("devon", "mercia", 5);
    g.S.at("cornwall").gar = Units{{"spearman", 400}};
    g._invalidate();
    gold("player", 100.0);
    struct Case {
        double held, paid;
    } cases[] = {{1000, 250}, {100, 40}, {20, 20}, {20000, 2000}};
    for (const auto& c : cases) {
        gold("mercia", c.held);
        const double purse = gold("player");
        EXPECT_EQ(deal("demand_tribute", Var::array({"mercia"})),
                  res(true, "Very well... take your " + std::to_string(static_cast<int>(c.paid)) + " gold."));
        EXPECT_DOUBLE_EQ(gold("mercia"), c.held - c.paid);
        EXPECT_DOUBLE_EQ(gold("player"), purse + c.paid);
    }
    EXPECT_EQ(last_log(), Names::in_text(g.F.at("mercia").name, true) + " paid you 2000 gold in tribute.");
    EXPECT_DOUBLE_EQ(mod("mercia", "Forced to pay tribute"), -72.0);
    // A lord with nothing left has nothing to pay.
    gold("mercia", 0.0);
    EXPECT_EQ(deal("demand_tribute", Var::array({"mercia"})), res(false, "That cannot be done."));

    // The strong refuse; an aggressive lord goes to war about six times in ten, even early on.
    give("plymouth", "northumbria", 600);
    g.P().age = 0.0;
    int wars = 0;
    for (int i = 0; i < 200; ++i) {
        g.set_rel("player", "northumbria", "peace");
        const Var r = deal("demand_tribute", Var::array({"northumbria"}));
        ASSERT_EQ(r["ok"], false);
        wars += r["text"] == "How dare you! This means WAR!";
    }
    EXPECT_GT(wars, 95);
    EXPECT_LT(wars, 145);
    g.set_rel("player", "northumbria", "war");
    EXPECT_EQ(deal("demand_tribute", Var::array({"northumbria"})), res(false, line("refuse", "northumbria")));
}

TEST_F(LordDealings, AVassalKneelsToTheStrongAndIsAbsorbedWhenLoyal) {
    give("devon", "mercia", 5);
    give("tavistock", "mercia", 5);
    g.S.at("cornwall").gar = Units{{"spearman", 400}};
    g._invalidate();
    opinion("mercia", -45.0);
    EXPECT_EQ(deal("demand_vassal", Var::array({"mercia"})),
              res(false, "Never! You would need to be far stronger (x3 our power) for us to bow."));
    EXPECT_DOUBLE_EQ(mod("mercia", "Demanded our submission"), -15.0);
    opinion("mercia", 20.0);
    EXPECT_EQ(deal("demand_vassal", Var::array({"mercia"})),
              res(true, "We bend the knee. Protect us, my liege."));
    EXPECT_EQ(g.get_rel("player", "mercia"), "vassal");
    EXPECT_DOUBLE_EQ(g.lv("mercia").vassal_t, g.clock);
    // Kneeling twice gives nothing.
    EXPECT_EQ(deal("demand_vassal", Var::array({"mercia"})), res(false, "That cannot be done."));

    // Absorbing: not at 1,800 seconds of service, a moment later with opinion 20.
    opinion("mercia", 20.0);
    g.clock += 1800.0;
    EXPECT_FALSE(ai->can_annex("mercia"));
    EXPECT_EQ(deal("annex", Var::array({"mercia"})),
              res(false, "They are not ready to be absorbed into your realm."));
    g.clock += 0.5;
    opinion("mercia", 20.0);
    ASSERT_TRUE(ai->can_annex("mercia"));
    ai->_make_offer("mercia", "truce", Var::object());
    const double honour = g.P().honour;
    EXPECT_EQ(deal("annex", Var::array({"mercia"})), res(true, "Our house is yours."));
    EXPECT_EQ(g.S.at("devon").owner, "player");
    EXPECT_EQ(g.S.at("tavistock").owner, "player");
    EXPECT_EQ(g.S.at("devon").gar.get("spearman"), 5);
    EXPECT_FALSE(g.F.at("mercia").alive);
    EXPECT_DOUBLE_EQ(g.F.at("mercia").dead_t.value_or(0.0), g.clock + 99999.0);
    EXPECT_TRUE(std::none_of(g.offers().begin(), g.offers().end(),
                             [](const Var& o) { return o["from"] == "mercia"; }));
    EXPECT_GE(g.P().honour, honour + 80.0);
    EXPECT_EQ(last_log(), Names::in_text(g.F.at("mercia").name, true) +
                              " has peacefully joined your realm. All their lands are now yours!");

    // A lord of five shires never kneels, however strong the player.
    for (const char* sid : {"devon", "wiltshire", "london", "wight", "glamorgan"})
        give(sid, "regency", 1);
    g.S.at("cornwall").gar = Units{{"spearman", 4000}};
    g._invalidate();
    opinion("regency", 50.0);
    EXPECT_FALSE(deal("demand_vassal", Var::array({"regency"}))["ok"].get<bool>());
}

TEST_F(LordDealings, WarOnASwornLordIsAnOathBrokenBeforeEveryHouse) {
    g.set_rel("player", "ridings", "alliance");
    g.F.at("gwynedd").alive = false; // a fallen house hears of it too
    EXPECT_EQ(deal("declare_war", Var::array({"ridings"})),
              res(true, Defs::war_line(g.F.at("ridings").pers, g.P().name)));
    EXPECT_EQ(g.get_rel("player", "ridings"), "war");
    EXPECT_DOUBLE_EQ(mod("ridings", "Betrayed us"), -45.0);
    EXPECT_DOUBLE_EQ(mod("ridings", "Declared war on us"), -20.0);
    EXPECT_DOUBLE_EQ(mod("ridings", "Oath-breaker"), 0.0);
    EXPECT_DOUBLE_EQ(mod("gwynedd", "Oath-breaker"), -12.0 * 0.95);
    EXPECT_DOUBLE_EQ(mod("weald", "Oath-breaker"), -12.0 * 0.3);
    const auto& log = g.chronicle();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].text, g.P().name + " broke faith with " + name("ridings") + "!");
    EXPECT_EQ(log.back().text, "You have declared war on " + name("ridings") + ".");
    EXPECT_EQ(deal("declare_war", Var::array({"ridings"})), res(false, "Already at war."));
    // From plain peace no oath is broken.
    EXPECT_TRUE(deal("declare_war", Var::array({"anglia"}))["ok"].get<bool>());
    EXPECT_DOUBLE_EQ(mod("anglia", "Betrayed us"), 0.0);
}

TEST_F(LordDealings, AFreeTownIsBoughtWhenNearAndUnthreatened) {
    const std::string sid = "launceston"; // a village of Cornwall
    give(sid, "free", 10);
    g.S.at(sid).pop = 50.0;
    const int cost = ai->buy_allegiance_cost(sid);
    EXPECT_EQ(cost, static_cast<int>(std::floor(120.0 + 150.0 + 6.0 * g.defence_power(sid))));
    EXPECT_EQ(deal("buy_allegiance", Var::array({g.P().seat})), res(false, "Only free towns can be bought."));
    gold("player", cost - 1.0);
    EXPECT_EQ(deal("buy_allegiance", Var::array({sid})),
              res(false, "You need " + std::to_string(cost) + " gold."));
    gold("player", cost + 5.0);
    // Not while anyone marches on it, the player included.
    const std::string aid = g.send_army("player", g.P().seat, sid, Var{{"spearman", 5}}, false, "attack");
    ASSERT_FALSE(aid.empty());
    EXPECT_EQ(ai->can_buy_allegiance(sid), "Not while armies march on it.");
    g.A.erase(aid);
    const double honour = g.P().honour;
    EXPECT_EQ(deal("buy_allegiance", Var::array({sid})), res(true, g.place_name(sid) + " is yours!"));
    EXPECT_EQ(g.S.at(sid).owner, "player");
    EXPECT_DOUBLE_EQ(g.S.at(sid).hap, 65.0);
    EXPECT_EQ(g.S.at(sid).gar.get("spearman"), 10);
    EXPECT_DOUBLE_EQ(gold("player"), 5.0);
    EXPECT_DOUBLE_EQ(g.P().honour, honour + 20.0);
    EXPECT_EQ(g.P().stats.conquered, 1);
    EXPECT_EQ(last_log(), "The folk of " + g.place_name(sid) + " swear allegiance to " + g.P().name +
                              " for " + std::to_string(cost) + " gold.");
    // Far from the player's lands.
    give("london", "free", 10);
    EXPECT_EQ(ai->can_buy_allegiance("london"),
              "Must be close to your lands (main towns need one of your villages in their shire).");
}

// Each bad dealing is refused with its text and moves nothing at all.
TEST_F(LordDealings, BadDealingsAreRefusedAndMoveNothing) {
    g.F.at("gwynedd").alive = false;
    g.set_rel("player", "ridings", "alliance");
    g.set_rel("player", "mercia", "truce", Var{{"until", g.clock + 900.0}});
    const std::string cannot = "That cannot be done.";
    struct Case {
        const char* name;
        Var args;
        std::string text;
    } cases[] = {
        {"gift", Var::array({"free", 10}), cannot},
        {"gift", Var::array({"danes", 10}), cannot},
        {"gift", Var::array({"player", 10}), cannot},
        {"gift", Var::array({"nobody", 10}), cannot},
        {"gift", Var::array({"gwynedd", 10}), cannot},
        {"gift", Var::array({"anglia", -50}), cannot},
        {"gift", Var::array({"anglia", 0}), cannot},
        {"gift", Var::array({"anglia", 2.5}), cannot},
        {"gift", Var::array({"anglia", 1e300}), "Not enough gold."},
        {"gift", Var::array({"anglia", 5001}), "Not enough gold."},
        {"propose_trade", Var::array({"anglia", Var{{"silver", 5}}, Var::object()}), cannot},
        {"propose_trade", Var::array({"anglia", Var{{"gold", -5}}, Var{{"food", 10}}}), cannot},
        {"propose_trade", Var::array({"anglia", Var::object(), Var{{"food", 2.5}}}), cannot},
        {"propose_trade", Var::array({"anglia", Var{{"gold", "ten"}}, Var::object()}), cannot},
        {"propose_trade", Var::array({"anglia", "gold", Var::object()}), cannot},
        {"propose_trade", Var::array({"anglia", Var::object(), Var::object()}), cannot},
        {"propose_trade", Var::array({"free", Var{{"gold", 5}}, Var::object()}), cannot},
        {"propose_truce", Var::array({"ridings"}), cannot},
        {"propose_truce", Var::array({"mercia"}), cannot},
        {"propose_alliance", Var::array({"ridings"}), cannot},
        {"demand_tribute", Var::array({"free"}), cannot},
        {"demand_vassal", Var::array({"danes"}), cannot},
        {"annex", Var::array({"free"}), cannot},
        {"declare_war", Var::array({"free"}), cannot},
        {"declare_war", Var::array({"gwynedd"}), cannot},
        {"buy_allegiance", Var::array({"cornwall"}), "Only free towns can be bought."},
        {"buy_allegiance", Var::array({"atlantis"}), "Only free towns can be bought."},
    };
    const Var before = save_value(static_cast<const WorldRecords&>(g));
    const Var profile = save_value(g.P());
    const std::size_t log = g.chronicle().size();
    for (const auto& c : cases) {
        EXPECT_EQ(deal(c.name, c.args), res(false, c.text)) << c.name << " " << c.args.dump();
    }
    EXPECT_EQ(save_value(static_cast<const WorldRecords&>(g)), before);
    EXPECT_EQ(save_value(g.P()), profile);
    EXPECT_EQ(g.chronicle().size(), log);
    // Arguments of the wrong kind never reach the order.
    EXPECT_FALSE(run_order(g, "gift", Var::array({"anglia", "ten"})).ran);
    EXPECT_FALSE(run_order(g, "propose_truce", Var::array({5})).ran);
}

// A lord attacked by another calls on the player sworn to it; joining its war breaks the truce
// the player held with the attacker.
TEST_F(LordDealings, AnAllyAttackedWritesForHelp) {
    give("devon", "mercia", 30);
    give("plymouth", "northumbria", 400);
    g.set_rel("player", "mercia", "alliance");
    g.set_rel("player", "northumbria", "truce", Var{{"until", g.clock + 5000.0}});
    g.F.at("northumbria").aop["mercia"] = -80.0;
    // The aggressive lord attacks its weaker neighbour sooner or later.
    for (int i = 0; i < 400 && g.get_rel("mercia", "northumbria") != "war"; ++i) {
        g.set_rel("player", "northumbria", "truce", Var{{"until", g.clock + 5000.0}});
        ai->_war_and_peace("northumbria", g.settlements_of("northumbria"));
    }
    ASSERT_EQ(g.get_rel("mercia", "northumbria"), "war");
    const auto help =
        std::find_if(g.offers().begin(), g.offers().end(), [](const Var& o) { return o["type"] == "help"; });
    ASSERT_NE(help, g.offers().end());
    EXPECT_EQ((*help)["from"], "mercia");
    EXPECT_EQ((*help)["enemy"], "northumbria");
    EXPECT_EQ((*help)["needs_answer"], true);
    const std::string id = (*help)["id"].get<std::string>();
    EXPECT_EQ(ai->answer_offer(id, true), "");
    EXPECT_EQ(g.get_rel("player", "northumbria"), "war");
    EXPECT_DOUBLE_EQ(mod("mercia", "Answered our call"), 18.0);
    EXPECT_DOUBLE_EQ(mod("northumbria", "Betrayed us"), -45.0);
    EXPECT_LT(mod("ridings", "Oath-breaker"), 0.0);
}

TEST_F(LordDealings, SmallTalkKeepsItsClockAndItsManners) {
    Letters& L = *ai->letters;
    give("devon", "mercia", 30);
    g.lv("mercia").met = true;
    opinion("mercia", 10.0);
    g.offers() = Var::array();
    const auto count = [&] { return g.offers().size(); };
    // Not before the game is 300 seconds old.
    g.clock = 200.0;
    g.P().chat_cd.reset();
    L._chatter(3.0);
    EXPECT_DOUBLE_EQ(*g.P().chat_cd, 237.0);
    g.P().chat_cd = 0.0;
    L._chatter(3.0);
    EXPECT_EQ(count(), 0u);
    // A busy post: seven letters held, or a letter in the last 40 seconds.
    g.clock = 5000.0;
    for (int i = 0; i < 7; ++i)
        g.offers().push_back(Var{
            {"id", "x" + std::to_string(i)}, {"from", "weald"}, {"type", "news"}, {"needs_answer", false}});
    g.P().chat_cd = 0.0;
    L._chatter(3.0);
    EXPECT_DOUBLE_EQ(*g.P().chat_cd, 45.0);
    g.offers() = Var::array();
    g.P().letter_t = g.clock - 10.0;
    L._chatter(50.0);
    EXPECT_DOUBLE_EQ(*g.P().chat_cd, 45.0);
    EXPECT_EQ(count(), 0u);
    // Then the one lord met writes small talk, and the clock is wound for 200 to 420 seconds.
    g.P().letter_t = g.clock - 100.0;
    L._chatter(50.0);
    EXPECT_GE(*g.P().chat_cd, 200.0);
    EXPECT_LE(*g.P().chat_cd, 420.0);
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(g.offers()[0]["from"], "mercia");
    const std::string kind = g.offers()[0]["type"].get<std::string>();
    const auto chat = Letters::CHAT_W();
    EXPECT_TRUE(
        std::any_of(chat.begin(), chat.end(), [&](const Letters::ChatKind& c) { return c.kind == kind; }));
    // At war, nothing; a lord never met, nothing.
    g.offers() = Var::array();
    g.set_rel("player", "mercia", "war");
    EXPECT_FALSE(L.chat("mercia"));
    for (const auto& c : chat)
        EXPECT_FALSE(L._chat_ok("mercia", std::string(c.kind))) << c.kind;
    g.P().chat_cd = 0.0;
    g.P().letter_t = -999.0;
    L._chatter(3.0);
    EXPECT_EQ(count(), 0u);
    g.set_rel("player", "mercia", "peace");
    g.lv("mercia").met = false;
    g.P().chat_cd = 0.0;
    L._chatter(3.0);
    EXPECT_EQ(count(), 0u);
    g.lv("mercia").met = true;

    // Family news waits 5,400 seconds; a joke needs a lord not in a foul temper.
    opinion("mercia", 10.0);
    EXPECT_TRUE(L._chat_ok("mercia", "wedding"));
    L._send_chat("mercia", "wedding");
    EXPECT_DOUBLE_EQ(g.lv("mercia").fam_t, g.clock + 5400.0);
    EXPECT_FALSE(L._chat_ok("mercia", "birth"));
    g.F.at("mercia").mood = -0.9;
    EXPECT_FALSE(L._chat_ok("mercia", "joke"));
    g.F.at("mercia").mood = 0.0;
    EXPECT_TRUE(L._chat_ok("mercia", "joke"));
    // While a joke of the lord's is held, its small talk is never another joke.
    g.offers() = Var::array();
    L._send_chat("mercia", "joke");
    ASSERT_EQ(count(), 1u);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(L.chat("mercia"));
        EXPECT_NE(g.offers().back()["type"], "joke");
        g.offers().erase(g.offers().size() - 1);
    }
    // The natures' tastes.
    EXPECT_DOUBLE_EQ(Letters::chat_like("aggressive", "boast"), 1.6);
    EXPECT_DOUBLE_EQ(1.3 * Letters::chat_like("aggressive", "joke"), 0.455);
    EXPECT_DOUBLE_EQ(Letters::chat_like("pious", "riddle"), 1.6);
}

// What the dealings and small talk keep survives a save and a load.
TEST_F(LordDealings, WhatTheDealingsKeepIsSavedAndLoaded) {
    give("devon", "mercia", 5);
    g.S.at("cornwall").gar = Units{{"spearman", 400}};
    g._invalidate();
    opinion("mercia", 20.0);
    deal("gift", Var::array({"mercia", 100}));
    ASSERT_TRUE(deal("demand_vassal", Var::array({"mercia"}))["ok"].get<bool>());
    ai->letters->_send_chat("mercia", "birth");
    const Var saved = g._save_dict();
    Game h = fixture::small_map_game();
    h._apply_save(saved);
    EXPECT_DOUBLE_EQ(h.F.at("mercia").gifts, g.F.at("mercia").gifts);
    EXPECT_GT(h.F.at("mercia").gifts, 0.0);
    EXPECT_DOUBLE_EQ(h.F.at("mercia").vassal_t, 5000.0);
    EXPECT_DOUBLE_EQ(h.F.at("mercia").fam_t, 5000.0 + 5400.0);
    EXPECT_EQ(h.get_rel("player", "mercia"), "vassal");
}

// A vassal's tribute whose carts the roads refuse (a town inland and the lord's across the water)
// costs the vassal nothing: the load is paid for only when the carts set out.
TEST_F(LordDealings, ARefusedTributeCaravanCostsTheLordNothing) {
    const std::string lord(Defs::LORD_IDS[0]);
    for (auto it = g.S.begin(); it != g.S.end(); ++it)
        if (it->second.owner == g.me || it->second.owner == lord) it.value().owner = "free";
    g.S.at("glamorgan").owner = g.me;
    g.S.at("wiltshire").owner = lord;
    g.S.at("wiltshire").gar = Units{{"spearman", 40}};
    g._invalidate();
    g.set_rel(lord, g.me, "vassal");
    Faction& f = g.F.at(lord);
    for (const std::string_view gv : Game::LOCAL_RES)
        Purse::of(f.res).set(std::string(gv), 600.0);
    gold(lord, 800.0);
    const Stock before = f.res;
    ai->_caravan_human(lord, g.settlements_of(lord));
    for (const auto& [cid, c] : g.C)
        EXPECT_NE(c.owner, lord) << "no carts could leave";
    for (std::size_t i = 0; i < Goods::N; ++i)
        EXPECT_DOUBLE_EQ(f.res[i], before[i]) << Goods::name_at(i);

    // From a town the roads reach, the tribute leaves and is paid for.
    g.S.at("glamorgan").owner = "free";
    g.S.at("london").owner = g.me;
    g._invalidate();
    ai->_caravan_human(lord, g.settlements_of(lord));
    double load = 0.0;
    for (const auto& [cid, c] : g.C)
        if (c.owner == lord)
            for (std::size_t i = 0; i < Goods::N; ++i)
                load += c.goods[i];
    double paid = 0.0;
    for (std::size_t i = 0; i < Goods::N; ++i)
        paid += before[i] - f.res[i];
    EXPECT_GT(load, 0.0);
    EXPECT_DOUBLE_EQ(paid, load);
}
