// The place panel: the live refresh of a town with 20 built plots, rebuilding its view (as it
// stands, after an order, and shown first after another place), and rebuilding its recruit tab.
#include <cstdlib>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/place_panel.h"

using namespace zz;

namespace {

Game& world() {
    static Game g(fixture::full_map_setup());
    static bool made = [] {
        Var opts = Var::object();
        opts["nosave"] = true;
        g.new_game(opts);
        g.running = true;
        K::bind(&g);
        // Twenty plots, every one built, and a queue at work.
        auto& s = g.S[g.P().seat];
        s.slots.resize(20);
        for (std::size_t i = 0; i < s.slots.size(); ++i) {
            const std::string_view b = Defs::PLOT_BUILDINGS[i % Defs::PLOT_BUILDINGS.size()];
            s.slots[i] = Plot{std::string(b), 1 + int(i % 3)};
        }
        g._dirty(g.P().seat);
        return true;
    }();
    (void)made;
    return g;
}

struct Screen {
    GameScreen gs{world()};
    Screen() {
        gs.resize(1920, 1080);
        gs.show();
        gs.show_place(world().P().seat, "town");
        QCoreApplication::processEvents();
    }
};

// One rebuild as the event loop sees it: the build, then the events it posted (polish, layout) and
// the freeing of the old view. The repaint is left out: it costs the same however the view is made.
void settle(PlacePanel* p) {
    QCoreApplication::removePostedEvents(p->window(), QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void rebuild_once(PlacePanel* p) {
    p->rebuild();
    settle(p);
}

void BM_RefreshTwentyPlotTown(benchmark::State& st) {
    Screen s;
    PlacePanel* p = s.gs.place_panel;
    for (auto _ : st)
        p->_refresh();
    st.counters["refreshers"] = double(p->_dyn.size());
}
BENCHMARK(BM_RefreshTwentyPlotTown)->Unit(benchmark::kMicrosecond);

void BM_RebuildTownView(benchmark::State& st) {
    Screen s;
    PlacePanel* p = s.gs.place_panel;
    for (auto _ : st)
        rebuild_once(p);
    st.counters["rebuilds"] = p->rebuilds;
}
BENCHMARK(BM_RebuildTownView)->Unit(benchmark::kMillisecond);

// A click on a ration button: the order changes one row of the view, then the view is rebuilt.
void BM_RebuildTownAfterAnOrder(benchmark::State& st) {
    Screen s;
    PlacePanel* p = s.gs.place_panel;
    Game& g = world();
    const std::string seat = g.P().seat;
    int n = 0;
    for (auto _ : st) {
        g.set_policy(seat, "rations", double(1 + (++n % 2)));
        rebuild_once(p);
    }
    g.set_policy(seat, "rations", 1.0);
}
BENCHMARK(BM_RebuildTownAfterAnOrder)->Unit(benchmark::kMillisecond);

// The town's view made whole: shown after the view of another place.
void BM_ShowTownAfterAnotherPlace(benchmark::State& st) {
    Screen s;
    PlacePanel* p = s.gs.place_panel;
    const std::string seat = world().P().seat;
    std::string other;
    for (const auto& sid : world().settlement_ids)
        if (sid != seat && world().place_owner(sid) != world().me) {
            other = sid;
            break;
        }
    for (auto _ : st) {
        st.PauseTiming();
        p->show_place(other);
        settle(p);
        st.ResumeTiming();
        p->show_place(seat, "town");
        settle(p);
    }
}
BENCHMARK(BM_ShowTownAfterAnotherPlace)->Unit(benchmark::kMillisecond);

void BM_RebuildRecruitTab(benchmark::State& st) {
    Screen s;
    PlacePanel* p = s.gs.place_panel;
    p->show_place(world().P().seat, "recruit");
    for (auto _ : st)
        rebuild_once(p);
}
BENCHMARK(BM_RebuildRecruitTab)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
