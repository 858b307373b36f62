// The world's clock on a new full-map world: an hour of play at 60 frames a second, a game second
// of the world after that hour, and a seven-day catch-up. Kept and re-run as the ticks of the
// world are filled in.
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

// A frame of the world as the game screen runs it; a battle of the player's is decided at once, as
// the player's choice of the field would end it, so the world goes on instead of waiting.
void play_frame(Game& g) {
    g.process(1.0 / 60.0);
    if (!g.pending_battles.empty()) g._resolve_pending_battles();
}

// A full world played for an hour at 60 frames a second, its battles decided.
Game& hour_old_world() {
    static Game g(fixture::full_map_setup(3));
    static const bool made = [] {
        g.new_game(Var{{"nosave", true}});
        for (int frame = 0; frame < 3600 * 60; ++frame)
            play_frame(g);
        return true;
    }();
    (void)made;
    return g;
}

static void BM_OneGameHourAt60Fps(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        Game& g = fresh_world();
        st.ResumeTiming();
        const double clock0 = g.clock;
        const auto t0 = std::chrono::steady_clock::now();
        for (int frame = 0; frame < 3600 * 60; ++frame)
            play_frame(g);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        st.counters["game_per_wall"] = 3600.0 / wall;
        st.counters["ms_per_game_s"] = 1000.0 * wall / 3600.0;
        // The world's own clock: an hour of it, unless a stall held it back.
        st.counters["game_s"] = g.clock - clock0;
    }
}
BENCHMARK(BM_OneGameHourAt60Fps)->Unit(benchmark::kMillisecond)->Iterations(1);

// One game second (60 frames) of the world after an hour of play: armies afoot, queues filled.
// A fixed span (ten game minutes) so that every run measures the same stretch of the world.
static void BM_WorldSecondAfterAnHour(benchmark::State& st) {
    Game& g = hour_old_world();
    for (auto _ : st)
        for (int frame = 0; frame < 60; ++frame)
            play_frame(g);
    st.counters["armies"] = double(g.A.size());
}
BENCHMARK(BM_WorldSecondAfterAnHour)->Unit(benchmark::kMillisecond)->Iterations(600);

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
