// Save and load of 10,000 settlement records through the field tables, MessagePack and zstd:
// the baseline the world file is measured against.
#include <benchmark/benchmark.h>

#include "core/packed_file.h"
#include "core/settlement.h"

using namespace zz;

// Every value is computed from i, so each call gives the same world and packed sizes can be
// compared between runs. Record 0 is the player's, with 10 spearmen, 3 archers, 0 passed for
// knights and hap 50; record 4 is free, with 14, 7 and 0, and hap 54.
static IdMap<Settlement> make_world(int n) {
    IdMap<Settlement> S;
    for (int i = 0; i < n; ++i) {
        Settlement s;
        s.owner = i % 3 ? "free" : "player";
        s.gar.add("spearman", 10 + i % 7);
        s.gar.add("archer", 3 + i % 5);
        s.gar.add("knight", i % 2);
        for (std::size_t k = 0; k < Goods::N; ++k)
            Purse::of(s.res)[k] = 100.0 + i * 0.25 + static_cast<double>(k);
        s.hap = 50.0 + i % 40;
        S.insert_or_assign("set" + std::to_string(i), std::move(s));
    }
    return S;
}

static void BM_SaveRecords(benchmark::State& st) {
    const auto S = make_world(10000);
    std::size_t bytes = 0;
    for (auto _ : st) {
        const Bytes b = pack_value(save_value(S));
        bytes = b.size();
        benchmark::DoNotOptimize(b.data());
    }
    st.counters["packed_kB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_SaveRecords)->Unit(benchmark::kMillisecond);

static void BM_LoadRecords(benchmark::State& st) {
    // Packed once before the loop, so the timing covers unpacking and filling a new map, whose
    // destruction at the end of each pass counts too.
    const Bytes b = pack_value(save_value(make_world(10000)));
    for (auto _ : st) {
        auto v = unpack_value(b);
        IdMap<Settlement> S;
        load_value(S, *v);
        benchmark::DoNotOptimize(S.size());
    }
}
BENCHMARK(BM_LoadRecords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
