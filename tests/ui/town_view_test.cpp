#include "ui/town_view.h"

#include <QApplication>

#include <gtest/gtest.h>

#include "battle/castle_grid.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "ui/castle_view.h"
#include "ui/game_screen.h"
#include "ui/kit.h"
#include "ui/town_life.h"
#include "ui/town_state.h"

using namespace zz;

namespace {

void flush() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

struct TownViewTest : ::testing::Test {
    Game game{fixture::small_map_setup()};
    std::string seat;
    void SetUp() override {
        Var opts = Var::object();
        opts["nosave"] = true;
        ASSERT_EQ(game.new_game(opts), "");
        K::bind(&game);
        seat = game.P().seat;
    }
    void TearDown() override {
        flush();
        K::bind(nullptr);
    }
    // The screen point a ground point shows at.
    static QPointF on_screen(const TownView& v, QVector3D p) {
        const gl::Camera c = v.camera();
        const QVector3D n = (c.proj(float(v.width()) / float(v.height())) * c.view()).map(p);
        return {(n.x() + 1) / 2 * v.width(), (1 - n.y()) / 2 * v.height()};
    }
};

} // namespace

TEST_F(TownViewTest, PicksThePlotTheKeepAndNothingInTheSky) {
    TownView v(game);
    v.resize(1280, 720);
    v.open(seat);
    ASSERT_FALSE(v.town.plots.empty());
    // An empty plot is found by the ground within 6.5 m, a built one by its roof as well.
    for (const auto& p : v.town.plots) {
        const auto pk = v._pick(on_screen(v, p.pos + QVector3D(1.0f, 0, 1.0f)));
        ASSERT_TRUE(pk);
        if (pk->key != "slot") continue; // the keep or a tower may stand in front in the view
        EXPECT_EQ(pk->i, p.i);
    }
    const auto keep = v._pick(on_screen(v, v.town.keep_pos));
    ASSERT_TRUE(keep);
    EXPECT_EQ(keep->key, "keep");
    EXPECT_TRUE(v.tip_text(*keep).endsWith(" - click to upgrade")) << v.tip_text(*keep).toStdString();
    // Looking level at the horizon finds nothing.
    v.cam_pitch = 0.2;
    EXPECT_FALSE(v._pick(QPointF(640, 100)));
}

TEST_F(TownViewTest, WithoutWallsTheGroundByTheGateIsTheWallsPlot) {
    game.S.at(seat).walls = 0;
    TownView v(game);
    v.resize(1280, 720);
    v.open(seat);
    const auto pk = v._pick(on_screen(v, v.town.gate_pos + QVector3D(0, 0, 2)));
    ASSERT_TRUE(pk);
    EXPECT_EQ(pk->key, "walls");
    EXPECT_EQ(pk->i, -1);
    EXPECT_EQ(v.tip_text(*pk), "Build walls");
}

TEST_F(TownViewTest, EachPartRebuildsOnlyWhenItsSignatureChanges) {
    TownView v(game);
    v.resize(1280, 720);
    v.open(seat);
    EXPECT_EQ(v.model_builds, 1);
    EXPECT_EQ(v.env_builds, 1);
    EXPECT_EQ(v.gar_builds, 1);
    Settlement& s = game.S.at(seat);

    s.dmg = 0.5; // wall damage alone changes nothing
    v._refresh();
    EXPECT_EQ(v.model_builds, 1);

    s.moat = std::min(3, s.moat + 1); // the surroundings, not the model
    v._refresh();
    EXPECT_EQ(v.model_builds, 1);
    EXPECT_EQ(v.env_builds, 2);

    s.gar = Units{{"spearman", 40}}; // the garrison only
    v._refresh();
    EXPECT_EQ(v.model_builds, 1);
    EXPECT_EQ(v.gar_builds, 2);

    s.keep += 1; // the model, and through the look the garrison's layout
    v._refresh();
    EXPECT_EQ(v.model_builds, 2);
    EXPECT_EQ(v.gar_builds, 3);
}

TEST_F(TownViewTest, ABurstOfChangesGivesOneRefreshAQuarterSecondAfterTheLast) {
    TownView v(game);
    v.resize(1280, 720);
    v.open(seat);
    v.step(0.016); // the first periodic check
    Settlement& s = game.S.at(seat);
    s.keep += 1;
    for (int k = 0; k < 3; ++k) {
        game.region_changed.emit(seat);
        v.step(0.1);
    }
    EXPECT_EQ(v.model_builds, 1);
    v.step(0.1);
    EXPECT_EQ(v.model_builds, 1);
    v.step(0.06);
    EXPECT_EQ(v.model_builds, 2);
    game.region_changed.emit("someone_else");
    v.step(0.3);
    EXPECT_EQ(v.model_builds, 2);
}

TEST_F(TownViewTest, FolkComeToTheTargetAFewAtATime) {
    TownView v(game);
    v.resize(1280, 720);
    v.open(seat);
    const int target = v._folk_target;
    EXPECT_GE(target, 6);
    EXPECT_EQ(int(v.folk.size()), target);
    game.S.at(seat).pop = target * 2.5 + 40; // 16 more wanted
    v.step(0.016);
    EXPECT_LE(int(v.folk.size()), target + 3);
    for (int i = 0; i < 20; ++i)
        v.step(1.5);
    int staying = 0;
    for (const auto& f : v.folk)
        staying += !f.leave;
    EXPECT_EQ(staying, v._folk_target);
}

// Each townsman is drawn once, from his look's whole, coarse or coarser pool by how many pixels
// high he stands; a camera right over one of them shows him whole.
TEST_F(TownViewTest, FolkFarFromTheCameraAreDrawnCoarser) {
    TownView v(game);
    v.resize(1280, 720);
    v.open(seat);
    ASSERT_FALSE(v.folk.empty());
    ASSERT_EQ(int(v.folk_mm.size()), TownLife::LOOKS * TownLife::LEVELS);
    const auto levels = [&] {
        std::array<int, TownLife::LEVELS> n{};
        for (std::size_t k = 0; k < v.folk_mm.size(); ++k)
            n[k / TownLife::LOOKS] += v.folk_mm[k]->visible;
        return n;
    };
    v.step(0.016);
    const auto far = levels();
    EXPECT_EQ(far[0] + far[1] + far[2], int(v.folk.size()));
    EXPECT_GT(far[1] + far[2], 0) << "the whole town in the picture: its folk are a few pixels high";
    v.cam_target = v.folk.front().p;
    v.cam_dist = 22;
    v.step(0.016);
    const auto near = levels();
    EXPECT_EQ(near[0] + near[1] + near[2], int(v.folk.size()));
    EXPECT_GT(near[0], 0);
    for (std::size_t k = 0; k < std::size_t(TownLife::LOOKS); ++k)
        EXPECT_GT(v.folk_mm[k]->mesh->triangle_count(),
                  v.folk_mm[k + 2 * TownLife::LOOKS]->mesh->triangle_count());
}

TEST_F(TownViewTest, TheWoundedLieOnCotsEvenWithNoGarrison) {
    Settlement& s = game.S.at(seat);
    ASSERT_FALSE(s.slots.empty());
    s.slots[0] = Plot{"medtent", 3};
    s.gar = Units{};
    s.wounded = Units{{"spearman", 2}};
    TownView v(game);
    v.resize(1280, 720);
    v.open(seat);
    EXPECT_EQ(v.wounded_shown, 2);
    EXPECT_TRUE(v.shown.empty());
}

TEST(TownLifeTest, FiguresSpreadOverTheKindsInProportion) {
    EXPECT_EQ(TownLife::per_figure(10), 2);
    EXPECT_EQ(TownLife::per_figure(700), 10);
    EXPECT_EQ(TownLife::per_figure(5000), 12);
    // Eight spearmen's figures and two archers' on five spots: one archer among them.
    const auto posts = TownLife::post(Units{{"spearman", 40}, {"archer", 10}}, 5, 5);
    ASSERT_EQ(posts.size(), 5u);
    int archers = 0;
    for (const auto& p : posts)
        archers += p.kind == "archer";
    EXPECT_EQ(archers, 1);
    EXPECT_EQ(posts.back().spot, 4);
    EXPECT_EQ(CastleView::per_figure(170), 1);
    EXPECT_EQ(CastleView::per_figure(171), 2);
    EXPECT_EQ(CastleView::per_figure(340), 2);
}

// --- the castle editor ----------------------------------------------------------------------

struct CastleViewTest : TownViewTest {
    void SetUp() override {
        TownViewTest::SetUp();
        Settlement& s = game.S.at(seat);
        s.walls = 2;
        s.towers = 2;
        s.gar = Units{{"spearman", 20}, {"archer", 10}};
        game._invalidate();
    }
};

TEST_F(CastleViewTest, ManyChangesInAFrameGiveOneRebuildAndTheGroundWaitsForTheDragToEnd) {
    CastleView v(game);
    v.resize(1280, 720);
    v.open(seat);
    v.step(0.016);
    EXPECT_EQ(v.rebuilds, 1);
    EXPECT_EQ(v.ground_paints, 1);
    v.step(0.016);
    EXPECT_EQ(v.rebuilds, 1) << "nothing changed";

    // A wall drawn by a drag across five squares of the front row.
    v.set_tool("wall");
    const int r = 18;
    const auto at = [&](int c) {
        // A screen point over the cell, found by probing the camera's picture.
        for (int y = 0; y < 720; y += 3)
            for (int x = 0; x < 1280; x += 3)
                if (v._cell_at(QPointF(x, y), 0) == Zizuze::idx(c, r)) return QPointF(x, y);
        return QPointF(-1, -1);
    };
    const QPointF a = at(10), b = at(14);
    ASSERT_GE(a.x(), 0);
    v.press(a, Qt::LeftButton);
    v.step(0.016);
    const int paints = v.ground_paints;
    for (int k = 1; k <= 8; ++k) {
        v.move_to(a + (b - a) * (k / 8.0));
        v.step(0.016);
    }
    EXPECT_EQ(v.ground_paints, paints) << "no repaint while drawing";
    const int before = v.rebuilds;
    game.region_changed.emit(seat);
    game.region_changed.emit(seat);
    v.step(0.016);
    EXPECT_EQ(v.rebuilds, before + 1) << "one rebuild a frame";
    v.release(b, Qt::LeftButton);
    v.step(0.016);
    EXPECT_EQ(v.ground_paints, paints + 1);
    const CastleLayout lay = game.castle_layout(seat);
    for (int c = 10; c <= 14; ++c)
        EXPECT_EQ(lay.kind(Zizuze::idx(c, r)), Zizuze::WALL) << c;
}

TEST_F(CastleViewTest, AFastDragFillsEverySquareItCrosses) {
    CastleView v(game);
    v.resize(1280, 720);
    v.open(seat);
    v.step(0.016);
    v.set_tool("wall");
    const int r = 18;
    const auto at = [&](int c) {
        for (int y = 0; y < 720; y += 3)
            for (int x = 0; x < 1280; x += 3)
                if (v._cell_at(QPointF(x, y), 0) == Zizuze::idx(c, r)) return QPointF(x, y);
        return QPointF(-1, -1);
    };
    // The pointer seen at the first square and then twelve squares on, with nothing between (a
    // quick hand on a slow frame).
    const QPointF a = at(10), b = at(22);
    ASSERT_GE(a.x(), 0);
    ASSERT_GE(b.x(), 0);
    v.press(a, Qt::LeftButton);
    v.move_to(b);
    v.release(b, Qt::LeftButton);
    v.step(0.016);
    const CastleLayout lay = game.castle_layout(seat);
    for (int c = 10; c <= 22; ++c)
        EXPECT_EQ(lay.kind(Zizuze::idx(c, r)), Zizuze::WALL) << c;

    // Slantwise, each square of the line shares a side with the one before, and the line ends
    // where the pointer is.
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{
             {Zizuze::idx(10, 18), Zizuze::idx(13, 20)}, {Zizuze::idx(30, 5), Zizuze::idx(24, 17)}}) {
        const std::vector<int> line = CastleView::cells_between(from, to);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), to);
        int prev = from;
        for (int c : line) {
            EXPECT_EQ(std::abs(c % Zizuze::COLS - prev % Zizuze::COLS) +
                          std::abs(c / Zizuze::COLS - prev / Zizuze::COLS),
                      1);
            prev = c;
        }
    }
    EXPECT_EQ(CastleView::cells_between(-1, Zizuze::idx(3, 3)), std::vector<int>{Zizuze::idx(3, 3)});
    EXPECT_TRUE(CastleView::cells_between(Zizuze::idx(3, 3), -1).empty());
}

TEST_F(CastleViewTest, RefusalsComeFromTheOrdersOncePerGestureAndChangeNothing) {
    CastleView v(game);
    v.resize(1280, 720);
    v.open(seat);
    v.step(0.016);
    v.set_tool("pit");
    game.S.at(seat).pits = 0;
    v._apply(Zizuze::idx(20, 18), true);
    EXPECT_EQ(v.hint_text, "No killing pits left - raise the Killing Pits level for more.");
    v._apply(Zizuze::idx(21, 18), false);
    EXPECT_EQ(v.denies, 1);
    // Outside the grounds.
    v.set_tool("wall");
    v.press(QPointF(-1, -1), Qt::NoButton);
    v._apply(Zizuze::idx(1, 18), true);
    EXPECT_EQ(v.hint_text, "Outside the castle grounds.");
    // A tower only on the first cell of a gesture.
    v.set_tool("tower");
    v._apply(Zizuze::idx(30, 15), false);
    EXPECT_EQ(game.castle_layout(seat).kind(Zizuze::idx(30, 15)),
              game.castle_layout(seat).kind(Zizuze::idx(30, 15)));
    const int before = Zizuze::used(game.castle_layout(seat)).tower;
    v._apply(Zizuze::idx(40, 15), false);
    EXPECT_EQ(Zizuze::used(game.castle_layout(seat)).tower, before);
    // Men on the keep cannot stand.
    v.set_tool("u:spearman");
    v._apply(Zizuze::idx(29, 3), true);
    EXPECT_EQ(v.hint_text, "Spearman cannot stand there.");
}

TEST_F(CastleViewTest, TheEditorClosesWhenTheTownIsLost) {
    CastleView v(game);
    v.resize(1280, 720);
    v.open(seat);
    int closed = 0;
    QObject::connect(&v, &CastleView::closed, [&] { ++closed; });
    game.S.at(seat).owner = "free";
    v.step(0.016);
    v.step(0.016);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(v.sid.empty());
}

TEST_F(TownViewTest, BackFromTheTownKeepsTheMapSelection) {
    game.running = true;
    GameScreen gs(game);
    gs.resize(1280, 720);
    gs.show();
    gs.select_place(QString::fromStdString(seat));
    gs.enter_town(QString::fromStdString(seat));
    ASSERT_TRUE(qobject_cast<TownView*>(gs.town_view));
    gs.open_castle(QString::fromStdString(seat));
    ASSERT_TRUE(qobject_cast<CastleView*>(gs.castle_view));
    gs.close_castle();
    EXPECT_TRUE(gs.in_town());
    gs.leave_town();
    EXPECT_EQ(gs.map->selected(), seat);
    flush();
}

TEST_F(TownViewTest, TheTipGoesWhenThePointerLeavesTheView) {
    TownView v(game);
    v.resize(1280, 720);
    v.show();
    v.open(seat);
    v._hover(on_screen(v, v.town.keep_pos));
    auto* tip = v.findChild<QWidget*>("TownTip");
    ASSERT_TRUE(tip);
    ASSERT_TRUE(tip->isVisibleTo(&v));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&v, &leave);
    EXPECT_FALSE(tip->isVisibleTo(&v));
    EXPECT_FALSE(v.hover);
}

// The editor opens with the enemy's arrows in sight above its hint panel, on a wide screen and a
// small one alike; a camera the player has moved stays where he put it.
TEST_F(CastleViewTest, TheEnemysArrowsShowAboveTheHints) {
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080), QSize(1024, 768)}) {
        CastleView v(game);
        v.resize(size);
        v.open(seat);
        auto* hints = v.findChild<QWidget*>("CastleHints");
        ASSERT_TRUE(hints);
        const gl::Camera c = v.camera();
        const QVector3D n = (c.proj(float(size.width()) / float(size.height())) * c.view()).map({0, 0, 32});
        EXPECT_LT((1 - n.y()) / 2 * size.height(), hints->y()) << size.width();
        EXPECT_GT((1 - n.y()) / 2 * size.height(), 0) << size.width();
        v.cam_dist = 150;
        v.resize(size + QSize(10, 10));
        EXPECT_EQ(v.cam_dist, 150) << "the player's camera is kept";
    }
}

// The plain record the screens build the town from, read out of a new game's world.
TEST_F(TownViewTest, TheTownsRecordComesFromTheWorld) {
    const std::optional<TownState> st = town_state_of(game, seat);
    ASSERT_TRUE(st.has_value());
    const Colour c1 = game.faction_color(game.S.at(seat).owner);
    EXPECT_NEAR(st->c1.redF(), c1.r, 1e-3);
    const TownModel m = TownBuilder::build(*st, seat, "town");
    EXPECT_EQ(m.plots.size(), std::max<std::size_t>(1, game.S.at(seat).slots.size()));
    EXPECT_LE(m.plots.size(), 25u);
    ASSERT_TRUE(m.buildings());
    // The towers are the castle record's: the lord's own layout stands the towers he placed.
    Settlement& set = game.S.at(seat);
    set.walls = 3;
    set.towers = 5;
    EXPECT_EQ(town_state_of(game, seat)->towers, 5);
    set.castle.custom = true;
    set.castle.layout = Zizuze::auto_layout({3, 2, 0, 0, 0, set.keep});
    EXPECT_EQ(town_state_of(game, seat)->towers, 2);
    // A settlement the world does not hold has no record, and its model holds nothing.
    EXPECT_FALSE(town_state_of(game, "no-such-place").has_value());
    const TownModel none = TownBuilder::empty_model();
    EXPECT_TRUE(none.plots.empty());
    EXPECT_FALSE(none.buildings());
}
