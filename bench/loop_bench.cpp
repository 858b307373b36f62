// The world's clock on a new full-map world: an hour of play at 60 frames a second, and a
// seven-day catch-up. Kept and re-run as the ticks of the world are filled in.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/game.h"
#include "core/offline_run.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

Game& fresh_world() {
    static Game g(fixture::full_map_setup(3));
    g.new_game(Var{{"nosave", true}});
    return g;
}

} // namespace

static void BM_OneGameHourAt60Fps(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        Game& g = fresh_world();
        st.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int frame = 0; frame < 3600 * 60; ++frame)
            g.process(1.0 / 60.0);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        st.counters["game_per_wall"] = 3600.0 / wall;
    }
}
BENCHMARK(BM_OneGameHourAt60Fps)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_SevenDayCatchUp(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        Game& g = fresh_world();
        st.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        g.run_offline(7 * 86400.0);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        st.counters["game_per_wall"] = 7 * 86400.0 * g.pace / wall;
    }
}
BENCHMARK(BM_SevenDayCatchUp)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_NewGameFullMap(benchmark::State& st) {
    for (auto _ : st)
        benchmark::DoNotOptimize(&fresh_world());
}
BENCHMARK(BM_NewGameFullMap)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
