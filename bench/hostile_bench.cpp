// Refusing hostile files: the time and the memory load_game spends on a 633-byte save that
// unpacks to some 15 million values (save and backup alike), beside the shape of a real save of a
// full world after hours of play, which the save's limits must leave room for.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>

#include "core/game.h"
#include "core/packed_file.h"
#include "fixtures/fixture_map.h"

using namespace zz;
namespace fs = std::filesystem;

// Every allocation is counted, so a run can report the most memory held at once.
namespace {
std::atomic<std::size_t> g_live{0}, g_peak{0};
} // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    const std::size_t now = g_live.fetch_add(n) + n;
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    g_live.fetch_sub(*reinterpret_cast<std::size_t*>(base));
    std::free(base);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

fs::path bench_dir(const char* tag) {
    std::random_device rd;
    fs::path d = fs::temp_directory_path() / (std::string("zz_hostile_") + tag + std::to_string(rd()));
    fs::create_directories(d);
    return d;
}

// The shape of a value: how many values, how deep, the largest container and the longest text.
struct Shape {
    double values = 0, depth = 0, items = 0, text = 0;
    void of(const Var& v, double d = 1) {
        values += 1;
        depth = std::max(depth, d);
        if (v.is_string()) text = std::max(text, double(v.get_ref<const std::string&>().size()));
        if (v.is_array() || v.is_object()) {
            items = std::max(items, double(v.size()));
            for (const auto& [k, x] : v.items()) {
                text = std::max(text, double(k.size()));
                of(x, d + 1);
            }
        }
    }
};

} // namespace

static void BM_RefuseHostileSave(benchmark::State& st) {
    const fs::path dir = bench_dir("bomb");
    const fs::path bomb = fs::path(ZZ_FIXTURES) / "hostile" / "save_bomb.dat";
    fs::copy_file(bomb, dir / "st_corvellan_save.dat");
    fs::copy_file(bomb, dir / "st_corvellan_save.bak.dat");
    GameSetup s = fixture::small_map_setup();
    s.user_dir = dir;
    Game g(s);
    std::size_t peak = 0;
    for (auto _ : st) {
        g_peak = g_live.load();
        const std::size_t before = g_live.load();
        benchmark::DoNotOptimize(g.load_game());
        peak = std::max(peak, g_peak.load() - before);
    }
    if (g.running) st.SkipWithError("the hostile save was loaded");
    st.counters["file_bytes"] = double(fs::file_size(bomb));
    st.counters["peak_MB"] = double(peak) / (1 << 20);
    fs::remove_all(dir);
}
BENCHMARK(BM_RefuseHostileSave)->Unit(benchmark::kMillisecond);

// A real save to set the limits by: the whole map after six hours of play, the chronicle full.
static void BM_RealSaveShape(benchmark::State& st) {
    const fs::path dir = bench_dir("real");
    GameSetup s = fixture::full_map_setup(3);
    s.user_dir = dir;
    Game g(s);
    if (!g.new_game(Var{{"nosave", true}}).empty()) {
        st.SkipWithError("no world");
        return;
    }
    for (int i = 0; i < 6 * 3600 / 5; ++i)
        g.advance(5.0);
    for (int i = 0; i < 200; ++i)
        g.add_log("The harvest is in at " + std::to_string(i) + " and the granaries are full to the eaves");
    Bytes packed;
    for (auto _ : st) {
        packed = pack_value(g._save_dict());
        benchmark::DoNotOptimize(packed.data());
    }
    const auto raw = zstd_unpack(packed);
    Shape shape;
    if (raw) shape.of(*parse_msgpack(*raw));
    st.counters["packed_kB"] = double(packed.size()) / 1024;
    st.counters["unpacked_kB"] = raw ? double(raw->size()) / 1024 : 0;
    st.counters["values"] = shape.values;
    st.counters["depth"] = shape.depth;
    st.counters["items"] = shape.items;
    st.counters["text"] = shape.text;
    fs::remove_all(dir);
}
BENCHMARK(BM_RealSaveShape)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
