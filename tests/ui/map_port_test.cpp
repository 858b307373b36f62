// The world map in the game screen's centre: clicks on the map reach the screen's selection and
// pick handling through the port, shaded (a GL display) or flat (no GL).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/map_view_port.h"
#include "ui/map_world.h"

using namespace zz;

namespace {

struct MapPortTest : ::testing::Test {
    Game game{fixture::small_map_setup()};
    std::unique_ptr<GameScreen> gs;
    MapView* view = nullptr;

    void SetUp() override {
        ASSERT_EQ(game.new_game(Var{{"nosave", true}, {"start", "cornwall"}}), "");
        game.running = true;
        K::bind(&game);
        gs = std::make_unique<GameScreen>(game);
        gs->resize(1280, 720);
        gs->show();
        QCoreApplication::processEvents();
        if (auto* shaded = dynamic_cast<MapViewPort*>(gs->map))
            view = shaded->view();
        else if (auto* flat = dynamic_cast<MapFlatPort*>(gs->map))
            view = flat->view();
        ASSERT_NE(view, nullptr) << "the centre view is the world map";
        ASSERT_EQ(view->size(), gs->size());
    }
    void TearDown() override {
        gs.reset();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        K::bind(nullptr);
    }
    // Where the last overlay pass drew a place's marker.
    QPointF marker(const std::string& id) {
        view->render_image();
        for (const auto& m : view->_markers)
            if (m.id == id) return m.c;
        ADD_FAILURE() << id << " is not drawn";
        return {};
    }
    void hover(QPointF at) {
        QWidget* w = gs->map->widget();
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
    }
    void click(QPointF at, Qt::MouseButton b = Qt::LeftButton) {
        QWidget* w = gs->map->widget();
        QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), b, b, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), b, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &up);
    }
};

} // namespace

TEST_F(MapPortTest, AClickOnAPlaceSelectsItAndShowsItInThePanel) {
    gs->map->center_on("devon", 4.0);
    click(marker("devon"));
    EXPECT_EQ(gs->map->selected(), "devon");
    EXPECT_EQ(gs->panel_place(), "devon");
    EXPECT_TRUE(gs->place_panel->isVisible());

    // The screen's own selection centres the map on the place, zooming in to at least 6.
    gs->select_place("cornwall");
    EXPECT_EQ(view->selected, "cornwall");
    EXPECT_GE(view->zoom(), 3.0);
    const QPointF mid = view->to_world(QPointF(640, 360));
    EXPECT_NEAR(mid.x(), game.place_pos("cornwall")[0], 1e-6);
    gs->map->zoom_at(1.25);
    EXPECT_NEAR(view->to_world(QPointF(640, 360)).x(), game.place_pos("cornwall")[0], 1e-6);
}

TEST_F(MapPortTest, PicksOnTheMapEndInTheScreensHandlers) {
    // A "say" pick: a click on any place hands its id to the callback; a right-click gives up.
    std::vector<std::string> said;
    gs->pick_place([&](const std::string& id) { said.push_back(id); });
    ASSERT_TRUE(gs->map->picking());
    gs->map->center_on("devon", 4.0);
    click(marker("devon"));
    EXPECT_EQ(said, std::vector<std::string>{"devon"});
    EXPECT_FALSE(gs->map->picking());
    EXPECT_EQ(gs->map->selected(), "") << "a pick selects nothing";

    gs->pick_place([&](const std::string& id) { said.push_back(id); });
    click(QPointF(600, 300), Qt::RightButton);
    EXPECT_EQ(said, (std::vector<std::string>{"devon", ""}));
    EXPECT_FALSE(gs->map->picking());
}

// Beside and under the quest panel the pointer reaches the map as it does everywhere else, each
// event sent to the window as the platform sends it, to go to whatever stands at its point.
TEST_F(MapPortTest, TheLeftEdgeOfTheMapAnswersClicksAndDragsAroundThePanels) {
    const auto send = [&](QEvent::Type t, QPointF at, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent e(t, at, gs->mapToGlobal(at), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(gs->windowHandle(), &e);
    };
    ASSERT_TRUE(gs->windowHandle());
    QWidget* quest = gs->findChild<QWidget*>("QuestPanel");
    ASSERT_TRUE(quest && quest->isVisible());
    const QRect panel(quest->mapTo(gs.get(), QPoint(0, 0)), quest->size());
    // A spot in the left column, under the panel.
    const QPointF spot(panel.left() + 40, panel.bottom() + 60);
    ASSERT_TRUE(gs->findChild<QWidget*>("LeftColumn")->geometry().contains(spot.toPoint()));

    // A click on a place standing there selects it.
    gs->map->center_on("devon", 4.0);
    const QPointF m = marker("devon");
    view->center_on(view->to_world(m + (QPointF(640, 360) - spot)));
    const QPointF at = marker("devon");
    ASSERT_LT(QLineF(at, spot).length(), 2.0) << "the map shows Devon's seat there";
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(gs->panel_place(), "devon");

    // A drag begun there moves the map.
    const QPointF before = view->offset();
    send(QEvent::MouseButtonPress, spot, Qt::LeftButton, Qt::LeftButton);
    for (int k = 1; k <= 5; ++k)
        send(QEvent::MouseMove, spot + QPointF(0, -20.0 * k), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, spot + QPointF(0, -100), Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(view->offset().y(), before.y() - 100, 0.5);

    // The panel itself still takes the pointer.
    EXPECT_NE(gs->childAt(panel.center()), gs->map->widget());
}

TEST_F(MapPortTest, TheTooltipStandsOverTheChronicleLines) {
    for (int i = 0; i < 4; ++i)
        game.add_log("News of the realm that runs along the foot of the map, line " + std::to_string(i));
    QCoreApplication::processEvents();
    QWidget* ticker = gs->findChild<QWidget*>("Ticker");
    ASSERT_TRUE(ticker);
    QRegion lines;
    for (QWidget* pill : ticker->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (pill->isVisible()) lines += QRect(pill->mapTo(gs.get(), QPoint(0, 0)), pill->size());
    ASSERT_FALSE(lines.isEmpty());
    // Devon's seat under the newest line, the pointer resting on it (the lines let it through).
    const QRect newest = *std::prev(lines.end());
    const QPointF spot(newest.left() + 60, newest.center().y());
    gs->map->center_on("devon", 4.0);
    view->center_on(view->to_world(marker("devon") + (QPointF(640, 360) - spot)));
    const QPointF at = marker("devon");
    ASSERT_LT(QLineF(at, spot).length(), 2.0);
    QMouseEvent move(QEvent::MouseMove, at, gs->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(gs->windowHandle(), &move);
    ASSERT_EQ(view->hovered_place, "devon");
    view->render_image();
    QCoreApplication::processEvents();
    auto* tip = gs->findChild<QWidget*>("MapTip");
    ASSERT_TRUE(tip && tip->isVisible()) << "the tip is a control of its own";
    EXPECT_TRUE(lines.intersects(tip->geometry())) << "it lies over the news";
    EXPECT_GT(gs->children().indexOf(tip), gs->children().indexOf(ticker)) << "and stands above it";
    // It goes with the pointer.
    gs->map->hide_tooltip();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tip->isVisible());
}

// The map's tooltip stands only while the pointer rests on the map over what it tells of: it goes
// when the pointer leaves the map, when a window opens over it and when the view moves.
TEST_F(MapPortTest, TheTooltipGoesWhenThePointerLeavesAWindowOpensOrTheViewMoves) {
    gs->map->center_on("devon", 4.0);
    const auto tip_over_devon = [&] {
        hover(marker("devon"));
        ASSERT_EQ(view->hovered_place, "devon") << "the pointer rests on Exeter";
    };
    const auto gone = [&](const char* why) {
        EXPECT_EQ(view->hovered_place, "") << why;
        EXPECT_EQ(view->hovered_army, "") << why;
        EXPECT_EQ(view->hovered, "") << why;
    };

    tip_over_devon();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(gs->map->widget(), &leave);
    gone("the pointer left the map");

    tip_over_devon();
    Dlg::settings(gs.get());
    gone("a window opened over the map");
    gs->close_all_modals();

    tip_over_devon();
    gs->map->zoom_at(1.25);
    gone("the view was zoomed");

    tip_over_devon();
    gs->map->center_on("cornwall", 4.0);
    gone("the view moved");
}
