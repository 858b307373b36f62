/*
 * Checks the map camera's arithmetic, the choice between click and drag, and the hit tests for
 * places, armies and carts, using plain values and no widget. A world point lands on the screen at
 * the point times the zoom plus the offset, and the expected positions follow from that. Clamping
 * works on the map grown by 180 units on every side.
 */
#include <gtest/gtest.h>

#include "ui/map_camera.h"
#include "ui/map_pick.h"

using namespace zz;

namespace {

MapCamera camera(double w, double h) {
    MapCamera c;
    c.bounds = Rect{0, 0, 1750, 2684};
    c.size = QSizeF(w, h);
    return c;
}

} // namespace

TEST(MapCamera, FitZoomStaysWithinItsRange) {
    EXPECT_DOUBLE_EQ(camera(0, 720).min_zoom(), 0.3);                // no width yet
    // 1080 / 2744 is about 0.39, where 2744 is the map's height plus 60. The width would allow
    // more, so the height sets the limit.
    EXPECT_NEAR(camera(1280, 1080).min_zoom(), 1080.0 / 2744, 1e-9); // height decides
    EXPECT_DOUBLE_EQ(camera(200, 100).min_zoom(), 0.3);              // never below 0.3
    EXPECT_DOUBLE_EQ(camera(9000, 9000).min_zoom(), 1.0);            // never above 1
}

TEST(MapCamera, WheelZoomStopsAtBothEndsAndKeepsThePointUnderThePointer) {
    MapCamera c = camera(1280, 720);
    c.zoom = 2.0;
    c.offset = QPointF(-300, -900);
    const QPointF at(400, 300);
    const QPointF w = c.to_world(at);
    c.zoom_at(at, 1.12);
    EXPECT_NEAR(c.zoom, 2.24, 1e-9);
    EXPECT_NEAR(c.to_world(at).x(), w.x(), 1e-9);
    EXPECT_NEAR(c.to_world(at).y(), w.y(), 1e-9);
    // About 25 steps lead from 2.24 to 36; the rest push against the limit, which must hold
    // exactly.
    for (int i = 0; i < 200; ++i)
        c.zoom_at(at, 1.12);
    EXPECT_DOUBLE_EQ(c.zoom, 36.0);
    for (int i = 0; i < 400; ++i)
        c.zoom_at(at, 1 / 1.12);
    EXPECT_DOUBLE_EQ(c.zoom, c.min_zoom());
}

TEST(MapCamera, ClampCentresANarrowMapAndHoldsTheEdgesOfAWideOne) {
    MapCamera c = camera(1920, 1080);
    c.zoom = 0.3; // the grown map (2110 x 3044 units) is 633 pixels wide: narrower than the view
    c.offset = QPointF(500, -50);
    c.clamp();
    // The grown map's left and right edges on the screen; their middle must be that of the 1920
    // pixel view.
    const double left = (0 - 180) * 0.3 + c.offset.x(), right = (1750 + 180) * 0.3 + c.offset.x();
    EXPECT_NEAR((left + right) / 2, 960, 1e-9);
    const QPointF held = c.offset;
    c.offset += QPointF(300, 0); // a pan sideways is undone
    c.clamp();
    EXPECT_NEAR(c.offset.x(), held.x(), 1e-9);

    c.zoom = 4; // far wider than the view: the near edge may not come inside it
    c.offset = QPointF(1000, 900);
    c.clamp();
    // The grown map starts at -180, so an offset of 180 * 4 = 720 puts its edge exactly at the
    // view's zero.
    EXPECT_NEAR(c.offset.x(), 180 * 4, 1e-9);
    EXPECT_NEAR(c.offset.y(), 180 * 4, 1e-9);
    c.offset = QPointF(-1e6, -1e6);
    c.clamp();
    // The far edge meets the view's right side: 1920 - 1930 * 4 = -5800.
    EXPECT_NEAR(c.offset.x(), 1920 - (1750 + 180) * 4, 1e-9);
    EXPECT_NEAR(c.offset.y(), 1080 - (2684 + 180) * 4, 1e-9);
}

TEST(MapCamera, ZoomChangeIsReportedOnlyBeyondTheTolerance) {
    MapCamera c = camera(1280, 720);
    c.zoom = 3;
    EXPECT_TRUE(c.apply());
    // Only 0.00005 away from the reported zoom, so it passes silently; 3.0002 is far enough to be
    // reported.
    c.zoom = 3.00005;
    EXPECT_FALSE(c.apply());
    c.zoom = 3.0002;
    EXPECT_TRUE(c.apply());
}

TEST(MapCamera, ResizeKeepsTheCentre) {
    MapCamera c = camera(1280, 720);
    c.zoom = 5;
    // At zoom 5 the view spans only a few hundred units around this point, well clear of the
    // edges, so clamping cannot shift the centre.
    c.center_on(QPointF(800, 1500));
    c.resize(QSizeF(1920, 1080));
    const QPointF centre = c.to_world(QPointF(960, 540));
    EXPECT_NEAR(centre.x(), 800, 1e-9);
    EXPECT_NEAR(centre.y(), 1500, 1e-9);
}

TEST(MapZoom, DetailFadeRunsFromZoomTwoToSix) {
    EXPECT_DOUBLE_EQ(MapZoom::detail_fade(2.0), 0.0);
    // Halfway along the range: (4 - 2) / (6 - 2). Past six the value stays at 1.
    EXPECT_DOUBLE_EQ(MapZoom::detail_fade(4.0), 0.5);
    EXPECT_DOUBLE_EQ(MapZoom::detail_fade(6.0), 1.0);
    EXPECT_DOUBLE_EQ(MapZoom::detail_fade(30.0), 1.0);
}

TEST(MapDrag, SixPixelsIsStillAClickSevenPans) {
    struct Case {
        double dx;
        bool left;
        bool click;
    };
    // Without the left button there is neither a drag nor a click, whatever the distance.
    for (const Case k :
         {Case{6, true, true}, Case{7, true, false}, Case{0, false, false}, Case{20, false, false}}) {
        MapDrag d;
        d.press(QPointF(100, 100), QPointF(-50, -60), k.left);
        const auto off = d.move(QPointF(100 + k.dx, 100));
        EXPECT_EQ(off.has_value(), k.dx > 6) << k.dx;
        if (off) {
            // Once past the threshold the whole movement counts, the first six pixels included:
            // -50 + 7 = -43.
            EXPECT_EQ(*off, QPointF(-50 + k.dx, -60));
        }
        EXPECT_EQ(d.release(), k.click) << k.dx << " left " << k.left;
    }
    MapDrag right;
    right.press(QPointF(10, 10), QPointF(0, 0), false, true); // a right press drags at once
    EXPECT_EQ(right.move(QPointF(12, 10)), QPointF(2, 0));
    EXPECT_FALSE(right.release());
}

TEST(MapPick, NearestMarkerWithinItsRadiusFirstDrawnOnATie) {
    const std::vector<MapMarker> m{{"a", {100, 100}, 12}, {"b", {110, 100}, 12}, {"c", {200, 100}, 12}};
    EXPECT_EQ(MapPick::place_at(m, {104, 100}, 0), "a");
    EXPECT_EQ(MapPick::place_at(m, {105, 100}, 0), "a"); // equal distance: drawn first
    // 7 pixels from "a" and 3 from "b": both are in reach and the nearer wins.
    EXPECT_EQ(MapPick::place_at(m, {107, 100}, 0), "b");
    EXPECT_EQ(MapPick::place_at(m, {220, 100}, 0), "");
    EXPECT_EQ(MapPick::place_at(m, {220, 100}, 16), "c"); // a finger reaches further
}

TEST(MapPick, OwnArmyInReachWinsEvenWhenFarther) {
    // Armies are measured against the point 14 pixels lower.
    const std::vector<MapMover> a{{"theirs", {100, 114}, false}, {"mine", {118, 114}, true}};
    // "theirs" lies exactly on the lowered point and "mine" 18 away, yet the player's own army is
    // chosen.
    EXPECT_EQ(MapPick::army_at(a, {100, 100}, 0), "mine");
    EXPECT_EQ(MapPick::army_at(a, {79, 100}, 0), "theirs"); // mine is 39 away: out of reach
    EXPECT_EQ(MapPick::army_at(a, {78, 100}, 0), "");       // 22 away is out
    EXPECT_EQ(MapPick::army_at(a, {70, 100}, 0), "");
    // 30 pixels away is in reach with the extra 16, while "mine" at 48 is still out.
    EXPECT_EQ(MapPick::army_at(a, {70, 100}, 16), "theirs");
}

TEST(MapPick, CartsAreHitFromZoomPointNineFirstInTableOrder) {
    const std::vector<MapMover> c{{"c1", {100, 106}, false}, {"c2", {100, 106}, false}};
    EXPECT_EQ(MapPick::cart_at(c, {100, 100}, 0, 0.89), "");
    EXPECT_EQ(MapPick::cart_at(c, {100, 100}, 0, 0.9), "c1");
    // The zoom is high enough here, so it is the 14 pixels sideways that miss.
    EXPECT_EQ(MapPick::cart_at(c, {114, 100}, 0, 1.0), "");
}
