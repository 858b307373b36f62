// The client's end of one connection against a small WebSocket peer on loopback: the hello, what
// the log-in hands over, the close after a kick, and the one sequence counter.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zstd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZZ_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZZ_HAS_ASAN 1
#endif
#endif
#if ZZ_HAS_ASAN
// The sanitizer's count of the heap in use.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#define ZZ_HAS_ASAN 0
#include <malloc.h>
#endif

#include "core/log.h"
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

// Bytes of the heap in use now: the sanitizer's count in the sanitizer build, else malloc's.
std::size_t heap_in_use() {
#if ZZ_HAS_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The packed frame of a message {"t": "v", "x0": [{}, {}, ...], "x1": [...], ...} with `arrays`
// arrays (at most 14) of n empty maps each.
std::vector<std::uint8_t> empty_maps(std::size_t n, std::uint8_t arrays = 1) {
    std::vector<std::uint8_t> body{std::uint8_t(0x81 + arrays), 0xa1, 't', 0xa1, 'v'};
    for (std::uint8_t a = 0; a < arrays; ++a) {
        body.insert(body.end(), {0xa2, 'x', std::uint8_t('0' + a), 0xdd});
        for (int k = 3; k >= 0; --k)
            body.push_back(std::uint8_t(n >> (8 * k)));
        body.resize(body.size() + n, 0x80);
    }
    std::vector<std::uint8_t> f(5 + ZSTD_compressBound(body.size()));
    const std::size_t z = ZSTD_compress(f.data() + 5, f.size() - 5, body.data(), body.size(), 19);
    f.resize(5 + z);
    f[0] = Proto::PACKED;
    for (int k = 0; k < 4; ++k)
        f[1 + k] = std::uint8_t(body.size() >> (8 * k));
    return f;
}

// A hostile world: frames that unpack to millions of empty maps, sent one after another behind a
// burst of frames within the bounds. The game reads no frame past the bounds and only its share
// of frames in any one poll, holds no more than its queue of frames, and ends the connection with
// a line in the log.
TEST(ClientLoopback, AWorldSendingFramesBeyondTheBoundsIsCutOff) {
    test::ensure_app();
    std::vector<std::string> log;
    const LogSink was = set_log_sink([&](std::string_view, std::string_view t) { log.emplace_back(t); });
    // 16.7 million maps in 547 bytes; 224,000 maps in lists each of which the bounds let through
    // alone; and one list longer than any the world sends.
    const auto bomb = empty_maps(Proto::MAX_UNPACKED - 14);
    const auto dense = empty_maps(16000, 14);
    ASSERT_LT(16000u, Proto::SERVER_ITEMS);
    ASSERT_LT(bomb.size(), 1000u);
    EXPECT_TRUE(Proto::read_server(bomb).too_big);
    EXPECT_TRUE(Proto::read_server(dense).too_big);
    EXPECT_TRUE(Proto::read_server(empty_maps(Proto::SERVER_ITEMS + 1)).too_big);
    // Frames as large as the largest batch of a first picture, more than one poll reads.
    const auto batch = empty_maps(10000, 4);
    const Proto::ServerFrame b = Proto::read_server(batch);
    ASSERT_TRUE(b.msg);
    ASSERT_EQ(b.values, 40006u);
    ASSERT_GT(b.values, Client::POLL_VALUES);

    for (const auto* stream : {&dense, &bomb}) {
        Peer peer;
        Client c;
        std::string why;
        int batches = 0;
        const std::size_t heap0 = heap_in_use();
        std::size_t heap_most = heap0;
        c.message.connect([&](const Var& m) {
            heap_most = std::max(heap_most, heap_in_use());
            if (m.value("t", "") == "v") ++batches;
        });
        c.closed.connect([&](const std::string& w) { why = w; });
        ASSERT_EQ(c.connect_to(peer.url()), 0);
        ASSERT_TRUE(pump(c, [&] { return peer.sock && c.is_open(); }));
        const auto send = [&](const std::vector<std::uint8_t>& f) {
            peer.sock->sendBinaryMessage(
                QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size())));
        };
        for (int i = 0; i < 6; ++i)
            send(batch);
        for (int i = 0; i < 10; ++i)
            send(*stream);
        peer.sock->flush();
        ASSERT_TRUE(pump(
            c,
            [&] {
                heap_most = std::max(heap_most, heap_in_use());
                return !why.empty();
            },
            30000));
        // The batches were read one to a poll, and nothing after the first frame past the bounds.
        EXPECT_EQ(batches, 6);
        EXPECT_EQ(c.most_poll_values, b.values);
        EXPECT_LE(c.most_poll_bytes, Client::POLL_BYTES + Proto::SERVER_UNPACKED);
        EXPECT_LE(c.most_queued_bytes, Client::IN_QUEUE_BYTES);
        EXPECT_LT(heap_most - heap0, std::size_t(64) << 20);
        EXPECT_FALSE(c.is_open());
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& l) {
                                    return l.find("larger than a game takes") != std::string::npos;
                                }),
                  1);
        log.clear();
    }
    set_log_sink(was);
}

// Packed frames that do not unpack: one that is only a length (13 bytes declaring 4 MiB) is
// dropped, but charged its declared length, so a poll reads one and the game's frame is not held
// up by a stream of them; one whose body unpacks to another length than it declares ends the
// connection with a line in the log.
TEST(ClientLoopback, APackedFrameIsChargedItsLengthAndOneThatLiesEndsTheConnection) {
    test::ensure_app();
    const auto packed = [](std::uint32_t len, std::vector<std::uint8_t> body) {
        std::vector<std::uint8_t> f{Proto::PACKED};
        for (int k = 0; k < 4; ++k)
            f.push_back(std::uint8_t(len >> (8 * k)));
        f.insert(f.end(), body.begin(), body.end());
        return f;
    };
    const auto hollow = packed(Proto::SERVER_UNPACKED, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(hollow.size(), 13u);
    const Proto::ServerFrame h = Proto::read_server(hollow);
    EXPECT_FALSE(h.msg);
    EXPECT_FALSE(h.bad_length);
    EXPECT_EQ(h.bytes, Proto::SERVER_UNPACKED);
    // A real message packed, declared one byte longer and one byte shorter than it is.
    std::vector<std::uint8_t> body;
    Var::to_msgpack(Var{{"t", "pong"}, {"i", 1}, {"pad", std::string(2000, 'z')}},
                    nlohmann::detail::output_adapter<std::uint8_t>(body));
    std::vector<std::uint8_t> z(ZSTD_compressBound(body.size()));
    z.resize(ZSTD_compress(z.data(), z.size(), body.data(), body.size(), 1));
    const auto n = static_cast<std::uint32_t>(body.size());
    EXPECT_TRUE(Proto::read_server(packed(n, z)).msg);
    EXPECT_TRUE(Proto::read_server(packed(n + 1, z)).bad_length);
    EXPECT_TRUE(Proto::read_server(packed(n - 1, z)).bad_length);

    std::vector<std::string> log;
    const LogSink was = set_log_sink([&](std::string_view, std::string_view t) { log.emplace_back(t); });
    Peer peer;
    Client c;
    std::string why;
    int pongs = 0, polls_reading = 0;
    c.message.connect([&](const Var& m) { pongs += m.value("t", "") == "pong"; });
    c.closed.connect([&](const std::string& w) { why = w; });
    ASSERT_EQ(c.connect_to(peer.url()), 0);
    ASSERT_TRUE(pump(c, [&] { return peer.sock && c.is_open(); }));
    const auto send = [&](const std::vector<std::uint8_t>& f) {
        peer.sock->sendBinaryMessage(
            QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size())));
    };
    for (int i = 0; i < 12; ++i)
        send(hollow);
    peer.say(Var{{"t", "pong"}, {"i", 2}});
    ASSERT_TRUE(pump(c, [&] {
        polls_reading += c.poll_bytes > 0;
        return pongs == 1;
    }));
    // One hollow frame a poll, each charged its declared length; the connection stays.
    EXPECT_EQ(c.most_poll_bytes, Proto::SERVER_UNPACKED);
    EXPECT_GE(polls_reading, 12);
    EXPECT_TRUE(c.is_open());
    send(packed(n + 1, z));
    peer.say(Var{{"t", "pong"}, {"i", 3}});
    ASSERT_TRUE(pump(c, [&] { return !why.empty(); }));
    EXPECT_EQ(pongs, 1);
    set_log_sink(was);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) {
                                return l.find("does not unpack to the length it declares") !=
                                       std::string::npos;
                            }),
              1);
}

} // namespace
} // namespace zz
