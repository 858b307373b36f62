// A new realm played through its windows: build on a plot, march on the free village next
// door, leave the battle to the captain, read the result, take the village; then a day away and
// its report.
#include "dialogs_fixture.h"

using namespace zz;
using namespace zz::dlgtest;

using DialogFlow = DialogsTest;

TEST_F(DialogFlow, BuildMarchBattleTakeAndComeBack) {
    // Build a farm on the first empty plot.
    int plot = -1;
    const auto& slots = game.S.at(seat()).slots;
    for (std::size_t i = 0; i < slots.size() && plot < 0; ++i)
        if (slots[i].b.empty()) plot = int(i);
    ASSERT_GE(plot, 0);
    Dlg::build_menu(gs.get(), seat(), plot);
    KButton* farm = button(win("BuildMenu"), "Build_farm");
    ASSERT_TRUE(farm && farm->isEnabled()) << farm->toolTip().toStdString();
    farm->click();
    EXPECT_EQ(game.S.at(seat()).bq.size(), 1u);
    flush();

    // March the whole garrison on Launceston.
    Dlg::march(gs.get(), seat(), "launceston", "attack");
    button(win("MarchWindow"), "SendButton")->click();
    ASSERT_EQ(game.A.size(), 1u);
    flush();

    // The world runs until the army arrives and the battle waits for the player.
    for (int i = 0; i < 3000 && game.pending_battles.empty(); ++i)
        game.advance(1.0);
    ASSERT_FALSE(game.pending_battles.empty()) << "the army never arrived";
    QWidget* prompt = win("BattlePrompt");
    ASSERT_TRUE(prompt);
    button(prompt, "CaptainDecides")->click();
    flush();
    QWidget* result = win("BattleResult");
    ASSERT_TRUE(result);
    EXPECT_TRUE(texts(result).contains("VICTORY!"));
    ASSERT_EQ(game.place_owner("launceston"), game.me) << texts(result).toStdString();
    button(result, "Continue")->click();
    flush();
    EXPECT_TRUE(gs->windows().empty());

    // A day away: the catch-up and its report.
    const Var rep = game.run_offline(86400);
    Dlg::offline_report(gs.get(), rep);
    QWidget* away = win("OfflineReport");
    ASSERT_TRUE(away);
    EXPECT_TRUE(texts(away).contains("You were gone for 1d 0h."));
    EXPECT_TRUE(texts(away).contains("Your long absence"));
    button(away, "ToWork")->click();
    flush();
    EXPECT_FALSE(win("OfflineReport"));
}
