// The renderer's pictures on a real GL 3.3 context (run under xvfb-run with QT_QPA_PLATFORM=xcb;
// skipped on platforms without proper GL): sky, fog, shadows, instanced colours, the front-face
// rule, the packaged shaders and the plain fallback of a failed one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <QGuiApplication>
#include <unistd.h>

#include "media/res.h"
#include "three/geo.h"
#include "three/gl/renderer.h"
#include "three/ground_map.h"
#include "three/mats.h"
#include "three/stage.h"

using namespace zz;

namespace {

constexpr QSize SIZE(320, 240);

bool have_gl() {
    return QGuiApplication::platformName() == "xcb";
}

gl::MatPtr plain(QColor c, bool unshaded = false) {
    auto m = std::make_shared<gl::Material>();
    m->albedo = gl::linear(c);
    m->unshaded = unshaded;
    return m;
}

gl::MeshPtr box_mesh(QVector3D size, gl::MatPtr m, QVector3D at = {}) {
    Geo g;
    g.box("k", at, size, "", true);
    return g.commit({{"k", m}});
}

// A flat grey world seen from above, with no fog unless asked.
struct Scene {
    gl::World w;
    gl::View v;
    Scene() {
        w.env.exposure = 1.0f;
        w.env.white = 8.0f;
        v.world = &w;
        v.size = SIZE;
        v.cam.look_at({0, 40, 0.01f}, {0, 0, 0});
    }
    QPoint px(QVector3D p) const {
        const QMatrix4x4 vp = v.cam.proj(float(SIZE.width()) / SIZE.height()) * v.cam.view();
        const QVector3D n = vp.map(p);
        return QPoint(int((n.x() + 1) / 2 * SIZE.width()), int((1 - n.y()) / 2 * SIZE.height()));
    }
};

int lum(QColor c) {
    return c.red() + c.green() + c.blue();
}

} // namespace

TEST(Gl3d, WithoutAContextTheViewIsAPlainFill) {
    gl::Renderer r; // no context current: a warning, then nothing drawn
    gl::World w;
    Stage::environment(w);
    gl::View v;
    v.world = &w;
    v.size = QSize(16, 8);
    r.render(v);
    EXPECT_FALSE(r.ok());
    const QImage img = r.read(v);
    ASSERT_EQ(img.size(), QSize(16, 8));
    EXPECT_GT(img.pixelColor(3, 3).blue(), 150);
}

TEST(Gl3d, SkyRunsFromHorizonToTopAndFogVeilsTheFar) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    Scene s;
    Stage::environment(s.w);
    s.w.lights.clear();
    s.w.env.fog_density = 0.004f;
    s.v.cam.look_at({0, 2, 0}, {0, 14, -100});
    s.v.cam.far_z = 3000;
    const gl::MatPtr white = plain(Qt::white, true);
    s.w.root.add("near")->mesh = box_mesh({4, 4, 4}, white, {-2.2f, 1.5f, -20});
    s.w.root.add("far")->mesh = box_mesh({120, 120, 60}, white, {80, 0, -900});
    s.v.shown = false;
    r->render(s.v);
    EXPECT_EQ(s.v.draw_calls, 0); // a hidden view is not drawn
    s.v.shown = true;
    r->render(s.v);
    const QImage img = r->read(s.v);
    const QColor top = img.pixelColor(160, 2), low = img.pixelColor(5, 150);
    EXPECT_GT(top.blue() - top.red(), low.blue() - low.red());
    const QColor near = img.pixelColor(s.px({-2.2f, 3.5f, -20})), far = img.pixelColor(s.px({80, 60, -900}));
    EXPECT_GT(lum(near), 600);
    EXPECT_LT(lum(far), lum(near) - 60);
}

TEST(Gl3d, TheSunCastsAShadowAwayFromItself) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    Scene s;
    gl::Light sun;
    sun.dir = QVector3D(-0.6f, -1, 0).normalized(); // shines toward -x: shadows fall there
    sun.energy = 1.5f;
    sun.shadows = true;
    sun.shadow_distance = 100;
    s.w.lights.push_back(sun);
    s.w.root.add("ground")->mesh = box_mesh({60, 0.1f, 60}, plain(QColor(150, 150, 150)), {0, -0.1f, 0});
    s.w.root.add("tower")->mesh = box_mesh({2, 8, 2}, plain(QColor(150, 150, 150)));
    s.v.ease_by_detail(2);
    r->render(s.v);
    const QImage img = r->read(s.v);
    const int shade = lum(img.pixelColor(s.px({-5, 0, 0}))), lit = lum(img.pixelColor(s.px({5, 0, 0})));
    EXPECT_LT(shade, lit - 60) << shade << " " << lit;
    EXPECT_GT(s.v.shadow_draws, 0);
    // A still frame keeps its shadow maps; a moved caster draws them again.
    r->render(s.v);
    EXPECT_EQ(s.v.shadow_draws, 0);
    EXPECT_EQ(r->read(s.v), img);
    s.w.root.find("tower")->xf.translate(14, 0, 0);
    r->render(s.v);
    EXPECT_GT(s.v.shadow_draws, 0);
    EXPECT_NEAR(lum(r->read(s.v).pixelColor(s.px({-5, 0, 0}))), lit, 12);
    s.w.root.find("tower")->xf = QMatrix4x4();
    // Low detail keeps one plain shadow map; a view without splits lights both sides alike.
    s.v.ease_by_detail(0);
    r->render(s.v);
    const QImage low = r->read(s.v);
    EXPECT_LT(lum(low.pixelColor(s.px({-5, 0, 0}))), lum(low.pixelColor(s.px({5, 0, 0}))) - 60);
    // A camera moved a little stays within the light's frame fitted to its view and keeps the
    // map; one moved far leaves it and draws the map anew. The shadow stays where it falls.
    for (const float z : {1.0f, 20.0f}) {
        SCOPED_TRACE(z);
        s.v.cam.look_at({0, 40, z + 0.01f}, {0, 0, z});
        r->render(s.v);
        EXPECT_EQ(s.v.shadow_draws > 0, z > 10);
        const QImage moved = r->read(s.v);
        EXPECT_LT(lum(moved.pixelColor(s.px({-5, 0, 0}))), lum(moved.pixelColor(s.px({5, 0, 0}))) - 60);
    }
    s.v.cam.look_at({0, 40, 0.01f}, {0, 0, 0});
    s.v.shadow_splits = 0;
    r->render(s.v);
    const QImage flat = r->read(s.v);
    EXPECT_NEAR(lum(flat.pixelColor(s.px({-5, 0, 0}))), lum(flat.pixelColor(s.px({5, 0, 0}))), 12);
}

// While only folk (or other batches marked as moving) walk, each split starts from the still casters' kept
// depth and draws just the folk; the picture stays the one a renderer drawing everything anew makes, also on
// the frame a still caster moves and on the frames after.
TEST(Gl3d, WalkingFolkOverKeptStillShadowsDrawTheSamePicture) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    Scene s;
    gl::Light sun;
    sun.dir = QVector3D(-0.6f, -1, 0.3f).normalized();
    sun.shadows = true;
    sun.shadow_distance = 100;
    s.w.lights.push_back(sun);
    s.w.root.add("ground")->mesh = box_mesh({60, 0.1f, 60}, plain(QColor(150, 150, 150)), {0, -0.1f, 0});
    gl::Node* tower = s.w.root.add("tower");
    tower->mesh = box_mesh({2, 8, 2}, plain(QColor(150, 150, 150)));
    gl::Node* folk = s.w.root.add("folk");
    folk->folk = true;
    folk->multi = std::make_shared<gl::MultiMesh>();
    folk->multi->mesh = box_mesh({1, 3, 1}, plain(QColor(200, 120, 90)));
    folk->multi->instances.resize(3);
    const auto walk = [&](int f) {
        for (size_t k = 0; k < 3; ++k) {
            QMatrix4x4 m;
            m.translate(-8.0f + 0.9f * float(f) + 3.0f * float(k), 0, 6.0f - 5.0f * float(k));
            folk->multi->instances[k].xf = gl::Xf34::from(m);
        }
        folk->multi->touch();
    };
    // Town folk at two details, then a battle's batch marked as moving.
    for (const auto& [detail, as_folk] : {std::pair{0, true}, {2, true}, {0, false}}) {
        folk->folk = as_folk;
        folk->moves = !as_folk;
        s.v.ease_by_detail(detail);
        for (int f = 0; f < 8; ++f) {
            SCOPED_TRACE(testing::Message()
                         << "detail " << detail << (as_folk ? " folk" : " moving") << " frame " << f);
            walk(f);
            if (f == 5) tower->xf.translate(3, 0, 0);
            r->render(s.v);
            const int drawn = s.v.shadow_draws;
            const QImage kept = r->read(s.v);
            auto fresh = gl::Renderer::offscreen();
            gl::View v2 = s.v;
            fresh->render(v2);
            EXPECT_EQ(kept, fresh->read(v2));
            // Past the first two frames of a still town only the folk's shadows are drawn.
            if (f >= 2 && f != 5 && f != 6) {
                EXPECT_EQ(drawn, v2.shadow_draws / 3) << v2.shadow_draws;
            }
        }
    }
}

TEST(Gl3d, InstancesTakeTheirOwnColourAndCount) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    Scene s;
    auto mm = std::make_shared<gl::MultiMesh>();
    mm->mesh = box_mesh({3, 1, 3}, plain(Qt::white, true));
    for (float x : {-6.0f, 6.0f}) {
        gl::Instance in;
        QMatrix4x4 m;
        m.translate(x, 0, 0);
        in.xf = gl::Xf34::from(m);
        in.color = x < 0 ? QVector4D(1, 0, 0, 1) : QVector4D(0, 1, 0, 1);
        mm->instances.push_back(in);
    }
    gl::Node* n = s.w.root.add("batch");
    n->multi = mm;
    r->render(s.v);
    QImage img = r->read(s.v);
    const QColor a = img.pixelColor(s.px({-6, 1, 0})), b = img.pixelColor(s.px({6, 1, 0}));
    EXPECT_GT(a.red(), a.green() + 80);
    EXPECT_GT(b.green(), b.red() + 60);
    mm->visible = 1;
    r->render(s.v);
    img = r->read(s.v);
    const QColor a1 = img.pixelColor(s.px({-6, 1, 0})), b1 = img.pixelColor(s.px({6, 1, 0}));
    EXPECT_GT(a1.red(), a1.green() + 80);
    EXPECT_LT(b1.green(), b1.red() + 30); // the second is not drawn
}

// See-through and glowing draws tint the picture but leave it opaque: it is painted over other
// things, which must not show through where smoke lies.
TEST(Gl3d, SeeThroughDrawsLeaveThePictureOpaque) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    Scene s;
    s.w.root.add("ground")->mesh = box_mesh({60, 0.1f, 60}, plain(QColor(90, 90, 90), true), {0, -0.1f, 0});
    for (const auto blend : {gl::Material::Blend::Alpha, gl::Material::Blend::Additive}) {
        auto m = plain(QColor(250, 40, 40), true);
        m->albedo.setW(0.5f);
        m->blend = blend;
        const float x = blend == gl::Material::Blend::Alpha ? -6.0f : 6.0f;
        s.w.root.add("veil")->mesh = box_mesh({4, 1, 4}, m, {x, 0, 0});
    }
    r->render(s.v);
    const QImage img = r->read(s.v);
    for (const float x : {-6.0f, 6.0f}) {
        SCOPED_TRACE(x);
        const QColor c = img.pixelColor(s.px({x, 1, 0})), bare = img.pixelColor(s.px({x, 0, 8}));
        EXPECT_GT(c.red(), bare.red() + 40); // the veil is there
        EXPECT_EQ(c.alpha(), 255);
    }
}

// The town surfaces of one mesh are one draw and look as they did drawn one by one; a town
// surface drawn after them reads its own values again. Smokes of one material side by side are
// one draw too.
TEST(Gl3d, WhatSharesAProgramAndStateIsDrawnTogether) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    const gl::MatPtr red = Mats::town(5, QColor(200, 40, 30)), blue = Mats::get_mat("slate"),
                     stone = Mats::get_mat("stone"), green = Mats::town(5, QColor(40, 170, 60));
    auto draw = [&](bool together, int& draws) {
        Scene s;
        s.w.lights.push_back(gl::Light{});
        Geo g;
        g.box("a", {-8, 0, 0}, {5, 2, 5});
        g.box("b", {0, 0, 0}, {5, 2, 5});
        g.box("c", {8, 0, 0}, {5, 2, 5});
        if (together) {
            s.w.root.add("one")->mesh = g.commit({{"a", red}, {"b", blue}, {"c", stone}});
        } else {
            for (const auto& [k, m] :
                 std::vector<std::pair<std::string, gl::MatPtr>>{{"a", red}, {"b", blue}, {"c", stone}}) {
                Geo one;
                one.surfs[k] = g.surfs.at(k);
                s.w.root.add(k)->mesh = one.commit({{k, m}});
            }
        }
        s.w.root.add("after")->mesh = box_mesh({5, 2, 5}, green, {0, 0, 8});
        r->render(s.v);
        draws = s.v.draw_calls;
        return r->read(s.v);
    };
    int apart = 0, together = 0;
    const QImage a = draw(false, apart), b = draw(true, together);
    EXPECT_EQ(together, apart - 2);
    EXPECT_EQ(a, b);

    Scene s;
    for (float x : {-3.0f, 3.0f})
        Stage::smoke(&s.w.root, {x, 0, 0}, 8);
    for (int i = 0; i < 30; ++i)
        s.w.advance(0.1);
    r->render(s.v);
    EXPECT_EQ(s.v.draw_calls, 2); // the smokes and the sky
}

// Corners clockwise as the camera sees them face it; the other way round they are culled.
TEST(Gl3d, OneFrontFaceRuleForEveryMesh) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    Scene s;
    s.v.cam.look_at({0, 0, 10}, {0, 0, 0});
    auto tri = [](bool clockwise) {
        gl::Surface sf;
        // Seen from +z: (-2,-2) -> (0,2) -> (2,-2) runs clockwise.
        sf.pos = clockwise ? std::vector<float>{-2, -2, 0, 0, 2, 0, 2, -2, 0}
                           : std::vector<float>{-2, -2, 0, 2, -2, 0, 0, 2, 0};
        sf.nrm = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        sf.mat = plain(Qt::yellow, true);
        auto m = std::make_shared<gl::Mesh>();
        m->surfaces.push_back(sf);
        return m;
    };
    gl::Node* n = s.w.root.add("tri");
    n->mesh = tri(true);
    r->render(s.v);
    EXPECT_GT(r->read(s.v).pixelColor(160, 125).red(), 200);
    n->mesh = tri(false);
    r->render(s.v);
    EXPECT_LT(r->read(s.v).pixelColor(160, 125).red(), 200);
    // The mesh builder's box faces the camera on every side it shows.
    n->mesh = box_mesh({3, 3, 3}, plain(Qt::yellow, true), {0, -1.5f, 0});
    s.v.cam.look_at({6, 5, 7}, {0, 0, 0});
    r->render(s.v);
    EXPECT_GT(r->read(s.v).pixelColor(160, 120).red(), 200);
}

TEST(Gl3d, PackagedShadersBuildAndABrokenOneFallsBackToPlain) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    for (const char* s : {"town3d", "water3d", "ground3d", "tuft", "figure"})
        EXPECT_TRUE(r->shader_ok(s)) << s;
    const std::string was = Res::root();
    const auto dir = std::filesystem::temp_directory_path() / ("zz_gl3d_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "shaders");
    std::ofstream(dir / "shaders/bad.vert") << "void main() { this is not glsl }\n";
    std::ofstream(dir / "shaders/bad.frag") << "void main() { frag = vec4(0.0); }\n";
    Res::set_root(dir.string());
    Scene s;
    s.w.lights.push_back(gl::Light{});
    for (const char* name : {"bad", "missing"}) {
        auto m = std::make_shared<gl::Material>();
        m->shader = name;
        m->fallback = gl::linear(QColor(220, 40, 40));
        s.w.root.children.clear();
        s.w.root.add("box")->mesh = box_mesh({8, 1, 8}, m);
        r->render(s.v);
        const QColor c = r->read(s.v).pixelColor(160, 120);
        EXPECT_GT(c.red(), 100) << name;
        EXPECT_GT(c.red(), c.green() + 50) << name;
    }
    EXPECT_FALSE(r->shader_ok("bad"));
    Res::set_root(was);
    std::filesystem::remove_all(dir);
}

// The ground made with its roads fixes their number in its program; it draws the picture of the
// same material counting them as it draws, and the roads past the count stay away.
TEST(Gl3d, GroundWithItsRoadsFixedDrawsAsOneCountingThem) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    // Three roads across the view at z -8, 0 and 8; the rest of the list empty.
    std::vector<QVector4D> roads(10, QVector4D());
    for (int i = 0; i < 3; ++i)
        roads[size_t(i)] = QVector4D(-30, -8.0f + 8.0f * float(i), 30, -8.0f + 8.0f * float(i));
    Scene s;
    s.w.lights.push_back(gl::Light{});
    std::map<int, QImage> shot;
    for (const int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        const std::vector<std::pair<std::string, Mats::GroundValue>> params = {
            {"roads", gl::Param(roads)}, {"road_count", gl::Param(count)}, {"road_w", gl::Param(4.0f)}};
        s.w.root.children.clear();
        Stage::ground(s.w, 80, params);
        r->render(s.v);
        shot[count] = r->read(s.v);
        // The same material with nothing fixed in its program.
        s.w.root.children.clear();
        gl::Surface& surf = Stage::ground(s.w, 80, params)->mesh->surfaces[0];
        ASSERT_FALSE(surf.mat->defines.empty());
        surf.mat->defines.clear();
        r->render(s.v);
        EXPECT_EQ(r->read(s.v), shot[count]);
    }
    // A road shows on the bare ground where it is counted, and only there.
    auto shows = [&](int count, float z) {
        return shot[count].pixelColor(s.px({0, 0, z})) != shot[0].pixelColor(s.px({0, 0, z}));
    };
    EXPECT_TRUE(shows(1, -8));
    EXPECT_FALSE(shows(1, 0));
    EXPECT_FALSE(shows(1, 8));
    EXPECT_TRUE(shows(3, 0));
    EXPECT_TRUE(shows(3, 8));
}

// At the lowest detail a ground of known size is painted once into a texture: drawn from it, the
// ground looks as the shader paints it at every pixel, its roads, trodden earth, cobbles, wet
// ground, shade, heath and shore in their places. Only each cobble's own shade is drawn apart.
TEST(Gl3d, GroundPaintedOnceLooksAsPaintedEachFrame) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    const int was = Mats::detail();
    Mats::set_detail(0);
    GroundMap gm;
    gm.setup(QRectF(-24, -24, 48, 48), 1.0);
    gm.box(GroundMap::PAVE, QRectF(-14, -14, 10, 10), 1, 0.5);
    gm.circle(GroundMap::WET, {8, -8}, 4, 0.8, 1.5);
    gm.box(GroundMap::SHADE, QRectF(-14, 6, 8, 6), 0.9, 1);
    gm.circle(GroundMap::EARTH, {8, 8}, 3, 1, 2);
    std::vector<QVector4D> roads(10, QVector4D());
    roads[0] = QVector4D(-30, 2, 30, -1);
    const std::vector<std::pair<std::string, Mats::GroundValue>> params = {{"roads", gl::Param(roads)},
                                                                           {"road_count", gl::Param(1)},
                                                                           {"road_w", gl::Param(4.0f)},
                                                                           {"trample", gl::Param(0.3f)},
                                                                           {"heath", gl::Param(0.6f)},
                                                                           {"shore_z", gl::Param(14.0f)},
                                                                           {"gmap", &gm},
                                                                           {"ground_size", gl::Param(80.0f)}};
    Scene s;
    s.w.lights.push_back(gl::Light{});
    gl::Surface& surf = Stage::ground(s.w, 80, params)->mesh->surfaces[0];
    ASSERT_NE(surf.mat->defines.find("GROUND_BAKED"), std::string::npos);
    r->render(s.v);
    const QImage baked = r->read(s.v).convertToFormat(QImage::Format_RGB32);
    surf.mat->defines.clear(); // the same material painted at every pixel
    r->render(s.v);
    const QImage each = r->read(s.v).convertToFormat(QImage::Format_RGB32);
    Mats::set_detail(was);
    ASSERT_EQ(baked.size(), each.size());
    // Compared over blocks of 8 pixels a side (about a metre here), each channel.
    constexpr int B = 8;
    double sum = 0, worst = 0;
    int blocks = 0;
    for (int y = 0; y + B <= baked.height(); y += B)
        for (int x = 0; x + B <= baked.width(); x += B) {
            double d[3] = {0, 0, 0};
            for (int j = y; j < y + B; ++j)
                for (int i = x; i < x + B; ++i) {
                    const QRgb a = baked.pixel(i, j), b = each.pixel(i, j);
                    d[0] += qRed(a) - qRed(b);
                    d[1] += qGreen(a) - qGreen(b);
                    d[2] += qBlue(a) - qBlue(b);
                }
            for (double v : d) {
                sum += std::abs(v) / (B * B);
                worst = std::max(worst, std::abs(v) / (B * B));
            }
            ++blocks;
        }
    EXPECT_LT(sum / (3.0 * blocks), 1.5);
    EXPECT_LT(worst, 8.0);
    // And the pieces are there: the road, the shore's sand and the shade differ from the grass.
    auto at = [&](QVector3D p) { return lum(baked.pixelColor(s.px(p))); };
    EXPECT_GT(at({0, 0, 15.5f}), at({0, 0, 9}) + 60);
    EXPECT_LT(at({-10, 0, 9}), at({-2, 0, 9}) - 15);
}

// A world's programs are built when it is prepared, hidden batches' too: with the shader files
// gone afterwards they are still there, and a frame has none left to build.
TEST(Gl3d, PreparingAWorldBuildsTheProgramsOfWhatIsHidden) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    const std::string was = Res::root();
    const auto dir = std::filesystem::temp_directory_path() / ("zz_gl3d_prep_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "shaders");
    for (const std::string name : {"early", "late"})
        for (const std::string ext : {".vert", ".frag"})
            std::ofstream(dir / "shaders" / (name + ext)) << gl::shader_source("town3d" + ext);
    Res::set_root(dir.string());
    Scene s;
    auto m = std::make_shared<gl::Material>();
    m->shader = "early";
    gl::Node* hidden = s.w.root.add("hidden");
    hidden->add("batch")->mesh = box_mesh({1, 1, 1}, m);
    hidden->visible = false;
    r->prepare(s.w);
    std::filesystem::remove_all(dir / "shaders");
    EXPECT_TRUE(r->shader_ok("early"));
    EXPECT_FALSE(r->shader_ok("late"));
    Res::set_root(was);
    std::filesystem::remove_all(dir);
}

// The names a software rasteriser goes by, whatever their case; a graphics card's are not.
TEST(Gl3d, SoftwareRasterisersAreKnownByName) {
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.7, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"Apple Software Renderer", true},
        {"Mesa DRI swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.7)", false},
        {"", false},
    };
    for (const auto& [name, soft] : cases)
        EXPECT_EQ(gl::software_rasteriser(name), soft) << name;
}

// After a lost context everything is built again from the scene's own data; lines draw too.
TEST(Gl3d, DrawsAgainAfterTheGlObjectsAreLostAndDrawsLines) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    Scene s;
    s.w.root.add("box")->mesh = box_mesh({6, 1, 6}, plain(QColor(40, 60, 220), true));
    gl::Surface line;
    line.prim = gl::Surface::Prim::Lines;
    line.pos = {-15, 0.5f, 8, 15, 0.5f, 8};
    line.nrm = {0, 1, 0, 0, 1, 0};
    line.mat = plain(Qt::white, true);
    auto lm = std::make_shared<gl::Mesh>();
    lm->surfaces.push_back(line);
    s.w.root.add("line")->mesh = lm;
    r->render(s.v);
    const QImage a = r->read(s.v);
    r->release();
    r->render(s.v);
    const QImage b = r->read(s.v);
    EXPECT_TRUE(r->ok());
    EXPECT_EQ(a, b);
    EXPECT_GT(a.pixelColor(160, 120).blue(), 150);
    const QPoint on = s.px({0, 0.5f, 8});
    int bright = 0;
    for (int dy = -1; dy <= 1; ++dy)
        bright = std::max(bright, lum(a.pixelColor(on + QPoint(0, dy))));
    EXPECT_GT(bright, 600);
}

// Past the end of the ground plane the sky below the horizon carries on as the fogged ground
// would: no band of another colour between the plane's far edge and the horizon.
TEST(Gl3d, TheGroundRunsIntoTheHorizonWithoutABand) {
    if (!have_gl()) GTEST_SKIP() << "needs GL on xcb";
    auto r = gl::Renderer::offscreen();
    ASSERT_TRUE(r->ok());
    const auto below_horizon = [&](bool ground) {
        Scene s;
        Stage::environment(s.w);
        s.w.lights.clear();
        s.w.env.fog_density = 0.004f;
        s.v.cam.look_at({0, 20, 0}, {0, 20, -100});
        s.v.cam.far_z = 20000;
        if (ground) s.w.root.add("ground")->mesh = box_mesh({30000, 0.1f, 30000}, plain(QColor(90, 120, 60)));
        r->render(s.v);
        return r->read(s.v).pixelColor(SIZE.width() / 2, SIZE.height() / 2 + 6);
    };
    const QColor sky = below_horizon(false), far_ground = below_horizon(true);
    EXPECT_NEAR(sky.red(), far_ground.red(), 10);
    EXPECT_NEAR(sky.green(), far_ground.green(), 10);
    EXPECT_NEAR(sky.blue(), far_ground.blue(), 10);
}
