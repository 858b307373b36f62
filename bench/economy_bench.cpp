// The settlement economy on the full map: a single-player world, and an online world of 2,000 human
// lords (100 of them connected) beside the 23 computer lords. Each iteration is one game second of
// the economy tick; the snapshot benchmarks compute every settlement's snapshot afresh.
#include "zz_paths.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "core/clock.h"
#include "core/game.h"

using namespace zz;

namespace {

constexpr int kHumans = 2000;
constexpr int kConnected = 100;

// The longest int takes 11 characters, so with the letter and the closing null the text fits in 16
// bytes.
std::string lord_id(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "h%d", i);
    return buf;
}

// The fixed seed gives both worlds the same starting point on every run.
GameSetup full_map() {
    GameSetup s;
    s.data_dir = ZZ_SOURCE_DIR;
    s.seed = 11;
    return s;
}

Game& single_player() {
    static Game g(full_map());
    // The comma expression runs new_game once, drops its result and yields true. Later benchmarks
    // get the same game, with its clock and economy as the earlier ones left them.
    static const bool made = (g.new_game(Var{{"nosave", true}}), true);
    (void)made;
    return g;
}

// An online world made by hand: every settlement the free towns hold, ruins included, goes to a
// human lord of its own; the lords beyond them hold nothing.
Game& online_world() {
    static Game g(full_map());
    static const bool made = [] {
        g.new_game(Var{{"world", true}, {"nosave", true}});
        // The free places are listed before any owner changes, so that lord i can be paired with
        // place i. With 900 of them, h0 to h899 would each get one and h900 to h1999 none.
        std::vector<std::string> free_places;
        for (const auto& [sid, s] : g.S)
            if (s.owner == "free") free_places.push_back(sid);
        for (int i = 0; i < kHumans; ++i) {
            const std::string h = lord_id(i);
            auto lord = std::make_unique<Lordship>();
            Faction f = g._new_faction(h, "player", h, h, "honourable", "english", "#b3121f", "#e8c25a",
                                       lord->P.arms);
            Goods gold;
            gold.gold() = 450;
            f.res = Stock(gold);
            g.F.insert_or_assign(h, std::move(f));
            if (static_cast<std::size_t>(i) < free_places.size()) {
                const std::string& sid = free_places[static_cast<std::size_t>(i)];
                Settlement& s = g.S.at(sid);
                s.owner = h;
                s.ruin = false;
                // A ruin with nobody in it starts again at 20, while a town of 35 keeps its 35.
                s.pop = std::max(s.pop, 20.0);
                s.gar = g._make_garrison("english", 20, 1);
                lord->P.seat = sid;
                lord->P.seat_region = g.SET.at(sid).region;
            }
            lord->P.last_seen = g.real_clock().unix_time();
            // The lordship is handed over here, so everything that reads or sets it through lord
            // must come earlier.
            g.PX.insert_or_assign(h, std::move(lord));
            g.humans.push_back(h);
        }
        // Owners and lords were written straight into the tables above, so the game is told to
        // drop what it derived from them before anyone is brought online.
        g._invalidate();
        g._reset_perspective("");
        for (int i = 0; i < kConnected; ++i)
            g.human_online(lord_id(i * (kHumans / kConnected)));
        return true;
    }();
    (void)made;
    return g;
}

void per_game_second(benchmark::State& st, Game& g) {
    for (auto _ : st) {
        // _economy is called directly, so the clock is moved by hand, by the same one second.
        g.clock += 1.0;
        g._economy(1.0);
    }
    st.counters["settlements"] = static_cast<double>(g.S.size());
    // Counted after the timed loop, so it describes the world as the run left it.
    double held = 0.0;
    for (const auto& [sid, s] : g.S)
        if (g.is_human(s.owner) && !s.ruin) ++held;
    st.counters["human_held"] = held;
}

void every_snapshot(benchmark::State& st, Game& g) {
    double sum = 0.0;
    for (auto _ : st) {
        // Emptied in every iteration so that no snapshot kept from the last one is used again.
        g._econ.clear();
        g.clock += 1.0;
        for (const auto& [sid, s] : g.S)
            if (!s.ruin) sum += g.econ(sid).hap_target;
    }
    // The sum depends on each snapshot, and using it here keeps the compiler from dropping the
    // work.
    benchmark::DoNotOptimize(sum);
}

} // namespace

static void BM_EconomySinglePlayer(benchmark::State& st) {
    per_game_second(st, single_player());
}
BENCHMARK(BM_EconomySinglePlayer)->Unit(benchmark::kMicrosecond);

static void BM_EconomyOnline2000(benchmark::State& st) {
    per_game_second(st, online_world());
}
BENCHMARK(BM_EconomyOnline2000)->Unit(benchmark::kMicrosecond);

static void BM_EverySnapshotSinglePlayer(benchmark::State& st) {
    every_snapshot(st, single_player());
}
BENCHMARK(BM_EverySnapshotSinglePlayer)->Unit(benchmark::kMicrosecond);

static void BM_EverySnapshotOnline2000(benchmark::State& st) {
    every_snapshot(st, online_world());
}
BENCHMARK(BM_EverySnapshotOnline2000)->Unit(benchmark::kMicrosecond);

static void BM_RealmRatesSinglePlayer(benchmark::State& st) {
    Game& g = single_player();
    for (auto _ : st) {
        // Only the clock moves here; _econ is not cleared as it is in every_snapshot.
        g.clock += 1.0;
        benchmark::DoNotOptimize(g.realm_rates());
    }
}
BENCHMARK(BM_RealmRatesSinglePlayer)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
