// The human's dealings with the computer lords on the full single-player map, each through the
// table of orders as the interface gives it: the lord weighs the deal and answers.
#include <benchmark/benchmark.h>

#include "core/clock.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/orders.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"

using namespace zz;

namespace {

FixedClock bench_clock;

// A new full world with a rich player, the lords seen from the player's seat.
Game& world() {
    static Game g([] {
        GameSetup s = fixture::full_map_setup(3);
        s.clock = &bench_clock;
        return s;
    }());
    static const bool made = [] {
        g.new_game(Var{{"nosave", true}});
        g.clock = 5000.0;
        g.P().age = 5000.0;
        Purse::of(g.F.at("player").res).set("gold", 1e6);
        return true;
    }();
    (void)made;
    return g;
}

// The first living lord of a nature.
std::string lord_of(Game& g, std::string_view pers) {
    for (const auto id : Defs::LORD_IDS) {
        const auto& f = g.F.at(std::string(id));
        if (f.alive && f.pers == pers) return std::string(id);
    }
    return std::string(Defs::LORD_IDS.front());
}

void run_deal(benchmark::State& st, std::string_view name, const Var& args) {
    Game& g = world();
    for (auto _ : st) {
        OrderRun r = run_order(g, name, args);
        benchmark::DoNotOptimize(r.ret);
    }
}

} // namespace

static void BM_Gift(benchmark::State& st) {
    run_deal(st, "gift", Var::array({lord_of(world(), "merchant"), 1}));
}
BENCHMARK(BM_Gift)->Unit(benchmark::kMicrosecond);

static void BM_ProposeTrade(benchmark::State& st) {
    run_deal(
        st, "propose_trade",
        Var::array({lord_of(world(), "honourable"), Var{{"gold", 1}}, Var{{"food", 400}, {"iron", 50}}}));
}
BENCHMARK(BM_ProposeTrade)->Unit(benchmark::kMicrosecond);

static void BM_TradeEval(benchmark::State& st) {
    Game& g = world();
    const std::string fid = lord_of(g, "merchant");
    const Var give{{"gold", 100}, {"wood", 30}}, get{{"food", 50}};
    for (auto _ : st)
        benchmark::DoNotOptimize(g.ai->trade_eval(fid, give, get));
}
BENCHMARK(BM_TradeEval)->Unit(benchmark::kMicrosecond);

static void BM_ProposeTruce(benchmark::State& st) {
    run_deal(st, "propose_truce", Var::array({lord_of(world(), "aggressive")}));
}
BENCHMARK(BM_ProposeTruce)->Unit(benchmark::kMicrosecond);

static void BM_ProposeAlliance(benchmark::State& st) {
    run_deal(st, "propose_alliance", Var::array({lord_of(world(), "aggressive")}));
}
BENCHMARK(BM_ProposeAlliance)->Unit(benchmark::kMicrosecond);

static void BM_DemandTribute(benchmark::State& st) {
    run_deal(st, "demand_tribute", Var::array({lord_of(world(), "defensive")}));
}
BENCHMARK(BM_DemandTribute)->Unit(benchmark::kMicrosecond);

static void BM_DemandVassal(benchmark::State& st) {
    run_deal(st, "demand_vassal", Var::array({lord_of(world(), "pious")}));
}
BENCHMARK(BM_DemandVassal)->Unit(benchmark::kMicrosecond);

static void BM_Annex(benchmark::State& st) {
    run_deal(st, "annex", Var::array({lord_of(world(), "pious")}));
}
BENCHMARK(BM_Annex)->Unit(benchmark::kMicrosecond);

// War on an ally, an oath broken before every house, and the alliance sworn again for the next.
static void BM_DeclareWarOnAnAlly(benchmark::State& st) {
    Game& g = world();
    const std::string fid = lord_of(g, "cunning");
    const Var args = Var::array({fid});
    for (auto _ : st) {
        g.set_rel("player", fid, "alliance");
        OrderRun r = run_order(g, "declare_war", args);
        benchmark::DoNotOptimize(r.ret);
    }
    g.set_rel("player", fid, "peace");
}
BENCHMARK(BM_DeclareWarOnAnAlly)->Unit(benchmark::kMicrosecond);

// A free town: every check down to the armies marching on it.
static void BM_BuyAllegiance(benchmark::State& st) {
    Game& g = world();
    std::string sid;
    for (const auto& id : g.settlement_ids)
        if (g.S.at(id).owner == "free") {
            sid = id;
            break;
        }
    run_deal(st, "buy_allegiance", Var::array({sid}));
}
BENCHMARK(BM_BuyAllegiance)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
