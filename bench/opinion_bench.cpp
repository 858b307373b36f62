// The 23 computer lords' opinion of the player on a new full-map world: answered from the cache,
// computed afresh, and computed afresh after an economy tick has also emptied the power cache.
#include <benchmark/benchmark.h>

#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

Game& world() {
    static Game g(fixture::full_map_setup());
    static const bool made = (g.new_game(Var{{"nosave", true}}), true);
    (void)made;
    return g;
}

double all_lords(Game& g) {
    double sum = 0.0;
    for (const auto id : Defs::LORD_IDS)
        sum += g.opinion(std::string(id));
    return sum;
}

} // namespace

static void BM_OpinionAllLordsCached(benchmark::State& st) {
    Game& g = world();
    all_lords(g);
    for (auto _ : st)
        benchmark::DoNotOptimize(all_lords(g));
}
BENCHMARK(BM_OpinionAllLordsCached)->Unit(benchmark::kMicrosecond);

static void BM_OpinionAllLordsUncached(benchmark::State& st) {
    Game& g = world();
    for (auto _ : st) {
        g._op.clear();
        benchmark::DoNotOptimize(all_lords(g));
    }
}
BENCHMARK(BM_OpinionAllLordsUncached)->Unit(benchmark::kMicrosecond);

static void BM_OpinionAllLordsAfterTick(benchmark::State& st) {
    Game& g = world();
    for (auto _ : st) {
        g._op.clear();
        g._fp.clear();
        benchmark::DoNotOptimize(all_lords(g));
    }
}
BENCHMARK(BM_OpinionAllLordsAfterTick)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
