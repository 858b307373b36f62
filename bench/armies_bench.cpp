// The army tick with thousands of armies on the map, one automatic battle applied, and a week's
// catch-up of a world with armies marching.
#include <benchmark/benchmark.h>

#include "battle/battle_record.h"
#include "core/armies.h"
#include "core/battles.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"

using namespace zz;

namespace {

// n armies of a computer lord marching long three-leg paths between settlements of the full map,
// none of them arriving within the run.
void fill_armies(Game& g, int n) {
    g.A.clear();
    const auto& ids = g.settlement_ids;
    for (int i = 0; i < n; ++i) {
        Army a;
        a.id = std::to_string(100000 + i);
        a.id.insert(a.id.begin(), 'a');
        a.owner = "severn";
        a.units = Units{{"spearman", 20}, {"archer", 10}};
        const std::string& from = ids[static_cast<std::size_t>(i) % ids.size()];
        const std::string& to = ids[static_cast<std::size_t>(i * 7 + 3) % ids.size()];
        const Point p = g.place_pos(from), q = g.place_pos(to);
        a.pts = {p, {(p[0] + q[0]) / 2, p[1]}, {(p[0] + q[0]) / 2, q[1]}, q};
        a.legs = {1.0e7, 1.0e7, 1.0e7};
        a.mode = "move";
        a.from = from;
        a.target = to;
        g.A.insert_or_assign(a.id, std::move(a));
    }
}

} // namespace

static void BM_ArmiesTick5000(benchmark::State& st) {
    Game g(fixture::full_map_setup(1));
    g.new_game(Var{{"nosave", true}});
    fill_armies(g, 5000);
    for (auto _ : st)
        g._armies(0.016);
    st.counters["armies"] = static_cast<double>(g.A.size());
}
BENCHMARK(BM_ArmiesTick5000)->Unit(benchmark::kMicrosecond);

static void BM_AutoBattleAndApply(benchmark::State& st) {
    Game g(fixture::small_map_setup(1));
    g.new_game(Var{{"nosave", true}});
    g.set_rel("severn", "free", "war");
    Settlement& s = g.S.at("devon");
    s.walls = 3;
    s.towers = 4;
    s.keep = 2;
    const Units gar{{"spearman", 60}, {"archer", 40}, {"levy", 80}};
    BattleRecord b;
    b.id = "a1";
    b.region = "devon";
    b.att = "severn";
    b.def = "free";
    b.from = "glamorgan";
    b.aunits = Units{{"spearman", 80}, {"archer", 50}, {"knight", 20}, {"ram", 2}};
    b.dunits = gar;
    for (auto _ : st) {
        g.S.at("devon").owner = "free";
        g.S.at("devon").gar = gar;
        g.A.clear();
        const BattleResult r = g.auto_battle(b);
        benchmark::DoNotOptimize(g.apply_battle(b, r, false));
    }
}
BENCHMARK(BM_AutoBattleAndApply)->Unit(benchmark::kMicrosecond);

static void BM_CatchUpWeekWithArmies(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        Game g(fixture::full_map_setup(1));
        g.new_game(Var{{"nosave", true}});
        g.running = true;
        // 500 marches of a day or so each, arriving all through the week.
        fill_armies(g, 500);
        int i = 0;
        for (auto it = g.A.begin(); it != g.A.end(); ++it, ++i)
            it.value().legs = {600.0 * (i % 100 + 1), 600.0, 600.0};
        st.ResumeTiming();
        benchmark::DoNotOptimize(g.run_offline(7 * 86400.0));
    }
}
BENCHMARK(BM_CatchUpWeekWithArmies)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
