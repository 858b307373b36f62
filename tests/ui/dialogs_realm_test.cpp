// The realm, chronicle and settings windows and the window of a moving army.
#include <filesystem>
#include <fstream>

#include <QCheckBox>
#include <QSlider>
#include <QTemporaryDir>

#include "dialogs_fixture.h"

using namespace zz;
using namespace zz::dlgtest;

using RealmDialogs = DialogsTest;

// This test builds its own two games on one temporary user folder instead of taking the fixture's.
// The first changes the settings through the window, and the second only loads them, so a value
// that never reached the file shows up as a difference.
TEST(SettingsDialog, ChangesAreSavedToTheFileAndReadBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    GameSetup setup = fixture::small_map_setup();
    setup.user_dir = dir.path().toStdString();
    {
        // The block ends the first game before the second is made, so nothing can be passed on in
        // memory.
        Game game(setup);
        Var opts = Var::object();
        opts["nosave"] = true;
        ASSERT_EQ(game.new_game(opts), "");
        game.running = true;
        K::bind(&game);
        auto gs = std::make_unique<GameScreen>(game);
        gs->resize(1280, 720);
        Dlg::settings(gs.get());
        QWidget* w = nullptr;
        for (QWidget* x : gs->windows())
            if (x->objectName() == "SettingsWindow") w = x;
        ASSERT_TRUE(w);
        // The music slider counts in twentieths: 7 is stored as 0.35.
        w->findChild<QSlider*>("Volume_music")->setValue(7);
        w->findChild<QCheckBox*>("Blood")->setChecked(false);
        DialogsTest::button(w, "Interface size_3")->click();
        DialogsTest::button(w, "Detail_0")->click();
        // The number in a button's name is its place in the row, not the value stored: the button
        // at place 4 stores a wait of 0, and size_3 stores 1.4.
        DialogsTest::button(w, "Captain waits_4")->click();
        // The screen refers to the game, so it goes first. The flush and the unbinding of K follow
        // while the game still exists, since K was given its address.
        gs.reset();
        flush();
        K::bind(nullptr);
    }
    Game again(setup);
    again.load_settings();
    const Var& s = again.settings;
    EXPECT_DOUBLE_EQ(s["music"].get<double>(), 0.35);
    EXPECT_EQ(s["blood"], false);
    EXPECT_DOUBLE_EQ(s["ui_scale"].get<double>(), 1.4);
    EXPECT_EQ(s["detail"], 0);
    EXPECT_EQ(s["battle_wait"], 0);
    // A stored 0 is a real choice and must come back as 0, not be taken for a missing value.
    EXPECT_EQ(Dlg::battle_wait(again), 0);
}

TEST_F(RealmDialogs, UnknownStoredValuesMarkAutoAndOneMinute) {
    // Neither 1.3 nor 45 belongs to a button in its row, so the window marks a fallback: the first
    // size and the second wait. It must not write that fallback back, as the check on ui_scale
    // shows.
    game.settings["ui_scale"] = 1.3;
    game.settings["battle_wait"] = 45;
    Dlg::settings(gs.get());
    QWidget* w = win("SettingsWindow");
    ASSERT_TRUE(w);
    // The chosen button of a row is the red one; its text colour is the light one.
    const auto chosen = [&](const char* name) {
        return button(w, name)->color(KButton::NORMAL) == QColor("#fff6dc");
    };
    EXPECT_TRUE(chosen("Interface size_0"));
    EXPECT_TRUE(chosen("Captain waits_1"));
    EXPECT_FALSE(chosen("Captain waits_0"));
    EXPECT_EQ(game.settings["ui_scale"], 1.3) << "opening the window changes nothing";
    // Abandon, then No: nothing happens.
    int titles = 0;
    QObject::connect(gs.get(), &GameScreen::request_title, [&] { ++titles; });
    button(w, "Abandon Realm")->click();
    flush();
    // The question is now the only window. The size is asserted because the next line takes the
    // first one.
    ASSERT_EQ(gs->windows().size(), 1u);
    button(gs->windows()[0], "No")->click();
    flush();
    EXPECT_TRUE(game.running);
    EXPECT_EQ(titles, 0);
}

TEST_F(RealmDialogs, PromotionTaxesAndThePlaceTable) {
    // Enough honour for Baron but too little gold: the button is there, disabled, its tooltip the shortfall.
    game.P().honour = 500;
    // Honour stays at 500 through both halves of the test, so gold alone decides whether the
    // button is enabled.
    set_gold(10);
    Dlg::kingdom(gs.get());
    QWidget* w = win("RealmWindow");
    ASSERT_TRUE(w);
    KButton* up = button(w, "Promote");
    ASSERT_TRUE(up);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(up->toolTip().startsWith("You are short of ")) << up->toolTip().toStdString();
    EXPECT_TRUE(button(w, "St Corvellan's Zizuze")) << "a row a town, its name a button";
    // The press replaces the window, so w and up belong to the old one after the flush and are not
    // used again. The later steps look the button up anew.
    button(w, "Tax_3")->click();
    flush();
    EXPECT_EQ(game.P().tax, 3);
    ASSERT_TRUE(win("RealmWindow")) << "the window opens again with the new level";
    gs->close_all_modals();
    flush();
    // Gold enough: promotion happens once and closes the window.
    set_gold(5000);
    Dlg::kingdom(gs.get());
    up = button(win("RealmWindow"), "Promote");
    ASSERT_TRUE(up && up->isEnabled());
    up->click();
    // Two presses before any flush must still raise the rank by one step only.
    up->click();
    EXPECT_EQ(game.P().rank, 1);
    gs->close_all_modals();
    flush();
    // A Prince sees no next rank.
    game.P().rank = int(Defs::RANKS.size()) - 2;
    // The rank just set is the last index but one, and already there no further step is offered.
    Dlg::kingdom(gs.get());
    EXPECT_FALSE(button(win("RealmWindow"), "Promote"));
    EXPECT_FALSE(texts(win("RealmWindow")).contains("Next rank:"));
}

TEST_F(RealmDialogs, TheChronicleShowsTheNewest119) {
    auto& log = game.chronicle();
    log.clear();
    for (int i = 0; i < 300; ++i) {
        ChronEntry e;
        // The times rise by one second an entry, so the order in the log and the order by time
        // agree.
        e.t = 1.7e9 + i;
        e.text = "Entry " + std::to_string(i);
        log.push_back(e);
    }
    Dlg::chronicle(gs.get());
    QWidget* w = win("ChronicleWindow");
    ASSERT_TRUE(w);
    const auto lines = w->findChildren<QLabel*>("ChronLine");
    ASSERT_EQ(lines.size(), 119);
    EXPECT_EQ(lines.front()->text(), "Entry 299");
    // The newest stands first, so 119 lines run from 299 down to 299 - 118 = 181.
    EXPECT_EQ(lines.back()->text(), "Entry 181");
}

TEST_F(RealmDialogs, CallingAnArmyBack) {
    Dlg::army_info(gs.get(), "no_such_army");
    EXPECT_TRUE(gs->windows().empty());
    // send_army gives back an empty id when it refuses, which is why the id is checked before its
    // window is opened.
    const std::string aid =
        game.send_army(game.me, seat(), "launceston", Units{{"spearman", 3}}, false, "attack");
    ASSERT_FALSE(aid.empty());
    Dlg::army_info(gs.get(), aid);
    QWidget* w = win("ArmyInfo");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("3 men marching on Launceston"));
    KButton* back = button(w, "CallBack");
    ASSERT_TRUE(back);
    back->click();
    back->click();
    EXPECT_TRUE(toasts().contains("Your soldiers turn for home."));
    // recall_check answers with the reason against a recall, so a text that is not empty means the
    // army cannot be called back again.
    EXPECT_FALSE(game.recall_check(aid).empty()) << "the army is going home";
    flush();
    EXPECT_FALSE(win("ArmyInfo"));
    // The army had barely left when it turned, so it may already be home and gone from game.A. Its
    // window is looked at only if it is still on the road.
    if (game.A.contains(aid)) {
        Dlg::army_info(gs.get(), aid);
        EXPECT_FALSE(button(win("ArmyInfo"), "CallBack"));
        EXPECT_TRUE(texts(win("ArmyInfo")).contains("They are on their way home."));
    }
}

TEST_F(RealmDialogs, ReinforcingAThreatenedTownFromTheRaidersWindow) {
    const std::string raid = game.spawn_raid("danes", seat(), Units{{"spearman", 20}}, false, 300.0, "raid");
    ASSERT_FALSE(raid.empty());
    // No other town yet.
    Dlg::reinforce(gs.get(), seat());
    QWidget* w = win("ReinforceWindow");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts(w).contains("The enemy arrives in "));
    EXPECT_TRUE(texts(w).contains("No other town can send soldiers."));
    gs->close_all_modals();
    flush();
    // Launceston becomes ours only now, after the empty list has been seen, and its 6 men are the
    // number its button must show.
    game._change_owner("launceston", game.me, Units{{"spearman", 6}});
    Dlg::army_info(gs.get(), raid);
    KButton* help = button(win("ArmyInfo"), "Reinforce");
    ASSERT_TRUE(help);
    EXPECT_FALSE(button(win("ArmyInfo"), "CallBack")) << "not ours to call back";
    help->click();
    flush();
    w = win("ReinforceWindow");
    ASSERT_TRUE(w);
    KButton* from = button(w, "From_launceston");
    ASSERT_TRUE(from);
    // Only the start of the label is compared, since what follows the count is not fixed by this
    // test.
    EXPECT_TRUE(from->text().startsWith("Launceston - 6 men - ")) << from->text().toStdString();
    from->click();
    flush();
    ASSERT_TRUE(win("MarchWindow"));
    EXPECT_TRUE(texts(win("MarchWindow")).contains("Send soldiers to St Corvellan's Zizuze"));
}
