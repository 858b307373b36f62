// The 3D kit: drawing the countryside scene (500 trees, dressing, fields, smoke and fire) at
// 1280x720 by detail level, painting a town's ground map and dressing a town. The drawing needs
// GL 3.3: run under xvfb-run with QT_QPA_PLATFORM=xcb (it is skipped elsewhere).
#include "zz_paths.h"
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "media/res.h"
#include "three/gl/renderer.h"
#include "three/stage.h"
#include "three/stage_demo.h"

using namespace zz;

static void BM_StageFrame(benchmark::State& st) {
    const int detail = int(st.range(0)), trees = int(st.range(1));
    auto r = gl::Renderer::offscreen();
    if (!r->ok()) {
        st.SkipWithError("no GL 3.3 (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        return;
    }
    StageDemo d;
    if (detail >= 0)
        d.build(detail, false, trees);
    else
        Stage::environment(d.world); // the sky and the passes alone
    gl::View v;
    v.world = &d.world;
    v.cam = d.cam;
    v.size = QSize(1280, 720);
    v.ease_by_detail(std::max(detail, 0));
    // Parts switched off, to see what each costs: 1 no shadows, 2 no multisampling.
    if (st.range(2) == 1) v.shadow_splits = 0;
    if (st.range(2) == 2) v.msaa = 0;
    r->render(v); // uploads
    r->finish();
    for (auto _ : st) {
        d.world.advance(1.0 / 60);
        r->render(v);
        r->finish();
    }
    st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
    st.counters["draws"] = v.draw_calls;
    st.counters["shadow_draws"] = v.shadow_draws;
    double inst = 0, tris = 0;
    d.world.root.walk([&](gl::Node& n, const QMatrix4x4&) {
        if (n.multi) {
            inst += double(n.multi->instances.size());
            tris += double(n.multi->instances.size()) * n.multi->mesh->triangle_count();
        } else if (n.mesh) {
            tris += n.mesh->triangle_count();
        }
    });
    st.counters["instances"] = inst;
    st.counters["triangles"] = tris;
}
BENCHMARK(BM_StageFrame)
    ->Args({0, 500, 0})
    ->Args({1, 500, 0})
    ->Args({2, 500, 0})
    ->Args({2, 500, 1})
    ->Args({2, 500, 2})
    ->Args({0, 0, 0})
    ->Args({-1, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_TownGroundMap(benchmark::State& st) {
    const Ground::TownModel t = StageDemo::sample_town();
    const Ground::Layout lay{-18, 38, {-28, 28}};
    const Ground::Plan plan = Ground::outskirts_plan(t.bounds, t.gate_pos, 12, 3);
    const std::vector<std::array<double, 4>> roads = {{0, 50, 0, 150}, {-100, 90, 100, 90}};
    for (auto _ : st) {
        GroundMap m = Ground::town_map(t, {3, 3, 2, 1}, lay);
        Ground::paint_outskirts(m, plan);
        Ground::clear_roads(m, roads, 3.2);
        benchmark::DoNotOptimize(m.texture());
    }
}
BENCHMARK(BM_TownGroundMap)->Unit(benchmark::kMillisecond);

static void BM_TownDressing(benchmark::State& st) {
    const Ground::TownModel t = StageDemo::sample_town();
    GroundMap m = Ground::town_map(t, {3, 3, 2, 1}, {-18, 38, {-28, 28}});
    GroundDressOpts o;
    o.gmap = &m;
    o.seed = 5;
    size_t items = 0;
    for (auto _ : st) {
        const auto got = Ground::dress_items(m.rect, o, 2);
        items = 0;
        for (const auto& [k, v] : got)
            items += v.size();
        benchmark::DoNotOptimize(items);
    }
    st.counters["items"] = double(items);
}
BENCHMARK(BM_TownDressing)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    Res::set_root(ZZ_SOURCE_DIR); // the packaged shaders of the source tree
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
