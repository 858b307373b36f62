// The world server under load, in one process on the loopback: the frame of a world of 2,000 human
// lords (and the map's computer lords) with 1,000 idle connections open, the world file's save as
// the administrator waits for it and the part of a timed save the frame waits for, and 1,000
// connections opened in one burst until every one is accepted.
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
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "core/game.h"
#include "core/world_file.h"
#include "fixtures/online_world.h"
#include "net/server.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

constexpr int LORDS = 2000;
constexpr int CONNS = 1000;

fs::path bench_dir() {
    static const struct Dir {
        fs::path p;
        Dir() {
            std::random_device rd;
            p = fs::temp_directory_path() / ("zz_server_bench_" + std::to_string(rd()));
            fs::create_directories(p);
        }
        ~Dir() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } dir;
    return dir.p;
}

// The settings file a real server is started with: the server refuses to run without the
// account service's shared secret (none is running here; the bench logs nobody in). Only the
// owner may read it, as the server demands of a file that holds a secret.
std::string settings_file() {
    const fs::path path = bench_dir() / "server.ini";
    std::random_device rd;
    std::ofstream(path) << "[secrets]\naccounts = bench-" << rd() << rd() << "\n";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    return path.string();
}

// A server on ephemeral ports whose world holds 2,000 lords.
Server& server() {
    static Server* s = [] {
        auto* srv = new Server(ZZ_SOURCE_DIR, bench_dir());
        const int code = srv->start({{"cfg", settings_file()},
                                     {"data", (bench_dir() / "data").string()},
                                     {"port", "0"},
                                     {"admin_port", "0"},
                                     {"quiet", "1"}});
        if (code >= 0 || !fixture::fill_online_world(srv->game(), LORDS)) {
            std::fprintf(stderr, "server_bench: the server did not start (code %d)\n", code);
            std::abort();
        }
        srv->game().see_as("");
        return srv;
    }();
    return *s;
}

void pump(int ms = 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
}

// Opens n WebSocket connections, eight from each loopback address as the per-address limit allows,
// and runs frames until the server holds them all with their WebSocket open; the seconds it took.
double open_connections(Server& srv, int n, std::vector<std::unique_ptr<QTcpSocket>>& out) {
    static int next_host = 0;
    const QByteArray upgrade =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    const auto t0 = std::chrono::steady_clock::now();
    const std::size_t before = srv.conns().size();
    for (int i = 0; i < n; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        if (i % 8 == 0) ++next_host;
        s->bind(QHostAddress(QString("127.1.%1.%2").arg(next_host / 250).arg(1 + next_host % 250)), 0);
        QObject::connect(s.get(), &QTcpSocket::connected, s.get(),
                         [p = s.get(), upgrade] { p->write(upgrade); });
        s->connectToHost(QHostAddress::LocalHost, srv.port());
        out.push_back(std::move(s));
    }
    const auto open = [&] {
        std::size_t k = 0;
        for (const auto& c : srv.conns())
            k += c->state >= msg::WAIT_HELLO;
        return k;
    };
    while (open() < before + std::size_t(n)) {
        pump(5);
        srv.poll_net();
        if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(30)) break;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void close_all(Server& srv, std::vector<std::unique_ptr<QTcpSocket>>& socks) {
    for (auto& s : socks)
        s->abort();
    socks.clear();
    for (int i = 0; i < 40 && !srv.conns().empty(); ++i) {
        pump(5);
        srv.poll_net();
    }
}

} // namespace

// One whole frame at 20 a second (15 seconds of frames): the world's tick with its battles, the
// connections, the view pass and the timers. Reported: the mean per frame and the 99th percentile of the
// frames measured.
static void BM_ServerFrame(benchmark::State& st) {
    Server& srv = server();
    std::vector<std::unique_ptr<QTcpSocket>> socks;
    open_connections(srv, CONNS, socks);
    st.counters["conns"] = double(srv.conns().size());
    st.counters["lords"] = double(srv.game().PX.size());
    st.counters["factions"] = double(srv.game().F.size());
    std::vector<double> ms;
    for (auto _ : st) {
        const auto t = std::chrono::steady_clock::now();
        srv.frame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
        // The frame's own pace: the world advances by the real time between frames.
        st.PauseTiming();
        while (std::chrono::steady_clock::now() - t < std::chrono::milliseconds(1000 / Server::FPS))
            pump(2);
        st.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    st.counters["p99_ms"] = ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    st.counters["worst_ms"] = ms.empty() ? 0.0 : ms.back();
    st.counters["conns_after"] = double(srv.conns().size());
    close_all(srv, socks);
}
BENCHMARK(BM_ServerFrame)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

// The world file's save as the administrator's command and the shutdown wait for it, to the file
// in place.
static void BM_ServerSave(benchmark::State& st) {
    Server& srv = server();
    for (auto _ : st)
        if (!srv.save("bench")) st.SkipWithError("the save failed");
    st.counters["last_ms"] = srv.last_save_ms();
}
BENCHMARK(BM_ServerSave)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The part of a timed save that holds the frame: the world packed and handed on in pieces to the
// writer, which runs beside it on a thread of its own (what it has left once the packing is done
// is not timed).
static void BM_ServerSaveOnFrame(benchmark::State& st) {
    Server& srv = server();
    const fs::path file = bench_dir() / "frame_save" / "world.dat";
    for (auto _ : st) {
        // As the server does: the writer starts before the packing and takes the pieces as they come.
        std::thread writer;
        bool ok = false;
        const auto job = world_file_job(srv.game(), file, [&](const WorldFileJob& j) {
            writer = std::thread([&ok, j] { ok = write_world_job(j); });
        });
        st.PauseTiming();
        if (writer.joinable()) writer.join();
        if (!job || !ok) st.SkipWithError("the save failed");
        srv.game().see_as("");
        st.ResumeTiming();
    }
}
BENCHMARK(BM_ServerSaveOnFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// 1,000 connections opened at once, until every one is accepted and open.
static void BM_ServerAcceptBurst(benchmark::State& st) {
    Server& srv = server();
    for (auto _ : st) {
        std::vector<std::unique_ptr<QTcpSocket>> socks;
        const double s = open_connections(srv, CONNS, socks);
        st.SetIterationTime(s);
        st.counters["accepted"] = double(srv.conns().size());
        st.PauseTiming();
        close_all(srv, socks);
        st.ResumeTiming();
    }
}
BENCHMARK(BM_ServerAcceptBurst)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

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
