// The shaded map on a real GL context: runs under xvfb-run with QT_QPA_PLATFORM=xcb, skipped on
// platforms that give no proper GL (offscreen).
#include <gtest/gtest.h>

#include <filesystem>

#include <QGuiApplication>

#include "fixtures/fixture_map.h"
#include "media/res.h"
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
