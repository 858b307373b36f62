// A local deed's round trip from the online client to the world server on loopback and back,
// with the server carrying 1,000 other connections: the time from "cmd" going out to its "res"
// coming in, reported as the mean and the 99th percentile.
#include "zz_paths.h"
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "core/game.h"
#include "net/client.h"
#include "net/server.h"
#include "net/test_accounts.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

// The server holds at most 1,000 connections: ours and 999 others.
constexpr int OTHERS = static_cast<int>(Server::MAX_CONNS) - 1;

fs::path bench_dir() {
    static const struct Dir {
        fs::path p;
        Dir() {
            std::random_device rd;
            p = fs::temp_directory_path() / ("zz_online_bench_" + std::to_string(rd()));
            fs::create_directories(p / "data");
        }
        ~Dir() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } dir;
    return dir.p;
}

void pump(int ms = 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
}

struct Rig {
    ::test::TestAccounts accounts;
    std::unique_ptr<Server> srv;
    std::vector<std::unique_ptr<QTcpSocket>> others;
    Client c;
    std::string human;
};

Rig& rig() {
    static Rig* r = [] {
        auto* r = new Rig;
        if (!r->accounts.start(bench_dir())) std::abort();
        r->srv = std::make_unique<Server>(ZZ_SOURCE_DIR, bench_dir());
        if (r->srv->start({{"data", (bench_dir() / "data").string()},
                           {"port", "0"},
                           {"admin_port", "0"},
                           {"quiet", "1"},
                           {"cfg", r->accounts.cfg.string()}}) >= 0)
            std::abort();
        // The other connections, eight from each loopback address as the per-address limit allows;
        // each says hello (one binary frame, masked with a zero key) once its WebSocket is open,
        // since the server gives way to newer connections among those that have not.
        const QByteArray upgrade =
            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        const auto body =
            Proto::encode(Var{{"t", "hello"}, {"proto", Proto::PROTO}, {"game", "bench"}}, false);
        QByteArray hello;
        hello.append(char(0x82)).append(char(0x80 | int(body.size()))).append(4, '\0');
        hello.append(reinterpret_cast<const char*>(body.data()), qsizetype(body.size()));
        for (int i = 0; i < OTHERS; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            const int host = i / 8 + 1;
            s->bind(QHostAddress(QString("127.2.%1.%2").arg(host / 250).arg(1 + host % 250)), 0);
            QObject::connect(s.get(), &QTcpSocket::connected, s.get(),
                             [p = s.get(), upgrade] { p->write(upgrade); });
            QObject::connect(s.get(), &QTcpSocket::readyRead, s.get(), [p = s.get(), hello] {
                const bool first = p->property("greeted").isNull();
                p->readAll();
                if (first) p->write(hello);
                p->setProperty("greeted", true);
            });
            s->connectToHost(QHostAddress::LocalHost, r->srv->port());
            r->others.push_back(std::move(s));
        }
        const auto t0 = std::chrono::steady_clock::now();
        while (r->srv->conns().size() < std::size_t(OTHERS) &&
               std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30))
            pump(5);
        // Our lord logs in and enters.
        r->c.connect_to("ws://127.0.0.1:" + std::to_string(r->srv->port()));
        bool authed = false;
        r->c.message.connect([&](const Var& m) {
            if (m.value("t", "") == "auth" && m.value("ok", false))
                r->c.make_lord(::test::TestAccounts::lord_name(0), ::test::TestAccounts::lord_house(0), false,
                               ::test::TestAccounts::lord_arms(0), "");
            if (m.value("t", "") == "lord") authed = m.value("ok", false);
        });
        const auto t1 = std::chrono::steady_clock::now();
        bool asked = false;
        while (!authed && std::chrono::steady_clock::now() - t1 < std::chrono::seconds(30)) {
            pump(2);
            r->c.poll();
            if (!asked && r->c.is_open() && !r->c.world_info.empty())
                asked = r->c.signup("bench_lord", ::test::TestAccounts::PASS);
        }
        r->c.message.disconnect_all();
        if (!authed) {
            std::fprintf(stderr, "the bench lord could not log in (%zu connections)\n",
                         r->srv->conns().size());
            std::abort();
        }
        return r;
    }();
    return *r;
}

void BM_LocalDeedRoundTrip(benchmark::State& st) {
    Rig& r = rig();
    std::vector<double> ms;
    // The others wait for a hello the server ends after 20 seconds: counted while they stand.
    const double others = double(r.srv->conns().size() - 1);
    long long awaited = -1;
    bool got = false;
    r.c.message.connect([&](const Var& m) {
        if (m.value("t", "") == "res" && m.value("i", -2LL) == awaited) got = true;
    });
    for (auto _ : st) {
        got = false;
        const auto t0 = std::chrono::steady_clock::now();
        awaited = r.c.cmd("set_tax", Var::array({1}));
        while (!got && awaited >= 0) {
            pump(1);
            r.c.poll();
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // The deeds' own rate limit is ten a second: the next one waits its turn.
        const auto until = t0 + std::chrono::milliseconds(110);
        while (std::chrono::steady_clock::now() < until) {
            pump(1);
            r.c.poll();
        }
    }
    r.c.message.disconnect_all();
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        double sum = 0;
        for (double v : ms)
            sum += v;
        st.counters["mean_ms"] = sum / double(ms.size());
        st.counters["p99_ms"] = ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
    }
    st.counters["others"] = others;
}
BENCHMARK(BM_LocalDeedRoundTrip)->Iterations(120)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
    ::setenv("QT_NO_GLIB", "1", 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
