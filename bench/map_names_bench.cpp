// The shires' names on the packaged map: laying them out afresh at a new zoom (as every frame of
// a zoom does), clear of what the places draw at that zoom, from the far map to the nearest.
#include "zz_paths.h"
#include <cstdlib>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "media/res.h"
#include "ui/kit.h"
#include "ui/map_layers.h"
#include "ui/map_view.h"

#include "map_world_setup.h"

using namespace zz;
using bench::map_world;

namespace {

void BM_NameLayout(benchmark::State& st) {
    Game& g = map_world();
    MapView view(g);
    MapLayers layers(g);
    // Without the marks, for the cost of the names among themselves.
    if (st.range(1))
        layers.set_marks([&](double zoom, std::vector<QRectF>& out) { view.place_marks(zoom, out); });
    const double zoom = double(st.range(0)) / 10.0;
    // The zoom moves by a hair each time, so that every layout is made anew.
    int k = 0;
    layers.name_layout(zoom);
    std::size_t named = 0;
    for (auto _ : st) {
        named = layers.name_layout(zoom * (1 + 1e-6 * (++k % 2))).size();
        benchmark::DoNotOptimize(named);
    }
    st.counters["named"] = double(named);
}
BENCHMARK(BM_NameLayout)->ArgsProduct({{8, 12, 30, 60, 120}, {1, 0}})->Unit(benchmark::kMillisecond);

// What the places draw at a zoom, alone.
void BM_PlaceMarks(benchmark::State& st) {
    Game& g = map_world();
    MapView view(g);
    std::vector<QRectF> out;
    for (auto _ : st) {
        out.clear();
        view.place_marks(double(st.range(0)) / 10.0, out);
        benchmark::DoNotOptimize(out.data());
    }
    st.counters["marks"] = double(out.size());
}
BENCHMARK(BM_PlaceMarks)->Arg(12)->Arg(60)->Unit(benchmark::kMillisecond);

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
