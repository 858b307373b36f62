#include <gtest/gtest.h>

#include <QLineF>
#include <QPointingDevice>
#include <QTest>

#include "fixtures/fixture_map.h"
#include "ui/kit.h"
#include "ui/map_view_port.h"
#include "ui/map_world.h"
#include "ui/touch.h"
#include "ui/touch_layer.h"
#include "ui/touch_probe.h"

using namespace zz;

namespace {

// The flat world map filling a shown window, with the touch layer over it, on the small map's
// new game (the player at Bodmin). Fingers come through the platform's touch events.
struct MapFingers : ::testing::Test {
    Game g{fixture::small_map_setup()};
    std::unique_ptr<QWidget> main;
    MapFlatPort* port = nullptr;
    MapView* view = nullptr;
    TouchLayer* layer = nullptr;
    static inline QPointingDevice* dev = QTest::createTouchDevice();
    long long ms = 1000;
    std::vector<QString> selected;

    void SetUp() override {
        Touch::reset();
        ASSERT_EQ(g.new_game(Var{{"nosave", true}, {"start", "cornwall"}}), "");
        K::set_scale(1.0);
        main = std::make_unique<QWidget>();
        main->resize(1280, 720);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        skew = test::touch_skew(win(), dev);
        layer = new TouchLayer(main.get());
        layer->clock = [this] { return ms; };
        port = new MapFlatPort(g, main.get());
        port->setGeometry(main->rect());
        port->show();
        view = port->view();
        QObject::connect(view, &MapView::place_selected,
                         [this](const QString& id) { selected.push_back(id); });
        view->center_on(QPointF(190, 150), 4.0);
        view->render_image(); // the overlay pass records the markers taps are tested against
    }
    void TearDown() override {
        main.reset();
        Touch::reset();
    }
    QWindow* win() { return main->windowHandle(); }
    QPoint at(const std::string& id) { return view->to_screen(MapWorld::place_pos(g, id)).toPoint(); }
    QPoint skew;
    void down(QPoint p, int id = 0) { QTest::touchEvent(win(), dev).press(id, p - skew); }
    void move(QPoint p, int id = 0) { QTest::touchEvent(win(), dev).move(id, p - skew); }
    void up(QPoint p, int id = 0) { QTest::touchEvent(win(), dev).release(id, p - skew); }
};

} // namespace

TEST_F(MapFingers, OneFingerDragsOnlyOnceOutOfTheSlopAndMakesNoClick) {
    const QPointF before = view->offset();
    down(QPoint(600, 400));
    move(QPoint(610, 400));
    EXPECT_EQ(view->offset(), before) << "inside the slop";
    move(QPoint(640, 400));
    EXPECT_EQ(view->offset(), before + QPointF(30, 0)) << "the movement inside the slop is never reported";
    move(QPoint(640, 380));
    EXPECT_EQ(view->offset(), before + QPointF(30, -20));
    up(QPoint(640, 380));
    EXPECT_TRUE(selected.empty());
}

TEST_F(MapFingers, ATapReachesFurtherAndADoubleTapBringsThePlaceNear) {
    // 12 pixels off the marker: out of the pointer's reach, within a finger's.
    const QPoint devon = at("devon");
    ASSERT_EQ(view->place_at(devon + QPoint(0, 12)), "") << "the pointer misses here";
    down(devon + QPoint(0, 12));
    up(devon + QPoint(0, 12));
    ASSERT_EQ(selected, std::vector<QString>{"devon"});

    down(QPoint(100, 650)); // far away: the next tap starts a new pair
    up(QPoint(100, 650));
    view->center_on(QPointF(190, 150), 1.5);
    view->render_image();
    const QPoint p = at("cornwall");
    down(p);
    up(p);
    down(p + QPoint(20, 0));
    up(p + QPoint(20, 0));
    EXPECT_DOUBLE_EQ(view->zoom(), 2.4);
    // Centred on it, as far as the map's edge lets the camera go.
    const QPointF c = view->to_screen(MapWorld::place_pos(g, "cornwall"));
    EXPECT_LT(QLineF(c, QPointF(640, 360)).length(), 60);
    EXPECT_EQ(selected.back(), "cornwall");
}

TEST_F(MapFingers, ALongPressShowsThePlaceAndTheLiftIsNoTap) {
    const QPoint devon = at("devon");
    down(devon);
    for (int i = 0; i < 32; ++i) {
        ms += 16;
        layer->step(0.016);
    }
    EXPECT_EQ(view->hovered_place, "devon");
    EXPECT_EQ(layer->tip_text(), "") << "the map shows its own tooltip";
    up(devon);
    EXPECT_TRUE(selected.empty());
    // The next finger down drops what the hold showed.
    down(QPoint(100, 600));
    EXPECT_EQ(view->hovered_place, "");
    up(QPoint(100, 600));
}

TEST_F(MapFingers, TwoFingersPinchAboutTheirMiddle) {
    const double z = view->zoom();
    QTest::touchEvent(win(), dev).press(0, QPoint(540, 360) - skew).press(1, QPoint(740, 360) - skew);
    const QPointF mid = view->to_world(QPointF(640, 360));
    QTest::touchEvent(win(), dev).move(0, QPoint(490, 360) - skew).move(1, QPoint(790, 360) - skew);
    EXPECT_NEAR(view->zoom(), z * 1.5, 1e-9);
    // The fingers' middle keeps its map point (within the couple of pixels by which the headless
    // platform places a test's first touch apart from its later ones).
    EXPECT_LT(QLineF(view->to_screen(mid), QPointF(640, 360)).length(), 4.5);
    QTest::touchEvent(win(), dev).release(0, QPoint(490, 360) - skew).release(1, QPoint(790, 360) - skew);
    EXPECT_TRUE(selected.empty()) << "no tap";
}
