#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "battle/castle_grid.h"
#include "core/game.h"
#include "fixtures/fixture_map.h"
#include "three/ground_map.h"
#include "three/town.h"
#include "ui/battle_screen.h"

using namespace zz;

namespace {

// The fixed field battle (or siege) in a scene of 1280 x 720, framed, one frame drawn.
struct Scene : ::testing::Test {
    std::unique_ptr<BattleScreen> v;
    Battle* b = nullptr;

    void open(bool siege) {
        v = std::make_unique<BattleScreen>();
        v->resize(1280, 720);
        v->set_view_size(QSize(1280, 720));
        v->start(Var{{"id", "t"}}, BattleScreen::sample(siege), 5);
        b = v->model();
        ASSERT_TRUE(b);
        b->paused = true; // figures stand where they were deployed
        v->step_frame(1.0 / 30);
    }
    // Where a figure is seen on the screen.
    QPointF seen(int si) const {
        return *v->project(v->_fig_pos(b->soldiers[size_t(si)]) + QVector3D(0, 1, 0));
    }
    int first(int side) const {
        for (size_t i = 0; i < b->soldiers.size(); ++i)
            if (b->soldiers[i].side == side && b->soldiers[i].standing() && !b->soldiers[i].is_engine())
                return int(i);
        return -1;
    }
    void click(Qt::MouseButton btn, QPointF at, QPointF release,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent p(QEvent::MouseButtonPress, at, at, btn, btn, mods);
        QCoreApplication::sendEvent(v.get(), &p);
        QMouseEvent m(QEvent::MouseMove, release, release, Qt::NoButton, btn, mods);
        QCoreApplication::sendEvent(v.get(), &m);
        QMouseEvent r(QEvent::MouseButtonRelease, release, release, btn, Qt::NoButton, mods);
        QCoreApplication::sendEvent(v.get(), &r);
    }
};

} // namespace

TEST_F(Scene, PlaneTo3DAndBackThroughTheScreen) {
    open(false);
    EXPECT_DOUBLE_EQ(v->zc, 726.0);
    const QVector3D c = v->to3({1200, 726});
    EXPECT_NEAR(c.length(), 0.0, 1e-6);
    const QVector3D corner = v->to3({0, 0});
    EXPECT_NEAR(corner.x(), -75.0, 1e-4);
    EXPECT_NEAR(corner.z(), -45.375, 1e-4);
    for (Vec2 p : {Vec2{1200, 726}, Vec2{400, 300}, Vec2{2000, 1100}}) {
        const auto sp = v->project(v->to3(p));
        ASSERT_TRUE(sp);
        const Vec2 back = v->to_world(*sp);
        EXPECT_NEAR(back.x, p.x, 1.5);
        EXPECT_NEAR(back.y, p.y, 1.5);
    }
    // A ray above the horizon meets no ground.
    v->cam_pitch = -0.16;
    v->cam_dist = 18;
    v->_apply_cam();
    EXPECT_EQ(v->to_world({640, 0}).x, -99999.0);
}

TEST_F(Scene, PicksTheNearestOwnFigureOnTheScreen) {
    open(false);
    const int a = first(0);
    ASSERT_GE(a, 0);
    v->_click_sp = seen(a) + QPointF(10, 0);
    const int got = v->_nearest_soldier(0);
    ASSERT_GE(got, 0);
    const QPointF g = seen(got);
    EXPECT_LT(std::hypot(g.x() - v->_click_sp.x(), g.y() - v->_click_sp.y()), 11.0);
    // Nothing within 34 px of an empty corner of the sky; a tap reaches 52.
    v->_click_sp = QPointF(5, 5);
    EXPECT_EQ(v->_nearest_soldier(0), -1);

    // A click picks the squad of the figure under it; a press released 6 px away only drags.
    v->_click_sp = seen(a) + QPointF(3, 0);
    const int under = v->_nearest_soldier(0);
    click(Qt::LeftButton, seen(a), seen(a) + QPointF(3, 0));
    ASSERT_EQ(v->selected.size(), 1u);
    EXPECT_EQ(v->selected[0], b->soldiers[size_t(under)].squad);
    v->selected.clear();
    click(Qt::LeftButton, seen(a), seen(a) + QPointF(6, 0));
    EXPECT_TRUE(v->selected.empty());
}

TEST_F(Scene, OrdersAttackInReachElseMoveAndNoneMeansTheWholeSide) {
    open(false);
    const int a = first(0), e = first(1);
    const int qa = b->soldiers[size_t(a)].squad, qe = b->soldiers[size_t(e)].squad;
    // A right click with nothing picked gives no order and leaves no mark.
    v->_click_sp = seen(e);
    v->_right_click(v->to_world(seen(e)));
    EXPECT_TRUE(b->effects.empty());

    v->_click_sp = seen(a);
    v->_left_click({}, false);
    ASSERT_EQ(v->selected, std::vector<int>{qa});
    v->_click_sp = seen(e);
    v->_right_click(v->to_world(seen(e)));
    EXPECT_EQ(b->squads[size_t(qa)].order, SquadOrder::Attack);
    EXPECT_EQ(b->squads[size_t(qa)].tsq, qe);
    ASSERT_EQ(b->effects.size(), 1u);
    EXPECT_EQ(b->effects[0].k, "ring");

    // Empty ground far from every enemy: a move to that point.
    const QPointF empty(640, 700);
    v->_click_sp = empty;
    const Vec2 wp = v->to_world(empty);
    v->_right_click(wp);
    EXPECT_EQ(b->squads[size_t(qa)].order, SquadOrder::Move);
    EXPECT_EQ(b->squads[size_t(qa)].tsq, -1);
    EXPECT_NEAR(b->squads[size_t(qa)].goal.x, wp.x, 1e-9);

    // Shift keeps the selection on empty ground; without it the click clears it.
    v->_left_click(wp, true);
    EXPECT_EQ(v->selected.size(), 1u);
    v->_left_click(wp, false);
    EXPECT_TRUE(v->selected.empty());

    // With nothing picked a standing order goes to every squad of the side, and only to it.
    v->_order("hold");
    for (const Squad& sq : b->squads)
        EXPECT_EQ(sq.order == SquadOrder::Hold, sq.side == b->player_side) << sq.id;
}

TEST_F(Scene, AWindowOverTheBattlePausesItUntilItCloses) {
    open(false);
    b->paused = false;
    auto* w = new QWidget;
    v->open_modal(w, true);
    EXPECT_TRUE(b->paused);
    EXPECT_EQ(v->modal(), w);
    v->close_modal(w);
    EXPECT_FALSE(b->paused);
    EXPECT_EQ(v->modal(), nullptr);

    // Opened while paused: still paused after; a second window keeps the first one's saved state.
    b->paused = true;
    auto* w1 = new QWidget;
    v->open_modal(w1, true);
    b->paused = false; // (the speed buttons are behind the window)
    auto* w2 = new QWidget;
    v->open_modal(w2, true);
    v->close_modal(w2);
    EXPECT_TRUE(b->paused);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Scene, CastleMeshFollowsTheGridVersionAndEachPoolIsWrittenOncePerFrame) {
    open(true);
    ASSERT_TRUE(b->castle);
    EXPECT_EQ(v->castle().builds, 1);
    b->paused = false;
    std::vector<int> serials;
    for (const auto& g : v->groups())
        serials.push_back(g.mm->serial);
    v->step_frame(1.0 / 30);
    v->step_frame(1.0 / 30);
    for (size_t i = 0; i < v->groups().size(); ++i)
        EXPECT_EQ(v->groups()[i].mm->serial, serials[i] + 2);
    // Frames without a change of the grid rebuild nothing; a new version rebuilds once.
    b->paused = true;
    const int builds = v->castle().builds;
    v->step_frame(1.0 / 30);
    EXPECT_EQ(v->castle().builds, builds);
    ++b->castle->version;
    v->_walls();
    v->_walls();
    EXPECT_EQ(v->castle().builds, builds + 1);
}

// Close up, the figure under the camera is drawn whole and the far ones coarse; those out of the
// picture are left out while figures cast no shadows, and kept when they do. Every figure drawn
// carries his place in his group (his looks and his fall) and stands where he is.
TEST_F(Scene, NearFiguresWholeFarOnesCoarseAndTheUnseenLeftOut) {
    open(false);
    const int si = first(0);
    v->cam_target = v->_fig_pos(b->soldiers[size_t(si)]);
    v->cam_dist = BattleScreen::DIST_MIN;
    v->cam_pitch = -0.5;
    v->_apply_cam();
    auto drawn = [&](bool& near_seen, int& coarse) {
        int n = 0;
        near_seen = false;
        coarse = 0;
        for (const auto& g : v->groups())
            for (const gl::MultiPtr& mm : {g.mm, g.mid_mm, g.far_mm}) {
                if (!mm) continue;
                for (const gl::Instance& in : mm->instances) {
                    const int place = int(in.color.w()) - 2;
                    EXPECT_GE(place, 0);
                    EXPECT_LT(place, int(g.list.size()));
                    const Soldier& s = b->soldiers[size_t(g.list[size_t(place)])];
                    EXPECT_LT((in.xf.origin() - v->_fig_pos(s)).length(), 1e-3f);
                    near_seen |= mm == g.mm && s.id == b->soldiers[size_t(si)].id;
                    coarse += mm != g.mm;
                    ++n;
                }
            }
        return n;
    };
    for (const auto& g : v->groups())
        if (g.far_mm) {
            EXPECT_LT(g.mid_mm->mesh->triangle_count(), g.mm->mesh->triangle_count() * 2 / 3) << g.u;
            EXPECT_LT(g.far_mm->mesh->triangle_count(), g.mid_mm->mesh->triangle_count()) << g.u;
        }
    int standing = 0;
    for (const Soldier& s : b->soldiers)
        standing += s.state != ST_GONE;
    bool near_seen = false;
    int coarse = 0;
    v->set_detail(1);
    v->step_frame(1.0 / 30);
    const int seen = drawn(near_seen, coarse);
    EXPECT_TRUE(near_seen);
    EXPECT_GT(coarse, 0);
    EXPECT_LT(seen, standing);
    v->set_detail(2);
    v->step_frame(1.0 / 30);
    EXPECT_EQ(drawn(near_seen, coarse), standing);
}

TEST_F(Scene, ASprungPitShowsWithoutACastleRebuildAndOnlyDefendersSeeTheRest) {
    for (const bool defend : {false, true}) {
        BattleSetup s = BattleScreen::sample(true);
        s.pits = 2;
        s.castle = Zizuze::auto_layout({3, 4, 1, 2, 0, 2});
        s.groups = Zizuze::auto_troops(*s.castle, s.dunits);
        if (defend) s.me = s.def;
        v = std::make_unique<BattleScreen>();
        v->resize(1280, 720);
        v->set_view_size(QSize(1280, 720));
        v->start(Var{{"id", "t"}}, s, 5);
        b = v->model();
        ASSERT_TRUE(b && b->castle);
        ASSERT_GE(b->castle->pits.size(), 2u);
        b->paused = true;
        v->step_frame(1.0 / 30);
        const int all = int(b->castle->pits.size());
        EXPECT_EQ(v->castle().pits_shown, defend ? all : 0) << (defend ? "defending" : "attacking");
        const int builds = v->castle().builds, pit_builds = v->castle().pit_builds;
        b->castle->pits[0].live = false;
        v->step_frame(1.0 / 30);
        EXPECT_EQ(v->castle().builds, builds);
        EXPECT_EQ(v->castle().pits_shown, defend ? all : 1);
        EXPECT_EQ(v->castle().pit_builds, pit_builds + (defend ? 0 : 1));
        v->step_frame(1.0 / 30);
        EXPECT_EQ(v->castle().pit_builds, pit_builds + (defend ? 0 : 1))
            << "unchanged pits are not built again";
    }
}

// The opening view, before the first frame: every figure is drawn where he stands and shows
// between the top bar and the bottom panel, nearer than the fixed first framing and within the
// camera's limits.
TEST(BattleOpening, FramesBothArmiesBeforeTheFirstFrame) {
    for (const bool siege : {false, true}) {
        SCOPED_TRACE(siege ? "siege" : "field");
        BattleScreen v;
        v.resize(1280, 720);
        v.set_view_size(QSize(1280, 720));
        v.start(Var{{"id", "t"}}, BattleScreen::sample(siege), 5);
        const Battle& b = *v.model();
        int drawn = 0;
        for (const auto& g : v.groups())
            for (const gl::MultiPtr& mm : {g.mm, g.mid_mm, g.far_mm})
                for (const gl::Instance& in : mm ? mm->instances : std::vector<gl::Instance>{}) {
                    const int place = int(in.color.w()) - 2;
                    ASSERT_GE(place, 0);
                    ASSERT_LT(place, int(g.list.size()));
                    const Soldier& s = b.soldiers[size_t(g.list[size_t(place)])];
                    EXPECT_LT((in.xf.origin() - v._fig_pos(s)).length(), 1e-3f);
                    ++drawn;
                }
        int standing = 0, sides[2] = {0, 0};
        for (const Soldier& s : b.soldiers) {
            if (!s.standing()) continue;
            ++standing;
            const auto sp = v.project(v._fig_pos(s) + QVector3D(0, 1, 0));
            ASSERT_TRUE(sp);
            EXPECT_GT(sp->y(), 72);
            EXPECT_LT(sp->y(), 720 - 168 - 14);
            EXPECT_GT(sp->x(), 0);
            EXPECT_LT(sp->x(), 1280);
            ++sides[s.side];
        }
        EXPECT_GT(sides[0], 0);
        EXPECT_GT(sides[1], 0);
        EXPECT_EQ(drawn, standing) << "the figures stand in the first picture";
        if (siege) {
            // The castle whole, from the keep's top at the back to the camp before it.
            const QVector3D keep(0, TownBuilder::keep_height(b.keep_lvl), -27.5f);
            for (const QVector3D& p : {keep, QVector3D(-40, 3, 60), QVector3D(40, 0, 62)}) {
                const auto sp = v.project(p);
                ASSERT_TRUE(sp);
                EXPECT_GT(sp->y(), 64) << p.z();
                EXPECT_LT(sp->y(), 720 - 168) << p.z();
            }
        }
        EXPECT_LT(v.cam_dist, siege ? 240 : 112);
        EXPECT_GE(v.cam_dist, BattleScreen::DIST_MIN);
        EXPECT_LE(std::abs(v.cam_target.x()), BattleScreen::TX);
        EXPECT_GE(v.cam_target.z(), BattleScreen::TZ0);
        EXPECT_LE(v.cam_target.z(), BattleScreen::TZ1);
    }
}

// A card counts an engine by its own name, and shows a defending company's post and name whole.
TEST(BattleCards, EnginesByNameAndPostsWhole) {
    BattleScreen v;
    v.resize(1280, 720);
    v.start(Var{{"id", "t"}}, BattleScreen::sample(true), 5);
    QStringList counts;
    for (const QLabel* l : v.findChildren<QLabel*>())
        counts << l->text();
    EXPECT_TRUE(counts.contains("1 ram")) << counts.join("|").toStdString();
    EXPECT_FALSE(counts.contains("1 men"));

    BattleSetup s = BattleScreen::sample(true);
    s.me = s.def;
    BattleScreen d;
    d.resize(1280, 720);
    d.start(Var{{"id", "t"}}, s, 5);
    int posts = 0;
    for (const QLabel* l : d.findChildren<QLabel*>()) {
        if (!l->text().contains(" - ")) continue;
        ++posts;
        QFont f = l->font();
        f.setPixelSize(13);
        f.setBold(true);
        const auto* card = qobject_cast<const QPushButton*>(l->parentWidget());
        ASSERT_TRUE(card);
        EXPECT_GE(card->width() - 10, QFontMetrics(f).horizontalAdvance(l->text()))
            << l->text().toStdString();
    }
    EXPECT_GT(posts, 0);
}

// The field takes the look of the shire fought in: a marsh has its muddy pools.
TEST(BattleGround, AMarshFieldHasItsPools) {
    Game g{fixture::small_map_setup()};
    ASSERT_EQ(g.new_game(Var{{"nosave", true}}), "");
    BattleSetup s = BattleScreen::sample(false);
    s.region = "launceston";
    const std::string shire = g.place_region(s.region);
    const auto wet = [&](std::vector<std::string> tags) {
        g.MAP.find(shire).value().tags = std::move(tags);
        BattleScreen v;
        v.resize(1280, 720);
        v.set_view_size(QSize(1280, 720));
        v.start(Var{{"id", "t"}}, s, 5, &g);
        const GroundMap* m = v.ground_map();
        int n = 0;
        if (m)
            for (double x = -70; x < 70; x += 1)
                for (double z = -40; z < 36; z += 1)
                    if (m->at(GroundMap::WET, {x, z}) > 0.5f) ++n;
        return n;
    };
    const int dry = wet({"fertile"});
    EXPECT_GT(wet({"marsh"}), dry + 20);
}

// On a screen the player sees, the cards of his companies stand from the first picture, the clock
// shows the battle's whole seconds, and a company with nobody left says what became of it.
TEST(BattleCards, ShownFromTheStartWithATrueClockAndTheirFate) {
    BattleScreen v;
    v.resize(1280, 720);
    v.show();
    v.start(Var{{"id", "t"}}, BattleScreen::sample(false), 5);
    Battle& b = *v.model();
    std::vector<QPushButton*> cards;
    for (QPushButton* p : v.findChildren<QPushButton*>())
        if (p->toolTip().contains("Click to pick this company")) cards.push_back(p);
    int own = 0;
    for (const Squad& sq : b.squads)
        own += sq.side == b.player_side;
    ASSERT_EQ(int(cards.size()), own);
    for (QPushButton* c : cards) {
        EXPECT_TRUE(c->isVisible()) << "no turn of the event loop needed";
        EXPECT_GT(c->width(), 0);
    }
    for (int i = 0; i < 600; ++i)
        v.step_frame(1.0 / 60);
    QStringList texts;
    for (const QLabel* l : v.findChildren<QLabel*>())
        texts << l->text();
    ASSERT_NEAR(b.time, 10.0, 1e-6);
    EXPECT_TRUE(texts.contains("0:10")) << texts.join("|").toStdString();

    // The first company falls to the last man; the second flees the field.
    std::vector<size_t> foot;
    for (size_t q = 0; q < b.squads.size(); ++q)
        if (b.squads[q].side == b.player_side && !b.squads[q].def->look.is_engine()) foot.push_back(q);
    ASSERT_GE(foot.size(), 2u);
    for (int m : b.squads[foot[0]].members)
        b.soldiers[size_t(m)].state = ST_DEAD;
    for (int m : b.squads[foot[1]].members)
        b.soldiers[size_t(m)].state = ST_GONE;
    b.paused = true;
    for (int i = 0; i < 15; ++i) // the cards are refreshed every 15th frame
        v.step_frame(1.0 / 60);
    texts.clear();
    for (const QLabel* l : v.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("Fallen")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("Fled"));
    EXPECT_FALSE(texts.join("|").contains(" 0 men") || texts.contains("0 men"));
}
