// Figures: building every unit kind's mesh of one tier from nothing, and drawing 2,000 figure
// instances in 20 batches at 1280x720 with every instance rewritten each frame (as the battle
// does). The drawing needs GL 3.3: run under xvfb-run with QT_QPA_PLATFORM=xcb (skipped elsewhere).
#include "zz_paths.h"
#include <benchmark/benchmark.h>

#include <cmath>

#include <QGuiApplication>

#include "core/defs.h"
#include "media/res.h"
#include "three/figures.h"
#include "three/gl/renderer.h"
#include "three/stage.h"

using namespace zz;

// The second argument 1 or 2: the coarse figures seen from afar.
static void BM_UnitMeshesOfOneTier(benchmark::State& st) {
    const int tier = int(st.range(0));
    const int coarse = int(st.range(1));
    double tris = 0;
    for (auto _ : st) {
        Figures::_cache().clear();
        Figures::_tier_keys().clear();
        tris = 0;
        for (std::string_view u : Defs::UNIT_ORDER)
            tris += Figures::unit_mesh(std::string(u), tier, coarse)->triangle_count();
    }
    st.counters["triangles"] = tris;
    st.counters["kinds"] = double(Defs::UNIT_ORDER.size());
}
BENCHMARK(BM_UnitMeshesOfOneTier)
    ->Args({1, 0})
    ->Args({7, 0})
    ->Args({15, 0})
    ->Args({1, 1})
    ->Args({15, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

static void BM_FigureBatchesFrame(benchmark::State& st) {
    const int batches = 20, per = int(st.range(0)) / batches;
    const bool shadows = st.range(1) != 0;
    // 2: the figures drawn with the plain material, to see what the figure shader itself costs.
    const bool plain = st.range(2) != 0;
    auto r = gl::Renderer::offscreen();
    if (!r->ok()) {
        st.SkipWithError("no GL 3.3 (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        return;
    }
    gl::World w;
    Stage::environment(w);
    Stage::ground(w, 300);
    // Twenty batches of ten kinds in two houses' colours, as two armies face each other.
    const char* kinds[10] = {"spearman", "archer", "man_at_arms", "crossbow",  "pikeman",
                             "billman",  "knight", "longbow",     "swordsman", "levy"};
    std::vector<gl::MultiPtr> mms;
    for (int b = 0; b < batches; ++b) {
        const std::string u = kinds[b % 10];
        auto* n = w.root.add("batch");
        n->multi = Figures::make_mm(Figures::unit_mesh(u, 1 + (b % 3) * 7), per);
        if (!plain)
            n->mat =
                Figures::unit_material(u, b < 10 ? QColor("#a3201c") : QColor("#1f4e9c"), QColor("#e8c23a"));
        mms.push_back(n->multi);
    }
    gl::View v;
    v.world = &w;
    v.size = QSize(1280, 720);
    v.ease_by_detail(2);
    if (!shadows) v.shadow_splits = 0;
    v.cam.look_at({0, 28, 46}, {0, 0, 0});
    double t = 0;
    auto write = [&]() {
        for (int b = 0; b < batches; ++b) {
            auto& in = mms[size_t(b)]->instances;
            const float side = b < 10 ? -1.0f : 1.0f;
            for (int i = 0; i < per; ++i) {
                const float x = -24.0f + 48.0f * float((b % 10) * per + i) / float(10 * per);
                QMatrix4x4 m;
                m.translate(x, 0, side * (6.0f + float(i % 5) * 1.2f) + std::sin(float(t) + x) * 0.3f);
                m.rotate(side > 0 ? 180.0f : 0.0f, 0, 1, 0);
                in[size_t(i)].xf = gl::Xf34::from(m);
                const float ph = float(std::fmod(t * 0.8 + 0.013 * i, 1.0));
                in[size_t(i)].custom = {ph, i % 3 == 0 ? ph : -1.0f, i % 17 == 0 ? 1.0f : 0.0f, 0.0f};
            }
            mms[size_t(b)]->touch();
        }
    };
    write();
    r->render(v);
    r->finish();
    for (auto _ : st) {
        t += 1.0 / 60;
        w.time = t;
        write();
        r->render(v);
        r->finish();
    }
    st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
    st.counters["draws"] = v.draw_calls;
    double tris = 0;
    for (const auto& mm : mms)
        tris += double(mm->instances.size()) * mm->mesh->triangle_count();
    st.counters["triangles"] = tris;
}
BENCHMARK(BM_FigureBatchesFrame)
    ->Args({2000, 1, 0})
    ->Args({2000, 0, 0})
    ->Args({2000, 0, 1})
    ->Args({200, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    Res::set_root(ZZ_SOURCE_DIR); // the packaged shaders of the source tree
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
