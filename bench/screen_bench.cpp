// The game screen: building it for a new game, filling the top bar, and drawing every icon.
#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "art/icons.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/kit.h"

using namespace zz;

namespace {

Game& world() {
    static Game g(fixture::full_map_setup());
    // The initialiser of this static runs once, on the first call, so the benchmarks that call
    // world() share the game it starts.
    static bool made = [] {
        Var opts = Var::object();
        opts["nosave"] = true;
        g.new_game(opts);
        g.running = true;
        K::bind(&g);
        return true;
    }();
    (void)made;
    return g;
}

// Construction, resize and destruction all fall within the timing, as gs lives for one pass.
void BM_BuildGameScreen(benchmark::State& st) {
    Game& g = world();
    for (auto _ : st) {
        GameScreen gs(g);
        gs.resize(1920, 1080);
        benchmark::DoNotOptimize(gs.top);
    }
}
BENCHMARK(BM_BuildGameScreen)->Unit(benchmark::kMillisecond);

void BM_TopBarRefresh(benchmark::State& st) {
    Game& g = world();
    GameScreen gs(g);
    gs.resize(1920, 1080);
    for (auto _ : st)
        gs._refresh();
    st.counters["refreshes"] = gs.refreshes;
}
BENCHMARK(BM_TopBarRefresh)->Unit(benchmark::kMicrosecond);

// A window opened and drawn over the map while the lords' settlements change, as a running world
// tells of many times a second once their realms have grown.
void BM_OpenWindowWhileSettlementsChange(benchmark::State& st) {
    Game& g = world();
    GameScreen gs(g);
    gs.resize(1920, 1080);
    gs.show();
    // Handles the events queued by the show before the timing starts.
    QCoreApplication::processEvents();
    // Carried over between passes: with 10 settlements the first pass announces 0 to 3, the second
    // 4 to 7, the third 8, 9, 0 and 1.
    std::size_t i = 0;
    for (auto _ : st) {
        for (int k = 0; k < 4; ++k)
            g.region_changed.emit(g.settlement_ids[i++ % g.settlement_ids.size()]);
        Dlg::settings(&gs);
        benchmark::DoNotOptimize(gs.grab());
        gs.close_all_modals();
        // The loop doesn't return to an event loop, so objects handed to deleteLater could pile up
        // from pass to pass; this deletes them, inside the timing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_OpenWindowWhileSettlementsChange)->Unit(benchmark::kMillisecond);

void BM_DrawIconSet(benchmark::State& st) {
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    // One pass draws the whole set, so divide the time by the icons counter for the cost of one.
    for (auto _ : st) {
        QPainter p(&img);
        for (auto name : Icons::names())
            Icons::draw(p, name, QRectF(0, 0, 48, 48));
    }
    st.counters["icons"] = double(Icons::names().size());
}
BENCHMARK(BM_DrawIconSet)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The 0 keeps a platform already set in the environment. This must come before QApplication,
    // whose constructor picks the platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
