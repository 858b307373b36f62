// The online client node on a connection the test drives: its states and every transition, the
// reconnection schedule, the one pending request, pings, and deeds with their answers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>

#include "core/game.h"
#include "core/log.h"
#include "net/mirror.h"
#include "net/online.h"
#include "online_fakes.h"

namespace zz {
namespace {

using test::FakeClient;
using test::Wire;

// Used both to start the node and to save the log-in: a token is handed out only for exactly the
// saved address, so both must be the same string.
constexpr const char* ADDR = "ws://127.0.0.1:7000";

// A clock that really advances, for the tests whose deed waits in an event loop. Node's own clock
// stands still unless a test moves it, so a wait measured on it would not run out. The steady
// clock does not jump when the system time is set.
std::int64_t real_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A node with its game, its saved log-in and its fake wire. The order of the members matters:
// saved is built from dir, and o from g and saved, so these must be declared before what uses
// them; in destruction o goes before saved and g. The callbacks keep a pointer to this object, so
// a Node must stay where it was built.
struct Node {
    std::filesystem::path dir;
    Game g;
    std::shared_ptr<SavedLogin> saved;
    Online o;
    Wire w;
    std::vector<std::vector<std::string>> refusals;
    // What now_ms gives the node until a test replaces the clock. It moves only when a test adds
    // to it, which makes measured delays exact.
    std::int64_t ms = 1000;

    // The process id keeps test binaries that run side by side apart, and the counter keeps the
    // nodes of one binary apart. A directory left by an earlier process with the same id is
    // emptied first, so no token from there can be found.
    static std::filesystem::path fresh_dir() {
        static int n = 0;
        auto d = std::filesystem::temp_directory_path() /
                 ("zz_online_test_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }
    // With no keyring the token is kept under the device's pass phrase alone, so these tests need
    // no desktop service. The wire is attached before any start(), because start() makes its
    // connection through make_client.
    Node() : dir(fresh_dir()), saved(std::make_shared<SavedLogin>(dir, "device-1", nullptr, 8)), o(g, saved) {
        test::ensure_app();
        w.attach(o);
        o.now_ms = [this] { return ms; };
        o.refused.connect([this](const std::string& a, const std::string& b, const std::string& c) {
            refusals.push_back({a, b, c});
        });
    }
    ~Node() {
        // The tests' own listeners may be gone by now.
        o.state_changed.disconnect_all();
        // All listeners go before leave(), which itself changes the state and so would emit. A
        // test's local variables declared after its Node are destroyed before it, and a lambda
        // still connected would write into them.
        o.refused.disconnect_all();
        o.deed_refused.disconnect_all();
        o.synced.disconnect_all();
        o.waiting.disconnect_all();
        g.toast.disconnect_all();
        g.changed.disconnect_all();
        // Ends the connection and gives the game back to single play while g, saved and the
        // directory still exist.
        o.leave();
        std::filesystem::remove_all(dir);
    }
    // The connection held at this moment. start() and a reconnection replace it, so a reference
    // kept from before then must not be used afterwards; it also needs a client to exist, which is
    // not so before the first start().
    FakeClient& c() { return w.cur(); }
    // The world's yes to a log-in, sign-up or resume. An empty human means an account without a
    // lord and leads to "lord"; a filled one leads to "entering". An empty token leaves the node
    // nothing to resume with after a break.
    void auth(const std::string& human, const std::string& token = "tok-1") {
        w.feed(o, Var{{"t", "auth"}, {"ok", true}, {"token", token}, {"name", "alys"}, {"human", human}});
    }
    // The states, reached as a player reaches them.
    void account() {
        // The saved directory is fresh and nothing is pending, so the hello has nothing to send on
        // and the node stops at "account". After saved_token() the same steps would send a resume
        // instead.
        o.start(ADDR);
        w.hello(o);
    }
    void lord() {
        account();
        // The socket is already open here, so the request goes out at once and the answer fed next
        // is the one the node is waiting for.
        o.login("alys", "pw");
        auth("");
    }
    void entering() {
        account();
        o.login("alys", "pw");
        auth("h1");
    }
    void world() {
        entering();
        // "begin" starts the first picture and names the lord; "ready" completes it. Both are
        // needed, in this order: a "ready" alone leaves the node in "entering".
        w.feed(o, Var{{"t", "v"}, {"k", "begin"}, {"h", "h1"}, {"clock", 10.0}});
        w.feed(o, Var{{"t", "v"}, {"k", "ready"}});
    }
    void lost() {
        world();
        // The answer in entering() brought a token, so a plain close leads to "lost" with a first
        // countdown of 2 seconds, not to "account".
        w.drop(o);
    }
    // Written straight to the file, without a log-in. Call it before start() so that the hello
    // finds the token.
    void saved_token() { saved->save({ADDR, "alys", "tok-saved"}); }
    bool has_token() { return saved->saved()["has_token"].get<bool>(); }
    // The last refusal as its three texts: what was asked, the code and the words. With none told
    // it is an empty list, so a comparison with the expected texts fails with a readable message.
    std::vector<std::string> last_refusal() {
        return refusals.empty() ? std::vector<std::string>{} : refusals.back();
    }
};

// One transition: from brings a new node to the starting state, event is the step under test, to
// is the state expected right after it, and also holds further checks and may be null.
struct Row {
    const char* name;
    std::function<void(Node&)> from;
    std::function<void(Node&)> event;
    const char* to;
    std::function<void(Node&)> also;
};

TEST(OnlineNode, EveryTransitionOfTheStateTable) {
    const std::vector<Row> rows{
        {"start from play", [](Node& n) { n.world(); }, [](Node& n) { n.o.start(ADDR); }, "connecting",
         [](Node& n) { EXPECT_EQ(n.w.made, 2); }},
        {"leave from play", [](Node& n) { n.world(); }, [](Node& n) { n.o.leave(); }, "off",
         [](Node& n) {
             // Leaving hands the game back to single play: the local player's id returns, the game
             // ticks by itself again, and neither the net pointer nor the mirror remains.
             EXPECT_FALSE(n.g.multi);
             EXPECT_EQ(n.g.me, "player");
             EXPECT_EQ(n.g.net, nullptr);
             EXPECT_TRUE(n.g.self_tick);
             EXPECT_EQ(n.o.mirror, nullptr);
         }},
        {"logout", [](Node& n) { n.world(); }, [](Node& n) { n.o.logout(); }, "account",
         [](Node& n) {
             // The token is forgotten at once, without waiting for the world's answer, but the
             // connection stays because the logout message travels on it. The asserts keep back()
             // from being called on an empty list.
             EXPECT_FALSE(n.has_token());
             ASSERT_TRUE(n.o.client);
             ASSERT_FALSE(n.c().types().empty());
             EXPECT_EQ(n.c().types().back(), "logout");
         }},
        {"hello, token, rules not accepted",
         [](Node& n) {
             // While the rules are not accepted the token is held back: the last message stays
             // "hello", and no resume follows until rules_done().
             n.saved_token();
             n.o.rules_check = [] { return false; };
             n.o.start(ADDR);
         },
         [](Node& n) { n.w.hello(n.o); }, "rules", [](Node& n) { EXPECT_EQ(n.c().types().back(), "hello"); }},
        {"hello with a request pending",
         [](Node& n) {
             // Asked for before the socket is open, the log-in is kept as the pending request and
             // goes out right after the hello. The state remains "connecting" until the world
             // answers.
             n.o.start(ADDR);
             n.o.login("alys", "pw");
         },
         [](Node& n) { n.w.hello(n.o); }, "connecting",
         [](Node& n) { EXPECT_EQ(n.c().types().back(), "login"); }},
        {"hello, token, no rules question",
         [](Node& n) {
             n.saved_token();
             n.o.start(ADDR);
         },
         [](Node& n) { n.w.hello(n.o); }, "connecting",
         [](Node& n) {
             EXPECT_EQ(n.c().last()["t"], "resume");
             EXPECT_EQ(n.c().last()["token"], "tok-saved");
             EXPECT_EQ(n.o.account_name, "alys");
         }},
        {"hello, no token, nothing pending", [](Node& n) { n.o.start(ADDR); },
         [](Node& n) { n.w.hello(n.o); }, "account", nullptr},
        {"rules accepted on an open socket",
         [](Node& n) {
             // Accepting the rules sends the resume that was held back, on the same socket. The
             // state moves on with the world's answer, not with the acceptance, so it is still
             // "rules" here.
             n.saved_token();
             n.o.rules_check = [] { return false; };
             n.o.start(ADDR);
             n.w.hello(n.o);
         },
         [](Node& n) { n.o.rules_done(); }, "rules",
         [](Node& n) { EXPECT_EQ(n.c().types().back(), "resume"); }},
        {"rules accepted without a socket",
         [](Node& n) {
             // The connection closed while the rules were being read and the state stayed "rules".
             // Accepting them therefore has to open a second connection.
             n.saved_token();
             n.o.rules_check = [] { return false; };
             n.o.start(ADDR);
             n.w.hello(n.o);
             n.w.drop(n.o);
         },
         [](Node& n) { n.o.rules_done(); }, "connecting", [](Node& n) { EXPECT_EQ(n.w.made, 2); }},
        {"auth without a lord, a lord request pending",
         [](Node& n) {
             n.account();
             n.o.login("alys", "pw");
         },
         [](Node& n) { n.auth(""); }, "lord", [](Node& n) { EXPECT_TRUE(n.has_token()); }},
        {"auth with a lord",
         [](Node& n) {
             n.account();
             n.o.login("alys", "pw");
         },
         [](Node& n) { n.auth("h1"); }, "entering", [](Node& n) { EXPECT_EQ(n.o.human, "h1"); }},
        {"auth with a lord while lost",
         [](Node& n) {
             // frame(2.1) runs past the 2 second countdown and makes a new connection, whose hello
             // sends the resume. Its success keeps "lost" until the new picture is complete, and a
             // negative retry_in() says that no further attempt is planned.
             n.lost();
             n.o.frame(2.1);
             n.w.hello(n.o);
         },
         [](Node& n) { n.auth("h1"); }, "lost", [](Node& n) { EXPECT_LT(n.o.retry_in(), 0.0); }},
        {"resume refused as busy while lost",
         [](Node& n) {
             n.lost();
             n.o.frame(2.1);
             n.w.hello(n.o);
         },
         [](Node& n) {
             n.w.feed(n.o, Var{{"t", "auth"}, {"ok", false}, {"err", "server"}, {"msg", "busy"}});
         },
         "lost",
         [](Node& n) {
             // A busy world is a failed attempt and not a refused token: the token stays, and the
             // countdown takes the next step of the schedule, 4 seconds after the first 2.
             EXPECT_DOUBLE_EQ(n.o.retry_in(), 4.0);
             EXPECT_TRUE(n.has_token());
         }},
        {"resume refused as busy while connecting",
         [](Node& n) {
             n.saved_token();
             n.o.start(ADDR);
             n.w.hello(n.o);
         },
         [](Node& n) {
             n.w.feed(n.o, Var{{"t", "auth"}, {"ok", false}, {"err", "rate"}, {"msg", "later"}});
         },
         "account",
         [](Node& n) {
             // The same kind of busy answer outside play is told to the player and plans no retry.
             // The node waits in "account" with the token kept.
             EXPECT_EQ(n.last_refusal(), (std::vector<std::string>{"resume", "rate", "later"}));
             EXPECT_TRUE(n.has_token());
         }},
        {"resume refused for a bad token",
         [](Node& n) {
             n.saved_token();
             n.o.start(ADDR);
             n.w.hello(n.o);
         },
         [](Node& n) {
             n.w.feed(
                 n.o,
                 Var{{"t", "auth"}, {"ok", false}, {"err", "bad_token"}, {"msg", "Please log in again."}});
         },
         "account",
         [](Node& n) {
             EXPECT_EQ(n.last_refusal(),
                       (std::vector<std::string>{"resume", "bad_token", "Please log in again."}));
             // A hard refusal makes the token useless, so it is forgotten, while the address
             // remains for the next log-in.
             EXPECT_FALSE(n.has_token());
             EXPECT_EQ(n.saved->load().address, ADDR);
         }},
        {"log-in refused",
         [](Node& n) {
             n.account();
             n.o.login("alys", "bad");
         },
         [](Node& n) {
             n.w.feed(n.o, Var{{"t", "auth"}, {"ok", false}, {"err", "bad_login"}});
         },
         "account",
         [](Node& n) {
             // The answer carried a code but no "msg", so the general sentence is shown in its
             // place.
             EXPECT_EQ(n.last_refusal(),
                       (std::vector<std::string>{"login", "bad_login", "That cannot be done."}));
         }},
        {"log-in refused while making a lord",
         [](Node& n) {
             n.lord();
             n.o.login("other", "pw");
             n.w.hello(n.o);
         },
         [](Node& n) {
             n.w.feed(n.o, Var{{"t", "auth"}, {"ok", false}, {"err", "bad_login"}, {"msg", "no"}});
         },
         "lord", [](Node& n) { EXPECT_EQ(n.last_refusal()[0], "login"); }},
        {"lord refused", [](Node& n) { n.lord(); },
         [](Node& n) {
             n.w.feed(n.o, Var{{"t", "lord"}, {"ok", false}, {"err", "bad_name"}, {"msg", "Pick"}});
         },
         "lord",
         [](Node& n) {
             EXPECT_EQ(n.last_refusal(), (std::vector<std::string>{"lord", "bad_name", "Pick"}));
         }},
        {"lord made", [](Node& n) { n.lord(); },
         [](Node& n) {
             n.w.feed(n.o, Var{{"t", "lord"}, {"ok", true}, {"human", "h7"}});
         },
         "entering", [](Node& n) { EXPECT_EQ(n.o.human, "h7"); }},
        {"the first picture is complete",
         [](Node& n) {
             // The first half of the picture comes before the event, so that "ready" alone is what
             // moves the node to "world" and ties the game to it.
             n.entering();
             n.w.feed(n.o, Var{{"t", "v"}, {"k", "begin"}, {"h", "h1"}});
         },
         [](Node& n) {
             n.w.feed(n.o, Var{{"t", "v"}, {"k", "ready"}});
         },
         "world",
         [](Node& n) {
             EXPECT_EQ(n.g.net, &n.o);
             EXPECT_TRUE(n.g.multi);
             EXPECT_EQ(n.g.me, "h1");
         }},
        {"a \"ready\" without a first picture", [](Node& n) { n.entering(); },
         [](Node& n) {
             // No "begin" came before, so there is no picture to complete: the message changes
             // neither the state nor the game.
             n.w.feed(n.o, Var{{"t", "v"}, {"k", "ready"}});
         },
         "entering", [](Node& n) { EXPECT_EQ(n.g.net, nullptr); }},
        {"account removed", [](Node& n) { n.world(); },
         [](Node& n) {
             n.w.feed(n.o, Var{{"t", "account"}, {"ok", true}, {"gone", true}});
         },
         "account", [](Node& n) { EXPECT_FALSE(n.has_token()); }},
        {"kick update", [](Node& n) { n.world(); }, [](Node& n) { n.w.drop(n.o, "update", "Update it."); },
         "off",
         [](Node& n) {
             // drop() queues the kick and the close together, and poll() delivers messages before
             // the close. The node thus knows the reason when the connection ends, and goes to
             // "off" with no reconnection although it holds a token.
             EXPECT_EQ(n.last_refusal(), (std::vector<std::string>{"connect", "update", "Update it."}));
         }},
        {"kick takeover", [](Node& n) { n.world(); },
         [](Node& n) { n.w.drop(n.o, "takeover", "From elsewhere."); }, "account",
         [](Node& n) {
             EXPECT_EQ(n.last_refusal(),
                       (std::vector<std::string>{"connect", "takeover", "From elsewhere."}));
             // The token is still good and stays saved, but the node does not come back by itself:
             // no attempt is planned.
             EXPECT_TRUE(n.has_token());
             EXPECT_LT(n.o.retry_in(), 0.0);
         }},
        {"kick gone", [](Node& n) { n.world(); }, [](Node& n) { n.w.drop(n.o, "gone", "Removed."); },
         "account",
         [](Node& n) {
             EXPECT_EQ(n.last_refusal(), (std::vector<std::string>{"connect", "gone", "Removed."}));
             EXPECT_FALSE(n.has_token());
         }},
        {"kick gone after the player's own removal",
         [](Node& n) {
             // The player's own removal is answered first, so the "gone" kick that follows is
             // expected and is not told as a refusal. Compare the row before, where the same kick
             // comes unasked.
             n.world();
             n.w.feed(n.o, Var{{"t", "account"}, {"ok", true}, {"gone", true}});
         },
         [](Node& n) { n.w.drop(n.o, "gone", "Removed."); }, "account",
         [](Node& n) { EXPECT_TRUE(n.refusals.empty()); }},
        {"kick logout with a log-in waiting",
         [](Node& n) {
             // The log-in given after the log-out waits for the old connection to end. The kick's
             // close then opens the second connection, and the log-in goes out after its hello,
             // not on the old socket.
             n.world();
             n.o.logout();
             n.o.login("bryn", "pw");
         },
         [](Node& n) { n.w.drop(n.o, "logout", "Fare you well."); }, "account",
         [](Node& n) {
             EXPECT_EQ(n.w.made, 2);
             n.w.hello(n.o);
             EXPECT_EQ(n.c().types().back(), "login");
         }},
        {"drop during play with a token", [](Node& n) { n.world(); },
         [](Node& n) { n.w.drop(n.o, "idle", "x"); }, "lost",
         [](Node& n) { EXPECT_DOUBLE_EQ(n.o.retry_in(), 2.0); }},
        {"close while connecting before any hello", [](Node& n) { n.o.start(ADDR); },
         [](Node& n) { n.w.drop(n.o); }, "off",
         [](Node& n) {
             // No world has been seen at this address, so the words also ask the player to look at
             // the address. Once a hello has been received the words leave that out, as in the row
             // of the close in "account" with a request pending.
             EXPECT_EQ(
                 n.last_refusal(),
                 (std::vector<std::string>{
                     "connect", "unreachable",
                     "The world could not be reached. Please look at the address, or try again later."}));
         }},
        {"close while connecting after the hello",
         [](Node& n) {
             // The hello came and a resume was on its way when the socket closed. The address
             // works, so the node falls back to "account" without a refusal instead of going
             // "off".
             n.saved_token();
             n.o.start(ADDR);
             n.w.hello(n.o);
         },
         [](Node& n) { n.w.drop(n.o); }, "account", [](Node& n) { EXPECT_TRUE(n.refusals.empty()); }},
        {"close in account with a request pending",
         [](Node& n) {
             // With the first socket gone, the log-in opens a second one and waits there as the
             // pending request. That socket closes before any hello, so the request is given up
             // and told.
             n.account();
             n.w.drop(n.o);
             n.o.login("alys", "pw");
         },
         [](Node& n) { n.w.drop(n.o); }, "off",
         [](Node& n) {
             EXPECT_EQ(n.last_refusal(),
                       (std::vector<std::string>{"connect", "unreachable",
                                                 "The world could not be reached. Please try "
                                                 "again later."}));
         }},
        {"close in account with nothing pending", [](Node& n) { n.account(); },
         [](Node& n) { n.w.drop(n.o); }, "account", [](Node& n) { EXPECT_TRUE(n.refusals.empty()); }},
        {"close in play without a token",
         [](Node& n) {
             n.account();
             n.o.login("alys", "pw");
             // The empty token is what sets this row apart from the drop in play that leads to
             // "lost": with nothing to resume, the player is asked to log in again.
             n.auth("h1", "");
         },
         [](Node& n) { n.w.drop(n.o); }, "account",
         [](Node& n) {
             EXPECT_EQ(n.last_refusal(),
                       (std::vector<std::string>{"connect", "closed",
                                                 "The connection to the world was lost. Please "
                                                 "log in again."}));
         }},
        {"the countdown runs out while lost", [](Node& n) { n.lost(); }, [](Node& n) { n.o.frame(2.01); },
         "lost", [](Node& n) { EXPECT_EQ(n.w.made, 2); }},
        {"an attempt that fails as it starts", [](Node& n) { n.w.fail_next = true; },
         [](Node& n) { n.o.start(ADDR); }, "off",
         [](Node& n) { EXPECT_EQ(n.last_refusal()[1], "unreachable"); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets its own node, game and directory, so no token, connection or countdown of
        // one row reaches the next.
        Node n;
        r.from(n);
        // Getting to the starting state may itself have told refusals. They are cleared so that
        // the checks see what the event alone caused.
        n.refusals.clear();
        r.event(n);
        EXPECT_EQ(n.o.state, r.to);
        if (r.also) r.also(n);
    }
}

TEST(OnlineNode, StateChangedNeverRepeatsAState) {
    std::vector<std::string> seen;
    Node n;
    // Connected before the first start(), so that "connecting" is recorded too. The list is
    // declared before the node and so outlives it.
    n.o.state_changed.connect([&](const std::string& s) { seen.push_back(s); });
    n.world();
    n.w.drop(n.o);
    n.o.frame(2.1);
    n.w.hello(n.o);
    n.auth("h1");
    n.w.feed(n.o, Var{{"t", "v"}, {"k", "begin"}, {"h", "h1"}});
    n.w.feed(n.o, Var{{"t", "v"}, {"k", "ready"}});
    // After a reconnection the state goes from "lost" straight back to "world".
    EXPECT_EQ(seen,
              (std::vector<std::string>{"connecting", "account", "entering", "world", "lost", "world"}));
}

// The delays double from 2 to 4 to 8 seconds and are then held at 15 instead of going on to 16.
TEST(OnlineNode, ReconnectsAfterTwoFourEightThenEveryFifteenSeconds) {
    Node n;
    n.world();
    n.w.drop(n.o);
    std::vector<double> delays;
    for (int k = 0; k < 6; ++k) {
        const int made = n.w.made;
        // Measures by counted frames. Quarter seconds are exact in binary, so the sums can be
        // compared with ==. The limit of 60 ends the loop if no attempt ever comes.
        double waited = 0.0;
        while (n.w.made == made && waited < 60.0) {
            n.o.frame(0.25);
            waited += 0.25;
        }
        delays.push_back(waited);
        EXPECT_EQ(n.o.state, "lost");
        // The new socket opens and the world is busy: the resume is refused and the next one planned.
        n.w.hello(n.o);
        EXPECT_EQ(n.c().types().back(), "resume");
        // "server" keeps the token and plans the next attempt. A code such as "bad_token" would
        // forget the token and end the sequence in "account".
        n.w.feed(n.o, Var{{"t", "auth"}, {"ok", false}, {"err", "server"}});
    }
    // Each figure is one frame more than its delay: eight frames of 0.25 bring a countdown of 2 to
    // exactly 0, and the attempt is made on the ninth, at 2.25. In the same way 15 gives 15.25.
    EXPECT_EQ(delays, (std::vector<double>{2.25, 4.25, 8.25, 15.25, 15.25, 15.25}));
    // A socket that never opens counts as failed after eight seconds and the countdown goes on.
    const int before = n.w.made;
    while (n.w.made == before)
        n.o.frame(0.25);
    const int made = n.w.made;
    // This connection is never opened. 4.0 and 4.5 make 8.5 seconds, past the limit of eight, so
    // the attempt is given up and a new countdown begins; no further connection has been made yet.
    n.o.frame(4.0);
    n.o.frame(4.5);
    EXPECT_EQ(n.o.state, "lost");
    EXPECT_GT(n.o.retry_in(), 0.0);
    EXPECT_EQ(n.w.made, made);
}

TEST(OnlineNode, AReconnectToAWorldWithoutTheLordDropsItsPicture) {
    Node n;
    n.lost();
    ASSERT_TRUE(n.g.multi);
    ASSERT_TRUE(n.g.PX.contains("h1"));
    // The state stays "lost" while an attempt runs, so the loop passes the first attempt, whose
    // socket never opens, and stops when the second one makes the third connection. The limit on
    // made also keeps it from running for ever.
    while (n.o.state == "lost" && n.w.made < 3)
        n.o.frame(0.25);
    n.w.hello(n.o);
    // The world began again from a save older than the lord: the account has none now.
    n.auth("");
    EXPECT_EQ(n.o.state, "lord");
    // While the node was "lost" the old picture was still in the game. An answer without a lord
    // must take it out, or the game would go on showing a lord the account no longer has.
    EXPECT_FALSE(n.g.multi);
    EXPECT_FALSE(n.g.PX.contains("h1"));
    EXPECT_EQ(n.o.mirror, nullptr);
}

// An account whose lord the world no longer holds is told why on the step that makes a new one.
TEST(OnlineNode, ALostLordIsToldOnTheStepThatMakesANewOne) {
    Node n;
    n.account();
    n.o.login("alys", "pw");
    n.w.feed(n.o,
             Var{{"t", "auth"}, {"ok", true}, {"token", "t"}, {"human", ""}, {"msg", "It was set back."}});
    // The world's "msg" beside an empty human is what makes this a lost lord. It reaches the
    // player as a refusal of "lord" with the code "lost"; without a "msg", as for the second node,
    // nothing is told.
    EXPECT_EQ(n.o.state, "lord");
    EXPECT_EQ(n.last_refusal(), (std::vector<std::string>{"lord", "lost", "It was set back."}));
    Node plain;
    plain.lord();
    EXPECT_TRUE(plain.refusals.empty()) << "an account that never had a lord is told nothing";
}

TEST(OnlineNode, OnePendingRequestTheNewestWins) {
    Node n;
    n.o.start(ADDR);
    n.o.login("first", "pw");
    n.o.signup("second", "pw", "a@b.cd");
    ASSERT_TRUE(n.o.has_pending());
    EXPECT_EQ(n.o.pending()["t"], "signup");
    n.w.hello(n.o);
    // The log-in for "first" never went out: the sign-up took its place before the socket opened.
    // Sending it also empties the pending slot.
    EXPECT_EQ(n.c().types(), (std::vector<std::string>{"hello", "signup"}));
    EXPECT_EQ(n.c().last()["email"], "a@b.cd");
    EXPECT_FALSE(n.o.has_pending());
    // Log-in requests are ignored while entering and playing; a lord needs the state "lord".
    n.auth("h1");
    n.o.login("third", "pw");
    EXPECT_EQ(n.c().types().back(), "signup");
    // Asked for in "entering", the request for a lord is refused on the spot with the node's own
    // words.
    n.o.make_lord("Aed", "House", false, Var::array(), "");
    EXPECT_EQ(n.last_refusal(), (std::vector<std::string>{"lord", "no_account", "Please log in first."}));
}

TEST(OnlineNode, ASocketThatNeverOpensEndsTheAttemptAfterEightSeconds) {
    Node n;
    n.o.start(ADDR);
    n.o.frame(7.9);
    EXPECT_EQ(n.o.state, "connecting");
    // 7.9 and 0.2 make 8.1 seconds, just past the limit. Outside play this ends in "off" and is
    // told, where a lost game would plan another attempt.
    n.o.frame(0.2);
    EXPECT_EQ(n.o.state, "off");
    EXPECT_EQ(n.last_refusal()[1], "unreachable");
}

TEST(OnlineNode, PingsMeasureTheDelayAndKeepTwentyOutstanding) {
    Node n;
    n.account();
    // Ten seconds of frame time are enough for one ping. Its number is read back here because the
    // pong must carry the same one.
    n.o.frame(10.0);
    ASSERT_EQ(n.c().types().back(), "ping");
    const long long first = n.c().last()["i"].get<long long>();
    // The delay is taken from now_ms and not from the frame's time, so moving the clock by 42
    // gives exactly 42.
    n.ms += 42;
    n.w.feed(n.o, Var{{"t", "pong"}, {"i", first}});
    EXPECT_EQ(n.o.lag_ms(), 42);
    for (int k = 0; k < 21; ++k)
        n.o.frame(10.0);
    // The first ping was settled by its pong. The loop sends 21 more, first + 1 to first + 21, and
    // with twenty kept the one numbered first + 1 drops out, so its late pong must leave the delay
    // at 42.
    EXPECT_EQ(n.o.pings_out(), 20u);
    // The oldest was forgotten: its pong measures nothing.
    n.ms += 100;
    n.w.feed(n.o, Var{{"t", "pong"}, {"i", first + 1}});
    EXPECT_EQ(n.o.lag_ms(), 42);
}

TEST(OnlineNode, ServerCodeAndTheWorldSeen) {
    Node n;
    n.o.start(ADDR);
    n.w.hello(n.o, Var{{"game", "1.10.0"}, {"mail", true}});
    // The three parts become one number that can be compared: 1 * 10000 + 10 * 100 + 0 = 11000.
    // Compared as text, "1.10.0" would come before "1.9.2", whose number is 10902.
    EXPECT_EQ(n.o.server_code(), 11000);
    EXPECT_TRUE(n.o.mail_on());
    n.w.drop(n.o);
    // The close empties world_info, but world_seen keeps the last hello. It survives a new start
    // at the same address and is dropped for another one, since it says nothing about a different
    // world.
    EXPECT_TRUE(n.o.world_info.empty());
    EXPECT_EQ(n.o.server_code(), 11000); // from the world seen
    n.o.start(ADDR);
    EXPECT_FALSE(n.o.world_seen.empty());
    n.o.start("ws://elsewhere:7000");
    EXPECT_TRUE(n.o.world_seen.empty());
    // A version without exactly the expected shape gives 0: "1.9" lacks its third part and "one"
    // is no number.
    for (const auto& [v, code] :
         std::vector<std::pair<const char*, int>>{{"1.9.2", 10902}, {"1.9", 0}, {"one", 0}}) {
        n.o.world_info = Var{{"game", v}};
        EXPECT_EQ(n.o.server_code(), code) << v;
    }
}

TEST(OnlineNode, NothingOfADiscardedConnectionReachesTheNode) {
    Node n;
    n.account();
    n.o.start(ADDR); // the old socket is closed and its close ignored
    EXPECT_EQ(n.o.state, "connecting");
    EXPECT_TRUE(n.refusals.empty());
    EXPECT_EQ(n.w.made, 2);
}

// A world that sends movers of new ids without end: once the copy holds all a game keeps, the
// connection ends with one line in the log, the views still on their way change nothing, and the
// node takes the road again as after any break.
TEST(OnlineNode, AWorldSendingMoreThanAGameKeepsIsLeft) {
    Node n;
    n.world();
    ASSERT_TRUE(n.o.mirror);
    // The limit is lowered on this mirror after the first picture is in, so the few thousand
    // movers below are enough to pass it.
    n.o.mirror->max_records = 2000; // small, for a quick test
    std::vector<std::string> log;
    // The sink is shared by the whole program and this one writes to a local list, so the former
    // sink is kept and put back before the list goes away.
    const LogSink was = set_log_sink([&](std::string_view, std::string_view t) { log.emplace_back(t); });
    // One view of 700 movers. The ids start at from, and the calls pass multiples of 700, so no id
    // comes twice and each view adds records instead of changing old ones.
    const auto armies = [](int from) {
        Var ms = Var::object();
        for (int i = from; i < from + 700; ++i)
            ms["x" + std::to_string(i)] = Var{{"w", "a"}, {"r", Var{{"owner", "lord_a"}}}};
        return Var{{"t", "v"}, {"k", "mov"}, {"m", ms}};
    };
    for (int f = 0; f < 12; ++f)
        n.c().in.push_back(armies(f * 700));
    // All twelve views are delivered within this one poll. The third brings the movers to 2100,
    // over the limit of 2000; cut_off() then empties the queue, so the other nine are never
    // received, and the close follows in the same poll.
    n.o.frame(0.0);
    set_log_sink(was);
    EXPECT_EQ(std::count_if(
                  log.begin(), log.end(),
                  [](const std::string& l) { return l.find("more than a game keeps") != std::string::npos; }),
              1);
    // The bound leaves room for one whole view of 700 above the limit, so the test does not depend
    // on where within a view the node stops.
    EXPECT_LE(n.g.A.size(), 2000u + 700u);
    EXPECT_EQ(n.o.state, "lost");
    EXPECT_GT(n.o.retry_in(), 0.0);
}

// --- deeds -----------------------------------------------------------------------------------------

TEST(OnlineDeeds, ALocalDeedGoesOutAndRunsAtOnceARefusalIsToldAndLooked) {
    Node n;
    n.world();
    std::vector<std::string> toasts;
    n.g.toast.connect([&](const std::string& t, const std::string& k) { toasts.push_back(k + ":" + t); });
    // false tells the caller to carry the deed out itself at once. The order has gone to the world
    // as well, and the node remembers it by its number until the answer comes.
    EXPECT_FALSE(n.o.deed("train", Var::array({"bodmin", "levy", 5})));
    EXPECT_EQ(n.c().last()["t"], "cmd");
    EXPECT_EQ(n.c().last()["f"], "train");
    const long long i = n.c().last()["i"].get<long long>();
    EXPECT_EQ(n.o.local_deeds(), 1u);
    // No map here: the look goes out only for a place of the map, so give the map one name.
    n.g.SET.insert_or_assign("bodmin", SettlementInfo{});
    n.w.feed(
        n.o,
        Var{{"t", "res"}, {"i", i}, {"ok", false}, {"err", "Training queue is full."}, {"code", "refused"}});
    // The game has already run the deed that the world refused. So beside the message the node
    // asks to look at the deed's place again, and the remembered deed is dropped.
    EXPECT_EQ(toasts, (std::vector<std::string>{"bad:Training queue is full."}));
    EXPECT_EQ(n.c().last()["t"], "look");
    EXPECT_EQ(n.c().last()["id"], "bodmin");
    EXPECT_EQ(n.o.local_deeds(), 0u);
}

TEST(OnlineDeeds, TheOldestOfTwoHundredAndOneLocalDeedsIsForgotten) {
    Node n;
    n.world();
    for (int k = 0; k < 201; ++k)
        n.o.deed("set_tax", Var::array({1}));
    // None of the 201 deeds is answered, so without a limit the list would grow as long as the
    // world stays silent.
    EXPECT_EQ(n.o.local_deeds(), 200u);
    int told = 0;
    n.o.deed_refused.connect([&](const std::string&, const std::string&) { ++told; });
    const long long first = 1;
    n.w.feed(n.o, Var{{"t", "res"}, {"i", first}, {"ok", false}, {"err", "no"}});
    EXPECT_EQ(told, 0);
}

TEST(OnlineDeeds, RefusedAtOnceWithoutGoingOut) {
    Node n;
    n.world();
    const std::size_t sent = n.c().sent.size();
    int told = 0;
    n.o.deed_refused.connect([&](const std::string&, const std::string&) { ++told; });
    // Not allowed online: silent, its caller shows the text.
    EXPECT_TRUE(n.o.deed("save_game", Var::array()));
    // The refusal is left for answer() to give, and nothing is shown here; the empty string passed
    // in sets the shape of the answer.
    EXPECT_EQ(n.o.answer(Var("")), Online::NOT_HERE);
    // Arguments that are not plain data by the frame's rules.
    Var deep = Var::array({1});
    // Nine more wrappings around the first array make ten arrays, one inside another, while wide
    // below is flat but has 257 entries. They test depth and length separately.
    for (int k = 0; k < 9; ++k)
        deep = Var::array({deep});
    Var wide = Var::array();
    for (int k = 0; k < 257; ++k)
        wide.push_back(k);
    for (const Var& bad : {wide, deep}) {
        EXPECT_TRUE(n.o.deed("train", Var::array({"bodmin", "levy", bad})));
        EXPECT_EQ(n.o.answer(Var("")), "That cannot be done.");
    }
    // Both bad arguments and the deed not allowed online were stopped before a message was made:
    // the count is the same as before the first deed.
    EXPECT_EQ(n.c().sent.size(), sent);
    EXPECT_EQ(told, 0); // train carries its own words
    // Outside the world every deed is refused with no answer, and shown.
    n.o.leave();
    // A new connection that stops at "account". There is a socket and a world, but no lord in
    // play, so the deed must still be refused.
    n.account();
    EXPECT_TRUE(n.o.deed("recall_workers", Var::array({"carn_brea", 1})));
    EXPECT_EQ(n.o.answer(Var("")), Online::NO_ANSWER);
    EXPECT_EQ(told, 1);
}

TEST(OnlineDeeds, AWaitedDeedsTimeOutLeavesTheEventLoopRunning) {
    Node n;
    n.world();
    // The wait compares times from now_ms, so it needs a clock that advances while deed() is still
    // running.
    n.o.now_ms = real_ms;
    n.o.wait_ms = 300;
    std::vector<bool> waits;
    n.o.waiting.connect([&](bool w) { waits.push_back(w); });
    std::vector<std::string> toasts;
    n.g.toast.connect([&](const std::string& t, const std::string&) { toasts.push_back(t); });
    // A timer of the window fires during the wait: the window is not frozen.
    int ticks = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(20);
    QElapsedTimer t;
    t.start();
    // deed() returns only after its wait, running an event loop inside. Nobody answers this one,
    // so it takes the full 300 ms and returns true: the caller must not run the deed itself.
    EXPECT_TRUE(n.o.deed("send_army", Var::array({"bodmin", "exeter", Var::object(), false, "attack"})));
    const auto took = t.elapsed();
    // A little under 300, because the node and QElapsedTimer read the clock at different moments
    // and round to whole milliseconds.
    EXPECT_GE(took, 290);
    EXPECT_LT(took, 2000);
    // A 20 ms timer could fire about fifteen times in 300 ms; five leave room for a slow machine
    // and still show that the loop was running.
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(waits, (std::vector<bool>{true, false}));
    // send_army gives "" and its refusal is shown; intercept returns the text and shows nothing.
    EXPECT_EQ(n.o.answer(Var("")), "");
    EXPECT_EQ(toasts, (std::vector<std::string>{std::string(Online::NO_ANSWER)}));
    // Read before the next deed goes out, since last() would then give the number of that deed.
    const long long late = n.c().last()["i"].get<long long>();
    EXPECT_TRUE(n.o.deed("intercept", Var::array({"a1", "c1", Var::object()})));
    EXPECT_EQ(n.o.answer(Var("")), Online::NO_ANSWER);
    EXPECT_EQ(toasts.size(), 1u);
    // The answer that comes after its wait ran out is ignored.
    n.w.feed(n.o, Var{{"t", "res"}, {"i", late}, {"ok", true}, {"ret", "a9"}});
    EXPECT_EQ(n.o.answer(Var("")), Online::NO_ANSWER);
}

TEST(OnlineDeeds, AWaitedDeedTakesItsAnswerAndHoldsEverythingElseForTheNextFrame) {
    Node n;
    n.world();
    n.o.now_ms = real_ms;
    // The world answers the deed as soon as it is polled, after a view and a kick.
    FakeClient& c = n.c();
    std::vector<std::string> order;
    n.g.changed.connect([&] { order.push_back("view"); });
    // Fires inside the wait of recall_army below, so last() is that deed by then: the unknown deed
    // before it is refused without being sent. The view is queued ahead of the result, so the node
    // has to reach past it.
    QTimer::singleShot(30, [&] {
        const long long i = c.last()["i"].get<long long>();
        c.in.push_back(Var{{"t", "v"}, {"k", "me"}, {"P", Var{{"name", "Alys"}}}});
        c.in.push_back(Var{{"t", "res"}, {"i", i}, {"ok", true}, {"ret", 40}});
    });
    EXPECT_TRUE(n.o.deed("castle_post_waited_for_test", Var::array())); // unknown: refused at once
    EXPECT_TRUE(n.o.deed("recall_army", Var::array({"a1"})));
    EXPECT_TRUE(order.empty()); // the view waits for the next frame
    // The result fits the number asked for and is given as it is. The same result asked for as an
    // object does not fit, so the default comes back; reading an answer does not use it up.
    EXPECT_EQ(n.o.answer(Var(0)), 40);
    EXPECT_EQ(n.o.answer(Var::object()), Var::object()); // ret is a number: the default
    n.o.frame(0.016);
    EXPECT_EQ(order, (std::vector<std::string>{"view"}));
}

TEST(OnlineDeeds, TheAnswerTakesTheShapeOfTheDefault) {
    Node n;
    n.world();
    n.o.now_ms = real_ms;
    FakeClient& c = n.c();
    // The timer is set before deed() because deed() does not return until the answer is in. The
    // number is read when the timer fires, as the deed has none until it is sent; res is captured
    // as a copy so that it outlives the call.
    const auto answered = [&](const std::string& f, Var res) {
        QTimer::singleShot(1, [&c, res]() mutable {
            res["t"] = "res";
            res["i"] = c.last()["i"];
            c.in.push_back(res);
        });
        n.o.deed(f, Var::array());
    };
    answered("answer_letter", Var{{"ok", false}, {"err", "The letter is gone."}});
    // For a text answer a leading "!" marks a refusal, so the caller can tell it from a text that
    // the deed returned.
    EXPECT_EQ(n.o.answer(Var("")), "!The letter is gone.");
    answered("propose_truce", Var{{"ok", true}});
    EXPECT_EQ(n.o.answer(Var::object()), (Var{{"ok", true}, {"text", ""}}));
    answered("propose_truce", Var{{"ok", false}, {"err", "rate"}});
    const std::string rate = "Not so fast - the world is still busy with your last orders.";
    // One refusal read in two shapes: an object carries the words under both "text" and "err",
    // with "ok" and "done" false, while a boolean default gives plain false.
    EXPECT_EQ(n.o.answer(Var::object()),
              (Var{{"ok", false}, {"text", rate}, {"err", rate}, {"done", false}}));
    EXPECT_EQ(n.o.answer(Var(true)), false);
    // The code-to-text mapping of the answer's words.
    for (const auto& [err, shown] : std::vector<std::pair<std::string, std::string>>{
             {"", "That cannot be done just now."},
             {"server", "That cannot be done just now."},
             {"bad", "That cannot be done just now."},
             {"no_lord", "You have no lord in this world yet."},
             {"unknown", "That cannot be done in an online world."},
             {"bad_args", "That cannot be done."},
             {"Too far.", "Too far."}})
        EXPECT_EQ(deed_words(Var(err)), shown) << err;
}

TEST(OnlineDeeds, SyncedComesWithTheSyncOrAfterItsWait) {
    Node n;
    n.world();
    std::int64_t now = 0;
    FakeClient& c = n.c();
    int synced = 0;
    n.o.synced.connect([&] { ++synced; });
    const auto answered = [&] {
        // The test's own clock, held by reference, stands still during the deed. The real 1 ms
        // timer brings the answer, so the 350 ms are counted from a known moment.
        n.o.now_ms = [&] { return now; };
        QTimer::singleShot(1, [&c] {
            c.in.push_back(Var{{"t", "res"}, {"i", c.last()["i"]}, {"ok", true}});
        });
        n.o.deed("recall_army", Var::array({"a1"}));
    };
    // This world's hello carries no "sync": synced comes 350 ms after the answer.
    answered();
    // 349 ms is still too early and one more reaches 350, which pins the limit from both sides.
    now += 349;
    n.o.frame(0.0);
    EXPECT_EQ(synced, 0);
    now += 1;
    n.o.frame(0.0);
    EXPECT_EQ(synced, 1);
    // A "sync" of a higher number ends the wait at once.
    answered();
    const long long i = c.last()["i"].get<long long>();
    // The clock has not moved since the answer, so it is the message and not the time that ends
    // the wait. A number above the deed's own counts as well: here i + 5.
    n.w.feed(n.o, Var{{"t", "sync"}, {"i", i + 5}});
    EXPECT_EQ(synced, 2);
}

TEST(OnlineDeeds, TheBrowserPathGoesByTheDeedEndpoint) {
    Node n;
    n.world();
    std::string url;
    // With this function set, the deed goes through it and not through the waiting event loop. It
    // returns the status, a line break and the body.
    n.o.deed_post = [&](const std::string& u, const std::string&) {
        url = u;
        return std::string("200\n!key");
    };
    // Without a deed key the world's deeds port is closed.
    EXPECT_TRUE(n.o.deed("recall_army", Var::array({"a1"})));
    EXPECT_EQ(n.o.answer(Var("")), Online::NO_BROWSER);
    // The key belongs to the connection, so it is set on the client and would have to be given
    // again after a reconnection.
    n.c().deed_key = std::string(32, 'a');
    EXPECT_TRUE(n.o.deed("recall_army", Var::array({"a1"})));
    EXPECT_EQ(url, "/deed");
    // The post itself succeeded with status 200, but its body "!key" is no result, so the deed
    // counts as unanswered.
    EXPECT_EQ(n.o.answer(Var("")), Online::NO_ANSWER);
    n.o.deed_post = nullptr;
    n.o.address = "wss://[::1]:9000/world";
    // The scheme follows the socket's, wss to https and ws to http, and the port and the path are
    // replaced by "/deed". The colons inside the brackets belong to the host and must not be taken
    // for the start of a port.
    EXPECT_EQ(n.o.deed_url(), "https://[::1]/deed");
    n.o.address = "ws://albion.example:9000";
    EXPECT_EQ(n.o.deed_url(), "http://albion.example/deed");
}

} // namespace
} // namespace zz
