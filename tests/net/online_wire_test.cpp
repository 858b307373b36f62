// The online client against the real world server on loopback: the log-in with a test account,
// deeds carried out by the real gate, the client's mirror holding the public world as the server
// does after some play, and the reconnection on its schedule when the server is stopped and
// started again on the same port.
#include "zz_paths.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>

#include "core/game.h"
#include "core/geometry.h"
#include "fixtures/fixture_map.h"
#include "net/mirror.h"
#include "net/online.h"
#include "net/server.h"
#include "net/test_accounts.h"
#include "net/views.h"
#include "online_fakes.h"

namespace zz {
namespace {

namespace fs = std::filesystem;

struct Loopback {
    fs::path dir;
    ::test::TestAccounts accounts;
    std::unique_ptr<Server> srv;

    Loopback() {
        dir = fs::temp_directory_path() / ("zz_online_wire_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    ~Loopback() {
        srv.reset();
        accounts.stop();
        fs::remove_all(dir);
    }
    bool start(int port) {
        if (accounts.cfg.empty() && !accounts.start(dir)) return false;
        srv = std::make_unique<Server>(ZZ_SOURCE_DIR, dir);
        return srv->start({{"data", (dir / "data").string()},
                           {"port", std::to_string(port)},
                           {"admin_port", "0"},
                           {"quiet", "1"},
                           {"cfg", accounts.cfg.string()},
                           {"test_hooks", "1"}}) < 0;
    }
};

// Signs up a new account and makes its lord, the n-th of the test.
void sign_up_with_lord(Online& o, const std::string& name, int n,
                       const std::function<bool(const std::function<bool()>&)>& run) {
    o.signup(name, ::test::TestAccounts::PASS);
    ASSERT_TRUE(run([&] { return o.state == "lord"; })) << o.state;
    o.make_lord(::test::TestAccounts::lord_name(n), ::test::TestAccounts::lord_house(n), false,
                ::test::TestAccounts::lord_arms(n), "");
}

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
    sign_up_with_lord(o, "wire_tester", 0,
                      [&](const std::function<bool()>& f) { return run_until(o, f, 20000); });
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

    // The server stops, and its account service: the node is lost and tries again after 2 s, then 4 s.
    net.srv.reset();
    net.accounts.stop();
    ASSERT_TRUE(run_until(
        o, [&] { return o.state == "lost"; }, 5000));
    EXPECT_GT(o.retry_in(), 1.5);
    EXPECT_LE(o.retry_in(), 2.0);
    ASSERT_TRUE(net.start(port));
    const auto t0 = std::chrono::steady_clock::now();
    // The world begins again without its account service: the resume is refused as the account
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

// Lords are made a few a frame at most: five newcomers whose lords are asked for in one frame's
// time have them made over two frames or more, and all five enter the world.
TEST(OnlineWire, LordsAskedForTogetherAreMadeOverFrames) {
    test::ensure_app();
    Loopback net;
    ASSERT_TRUE(net.start(0));
    Server& srv = *net.srv;
    const std::string url = "ws://127.0.0.1:" + std::to_string(srv.port());
    std::vector<std::unique_ptr<Game>> games;
    std::vector<std::unique_ptr<Online>> nodes;
    for (int i = 0; i < 5; ++i) {
        games.push_back(std::make_unique<Game>());
        nodes.push_back(std::make_unique<Online>(
            *games.back(), std::make_shared<SavedLogin>(net.dir / ("client" + std::to_string(i)),
                                                        "device-" + std::to_string(i), nullptr, 8)));
        nodes.back()->start(url);
    }
    const auto all = [&](const char* state) {
        return std::all_of(nodes.begin(), nodes.end(), [&](const auto& o) { return o->state == state; });
    };
    // Every node's frame with the events of a short slice: at most one server frame runs in it.
    auto last = std::chrono::steady_clock::now();
    const auto slice = [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        const auto now = std::chrono::steady_clock::now();
        for (auto& o : nodes)
            o->frame(std::chrono::duration<double>(now - last).count());
        last = now;
    };
    const auto until = [&](const std::function<bool()>& done, int ms) {
        const auto t0 = std::chrono::steady_clock::now();
        while (!done() && std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(ms))
            slice();
        return done();
    };
    ASSERT_TRUE(until([&] { return all("account"); }, 20000))
        << nodes[0]->state << " " << nodes[1]->state << " " << nodes[2]->state;
    for (int i = 0; i < 5; ++i)
        nodes[std::size_t(i)]->signup("frame_tester_" + std::to_string(i), ::test::TestAccounts::PASS);
    ASSERT_TRUE(until([&] { return all("lord"); }, 20000));
    // Just after a frame, the five ask; the slices before the next frame carry their messages in.
    ASSERT_TRUE(until([&] { return srv.frame_due_ms() > 35; }, 5000));
    for (int i = 0; i < 5; ++i)
        nodes[std::size_t(i)]->make_lord(::test::TestAccounts::lord_name(20 + i),
                                         ::test::TestAccounts::lord_house(20 + i), false,
                                         ::test::TestAccounts::lord_arms(20 + i), "");
    std::size_t most = 0, frames_with_lords = 0;
    const std::size_t before = srv.game().PX.size();
    const auto t0 = std::chrono::steady_clock::now();
    while (srv.game().PX.size() < before + 5 &&
           std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
        const std::size_t was = srv.game().PX.size();
        slice();
        const std::size_t made = srv.game().PX.size() - was;
        most = std::max(most, made);
        frames_with_lords += made > 0;
    }
    ASSERT_EQ(srv.game().PX.size(), before + 5);
    EXPECT_LE(most, std::size_t(Server::LORDS_PER_FRAME));
    EXPECT_GE(frames_with_lords, 2u);
    EXPECT_TRUE(until([&] { return all("world"); }, 20000));
}

// Where two values differ, field by field: "at: server X, mirror Y" for each plain difference.
void differ(const std::string& at, const Var& a, const Var& b, std::vector<std::string>& out) {
    if (a.is_object() && b.is_object()) {
        for (const auto& [k, v] : a.items())
            differ(at + "." + k, v, b.contains(k) ? b[k] : Var(), out);
        for (const auto& [k, v] : b.items())
            if (!a.contains(k)) differ(at + "." + k, Var(), v, out);
    } else if (a.is_array() && b.is_array() && a.size() == b.size()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            differ(at + "[" + std::to_string(i) + "]", a[i], b[i], out);
    } else if (a != b && !(a.is_number() && b.is_number() && a.get<double>() == b.get<double>())) {
        out.push_back(at + ": server " + a.dump() + ", mirror " + b.dump());
    }
}

TEST(OnlineWire, TheMirrorHoldsThePublicWorldAsTheServerDoes) {
    test::ensure_app();
    Loopback net;
    ASSERT_TRUE(net.start(0));
    // The client's game has the packaged map, as the game's own has.
    Game g(fixture::full_map_setup());
    Online o(g, std::make_shared<SavedLogin>(net.dir / "client", "device-1", nullptr, 8));
    o.start("ws://127.0.0.1:" + std::to_string(net.srv->port()));
    ASSERT_TRUE(run_until(
        o, [&] { return o.state == "account"; }, 20000));
    sign_up_with_lord(o, "mirror_tester", 1,
                      [&](const std::function<bool()>& f) { return run_until(o, f, 20000); });
    ASSERT_TRUE(run_until(
        o, [&] { return o.state == "world"; }, 20000));
    const std::string h = o.human;
    Game& sg = net.srv->game();
    ASSERT_FALSE(sg.settlements_of(h).empty());
    const std::string seat = sg.settlements_of(h).front();

    // Some play through the gate: a building, men trained, an army out to the nearest place.
    std::vector<std::string> refused;
    o.deed_refused.connect(
        [&](const std::string& d, const std::string& t) { refused.push_back(d + ": " + t); });
    const Settlement& home = sg.S.at(seat);
    for (std::size_t i = 0; i < home.slots.size(); ++i)
        if (home.slots[i].free()) {
            g.net->deed("start_build", Var::array({seat, "slot", static_cast<int>(i), "farm"}));
            break;
        }
    g.net->deed("train", Var::array({seat, "spearman", 2}));
    // The nearest free place the army can reach (a lord's would want a declared war first, and
    // where the newcomer is seated decides whether one is nearer).
    std::vector<std::pair<double, std::string>> by_dist;
    for (const auto& [sid, info] : sg.SET)
        if (sg.S.at(sid).owner == "free") by_dist.emplace_back(geo::dist(info.pos, sg.SET.at(seat).pos), sid);
    std::sort(by_dist.begin(), by_dist.end());
    std::string near;
    for (const auto& [d, sid] : by_dist)
        if (sg.attack_route(h, seat, sid) != "no") {
            near = sid;
            break;
        }
    g.net->deed("send_army", Var::array({seat, near, Var{{"spearman", 1}}, false, "attack"}));
    run_until(
        o, [] { return false; }, 4000);
    for (const auto& r : refused)
        ADD_FAILURE() << "refused: " << r;
    EXPECT_TRUE(std::any_of(sg.A.begin(), sg.A.end(), [&](const auto& a) { return a.second.owner == h; }));

    // The world stands still; the views still in the log reach the client.
    sg.pace = 0.0;
    run_until(
        o, [] { return false; }, 1500);
    auto& sv = dynamic_cast<Views&>(net.srv->views());
    Views mv(g);
    std::vector<std::string> diffs;
    std::size_t compared = 0;
    for (const auto& [key, rec] : sv.pub()) {
        const std::string pre = key.substr(0, 1), id = key.substr(2);
        if (pre == "s" && sg.S.contains(id) && sg.S.at(id).owner == h) continue;
        if (pre == "o" && sg.O.contains(id) && sg.O.at(id).owner == h) continue;
        if (id == h) continue;
        Var mine;
        if (pre == "s" && g.S.contains(id)) {
            mine = mv.rec_set(id);
            // Another's plots carry their levels alone, with no building named.
            std::vector<std::uint8_t> lv;
            for (const auto& p : g.S.at(id).slots)
                lv.push_back(static_cast<std::uint8_t>(p.l));
            mine[8] = Var::binary(std::move(lv));
        }
        if (pre == "o") mine = mv.rec_site(id);
        if (pre == "h") mine = mv.rec_human(id);
        if (pre == "f" && g.F.contains(id)) {
            const Var all = save_value(g.F.at(id));
            mine = Var::object();
            for (const auto& [k, v] : rec.items())
                mine[k] = all.contains(k) ? all[k] : Var();
        }
        differ(key, rec, mine, diffs);
        ++compared;
    }
    EXPECT_GT(compared, sg.S.size());
    // The lord's own places whole, but for the quick figures that travel every five game seconds.
    for (const auto& sid : sg.settlements_of(h)) {
        ASSERT_TRUE(g.S.contains(sid)) << sid;
        Var a = save_value(sg.S.at(sid)), b = save_value(g.S.at(sid));
        for (const char* k :
             {"res", "pop", "hap", "bq", "tq", "rq", "rep", "dmg", "broken_carts", "revolt_t", "hit_t"}) {
            a.erase(k);
            b.erase(k);
        }
        differ("own s:" + sid, a, b, diffs);
    }
    for (const auto& oid : sg.sites_of(h))
        differ("own o:" + oid, save_value(sg.O.at(oid)), g.O.contains(oid) ? save_value(g.O.at(oid)) : Var(),
               diffs);
    // The movers the lord may see, and no other.
    std::set<std::string> seen;
    for (const auto& [id, a] : g.A)
        seen.insert(id);
    for (const auto& [id, c] : g.C)
        seen.insert(id);
    for (const auto& [id, c] : g.SC)
        seen.insert(id);
    EXPECT_EQ(seen, sv.visible(h));
    for (std::size_t i = 0; i < std::min<std::size_t>(diffs.size(), 20); ++i)
        ADD_FAILURE() << diffs[i];
    EXPECT_EQ(diffs.size(), 0u);
    o.leave();
}

} // namespace
} // namespace zz
