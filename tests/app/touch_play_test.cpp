// A new player on a phone, by touch alone: the program's window with its touch layer, fingers
// made by the platform's touch events, and nothing clicked in code.
#include "zz_paths.h"
#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QPointingDevice>
#include <QTest>

#include <gtest/gtest.h>

#include "app/main_scene.h"
#include "core/game.h"
#include "ui/game_screen.h"
#include "ui/map_port.h"
#include "ui/map_view_port.h"
#include "ui/new_game_screen.h"
#include "ui/place_panel.h"
#include "ui/title_screen.h"
#include "ui/touch.h"
#include "ui/touch_layer.h"
#include "ui/touch_probe.h"

using namespace zz;

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The visible button of that text on the window.
QAbstractButton* button(QWidget* top, const QString& text) {
    for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().trimmed().compare(text, Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

} // namespace

TEST(TouchPlay, ANewPlayerFoundsARealmAndPicksTheSeatByFingerAlone) {
    GameSetup setup;
    setup.data_dir = std::filesystem::path(ZZ_FIXTURES) / "small";
    setup.seed = 2;
    Game game(setup);
    const UserArgs args({"--phone=1280x720x320", "--safe=60,0,30,20"});
    Main::read_emulation(args, game);
    Main m(game, args);
    ASSERT_TRUE(m.start());
    m.resize(1280, 720);
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    settle();
    static QPointingDevice* dev = QTest::createTouchDevice();
    const QPoint skew = test::touch_skew(m.windowHandle(), dev);
    // A tap a few units beside the control, where a finger often lands.
    auto tap = [&](QPoint p) {
        QTest::touchEvent(m.windowHandle(), dev).press(0, p - skew);
        QTest::touchEvent(m.windowHandle(), dev).release(0, p - skew);
        settle();
        QTest::qWait(400); // no double taps between the steps
    };
    auto beside = [&](QAbstractButton* b) {
        const QRect r(b->mapTo(&m, QPoint(0, 0)), b->size());
        return QPoint(r.center().x(), r.top() - 6);
    };

    // The screens keep out of the display's edges.
    ASSERT_TRUE(qobject_cast<TitleScreen*>(m.screen()));
    EXPECT_EQ(m.screen()->geometry(), QRect(60, 0, 1280 - 90, 720 - 20));

    QAbstractButton* begin = button(&m, "Begin"); // no realm saved yet
    ASSERT_TRUE(begin);
    tap(beside(begin));
    ASSERT_TRUE(qobject_cast<NewGameScreen*>(m.screen()));
    QAbstractButton* raise = button(&m, "Raise My Banner!");
    ASSERT_TRUE(raise);
    tap(beside(raise));
    ASSERT_TRUE(m.gs() && m.screen() == m.gs());
    EXPECT_TRUE(game.running);

    // The welcome window, then the seat on the map by a finger a little off its marker.
    GameScreen* gs = m.gs();
    QTest::qWait(300);
    settle();
    QWidget* welcome = gs->findChild<QWidget*>("Welcome");
    ASSERT_TRUE(welcome);
    QAbstractButton* go = nullptr;
    for (QAbstractButton* b : welcome->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() != "X") go = b;
    ASSERT_TRUE(go);
    tap(beside(go));
    EXPECT_FALSE(gs->findChild<QWidget*>("Welcome")) << "closed by the tap";
    const std::string seat = game.P().seat;
    QWidget* map = gs->map->widget();
    gs->map->center_on(seat, 4.0);
    // The markers a tap is tested against are those of the last picture drawn.
    if (auto* shaded = dynamic_cast<MapViewPort*>(gs->map))
        shaded->view()->render_image();
    else if (auto* flat = dynamic_cast<MapFlatPort*>(gs->map))
        flat->view()->render_image();
    settle();
    const QPoint at = map->mapTo(&m, map->rect().center()) + QPoint(0, 10);
    tap(at);
    EXPECT_EQ(gs->map->selected(), seat);
    ASSERT_TRUE(gs->place_panel);
    EXPECT_EQ(gs->place_panel->pid, seat);
    // The panel's tab by touch.
    QAbstractButton* army = gs->findChild<QAbstractButton*>("Tab_army");
    ASSERT_TRUE(army && army->isVisible());
    const QRect r(army->mapTo(&m, QPoint(0, 0)), army->size());
    tap(r.center());
    EXPECT_EQ(gs->place_panel->tab, "army");
    Touch::reset();
}
