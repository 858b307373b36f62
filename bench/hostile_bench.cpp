// Refusing hostile files: the time and the memory load_game spends on a 633-byte save that
// unpacks to some 15 million values (save and backup alike), beside the shape of a real save of a
// full world after hours of play, which the save's limits must leave room for; and the same for
// the frames of a hostile world server.
#include "zz_paths.h"
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <vector>

#include <zstd.h>

#include "core/game.h"
#include "core/packed_file.h"
#include "fixtures/fixture_map.h"
#include "net/proto.h"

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

// Reading frames a hostile world server sends a game: one of 547 bytes that declares 16.7 million
// empty maps; one of 224,000 empty maps in lists each within the bounds; beside them a frame like
// the largest batch of a real first picture (40,000 values), and the worst the bounds let through
// (maps of the most entries a list may hold, up to the most values of a frame), which are read.
// The time and the most memory held.
static std::vector<std::uint8_t> empty_maps_frame(std::size_t n, std::uint8_t arrays) {
    std::vector<std::uint8_t> body{std::uint8_t(0x81 + arrays), 0xa1, 't', 0xa1, 'v'};
    for (std::uint8_t a = 0; a < arrays; ++a) {
        body.insert(body.end(), {0xa2, 'x', std::uint8_t('0' + a), 0xdd});
        for (int k = 3; k >= 0; --k)
            body.push_back(std::uint8_t(n >> (8 * k)));
        body.resize(body.size() + n, 0x80);
    }
    std::vector<std::uint8_t> f(5 + ZSTD_compressBound(body.size()));
    f.resize(5 + ZSTD_compress(f.data() + 5, f.size() - 5, body.data(), body.size(), 19));
    f[0] = Proto::PACKED;
    for (int k = 0; k < 4; ++k)
        f[1 + k] = std::uint8_t(body.size() >> (8 * k));
    return f;
}
// Maps of n keys in all, `each` to a map, each key naming nothing.
static std::vector<std::uint8_t> many_keys_frame(std::size_t n, std::size_t each) {
    Var a = Var::array();
    for (std::size_t i = 0; i < n; i += each) {
        Var m = Var::object();
        for (std::size_t k = i; k < std::min(n, i + each); ++k)
            m["k" + std::to_string(k)] = nullptr;
        a.push_back(std::move(m));
    }
    return Proto::encode(Var{{"t", "v"}, {"x", std::move(a)}}, true);
}
static void BM_ReadServerFrame(benchmark::State& st) {
    const auto f = st.range(0) == 0   ? empty_maps_frame(Proto::MAX_UNPACKED - 14, 1)
                   : st.range(0) == 1 ? empty_maps_frame(16000, 14)
                   : st.range(0) == 2 ? empty_maps_frame(10000, 4)
                                      : many_keys_frame(Proto::SERVER_VALUES - 64, Proto::SERVER_ITEMS);
    std::size_t peak = 0;
    bool read = false;
    for (auto _ : st) {
        g_peak = g_live.load();
        const std::size_t before = g_live.load();
        read = Proto::read_server(f).msg.has_value();
        peak = std::max(peak, g_peak.load() - before);
    }
    if (read != (st.range(0) >= 2)) st.SkipWithError("the frame was taken wrongly");
    st.counters["frame_bytes"] = double(f.size());
    st.counters["peak_MB"] = double(peak) / (1 << 20);
}
BENCHMARK(BM_ReadServerFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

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
