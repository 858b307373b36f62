// The standard castle for every walls level, and the standard posting of a large mixed garrison
// that overflows into the courtyard.
#include <benchmark/benchmark.h>

#include "battle/castle_grid.h"

using namespace zz;

static void BM_AutoLayoutEveryLevel(benchmark::State& st) {
    for (auto _ : st) {
        for (int walls = 1; walls <= 5; ++walls) {
            CastleLayout l = Zizuze::auto_layout({walls, 8, 3, 3, 3, 5});
            benchmark::DoNotOptimize(l);
        }
    }
}
BENCHMARK(BM_AutoLayoutEveryLevel);

static void BM_AutoTroopsLargeGarrison(benchmark::State& st) {
    const CastleLayout l = Zizuze::auto_layout({5, 8, 3, 3, 3, 5});
    const int n = static_cast<int>(st.range(0));
    const Units gar{{"archer", n},      {"longbow", n}, {"crossbow", n}, {"spearman", n},
                    {"man_at_arms", n}, {"pikeman", n}, {"knight", n},   {"mangonel", n / 10 + 1}};
    for (auto _ : st) {
        auto ps = Zizuze::auto_troops(l, gar);
        benchmark::DoNotOptimize(ps);
    }
    st.SetItemsProcessed(st.iterations() * gar.total());
}
BENCHMARK(BM_AutoTroopsLargeGarrison)->Arg(50)->Arg(1000);

static void BM_Enclosed(benchmark::State& st) {
    const CastleLayout l = Zizuze::auto_layout({5, 8, 3, 3, 3, 5});
    for (auto _ : st)
        benchmark::DoNotOptimize(Zizuze::enclosed(l));
}
BENCHMARK(BM_Enclosed);

BENCHMARK_MAIN();
