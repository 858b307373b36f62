// The settlement model: building a full 25-plot city, the mesh of a full castle grid (the
// battle rebuilds it on every breach) and drawing the city at 1280x720. The drawing needs GL 3.3:
// run under xvfb-run with QT_QPA_PLATFORM=xcb (it is skipped elsewhere).
#include "zz_paths.h"
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "battle/siege_castle.h"
#include "core/rng.h"
#include "media/res.h"
#include "three/gl/renderer.h"
#include "three/town.h"
#include "three/town_demo.h"

using namespace zz;

static void BM_BuildCity(benchmark::State& st) {
    TownState s = TownDemo::sample_city();
    // The argument is in percent: 0 leaves dmg at 0 and rep false, while 70 gives dmg 0.7 and so
    // sets rep.
    s.dmg = st.range(0) / 100.0;
    s.rep = s.dmg > 0;
    std::size_t tris = 0;
    for (auto _ : st) {
        TownModel m = TownBuilder::build(s, "york", "town");
        tris = std::size_t(m.buildings()->triangle_count());
        benchmark::DoNotOptimize(m.root.get());
    }
    st.counters["triangles"] = double(tris);
}
BENCHMARK(BM_BuildCity)->Arg(0)->Arg(70)->Unit(benchmark::kMillisecond);

static void BM_CastleMesh(benchmark::State& st) {
    CastleLevels lv;
    lv.walls = int(st.range(0));
    lv.towers = 8;
    lv.moat = 3;
    lv.pits = 3;
    lv.oil = 3;
    lv.keep = 5;
    SiegeCastle cas;
    // The seed is fixed and the damage is applied before the loop, so each pass meshes the same
    // damaged castle; only the wall level, 1 or 5, differs between the two runs.
    Rng rng(5);
    cas.setup(Zizuze::auto_layout(lv), lv.walls, rng, false);
    cas.apply_damage(0.5, 77, false);
    std::size_t tris = 0;
    for (auto _ : st) {
        // New in each pass: castle_mesh writes its geometry here and commit makes the mesh from
        // it, both within the timing.
        Geo g;
        TownBuilder::castle_mesh(g, cas, false, false);
        const gl::MeshPtr m = TownBuilder::commit(g, Qt::red, Qt::yellow);
        tris = std::size_t(m->triangle_count());
        benchmark::DoNotOptimize(m.get());
    }
    st.counters["triangles"] = double(tris);
}
BENCHMARK(BM_CastleMesh)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

static void BM_CityFrame(benchmark::State& st) {
    const int detail = int(st.range(0));
    auto r = gl::Renderer::offscreen();
    // SkipWithError only marks the run as failed; the return is what keeps the code below from
    // drawing with this renderer.
    if (!r->ok()) {
        st.SkipWithError("no GL 3.3 (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        return;
    }
    TownDemo d;
    d.build(TownDemo::sample_city(), "york", false, detail);
    gl::View v;
    v.world = &d.world;
    v.cam = d.cam;
    v.size = QSize(1280, 720);
    v.ease_by_detail(detail);
    // One frame before the loop keeps the first frame's setup out of the timing.
    r->render(v);
    r->finish();
    for (auto _ : st) {
        // A fixed step, however long the frame really took: 60 passes move the world on by one
        // second, so slow and fast machines step through the same moments.
        d.world.advance(1.0 / 60);
        r->render(v);
        r->finish();
    }
    // With UseRealTime the rate is per second of wall time: 90 frames in 1.5 s show as 60.
    st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
    st.counters["draws"] = v.draw_calls;
}
BENCHMARK(BM_CityFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    Res::set_root(ZZ_SOURCE_DIR); // the packaged shaders of the source tree
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
