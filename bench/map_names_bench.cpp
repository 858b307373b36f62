// The map's names on the packaged map: laying them out afresh at a new zoom (as every frame of a
// zoom does), from the far map to the nearest.
#include "zz_paths.h"
#include <cstdlib>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "media/res.h"
#include "ui/kit.h"
#include "ui/map_layers.h"
#include "ui/map_view.h"
#include "ui/map_world.h"

#include "map_world_setup.h"

using namespace zz;
using bench::map_world;

namespace {

// Every name the map draws at a zoom, laid out in one pass over the whole map (the places'
// icons and names, the seas and the shires), as every frame of a zoom makes it.
void BM_NamePlan(benchmark::State& st) {
    Game& g = map_world();
    MapView view(g);
    view.resize(1920, 1080);
    const double zoom = double(st.range(0)) / 10.0;
    view.center_on(MapWorld::place_pos(g, "london"), zoom);
    // The zoom moves by a hair each time, so that every layout is made anew.
    int k = 0;
    view.name_plan(zoom);
    std::size_t named = 0;
    for (auto _ : st) {
        named = view.name_plan(zoom * (1 + 1e-6 * (++k % 2))).places.size();
        benchmark::DoNotOptimize(named);
    }
    st.counters["named"] = double(named);
}
BENCHMARK(BM_NamePlan)->Arg(8)->Arg(12)->Arg(30)->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond);

// The shires' names alone, for the cost of the names among themselves.
void BM_NameLayout(benchmark::State& st) {
    Game& g = map_world();
    MapLayers layers(g);
    const double zoom = double(st.range(0)) / 10.0;
    int k = 0;
    layers.name_layout(zoom);
    std::size_t named = 0;
    for (auto _ : st) {
        named = layers.name_layout(zoom * (1 + 1e-6 * (++k % 2))).size();
        benchmark::DoNotOptimize(named);
    }
    st.counters["named"] = double(named);
}
BENCHMARK(BM_NameLayout)->Arg(8)->Arg(12)->Arg(30)->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (Res::root().empty()) Res::set_root(ZZ_SOURCE_DIR);
    K::apply_theme();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
