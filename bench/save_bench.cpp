// Save and load of a single-player world on the whole map, new (Arg 0) and after an hour of play
// (Arg 1): the time to write and read the save file (records, MessagePack, zstd, safe write) and
// its size, and the part of an autosave the frame loop waits for.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "core/game.h"
#include "core/packed_file.h"
#include "fixtures/fixture_map.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

fs::path bench_dir() {
    static const fs::path p = [] {
        std::random_device rd;
        fs::path d = fs::temp_directory_path() / ("zz_save_bench_" + std::to_string(rd()));
        fs::create_directories(d);
        return d;
    }();
    return p;
}

// A new world (0), or one played for an hour of game time (1), each saving in a folder of its own.
Game& world(int played = 0) {
    auto make = [](int hours) {
        GameSetup s = fixture::full_map_setup(3);
        s.user_dir = bench_dir() / std::to_string(hours);
        auto g = std::make_unique<Game>(s);
        if (!g->new_game(Var{{"nosave", true}}).empty()) std::abort();
        for (int i = 0; i < hours * 3600 / 5; ++i)
            g->advance(5.0);
        return g;
    };
    static std::unique_ptr<Game> fresh, hour;
    auto& g = played ? hour : fresh;
    if (!g) g = make(played);
    return *g;
}

} // namespace

static void BM_SaveGame(benchmark::State& st) {
    Game& g = world(static_cast<int>(st.range(0)));
    for (auto _ : st)
        benchmark::DoNotOptimize(g.save_game());
    std::error_code ec;
    st.counters["file_kB"] =
        static_cast<double>(fs::file_size(g.setup().user_dir / "st_corvellan_save.dat", ec)) / 1024.0;
    st.counters["settlements"] = static_cast<double>(g.S.size());
}
BENCHMARK(BM_SaveGame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The frame loop's part of an autosave: the records written out and read back as a load reads
// them; the packing, the file and its check go to the save thread, which each run waits for, off
// the clock, before the next.
static void BM_AutosaveOnTheFrame(benchmark::State& st) {
    Game& g = world(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        st.PauseTiming();
        g._save_settle();
        st.ResumeTiming();
        g._autosave();
    }
    g._save_settle();
    if (g.autosave_ok != true) st.SkipWithError("the autosave failed");
}
BENCHMARK(BM_AutosaveOnTheFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_LoadGame(benchmark::State& st) {
    Game& g = world(static_cast<int>(st.range(0)));
    if (!g.save_game()) st.SkipWithError("could not save");
    for (auto _ : st)
        if (!g.load_game()) st.SkipWithError("could not load");
}
BENCHMARK(BM_LoadGame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The parts of a save: writing the records as MessagePack alone, and packing those bytes.
static void BM_SaveBytes(benchmark::State& st) {
    Game& g = world(static_cast<int>(st.range(0)));
    for (auto _ : st)
        benchmark::DoNotOptimize(g._save_bytes());
    st.counters["raw_kB"] = static_cast<double>(g._save_bytes().size()) / 1024.0;
}
BENCHMARK(BM_SaveBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_PackSave(benchmark::State& st) {
    const auto raw = world()._save_bytes();
    for (auto _ : st)
        benchmark::DoNotOptimize(zstd_pack(raw));
}
BENCHMARK(BM_PackSave)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(bench_dir(), ec);
    return 0;
}
