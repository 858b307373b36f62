/*
 * Drives the main window in process against real Game objects and checks which screen it shows,
 * when a replaced screen is freed, and how battles, replays, absences and the end of a game change
 * it. Replaced screens go by deferred deletion, so the tests hold them in a QPointer and flush the
 * event queue before they look. The resource root and the touch emulation are shared by the whole
 * process, so tests that change them put them back for the next one. The remaining tests check the
 * lookup of the data folder and a map read ahead by a worker.
 */
#include "zz_paths.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/main_scene.h"
#include "app/map_reading.h"
#include "app/online_screens.h"
#include "core/clock.h"
#include "core/data_dir.h"
#include "core/game.h"
#include "media/res.h"
#include "ui/battle_screen.h"
#include "ui/new_game_screen.h"
#include "ui/title_screen.h"
#include "ui/touch.h"
#include "ui/widgets.h"

using namespace zz;

namespace {

// A deleteLater() only posts a DeferredDelete event, and processEvents() called from a test body,
// with no event loop running, leaves that event in the queue. Sending it explicitly is what makes
// the QPointer checks see null. The events go first because handling them may itself schedule more
// deletions.
void flush_deletes() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The windows (full-window controls whose second child centres a frame) on a host.
std::vector<QWidget*> windows_on(QWidget* host) {
    std::vector<QWidget*> out;
    for (QObject* c : host->children()) {
        auto* w = qobject_cast<QWidget*>(c);
        // Only direct children with this object name count. A window that is hidden or waiting for
        // its deletion is still a child and is returned too.
        if (w && w->objectName() == "Window") out.push_back(w);
    }
    return out;
}

// Takes the first label with any text, in child order, so the heading must come before the other
// worded labels of the window. A window without such a label gives an empty string.
QString window_title(QWidget* root) {
    for (auto* l : root->findChildren<QLabel*>())
        if (!l->text().isEmpty()) return l->text();
    return {};
}

struct MainFixture : ::testing::Test {
    FixedClock clock{1.7e9};
    // The setup keeps a pointer to the clock, so the clock has to be declared above the game: it
    // is then built first and destroyed last.
    Game game{[this] {
        GameSetup s;
        s.seed = 1;
        s.clock = &clock;
        return s;
    }()};
    // Read while the fixture is being built, before SetUp() moves the root, so TearDown() can
    // restore the earlier value.
    std::string old_root = Res::root();
    void SetUp() override { Res::set_root(ZZ_SOURCE_DIR); }
    void TearDown() override {
        Touch::reset();
        Res::set_root(old_root);
    }
};

} // namespace

TEST_F(MainFixture, StartsOnTheTitleAndFreesEachScreenItReplaces) {
    Main m(game, UserArgs());
    ASSERT_TRUE(m.start());
    // A QPointer turns null by itself when its widget is destroyed, which lets the test tell a
    // freed screen from one merely swapped out.
    QPointer<QWidget> title = m.screen();
    ASSERT_TRUE(qobject_cast<TitleScreen*>(title));
    EXPECT_EQ(title->parentWidget(), &m);

    m.show_new();
    QPointer<QWidget> fresh = m.screen();
    ASSERT_TRUE(qobject_cast<NewGameScreen*>(fresh));
    flush_deletes();
    EXPECT_TRUE(title.isNull());

    Q_EMIT static_cast<NewGameScreen*>(fresh.data())->back();
    flush_deletes();
    EXPECT_TRUE(fresh.isNull());
    EXPECT_TRUE(qobject_cast<TitleScreen*>(m.screen()));
    // Opening the new-game screen and leaving it again must not have started a game.
    EXPECT_FALSE(game.running);
}

// With nothing to load, the title is rebuilt rather than kept: the old pointer goes null while the
// current screen is again a TitleScreen.
TEST_F(MainFixture, ContinueWithoutASaveLeavesAFreshTitle) {
    Main m(game, UserArgs());
    m.start();
    QPointer<QWidget> first = m.screen();
    m._continue();
    flush_deletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(qobject_cast<TitleScreen*>(m.screen()));
}

// The bare flag still counts as a successful start, so a null screen here is no sign of failure.
TEST_F(MainFixture, ScriptedRunAloneShowsNoScreen) {
    Main m(game, UserArgs({"--test"}));
    EXPECT_TRUE(m.start());
    EXPECT_EQ(m.screen(), nullptr);
}

TEST_F(MainFixture, PhoneSafeScreenAndDetailArguments) {
    Main::read_emulation(UserArgs({"--phone=1080x2400", "--safe=0,80,0,40", "--detail=0"}), game);
    ASSERT_TRUE(Touch::test_screen.size);
    EXPECT_EQ(*Touch::test_screen.size, QSize(1080, 2400));
    EXPECT_DOUBLE_EQ(*Touch::test_screen.dpi, 420.0);
    EXPECT_TRUE(Touch::mobile());
    EXPECT_TRUE(Touch::on());
    // The safe area is given as margins: 80 off the top and 40 off the bottom of 2400 leave a
    // rectangle from y = 80 that is 2280 high, at the full width of 1080.
    EXPECT_EQ(*Touch::test_screen.safe, QRect(0, 80, 1080, 2400 - 120));
    EXPECT_EQ(game.settings["detail"], 0);

    // The emulated screen is static, so without this reset the phone of the first half would still
    // be set and the checks for "no size" would fail. A second Game is used because the first
    // already holds detail 0.
    Touch::reset();
    Game g2;
    // Each value is malformed in its own way: one part where a size needs two, three margins
    // instead of four, and a scale that is no number. The first two leave their fields unset and
    // the scale reads 0.
    Main::read_emulation(UserArgs({"--phone=2400", "--safe=1,2,3", "--uiscale=abc"}), g2);
    EXPECT_FALSE(Touch::test_screen.size);
    EXPECT_FALSE(Touch::test_screen.safe);
    EXPECT_EQ(g2.settings["ui_scale"], 0.0);
    EXPECT_EQ(g2.settings["detail"], 2); // the desktop's default when none is given
}

TEST_F(MainFixture, ScreenArgumentSizesTheWindowAndIsIgnoredWithoutTwoParts) {
    Main a(game, UserArgs({"--screen=900x500"}));
    a.start();
    EXPECT_EQ(a.size(), QSize(900, 500));
    Main b(game, UserArgs({"--screen"}));
    b.start();
    EXPECT_EQ(b.size(), QSize(1280, 720));
    // Headless, the phone's size is the window's.
    Main c(game, UserArgs({"--phone=640x360x300"}));
    c.start();
    EXPECT_EQ(c.size(), QSize(640, 360));
}

TEST_F(MainFixture, PlayOnlineShowsTheOnlineScreensAndBackLeavesForTheTitle) {
    Main m(game, UserArgs());
    m.start();
    m.play_online();
    EXPECT_TRUE(qobject_cast<OnlineScreens*>(m.screen()));
    EXPECT_NE(m.online(), nullptr);
    m.go_back();
    flush_deletes();
    EXPECT_TRUE(qobject_cast<TitleScreen*>(m.screen()));
    EXPECT_EQ(m.online(), nullptr);
    EXPECT_EQ(game.net, nullptr);
}

TEST_F(MainFixture, BackFromTheNewGameScreenShowsTheTitle) {
    Main m(game, UserArgs());
    m.start();
    m.show_new();
    m.go_back();
    flush_deletes();
    EXPECT_TRUE(qobject_cast<TitleScreen*>(m.screen()));
}

TEST_F(MainFixture, AnEndOfGameAwayFromTheGameScreenWaitsForTheTitle) {
    Main m(game, UserArgs());
    m.start();
    // The title is already up when the game ends, so nothing is shown yet: the details are held in
    // end_info() until show_title() builds the next title, which opens the window and empties
    // them.
    game.game_over(
        Var{{"kind", "crown_lost"}, {"why", "London has fallen"}, {"max_regions", 9}, {"score", 1234}});
    EXPECT_EQ(m.end_info()["why"], "London has fallen");
    m.show_title();
    EXPECT_TRUE(m.end_info().empty());
    auto wins = windows_on(m.screen());
    ASSERT_EQ(wins.size(), 1u);
    EXPECT_EQ(window_title(wins[0]), "THE CROWN IS LOST");

    m.show_game();
    game.game_over(Var{{"kind", "fallen"}});
    EXPECT_TRUE(m.end_info().empty()); // the game screen shows its own window
}

TEST(MainNewGame, RaisingTheBannerFoundsTheRealmAndShowsTheGame) {
    GameSetup setup;
    setup.data_dir = std::filesystem::path(ZZ_FIXTURES) / "small";
    setup.seed = 2;
    Game game(setup);
    Main m(game, UserArgs());
    ASSERT_TRUE(m.start());
    m.show_new();
    auto* screen = qobject_cast<NewGameScreen*>(m.screen());
    ASSERT_TRUE(screen);
    screen->name_field()->setText("  Matilda ");
    screen->set_female(true);
    screen->raise_banner();
    flush_deletes();
    EXPECT_TRUE(m.gs() && m.screen() == m.gs());
    EXPECT_TRUE(game.running);
    // The spaces typed around the name are trimmed before the realm is founded.
    EXPECT_EQ(game.P().name, "Matilda");
    EXPECT_EQ(game.P().house, "House of St Corvellan");
    Touch::reset();
}

namespace {

// Queues an attack by the player on launceston and returns its record for the request to command
// it. The defenders are taken from the garrison that really stands there, and the id tells one
// waiting battle from another.
Var waiting_battle(Game& game, const std::string& id) {
    Var b = Var::object();
    b["id"] = id;
    b["region"] = "launceston";
    b["att"] = game.me;
    b["def"] = game.place_owner("launceston");
    b["aunits"] = Var{{"spearman", 40}};
    b["dunits"] = save_value(game.place_gar("launceston"));
    b["from"] = game.P().seat;
    b["kind"] = "army";
    b["mode"] = "attack";
    b["player_side"] = "att";
    game.pending_battles.push_back(b);
    return b;
}

} // namespace

// "Take Command!" opens the battle scene on the waiting battle; its result is applied once, as
// commanded, and a second finish (or a stale record) changes nothing. A scene closed without a
// result leaves the battle waiting.
TEST(MainTakeCommand, TheSceneFightsItAndItsResultIsAppliedOnce) {
    GameSetup setup;
    setup.data_dir = std::filesystem::path(ZZ_FIXTURES) / "small";
    setup.seed = 3;
    Game game(setup);
    // new_game() answers with an empty string on success, so any text in it fails the test and is
    // printed.
    ASSERT_EQ(game.new_game(Var{{"nosave", true}}), "");
    Main m(game, UserArgs());
    ASSERT_TRUE(m.start());
    m.show_game();

    // Closed without a result: still waiting, and offered again.
    Var left = waiting_battle(game, "left");
    Q_EMIT m.gs()->request_battle(left);
    QPointer<BattleScreen> scene = m.battle();
    ASSERT_TRUE(scene);
    EXPECT_TRUE(m.gs()->isHidden());
    // An empty object stands for a scene closed without a result, so the record must stay in the
    // queue.
    Q_EMIT scene->finished(Var::object());
    flush_deletes();
    EXPECT_TRUE(scene.isNull());
    EXPECT_FALSE(m.gs()->isHidden());
    ASSERT_EQ(game.pending_battles.size(), 1u);
    // Emptied by hand so that the empty queue checked further down can only come from the second
    // battle being settled.
    game.pending_battles = Var::array();
    for (QWidget* w : QApplication::topLevelWidgets())
        for (auto* c : w->findChildren<QWidget*>("TakeCommand"))
            c->window()->close();

    Var b = waiting_battle(game, "tc");
    Q_EMIT m.gs()->request_battle(b);
    scene = m.battle();
    ASSERT_TRUE(scene);
    ASSERT_TRUE(scene->model());
    // Compared as a difference, so reports that were there before do not matter.
    const std::size_t reports = game.reports().size();
    scene->finish_now();
    EXPECT_TRUE(game.pending_battles.empty());
    EXPECT_EQ(game.P().stats.commanded, 1);
    ASSERT_EQ(game.reports().size(), reports + 1);
    EXPECT_TRUE(game.reports().back().commanded);
    // A second finish (the scene not yet gone) finds nothing waiting and changes nothing.
    ASSERT_TRUE(scene);
    // The scene is still alive because its deletion is deferred, so its signal still reaches the
    // main window. Were this made-up victory applied, there would be a second new report and the
    // commanded count would be 2.
    Q_EMIT scene->finished(Var{{"att_won", true}, {"aleft", Var::object()}, {"dleft", Var::object()}});
    flush_deletes();
    EXPECT_TRUE(scene.isNull());
    EXPECT_EQ(game.reports().size(), reports + 1);
    EXPECT_EQ(game.P().stats.commanded, 1);
    Touch::reset();
}

TEST_F(MainFixture, AReplayPausesTheWorldAndASecondIsIgnored) {
    Main m(game, UserArgs());
    m.start();
    m.show_game();
    // Set running first, so that the pause seen below is the replay's doing and its end has a
    // running world to return to.
    game.paused = false;
    m._start_replay(Var{{"region", "kent"}});
    QPointer<BattleScreen> scene = m.battle();
    ASSERT_TRUE(scene);
    EXPECT_TRUE(game.paused);
    EXPECT_TRUE(m.gs()->isHidden());
    EXPECT_EQ(scene->record()["replay"], true);
    // Watched in the scene as a replay: nobody commands it.
    ASSERT_TRUE(scene->model());
    EXPECT_TRUE(scene->model()->replay);
    EXPECT_EQ(scene->model()->player_side, 2);

    // The scene for kent is still open, so the request for sussex must leave that same object in
    // place.
    m._start_replay(Var{{"region", "sussex"}});
    EXPECT_EQ(m.battle(), scene.data());

    Q_EMIT scene->finished(Var::object());
    flush_deletes();
    EXPECT_TRUE(scene.isNull());
    EXPECT_FALSE(game.paused);
    EXPECT_FALSE(m.gs()->isHidden());
}

TEST_F(MainFixture, TakenUpAfterAnAbsenceReloadsOnlyFromTheGameScreen) {
    Main m(game, UserArgs());
    m.start();
    game.paused = false;
    m._put_away();
    EXPECT_TRUE(m.away());
    EXPECT_TRUE(game.paused);
    m._put_away(); // already away: the first moment stands
    clock.advance(30);
    m._taken_up();
    EXPECT_FALSE(m.away());
    EXPECT_FALSE(game.paused);
    QPointer<QWidget> title = m.screen();
    // The flush gives any screen change that was only queued a chance to happen before the
    // pointers are compared.
    flush_deletes();
    EXPECT_EQ(m.screen(), title.data()); // on the title nothing is reloaded
}

TEST_F(MainFixture, FirstScreenLooksRight) {
    Main m(game, UserArgs({"--screen=1280x720"}));
    ASSERT_TRUE(m.start());
    m.show();
    QCoreApplication::processEvents();
    const QImage shot = m.grab().toImage();
    // The grabbed image is in device pixels, so on a scaled display it is larger than the window's
    // logical size.
    ASSERT_EQ(shot.size(), QSize(1280, 720) * m.devicePixelRatio());
    if (const char* dir = std::getenv("ZZ_SHOT_DIR")) shot.save(QString(dir) + "/title.png");
    // The title's dusk sky: deep blue at the top corner, warming to red towards the middle.
    const QColor corner = shot.pixelColor(4, 4);
    EXPECT_LT(corner.lightness(), 80);
    // At 1280 by 720 and a ratio of 1 this samples the point (640, 240).
    const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 2 - 120);
    EXPECT_GT(middle.red(), middle.blue() + 30);

    // A window over it: the screen behind is dimmed.
    m.play_online();
    // The dimming fades in; a loaded machine may need longer than its 0.3 s.
    QElapsedTimer t;
    t.start();
    QImage dimmed;
    // Grabs for at least 350 ms, then goes on until the corner is darker than before, and gives up
    // at 5 s. If it never darkens, the loop still ends and the check after it fails.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        dimmed = m.grab().toImage();
    } while ((t.elapsed() < 350 || dimmed.pixelColor(4, 4).lightness() >= corner.lightness()) &&
             t.elapsed() < 5000);
    if (const char* dir = std::getenv("ZZ_SHOT_DIR")) dimmed.save(QString(dir) + "/title_window.png");
    EXPECT_LT(dimmed.pixelColor(4, 4).lightness(), corner.lightness());
}

TEST(DataDir, FoundNextToTheProgramElseInTheSourceTree) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time out of each other's folders.
    const fs::path tmp = fs::temp_directory_path() / ("zz_data_dir_test_" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    fs::create_directories(tmp / "bin");
    // A fonts folder is enough for inst to be taken as the data folder, while the empty bin is
    // not.
    fs::create_directories(tmp / "inst" / "fonts");
    EXPECT_EQ(DataDir::find(tmp / "inst"), tmp / "inst");
    // A development build falls back to its source tree; any other build keeps to the folder given.
    if (DataDir::source_tree().empty())
        EXPECT_EQ(DataDir::find(tmp / "bin"), tmp / "bin") << "a build without the source-tree fallback";
    else
        EXPECT_EQ(DataDir::find(tmp / "bin"), fs::path(ZZ_SOURCE_DIR));
    fs::remove_all(tmp);
}

// Every runtime folder the build ships is in the source tree; one missing from a folder is named.
TEST(DataDir, MissingRuntimeFoldersAreNamed) {
    namespace fs = std::filesystem;
    const auto& dirs = DataDir::runtime_dirs();
    for (const char* want : {"data", "art", "fonts", "audio", "shaders", "licences"})
        EXPECT_NE(std::find(dirs.begin(), dirs.end(), want), dirs.end()) << want;
    EXPECT_TRUE(DataDir::missing(ZZ_SOURCE_DIR).empty());
    const fs::path tmp = fs::temp_directory_path() / ("zz_runtime_dirs_test_" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    // Empty folders suffice, since only their presence is looked at. With shaders left out, the
    // answer must be that one full path and nothing else.
    for (const auto& d : dirs)
        if (d != "shaders") fs::create_directories(tmp / d);
    EXPECT_EQ(DataDir::missing(tmp), std::vector<fs::path>{tmp / "shaders"});
    fs::remove_all(tmp);
}

// The map read on a worker from launch is in place once the new-game screen opens.
TEST(MapReadingAtLaunch, TheTitleNeedsNoMapAndANewGameFindsItRead) {
    FixedClock clock{1.7e9};
    GameSetup s;
    s.data_dir = std::filesystem::path(ZZ_FIXTURES) / "small";
    s.seed = 1;
    s.clock = &clock;
    s.map_later = true;
    Game game(s);
    // Started before the main window exists, as at launch. No events are processed between
    // show_new() and the checks, so the map has to be in place by the time that call returns.
    MapReading::start(game, game.setup().data_dir);
    const std::string old_root = Res::root();
    Res::set_root(ZZ_SOURCE_DIR);
    Main m(game, UserArgs());
    ASSERT_TRUE(m.start());
    EXPECT_TRUE(qobject_cast<TitleScreen*>(m.screen()));
    m.show_new();
    EXPECT_TRUE(game.map_ok);
    EXPECT_EQ(game.region_ids.size(), 6u);
    EXPECT_FALSE(game.await_map);
    EXPECT_TRUE(qobject_cast<NewGameScreen*>(m.screen()));
    Touch::reset();
    Res::set_root(old_root);
}
