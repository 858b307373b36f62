// The view pass's sharing of its 35 ms among the players, on a clock that moves only by what each
// view costs: where a full pass stops, where the next one goes on, the views owed after deeds
// served first but within the budget, never fewer than one a pass, and late views served before
// the regular ones, which keep to their smaller share.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/view_pacing.h"

namespace zz {
namespace {

constexpr double BUDGET = 35.0;

struct Pass {
    std::vector<bool> owed, late;
    std::vector<double> cost; // milliseconds each player's view takes
    std::vector<int> last;    // when each player's last view was
    double share = BUDGET;
    double before = 0.0;              // what the pass spent before its views
    double owed_ms = 0.0;             // the owed views' own bound, when above zero
    std::optional<ViewBudget> budget; // in place of the three above
    std::size_t rr = 0, owe_rr = 0;
    std::string served; // "o3" for an owed view to player 3, "r3" for a regular one

    Pass(std::size_t n, double each) : owed(n, false), late(n, false), cost(n, each), last(n, 0) {}
    // One pass in which every player's regular view is due.
    std::string run() {
        served.clear();
        double ms = before;
        pace_views(
            owed.size(), budget.value_or(ViewBudget{share, BUDGET, owed_ms}), rr, owe_rr,
            [&](std::size_t i) { return bool(owed[i]); },
            [&](std::size_t i) {
                owed[i] = false;
                served += "o" + std::to_string(i) + " ";
                ms += cost[i];
            },
            [&](std::size_t i) { return !late[i]; }, [&](std::size_t i) { return bool(late[i]); },
            [&](std::size_t i) { return last[i]; },
            [&](std::size_t i) {
                served += (late[i] ? "l" : "r") + std::to_string(i) + " ";
                late[i] = false;
                ms += cost[i];
            },
            [&] { return ms; });
        return served;
    }
};

TEST(ViewPacing, AFullPassStopsAtItsBudgetAndTheNextGoesOnFromThere) {
    Pass p(10, 10.0);
    // 0, 10, 20 and 30 ms spent are under 35: four views a pass, round the players in turn.
    EXPECT_EQ(p.run(), "r1 r2 r3 r4 ");
    EXPECT_EQ(p.run(), "r5 r6 r7 r8 ");
    EXPECT_EQ(p.run(), "r9 r0 r1 r2 ");
    // Cheap views: everyone once, and no one twice in a pass.
    Pass cheap(5, 1.0);
    EXPECT_EQ(cheap.run(), "r1 r2 r3 r4 r0 ");
    EXPECT_EQ(cheap.run(), "r1 r2 r3 r4 r0 ");
}

TEST(ViewPacing, OwedViewsComeFirstWithinTheBudgetAndAtLeastOneAPass) {
    Pass p(10, 10.0);
    p.owed = {false, true, false, true, true, true, true, true, false, false};
    // Four owed views fill the budget: no regular view this pass, and the fifth owed waits.
    EXPECT_EQ(p.run(), "o1 o3 o4 o5 ");
    // The next pass goes on with the owed views left, from where the last stopped, then the
    // regular ones while time remains.
    EXPECT_EQ(p.run(), "o6 o7 r1 r2 ");
    EXPECT_EQ(p.run(), "r3 r4 r5 r6 ");
    // One owed view dearer than the whole budget is still served, and alone.
    Pass dear(3, 50.0);
    dear.owed = {false, true, true};
    EXPECT_EQ(dear.run(), "o1 ");
    EXPECT_EQ(dear.run(), "o2 ");
    EXPECT_EQ(dear.run(), "r1 ");
    // No player at all: nothing, and no division by zero.
    Pass none(0, 1.0);
    EXPECT_EQ(none.run(), "");
}

TEST(ViewPacing, LateViewsComeBeforeRegularOnesWhichKeepToTheirShare) {
    Pass p(10, 4.0);
    p.share = 10.0;
    // Regular views only while under the share: 0, 4 and 8 ms.
    EXPECT_EQ(p.run(), "r1 r2 r3 ");
    EXPECT_EQ(p.run(), "r4 r5 r6 ");
    // Late players are served first, from after the last regular view, up to the bound; the
    // regular views then find the share spent.
    p.late = {true, true, true, true, true, true, true, true, true, true};
    EXPECT_EQ(p.run(), "l7 l8 l9 l0 l1 l2 l3 l4 l5 ");
    EXPECT_EQ(p.run(), "l6 r7 r8 ");
    // An owed view and a late one for the same player: the owed view, then the late one.
    p.owed[2] = true;
    p.late[2] = true;
    EXPECT_EQ(p.run(), "o2 l2 r9 ");
    // The late player who has waited longest comes first, wherever the round stands.
    p.late = {false, true, false, false, true, false, true, false, false, false};
    p.last = {0, 30, 0, 0, 10, 0, 20, 0, 0, 0};
    p.share = 0.0;
    EXPECT_EQ(p.run(), "l4 l6 l1 ");
}

TEST(ViewPacing, OwedViewsWithABoundOfTheirOwnAreNotHeldBackByWhatCameBefore) {
    // 30 ms spent before the views (a first picture, the refresh): within the pass's bound, one
    // owed view and then nothing more.
    Pass p(10, 10.0);
    p.before = 30.0;
    p.owed = {false, true, false, true, true, true, true, false, false, false};
    EXPECT_EQ(p.run(), "o1 ");
    // With a bound of their own the owed views get its whole 35 ms from the first of them; the
    // late and regular views then find the pass's bound spent.
    p.owed_ms = BUDGET;
    p.late[9] = true;
    EXPECT_EQ(p.run(), "o3 o4 o5 o6 ");
    p.before = 0.0;
    EXPECT_EQ(p.run(), "l9 r1 r2 r3 ");
}

TEST(ViewPacing, APassKeepsToWhatItsFrameHasLeft) {
    constexpr double AIM = 40.0, SHARE = 10.0;
    const auto pass = [&](double frame_ms, double refresh_ms, std::vector<bool> owed) {
        Pass p(10, 10.0);
        p.owed = std::move(owed);
        p.before = refresh_ms;
        p.budget = frame_budget(frame_ms, refresh_ms, AIM, BUDGET, SHARE);
        return p.run();
    };
    const std::vector<bool> five{false, true, false, true, true, true, true, false, false, false};
    // A young frame: the whole budget, as without a frame.
    EXPECT_EQ(pass(2.0, 0.0, five), "o1 o3 o4 o5 ");
    EXPECT_EQ(pass(2.0, 0.0, std::vector<bool>(10, false)), "r1 ");
    // A frame that has spent 28 ms and a refresh of 2: 10 ms are left, one owed view fills them.
    EXPECT_EQ(pass(28.0, 2.0, five), "o1 ");
    // A frame already past its aim: the one owed view every pass serves, and no regular view.
    EXPECT_EQ(pass(45.0, 2.0, five), "o1 ");
    EXPECT_EQ(pass(45.0, 2.0, std::vector<bool>(10, false)), "");
}

} // namespace
} // namespace zz
