// The real-time battle headless: one step of the frame loop with many figures a side once the
// lines have met, and a whole battle of 500 men a side run to its end.
#include <benchmark/benchmark.h>

#include <chrono>

#include "battle/battle.h"

using namespace zz;

namespace {

// A mixed army of about n men: foot, shooters and horse.
Units army(int n, bool attacker) {
    const int foot = n * 2 / 5, shot = n / 4, horse = n / 10;
    const int rest = n - foot - shot - horse;
    if (attacker) return {{"spearman", foot}, {"archer", shot}, {"knight", horse}, {"swordsman", rest}};
    return {{"levy", foot}, {"crossbow", shot}, {"hobelar", horse}, {"man_at_arms", rest}};
}

BattleSetup field(int men, int fig_cap) {
    BattleSetup s;
    s.id = "bench";
    s.att = "player";
    s.def = "lord_morcar";
    s.aunits = army(men, true);
    s.dunits = army(men, false);
    s.field = true;
    s.fig_cap = fig_cap;
    return s;
}

// A battle of n figures a side, stepped until the lines have met.
std::unique_ptr<Battle> engaged(int figs) {
    auto b = std::make_unique<Battle>();
    b->setup(field(figs, figs), 3);
    while (b->time < 16.0)
        b->_step(Battle::STEP);
    return b;
}

} // namespace

static void BM_BattleStep(benchmark::State& st) {
    const int figs = static_cast<int>(st.range(0));
    auto b = engaged(figs);
    int steps = 0;
    for (auto _ : st) {
        b->_step(Battle::STEP);
        if (++steps == 150 || b->ended) {
            st.PauseTiming();
            b = engaged(figs);
            steps = 0;
            st.ResumeTiming();
        }
    }
    st.counters["figures"] = static_cast<double>(b->soldiers.size());
}
BENCHMARK(BM_BattleStep)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// A field battle of 500 men a side (the rules' 170 figures for the larger side) to its end;
// "speedup" is the battle's own duration over the time it took.
static void BM_WholeBattle500(benchmark::State& st) {
    double battle_s = 0.0, real_s = 0.0;
    for (auto _ : st) {
        Battle b;
        b.setup(field(500, Battle::MAX_FIGS), 11);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(b.run_headless());
        real_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        battle_s += b.time;
    }
    st.counters["battle_s"] = battle_s / static_cast<double>(st.iterations());
    st.counters["speedup"] = battle_s / real_s;
}
BENCHMARK(BM_WholeBattle500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
