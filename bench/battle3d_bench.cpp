// The battle scene in 3D: a siege of about 170 figures a side with six engines, its castle and its
// effects, drawn at 1280x720 by detail (frames a second and draw calls), the frame's own work
// (the fight at speed 4 and the writing of every pool) without drawing, and the whole screen's
// frame as the player gets it (the field battle or the siege, the display over the picture). The drawing
// needs GL 3.3: run under xvfb-run with QT_QPA_PLATFORM=xcb (it is skipped elsewhere).
#include "zz_paths.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include <QApplication>
#include <QElapsedTimer>

#include "media/res.h"
#include "three/mats.h"
#include "ui/battle_screen.h"

using namespace zz;

namespace {

// The sample siege grown to 170 figures a side, with two of each engine.
std::unique_ptr<BattleScreen> siege_scene(int detail) {
    Mats::set_detail(detail); // the scene is built for the detail it is drawn at
    BattleSetup s = BattleScreen::sample(true);
    s.aunits = {{"spearman", 200}, {"archer", 150}, {"swordsman", 150},
                {"ram", 2},        {"mangonel", 2}, {"trebuchet", 2}};
    s.dunits = {{"crossbow", 150}, {"levy", 200}, {"man_at_arms", 150}};
    s.groups = Zizuze::auto_troops(*s.castle, s.dunits);
    auto v = std::make_unique<BattleScreen>();
    v->resize(1280, 720);
    v->set_view_size(QSize(1280, 720));
    v->start(Var{{"id", "bench_siege"}}, s, 7);
    v->set_detail(detail);
    // Into the thick of it: arrows, engines at work, the first wounds.
    for (int i = 0; i < 30 * 20; ++i)
        v->step_frame(1.0 / 30);
    return v;
}

// The sample field battle, into the thick of it as the siege.
std::unique_ptr<BattleScreen> field_scene(int detail) {
    Mats::set_detail(detail);
    auto v = std::make_unique<BattleScreen>();
    v->resize(1280, 720);
    v->set_view_size(QSize(1280, 720));
    v->start(Var{{"id", "bench_field"}}, BattleScreen::sample(false), 7);
    v->set_detail(detail);
    for (int i = 0; i < 30 * 20; ++i)
        v->step_frame(1.0 / 30);
    return v;
}

double thread_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

int figures(const Battle& b, int side) {
    int n = 0;
    for (const Soldier& s : b.soldiers)
        n += s.side == side;
    return n;
}

} // namespace

// Parts switched off, to see what each costs: 1 figures cast no shadows, 2 no figures, 3 no
// shadows at all, 4 no multisampling.
void strip(BattleScreen& v, int what) {
    if (what == 3) v.view().shadow_splits = 0;
    if (what == 4) v.view().msaa = 0;
    if (what == 1 || what == 2)
        v.world().root.walk([&](gl::Node& n, const QMatrix4x4&) {
            if (n.name.starts_with("figures ") || n.name == "banners") {
                n.cast_shadow = false;
                if (what == 2) n.visible = false;
            }
        });
}

static void BM_Siege3DFrame(benchmark::State& st) {
    auto v = siege_scene(int(st.range(0)));
    QElapsedTimer first;
    first.start();
    if (v->render_image().isNull()) {
        st.SkipWithError("no GL 3.3 (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        return;
    }
    // The first picture: the context, the programs, every mesh uploaded.
    const double first_ms = double(first.nsecsElapsed()) / 1e6;
    strip(*v, int(st.range(1))); // after the first picture, which sets the view's detail
    // The CPU time of every thread (llvmpipe draws on as many as there are cores): what the
    // frame costs on a machine busy with other work.
    auto process_ms = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    double draw_ms = 0, all_ms = 0, worst_ms = 0;
    for (auto _ : st) {
        const double t0 = process_ms();
        v->step_frame(1.0 / 30);
        v->render_image();
        draw_ms += v->last_draw_ms();
        worst_ms = std::max(worst_ms, v->last_draw_ms());
        all_ms += process_ms() - t0;
        if (v->model()->ended) {
            st.PauseTiming();
            v = siege_scene(int(st.range(0)));
            v->render_image();
            strip(*v, int(st.range(1)));
            st.ResumeTiming();
        }
    }
    // ZZ_FRAME_SHOTS names a folder for the last picture, to look at what was timed.
    if (const char* dir = std::getenv("ZZ_FRAME_SHOTS"))
        v->render_image().save(QString("%1/siege_%2_%3.png").arg(dir).arg(st.range(0)).arg(st.range(1)));
    const Battle& b = *v->model();
    st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
    st.counters["draw_ms"] = draw_ms / double(st.iterations());
    st.counters["cpu_ms"] = all_ms / double(st.iterations());
    st.counters["first_ms"] = first_ms;
    st.counters["worst_ms"] = worst_ms; // the slowest picture after the first: a stall in play
    st.counters["draws"] = v->draw_calls();
    st.counters["att_figs"] = figures(b, 0);
    st.counters["def_figs"] = figures(b, 1);
    st.counters["missiles"] = double(b.projectiles.size());
    // The figures' triangles of the last picture, near and far, and how many of the figures drawn
    // were drawn at each level of detail.
    double tris = 0, lvl_n[3] = {0, 0, 0}, lvl_tris[3] = {0, 0, 0};
    for (const auto& g : v->groups()) {
        const gl::MultiPtr pools[3] = {g.mm, g.mid_mm, g.far_mm};
        for (size_t l = 0; l < 3; ++l)
            if (const gl::MultiPtr& mm = pools[l]) {
                const double n = double(mm->instances.size()), t = n * mm->mesh->triangle_count();
                tris += t;
                lvl_n[l] += n;
                lvl_tris[l] += t;
            }
    }
    st.counters["fig_tris"] = tris;
    // Every triangle of the world that is shown, figures and all (culling aside).
    double all_tris = 0;
    v->world().root.walk([&](gl::Node& n, const QMatrix4x4&) {
        if (!n.visible) return;
        if (n.mesh) all_tris += n.mesh->triangle_count();
        if (n.multi && n.multi->mesh) all_tris += double(n.multi->drawn()) * n.multi->mesh->triangle_count();
    });
    st.counters["world_tris"] = all_tris;
    const char* lvl[3] = {"near", "mid", "far"};
    for (size_t l = 0; l < 3; ++l) {
        st.counters[std::string(lvl[l]) + "_figs"] = lvl_n[l];
        st.counters[std::string(lvl[l]) + "_tris_each"] = lvl_n[l] > 0 ? lvl_tris[l] / lvl_n[l] : 0.0;
    }
}
BENCHMARK(BM_Siege3DFrame)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Args({1, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frame without its picture: the fight stepped at speed 4 inside the frame's budget, the
// camera, the figures, the missiles and the effects written into their pools.
static void BM_Siege3DFrameWorkAtSpeed4(benchmark::State& st) {
    auto v = siege_scene(1);
    v->model()->speed = 4;
    for (auto _ : st) {
        v->step_frame(1.0 / 30);
        if (v->model()->ended) {
            st.PauseTiming();
            v = siege_scene(1);
            v->model()->speed = 4;
            st.ResumeTiming();
        }
    }
    st.counters["battle_time"] = v->model()->time;
}
BENCHMARK(BM_Siege3DFrameWorkAtSpeed4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The screen's whole frame on the main thread: the fight's step, the figures and effects written,
// the 3D picture drawn and read back, and the display painted over it, as the frame timer does it.
// The counters are CPU time of the main thread alone (llvmpipe draws on threads of its own):
// `main_ms` the whole frame, `step_ms` the step (the fight, the scene's pools, the display's
// refresh), `gl_ms` the picture drawn and read back (timed apart once more each frame), and
// `display_ms` the same paint once more without a new picture: the display and the picture put
// on the screen.
static void BM_BattleScreenFrame(benchmark::State& st) {
    const bool siege = st.range(0) != 0;
    const int detail = int(st.range(1));
    auto make = [&] {
        auto v = siege ? siege_scene(detail) : field_scene(detail);
        v->show();
        QApplication::processEvents();
        return v;
    };
    auto v = make();
    if (v->render_image().isNull()) {
        st.SkipWithError("no GL 3.3 (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        return;
    }
    double main_ms = 0, step_ms = 0, gl_ms = 0, display_ms = 0;
    for (auto _ : st) {
        const double t0 = thread_ms();
        v->step_frame(1.0 / 30);
        const double t1 = thread_ms();
        v->show_frame();
        QApplication::processEvents();
        const double t2 = thread_ms();
        main_ms += t2 - t0;
        step_ms += t1 - t0;
        st.PauseTiming();
        v->render_image();
        const double t3 = thread_ms();
        gl_ms += t3 - t2;
        v->update(v->picture_region());
        QApplication::processEvents();
        display_ms += thread_ms() - t3;
        if (v->model()->ended) v = make();
        st.ResumeTiming();
    }
    const double n = double(st.iterations());
    st.counters["main_ms"] = main_ms / n;
    st.counters["step_ms"] = step_ms / n;
    st.counters["gl_ms"] = gl_ms / n;
    st.counters["display_ms"] = display_ms / n;
}
BENCHMARK(BM_BattleScreenFrame)
    ->ArgNames({"siege", "detail"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Res::set_root(ZZ_SOURCE_DIR); // the packaged shaders of the source tree
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
