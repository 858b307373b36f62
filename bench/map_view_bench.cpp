// The world map on the packaged map: building the terrain texture, one overlay pass with 2,000
// armies and 500 carts, picking, whole frames at 1280 x 720 (shaded under xcb, else flat), and
// the whole game screen's frame around it.
// Run the frames under xvfb-run -a with QT_QPA_PLATFORM=xcb for the shaded figures.
#include "zz_paths.h"
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "art/map_terrain.h"
#include "media/res.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/map_view.h"
#include "ui/map_world.h"

#include "map_world_setup.h"

using namespace zz;
using bench::map_world;

namespace {

// 2,000 armies and 500 carts on the move between settlements, a quarter of the armies the
// player's and a few hundred of the others marching on the player's seat.
void add_travellers(Game& g) {
    if (!g.A.empty()) return;
    const auto& ids = g.settlement_ids;
    std::vector<std::string> lords;
    for (const auto& [fid, f] : g.F)
        if (f.kind == "lord") lords.push_back(fid);
    for (int i = 0; i < 2000; ++i) {
        Army a;
        a.owner = i % 4 == 0 ? g.me : lords[std::size_t(i) % lords.size()];
        const auto& from = g.SET.at(ids[std::size_t(i * 7) % ids.size()]);
        const auto& to = g.SET.at(ids[std::size_t(i * 13 + 5) % ids.size()]);
        a.target = i % 10 == 1 ? g.P().seat : to.id;
        a.mode = i % 10 == 1 ? "raid" : "attack";
        a.units.set("spearman", 20 + i % 50);
        a.pts = {
            from.pos, {(from.pos[0] + to.pos[0]) / 2, (from.pos[1] + to.pos[1]) / 2}, g.place_pos(a.target)};
        a.legs = {60, 60};
        a.t = 20;
        g.A["a" + std::to_string(i)] = a;
    }
    for (int i = 0; i < 500; ++i) {
        Cart c;
        c.owner = i % 2 ? g.me : lords[std::size_t(i) % lords.size()];
        const auto& from = g.SET.at(ids[std::size_t(i * 11) % ids.size()]);
        const auto& to = g.SET.at(ids[std::size_t(i * 17 + 3) % ids.size()]);
        c.to = to.id;
        c.pts = {from.pos, to.pos};
        c.legs = {90};
        c.t = 30;
        g.C["c" + std::to_string(i)] = c;
    }
}

void BM_TerrainTexture(benchmark::State& st) {
    Game& g = map_world();
    bool extra = false;
    for (auto _ : st) {
        // A new signature every time: built afresh.
        if (extra)
            g.map_trees.pop_back();
        else
            g.map_trees.push_back({-1, -1});
        extra = !extra;
        benchmark::DoNotOptimize(MapTerrain::texture(g).bits());
    }
    if (extra) g.map_trees.pop_back();
}
BENCHMARK(BM_TerrainTexture)->Unit(benchmark::kMillisecond);

void BM_OverlayPass(benchmark::State& st) {
    Game& g = map_world();
    add_travellers(g);
    MapView view(g);
    view.resize(1280, 720);
    view.center_on(QPointF(g.map_bounds.w / 2, g.map_bounds.h / 2), double(st.range(0)) / 10.0);
    QImage img(1280, 720, QImage::Format_ARGB32_Premultiplied), top(img.size(), img.format());
    const bool moving = st.range(1) != 0;
    // The flat map's pass draws everything into one picture; the shaded map's draws two and
    // leaves the armies' routes to its route shader (their triangles made here, not drawn).
    const bool shaded = st.range(2) != 0;
    const auto pass = [&] {
        img.fill(Qt::transparent);
        QPainter p(&img);
        if (shaded) {
            top.fill(Qt::transparent);
            QPainter q(&top);
            view.paint_overlay_gl(p, q);
        } else {
            view.paint_overlay(p);
        }
    };
    // One pass first, so that the steady passes are measured (their pictures come from the
    // sprite cache, as they do frame after frame).
    pass();
    for (auto _ : st) {
        // With the clock running, the dashes march and the banners wave from frame to frame.
        if (moving) view._t += 1.0 / 60;
        pass();
    }
    st.SetLabel("zoom " + std::to_string(view.zoom()).substr(0, 4) + (moving ? ", clock running" : "") +
                (shaded ? ", shaded map's pass" : ""));
}
BENCHMARK(BM_OverlayPass)
    ->Args({4, 0, 0})
    ->Args({4, 1, 0})
    ->Args({30, 0, 0})
    ->Args({30, 1, 0})
    ->Args({4, 0, 1})
    ->Args({4, 1, 1})
    ->Args({30, 0, 1})
    ->Args({30, 1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_PickArmyAndPlace(benchmark::State& st) {
    Game& g = map_world();
    add_travellers(g);
    MapView view(g);
    view.resize(1280, 720);
    view.center_on(QPointF(900, 2000), 3.0);
    QImage img(1280, 720, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    view.paint_overlay(p); // records the markers
    for (auto _ : st) {
        benchmark::DoNotOptimize(view.place_at(QPointF(640, 360)));
        benchmark::DoNotOptimize(view.army_at(QPointF(640, 360)));
    }
}
BENCHMARK(BM_PickArmyAndPlace)->Unit(benchmark::kMicrosecond);

// A whole frame at 1280 x 720 at the fit zoom, the armies and carts on the map; steady view (the
// painter's layers come from their caches). Shaded through GL under xcb, read back included.
void BM_Frame(benchmark::State& st) {
    Game& g = map_world();
    add_travellers(g);
    MapView view(g);
    view.resize(1280, 720);
    view.show();
    view.center_on(QPointF(g.map_bounds.w / 2, g.map_bounds.h / 2), double(st.range(0)) / 10.0);
    const bool xcb = QGuiApplication::platformName() == "xcb";
    // The first frame sets GL up: not part of the steady frames.
    benchmark::DoNotOptimize(xcb ? view.grabFramebuffer() : view.render_image());
    // The armies' routes by the route shader (even on a software GL, which leaves them to the
    // painter by itself), or (0) by the painter as the flat map draws them.
    view.gpu_routes = st.range(1) != 0;
    for (auto _ : st) {
        view.step(1.0 / 60);
        benchmark::DoNotOptimize(xcb ? view.grabFramebuffer() : view.render_image());
    }
    st.SetLabel(xcb && view.gl_shading() ? (view.gpu_routes ? "shaded" : "shaded, painter's routes")
                                         : "flat");
}
BENCHMARK(BM_Frame)->Args({3, 1})->Args({30, 1})->Args({3, 0})->Args({30, 0})->Unit(benchmark::kMillisecond);

// The same frame with nothing on the move: the map itself.
void BM_FrameQuiet(benchmark::State& st) {
    Game g(fixture::full_map_setup(5));
    g.new_game(Var{{"nosave", true}, {"start", "cornwall"}});
    MapView view(g);
    view.resize(1280, 720);
    view.show();
    view.center_on(QPointF(g.map_bounds.w / 2, g.map_bounds.h / 2), double(st.range(0)) / 10.0);
    const bool xcb = QGuiApplication::platformName() == "xcb";
    // The first frame sets GL up: not part of the steady frames.
    benchmark::DoNotOptimize(xcb ? view.grabFramebuffer() : view.render_image());
    for (auto _ : st) {
        view.step(1.0 / 60);
        benchmark::DoNotOptimize(xcb ? view.grabFramebuffer() : view.render_image());
    }
    st.SetLabel(xcb && view.gl_shading() ? "shaded" : "flat");
}
BENCHMARK(BM_FrameQuiet)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond);

// The whole game screen at 1280 x 720 with the map's 2,000 armies and 500 carts, as a player's
// frame runs: the world's frame, the screen's, the map's step, and the whole window drawn into a
// picture (the map through GL, shaded under xcb, read back with it). The world's own changes
// from frame to frame are its own (its armies march), as they are in play.
void BM_GameScreenFrame(benchmark::State& st) {
    Game& g = map_world();
    add_travellers(g);
    K::bind(&g);
    g.running = true;
    GameScreen gs(g);
    gs.resize(1280, 720);
    gs.show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(gs.grab()); // sets GL up: not part of the steady frames
    for (auto _ : st) {
        g.process(1.0 / 60);
        if (!g.pending_battles.empty()) g._resolve_pending_battles(); // the player's, decided at once
        gs._frame(1.0 / 60);
        if (auto* view = dynamic_cast<MapView*>(gs.map)) view->step(1.0 / 60);
        benchmark::DoNotOptimize(gs.grab());
    }
    const auto* view = dynamic_cast<MapView*>(gs.map);
    st.SetLabel(view && view->gl_shading() ? "shaded" : "flat");
    st.counters["armies"] = double(g.A.size());
}
BENCHMARK(BM_GameScreenFrame)->Unit(benchmark::kMillisecond);

// "Raise My Banner!"'s share that is the map's: the game screen's world map made and its first
// frame drawn at 1280 x 720 (every still layer drawn from nothing), on a new world.
void BM_FirstMapFrame(benchmark::State& st) {
    Game g(fixture::full_map_setup(5));
    g.new_game(Var{{"nosave", true}, {"start", "cornwall"}});
    const bool xcb = QGuiApplication::platformName() == "xcb";
    bool shaded = false;
    for (auto _ : st) {
        MapView view(g);
        view.resize(1280, 720);
        // The camera before the control is shown, as the game screen has it: a camera moved
        // after show() would time a second frame drawn anew at the new zoom.
        view.center_on(QPointF(g.map_bounds.w / 2, g.map_bounds.h / 2), 0.3);
        view.show();
        benchmark::DoNotOptimize(xcb ? view.grabFramebuffer() : view.render_image());
        shaded = xcb && view.gl_shading();
    }
    st.SetLabel(shaded ? "shaded" : "flat");
}
BENCHMARK(BM_FirstMapFrame)->Unit(benchmark::kMillisecond);

// The quiet map while it pans two pixels a frame: every layer is drawn afresh each time.
void BM_FramePan(benchmark::State& st) {
    Game g(fixture::full_map_setup(5));
    g.new_game(Var{{"nosave", true}, {"start", "cornwall"}});
    MapView view(g);
    view.resize(1280, 720);
    view.show();
    view.center_on(QPointF(g.map_bounds.w / 2, g.map_bounds.h / 2), double(st.range(0)) / 10.0);
    const bool xcb = QGuiApplication::platformName() == "xcb";
    // The first frame sets GL up: not part of the pan.
    benchmark::DoNotOptimize(xcb ? view.grabFramebuffer() : view.render_image());
    double dx = 2;
    int n = 0;
    // The slowest frame counts as much as the mean: a pan stutters on it.
    double worst = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        view.step(1.0 / 60);
        if (++n % 50 == 0) dx = -dx; // back and forth, away from the map's edges
        view.cam.offset += QPointF(dx, 0);
        benchmark::DoNotOptimize(xcb ? view.grabFramebuffer() : view.render_image());
        worst = std::max(
            worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    st.counters["worst_ms"] = worst;
    st.SetLabel(xcb && view.gl_shading() ? "shaded" : "flat");
}
BENCHMARK(BM_FramePan)->Arg(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // The shaders and map pictures are read from the source tree.
    if (Res::root().empty()) Res::set_root(ZZ_SOURCE_DIR);
    K::apply_theme();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
