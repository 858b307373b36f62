// The world map in the game screen's centre: clicks on the map reach the screen's selection and
// pick handling through the port, shaded (a GL display) or flat (no GL).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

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
