// The account client's own refusals and what it makes of the service's answers, against small
// loopback servers that answer as told (or never).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/accounts.h"

namespace zz {
namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "accounts_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// A loopback server that answers every request with the given bytes (or, when empty, never).
struct Canned {
    QTcpServer srv;
    std::string reply;
    int served = 0;
    explicit Canned(std::string r) : reply(std::move(r)) {
        srv.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&srv, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = srv.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    if (reply.empty()) return;
                    ++served;
                    s->write(reply.data(), qint64(reply.size()));
                    s->disconnectFromHost();
                });
            }
        });
    }
};

Var run_one(Accounts& acc, const std::function<void(Accounts::Done)>& call, int max_ms = 5000) {
    Var got;
    bool done = false;
    call([&](const Var& a) {
        got = a;
        done = true;
    });
    for (int i = 0; i < max_ms && !done; ++i) {
        acc.poll();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return got;
}

std::string http(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

TEST(Accounts, AnswersOfTheService) {
    app();
    struct Case {
        std::string reply;
        const char* err; // nullptr: a success
        const char* msg;
    };
    const std::vector<Case> cases{
        {http(200, R"({"ok":true,"account":7,"token":"t"})"), nullptr, nullptr},
        // Any JSON object with a boolean "ok" is the answer, whatever the status.
        {http(500, R"({"ok":false,"err":"bad_login","msg":"No such name."})"), "bad_login", "No such name."},
        {http(400, R"({"ok":false})"), "server", Accounts::SHUT},
        {http(200, ""), "server", Accounts::SHUT},
        {http(200, "not json"), "server", Accounts::SHUT},
        {http(200, R"({"ok":"yes"})"), "server", Accounts::SHUT},
        {http(200, "[1,2]"), "server", Accounts::SHUT},
        // More than the body limit is refused.
        {http(200, "\"" + std::string(Accounts::MAX_BODY + 10, 'a') + "\""), "server", Accounts::SHUT},
    };
    for (const auto& c : cases) {
        Canned srv(c.reply);
        Accounts acc;
        acc.setup(srv.srv.serverPort(), "s");
        const Var a = run_one(acc, [&](Accounts::Done d) { acc.login("n", "p", "1", d); });
        ASSERT_TRUE(a.is_object()) << c.reply.substr(0, 60);
        if (!c.err) {
            EXPECT_EQ(a["ok"], true);
            EXPECT_EQ(a["account"], 7);
        } else {
            EXPECT_EQ(a["ok"], false) << c.reply.substr(0, 60);
            EXPECT_EQ(a["err"], c.err) << c.reply.substr(0, 60);
            EXPECT_EQ(a["msg"], c.msg) << c.reply.substr(0, 60);
        }
        EXPECT_EQ(acc.pending(), 0u);
    }
}

TEST(Accounts, ServiceDownOrSilent) {
    app();
    // Nobody listens.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int closed = probe.serverPort();
    probe.close();
    Accounts down;
    down.setup(closed, "s");
    EXPECT_EQ(run_one(down, [&](Accounts::Done d) { down.health(d); })["err"], "server");
    // A service that never answers: refused once 25 seconds have passed since the request began
    // running, and an answer after that is not taken.
    Canned silent("");
    Accounts acc;
    acc.setup(silent.srv.serverPort(), "s");
    std::int64_t t = 0;
    acc.now_ms = [&] { return t; };
    Var got;
    acc.login("n", "p", "1", [&](const Var& a) { got = a; });
    for (int i = 0; i < 50; ++i) {
        acc.poll();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    EXPECT_TRUE(got.is_null());
    t = Accounts::TIMEOUT_MS + 1;
    acc.poll();
    EXPECT_EQ(got["err"], "server");
    EXPECT_EQ(got["msg"], Accounts::SHUT);
}

TEST(Accounts, FullQueueRefusesAtOnce) {
    app();
    Canned silent("");
    Accounts acc;
    acc.setup(silent.srv.serverPort(), "s");
    int answered = 0;
    for (std::size_t i = 0; i < Accounts::MAX_BUSY; ++i)
        acc.login("n", "p", "1", [&](const Var&) { ++answered; });
    acc.poll(); // twelve run
    for (std::size_t i = 0; i < Accounts::MAX_QUEUE; ++i)
        acc.login("n", "p", "1", [&](const Var&) { ++answered; });
    EXPECT_EQ(acc.pending(), Accounts::MAX_BUSY + Accounts::MAX_QUEUE);
    Var got;
    acc.login("n", "p", "1", [&](const Var& a) { got = a; });
    EXPECT_EQ(got["err"], "rate");
    EXPECT_EQ(got["msg"], Accounts::BUSY);
    EXPECT_EQ(answered, 0);
}

// A loopback server that notes the path of every request and answers each with the next of the
// given replies (never, once they are used up or when a reply is empty).
struct Recorder {
    QTcpServer srv;
    std::vector<std::string> replies, paths;
    explicit Recorder(std::vector<std::string> r = {}) : replies(std::move(r)) {
        srv.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&srv, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = srv.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const std::string head = s->readAll().toStdString();
                    const auto sp = head.find(' ');
                    if (sp == std::string::npos) return;
                    paths.push_back(head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1));
                    if (paths.size() > replies.size() || replies[paths.size() - 1].empty()) return;
                    const std::string& r = replies[paths.size() - 1];
                    s->write(r.data(), qint64(r.size()));
                    s->disconnectFromHost();
                });
            }
        });
    }
};

void settle(Accounts& acc, const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
        acc.poll();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

// The world's own record of an account's lord waits behind no player's request, is never refused
// for a full queue, and is asked again until the service takes it.
TEST(Accounts, TheWorldsOwnRecordsGoFirstAndAreAskedAgainUntilTaken) {
    app();
    {
        Recorder silent;
        Accounts acc;
        acc.setup(silent.srv.serverPort(), "s");
        std::int64_t t = 0;
        acc.now_ms = [&] { return t; };
        for (std::size_t i = 0; i < Accounts::MAX_BUSY; ++i)
            acc.login("n", "p", "1", {});
        settle(acc, [&] { return silent.paths.size() == Accounts::MAX_BUSY; });
        for (std::size_t i = 0; i < Accounts::MAX_QUEUE; ++i)
            acc.login("n", "p", "1", {});
        ASSERT_TRUE(acc.full());
        Var refused;
        acc.set_human(7, "h3", [&](const Var& a) { refused = a; });
        acc.poll();
        EXPECT_TRUE(refused.is_null()) << refused.dump();
        // The twelve running give up; the world's record runs before the players' waiting.
        t = Accounts::TIMEOUT_MS + 1;
        settle(acc, [&] { return silent.paths.size() > Accounts::MAX_BUSY; });
        ASSERT_GT(silent.paths.size(), Accounts::MAX_BUSY);
        EXPECT_EQ(silent.paths[Accounts::MAX_BUSY], "/v1/set_human");
    }
    Recorder flaky(
        {http(503, ""), http(200, R"({"ok":false,"err":"rate","msg":"busy"})"), http(200, R"({"ok":true})")});
    Accounts acc;
    acc.setup(flaky.srv.serverPort(), "s");
    std::int64_t t = 0;
    acc.now_ms = [&] { return t; };
    Var took;
    int again = 0;
    acc.set_human(
        7, "h3", [&](const Var& a) { took = a; }, [&](const Var&) { ++again; });
    settle(acc, [&] { return again == 1; });
    EXPECT_EQ(again, 1);
    EXPECT_EQ(acc.pending(), 1u) << "it waits to be asked again";
    t += 1000;
    settle(acc, [&] { return again == 2; });
    EXPECT_EQ(flaky.paths.size(), 2u);
    EXPECT_TRUE(took.is_null()) << "a refusal for a busy service is no answer";
    t += 2000;
    settle(acc, [&] { return !took.is_null(); });
    EXPECT_EQ(took["ok"], true);
    EXPECT_EQ(again, 2);
    EXPECT_EQ(acc.pending(), 0u);
}

// A request leaves its place to the next waiting one as soon as its answer is whole, without
// waiting for a poll; its callback still runs only inside a poll.
TEST(Accounts, PlacesFreeAsAnswersComeAndCallbacksWaitForThePoll) {
    app();
    Canned srv(http(200, R"({"ok":true,"account":7,"token":"t"})"));
    Accounts acc;
    acc.setup(srv.srv.serverPort(), "s");
    const int n = int(2 * Accounts::MAX_BUSY + 3);
    std::vector<int> called;
    for (int i = 0; i < n; ++i)
        acc.login("n", "p", "1", [&called, i](const Var& a) {
            if (a.value("ok", false) == true) called.push_back(i);
        });
    acc.poll();
    for (int i = 0; i < 5000 && srv.served < n; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    EXPECT_EQ(srv.served, n);
    EXPECT_TRUE(called.empty());
    for (int i = 0; i < 5000 && int(called.size()) < n; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        acc.poll();
    }
    EXPECT_EQ(int(called.size()), n);
    EXPECT_EQ(acc.pending(), 0u);
}

} // namespace
} // namespace zz
