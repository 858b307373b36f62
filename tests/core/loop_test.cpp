/*
 * Checks how the game moves time forward: in large steps after an absence and in small ones while
 * it runs. OfflineRun cuts the time away into steps and yields between them so that progress can
 * be shown; run_offline() does the same work in one call. The frame tests drive process() and
 * advance() and watch the clock and the timers for checks, events and saving. The last test covers
 * stage() for a lord at the top.
 */
#include <gtest/gtest.h>

#include "core/game.h"
#include "core/offline_run.h"

using namespace zz;

namespace {

// Sets what the clock needs to move: the running flag and the pace, in game seconds per real
// second.
void run_at(Game& g, double pace) {
    g.running = true;
    g.pace = pace;
}

} // namespace

TEST(OfflineCatchUp, StepsAndProgress) {
    struct Case {
        double away, pace;
        int steps;
        double game_seconds;
    };
    // The step count follows from game time: 900 s at pace 2 is 1800, or 40 steps of 45. After 30
    // days just 7 are simulated, in 220 much longer steps.
    const Case cases[] = {
        {900.0, 2.0, 40, 1800.0},                    // 40 steps of 45 game seconds
        {30 * 86400.0, 4.0, 220, 7 * 86400.0 * 4.0}, // capped at 7 days
        {100.0, 1.0, 2, 100.0},
        {10.0, 1.0, 1, 10.0},
    };
    for (const auto& c : cases) {
        Game g(GameSetup{.seed = 1});
        run_at(g, c.pace);
        std::vector<double> progress;
        g.offline_progress.connect([&](double f) { progress.push_back(f); });
        OfflineRun run(g, c.away);
        int yields = 0;
        while (!run.resume())
            ++yields;
        EXPECT_EQ(run.steps(), c.steps) << c.away;
        EXPECT_NEAR(g.clock, c.game_seconds, 1e-6) << c.away;
        // The report tells the real absence, even where the simulated time was capped.
        EXPECT_EQ(g.offline_report["away"].get<double>(), c.away);
        // Progress at every sixth step, then 1.0; a yield after each but the last.
        std::vector<double> want;
        for (int i = 0; i < c.steps; i += 6)
            want.push_back(static_cast<double>(i) / c.steps);
        want.push_back(1.0);
        EXPECT_EQ(progress, want) << c.away;
        // For 40 steps there are 7 reports and the final 1.0, so 7 yields. If the last step is
        // itself a reporting one, as with a single step, the run finishes without that yield.
        EXPECT_EQ(yields, static_cast<int>(want.size()) - 1 - ((c.steps - 1) % 6 == 0 ? 1 : 0)) << c.away;
        EXPECT_FALSE(g.offline_mode);
        EXPECT_EQ(g.P().away_h, 0.0);
    }
}

TEST(OfflineCatchUp, ShortAbsenceSimulatesNothing) {
    Game g(GameSetup{.seed = 1});
    run_at(g, 1.0);
    const Var r = g.run_offline(3.0);
    EXPECT_EQ(r["away"].get<double>(), 3.0);
    EXPECT_TRUE(r["gained"].empty());
    EXPECT_EQ(g.clock, 0.0);
    EXPECT_FALSE(g.offline_mode);
}

TEST(OfflineCatchUp, StopsWhenTheGameEnds) {
    Game g(GameSetup{.seed = 1});
    run_at(g, 1.0);
    int calls = 0;
    g.offline_progress.connect([&](double f) {
        // The callback comes before its step is simulated, and step 6 is still completed; the flag
        // takes effect after it.
        if (++calls == 2) g.running = false; // the game ended at step 6
    });
    const Var r = g.run_offline(86400.0);
    EXPECT_NEAR(g.clock, 7 * (86400.0 / 220), 1e-6); // steps 0 to 6 of 220 ran
    (void)r;
}

TEST(OfflineCatchUp, LordAgesAtATenth) {
    Game g(GameSetup{.seed = 1});
    run_at(g, 1.0);
    g.P().age = 0.0;
    g.run_offline(4500.0);
    EXPECT_NEAR(*g.P().age, 450.0, 1e-6);
}

TEST(FrameUpdate, PauseAndWaitingBattlesFreezeEverything) {
    Game g(GameSetup{.seed = 1});
    run_at(g, 2.0);
    int changed = 0;
    g.changed.connect([&] { ++changed; });
    for (int i = 0; i < 16; ++i)
        g.process(0.016);
    EXPECT_EQ(changed, 1); // about every 16th frame
    EXPECT_NEAR(g.clock, 16 * 0.016 * 2.0, 1e-9);
    const double clock = g.clock, save_t = g._save_t;
    g.paused = true;
    for (int i = 0; i < 100; ++i)
        g.process(0.016);
    g.paused = false;
    g.pending_battles.push_back(Var::object());
    // Unpaused again, so the waiting battle alone must hold the clock, the save timer and the
    // changed signal.
    for (int i = 0; i < 100; ++i)
        g.process(0.016);
    EXPECT_EQ(g.clock, clock);
    EXPECT_EQ(g._save_t, save_t);
    EXPECT_EQ(changed, 1);
}

TEST(FrameUpdate, ChecksRunOnceASecondDroppingTheRemainder) {
    Game g(GameSetup{.seed = 1});
    run_at(g, 1.0);
    // 62 frames make 0.992 s, just under the second at which the checks run.
    for (int i = 0; i < 62; ++i)
        g.process(0.016);
    EXPECT_NEAR(g._check_t, 62 * 0.016, 1e-9);
    g.process(0.016); // 1.008: the checks run and the 0.008 is dropped
    EXPECT_EQ(g._check_t, 0.0);
    // 2.5 s would cover two checks, but one is run and the timer goes to 0, not to 0.5 or 1.5.
    g.advance(2.5); // at most once a call
    EXPECT_EQ(g._check_t, 0.0);
}

TEST(FrameUpdate, EventTimerRunsDownInSinglePlayerOnly) {
    Game g(GameSetup{.seed = 1});
    run_at(g, 1.0);
    g.advance(299.0);
    EXPECT_NEAR(g._event_t, 1.0, 1e-9);
    // The timer started at 300 and now reaches zero, so a new wait of at least 420 and less than
    // 840 is drawn.
    g.advance(1.0);
    EXPECT_GE(g._event_t, 420.0);
    EXPECT_LT(g._event_t, 840.0);
    Game online(GameSetup{.seed = 1});
    run_at(online, 1.0);
    online.multi = true;
    online.PX["h1"] = std::make_unique<Lordship>();
    online._reset_perspective("h1");
    // 400 s is more than the whole wait, so an event timer that ran online would show a changed
    // value.
    online.advance(400.0);
    EXPECT_EQ(online._event_t, 300.0);
    EXPECT_EQ(online.me, "h1"); // the noted perspective comes back
}

TEST(Stage, CrownedLordOfRankSix) {
    Game g(GameSetup{.seed = 1});
    run_at(g, 1.0);
    g.P().rank = 6;
    g.P().age = 21600.0;
    g.P().crowned = true;
    for (int i = 0; i < 40; ++i)
        g.S["s" + std::to_string(i)].owner = "player";
    // The result can go above 1, so it must not be used as a plain 0 to 1 fraction.
    EXPECT_DOUBLE_EQ(g.stage(), 1.25);
}
