// The 3D screens of a settlement at 1280x720: the town screen with its folk, the title's backdrop
// (the same view in its slow turn), frame by frame; the town's rebuild after a building finishes;
// and the castle editor's rebuild after one wall square. The drawing needs GL 3.3: run under xvfb-run with
// QT_QPA_PLATFORM=xcb (skipped elsewhere).
#include "zz_paths.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <QApplication>
#include <QElapsedTimer>

#include "battle/castle_grid.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "media/res.h"
#include "three/gl/renderer.h"
#include "three/ground_bake.h"
#include "three/mats.h"
#include "ui/castle_view.h"
#include "ui/kit.h"
#include "ui/town_view.h"

using namespace zz;

namespace {

// A new game on the small map, the player at Bodmin.
Game& world() {
    static Game g{fixture::small_map_setup()};
    static const bool made = [] {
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

void frames(benchmark::State& st, bool cinematic) {
    const int detail = int(st.range(0));
    auto r = gl::Renderer::offscreen();
    if (!r->ok()) {
        st.SkipWithError("no GL 3.3 (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        return;
    }
    Game& g = world();
    g.settings["detail"] = detail;
    Mats::set_detail(detail); // the scene is built for the detail it is drawn at
    TownView v(g, nullptr, cinematic);
    v.resize(1280, 720);
    v.open(g.P().seat);
    for (int i = 0; i < 240; ++i) // the folk walk out to their work first
        v.step(1.0 / 60);
    gl::View view;
    view.world = &v.world();
    view.size = QSize(1280, 720);
    view.ease_by_detail(detail);
    // The first frame uploads every mesh and builds the programs, and the next draws the still
    // casters' shadows to keep: both before the timing, which a run of one slow frame would
    // otherwise be all of.
    double first_ms[2] = {0, 0};
    for (double& ms : first_ms) {
        v.step(1.0 / 60);
        view.cam = v.camera();
        QElapsedTimer t;
        t.start();
        r->render(view);
        r->finish();
        ms = double(t.nsecsElapsed()) / 1e6;
    }
    // The CPU time of every thread (llvmpipe draws on as many as there are cores): what the
    // frame costs on a machine busy with other work, where the wall time mostly measures the load.
    auto process_ms = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    const double cpu0 = process_ms();
    for (auto _ : st) {
        v.step(1.0 / 60);
        view.cam = v.camera();
        r->render(view);
        r->finish();
    }
    const double cpu_ms =
        (process_ms() - cpu0) / double(std::max<benchmark::IterationCount>(st.iterations(), 1));
    // ZZ_FRAME_SHOTS names a folder for the last picture, to look at what was timed.
    if (const char* dir = std::getenv("ZZ_FRAME_SHOTS"))
        r->read(view).save(QString("%1/%2_%3.png").arg(dir, cinematic ? "title" : "town").arg(detail));
    st.counters["cpu_ms"] = cpu_ms;
    st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
    st.counters["draws"] = view.draw_calls;
    st.counters["shadow_draws"] = view.shadow_draws;
    st.counters["folk"] = double(v.folk.size());
    st.counters["first_ms"] = first_ms[0];
    st.counters["second_ms"] = first_ms[1];
}

} // namespace

static void BM_TownScreenFrame(benchmark::State& st) {
    frames(st, false);
}
BENCHMARK(BM_TownScreenFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_TitleBackdropFrame(benchmark::State& st) {
    frames(st, true);
}
BENCHMARK(BM_TitleBackdropFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A building of the town put up or taken down, then the frame that rebuilds the town and paints
// its ground again, at a detail: the stall a player sees when a building finishes.
static void BM_TownAfterABuildingFinished(benchmark::State& st) {
    Game& g = world();
    g.settings["detail"] = int(st.range(0));
    Mats::set_detail(int(st.range(0)));
    TownView v(g);
    v.resize(1280, 720);
    v.open(g.P().seat);
    v.step(0.016);
    Settlement& s = g.S.at(g.P().seat);
    const auto plot =
        std::find_if(s.slots.begin(), s.slots.end(), [](const Plot& p) { return !p.b.empty(); });
    if (plot == s.slots.end()) {
        st.SkipWithError("no building in the town");
        return;
    }
    const std::string kind = plot->b;
    double painted = 0;
    for (auto _ : st) {
        st.PauseTiming();
        plot->b = plot->b.empty() ? kind : "";
        st.ResumeTiming();
        v.step(1.6); // the view looks for changes every 1.5 s
        painted += double(GroundBake::last_painted());
    }
    st.counters["painted_texels"] = painted / double(std::max<benchmark::IterationCount>(st.iterations(), 1));
    plot->b = kind;
}
BENCHMARK(BM_TownAfterABuildingFinished)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One wall square drawn or rubbed out, then the frame that rebuilds the castle and its ground.
static void BM_CastleRebuildAfterOneWall(benchmark::State& st) {
    Game& g = world();
    CastleView v(g);
    v.resize(1280, 720);
    v.open(g.P().seat);
    v.step(0.016);
    const int cell = Zizuze::idx(10, 18);
    bool wall = false;
    for (auto _ : st) {
        st.PauseTiming();
        wall = !wall;
        v.set_tool(wall ? "wall" : "erase");
        v._apply(cell, true);
        st.ResumeTiming();
        v.step(0.016);
    }
    st.counters["rebuilds"] = v.rebuilds;
}
BENCHMARK(BM_CastleRebuildAfterOneWall)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Res::set_root(ZZ_SOURCE_DIR); // the packaged shaders and art of the source tree
    K::apply_theme();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
