#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "core/game.h"
#include "ui/gesture_tracker.h"
#include "ui/kit.h"
#include "ui/touch.h"
#include "ui/touch_layer.h"
#include "ui/touch_probe.h"
#include "ui/widgets.h"

using namespace zz;

namespace {

// A view that reads fingers itself and answers long presses, as the world map does.
class FingerView : public QWidget {
    Q_OBJECT
public:
    explicit FingerView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_AcceptTouchEvents); }
    Q_INVOKABLE bool touch_hold(QPointF p) {
        holds.push_back(p);
        return answer;
    }
    int touches = 0, mice = 0;
    bool answer = true;
    std::vector<QPointF> holds;

protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            ++touches;
            e->accept();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            ++mice;
            return true;
        default:
            return QWidget::event(e);
        }
    }
};

struct LayerFixture : ::testing::Test {
    Game game;
    std::unique_ptr<QWidget> main;
    TouchLayer* layer = nullptr;
    static inline QPointingDevice* dev = QTest::createTouchDevice(); // one for the run, as a platform has
    long long ms = 1000;

    void SetUp() override {
        Touch::reset();
        K::bind(&game);
        K::set_scale(1.0);
        main = std::make_unique<QWidget>();
        main->resize(1000, 700);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        skew = test::touch_skew(win(), dev);
        layer = new TouchLayer(main.get());
        layer->clock = [this] { return ms; };
        // The layer's own frames come on real time; here every frame is stepped on the test's clock,
        // so that a frame falling due while events are handled cannot slow a glide being measured.
        for (auto* t : layer->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            t->stop();
    }
    void TearDown() override {
        main.reset();
        Touch::reset();
        K::bind(nullptr);
    }
    QWindow* win() { return main->windowHandle(); }
    QPoint skew;
    void down(QPoint p, int id = 0) { QTest::touchEvent(win(), dev).press(id, p - skew); }
    void move(QPoint p, int id = 0) { QTest::touchEvent(win(), dev).move(id, p - skew); }
    void up(QPoint p, int id = 0) { QTest::touchEvent(win(), dev).release(id, p - skew); }
    void tap(QPoint p) {
        down(p);
        up(p);
        ms += 1000; // no double taps between the cases
    }
    // Frames of 16 ms for a while.
    void wait(double secs) {
        for (double t = 0; t < secs; t += 0.016) {
            ms += 16;
            layer->step(0.016);
        }
    }
    QPushButton* button(QRect r, int* clicks, QWidget* parent = nullptr) {
        auto* b = new QPushButton("Go", parent ? parent : main.get());
        b->setGeometry(r);
        b->show();
        QObject::connect(b, &QPushButton::clicked, [clicks] { ++*clicks; });
        return b;
    }
};

} // namespace

TEST_F(LayerFixture, ATapBesideAButtonLandsOnItWithinEighteenUnits) {
    int a = 0, b = 0, off = 0;
    button(QRect(300, 300, 120, 40), &a);
    button(QRect(460, 300, 120, 40), &b); // 40 units to the right of the first
    QPushButton* disabled = button(QRect(300, 420, 120, 40), &off);
    disabled->setEnabled(false);
    struct Case {
        QPoint at;
        int a, b;
    };
    const Case cases[] = {
        {{290, 320}, 1, 0}, // 10 units left of the first
        {{280, 320}, 0, 0}, // 20 units left: too far
        {{435, 320}, 1, 0}, // between them, nearer the first
        {{450, 320}, 0, 1}, // between them, nearer the second
        {{360, 410}, 0, 0}, // beside the disabled one only
        {{360, 290}, 1, 0}, // above
    };
    for (const Case& c : cases) {
        a = b = 0;
        tap(c.at);
        EXPECT_EQ(a, c.a) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(b, c.b) << c.at.x() << "," << c.at.y();
    }
    EXPECT_EQ(off, 0);
}

TEST_F(LayerFixture, PressesOnControlsOrUnderAWindowAreNeverMoved) {
    int clicks = 0;
    button(QRect(300, 300, 120, 40), &clicks);
    auto* field = new QLineEdit(main.get());
    field->setGeometry(180, 300, 110, 40); // ends 10 units left of the button
    field->show();
    auto* slider = new QSlider(Qt::Horizontal, main.get());
    slider->setGeometry(300, 350, 120, 20);
    slider->show();
    tap(QPoint(360, 355)); // on the slider, 15 units below the button
    tap(QPoint(285, 320)); // on the field, 15 units left of the button
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(field->hasFocus());
    // A window's panel over the button: the button beneath is never pressed.
    auto* cover = new KPanel(K::sb(K::C_PARCH), main.get());
    cover->setGeometry(295, 280, 300, 200);
    cover->show();
    tap(QPoint(360, 320));
    tap(QPoint(292, 320)); // just outside the window, 8 units beside the covered button
    EXPECT_EQ(clicks, 0);
}

TEST_F(LayerFixture, ASnappedFingerNeverReachesTheViewBeneath) {
    auto* view = new FingerView(main.get());
    view->setGeometry(main->rect());
    view->show();
    int clicks = 0;
    button(QRect(300, 300, 120, 40), &clicks);
    tap(QPoint(290, 320));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(view->touches, 0);
    // Away from every button the view gets the touch itself, and no mouse events made from it.
    tap(QPoint(700, 600));
    EXPECT_EQ(view->touches, 2);
    EXPECT_EQ(view->mice, 0);
}

TEST_F(LayerFixture, ARestingFingerShowsTheTooltipAndThenDoesNotClick) {
    int clicks = 0;
    QPushButton* b = button(QRect(300, 300, 120, 40), &clicks);
    b->setToolTip("Click to go");
    down(QPoint(340, 320));
    wait(0.45);
    EXPECT_EQ(layer->tip_text(), "") << "not yet at 450 ms";
    wait(0.05);
    EXPECT_EQ(layer->tip_text(), "Tap to go") << "touch wording";
    QWidget* tip = layer->tip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->geometry().bottom() + 1, 320 - 46);
    up(QPoint(340, 320));
    EXPECT_EQ(clicks, 0);
    wait(3.4);
    EXPECT_EQ(layer->tip_text(), "Tap to go");
    wait(0.15);
    EXPECT_EQ(layer->tip_text(), "");

    // Near the top edge it stands below the finger; the next press takes it away.
    QPushButton* top = button(QRect(300, 10, 120, 40), &clicks);
    top->setToolTip("High up");
    down(QPoint(340, 20));
    wait(0.5);
    ASSERT_TRUE(layer->tip());
    EXPECT_EQ(layer->tip()->y(), 20 + 56);
    up(QPoint(340, 20));
    ms += 1000;
    down(QPoint(800, 600));
    EXPECT_EQ(layer->tip_text(), "");
    up(QPoint(800, 600));
    EXPECT_EQ(clicks, 0);
}

TEST_F(LayerFixture, MovingOrASecondFingerMakesNoLongPress) {
    int clicks = 0;
    button(QRect(300, 300, 120, 40), &clicks)->setToolTip("Go");
    down(QPoint(340, 320));
    move(QPoint(355, 320)); // 15 units
    move(QPoint(340, 320));
    wait(0.6);
    EXPECT_EQ(layer->tip_text(), "");
    up(QPoint(340, 320));
    EXPECT_EQ(clicks, 1) << "a press that came back onto its button still clicks";
    ms += 1000;
    QTest::touchEvent(win(), dev).press(0, QPoint(340, 320) - skew).press(1, QPoint(600, 500) - skew);
    wait(0.6);
    EXPECT_EQ(layer->tip_text(), "");
    EXPECT_TRUE(Fingers::gesture);
    QTest::touchEvent(win(), dev).release(0, QPoint(340, 320) - skew).release(1, QPoint(600, 500) - skew);
}

TEST_F(LayerFixture, ALongPressOnAViewThatAnswersShowsNoTooltip) {
    auto* view = new FingerView(main.get());
    view->setGeometry(100, 100, 400, 300);
    view->setToolTip("A tip of its own");
    view->show();
    down(QPoint(150, 180));
    wait(0.5);
    ASSERT_EQ(view->holds.size(), 1u);
    EXPECT_EQ(view->holds[0], QPointF(50, 80)) << "in the view's own coordinates";
    EXPECT_EQ(layer->tip_text(), "");
    up(QPoint(150, 180));
    ms += 1000;
    view->answer = false; // nothing there: the ordinary tooltip
    down(QPoint(150, 180));
    wait(0.5);
    EXPECT_EQ(layer->tip_text(), "A tip of its own");
    up(QPoint(150, 180));
}

namespace {
// A list of 40 buttons 50 units high in a 300-unit window.
struct ListFixture : LayerFixture {
    QScrollArea* list = nullptr;
    int clicks = 0;
    void SetUp() override {
        LayerFixture::SetUp();
        auto* col = new QWidget;
        auto* lay = new QVBoxLayout(col);
        lay->setSpacing(0);
        lay->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 40; ++i) {
            auto* b = new QPushButton(QString("Row %1").arg(i));
            b->setFixedHeight(50);
            QObject::connect(b, &QPushButton::clicked, [this] { ++clicks; });
            lay->addWidget(b);
        }
        list = new QScrollArea(main.get());
        list->setWidgetResizable(true);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setWidget(col);
        list->setGeometry(100, 100, 300, 300);
        list->show();
        QCoreApplication::processEvents();
        ASSERT_GT(list->verticalScrollBar()->maximum(), 1000);
    }
    // A drag of the first finger in steps of `each` every `step_ms`.
    void drag(QPoint from, QPoint each, int steps, int step_ms) {
        down(from);
        QPoint p = from;
        for (int i = 0; i < steps; ++i) {
            ms += step_ms;
            p += each;
            move(p);
        }
    }
};
} // namespace

TEST_F(ListFixture, AVerticalDragScrollsTheListAndClicksNothing) {
    drag(QPoint(200, 350), QPoint(0, -20), 10, 40); // 200 units up, slowly
    EXPECT_TRUE(layer->scrolling());
    EXPECT_EQ(list->verticalScrollBar()->value(), 200 - 20) << "the drag counts from where scrolling began";
    ms += 200;
    up(QPoint(200, 150));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(layer->gliding()) << "released long after the last move";

    // Sideways on a list that scrolls only up and down: no scrolling, the press stays the button's.
    ms += 1000;
    const int before = list->verticalScrollBar()->value();
    drag(QPoint(150, 350), QPoint(20, 0), 5, 40);
    EXPECT_FALSE(layer->scrolling());
    EXPECT_EQ(list->verticalScrollBar()->value(), before);
    up(QPoint(250, 350));
}

TEST_F(ListFixture, AFlickGlidesAndSlowsDown) {
    drag(QPoint(200, 390), QPoint(0, -10), 25, 10); // 1,000 units a second
    ms += 10;
    up(QPoint(200, 140));
    ASSERT_EQ(layer->gliding(), list);
    EXPECT_NEAR(layer->velocity().y(), 1000, 10);
    const int at = list->verticalScrollBar()->value();
    wait(0.15);
    EXPECT_GT(list->verticalScrollBar()->value(), at + 80);
    EXPECT_NEAR(layer->velocity().y(), 1000 * std::exp(-4.5 * 0.16), 60) << "about halved in 0.15 s";
    wait(1.5);
    EXPECT_EQ(layer->gliding(), nullptr) << "stopped below 30 units a second";
    EXPECT_EQ(clicks, 0);
}

TEST_F(LayerFixture, AWindowThatDoesNotFitHasItsListSqueezedThenRestored) {
    auto* holder = new QWidget(main.get());
    holder->setGeometry(0, 0, 900, 600);
    holder->show();
    Window w = K::window("Long", 500);
    auto* col = new QWidget;
    col->setMinimumHeight(2000);
    QScrollArea* list = K::scroll(col, 700); // the window asks for far more than 600
    w.body->add(list);
    w.root->setParent(holder);
    w.root->show();
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_LT(list->minimumHeight(), 700);
    EXPECT_GE(list->minimumHeight(), 150);
    EXPECT_LE(w.panel->minimumSizeHint().height(), 600 - 12 + 1) << "the frame fits the room";
    holder->resize(900, 1100);
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->minimumHeight(), 700) << "back to its full height";
}

TEST_F(LayerFixture, SafeMarginsAndTheKeyboardLiftPlaceTheRoom) {
    Touch::test_screen.size = QSize(2000, 1400); // two pixels a unit on this 1000 by 700 window
    Touch::test_screen.mobile = true;
    Touch::test_screen.safe = QRect(80, 0, 2000 - 80 - 40, 1400 - 60);
    int placed = 0;
    layer->relayout = [&] { ++placed; };
    layer->refit();
    EXPECT_EQ(layer->room(), QRect(40, 0, 1000 - 40 - 20, 700 - 30));
    EXPECT_GT(placed, 0);
    // A field that the keyboard (600 pixels, 300 units) would cover lifts the room until its foot
    // is 16 units above the keyboard; a press elsewhere puts the keyboard away.
    Touch::test_screen.kb = 600;
    auto* screen = new QWidget(main.get());
    layer->relayout = [&] { screen->setGeometry(layer->room()); };
    layer->refit();
    screen->show();
    auto* field = new QLineEdit(screen);
    field->setGeometry(60, 560, 200, 40); // 100 to 300 across the window
    field->show();
    tap(QPoint(150, 580));
    ASSERT_TRUE(field->hasFocus());
    wait(0.02);
    EXPECT_DOUBLE_EQ(layer->lift(), 600 + 16 - 400);
    wait(0.1);
    EXPECT_DOUBLE_EQ(layer->lift(), 216) << "steady once lifted";
    EXPECT_EQ(screen->y(), -216);
    tap(QPoint(800, 100));
    wait(0.02);
    EXPECT_DOUBLE_EQ(layer->lift(), 0);
}

TEST_F(LayerFixture, FullScreensThatNeedMoreRoomAreShrunkToFit) {
    main->resize(1920, 1080);
    EXPECT_DOUBLE_EQ(layer->screen_fit("zz::TitleScreen"), 1.0) << "1920 by 1080 units";
    game.settings["ui_scale"] = 1.5; // now 1280 by 720 units
    const std::pair<const char*, double> cases[] = {{"zz::TitleScreen", 0.8},
                                                    {"zz::NewGameScreen", 720.0 / 1010},
                                                    {"zz::CastleView", 1280.0 / 1690},
                                                    {"zz::BattleScreen", 1280.0 / 1850},
                                                    {"zz::GameScreen", 1.0}};
    for (const auto& [cls, want] : cases)
        EXPECT_NEAR(layer->screen_fit(cls), want, 1e-9) << cls;
}

TEST_F(LayerFixture, BadTouchesLeaveNothingStuck) {
    int clicks = 0;
    QPushButton* b = button(QRect(300, 300, 120, 40), &clicks);
    // Five fingers, lifted in any order.
    for (int i = 0; i < 5; ++i)
        down(QPoint(50 + 100 * i, 600), i);
    for (int i : {3, 0, 4, 1, 2})
        up(QPoint(50 + 100 * i, 600), i);
    EXPECT_FALSE(layer->pressing());
    // A touch the platform takes back mid-press does not click.
    ms += 1000;
    down(QPoint(340, 320));
    EXPECT_FALSE(Fingers::gesture) << "one finger down again";
    EXPECT_TRUE(b->isDown());
    move(QPoint(341, 320));
    {
        QList<QEventPoint> pts{
            QEventPoint(0, QEventPoint::State::Stationary, QPointF(341, 320), QPointF(341, 320))};
        QTouchEvent cancel(QEvent::TouchCancel, dev, Qt::NoModifier, pts);
        QCoreApplication::sendEvent(win(), &cancel);
    }
    EXPECT_FALSE(layer->pressing());
    EXPECT_FALSE(b->isDown());
    // The button closed under a resting finger: the lift is harmless.
    ms += 1000;
    down(QPoint(340, 320));
    delete b;
    wait(0.6);
    up(QPoint(340, 320));
    EXPECT_EQ(clicks, 0);
    // And a later tap still works.
    int again = 0;
    button(QRect(300, 300, 120, 40), &again);
    tap(QPoint(340, 320));
    EXPECT_EQ(again, 1);
}

#include "touch_layer_test.moc"
