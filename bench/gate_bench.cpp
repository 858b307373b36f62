// The deed gate: the time of one deed of each family on a small online world (mean and p99), and a
// second's worth of deeds from 2,000 lords (ten each) through one gate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "../fuzz/gate_target.h"

using namespace zz;

namespace {

void deed_family(benchmark::State& st, const char* f, Var args) {
    auto g = fuzz::gate_world();
    Gate gate(*g);
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : st) {
        const auto t = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(gate.run("h1", f, args));
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count());
    }
    std::sort(us.begin(), us.end());
    st.counters["p99_us"] = us.empty() ? 0.0 : us[us.size() * 99 / 100];
}

} // namespace

BENCHMARK_CAPTURE(deed_family, settlement_set_policy, "set_policy", Var::array({"cornwall", "rations", 1}));
BENCHMARK_CAPTURE(deed_family, settlement_train, "train", Var::array({"cornwall", "spearman", 1}));
BENCHMARK_CAPTURE(deed_family, castle_def_set, "def_set", Var::array({"cornwall", "spearman", "gate", 10}));
BENCHMARK_CAPTURE(deed_family, army_send_attack, "send_army",
                  Var::array({"cornwall", "devon", Var{{"spearman", 5}}, false, "attack"}));
BENCHMARK_CAPTURE(deed_family, site_send_carts, "send_carts",
                  Var::array({"cornwall", "plymouth", Var{{"food", 0.5}}, Var::object()}));
BENCHMARK_CAPTURE(deed_family, humans_send_message, "send_message", Var::array({"h2", "hail", Var::array()}));
BENCHMARK_CAPTURE(deed_family, own_report_seen, "report_seen", Var::array({-1}));
BENCHMARK_CAPTURE(deed_family, refused_bad_shape, "train", Var::array({"cornwall", "spearman", 3.0}));

// Ten deeds from each of 2,000 lords: what one second of a full world asks of the gate.
static void BM_SecondOfDeedsFrom2000Lords(benchmark::State& st) {
    auto g = fuzz::gate_world();
    std::vector<std::string> lords;
    for (int i = 0; i < 2000; ++i) {
        const std::string h = "p" + std::to_string(i);
        g->PX[h] = std::make_unique<Lordship>();
        g->humans.push_back(h);
        g->F[h].kind = "player";
        lords.push_back(h);
    }
    g->_invalidate();
    g->_reset_perspective("");
    Gate gate(*g);
    const Var tax = Var::array({2});
    const Var none = Var::array();
    for (auto _ : st)
        for (int k = 0; k < 10; ++k)
            for (const auto& h : lords)
                benchmark::DoNotOptimize(gate.run(h, k % 2 ? "noop" : "set_tax", k % 2 ? none : tax));
}
BENCHMARK(BM_SecondOfDeedsFrom2000Lords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
