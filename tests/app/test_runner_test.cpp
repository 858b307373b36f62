// The scripted run mode builds the world its keys ask for: amounts set (lower too), the seat's
// works, garrison, wounded and wall damage, the nearest free places made the player's with an
// attack sent, and the map centred on the selection at the zoom asked for.
#include <algorithm>
#include <array>
#include <memory>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "app/main_scene.h"
#include "app/test_runner.h"
#include "core/defs.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "ui/dialogs.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/map_view.h"
#include "ui/map_view_port.h"
#include "ui/touch.h"

using namespace zz;

namespace {

struct Scripted : ::testing::Test {
    Game game{fixture::small_map_setup(5)};
    std::unique_ptr<Main> m;

    void run(const std::vector<std::string>& args) {
        m.reset();
        m = std::make_unique<Main>(game, UserArgs());
        ASSERT_TRUE(m->start());
        auto* r = new TestRunner(m.get());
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
