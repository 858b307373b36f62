// Switching between human lords of a full online world, and the roll of honour over all of them.
#include <benchmark/benchmark.h>

#include "core/game.h"

using namespace zz;

// An online world of n human lords, each holding one to three settlements in 40 regions.
static void fill(Game& g, int n) {
    g.multi = true;
    g.humans.clear();
    int sid = 0;
    for (int i = 1; i <= n; ++i) {
        const std::string h = "h" + std::to_string(i);
        auto ls = std::make_unique<Lordship>();
        ls->P.name = "Lord " + std::to_string(i);
        ls->P.honour = static_cast<double>((i * 7919) % 5000);
        ls->P.rank = i % 7;
        for (int k = 0; k < 5; ++k)
            ls->chronicle.push_back(ChronEntry{1.7e9, "A line of the chronicle.", "info", ""});
        g.PX[h] = std::move(ls);
        g.humans.push_back(h);
        g.F[h].kind = "player";
        for (int k = 0; k <= i % 3; ++k) {
            const std::string s = "s" + std::to_string(sid++);
            g.S[s].owner = h;
            g.SET[s].region = "r" + std::to_string((i + k) % 40);
        }
    }
    g._reset_perspective("");
}

static void BM_SeeAsBackAndForth(benchmark::State& st) {
    Game g(GameSetup{.seed = 1});
    fill(g, 2000);
    const std::string a = "h17", b = "h1999";
    for (auto _ : st) {
        g.see_as(a);
        benchmark::DoNotOptimize(g.P().honour);
        g.see_as(b);
        benchmark::DoNotOptimize(g.P().honour);
    }
    st.SetItemsProcessed(2 * st.iterations());
}
BENCHMARK(BM_SeeAsBackAndForth);

static void BM_ScopedSwitch(benchmark::State& st) {
    Game g(GameSetup{.seed = 1});
    fill(g, 2000);
    g.see_as("h17");
    const std::string b = "h1999";
    for (auto _ : st) {
        SeeAs as(g, b);
        benchmark::DoNotOptimize(g.chronicle().size());
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ScopedSwitch);

static void BM_RollOfHonour(benchmark::State& st) {
    Game g(GameSetup{.seed = 1});
    fill(g, 2000);
    g.settlements_of("h1"); // the ownership cache is built once, as in play
    for (auto _ : st) {
        auto rows = g.roll_of_honour(20);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_RollOfHonour)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
