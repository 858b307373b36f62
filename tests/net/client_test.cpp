// The client's end of one connection against a small WebSocket peer on loopback: the hello, what
// the log-in hands over, the close after a kick, and the one sequence counter.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <memory>
#include <vector>

#include "net/client.h"
#include "net/proto.h"
#include "online_fakes.h"

namespace zz {
namespace {

// A world that answers nothing by itself: the test sends its frames and closes it.
struct Peer {
    QWebSocketServer srv{"test", QWebSocketServer::NonSecureMode};
    QWebSocket* sock = nullptr;
    std::vector<Var> got;

    Peer() {
        srv.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&srv, &QWebSocketServer::newConnection, [this] {
            sock = srv.nextPendingConnection();
            QObject::connect(sock, &QWebSocket::binaryMessageReceived, [this](const QByteArray& b) {
                const std::vector<std::uint8_t> f(b.begin(), b.end());
                if (auto m = Proto::decode_client(f)) got.push_back(*m);
            });
        });
    }
    ~Peer() { delete sock; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(srv.serverPort()); }
    void say(const Var& m, bool packed = false) {
        const auto f = Proto::encode(m, packed);
        sock->sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size())));
        sock->flush();
    }
};

bool pump(Client& c, const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        c.poll();
        if (done()) return true;
    }
    return done();
}

TEST(ClientLoopback, HelloLogInKickAndClose) {
    test::ensure_app();
    Peer peer;
    Client c;
    c.os_name = "testos";
    int opened = 0;
    std::vector<std::string> events;
    c.opened.connect([&] { ++opened; });
    c.message.connect([&](const Var& m) { events.push_back(m.value("t", "")); });
    c.closed.connect([&](const std::string& why) { events.push_back("closed:" + why); });
    // The first deed number of a fresh client is 1, spent even when nothing goes out.
    EXPECT_EQ(c.cmd("train"), -1);
    ASSERT_EQ(c.connect_to(peer.url()), 0);
    ASSERT_TRUE(pump(c, [&] { return peer.sock && !peer.got.empty(); }));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(peer.got[0]["t"], "hello");
    EXPECT_EQ(peer.got[0]["proto"], 1);
    EXPECT_EQ(peer.got[0]["os"], "testos");
    EXPECT_EQ(c.cmd("train", Var::array({"x"})), 2);
    EXPECT_EQ(c.ping(), 3);
    EXPECT_TRUE(c.resume());
    ASSERT_TRUE(pump(c, [&] { return peer.got.size() == 4; }));
    EXPECT_EQ(peer.got[3]["token"], "");

    peer.say(Var{{"t", "hello"}, {"world", "Albion"}});
    peer.say(Var{{"t", "auth"}, {"ok", true}, {"token", "tk"}, {"account", 7}, {"human", "h3"}, {"dk", 5}},
             true);
    peer.say(Var{{"t", "kick"}, {"why", "takeover"}, {"msg", "From elsewhere."}});
    ASSERT_TRUE(pump(c, [&] { return events.size() == 3; }));
    EXPECT_EQ(c.world_info["world"], "Albion");
    EXPECT_EQ(c.token, "tk");
    EXPECT_EQ(c.account, 7);
    EXPECT_EQ(c.human, "h3");
    EXPECT_EQ(c.deed_key, ""); // a deed key that is no text is none
    // A frame that does not decode is dropped and the connection stays.
    peer.sock->sendBinaryMessage(QByteArray("\x07garbage", 8));
    peer.say(Var{{"t", "pong"}, {"i", 3}});
    peer.sock->close(QWebSocketProtocol::CloseCodeNormal);
    ASSERT_TRUE(pump(c, [&] { return events.size() == 5; }));
    // Frames that came before the close are announced before it; the close carries the kick's words.
    EXPECT_EQ(events, (std::vector<std::string>{"hello", "auth", "kick", "pong", "closed:From elsewhere."}));
    EXPECT_EQ(c.kick_why, "takeover");
    pump(
        c, [] { return false; }, 100);
    EXPECT_EQ(events.size(), 5u); // once per connection
    // Log-out forgets the token even with nothing sent.
    EXPECT_FALSE(c.logout());
    EXPECT_EQ(c.token, "");
    EXPECT_EQ(c.cmd("train"), -1);
    EXPECT_GE(c.msgs_in, 5);
}

TEST(ClientLoopback, ACloseWithoutAKickGivesTheCloseCode) {
    test::ensure_app();
    Peer peer;
    Client c;
    std::string why;
    c.closed.connect([&](const std::string& w) { why = w; });
    ASSERT_EQ(c.connect_to(peer.url()), 0);
    ASSERT_TRUE(pump(c, [&] { return peer.sock && c.is_open(); }));
    peer.sock->close(QWebSocketProtocol::CloseCodePolicyViolated);
    ASSERT_TRUE(pump(c, [&] { return !why.empty(); }));
    EXPECT_EQ(why, "closed 1008");
    // An address that is no WebSocket address fails as it starts, and no close follows.
    Client bad;
    bool closed = false;
    bad.closed.connect([&](const std::string&) { closed = true; });
    EXPECT_NE(bad.connect_to("http://127.0.0.1:1"), 0);
    bad.poll();
    EXPECT_FALSE(closed);
}

} // namespace
} // namespace zz
