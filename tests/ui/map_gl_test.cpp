// The shaded map on a real GL context: runs under xvfb-run with QT_QPA_PLATFORM=xcb, skipped on
// platforms that give no proper GL (offscreen).
#include "zz_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QGuiApplication>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "media/res.h"
#include "three/gl/map_gl.h"
#include "ui/map_view.h"
#include "ui/map_world.h"

using namespace zz;

TEST(MapGl, ShadedIslesShowSeaAndThePlayersTint) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs GL on xcb";
    Game g(fixture::full_map_setup());
    ASSERT_EQ(g.new_game(Var{{"nosave", true}, {"start", "cornwall"}}), "");
    MapView view(g);
    view.resize(1280, 720);
    view.show();
    view.center_on(QPointF(800, 2000), 1.0);
    const QImage img = view.grabFramebuffer();
    ASSERT_TRUE(view.gl_shading());
    // The Irish Sea between Dublin and Anglesey: blue-green water.
    ASSERT_EQ(g.region_at({745, 1730}), "");
    const QColor sea = img.pixelColor(view.to_screen(QPointF(745, 1730)).toPoint());
    EXPECT_GT(sea.green(), sea.red() + 15);
    EXPECT_GT(sea.blue(), sea.red() + 10);
    // Inside Cornwall the player's tint, shaded a little by the land shader.
    const QColor fill = MapWorld::region_fill(g, "cornwall");
    const QColor in = img.pixelColor(view.to_screen(QPointF(845, 2330)).toPoint());
    EXPECT_NEAR(in.red(), fill.red(), 30);
    EXPECT_NEAR(in.green(), fill.green(), 30);
    EXPECT_NEAR(in.blue(), fill.blue(), 30);
}

// Every program the shaded map builds has both its files among the shipped shaders.
TEST(MapShaders, EachProgramsFilesAreShipped) {
    for (const char* name : gl::MAP_SHADERS)
        for (const char* ext : {".vert", ".frag"})
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(ZZ_SOURCE_DIR) / "shaders" /
                                                         (std::string(name) + ext)))
                << name << ext;
}

TEST(MapGl, MissingShadersFallBackToTheFlatMap) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs GL on xcb";
    const std::string was = Res::root();
    const auto empty = std::filesystem::temp_directory_path() / ("map_gl_empty_" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    Res::set_root(empty.string());
    Game g(fixture::small_map_setup());
    ASSERT_EQ(g.new_game(Var{{"nosave", true}, {"start", "cornwall"}}), "");
    MapView view(g);
    view.resize(640, 480);
    view.show();
    view.center_on(QPointF(150, 130), 3.0);
    const QImage img = view.grabFramebuffer();
    Res::set_root(was);
    std::filesystem::remove_all(empty);
    EXPECT_FALSE(view.gl_shading());
    const QColor sea = img.pixelColor(view.to_screen(QPointF(150, 85)).toPoint()); // between Wales and Devon
    EXPECT_EQ(sea, QColor(0x9c, 0xbd, 0xbb));
}

// A pan moves the framebuffer of the still layers and draws only the strips it uncovers: the
// picture must come out as a view drawn afresh at the same camera would show it.
TEST(MapGl, PannedFrameMatchesAFreshOne) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs GL on xcb";
    Game g(fixture::full_map_setup());
    ASSERT_EQ(g.new_game(Var{{"nosave", true}, {"start", "cornwall"}}), "");
    MapView panned(g);
    panned.resize(640, 400);
    panned.show();
    panned.center_on(QPointF(800, 1900), 3.0);
    panned.grabFramebuffer();
    ASSERT_TRUE(panned.gl_shading());
    // Right, then down and left, then up past where it began: every side's strip gets drawn.
    for (const QPointF d :
         {QPointF(7, 0), QPointF(7, 0), QPointF(-13, 9), QPointF(0, -25), QPointF(-31, -4)}) {
        panned.cam.offset += d;
        panned.grabFramebuffer();
    }
    const QImage a = panned.grabFramebuffer();
    MapView fresh(g);
    fresh.resize(640, 400);
    fresh.show();
    fresh.cam.zoom = panned.cam.zoom;
    fresh.cam.offset = panned.cam.offset;
    const QImage b = fresh.grabFramebuffer();
    ASSERT_EQ(fresh.offset(), panned.offset());
    ASSERT_EQ(a.size(), b.size());
    int off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            if (most > 3) ++off;
        }
    // Rounding may move a land edge's pixel or two; nothing more.
    EXPECT_LT(off, a.width() * a.height() / 2000);
}

// The sea's next step is drawn only where no shire covers it: the picture must come out as a
// view drawn afresh at that map time would show it, and the sea must have moved.
TEST(MapGl, SeaStepMatchesAFreshFrame) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs GL on xcb";
    Game g(fixture::full_map_setup());
    ASSERT_EQ(g.new_game(Var{{"nosave", true}, {"start", "cornwall"}}), "");
    MapView stepped(g);
    stepped.resize(640, 400);
    stepped.show();
    stepped.center_on(QPointF(800, 1900), 9.0);
    const QImage before = stepped.grabFramebuffer();
    ASSERT_TRUE(stepped.gl_shading());
    stepped._t = 0.35;
    const QImage a = stepped.grabFramebuffer();
    MapView fresh(g);
    fresh.resize(640, 400);
    fresh.show();
    fresh.cam.zoom = stepped.cam.zoom;
    fresh.cam.offset = stepped.cam.offset;
    fresh._t = stepped._t;
    const QImage b = fresh.grabFramebuffer();
    ASSERT_EQ(a.size(), b.size());
    int off = 0, moved = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const auto gap = [](QRgb p, QRgb q) {
                return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q))});
            };
            if (gap(a.pixel(x, y), b.pixel(x, y)) > 3) ++off;
            if (gap(a.pixel(x, y), before.pixel(x, y)) > 0) ++moved;
        }
    EXPECT_GT(moved, a.width() * a.height() / 100);
    EXPECT_LT(off, a.width() * a.height() / 2000);
}

// A frame in which only a few of the overlay's tiles changed (a selection, the sea's crests not
// yet due to move) draws only those tiles over the picture the control kept: it must come out as
// a view drawn whole in the same state would show it.
TEST(MapGl, FrameOfAFewChangedTilesMatchesAWholeOne) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs GL on xcb";
    Game g(fixture::full_map_setup());
    ASSERT_EQ(g.new_game(Var{{"nosave", true}, {"start", "cornwall"}}), "");
    const auto gap = [](QRgb p, QRgb q) {
        return std::max(
            {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    };
    MapView kept(g);
    kept.resize(640, 400);
    kept.show();
    kept.center_on(MapWorld::place_pos(g, g.P().seat), 9.0);
    const QImage before = kept.grabFramebuffer();
    ASSERT_TRUE(kept.gl_shading());
    const std::string place = g.P().seat;
    kept.set_selected(place);
    const QImage a = kept.grabFramebuffer();
    MapView whole(g);
    whole.resize(640, 400);
    whole.show();
    whole.cam.zoom = kept.cam.zoom;
    whole.cam.offset = kept.cam.offset;
    whole.set_selected(place);
    const QImage b = whole.grabFramebuffer();
    ASSERT_EQ(a.size(), b.size());
    int off = 0, changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (gap(a.pixel(x, y), b.pixel(x, y)) > 3) ++off;
            if (gap(a.pixel(x, y), before.pixel(x, y)) > 3) ++changed;
        }
    EXPECT_GT(changed, 50) << "the selection ring is drawn";
    EXPECT_LT(off, a.width() * a.height() / 2000);
}

// The armies' routes drawn by the route shader against the same routes drawn by the painter's
// rasterizer: the same dashes in the same places, widths and colours, antialiased a little
// differently at most.
TEST(MapGl, ShadedRoutesMatchThePaintersRoutes) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs GL on xcb";
    Game g(fixture::full_map_setup());
    ASSERT_EQ(g.new_game(Var{{"nosave", true}, {"start", "cornwall"}}), "");
    std::string foe;
    for (const auto& [fid, f] : g.F)
        if (f.kind == "lord" && fid != g.me) foe = fid;
    ASSERT_FALSE(foe.empty());
    const QPointF centre(820, 2250);
    // The player's, a hostile raid on the player's seat and someone else's march, every way round,
    // with legs crossing: all three route styles and the arrowheads.
    for (int i = 0; i < 12; ++i) {
        Army a;
        a.owner = i % 3 == 0 ? g.me : foe;
        a.mode = i % 3 == 1 ? "raid" : "attack";
        a.target = i % 3 == 1 ? g.P().seat : g.settlement_ids[std::size_t(i * 5) % g.settlement_ids.size()];
        a.units.set("spearman", 30);
        const double ang = i * 0.53;
        const Point from{centre.x() + 70 * std::cos(ang), centre.y() + 45 * std::sin(ang)};
        const Point mid{centre.x() - 30 * std::sin(ang), centre.y() + 25 * std::cos(ang)};
        a.pts = {from, mid, g.place_pos(a.target)};
        a.legs = {60, 60};
        a.t = 7;
        g.A["gl" + std::to_string(i)] = a;
    }
    MapView view(g);
    view.resize(800, 500);
    view.show();
    view.center_on(centre, 3.0);
    view._t = 0.37; // the dashes part way through their march
    view.grabFramebuffer();
    ASSERT_TRUE(view.gl_shading());
    view.gpu_routes = true; // a software GL leaves them to the painter by itself
    const QImage shader = view.grabFramebuffer();
    ASSERT_FALSE(view.route_mesh().empty());
    view.gpu_routes = false;
    const QImage painter = view.grabFramebuffer();
    // Where the routes and armies stand: the pixels they change.
    const auto armies = g.A;
    g.A.clear();
    const QImage bare = view.grabFramebuffer();
    g.A = armies;
    const auto most = [](QRgb p, QRgb q) {
        return std::max(
            {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    };
    int drawn = 0, off = 0, worst = 0;
    for (int y = 0; y < shader.height(); ++y)
        for (int x = 0; x < shader.width(); ++x) {
            const QRgb a = shader.pixel(x, y), b = painter.pixel(x, y);
            if (most(b, bare.pixel(x, y)) > 8) ++drawn;
            const int d = most(a, b);
            worst = std::max(worst, d);
            if (d > 16) ++off;
        }
    ASSERT_GT(drawn, 3000);
    // A dash out of place, a wrong width or colour would differ over hundreds of pixels.
    EXPECT_LT(off, drawn / 1000) << "worst " << worst;
    EXPECT_LE(worst, 40);
}
