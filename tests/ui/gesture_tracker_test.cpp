/*
 * Feeds scripted finger events to a Fingers tracker and checks the gestures it returns. A single
 * finger ends as a tap or a drag, depending on how far it strays from its press point. With two
 * fingers down, zoom, pan and turn describe the latest event, while mzoom and mpan stay neutral
 * until a mode has settled. The tracker keeps state between events, so the order of the feeds is
 * part of what is tested. The last test stands apart and checks static ray arithmetic without any
 * fingers.
 */
#include "ui/gesture_tracker.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

using namespace zz;

namespace {

using E = Fingers::Event;

// The time defaults to 0, so tests about distance alone run with the clock standing still.
E down(int id, double x, double y, long long ms = 0) {
    return {E::Down, id, QPointF(x, y), ms};
}
E up(int id, double x, double y, long long ms = 0) {
    return {E::Up, id, QPointF(x, y), ms};
}
E move(int id, double x, double y, long long ms = 0) {
    return {E::Move, id, QPointF(x, y), ms};
}

struct FingersTest : ::testing::Test {
    Fingers f;
    // The flag is static and outlives the fixture: left true, it would turn the next test's taps
    // into plain lifts.
    void SetUp() override { Fingers::gesture = false; }
    void TearDown() override { Fingers::gesture = false; }
    Fingers::Gesture tap_at(double x, double y, long long lift_ms) {
        // A failed EXPECT does not leave the helper, so the lift is still fed and no finger stays
        // down for the next tap.
        EXPECT_EQ(f.feed(down(0, x, y, lift_ms - 50)).k, "down");
        return f.feed(up(0, x, y, lift_ms));
    }
};

} // namespace

TEST_F(FingersTest, TapsAndDoubleTaps) {
    struct Case {
        const char* what;
        double x;
        long long ms;
        bool double_tap;
    };
    // Lift times and press points of taps made one after the other.
    const Case cases[] = {
        {"first tap", 100, 1000, false},
        {"300 ms later, 30 units away", 130, 1300, true},
        {"a third at once starts a new pair", 130, 1310, false},
        {"400 ms later is too late", 130, 1710, false},
        {"within the time but 50 units away", 180, 1800, false},
    };
    // One tracker lives through all rows, so each tap is judged against those before it and the
    // rows cannot be reordered. The tap at 1310 follows a finished pair by 10 ms and is still
    // single: a reported pair is used up.
    for (const auto& c : cases) {
        const auto g = tap_at(c.x, 50, c.ms);
        EXPECT_EQ(g.k, "tap") << c.what;
        EXPECT_EQ(g.double_tap, c.double_tap) << c.what;
        EXPECT_EQ(g.p, QPointF(c.x, 50)) << c.what;
    }
}

TEST_F(FingersTest, TapReportsThePressPointNotTheLift) {
    f.feed(down(0, 10, 10));
    f.feed(move(0, 20, 10)); // inside the slop
    // The lift is 11 units from the press, within the 14 allowed, so it still counts as a tap.
    const auto g = f.feed(up(0, 21, 10, 10));
    EXPECT_EQ(g.k, "tap");
    EXPECT_EQ(g.p, QPointF(10, 10));
}

TEST_F(FingersTest, DragLeavesTheSlopThenLiftIsNoTap) {
    f.feed(down(0, 0, 0));
    EXPECT_TRUE(f.feed(move(0, 10, 0)).empty());
    EXPECT_TRUE(f.feed(move(0, 14, 0)).empty()) << "14 units is still inside";
    auto g = f.feed(move(0, 15, 0));
    EXPECT_EQ(g.k, "drag");
    EXPECT_TRUE(g.first);
    EXPECT_EQ(g.from, QPointF(0, 0));
    // The drag starts at 15 after a silent move to 14, so rel is 1; the full 15 can only be had by
    // way of from.
    EXPECT_EQ(g.rel, QPointF(1, 0)) << "only the last step";
    g = f.feed(move(0, 25, 5));
    EXPECT_EQ(g.k, "drag");
    EXPECT_FALSE(g.first);
    EXPECT_EQ(g.rel, QPointF(10, 5));
    EXPECT_EQ(f.feed(up(0, 25, 5)).k, "up");
}

TEST_F(FingersTest, LiftsThatAreNoTap) {
    // A finger resting elsewhere on the screen, a long press the view answered, a cancelled touch.
    Fingers::gesture = true;
    f.feed(down(0, 5, 5));
    EXPECT_EQ(f.feed(up(0, 5, 5)).k, "up");
    Fingers::gesture = false;

    f.feed(down(0, 5, 5));
    // Set while the finger is down; without it this unmoved lift would be a tap.
    f.held = true;
    EXPECT_EQ(f.feed(up(0, 5, 5)).k, "up");

    f.feed(down(0, 5, 5));
    E lift = up(0, 5, 5);
    lift.cancelled = true;
    EXPECT_EQ(f.feed(lift).k, "up");

    EXPECT_TRUE(f.feed(up(7, 0, 0)).empty()) << "a finger not down";
    EXPECT_TRUE(f.feed(move(7, 0, 0)).empty());
}

TEST_F(FingersTest, PinchSettlesPastTheClearance) {
    f.feed(down(0, 100, 100));
    EXPECT_EQ(f.feed(down(1, 200, 100)).k, "more");
    // The second finger moves out 10 units a step: the spread passes 22 on the third step.
    int settled_at = -1;
    // The spread grows by 10, 20, then 30, so step 3 settles with mzoom 130/100. Step 4 gives
    // 140/130, and the product 1.4 is the whole zoom: nothing is lost by waiting.
    for (int step = 1; step <= 4; ++step) {
        const double d = 100 + 10 * step;
        const auto g = f.feed(move(1, 100 + d, 100));
        EXPECT_EQ(g.k, "two");
        EXPECT_NEAR(g.zoom, d / (d - 10), 1e-12);
        if (g.mode.empty()) {
            EXPECT_EQ(g.mzoom, 1.0);
            EXPECT_EQ(g.mpan, QPointF());
        } else if (settled_at < 0) {
            settled_at = step;
            EXPECT_EQ(g.mode, "pinch");
            EXPECT_NEAR(g.mzoom, d / 100.0, 1e-12) << "the whole spread since the base";
        } else {
            EXPECT_NEAR(g.mzoom, g.zoom, 1e-12) << "per event once settled";
        }
    }
    EXPECT_EQ(settled_at, 3);
}

TEST_F(FingersTest, MovingTogetherSettlesOnSlide) {
    f.feed(down(0, 100, 100));
    f.feed(down(1, 200, 100));
    // Each finger in turn moves 5 down: the midpoint passes 22 on the first finger's fifth move.
    Fingers::Gesture g;
    // The loop stops at the settling event, so g holds that one: at i = 8 the fingers stand at 125
    // and 120, and the midpoint has moved 22.5.
    for (int i = 0; i < 10 && g.mode.empty(); ++i)
        g = f.feed(move(i % 2, i % 2 ? 200 : 100, 105 + 5 * (i / 2)));
    EXPECT_EQ(g.mode, "slide");
    EXPECT_NEAR(g.mpan.y(), 22.5, 1e-9) << "the whole movement of the midpoint so far";
    EXPECT_NEAR(g.pan.y(), 2.5, 1e-9) << "this event moved the midpoint by half a step";
}

TEST_F(FingersTest, TwistAndCloseFingers) {
    f.feed(down(0, 100, 100));
    f.feed(down(1, 200, 100));
    // Turn the pair about its midpoint by 0.5 rad: arc 0.5 * 50 = 25 > 22.
    const double a = 0.5;
    // After this move alone the pair has turned only 0.25 rad and the midpoint has shifted about
    // 12, so nothing settles yet. The second move brings midpoint and spread back to their start,
    // leaving only the turn.
    f.feed(move(0, 150 - 50 * std::cos(a), 100 - 50 * std::sin(a)));
    const auto g = f.feed(move(1, 150 + 50 * std::cos(a), 100 + 50 * std::sin(a)));
    EXPECT_EQ(g.mode, "twist");
    EXPECT_NEAR(g.mturn, a, 1e-9);

    Fingers close;
    close.feed(down(0, 0, 0));
    close.feed(down(1, 6, 0));
    // The distance stays 6 while the pair swings a quarter turn, so the zero turn shows that the
    // angle is held back.
    const auto c = close.feed(move(1, 0, 6));
    EXPECT_EQ(c.zoom, 1.0) << "fingers 8 units apart or closer";
    EXPECT_EQ(c.turn, 0.0);
}

TEST_F(FingersTest, ThirdFingerIsIgnoredAndItsLiftRestartsThePhase) {
    f.feed(down(0, 100, 100));
    f.feed(down(1, 200, 100));
    EXPECT_EQ(f.feed(down(2, 300, 300)).k, "more");
    EXPECT_TRUE(f.feed(move(2, 320, 300)).empty());
    for (int x = 205; x <= 240; x += 5)
        f.feed(move(1, x, 100));
    EXPECT_EQ(f.mode, "pinch");
    EXPECT_TRUE(f.feed(up(2, 320, 300)).empty());
    EXPECT_EQ(f.mode, "") << "the mode must settle anew";
    // The spread is now 145. Measured from the first base of 100 it would settle at once; the lift
    // made 140 the new base.
    const auto g = f.feed(move(1, 245, 100));
    EXPECT_EQ(g.mode, "") << "5 units from the new base";
    f.feed(up(1, 245, 100));
    EXPECT_EQ(f.feed(up(0, 100, 100)).k, "up") << "a touch that had two fingers is no tap";
}

TEST(KeepGround, MovesTheTargetByTheGroundShift) {
    const QVector3D target(1, 0, 1);
    Fingers::Ray before{QVector3D(0, 10, 0), QVector3D(0, -1, 0)};
    Fingers::Ray after{QVector3D(2, 10, 0), QVector3D(0, -1, 0)};
    // The rays meet the ground at x = 0 and x = 2, so the target moves by -2, from 1 to -1.
    EXPECT_EQ(Fingers::keep_ground(before, after, target), QVector3D(-1, 0, 1));
    Fingers::Ray sky{QVector3D(0, 10, 0), QVector3D(0, 0.2f, 1)};
    EXPECT_EQ(Fingers::keep_ground(before, sky, target), target) << "a point above the horizon";
}
