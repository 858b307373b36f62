// The lords on the roads of the whole map: caravans between lords, carts waylaid, resource sites
// claimed and worked, and the lords' letters to the player, in one headless world run with a fixed
// seed; a waylaying band on its own; and the player's answers to the lords' offers.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/defs.h"
#include "core/names.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"

using namespace zz;

namespace {

struct RoadRun {
    std::unique_ptr<Game> g;
    std::string foe; // the lord at war with the player from the start
    int trade_carts = 0, paid_carts = 0, waylays = 0, claims = 0, worker_parties = 0;
    double first_letter = -1.0; // the clock when the player's first letter came
    int letters = 0;
    IdMap<bool> lord_sites_at_start;
    std::vector<std::string> stale; // the first caches the audit found stale, with the clock
};

// The nearest lord to the player's seat is at war with the player, whose grace is over.
RoadRun run_roads(std::uint64_t seed, double seconds) {
    RoadRun run;
    run.g = std::make_unique<Game>(fixture::full_map_setup(seed));
    Game& g = *run.g;
    EXPECT_EQ(g.new_game(Var{{"nosave", true}}), "");
    const std::string seat = g.P().seat;
    double best = 1e18;
    for (const std::string_view idv : Defs::LORD_IDS) {
        const std::string id(idv);
        for (const auto& sid : g.settlements_of(id)) {
            const Point a = g.place_pos(sid), b = g.place_pos(seat);
            const double d = std::hypot(a[0] - b[0], a[1] - b[1]);
            if (d < best) {
                best = d;
                run.foe = id;
            }
        }
    }
    g.set_rel(run.foe, "player", "war");
    g.P().age = Game::PLAYER_GRACE + 300.0;
    for (const std::string_view idv : Defs::LORD_IDS)
        for (const auto& oid : g.sites_of(std::string(idv)))
            run.lord_sites_at_start[oid] = true;
    IdMap<bool> seen;
    std::size_t letters_seen = 0;
    for (double t = 0; t < seconds; t += 2.0) {
        g.advance(2.0);
        g._resolve_pending_battles();
        if (run.stale.empty() && static_cast<int>(t) % 30 == 28)
            for (const auto& f : g._audit_caches())
                run.stale.push_back(f + " at " + std::to_string(g.clock));
        for (const auto& [id, c] : g.C) {
            if (seen.contains(id) || !g.F.contains(c.owner) || g.F.at(c.owner).kind != "lord") continue;
            seen[id] = true;
            if (c.kind == "trade") {
                ++run.trade_carts;
                if (c.pay && *c.pay > 0.0) ++run.paid_carts;
            }
        }
        for (const auto& [id, a] : g.A) {
            if (seen.contains(id) || !g.F.contains(a.owner) || g.F.at(a.owner).kind != "lord") continue;
            seen[id] = true;
            if (a.mode == "chase" && a.chase && g.C.contains(*a.chase)) ++run.waylays;
            if (a.mode == "claim") ++run.claims;
            if (a.mode == "workers") ++run.worker_parties;
        }
        const Var& offers = g.offers();
        if (offers.is_array() && offers.size() > letters_seen) {
            run.letters += static_cast<int>(offers.size() - letters_seen);
            if (run.first_letter < 0) run.first_letter = g.clock;
        }
        letters_seen = offers.is_array() ? offers.size() : 0;
    }
    return run;
}

} // namespace

TEST(AiRoads, LordsTradeWaylayScoutClaimAndWrite) {
    RoadRun run = run_roads(11, 2400.0);
    Game& g = *run.g;
    EXPECT_EQ(run.stale, std::vector<std::string>{});
    EXPECT_EQ(g._audit_caches(), std::vector<std::string>{});
    // Caravans between lords, each priced for its sender.
    EXPECT_GT(run.trade_carts, 0);
    EXPECT_EQ(run.paid_carts, run.trade_carts);
    // Sites: claiming parties set out, workers follow, and the lords hold sites they did not.
    EXPECT_GT(run.claims, 0);
    EXPECT_GT(run.worker_parties, 0);
    int gained = 0;
    for (const std::string_view idv : Defs::LORD_IDS)
        for (const auto& oid : g.sites_of(std::string(idv)))
            if (!run.lord_sites_at_start.contains(oid)) ++gained;
    EXPECT_GT(gained, 0);
    // Carts are waylaid by their owners' enemies.
    EXPECT_GT(run.waylays, 0);
    // Letters reach the player once the pause of the first has run out.
    EXPECT_GT(run.letters, 0);
    EXPECT_GE(run.first_letter, 150.0);
    EXPECT_LE(run.first_letter, 300.0 + 330.0 * 3);
}

namespace {

// Two lords at war on the full map: one sends a cart past the other's strongest town.
struct Waylay {
    Game g{fixture::full_map_setup(5)};
    std::string hunter_lord, owner_lord, hunter_town, cart;
    Waylay() { make(); }
    void make() {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        // The first two lords whose towns lie near each other.
        for (const std::string_view a : Defs::LORD_IDS) {
            for (const std::string_view b : Defs::LORD_IDS) {
                if (a == b || !hunter_town.empty()) continue;
                for (const auto& sa : g.settlements_of(std::string(a)))
                    for (const auto& sb : g.settlements_of(std::string(b))) {
                        const Point pa = g.place_pos(sa), pb = g.place_pos(sb);
                        if (hunter_town.empty() && std::hypot(pa[0] - pb[0], pa[1] - pb[1]) < 60.0) {
                            hunter_lord = std::string(a);
                            owner_lord = std::string(b);
                            hunter_town = sa;
                            cart_from = sb;
                        }
                    }
            }
        }
        ASSERT_FALSE(hunter_town.empty());
        g.F.at(hunter_lord).pers = "aggressive";
        g.set_rel(hunter_lord, owner_lord, "war");
        g.S.at(hunter_town).gar = Units{{"spearman", 200}, {"archer", 60}};
        g.S.at(cart_from).gar = Units{{"spearman", 10}};
        g._invalidate();
        // A cart standing next to the hunter's town on its way.
        Cart c;
        c.id = g._new_id("c");
        c.owner = owner_lord;
        c.from = cart_from;
        c.to = cart_from;
        c.goods.set("wood", 100);
        const Point p = g.place_pos(hunter_town);
        c.pts = {Point{p[0] + 5.0, p[1]}, Point{p[0] + 300.0, p[1]}};
        c.legs = {1e6};
        cart = c.id;
        g.C.insert_or_assign(cart, c);
    }
    std::string cart_from;
    int chases() const {
        int n = 0;
        for (const auto& [id, a] : g.A)
            if (a.mode == "chase" && a.chase == cart) ++n;
        return n;
    }
};

} // namespace

TEST(AiWaylay, AnEnemyRidesOutOnceAndLeavesTheCartAloneAfterwards) {
    Waylay t;
    Game& g = t.g;
    const std::string cart = t.cart;
    ASSERT_FALSE(cart.empty());
    for (int i = 0; i < 40 && t.chases() == 0; ++i) {
        g.C.at(cart).hunt_t.reset();
        g.ai->_waylay();
    }
    ASSERT_EQ(t.chases(), 1);
    for (const auto& [id, a] : g.A)
        if (a.chase == cart) {
            EXPECT_EQ(a.owner, t.hunter_lord);
            EXPECT_EQ(g.place_owner(a.from), t.hunter_lord);
        }
    EXPECT_DOUBLE_EQ(*g.C.at(cart).hunt_t, g.clock + 240.0);
    // While its hunt time runs no lord looks at it again.
    for (int i = 0; i < 20; ++i)
        g.ai->_waylay();
    EXPECT_EQ(t.chases(), 1);
}

TEST(AiWaylay, NoBandRidesOutWithoutCause) {
    Waylay t;
    ASSERT_FALSE(t.cart.empty());
    Game& g = t.g;
    struct Row {
        const char* what;
        void (*make)(Waylay&, bool on);
    };
    const Row rows[] = {
        {"at peace",
         [](Waylay& w, bool on) { w.g.set_rel(w.hunter_lord, w.owner_lord, on ? "peace" : "war"); }},
        {"pious hunter",
         [](Waylay& w, bool on) { w.g.F.at(w.hunter_lord).pers = on ? "pious" : "aggressive"; }},
        {"empty leg", [](Waylay& w, bool on) { w.g.C.at(w.cart).back = on; }},
        {"strong escort",
         [](Waylay& w, bool on) {
             w.g.C.at(w.cart).escort = on ? Units{{"spearman", 2000}} : Units{};
         }},
        {"too weak",
         [](Waylay& w, bool on) {
             for (const auto& sid : w.g.settlements_of(w.hunter_lord))
                 w.g.S.at(sid).gar = Units{{"spearman", on ? 3 : 200}};
         }},
    };
    for (const Row& r : rows) {
        r.make(t, true);
        g._invalidate();
        for (int i = 0; i < 30; ++i) {
            g.C.at(t.cart).hunt_t.reset();
            g.ai->_waylay();
        }
        EXPECT_EQ(t.chases(), 0) << r.what;
        r.make(t, false);
    }
}

namespace {

// A lord that knows the player writes; the player answers its offers.
struct Offers : ::testing::Test {
    Game g = fixture::small_map_game(4);
    void SetUp() override {
        ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
        g.clock = 1000.0;
    }
    std::string post(const std::string& fid, const std::string& kind, const Var& data) {
        g.ai->_make_offer(fid, kind, data);
        const Var& list = g.offers();
        return list.empty() ? std::string() : list.back()["id"].get<std::string>();
    }
    std::string some_lord() const {
        for (const std::string_view id : Defs::LORD_IDS)
            if (g.F.contains(std::string(id)) && g.F.at(std::string(id)).alive) return std::string(id);
        return "";
    }
};

} // namespace

TEST_F(Offers, TradeAcceptedMovesTheGoodsBothWaysAndARemovedLetterHasExpired) {
    const std::string fid = some_lord();
    ASSERT_FALSE(fid.empty());
    const std::string town = g.trade_town();
    ASSERT_FALSE(town.empty());
    const std::string id = post(fid, "trade", Var{{"give", Var{{"gold", 50}}}, {"get", Var{{"wood", 20}}}});
    ASSERT_FALSE(id.empty());
    EXPECT_DOUBLE_EQ(g.offers().back()["exp"].get<double>(), g.clock + 600.0);
    const double wood = g.stock_of(town, "wood"), gold = g.F.at("player").res.gold();
    const double lord_wood = g.F.at(fid).res.get("wood");
    EXPECT_EQ(g.ai->answer_offer(id, true), "Trade complete with " + Names::in_text(g.F.at(fid).name) + ".");
    EXPECT_NEAR(g.stock_of(town, "wood"), wood - 20.0, 1e-9);
    EXPECT_NEAR(g.F.at("player").res.gold(), gold + 50.0, 1e-9);
    EXPECT_NEAR(g.F.at(fid).res.get("wood"), lord_wood + 20.0, 1e-9);
    EXPECT_EQ(g.ai->answer_offer(id, true), "That letter has expired.");
}

TEST_F(Offers, TradeTheTownCannotPayStaysAndTributeThePlayerCannotPayStays) {
    const std::string fid = some_lord();
    const std::string id = post(fid, "trade", Var{{"give", Var{{"gold", 50}}}, {"get", Var{{"iron", 5000}}}});
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(g.ai->answer_offer(id, true).rfind("You don't have enough at ", 0), 0u);
    const std::string tid = post(fid, "tribute", Var{{"amount", 1e6}});
    ASSERT_FALSE(tid.empty());
    EXPECT_EQ(g.ai->answer_offer(tid, true), "You don't have enough gold.");
    EXPECT_EQ(g.offers().size(), 2u);
    // A letter that waits for an answer is not put away; one that needs none is; an unknown id
    // changes nothing.
    g.ai->dismiss_letter(id);
    EXPECT_EQ(g.offers().size(), 2u);
    const std::string wid = post(fid, "war", Var::object());
    ASSERT_FALSE(wid.empty());
    g.ai->dismiss_letter(wid);
    g.ai->dismiss_letter("o-none");
    EXPECT_EQ(g.offers().size(), 2u);
    EXPECT_EQ(g.offers().back()["id"], tid);
}

TEST_F(Offers, ALapsedTributeCountsAsRefusedAndNoNewLetterWhileFourWait) {
    const std::string fid = some_lord();
    ASSERT_FALSE(post(fid, "tribute", Var{{"amount", 100}}).empty());
    const double before = g.opinion(fid);
    g.clock += 901.0;
    g.P().offer_cd = 1000.0;
    g.ai->_offers_tick(0.0);
    EXPECT_TRUE(g.offers().empty());
    EXPECT_LT(g.opinion(fid), before);
    // Four letters waiting for an answer hold every lord back, however long the pause.
    for (int i = 0; i < 4; ++i)
        post(fid, "alliance", Var::object());
    ASSERT_EQ(g.offers().size(), 4u);
    g.P().offer_cd = 0.0;
    g.ai->_offers_tick(1.0);
    EXPECT_EQ(g.offers().size(), 4u);
    EXPECT_GT(g.P().offer_cd, 100.0);
}
