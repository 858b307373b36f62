// What battles leave: the castle's three distance fields on a full castle, the healing tick over
// 2,000 settlements, and applying a battle with its outcome (capture, wounded, honour, report).
#include <benchmark/benchmark.h>

#include "battle/battle_record.h"
#include "battle/siege_castle.h"
#include "core/rng.h"
#include "fixtures/fixture_map.h"

using namespace zz;

static void BM_SiegeRecompute(benchmark::State& st) {
    Rng rng(1);
    SiegeCastle c;
    CastleLayout l = Zizuze::auto_layout({5, 5, 3, 3, 3, 3});
    c.setup(l, 5, rng);
    for (auto _ : st) {
        c.recompute();
        benchmark::DoNotOptimize(c.d_ram[0]);
    }
}
BENCHMARK(BM_SiegeRecompute)->Unit(benchmark::kMicrosecond);

// 2,000 settlements of the player, each with 40 wounded of three kinds, healed one second at a time.
static void BM_HealTick2000(benchmark::State& st) {
    Game g(fixture::small_map_setup(1));
    g.new_game(Var{{"nosave", true}});
    const Settlement proto = g.S.at("cornwall");
    std::vector<std::string> ids;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = "bench" + std::to_string(i);
        g.S.insert_or_assign(id, proto);
        ids.push_back(id);
    }
    g._invalidate();
    const Units hurt{{"spearman", 20}, {"archer", 10}, {"knight", 10}};
    for (auto _ : st) {
        st.PauseTiming();
        for (const auto& id : ids)
            if (g.S.at(id).wounded.total() < 5) g._add_wounded(id, hurt);
        st.ResumeTiming();
        for (const auto& id : ids)
            g._heal_tick(id, 1.0);
    }
}
BENCHMARK(BM_HealTick2000)->Unit(benchmark::kMicrosecond);

// The player storms a walled free town: change of owner, plunder gold, wall damage, wounded laid,
// honour, letters and the report.
static void BM_ApplyBattleCapture(benchmark::State& st) {
    Game g(fixture::small_map_setup(1));
    g.new_game(Var{{"nosave", true}});
    Settlement& d = g.S.at("devon");
    d.walls = 3;
    d.towers = 2;
    d.gar = Units{{"levy", 30}, {"archer", 20}};
    const Settlement before = d;
    BattleRecord b;
    b.id = "a1";
    b.region = "devon";
    b.att = "player";
    b.def = "free";
    b.aunits = Units{{"spearman", 120}, {"archer", 40}, {"ram", 2}};
    b.dunits = before.gar;
    b.from = "cornwall";
    BattleResult r;
    r.att_won = true;
    r.aleft = Units{{"spearman", 90}, {"archer", 35}, {"ram", 2}};
    for (auto _ : st) {
        st.PauseTiming();
        const std::string owner = g.S.at("devon").owner;
        g.S.at("devon") = before;
        g._move_owned("devon", owner, "free");
        g.P().reports.clear();
        st.ResumeTiming();
        benchmark::DoNotOptimize(g.apply_battle(b, r, false));
    }
}
BENCHMARK(BM_ApplyBattleCapture)->Unit(benchmark::kMicrosecond);

// A failed raid on the player's castle: the defenders hold, the raiders go home.
static void BM_ApplyBattleHeld(benchmark::State& st) {
    Game g(fixture::small_map_setup(1));
    g.new_game(Var{{"nosave", true}});
    g.set_rel("player", "severn", "war");
    const Units gar = g.S.at("cornwall").gar;
    BattleRecord b;
    b.id = "a1";
    b.region = "cornwall";
    b.att = "severn";
    b.def = "player";
    b.aunits = Units{{"spearman", 60}};
    b.dunits = gar;
    b.from = "glamorgan";
    BattleResult r;
    r.att_won = false;
    r.aleft = Units{{"spearman", 20}};
    r.dleft = gar;
    for (auto _ : st) {
        st.PauseTiming();
        g.A.clear();
        g.S.at("cornwall").gar = gar;
        g.S.at("cornwall").clear_healing();
        g.P().reports.clear();
        st.ResumeTiming();
        benchmark::DoNotOptimize(g.apply_battle(b, r, false));
    }
}
BENCHMARK(BM_ApplyBattleHeld)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
