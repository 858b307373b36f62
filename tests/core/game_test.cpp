#include <gtest/gtest.h>

#include "core/game.h"
#include "core/online_port.h"
#include "sim/ai.h"

using namespace zz;

namespace {

// An online client that answers from a script: which deeds run locally and what comes back.
class FakeNet : public OnlinePort {
public:
    bool local = false;
    Var reply;       // the server's returned value; null for none
    std::string err; // a refusal text
    std::vector<std::string> sent;

    bool deed(std::string_view name, const Var&) override {
        sent.emplace_back(name);
        return !local;
    }
    Var answer(const Var& def) override {
        if (!err.empty()) {
            if (def.is_string()) return err;
            if (def.is_boolean()) return false;
            if (def.is_object()) return Var{{"ok", false}, {"text", err}, {"err", err}};
            return def;
        }
        if (!reply.is_null() && reply.type() == def.type()) return reply;
        if (def.is_object()) return Var{{"ok", true}, {"text", ""}};
        return def;
    }
};

// A world with the player's faction, as every order expects.
struct TestGame : Game {
    TestGame() : Game(GameSetup{.seed = 7}) { F["player"].kind = "player"; }
};

} // namespace

TEST(GameIds, RaiseThenUseAndUseThenRaise) {
    TestGame g;
    EXPECT_EQ(g._new_id(), "a2");
    EXPECT_EQ(g._new_id("c"), "c3");
    EXPECT_EQ(g.next_id, 3);
    // Veins and reports take the current value, then raise it.
    const std::string vein = "gv" + std::to_string(g.next_id++);
    EXPECT_EQ(vein, "gv3");
    EXPECT_EQ(g._new_id("s"), "s5");
}

TEST(GameOrders, OfflineOrderRunsAtOnce) {
    TestGame g;
    g.F["northumbria"].kind = "lord";
    g.F["northumbria"].name = "House Percy";
    const Var r = g.ai->declare_war("northumbria");
    EXPECT_TRUE(r["ok"].get<bool>());
    EXPECT_EQ(g.get_rel("player", "northumbria"), "war");
    EXPECT_EQ(g.ai->declare_war("northumbria")["text"], "Already at war.");
}

TEST(GameOrders, DeedSentReturnsTheAnswerAndDoesNotRunLocally) {
    TestGame g;
    FakeNet net;
    g.net = &net;
    g.F["northumbria"].kind = "lord";
    g.F["northumbria"].name = "House Percy";
    Var r = g.ai->declare_war("northumbria");
    EXPECT_EQ(net.sent, std::vector<std::string>{"declare_war"});
    EXPECT_TRUE(r["ok"].get<bool>());
    EXPECT_EQ(g.get_rel("player", "northumbria"), "peace"); // the server acts, not the copy

    net.err = "The world did not answer - try again.";
    r = g.ai->declare_war("northumbria");
    EXPECT_FALSE(r["ok"].get<bool>());
    EXPECT_EQ(r["err"], net.err);
}

TEST(GameOrders, LocalDeedAlsoRunsOnTheCopy) {
    TestGame g;
    FakeNet net;
    net.local = true;
    g.net = &net;
    g.F["scots"].kind = "lord";
    g.F["scots"].name = "Kingdom of Scots";
    g.ai->declare_war("scots");
    EXPECT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(g.get_rel("player", "scots"), "war");
}

TEST(GameOrders, AnswerKeepsTheDefaultsType) {
    TestGame g;
    FakeNet net;
    g.net = &net;
    net.reply = 42; // wrong type for a text order
    EXPECT_EQ(g._ans(std::string("")), "");
    net.reply = "a17";
    EXPECT_EQ(g._ans(std::string("")), "a17");
    net.err = "No.";
    EXPECT_EQ(g._ans(true), false);
    g.net = nullptr;
    EXPECT_EQ(g._ans(std::string("default")), "default");
}

TEST(GameCaches, DirtyDropsOneSettlementInvalidateKeepsClocks) {
    TestGame g;
    g._econ["a"] = EconSnap{};
    g._econ["b"] = EconSnap{};
    g._bs["a"] = BuildStats{};
    g._econ_at["a"] = 5.0;
    g._dirty("a");
    EXPECT_FALSE(g._econ.contains("a"));
    EXPECT_FALSE(g._bs.contains("a"));
    EXPECT_TRUE(g._econ.contains("b"));
    g._busy_scan = false;
    g._invalidate();
    EXPECT_TRUE(g._econ.empty());
    EXPECT_TRUE(g._busy_scan);
    EXPECT_EQ(g._econ_at["a"], 5.0);
}

TEST(GameAi, WorldClockSlowsPastWhatTheLordEarned) {
    TestGame g;
    g.P().age = 1000.0;
    EXPECT_DOUBLE_EQ(g.ai->world_clock(), 1000.0);
    EXPECT_EQ(g.ai->era_level(), 2);
    g.P().age = 1500.0 + 4000.0; // earned is 1,500 at rank 0 with no settlements
    EXPECT_DOUBLE_EQ(g.ai->world_clock(), 2500.0);
    // The world's own perspective in an online world: the age, capped at lords_cap.
    g.multi = true;
    g._reset_perspective("");
    g.P().age = 5500.0;
    EXPECT_DOUBLE_EQ(g.ai->world_clock(), 4500.0);
    g.world.lords_cap = 9000;
    EXPECT_DOUBLE_EQ(g.ai->world_clock(), 5500.0);
}
