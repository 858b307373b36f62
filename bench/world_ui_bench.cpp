// The other players of a full online world of 2,000 lords: the players list's order (every other
// lord's relation and house), and the players tab built as the diplomacy window draws it.
#include <cstdlib>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "fixtures/online_world.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/widgets.h"
#include "ui/world_ui.h"

using namespace zz;

namespace {

constexpr int LORDS = 2000;

Game& world() {
    static Game g(fixture::full_map_setup());
    static bool made = [] {
        fixture::fill_online_world(g, LORDS);
        g._reset_perspective(g.humans.back());
        // A few allies and wars, so that the order has relations to sort by.
        for (std::size_t i = 1; i < g.humans.size() && i < 40; ++i) {
            const std::string& h = g.humans[g.humans.size() - 1 - i];
            g.set_rel(g.me, h, i % 3 == 0 ? "alliance" : i % 3 == 1 ? "war" : "notice");
        }
        g.running = true;
        K::bind(&g);
        return true;
    }();
    (void)made;
    return g;
}

void BM_PlayersOrder(benchmark::State& st) {
    const Game& g = world();
    std::size_t n = 0;
    for (auto _ : st) {
        const auto order = WorldUI::_players_order(g);
        n = order.size();
        benchmark::DoNotOptimize(order.data());
    }
    st.counters["others"] = double(n);
}
BENCHMARK(BM_PlayersOrder)->Unit(benchmark::kMillisecond);

void BM_PlayersTab(benchmark::State& st) {
    GameScreen gs{world()};
    gs.resize(1920, 1080);
    for (auto _ : st) {
        Box* main = K::vbox(0);
        WorldUI::players_tab(&gs, main);
        delete main;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_PlayersTab)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
