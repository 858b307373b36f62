// The scripted player against a connection without a socket: its log-in and lord attempts, the
// lords it asks for, the deeds it picks, its counting of answers, and how it ends.
#include <gtest/gtest.h>

#include <set>

#include "core/defs.h"
#include "core/world_map.h"
#include "net/bot.h"
#include "online_fakes.h"

namespace zz {
namespace {

struct BotRig {
    WorldMap map;
    Bot bot{map, 7};
    test::FakeClient* fc = nullptr;

    BotRig() {
        // A seat with one village near it and one far off; a site near it is no neighbour.
        for (const auto& [id, x] :
             std::vector<std::pair<std::string, double>>{{"seat", 0}, {"near", 100}, {"far", 900}}) {
            SettlementInfo s;
            s.id = id;
            s.pos = {x, 0};
            map.SET[id] = s;
            map._grid_add(id, s.pos, false);
        }
        map._grid_add("mine", {50, 0}, true);
        auto c = std::make_unique<test::FakeClient>();
        fc = c.get();
        bot.cl = std::move(c);
        bot.start("ws://x/", 7, "T");
        fc->open = true;
    }
    void hear(const Var& m) {
        fc->in.push_back(m);
        bot.poll(0.0);
    }
    Var refuse(const char* t, const char* err) {
        return Var{{"t", t}, {"ok", false}, {"err", err}, {"msg", "no"}};
    }
};

TEST(Bot, SignsUpOrLogsInAndTriesLordsUntilTheSixthRefusal) {
    BotRig r;
    r.bot.poll(0.0);
    EXPECT_EQ(r.bot.account_name, "bT7");
    EXPECT_EQ(r.bot.password, "Rkw.quil.7.z");
    EXPECT_EQ(r.bot.state, "hello");
    r.hear(Var{{"t", "hello"}, {"proto", 1}});
    EXPECT_EQ(r.bot.state, "auth");
    EXPECT_EQ(r.fc->last()["t"], "signup");
    EXPECT_EQ(r.fc->last()["pass"], "Rkw.quil.7.z");
    // A taken name is the bot's own from an earlier run: it logs in with the same password.
    r.hear(r.refuse("auth", "name_taken"));
    EXPECT_EQ(r.fc->last()["t"], "login");
    EXPECT_EQ(r.fc->last()["name"], "bT7");
    r.hear(Var{{"t", "auth"}, {"ok", true}, {"human", ""}, {"token", "k"}});
    EXPECT_EQ(r.bot.state, "lord");
    std::set<std::string> asked{r.fc->last()["name"].get<std::string>() + "|" + r.fc->last()["arms"].dump()};
    for (int i = 0; i < 5; ++i) {
        r.hear(r.refuse("lord", "arms_taken"));
        EXPECT_EQ(r.fc->last()["t"], "lord");
        asked.insert(r.fc->last()["name"].get<std::string>() + "|" + r.fc->last()["arms"].dump());
    }
    EXPECT_EQ(asked.size(), 6u) << "every attempt asks for another lord";
    const auto before = r.fc->sent.size();
    r.hear(r.refuse("lord", "arms_taken"));
    EXPECT_EQ(r.fc->sent.size(), before) << "the sixth refusal ends the attempts";
    EXPECT_EQ(r.bot.res_errs["lord:arms_taken"], 1);
    EXPECT_EQ(r.bot.state, "lord");
}

// A sign-up refused because the name is taken, or because the world takes no new lords, may be
// the bot's own account from an earlier stay: it logs in once, and a second refusal is counted.
TEST(Bot, ASignUpRefusedTakenOrFullLogsInOnce) {
    for (const char* err : {"name_taken", "full"}) {
        BotRig r;
        r.hear(Var{{"t", "hello"}, {"proto", 1}});
        r.hear(r.refuse("auth", err));
        EXPECT_EQ(r.fc->last()["t"], "login") << err;
        const auto before = r.fc->sent.size();
        r.hear(r.refuse("auth", err));
        EXPECT_EQ(r.fc->sent.size(), before) << err;
        EXPECT_EQ(r.bot.res_errs[std::string("auth:") + err], 1) << err;
    }
}

// A busy gate (the account queue full, the service not answering) is no refusal of the bot's: it
// asks again a moment later, as it asked before, and counts nothing as an error.
TEST(Bot, ASignUpOrLogInRefusedForABusyGateIsAskedAgain) {
    for (const char* err : {"rate", "server"}) {
        BotRig r;
        r.hear(Var{{"t", "hello"}, {"proto", 1}});
        r.hear(r.refuse("auth", err));
        const auto before = r.fc->sent.size();
        r.bot.poll(0.5);
        EXPECT_EQ(r.fc->sent.size(), before) << "not at once: " << err;
        r.bot.poll(3.5);
        EXPECT_EQ(r.fc->last()["t"], "signup") << err;
        // A log-in refused alike is asked again as a log-in.
        r.hear(r.refuse("auth", "name_taken"));
        r.hear(r.refuse("auth", err));
        r.bot.poll(7.5);
        EXPECT_EQ(r.fc->last()["t"], "login") << err;
        EXPECT_EQ(r.bot.auth_again, 2) << err;
        EXPECT_TRUE(r.bot.res_errs.empty()) << err;
    }
}

TEST(Bot, AMadeLordBeginsPlayWithItsNeighbours) {
    BotRig r;
    r.hear(Var{{"t", "hello"}});
    r.hear(Var{{"t", "auth"}, {"ok", true}, {"human", ""}});
    r.hear(Var{{"t", "lord"}, {"ok", true}, {"human", "h3"}, {"seat", "seat"}});
    EXPECT_EQ(r.bot.state, "play");
    EXPECT_EQ(r.bot.human, "h3");
    EXPECT_EQ(r.bot.near, std::vector<std::string>{"near"});
    EXPECT_GE(r.bot.login_ms, 0);
    // Deeds and pings come on the bot's clock, each deed remembered until its answer.
    for (double t = 0; t <= 30.0; t += 0.05)
        r.bot.poll(t);
    EXPECT_GE(r.bot.sent, 5);
    EXPECT_LE(r.bot.sent, 8);
    const auto types = r.fc->types();
    EXPECT_GE(std::count(types.begin(), types.end(), "ping"), 1);
    // The public records tell the neighbours' owners.
    r.hear(Var{{"t", "v"},
               {"k", "pub"},
               {"p", {{"s:near", Var::array({"free", 3})}, {"s:far", Var::array({"h9"})}}}});
    EXPECT_EQ(r.bot.owner, (std::map<std::string, std::string>{{"near", "free"}}));
    EXPECT_EQ(r.bot.views, 1);
}

TEST(Bot, PicksOnlyTaxWithoutASeatOrARealMix) {
    BotRig r;
    for (int i = 0; i < 50; ++i) {
        const auto [f, a] = r.bot.pick_deed();
        ASSERT_EQ(f, "set_tax");
        ASSERT_TRUE(a[0].get<int>() >= 0 && a[0].get<int>() <= 3);
    }
    r.hear(Var{{"t", "hello"}});
    r.hear(Var{{"t", "auth"}, {"ok", true}, {"human", ""}});
    r.hear(Var{{"t", "lord"}, {"ok", true}, {"human", "h3"}, {"seat", "seat"}});
    r.bot.mix = "tax";
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(r.bot.pick_deed().first, "set_tax");
    // With the real mix every deed names the seat, and builds on an empty plot when there is one.
    r.bot.mix = "real";
    r.hear(Var{{"t", "v"},
               {"k", "own"},
               {"s",
                {{"seat",
                  {{"slots", Var::array({{{"b", "farm"}, {"l", 1}}, Var::object()})},
                   {"gar", {{"spearman", 20}}}}}}}});
    r.hear(Var{{"t", "v"}, {"k", "pub"}, {"p", {{"s:near", Var::array({"free"})}}}});
    std::set<std::string> seen;
    for (int i = 0; i < 400; ++i) {
        const auto [f, a] = r.bot.pick_deed();
        seen.insert(f);
        if (f.empty()) {
            EXPECT_EQ(a[0], "near"); // a look
        } else if (f != "set_tax") {
            EXPECT_EQ(a[0], "seat") << f;
        }
        if (f == "start_build") {
            EXPECT_EQ(a[2], 1) << "the empty plot";
        }
        if (f == "send_army") {
            EXPECT_EQ(a[2], (Var{{"spearman", 16}}));
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"", "set_tax", "set_policy", "start_build", "train", "send_scout",
                                           "send_army"}));
}

TEST(Bot, CountsAnswersAndEndsDroppedOnlyWhenTheServerCloses) {
    BotRig r;
    r.hear(Var{{"t", "hello"}});
    r.hear(Var{{"t", "auth"}, {"ok", true}, {"human", "h3"}});
    ASSERT_EQ(r.bot.state, "play");
    for (double t = 0; t <= 12.0; t += 0.05)
        r.bot.poll(t);
    ASSERT_GE(r.bot.sent, 2);
    long long first = -1;
    for (const auto& m : r.fc->sent)
        if (m["t"] == "cmd") {
            first = m["i"].get<long long>();
            break;
        }
    r.hear(Var{{"t", "res"}, {"i", first}, {"ok", false}, {"err", "Not so fast."}, {"code", "rate"}});
    r.hear(Var{{"t", "res"}, {"i", 999}, {"ok", true}});
    EXPECT_EQ(r.bot.res_bad, 1);
    EXPECT_EQ(r.bot.res_ok, 1);
    EXPECT_EQ(r.bot.res_errs["Not so fast."], 1);
    EXPECT_EQ(r.bot.lags.size(), 1u) << "an answer nobody waited for adds no time";
    EXPECT_EQ(r.bot.awaiting(), std::size_t(r.bot.sent - 1));

    r.hear(Var{{"t", "kick"}, {"why", "idle"}, {"msg", "gone quiet"}});
    r.fc->close_with = "closed 1008";
    r.bot.poll(13.0);
    EXPECT_TRUE(r.bot.dropped);
    EXPECT_EQ(r.bot.drop_why, "idle");
    EXPECT_EQ(r.bot.state, "gone");

    BotRig s;
    s.bot.stop();
    s.bot.poll(0.0);
    s.fc->close_with = "closed 1000";
    s.fc->poll();
    EXPECT_FALSE(s.bot.dropped);
    EXPECT_EQ(s.bot.state, "gone");

    // Closed before the server's "hello": turned away at the door unless a kick came first.
    BotRig door;
    door.fc->close_with = "closed 1000";
    door.fc->poll();
    EXPECT_FALSE(door.bot.dropped);
    EXPECT_EQ(door.bot.turned_away, 1);
    EXPECT_EQ(door.bot.state, "gone");
    BotRig busy;
    busy.hear(Var{{"t", "kick"}, {"why", "busy"}, {"msg", "full"}});
    busy.fc->close_with = "closed 1008";
    busy.fc->poll();
    EXPECT_TRUE(busy.bot.dropped);
    EXPECT_EQ(busy.bot.turned_away, 0);
}

TEST(Bot, LordsAskedForFollowTheIndexAndAttempt) {
    WorldMap map;
    Bot b{map};
    std::set<std::string> arms;
    for (int idx : {0, 1, 59, 60, 149, 150, 1499, 1500, 7919}) {
        b.idx = idx;
        const Var o = b.lord_opts();
        EXPECT_EQ(o, b.lord_opts()) << "the same for the same index";
        EXPECT_EQ(o["female"], false);
        const Var& a = o["arms"];
        ASSERT_EQ(a.size(), 5u);
        EXPECT_NE(a[0], a[2]) << idx << ": the second colour is never the field's";
        EXPECT_EQ(a[2], a[4]);
        EXPECT_EQ(o["name"],
                  std::string(Defs::ONLINE_NAMES_M[std::size_t(idx) % Defs::ONLINE_NAMES_M.size()]));
        arms.insert(a.dump());
    }
    EXPECT_EQ(arms.size(), 9u) << "different bots bear different arms";
}

} // namespace
} // namespace zz
