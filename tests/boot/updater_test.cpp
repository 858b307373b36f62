// The updater against a small HTTP server on loopback serving sheets and packs made by the signing
// tool: a good update from check to the next start, and each way a check or a fetch goes wrong.
#include <functional>
#include <map>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include "boot/boot.h"
#include "boot/update_fixture.h"
#include "net/updater.h"

namespace zz {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Made at the first call and shared by all the tests, as a process may hold one application
// object. Qt keeps referring to argc and argv for as long as that object lives, so they are static
// too.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "test_boot";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// The test server and the updater both live in this thread, so their sockets move only while
// events are processed here; a plain sleep would stand still. The last call of done() counts a
// condition that came true just as the time ran out.
bool wait_for(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Answers each GET with the route's status and body; a route with `stall` sends only that many
// bytes of its body and then holds the connection open.
class TinyHttp {
public:
    // A negative stall sends the whole body and closes the connection.
    struct Route {
        int status = 200;
        QByteArray body;
        qint64 stall = -1;
    };
    // Keyed by the path as asked for, with its leading slash; a path not listed is answered with
    // 404.
    std::map<std::string, Route> routes;
    // The paths in the order they came in, over all connections.
    std::vector<std::string> asked;

    TinyHttp() {
        // The application object has to exist before the sockets are used, since their signals
        // come through its event loop.
        app();
        // Port 0 lets the system pick a free one, so several servers can run in one test; base()
        // reads the number back.
        srv_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&srv_, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = srv_.nextPendingConnection()) {
                // Each connection has its own buffer, because a request may arrive in pieces. It
                // is freed when the socket disconnects.
                auto* buf = new QByteArray;
                QObject::connect(s, &QTcpSocket::disconnected, s, [s, buf] {
                    delete buf;
                    s->deleteLater();
                });
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buf] {
                    *buf += s->readAll();
                    // The blank line ends the headers. Until it has come the request is not
                    // complete, and the next readyRead adds to the buffer.
                    if (!buf->contains("\r\n\r\n")) return;
                    // "GET /latest.json HTTP/1.1" splits at the spaces into three parts, and the
                    // second is the path.
                    const auto line = buf->left(buf->indexOf("\r\n")).split(' ');
                    buf->clear();
                    const std::string path = line.size() > 1 ? line[1].toStdString() : "/";
                    asked.push_back(path);
                    const auto it = routes.find(path);
                    const Route r = it == routes.end() ? Route{404, "no", -1} : it->second;
                    // Content-Length gives the full size even for a stalled route, so the client
                    // knows that more should follow and goes on waiting.
                    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) +
                                      " X\r\nContent-Length: " + QByteArray::number(r.body.size()) +
                                      "\r\nConnection: close\r\n\r\n";
                    s->write(head + (r.stall >= 0 ? r.body.left(r.stall) : r.body));
                    // The socket closes after the bytes already written have gone out. A stalled
                    // one stays open, so the client meets silence and not a closed connection.
                    if (r.stall < 0) s->disconnectFromHost();
                });
            }
        });
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(srv_.serverPort()); }

private:
    QTcpServer srv_;
};

// A bench and a server that offers one update, sheet and pack, built from the same files. Tests
// spoil a route or a setting and watch what the updater makes of it.
struct Scene {
    UpdateBench b;
    TinyHttp http;
    fs::path pack;
    std::string sheet;
    explicit Scene(const std::string& name, const std::string& version = "1.9.3",
                   const std::string& engine = update::engine_version())
        : b(name) {
        pack = b.pack("zz-" + version + ".pck", "from " + version);
        // The second note is blank on purpose: the offer must not show it.
        sheet = b.sheet(pack, version, engine, "--note 'Roads mended' --note '   '");
        http.routes["/latest.json"] = {200, QByteArray::fromStdString(sheet)};
        http.routes["/" + pack.filename().string()] = {200, QByteArray::fromStdString(slurp(pack))};
    }
    // The record is filled in as a start of 1.9.2 with the bench's key would have left it. The
    // server list is set after construction, so it replaces whatever the constructor settled on.
    std::unique_ptr<Updater> updater(BootRecord boot = {}, std::vector<std::string> servers = {}) {
        if (boot.installed.empty()) boot.installed = "1.9.2";
        boot.key = b.key();
        auto u = std::make_unique<Updater>(b.packaged, b.dir, boot, std::vector<std::string>{});
        u->test_shipped = true;
        // With this set, restart() is counted in restarts and the test process goes on running.
        u->test_no_quit = true;
        u->servers = servers.empty() ? std::vector<std::string>{http.base()} : servers;
        return u;
    }
    // Any other state counts as settled, also the one before a check. Waiting on this works
    // because check() and fetch() change the state before they return; otherwise the wait would
    // end at once on the old state.
    static bool settled(const Updater& u) { return u.state != "checking" && u.state != "fetching"; }
};

TEST(Updater, AGoodUpdateIsFetchedInstalledAndUsedAtTheNextStart) {
    Scene s("good");
    auto u = s.updater();
    u->check();
    ASSERT_TRUE(wait_for([&] { return Scene::settled(*u); }));
    ASSERT_EQ(u->state, "offer") << u->why;
    EXPECT_EQ(u->offer["notes"], Var::array({"Roads mended"}));
    // The test pack is so small that its size rounds to 0.0 MB.
    EXPECT_EQ(u->status_line(), "Version 1.9.3 is here (0.0 MB).");
    u->fetch();
    EXPECT_EQ(u->state, "fetching");
    ASSERT_TRUE(wait_for([&] { return Scene::settled(*u); }));
    ASSERT_EQ(u->state, "ready") << u->why;
    EXPECT_EQ(u->progress(), 1.0);
    EXPECT_EQ(slurp(s.b.dir / "latest.json"), s.sheet);
    EXPECT_FALSE(fs::exists(s.b.dir / "previous.json")); // nothing was mounted
    // The download is written under the ".part" name, and none of it may be left once the pack is
    // in place.
    EXPECT_FALSE(fs::exists(s.b.dir / (s.pack.filename().string() + ".part")));
    EXPECT_EQ(update::num(update::read_state(s.b.dir)["code"]), 10903);
    u->restart();
    EXPECT_EQ(u->restarts, 1);

    // Checking again finds it already installed.
    auto again = s.updater();
    again->check();
    ASSERT_TRUE(wait_for([&] { return Scene::settled(*again); }));
    EXPECT_EQ(again->state, "ready");

    // The next start reads the game's data from it; a good start ends the count.
    const BootRecord r = Boot::start(s.b.packaged, s.b.dir, false);
    ASSERT_EQ(r.mounted, "1.9.3");
    EXPECT_EQ(slurp(r.root / "data" / "hello.txt"), "from 1.9.3");
    auto running = s.updater(r);
    EXPECT_EQ(running->running(), "1.9.3");
    // The start above had counted one try. Without this call, three good starts in a row would
    // look like three failures, and the pack would be put aside.
    running->started_ok();
    EXPECT_EQ(update::num(update::read_state(s.b.dir)["tries"]), 0);

    // Going back removes it: the start after runs the installed version.
    EXPECT_TRUE(running->go_back());
    EXPECT_FALSE(fs::exists(s.b.dir / "latest.json"));
    EXPECT_FALSE(fs::exists(s.b.dir / s.pack.filename()));
    EXPECT_FALSE(fs::exists(update::unpacked_dir(s.b.dir / s.pack.filename())));
    const BootRecord after = Boot::start(s.b.packaged, s.b.dir, false);
    EXPECT_EQ(after.mounted, "");
    EXPECT_EQ(after.root, s.b.packaged);
}

TEST(Updater, ChecksAcrossServers) {
    Scene s("servers");
    TinyHttp broken, none;
    broken.routes["/latest.json"] = {500, "x"};
    // The first server answers 500, which settles nothing, so the next one is asked.
    auto u = s.updater({}, {broken.base(), s.http.base()});
    u->check();
    ASSERT_TRUE(wait_for([&] { return Scene::settled(*u); }));
    ASSERT_EQ(u->state, "offer");
    u->fetch();
    ASSERT_TRUE(wait_for([&] { return Scene::settled(*u); }));
    EXPECT_EQ(u->state, "ready");
    // The pack is fetched from the server that gave the sheet; the first one has no route for it.
    EXPECT_EQ(s.http.asked.back(), "/" + s.pack.filename().string());

    // A 404 means there is nothing newer, whatever the others hold.
    auto n = s.updater({}, {none.base(), s.http.base()});
    n->check();
    ASSERT_TRUE(wait_for([&] { return Scene::settled(*n); }));
    EXPECT_EQ(n->state, "none");

    // A sheet that is not ours, then a server that is not there.
    TinyHttp forged;
    // The same pack, with a sheet signed by another bench's key.
    UpdateBench stranger("stranger");
    forged.routes["/latest.json"] = {200,
                                     QByteArray::fromStdString(stranger.sheet(s.pack, "1.9.3", "1.9.2"))};
    auto f = s.updater({}, {forged.base()});
    f->check();
    ASSERT_TRUE(wait_for([&] { return Scene::settled(*f); }));
    EXPECT_EQ(f->state, "error");
    EXPECT_EQ(f->why,
              "The answer of the server was not signed by the maker of this game, so nothing was taken "
              "from it.");
    // Both servers fail here, each in its own way, and the reason told is that of the last one
    // asked.
    auto gone = s.updater({}, {forged.base(), "http://127.0.0.1:1"});
    gone->check();
    ASSERT_TRUE(wait_for([&] { return Scene::settled(*gone); }));
    EXPECT_EQ(gone->why,
              "The game's server did not answer. Is this device on the internet? Try again later.");
    auto empty = s.updater();
    empty->servers.clear();
    empty->check();
    // With no servers the reason is there as soon as check() returns, so there is no wait.
    EXPECT_EQ(empty->why, "This copy of the game has no update server written into it.");
}

TEST(Updater, AVersionForAnotherBuildIsFull) {
    Scene s("full", "1.9.3", "7.0.0");
    auto u = s.updater();
    u->check();
    ASSERT_TRUE(wait_for([&] { return Scene::settled(*u); }));
    EXPECT_EQ(u->state, "full");
    // The sheet is genuine, but its pack needs engine 7.0.0. The empty file name leaves nothing to
    // fetch.
    EXPECT_EQ(u->offer["file"], "");
}

TEST(Updater, FetchesThatGoWrongLeaveTheGameAsItWas) {
    const std::string unsigned_file =
        "The file that came was not the one the maker of the game signed, so it was "
        "thrown away. Nothing was changed. Try again later.";
    struct Bad {
        std::string name;
        std::function<void(Scene&, Updater&)> set_up;
        std::string why;
    };
    const std::vector<Bad> bads = {
        {"wrong digest",
         [](Scene& s, Updater&) {
             // The length stays as signed, so it takes the digest to find the changed byte. In the
             // next row the server's Content-Length shrinks along with the body, so the transfer
             // looks complete and the size in the sheet tells.
             auto& body = s.http.routes["/" + s.pack.filename().string()].body;
             body[body.size() - 1] = '!';
         },
         unsigned_file},
        {"wrong size",
         [](Scene& s, Updater&) { s.http.routes["/" + s.pack.filename().string()].body.chop(512); },
         unsigned_file},
        {"too long",
         [](Scene& s, Updater&) { s.http.routes["/" + s.pack.filename().string()].body.append(512, '\0'); },
         "The new version could not be fetched: the server did not send it all. Try again later."},
        {"the pack is not there",
         [](Scene& s, Updater&) { s.http.routes.erase("/" + s.pack.filename().string()); },
         "The new version could not be fetched: the game's server does not have its file just now. Try again "
         "later."},
        {"stalled",
         [](Scene& s, Updater& u) {
             s.http.routes["/" + s.pack.filename().string()].stall = 1024;
             // Half a second keeps the stall well inside the ten seconds that wait_for allows.
             u.stall_seconds = 0.5;
         },
         "The download stopped half way. Try again when the internet is steadier."},
        {"full disk", [](Scene&, Updater& u) { u.test_free = 1000; },
         "There is not enough room on this device: the update needs about 0.0 MB free."},
    };
    for (const auto& bad : bads) {
        SCOPED_TRACE(bad.name);
        Scene s("bad");
        auto u = s.updater();
        u->check();
        ASSERT_TRUE(wait_for([&] { return Scene::settled(*u); }));
        ASSERT_EQ(u->state, "offer");
        // A copy and not a reference, since set_up may change the route or erase it.
        const TinyHttp::Route good = s.http.routes["/" + s.pack.filename().string()];
        // The fault comes after the check, so the offer already holds the size and digest of the
        // good pack.
        bad.set_up(s, *u);
        u->fetch();
        ASSERT_TRUE(wait_for([&] { return Scene::settled(*u); }));
        EXPECT_EQ(u->state, "failed");
        EXPECT_EQ(u->why, bad.why);
        EXPECT_FALSE(fs::exists(s.b.dir / "latest.json"));
        EXPECT_FALSE(fs::exists(s.b.dir / s.pack.filename()));
        EXPECT_FALSE(fs::exists(s.b.dir / (s.pack.filename().string() + ".part")));
        EXPECT_EQ(Boot::start(s.b.packaged, s.b.dir, false).mounted, "");
        // Once the server mends, trying again brings the update.
        s.http.routes["/" + s.pack.filename().string()] = good;
        u->test_free = -1;
        // Straight from "failed", with no new check: the offer outlives a failed fetch.
        u->fetch();
        ASSERT_TRUE(wait_for([&] { return Scene::settled(*u); }));
        EXPECT_EQ(u->state, "ready") << u->why;
    }
}

TEST(Updater, CancelAndTheRestOfItsRules) {
    Scene s("cancel");
    // The body stops after 1024 bytes, which holds the download half way for cancel() to
    // interrupt.
    s.http.routes["/" + s.pack.filename().string()].stall = 1024;
    auto u = s.updater();
    u->check();
    ASSERT_TRUE(wait_for([&] { return Scene::settled(*u); }));
    u->fetch();
    ASSERT_TRUE(wait_for([&] { return u->got_bytes() > 0; }));
    EXPECT_GT(u->progress(), 0.0);
    u->cancel();
    EXPECT_EQ(u->state, "offer");
    EXPECT_EQ(u->why, "");
    EXPECT_FALSE(fs::exists(s.b.dir / (s.pack.filename().string() + ".part")));

    EXPECT_EQ(Updater::clean_address("  https://a.example/up//  "), "https://a.example/up");
    for (const char* bad : {"ftp://a", "a.example", "# http://a", "http://a b", ""})
        EXPECT_EQ(Updater::clean_address(bad), "") << bad;
    spit(s.b.packaged / "data" / "update_server.txt",
         "http://a\nhttp://a\n#http://x\nhttp://b\nhttp://c\nhttp://d\nhttp://e\n");
    Updater listed(s.b.packaged, s.b.dir, {}, {"--update-server=nope"});
    EXPECT_EQ(listed.servers, (std::vector<std::string>{"http://a", "http://b", "http://c", "http://d"}));
    // A proper address on the command line takes the place of the whole file, and loses its
    // trailing slash.
    Updater given(s.b.packaged, s.b.dir, {}, {"--update-server=http://here/"});
    EXPECT_EQ(given.servers, std::vector<std::string>{"http://here"});

    // "--installed" is not handed on to the restarted game; what is left follows a "--", which is
    // dropped too when nothing is left.
    EXPECT_EQ(Updater::restart_args(false, {"--installed", "--phone"}),
              (std::vector<std::string>{"--", "--phone"}));
    EXPECT_TRUE(Updater::restart_args(false, {"--installed"}).empty());
    EXPECT_EQ(Updater::mb(12345678), "12 MB");
    // The number is passed over, so the text after it comes first, with its tab turned into a
    // space.
    EXPECT_EQ(Updater::clean_notes(Var::array({1, "a\tb", std::string(300, 'x')}))[0], "a b");
    EXPECT_EQ(Updater::clean_notes(Var::array({std::string(300, 'x')}))[0].size(), 200u);

    BootRecord r;
    r.installed = "1.9.2";
    r.note = "failed";
    r.was = "1.9.3";
    Updater told(s.b.packaged, s.b.dir, r, {});
    EXPECT_EQ(told.boot_notice(),
              "The new version (version 1.9.3) did not start properly on this device, so the "
              "game has gone back to version 1.9.2, as it was installed. Nothing is lost. When a "
              "newer version comes, it is offered again.");
    // The notice is given once; asking again brings nothing.
    EXPECT_EQ(told.boot_notice(), "");
}

} // namespace
} // namespace zz
