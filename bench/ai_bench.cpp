// The computer lords: their tick over one game second of a full single-player world at 60 frames
// a second and of an online world with 2,000 human lords connected, and a week's catch-up of the
// single-player world with the lords at work.
#include <benchmark/benchmark.h>

#include "core/clock.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "fixtures/online_world.h"
#include "sim/ai.h"

using namespace zz;

namespace {

// The real clock stands still for the benches, so every run plays the same world.
FixedClock bench_clock;

GameSetup bench_setup() {
    GameSetup s = fixture::full_map_setup(3);
    s.clock = &bench_clock;
    return s;
}

// A full world run for ten game minutes, so the lords have armies afoot and queues filled.
std::unique_ptr<Game> warm_world() {
    auto g = std::make_unique<Game>(bench_setup());
    g->new_game(Var{{"nosave", true}});
    for (int i = 0; i < 600; ++i) {
        g->advance(1.0);
        g->_resolve_pending_battles();
    }
    return g;
}

} // namespace

static void BM_AiTickPerGameSecond(benchmark::State& st) {
    auto g = warm_world();
    for (auto _ : st)
        for (int f = 0; f < 60; ++f)
            g->ai->tick(1.0 / 60.0);
    st.counters["lords"] = 23;
}
// A fixed span of game time (50 minutes after the warm-up): the lords' work depends on what the
// world has come to, so a count left to the timer would measure a different span each run.
BENCHMARK(BM_AiTickPerGameSecond)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The same second online: the lords also visit the 2,000 human lords at the online pace.
static void BM_AiTickOnline2000Humans(benchmark::State& st) {
    Game g(bench_setup());
    if (!fixture::fill_online_world(g, 2000)) {
        st.SkipWithError("the online world could not be made");
        return;
    }
    for (int i = 0; i < 60; ++i)
        g.advance(1.0);
    for (auto _ : st)
        for (int f = 0; f < 60; ++f)
            g.ai->tick(1.0 / 60.0);
    st.counters["humans"] = static_cast<double>(g.online.size());
}
BENCHMARK(BM_AiTickOnline2000Humans)->Unit(benchmark::kMicrosecond)->Iterations(100);

// The online world's whole tick, one game second with 2,000 human lords: everything the world
// server's clock runs, the lords' thinking among it.
static void BM_OnlineWorldTick2000Lords(benchmark::State& st) {
    Game g(bench_setup());
    if (!fixture::fill_online_world(g, 2000)) {
        st.SkipWithError("the online world could not be made");
        return;
    }
    for (int i = 0; i < 60; ++i)
        g.advance(1.0);
    for (auto _ : st)
        g.advance(1.0);
    st.counters["humans"] = static_cast<double>(g.online.size());
}
BENCHMARK(BM_OnlineWorldTick2000Lords)->Unit(benchmark::kMillisecond)->Iterations(100);

static void BM_WeekCatchUpWithLords(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        auto g = warm_world();
        st.ResumeTiming();
        g->run_offline(7.0 * 86400.0);
        benchmark::DoNotOptimize(g->clock);
    }
}
BENCHMARK(BM_WeekCatchUpWithLords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
