// The scripted run mode builds the world its keys ask for: amounts set (lower too), the seat's
// works, garrison, wounded and wall damage, the nearest free places made the player's with an
// attack sent, and the map centred on the selection at the zoom asked for.
#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "app/main_scene.h"
#include "app/test_runner.h"
#include "battle/battle.h"
#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "sim/ai.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/map_view.h"
#include "ui/map_view_port.h"
#include "ui/touch.h"
#include "ui/touch_layer.h"
#include "ui/town_view.h"

using namespace zz;

namespace {

struct Scripted : ::testing::Test {
    Game game{fixture::small_map_setup(5)};
    std::unique_ptr<Main> m;
    QPointer<TestRunner> r;

    void run(const std::vector<std::string>& args, QSize size = {}) {
        m.reset();
        m = std::make_unique<Main>(game, UserArgs());
        if (size.isValid()) m->resize(size);
        ASSERT_TRUE(m->start());
        r = new TestRunner(m.get());
        r->run(m.get(), UserArgs(args));
        // The selection and the windows come a frame after the game screen.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 120)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void TearDown() override {
        m.reset();
        Touch::reset();
    }
    std::string seat() const { return game.P().seat; }
    MapView* view() const {
        if (!m || !m->gs()) return nullptr;
        if (auto* p = dynamic_cast<MapViewPort*>(m->gs()->map)) return p->view();
        if (auto* p = dynamic_cast<MapFlatPort*>(m->gs()->map)) return p->view();
        return nullptr;
    }
};

} // namespace

TEST_F(Scripted, WorldKeysSetTheSeatAndTheAmountsAsked) {
    // rich sets 5000 gold and the local goods as far as the stores hold them; gold then sets 300,
    // lower as well as higher.
    run({"--test=game", "--rich", "--gold=300"});
    ASSERT_TRUE(game.running);
    EXPECT_DOUBLE_EQ(game.total_res(game.me, "gold"), 300.0);
    for (std::size_t i = 1; i < Goods::N; ++i)
        EXPECT_NEAR(game.stock_of(seat(), Defs::RES[i]), std::min(2500.0, double(game.store_cap(seat()))),
                    1e-6)
            << Defs::RES[i];

    run({"--test=game", "--ptier=3", "--keep=3", "--walls=2", "--towers=4", "--moat=1", "--pits=2", "--oil=1",
         "--gar=spearman:40,archer:30,dragon:5", "--wounded=10", "--med=2", "--medslot=1", "--sdmg=0.4"});
    ASSERT_TRUE(game.running);
    const Settlement& s = game.S.at(seat());
    for (std::string_view u : Defs::UNIT_ORDER)
        EXPECT_EQ(game.tier_of(game.me, u), 3) << u;
    EXPECT_EQ(s.keep, 3);
    EXPECT_EQ(int(s.slots.size()), game.slot_count(seat()));
    EXPECT_EQ((std::array<int, 5>{s.walls, s.towers, s.moat, s.pits, s.oil}),
              (std::array<int, 5>{2, 4, 1, 2, 1}));
    EXPECT_EQ(s.gar, (Units{{"spearman", 40}, {"archer", 30}}));
    EXPECT_EQ(s.wounded, (Units{{"spearman", 5}, {"archer", 3}, {"knight", 2}}));
    ASSERT_GT(s.slots.size(), 1u);
    EXPECT_EQ(s.slots[1], (Plot{"medtent", 2}));
    EXPECT_NEAR(s.dmg, 0.4, 1e-9);
}

TEST_F(Scripted, OwnMakesTheNearestFreePlacesThePlayersAndMarchSendsAnAttack) {
    run({"--test=game", "--own=2", "--march", "--marchsec=3"});
    ASSERT_TRUE(game.running);
    EXPECT_EQ(game.settlements_of(game.me).size(), 3u);
    int attacks = 0;
    for (const auto& [id, a] : game.A)
        if (a.owner == game.me && a.mode == "attack" && a.from == seat() &&
            a.units == Units{{"spearman", 40}})
            ++attacks;
    EXPECT_EQ(attacks, 1);
    EXPECT_EQ(game.S.at(seat()).gar, (Units{{"spearman", 40}}));
}

TEST_F(Scripted, SelCentresAtTheZoomAsked) {
    run({"--test=game", "--sel=seat", "--zoom=20"});
    ASSERT_TRUE(view());
    EXPECT_DOUBLE_EQ(view()->zoom(), 20.0);
    EXPECT_EQ(m->gs()->map->selected(), seat());

    run({"--test=game", "--sel=seat"});
    ASSERT_TRUE(view());
    EXPECT_DOUBLE_EQ(view()->zoom(), std::clamp(1.8, view()->cam.min_zoom(), MapZoom::MAX_ZOOM));
}

TEST_F(Scripted, TheShowcaseKeyDressesTheSeatAtItsLevel) {
    run({"--test=game", "--showcase=6"});
    ASSERT_TRUE(game.running);
    const Settlement& s = game.S.at(seat());
    EXPECT_EQ((std::array<int, 3>{s.keep, s.walls, s.towers}), (std::array<int, 3>{3, 3, 6}));
    EXPECT_EQ(int(s.slots.size()), game.slot_count(seat()));
    ASSERT_GE(s.slots.size(), 3u);
    EXPECT_EQ(s.slots[0], (Plot{"house", 6}));
    EXPECT_EQ(s.slots[1], (Plot{"farm", 5}));
    EXPECT_EQ(s.slots[2], (Plot{"market", 4}));
    EXPECT_DOUBLE_EQ(s.pop, 120.0);
    EXPECT_EQ(s.gar, (Units{{"spearman", 40}, {"archer", 30}, {"man_at_arms", 20}}));
}

// Changing the interface size lays the game screen out anew where the player was: the same place
// on its tab, the map where it looked, the settings still open, and the keys working at once.
TEST_F(Scripted, ANewInterfaceSizeKeepsThePlayerWhereHeWas) {
    run({"--test=game", "--sel=seat", "--tab=army", "--frames=-1"});
    ASSERT_TRUE(m->gs());
    ASSERT_TRUE(view());
    const double zoom = view()->zoom();
    const QPointF centre = view()->to_world(QPointF(view()->width() / 2.0, view()->height() / 2.0));
    Dlg::settings(m->gs());
    QWidget* settings = nullptr;
    for (QWidget* w : m->gs()->windows())
        if (w->objectName() == "SettingsWindow") settings = w;
    ASSERT_TRUE(settings);
    auto* large = settings->findChild<QAbstractButton*>("Interface size_3");
    ASSERT_TRUE(large);
    const double before = K::scale();
    large->click();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    game.settings.erase("ui_scale");
    GameScreen* gs = m->gs();
    ASSERT_TRUE(gs);
    EXPECT_NE(K::scale(), before) << "laid out at the new size";
    bool open = false;
    for (QWidget* w : gs->windows())
        open = open || w->objectName() == "SettingsWindow";
    EXPECT_TRUE(open) << "the settings stay open";
    EXPECT_EQ(gs->map->selected(), seat());
    EXPECT_TRUE(gs->place_panel->isVisibleTo(gs));
    EXPECT_EQ(gs->place_panel->pid, seat());
    EXPECT_EQ(gs->place_panel->tab, "army");
    ASSERT_TRUE(view());
    EXPECT_NEAR(view()->zoom(), zoom, 1e-6);
    const QPointF now = view()->to_world(QPointF(view()->width() / 2.0, view()->height() / 2.0));
    EXPECT_NEAR(now.x(), centre.x(), 1.0);
    EXPECT_NEAR(now.y(), centre.y(), 1.0);
    EXPECT_EQ(gs->window()->focusWidget(), gs) << "the keys reach the screen at once";
}

// Every number key is read within its range and every list in its shape; anything else is named
// with the refusal before the run builds anything.
TEST(ScriptedArgs, AKeyOutOfRangeOrOfTheWrongShapeIsRefusedByName) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--test=battle", "--au=spearman:40,archer:30", "--twalls=3", "--bskip=end", "--side=def"}, ""},
        {{"--test=battle", "--btarget=10,-20", "--tplan=archer:wall:0.5"}, ""},
        {{"--test=battleshot", "--bshot=0,25"}, ""},
        {{"--test=battle", "--bshot=12.5"}, ""},
        {{"--test=battleshot", "--bshot=0,soon"}, "bshot: That cannot be done."},
        {{"--test=battleshot", "--bshot=0,-1"}, "bshot: That cannot be done."},
        {{"--test=battleshot", "--bshot=0,"}, "bshot: That cannot be done."},
        {{"--test=battleshot", "--bshot="}, "bshot: That cannot be done."},
        {{"--test=battle", "--twalls=9"}, "twalls: That cannot be done."},
        {{"--test=battle", "--atier=0"}, "atier: That cannot be done."},
        {{"--test=battle", "--atier=16"}, "atier: That cannot be done."},
        {{"--test=battle", "--dtier=2.5"}, "dtier: That cannot be done."},
        {{"--test=battle", "--bspeed=nan"}, "bspeed: That cannot be done."},
        {{"--test=battle", "--bskip=soon"}, "bskip: That cannot be done."},
        {{"--test=battle", "--au=spearman:-5"}, "au: That cannot be done."},
        {{"--test=battle", "--du=dragon:5"}, "du: That cannot be done."},
        {{"--test=battle", "--du=levy"}, "du: That cannot be done."},
        {{"--test=battle", "--side=both"}, "side: That cannot be done."},
        {{"--test=battle", "--btarget=10"}, "btarget: That cannot be done."},
        {{"--test=battle", "--tplan=archer:0.5"}, "tplan: That cannot be done."},
        {{"--test=game", "--gold=-100"}, "gold: That cannot be done."},
        {{"--test=game", "--sdmg=1.5"}, "sdmg: That cannot be done."},
        {{"--test=game", "--others=1e9"}, "others: That cannot be done."},
        {{"--test=game", "--frames=12x"}, "frames: That cannot be done."},
        {{"--test=clicks", "--script=../../etc/passwd"}, "script: That cannot be done."},
        {{"--test=clicks", "--script=/etc/passwd"}, "script: That cannot be done."},
    };
    for (const auto& [args, want] : cases)
        EXPECT_EQ(TestRunner::bad_arg(UserArgs(args)), want) << args.back();
}

TEST_F(Scripted, ARefusedKeyBuildsNothing) {
    run({"--test=battle", "--twalls=9"});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->done);
    EXPECT_FALSE(m->gs());
    EXPECT_FALSE(m->battle());
}

// The battle set-up: the armies, the target's defences, the side and the tiers asked for reach
// the battle scene's battle.
TEST_F(Scripted, TheBattleKeysSetTheArmiesDefencesSideAndTiers) {
    run({"--test=battle", "--au=spearman:24,archer:6", "--du=levy:12", "--twalls=2", "--ttowers=3",
         "--tdmg=0.25", "--side=def", "--atier=3", "--dtier=2", "--bspeed=2", "--frames=-1"});
    ASSERT_TRUE(m->battle());
    ASSERT_TRUE(m->battle()->model());
    const Battle& bt = *m->battle()->model();
    const std::string target = m->battle()->record()["region"].get<std::string>();
    EXPECT_NE(target, seat());
    EXPECT_EQ(bt.b.aunits, (Units{{"spearman", 24}, {"archer", 6}}));
    EXPECT_EQ(bt.b.dunits, (Units{{"levy", 12}}));
    EXPECT_EQ(bt.b.att, "danes");
    EXPECT_EQ(bt.b.def, game.me);
    EXPECT_EQ(game.S.at(target).owner, game.me) << "defending, the target is the player's";
    EXPECT_EQ(game.S.at(target).walls, 2);
    EXPECT_EQ(game.S.at(target).towers, 3);
    EXPECT_NEAR(game.wall_damage(target), 0.25, 1e-9);
    EXPECT_EQ(bt.b.tiers[0].at("spearman"), 3);
    EXPECT_EQ(bt.b.tiers[1].at("levy"), 2);
    EXPECT_DOUBLE_EQ(bt.speed, 2.0);
}

// Fast-forwarded by fixed steps, one battle from one seed ends the same way every time.
TEST_F(Scripted, OneBattleFoughtByFixedStepsEndsAlikeEveryTime) {
    std::vector<std::string> ends;
    for (int i = 0; i < 2; ++i) {
        run({"--test=battle", "--au=spearman:16,archer:4", "--du=levy:14", "--bskip=end", "--frames=-1"});
        ASSERT_TRUE(r);
        EXPECT_NE(r->skipped.find(", ended"), std::string::npos) << r->skipped;
        ends.push_back(r->skipped);
    }
    EXPECT_EQ(ends[0], ends[1]);
}

// Mode "town" enters the seat's town and sets the camera from its keys.
TEST_F(Scripted, TheTownModeEntersTheSeatWithTheCameraAsked) {
    run({"--test=town", "--yaw=0.7", "--dist=55", "--pitch=-0.6", "--tx=2", "--tz=4", "--frames=-1"});
    ASSERT_TRUE(m->gs());
    auto* tv = qobject_cast<TownView*>(m->gs()->town_view);
    ASSERT_TRUE(tv);
    EXPECT_EQ(tv->sid, seat());
    EXPECT_NEAR(tv->_want_yaw, 0.7, 1e-9);
    EXPECT_NEAR(tv->cam_dist, 55, 1.0);
    EXPECT_NEAR(tv->cam_target.x(), 2, 0.5);
    EXPECT_NEAR(tv->cam_target.z(), 4, 0.5);

    run({"--test=town", "--tfocus=gate", "--tx=3", "--frames=-1"});
    tv = m->gs() ? qobject_cast<TownView*>(m->gs()->town_view) : nullptr;
    ASSERT_TRUE(tv);
    EXPECT_NEAR(tv->cam_target.x(), tv->town.gate_pos.x() + 3, 0.5);
}

// A local online world: the first lord viewed, the second at war with him at once, the computer
// lords still, and the view kept on the first lord.
TEST_F(Scripted, ALocalWorldViewsItsFirstLordBesideANewcomerAtWar) {
    run({"--test=game", "--world", "--others=2", "--quietai", "--frames=-1"});
    ASSERT_TRUE(game.multi);
    ASSERT_TRUE(r);
    ASSERT_FALSE(r->wh.empty());
    EXPECT_EQ(game.me, r->wh);
    std::vector<std::string> others;
    for (const auto& h : game.humans)
        if (h != r->wh && game._pf(h).seat.size()) others.push_back(h);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(game.get_rel(r->wh, others[0]), "war");
    ASSERT_TRUE(game.ai);
    EXPECT_TRUE(game.ai->quiet);
    game.see_as(others[0]);
    r->frame();
    EXPECT_EQ(game.me, r->wh) << "the view goes back to the lord in view";
}

// The made-up storming is watched again, steered to its recorded end.
TEST_F(Scripted, TheStormingReplayIsWatchedToItsEnd) {
    run({"--test=game", "--dlg=replaypal", "--bskip=end", "--frames=-1"});
    ASSERT_TRUE(m->battle() && m->battle()->model());
    const Battle& bt = *m->battle()->model();
    EXPECT_TRUE(bt.replay);
    EXPECT_TRUE(bt.ended);
    EXPECT_EQ(bt.winner, 0) << "the stormers won, as recorded";
}

// The sample of letters: one lord of each nature writes, the first greeting answered warmly, the
// tribute, tournament, request and news with the amounts and the fact asked.
TEST_F(Scripted, TheLettersSampleStagesEachKindOfLetter) {
    run({"--test=game", "--dlg=letters", "--frames=-1"});
    ASSERT_TRUE(m->gs());
    std::vector<std::string> lords, natures;
    for (std::string_view id : Defs::LORD_IDS) {
        const Faction& f = game.F.at(std::string(id));
        if (std::find(natures.begin(), natures.end(), f.pers) != natures.end()) continue;
        natures.push_back(f.pers);
        lords.push_back(std::string(id));
    }
    ASSERT_GE(lords.size(), 5u);
    EXPECT_DOUBLE_EQ(game.total_res(game.me, "gold"), 900.0);
    EXPECT_DOUBLE_EQ(game.F.at(lords[1]).mood, -0.8);
    EXPECT_DOUBLE_EQ(game.F.at(lords[2]).mood, 0.8);
    const auto letter = [&](const std::string& from, const char* kind) -> Var {
        for (const Var& o : game.offers())
            if (o.value("from", "") == from && o.value("type", "") == kind) return o;
        return Var::object();
    };
    EXPECT_TRUE(letter(lords[0], "greeting").empty()) << "answered, the greeting is put away";
    EXPECT_EQ(game.P().stats.answered, 1);
    EXPECT_EQ(letter(lords[1], "tribute").value("amount", 0), 180);
    EXPECT_EQ(letter(lords[2], "tournament").value("amount", 0), 160);
    const Var request = letter(lords[3], "request");
    ASSERT_TRUE(request.contains("goods")) << request.dump();
    EXPECT_EQ(request["goods"].value("food", 0), 60);
    const Var news = letter(lords[4], "news");
    EXPECT_FALSE(news.value("fact", "").empty()) << news.dump();
    EXPECT_FALSE(news.value("needs_answer", true));
}

TEST_F(Scripted, ClicksWithoutTheirScriptEndAtOnce) {
    run({"--test=clicks", "--script=tests/no_such_script"});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->done);
    EXPECT_FALSE(m->gs());
}

// A window whose words alone are taller than the room, even with its list given up to the floor,
// is built again at the interface scale that fits it; the scale comes back when it closes.
TEST_F(Scripted, AWindowStillTooTallWithItsListSqueezedIsBuiltAgainSmaller) {
    run({"--test=game", "--frames=-1"});
    GameScreen* gs = m->gs();
    ASSERT_TRUE(gs);
    ASSERT_TRUE(Touch::layer);
    const double before = K::scale();
    const int room = Touch::layer->room().height();
    int builds = 0;
    std::function<void()> open = [&] {
        Dlg::Refit fit(gs, open);
        ++builds;
        Window w = Dlg::_win(gs, "A Long Roll", 500);
        auto* words = new QWidget;
        words->setMinimumHeight(K::u(0.8 * room / before));
        w.body->add(words);
        auto* names = new QWidget;
        names->setMinimumHeight(K::u(2000));
        w.body->add(K::scroll(names, 400));
    };
    open();
    EXPECT_GE(builds, 2);
    std::vector<QWidget*> open_now = gs->windows();
    ASSERT_EQ(open_now.size(), 1u);
    auto* panel = open_now[0]->findChild<QWidget*>("DialogPanel");
    ASSERT_TRUE(panel);
    EXPECT_LT(K::scale(), before);
    EXPECT_LE(panel->minimumSizeHint().height(), room) << "the frame fits the room";
    gs->close_modal(open_now[0]);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_DOUBLE_EQ(K::scale(), before);

    // A window that fits once its list gave way is built once, at the scale it was opened at.
    builds = 0;
    std::function<void()> fits = [&] {
        Dlg::Refit fit(gs, fits);
        ++builds;
        Window w = Dlg::_win(gs, "A Short Roll", 500);
        auto* names = new QWidget;
        names->setMinimumHeight(K::u(2000));
        w.body->add(K::scroll(names, int(1.5 * room / before)));
    };
    fits();
    EXPECT_EQ(builds, 1);
    EXPECT_DOUBLE_EQ(K::scale(), before);
}

// At the largest interface size on a 1280 by 720 window the top bar is laid out to its width.
TEST_F(Scripted, TheTopBarFitsItsWidthAtTheLargestSize) {
    game.settings["ui_scale"] = 1.6;
    run({"--test=game", "--rich", "--frames=-1"}, QSize(1280, 720));
    game.settings.erase("ui_scale");
    GameScreen* gs = m->gs();
    ASSERT_TRUE(gs && gs->top);
    EXPECT_GT(K::scale(), 1.0) << "laid out large";
    gs->top->ensurePolished();
    EXPECT_LE(gs->top->minimumSizeHint().width(), gs->width());
    EXPECT_LE(gs->top->geometry().right(), gs->width());
}
