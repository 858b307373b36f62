// The map of an online game, fed by the world's messages: what the world pitches, moves or clears
// in the wilds shows on the map as soon as the message is read.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QPainter>

#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "net/mirror.h"
#include "sim/wilds.h"
#include "ui/map_view.h"

namespace zz {
namespace {

Var v(const char* k, Var body = Var::object()) {
    body["t"] = "v";
    body["k"] = k;
    return body;
}

// An outlaw camp the world pitched after the lord logged in stands on the lord's map; moved, it
// stands where the world now says; cleared away, it is gone.
TEST(OnlineMap, ACampTheWorldPitchesMovesOrClearsShowsOnTheMapAtOnce) {
    // The world's own game, where the camp is pitched, and the lord's copy of it.
    Game world{fixture::small_map_setup()};
    ASSERT_EQ(world.new_game(Var{{"nosave", true}, {"start", "cornwall"}}), "");
    world.wilds->clear();
    const Point near{world.place_pos("cornwall")[0] + 30, world.place_pos("cornwall")[1] + 10};
    const std::string oid = world.wilds->spawn_camp(false, true, near);
    ASSERT_FALSE(oid.empty());
    Var camps = world.wilds->save_state()["camps"];
    ASSERT_TRUE(camps.contains(oid));

    Game g = fixture::small_map_game();
    Mirror m{g};
    m.apply(v("begin", Var{{"h", "h1"},
                           {"clock", 100.0},
                           {"pace", 1.0},
                           {"next_id", 5000},
                           {"humans", Var::array({"h1"})},
                           {"world", Var{{"name", "Albion"}}}}));
    m.apply(v("me", Var{{"P", Var{{"name", "Alys"}, {"house", "Tre"}}},
                        {"F", Var{{"id", "h1"}, {"kind", "player"}, {"name", "Alys"}}},
                        {"offers", Var::array()}}));
    m.apply(v("ready"));
    MapView view(g);
    view.resize(1280, 720);
    const auto wild = [&](const Var& list) {
        m.apply(v("wild", Var{{"w", Var{{"finds", Var::object()},
                                        {"camps", list},
                                        {"gone", Var::object()},
                                        {"veins", Var::object()}}}}));
    };
    // Whether the camp's icon is drawn in a pass over the map about a point.
    const auto drawn_at = [&](const Point& at) {
        std::vector<MapView::DrawnBox> drawn;
        view.center_on(QPointF(at[0], at[1]), 4.0);
        view.drawn = &drawn;
        QImage img(1280, 720, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        view.paint_overlay(p);
        view.drawn = nullptr;
        const QPointF c = view.to_screen(QPointF(at[0], at[1]));
        return std::any_of(drawn.begin(), drawn.end(), [&](const MapView::DrawnBox& d) {
            return !d.label && d.what.toStdString() == oid && d.box.adjusted(-4, -4, 4, 4).contains(c);
        });
    };
    const Point first = world.wilds->camps.at(oid).pos;
    EXPECT_FALSE(drawn_at(first));
    wild(camps);
    EXPECT_TRUE(drawn_at(first));
    const Point moved{first[0] + 60, first[1] + 20};
    camps[oid]["pos"] = Var::array({moved[0], moved[1]});
    wild(camps);
    EXPECT_TRUE(drawn_at(moved));
    EXPECT_FALSE(drawn_at(first));
    wild(Var::object());
    EXPECT_FALSE(drawn_at(moved));
}

} // namespace
} // namespace zz
