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
    Fixture() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("zz_accounts_bench_" + std::to_string(rd()));
        AccountServiceSettings s;
        s.port = 0;
        s.secret = SECRET;
        s.db = dir / "accounts.db";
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
