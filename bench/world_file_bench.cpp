// An online world of 2,000 human lords on the whole map: writing and reading its world file (and the
// parts of writing: packing the records, compressing them, reading the file back), the file's size,
// and the bookkeeping of each second over the lords.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <thread>

#include "core/clock.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/packed_file.h"
#include "core/safe_parse.h"
#include "core/world_file.h"
#include "fixtures/fixture_map.h"
#include "fixtures/online_world.h"

using namespace zz;
namespace fs = std::filesystem;

namespace {

constexpr int LORDS = 2000;
constexpr int LINES = 150; // chronicle lines of each lord (a full chronicle keeps 250 to 300)

// A folder of its own for the files, removed when the program ends.
fs::path bench_dir() {
    static const struct Dir {
        fs::path p;
        Dir() {
            std::random_device rd;
            p = fs::temp_directory_path() / ("zz_world_bench_" + std::to_string(rd()));
            fs::create_directories(p);
        }
        ~Dir() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } dir;
    return dir.p;
}

FixedClock& clock_() {
    static FixedClock c{1.75e9, Date{2026, 3, 7}};
    return c;
}

// Lords join until the free villages are taken, then come and go, so that the world holds 2,000
// lords, those who hold a castle and those who left; each keeps a chronicle and some mail.
Game& world() {
    static Game g([] {
        GameSetup s = fixture::full_map_setup(3);
        s.clock = &clock_();
        return s;
    }());
    static const bool made = [] {
        if (!fixture::fill_online_world(g, LORDS)) return false;
        for (const auto& [h, l] : g.PX) {
            SeeAs as(g, h);
            for (int k = 0; k < LINES; ++k)
                g.add_log("Your carts from " + g.sname(g.P().seat.empty() ? "london" : g.P().seat) +
                              " came home with 120 wood and 80 stone, day " + std::to_string(k) + ".",
                          k % 3 ? "info" : "good", g.P().seat);
            for (int k = 0; k < 5; ++k)
                g.P().hmail.push_back(HumanMail{.id = k, .k = "peace", .from = "h1", .t = 10.0 * k});
        }
        return true;
    }();
    if (!made) std::abort();
    return g;
}

const fs::path& file() {
    static const fs::path f = bench_dir() / "world.dat";
    return f;
}

} // namespace

// Time is the wall time of world_save, which the server's frame waits for; CPU is the world
// thread's own work (the compression's and the read-back's threads not counted).
static void BM_WorldSave(benchmark::State& st) {
    Game& g = world();
    for (auto _ : st)
        if (!g.world_save(file())) st.SkipWithError("could not save");
    std::error_code ec;
    st.counters["file_MB"] = static_cast<double>(fs::file_size(file(), ec)) / 1e6;
    st.counters["lords"] = static_cast<double>(g.PX.size());
    st.counters["active"] = static_cast<double>(g.humans_active().size());
}
BENCHMARK(BM_WorldSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of a save the server's frame waits for: the dictionary packed and handed on in pieces
// to the writer, which runs beside it on a thread of its own (what it has left once the packing is
// done is not timed).
static void BM_WorldSaveOnFrame(benchmark::State& st) {
    Game& g = world();
    for (auto _ : st) {
        // As the server does: the writer starts before the packing and takes the pieces as they come.
        std::thread writer;
        bool ok = false;
        const auto job = world_file_job(g, file(), [&](const WorldFileJob& j) {
            writer = std::thread([&ok, j] { ok = write_world_job(j); });
        });
        st.PauseTiming();
        if (writer.joinable()) writer.join();
        if (!job || !ok) st.SkipWithError("could not save");
        st.ResumeTiming();
    }
}
BENCHMARK(BM_WorldSaveOnFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of writing: packing the dictionary straight from the records into pieces that are
// dropped, and packing and compressing it as the file holds it.
static void BM_WorldPackOnly(benchmark::State& st) {
    Game& g = world();
    std::size_t raw = 0;
    for (auto _ : st) {
        raw = 0;
        PackWriter w(
            [&](std::span<const std::uint8_t> b) {
                raw += b.size();
                return true;
            },
            1u << 20);
        write_world_file(g, w);
    }
    st.counters["raw_MB"] = static_cast<double>(raw) / 1e6;
}
BENCHMARK(BM_WorldPackOnly)->Unit(benchmark::kMillisecond);

static void BM_WorldPackCompress(benchmark::State& st) {
    Game& g = world();
    std::size_t packed = 0;
    for (auto _ : st)
        packed = world_file_packed(g).size();
    st.counters["packed_MB"] = static_cast<double>(packed) / 1e6;
}
BENCHMARK(BM_WorldPackCompress)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_WorldFileCheck(benchmark::State& st) {
    Game& g = world();
    if (!g.world_save(file())) st.SkipWithError("could not save");
    for (auto _ : st)
        benchmark::DoNotOptimize(g._world_file_ok(file()));
}
BENCHMARK(BM_WorldFileCheck)->Unit(benchmark::kMillisecond);

static void BM_WorldLoad(benchmark::State& st) {
    Game& g = world();
    if (!g.world_save(file())) st.SkipWithError("could not save");
    static Game other([] {
        GameSetup s = fixture::full_map_setup(5);
        s.clock = &clock_();
        return s;
    }());
    for (auto _ : st)
        if (!other.world_load(file())) st.SkipWithError("could not load");
}
BENCHMARK(BM_WorldLoad)->Unit(benchmark::kMillisecond);

// Unpacking and parsing the file into values, as reading it did before it was read straight.
static void BM_WorldParseOnly(benchmark::State& st) {
    Game& g = world();
    if (!g.world_save(file())) st.SkipWithError("could not save");
    const auto bytes = *read_file(file(), 1u << 30);
    for (auto _ : st) {
        const auto raw = zstd_unpack(bytes, 1u << 30);
        benchmark::DoNotOptimize(parse_msgpack(*raw));
    }
}
BENCHMARK(BM_WorldParseOnly)->Unit(benchmark::kMillisecond);

// The once-a-second bookkeeping: every lord who holds a castle connected, then none.
static void BM_HumansTick(benchmark::State& st) {
    Game& g = world();
    const bool connected = st.range(0) != 0;
    const auto active = g.humans_active();
    for (const auto& h : active)
        connected ? g.human_online(h) : g.human_offline(h);
    for (auto _ : st)
        g._humans_tick(1.0);
    st.counters["connected"] = static_cast<double>(g.online.size());
    for (const auto& h : active)
        g.human_online(h);
}
BENCHMARK(BM_HumansTick)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
