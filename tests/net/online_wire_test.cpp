// The online client against the real world server on loopback: the log-in with a test account,
// deeds carried out by the real gate, and the reconnection on its schedule when the server is
// stopped and started again on the same port.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "core/game.h"
#include "net/online.h"
#include "net/server.h"
#include "online_fakes.h"

namespace zz {
namespace {

namespace fs = std::filesystem;

struct Loopback {
    fs::path dir;
    std::unique_ptr<Server> srv;

    Loopback() {
        dir = fs::temp_directory_path() / ("zz_online_wire_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    ~Loopback() {
        srv.reset();
        fs::remove_all(dir);
    }
    bool start(int port) {
        srv = std::make_unique<Server>(ZZ_SOURCE_DIR, dir);
        return srv->start({{"data", (dir / "data").string()},
                           {"port", std::to_string(port)},
                           {"admin_port", "0"},
                           {"quiet", "1"},
                           {"test_hooks", "1"}}) < 0;
    }
};

// Runs the event loop and the node's frames until the test holds or the time runs out.
bool run_until(Online& o, const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    auto last = t.elapsed();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto now = t.elapsed();
        o.frame(static_cast<double>(now - last) / 1000.0);
        last = now;
        if (done()) return true;
    }
    return done();
}

TEST(OnlineWire, LogsInCarriesDeedsAndReconnectsOnItsSchedule) {
    test::ensure_app();
    Loopback net;
    ASSERT_TRUE(net.start(0));
    const int port = net.srv->port();
    Game g;
    auto saved = std::make_shared<SavedLogin>(net.dir / "client", "device-1", nullptr, 8);
    Online o(g, saved);
    std::vector<std::string> states;
    o.state_changed.connect([&](const std::string& s) { states.push_back(s); });

    o.start("ws://127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(run_until(
        o, [&] { return o.state == "account"; }, 20000));
    EXPECT_EQ(o.world_info.value("proto", 0), 1);
    o.login("wire_tester", "any");
    // The world's views bring the first picture: the node goes through "entering" to "world", and
    // its deeds go to the real gate.
    ASSERT_TRUE(run_until(
        o, [&] { return o.state == "world"; }, 20000));
    EXPECT_NE(std::find(states.begin(), states.end(), "entering"), states.end());
    EXPECT_FALSE(o.human.empty());
    EXPECT_TRUE(saved->saved()["has_token"].get<bool>());
    std::vector<std::string> told;
    o.deed_refused.connect([&](const std::string& d, const std::string& t) { told.push_back(d + ": " + t); });
    // A local deed the gate refuses (no such settlement of this lord) comes back as a refusal.
    EXPECT_FALSE(g.net->deed("set_tax", Var::array({99})));
    ASSERT_TRUE(run_until(
        o, [&] { return !told.empty(); }, 5000));
    EXPECT_EQ(told.front().rfind("set_tax: ", 0), 0u);
    // A waited deed gets the gate's own answer.
    EXPECT_TRUE(g.net->deed("recall_army", Var::array({"no_such_army"})));
    EXPECT_NE(o.answer(Var("")), std::string(Online::NO_ANSWER));

    // The server stops: the node is lost and tries again after 2 s, then 4 s.
    net.srv.reset();
    ASSERT_TRUE(run_until(
        o, [&] { return o.state == "lost"; }, 5000));
    EXPECT_GT(o.retry_in(), 1.5);
    EXPECT_LE(o.retry_in(), 2.0);
    ASSERT_TRUE(net.start(port));
    const auto t0 = std::chrono::steady_clock::now();
    // The world knows no token of a server that began again: the resume is refused as the account
    // service being away, and the node goes on trying.
    ASSERT_TRUE(run_until(
        o, [&] { return o.retries() == 2; }, 20000));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GT(waited, 1.0);
    EXPECT_EQ(o.state, "lost");
    EXPECT_GT(o.retry_in(), 3.5);
    EXPECT_LE(o.retry_in(), 4.0);
    EXPECT_TRUE(saved->saved()["has_token"].get<bool>());
    o.leave();
    EXPECT_FALSE(g.multi);
}

} // namespace
} // namespace zz
