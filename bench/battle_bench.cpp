// The real-time battle headless: one step of the frame loop with many figures a side once the
// lines have met, a siege step with engines and a sky full of missiles, the distance fields
// rebuilt after a breach, a whole battle of 500 men a side run to its end, and a stored siege
// watched again to its recorded end.
#include <benchmark/benchmark.h>

#include <chrono>

#include "battle/battle.h"

using namespace zz;

namespace {

// A mixed army of about n men: foot, shooters and horse.
Units army(int n, bool attacker) {
    const int foot = n * 2 / 5, shot = n / 4, horse = n / 10;
    const int rest = n - foot - shot - horse;
    if (attacker) return {{"spearman", foot}, {"archer", shot}, {"knight", horse}, {"swordsman", rest}};
    return {{"levy", foot}, {"crossbow", shot}, {"hobelar", horse}, {"man_at_arms", rest}};
}

BattleSetup field(int men, int fig_cap) {
    BattleSetup s;
    s.id = "bench";
    s.att = "player";
    s.def = "lord_morcar";
    s.aunits = army(men, true);
    s.dunits = army(men, false);
    s.field = true;
    s.fig_cap = fig_cap;
    return s;
}

// A battle of n figures a side, stepped until the lines have met.
std::unique_ptr<Battle> engaged(int figs) {
    auto b = std::make_unique<Battle>();
    b->setup(field(figs, figs), 3);
    while (b->time < 16.0)
        b->_step(Battle::STEP);
    return b;
}

// A siege at walls level 3 with towers, moat, pits and oil: 170 figures a side, six of the
// attackers' engines (two rams, two mangonels, two trebuchets).
BattleSetup siege(int men) {
    BattleSetup s;
    s.id = "bench_siege";
    s.att = "player";
    s.def = "lord_morcar";
    s.region = "york";
    const int foot = men * 11 / 20, shot = men / 4;
    s.aunits = {{"spearman", foot}, {"archer", shot}, {"man_at_arms", men - 6 - foot - shot},
                {"ram", 2},         {"mangonel", 2},  {"trebuchet", 2}};
    s.dunits = {{"spearman", men / 2}, {"crossbow", men / 4}, {"archer", men - men / 2 - men / 4}};
    s.walls = 3;
    s.pits = 2;
    s.oil = 2;
    s.castle = Zizuze::auto_layout({3, 6, 2, 2, 2, 3});
    s.groups = Zizuze::auto_troops(*s.castle, s.dunits);
    return s;
}

std::unique_ptr<Battle> besieged() {
    auto b = std::make_unique<Battle>();
    b->setup(siege(170), 5);
    while (b->time < 25.0)
        b->_step(Battle::STEP);
    return b;
}

// Keeps `n` missiles in the air: arrows from the walls at the figures, as many as landed.
void top_up(Battle& b, std::size_t n, std::uint32_t& k) {
    const int figs = static_cast<int>(b.soldiers.size());
    while (b.projectiles.size() < n) {
        const Soldier& t = b.soldiers[k++ % static_cast<std::uint32_t>(figs)];
        Missile m;
        m.k = "arrow";
        m.g0 = {t.pos.x, 560.0};
        m.h0 = 100.0;
        m.p0 = m.g0 - Vec2{0.0, m.h0};
        m.p1 = t.pos;
        m.dur = 0.4 + 0.1 * (k % 9);
        m.h = 80.0;
        m.dmg = 0.0; // lands, searches and strikes, but leaves the course of the siege alone
        m.side = 1;
        m.pierce = 0.2;
        b.projectiles.push_back(m);
    }
}

} // namespace

// One step of a siege under way: 170 figures a side, six engines, 200 missiles in flight (topped
// up inside the timing, a few additions a step).
static void BM_SiegeStep(benchmark::State& st) {
    auto b = besieged();
    std::uint32_t k = 0;
    int steps = 0;
    double missiles = 0.0;
    for (auto _ : st) {
        top_up(*b, 200, k);
        missiles += static_cast<double>(b->projectiles.size());
        b->_step(Battle::STEP);
        if (++steps == 300 || b->ended) {
            st.PauseTiming();
            b = besieged();
            steps = 0;
            st.ResumeTiming();
        }
    }
    int engines = 0, fighting = 0;
    for (const Soldier& s : b->soldiers) {
        engines += s.is_engine();
        fighting += s.in_fight();
    }
    st.counters["in_fight"] = fighting;
    st.counters["figures"] = static_cast<double>(b->soldiers.size());
    st.counters["engines"] = engines;
    st.counters["missiles"] = missiles / static_cast<double>(st.iterations());
}
BENCHMARK(BM_SiegeStep)->Unit(benchmark::kMillisecond);

// A wall piece breached: its cell turns to rubble and the castle's three distance fields and its
// enclosure are worked out anew.
static void BM_BreachRebuild(benchmark::State& st) {
    Rng rng(3);
    SiegeCastle base;
    base.setup(Zizuze::auto_layout({5, 8, 3, 3, 3, 5}), 5, rng);
    std::vector<int> walls;
    for (int i = 0; i < SiegeCastle::N; ++i)
        if (base.kind[i] == Zizuze::WALL) walls.push_back(i);
    std::size_t w = 0;
    SiegeCastle c = base;
    for (auto _ : st) {
        if (w == walls.size()) {
            st.PauseTiming();
            c = base;
            w = 0;
            st.ResumeTiming();
        }
        benchmark::DoNotOptimize(c.hit(walls[w++], 1e9));
    }
    st.counters["wall_cells"] = static_cast<double>(walls.size());
}
BENCHMARK(BM_BreachRebuild)->Unit(benchmark::kMillisecond);

static void BM_BattleStep(benchmark::State& st) {
    const int figs = static_cast<int>(st.range(0));
    auto b = engaged(figs);
    int steps = 0;
    for (auto _ : st) {
        b->_step(Battle::STEP);
        if (++steps == 150 || b->ended) {
            st.PauseTiming();
            b = engaged(figs);
            steps = 0;
            st.ResumeTiming();
        }
    }
    st.counters["figures"] = static_cast<double>(b->soldiers.size());
}
BENCHMARK(BM_BattleStep)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// A field battle of 500 men a side (the rules' 170 figures for the larger side) to its end;
// "speedup" is the battle's own duration over the time it took.
static void BM_WholeBattle500(benchmark::State& st) {
    double battle_s = 0.0, real_s = 0.0;
    for (auto _ : st) {
        Battle b;
        b.setup(field(500, Battle::MAX_FIGS), 11);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(b.run_headless());
        real_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        battle_s += b.time;
    }
    st.counters["battle_s"] = battle_s / static_cast<double>(st.iterations());
    st.counters["speedup"] = battle_s / real_s;
}
BENCHMARK(BM_WholeBattle500)->Unit(benchmark::kMillisecond);

// The same siege stored as a report the attacker won and watched again to its end; "speedup" as
// above.
static void BM_ReplaySiege(benchmark::State& st) {
    BattleSetup s = siege(170);
    ReplayPlan plan;
    plan.att_won = true;
    plan.aleft = Units{{"spearman", 50}, {"archer", 30}, {"ram", 1}};
    plan.dleft = Units{};
    s.replay = plan;
    double battle_s = 0.0, real_s = 0.0;
    for (auto _ : st) {
        Battle b;
        b.setup(s, 11);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(b.run_headless());
        real_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        battle_s += b.time;
    }
    st.counters["battle_s"] = battle_s / static_cast<double>(st.iterations());
    st.counters["speedup"] = battle_s / real_s;
}
BENCHMARK(BM_ReplaySiege)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
