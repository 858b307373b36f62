/*
 * Checks that the loading screen's bar follows the offline progress signal, and that freeing the
 * screen removes its handler from it.
 */
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

#include "core/game_signals.h"
#include "ui/loading_screen.h"

using namespace zz;

TEST(LoadingScreen, FollowsTheCatchUpAndLetsGoWhenFreed) {
    GameSignals game;
    auto* screen = new LoadingScreen(game, "2h 05m");
    bool heading = false;
    for (QLabel* l : screen->findChildren<QLabel*>())
        heading |= l->text() == "The chroniclers write of the 2h 05m you were away...";
    EXPECT_TRUE(heading);
    game.offline_progress(0.5);
    EXPECT_EQ(screen->bar()->value(), screen->bar()->maximum() / 2);
    delete screen;
    // A handler left behind would reach into the freed screen on the next call.
    EXPECT_EQ(game.offline_progress.size(), 0u);
    game.offline_progress(1.0); // nothing left to reach
}
