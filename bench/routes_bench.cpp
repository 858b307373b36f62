// Routes between every pair of seats on the full map, and the ownership cache under churn.
#include <benchmark/benchmark.h>

#include "core/game.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

// The full map with every settlement made; seats alternate between two allied lords so that
// region paths have friendly land to cross.
Game& world() {
    // One Game serves all three benchmarks, so the owner changes of the churn stay in it.
    // Benchmarks run in the order they are registered, and the churn comes last to leave the path
    // searches the alternating owners.
    static Game g(fixture::full_map_setup(1));
    static bool made = false;
    if (!made) {
        made = true;
        g.F["a"].kind = "lord";
        g.F["b"].kind = "lord";
        g.set_rel("a", "b", "alliance");
        int i = 0;
        for (const auto& sid : g.settlement_ids) {
            Settlement st;
            // The test reads i before the increment: the first id goes to b, the second to a.
            st.owner = (i++ % 2) ? "a" : "b";
            g.S.insert_or_assign(sid, st);
        }
    }
    return g;
}

} // namespace

static void BM_RegionPathAllSeatPairs(benchmark::State& st) {
    Game& g = world();
    std::size_t found = 0, queries = 0;
    for (auto _ : st) {
        for (const auto& a : g.region_ids)
            for (const auto& b : g.region_ids) {
                // Counts the non-empty paths. Both directions and a region to itself are asked
                // too, so 10 regions make 100 queries a pass.
                found += !g.region_path("a", a, b).empty();
                ++queries;
            }
    }
    st.counters["queries"] = benchmark::Counter(static_cast<double>(queries), benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_RegionPathAllSeatPairs)->Unit(benchmark::kMillisecond);

static void BM_AnyRouteAllSeatPairs(benchmark::State& st) {
    Game& g = world();
    std::size_t pts = 0, queries = 0;
    for (auto _ : st) {
        for (const auto& a : g.region_ids)
            for (const auto& b : g.region_ids) {
                pts += g.any_route(a, b).pts.size();
                ++queries;
            }
    }
    st.counters["queries"] = benchmark::Counter(static_cast<double>(queries), benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(pts);
}
BENCHMARK(BM_AnyRouteAllSeatPairs)->Unit(benchmark::kMillisecond);

static void BM_SettlementsOfAfterChurn(benchmark::State& st) {
    Game& g = world();
    const auto& ids = g.settlement_ids;
    for (auto _ : st) {
        g._invalidate();
        benchmark::DoNotOptimize(g.settlements_of("a").size());
        for (int i = 0; i < 10000; ++i) {
            // A fixed stride scatters the moves yet repeats exactly: with 10 ids the picks run 0,
            // 9, 8, 7. The largest product, 9999 * 7919, still fits a 32-bit int.
            const std::string& sid = ids[static_cast<std::size_t>(i * 7919) % ids.size()];
            Settlement& s = g.S.at(sid);
            // A copy, not a reference: the next line overwrites s.owner, and _move_owned takes the
            // old name as well as the new one.
            const std::string old = s.owner;
            s.owner = old == "a" ? "b" : "a";
            g._move_owned(sid, old, s.owner);
        }
        benchmark::DoNotOptimize(g.settlements_of("b").size());
    }
    st.SetItemsProcessed(st.iterations() * 10000);
}
BENCHMARK(BM_SettlementsOfAfterChurn)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
