// The account service's sign-up and log-in, each one request as the world server sends it, with
// Argon2id at the service's own cost (2 passes over 64 MiB); and the whole way from the world
// server's client over the loopback to the service and back.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <filesystem>
#include <random>

#include "net/account_service.h"
#include "net/accounts.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

constexpr const char* SECRET = "bench secret";

struct Fixture {
    fs::path dir;
    std::unique_ptr<AccountService> svc;
    explicit Fixture(int threads = 0) {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("zz_accounts_bench_" + std::to_string(rd()));
        AccountServiceSettings s;
        s.port = 0;
        s.secret = SECRET;
        s.db = dir / "accounts.db";
        s.hash_threads = threads;
        svc = std::make_unique<AccountService>(s);
        if (!svc->start().empty()) std::abort();
    }
    ~Fixture() {
        svc.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ServiceSignup(benchmark::State& st) {
    auto& f = fixture();
    static long long n = 0; // the benchmark runs this more than once on one database
    for (auto _ : st) {
        const Var a = f.svc->handle(
            "POST", "/v1/signup", SECRET,
            Var{{"name", "Signer " + std::to_string(n++)}, {"password", "long enough"}, {"ip", "1"}});
        if (a.value("ok", false) != true) st.SkipWithError(("sign-up refused: " + a.dump()).c_str());
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ServiceSignup)->Unit(benchmark::kMillisecond);

void BM_ServiceLogin(benchmark::State& st) {
    auto& f = fixture();
    f.svc->handle("POST", "/v1/signup", SECRET,
                  Var{{"name", "Logger"}, {"password", "long enough"}, {"ip", "1"}});
    for (auto _ : st) {
        const Var a = f.svc->handle("POST", "/v1/login", SECRET,
                                    Var{{"name", "Logger"}, {"password", "long enough"}, {"ip", "1"}});
        if (a.value("ok", false) != true) st.SkipWithError("log-in refused");
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ServiceLogin)->Unit(benchmark::kMillisecond);

// Sign-ups arriving together, as the world server sends up to twelve at once, on a pool of N
// hashing threads: the items per second are the sign-ups the service serves in a second.
void BM_ServiceSignupsOnThreads(benchmark::State& st) {
    const int threads = int(st.range(0));
    Fixture f(threads);
    long long n = 0;
    constexpr int AT_ONCE = 12;
    for (auto _ : st) {
        int left = AT_ONCE;
        for (int k = 0; k < AT_ONCE; ++k)
            f.svc->serve(
                "POST", "/v1/signup", SECRET,
                Var{{"name", "Many " + std::to_string(n++)}, {"password", "long enough"}, {"ip", "1"}},
                [&](const Var& a) {
                    if (a.value("ok", false) != true) st.SkipWithError("sign-up refused");
                    --left;
                });
        while (left > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    st.SetItemsProcessed(st.iterations() * AT_ONCE);
}
BENCHMARK(BM_ServiceSignupsOnThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A log-in from the world server's client, through HTTP on the loopback.
void BM_ClientLoginOverLoopback(benchmark::State& st) {
    auto& f = fixture();
    f.svc->handle("POST", "/v1/signup", SECRET,
                  Var{{"name", "Caller"}, {"password", "long enough"}, {"ip", "1"}});
    Accounts acc;
    acc.setup(f.svc->port(), SECRET);
    for (auto _ : st) {
        bool done = false, ok = false;
        acc.login("Caller", "long enough", "1", [&](const Var& a) {
            done = true;
            ok = a.value("ok", false) == true;
        });
        while (!done) {
            acc.poll();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        if (!ok) st.SkipWithError("log-in refused");
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ClientLoginOverLoopback)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
