// The battle scene's effects and its replays: wounds by where the man stands, the caps of the
// blood lists, missiles in flight, what a fallen wall takes with it, a stored report watched in
// the scene, and the handbook over the battle.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "three/figures.h"
#include "three/town.h"
#include "ui/battle_screen.h"

using namespace zz;

namespace {

struct Fx : ::testing::Test {
    std::unique_ptr<BattleScreen> v;
    Battle* b = nullptr;

    void open(bool siege, std::optional<ReplayPlan> plan = std::nullopt) {
        v = std::make_unique<BattleScreen>();
        v->resize(1280, 720);
        v->set_view_size(QSize(1280, 720));
        BattleSetup s = BattleScreen::sample(siege);
        s.replay = std::move(plan);
        v->start(Var{{"id", "t"}}, s, 5);
        b = v->model();
        ASSERT_TRUE(b);
        b->paused = true;
        v->step_frame(1.0 / 30);
    }
    int first(int side, bool engine = false) const {
        for (size_t i = 0; i < b->soldiers.size(); ++i)
            if (b->soldiers[i].side == side && b->soldiers[i].is_engine() == engine) return int(i);
        return -1;
    }
    // A cell of that kind whose centre lies on the field.
    int cell_of_kind(int kind) const {
        for (int i = 0; i < SiegeCastle::N; ++i)
            if (b->castle->kind[size_t(i)] == kind) return i;
        return -1;
    }
};

ReplayPlan plan_att_won() {
    ReplayPlan p;
    p.side = "att";
    p.att_won = true;
    p.text = "You stormed the walls.";
    p.tally = "Your 141 men lost 70;  their 90 men lost 90.";
    p.aleft = Units{{"spearman", 30}, {"archer", 30}, {"swordsman", 10}};
    p.dleft = Units{};
    return p;
}

} // namespace

// Where a man stands decides what his blood does: drops and mist always, a pool under the dead
// only on firm ground or a stone walk, an arrow in him only when shot dead off a ladder.
TEST_F(Fx, WoundsBleedByWhereTheManStands) {
    open(true);
    ASSERT_TRUE(b->castle);
    const int si = first(0);
    ASSERT_GE(si, 0);
    const Soldier keep = b->soldiers[size_t(si)];
    const int wall = cell_of_kind(Zizuze::WALL), moat = cell_of_kind(Zizuze::MOAT);
    ASSERT_GE(wall, 0);
    struct Case {
        const char* what;
        std::function<void(Soldier&)> put;
        std::string_view hit;
        bool killed;
        int pools, arrows;
        double floor; // the pool's height, about
        double rmax;  // the pool's largest radius
    };
    const Vec2 wall_p = SiegeCastle::center(wall);
    const double stone_walk = TownBuilder::stand_h(b->walls_lvl, 0);
    std::vector<Case> cases = {
        {"shot dead on the ground", [](Soldier&) {}, "arrow", true, 1, 1, 0.0, 0.8},
        {"cut down on the ground", [](Soldier&) {}, "", true, 1, 0, 0.0, 0.8},
        {"only hurt", [](Soldier&) {}, "arrow", false, 0, 0, 0.0, 0.0},
        {"shot dead on a stone walk",
         [&](Soldier& s) {
             s.on_wall = true;
             s.wcell = wall;
             s.pos = wall_p;
         },
         "arrow", true, 1, 1, stone_walk, 0.8 * 0.55},
        {"shot dead on a ladder",
         [&](Soldier& s) {
             s.state = ST_CLIMBING;
             s.climb_cell = wall;
             s.climb_t = 0.5;
             s.pos = wall_p + Vec2{0, 60};
         },
         "arrow", true, 1, 0, 0.0, 0.8},
    };
    if (moat >= 0)
        cases.push_back({"shot dead in the moat", [&](Soldier& s) { s.pos = SiegeCastle::center(moat); },
                         "arrow", true, 0, 0, 0, 0});
    for (const Case& c : cases) {
        Soldier& s = b->soldiers[size_t(si)];
        s = keep;
        c.put(s);
        const size_t drops = v->drops().size(), mists = v->mists().size(), pools = v->stains().size(),
                     arrows = v->struck().size();
        b->_hit_kind = c.hit;
        v->_wound(*b, s, s.pos + Vec2{-30, 0}, c.killed ? 99 : 1, c.killed);
        b->_hit_kind = {};
        EXPECT_GE(v->drops().size() - drops, c.killed ? 8u : 1u) << c.what;
        EXPECT_EQ(v->mists().size() - mists, 1u) << c.what;
        ASSERT_EQ(int(v->stains().size() - pools), c.pools) << c.what;
        EXPECT_EQ(int(v->struck().size() - arrows), c.arrows) << c.what;
        if (c.pools) {
            const BattleScreen::Stain& st = v->stains().back();
            EXPECT_NEAR(st.p.y(), c.floor + 0.05, 0.05) << c.what;
            EXPECT_LE(st.r, c.rmax + 1e-9) << c.what;
            EXPECT_LT(st.t, 0.0) << c.what << ": it waits for the body to fall";
        }
    }
    // On a timber palisade nothing stains; engines never bleed; nor does anyone with blood off.
    Soldier& s = b->soldiers[size_t(si)];
    s = keep;
    s.on_wall = true;
    s.wcell = wall;
    b->walls_lvl = 1;
    size_t pools = v->stains().size();
    v->_wound(*b, s, Vec2::inf(), 99, true);
    EXPECT_EQ(v->stains().size(), pools);
    b->walls_lvl = 3;
    s = keep;
    const size_t drops = v->drops().size();
    const int ram = first(0, true);
    ASSERT_GE(ram, 0);
    v->_wound(*b, b->soldiers[size_t(ram)], Vec2::inf(), 99, true);
    v->blood = false;
    v->_wound(*b, s, Vec2::inf(), 99, true);
    EXPECT_EQ(v->drops().size(), drops);
}

// The pool and the arrow of a dead man lie on the side his figure falls to.
TEST_F(Fx, TheBodyLiesWhereTheFigureFalls) {
    open(false);
    for (int gi : {0, 1, 2, 3}) {
        const int si = first(0);
        Soldier& s = b->soldiers[size_t(si)];
        s.gi = gi;
        s.yaw = 0; // facing +z
        const size_t n = v->stains().size();
        v->_wound(*b, s, Vec2::inf(), 99, true);
        ASSERT_EQ(v->stains().size(), n + 1);
        const float dz = v->stains().back().p.z() - v->_fig_pos(s).z();
        EXPECT_NEAR(dz, Figures::falls_backward(gi) ? -0.7f : 0.7f, 1e-3) << gi;
    }
}

TEST_F(Fx, TheBloodListsKeepToTheirCaps) {
    open(false);
    b->paused = false;
    const Soldier& s = b->soldiers[size_t(first(0))];
    while (int(v->drops().size()) <= BattleScreen::MAX_DROPS)
        v->_wound(*b, s, Vec2::inf(), 1e-6, false);
    const size_t n = v->drops().size();
    v->_wound(*b, s, Vec2::inf(), 99, true);
    EXPECT_EQ(v->drops().size(), n + 3);

    // A full stain list gives up the first small stain among the 160 oldest, else the oldest.
    while (!v->stains().empty())
        v->_draw_fx(1e9); // every stain lives out its time
    for (int i = 0; i < BattleScreen::MAX_STAINS; ++i)
        v->_stain({0, 0, 0}, i == 10 || i == 20 || i == 300 ? 0.1 : 1.0, 1, 100, 0, double(i));
    auto has = [&](int yaw) {
        for (const auto& st : v->stains())
            if (std::lround(st.yaw) == yaw) return true;
        return false;
    };
    v->_stain({0, 0, 0}, 1, 1, 100, 0, 1000.0);
    EXPECT_FALSE(has(10));
    EXPECT_TRUE(has(20));
    v->_stain({0, 0, 0}, 1, 1, 100, 0, 1001.0);
    EXPECT_FALSE(has(20));
    v->_stain({0, 0, 0}, 1, 1, 100, 0, 1002.0);
    EXPECT_FALSE(has(0)) << "no small stain among the oldest: the oldest goes";
    EXPECT_TRUE(has(300));
    EXPECT_EQ(int(v->stains().size()), BattleScreen::MAX_STAINS);
}

TEST_F(Fx, MissilesInFlightAndTheEmbersOfFireArrows) {
    open(false);
    b->speed = 4;
    b->paused = false;
    Missile m;
    m.g0 = m.p0 = {1000, 700};
    m.p1 = {1400, 700};
    m.h = 400;
    m.h0 = 24;
    m.k = "arrow";
    m.t = -0.1;
    b->projectiles = {m};
    v->_draw_shots();
    EXPECT_TRUE(v->arrow_pool()->instances.empty()) << "not yet loosed";
    m.t = 0.5;
    Missile rock = m;
    rock.k = "boulder";
    Missile fire = m;
    fire.k = "fire";
    b->projectiles = {m, rock, fire};
    v->_draw_shots();
    ASSERT_EQ(v->arrow_pool()->instances.size(), 2u);
    ASSERT_EQ(v->rock_pool()->instances.size(), 1u);
    const gl::Xf34& rx = v->rock_pool()->instances[0].xf;
    EXPECT_NEAR(std::hypot(rx.m[0], rx.m[4], rx.m[8]), 1.25, 1e-4) << "a high throw is drawn larger";
    // Half way: half way down from 24 units at the source, plus the whole arc.
    EXPECT_NEAR(v->arrow_pool()->instances[0].xf.origin().y(), (24 - 12 + 400) * BattleScreen::S3, 1e-3);
    // An ember lives 0.12 s of real time whatever the speed.
    ASSERT_EQ(v->sparks().size(), 1u);
    b->projectiles.clear();
    v->_draw_fx(0.1);
    EXPECT_EQ(v->sparks().size(), 1u);
    v->_draw_fx(0.05);
    EXPECT_TRUE(v->sparks().empty());
}

// A breach bursts into chips and dust under a column of smoke (twelve at most), and takes the
// blood and the arrows on that stretch of wall with it; drops still falling there reach the ground.
TEST_F(Fx, AFallenWallTakesItsBloodWithIt) {
    open(true);
    const int wall = cell_of_kind(Zizuze::WALL);
    ASSERT_GE(wall, 0);
    Soldier& s = b->soldiers[size_t(first(0))];
    s.on_wall = true;
    s.wcell = wall;
    s.pos = SiegeCastle::center(wall);
    b->_hit_kind = "arrow";
    v->_wound(*b, s, Vec2::inf(), 99, true);
    b->_hit_kind = {};
    v->_stain({0, 0, 0}, 0.5, 1, 100); // on the ground
    ASSERT_EQ(v->stains().size(), 2u);
    ASSERT_EQ(v->struck().size(), 1u);
    ASSERT_FALSE(v->drops().empty());
    EXPECT_EQ(v->drops().back().c, wall);
    b->castle->kind[size_t(wall)] = Zizuze::RUBBLE;
    ++b->castle->version;
    v->_walls();
    EXPECT_EQ(v->stains().size(), 1u);
    EXPECT_TRUE(v->struck().empty());
    for (const auto& d : v->drops()) {
        EXPECT_EQ(d.c, -1);
        EXPECT_EQ(d.g, 0.0);
    }
    EXPECT_EQ(v->rubble_smokes(), 1);
    EXPECT_GE(v->chips().size(), 44u);
    int fell = 1;
    for (int i = 0; i < SiegeCastle::N && fell < 14; ++i)
        if (Zizuze::wall_like(b->castle->kind[size_t(i)])) {
            b->castle->kind[size_t(i)] = Zizuze::RUBBLE;
            ++b->castle->version;
            v->_walls();
            ++fell;
        }
    EXPECT_EQ(v->rubble_smokes(), BattleScreen::RUBBLE_SMOKE_MAX);
}

// A stored report is watched in the scene: the report in place of the commands, nobody to
// command, and the view draws nothing from the battle's chances: the fight ends as it does
// headless from the same set-up and seed.
TEST_F(Fx, AReplayInTheSceneShowsTheReportAndEndsAsHeadless) {
    open(true, plan_att_won());
    EXPECT_EQ(b->player_side, 2);
    EXPECT_TRUE(v->findChild<QPushButton*>("CloseReport"));
    EXPECT_FALSE(v->findChild<QPushButton*>("FinishQuickly"));
    EXPECT_FALSE(v->findChild<QPushButton*>("Retreat"));
    auto* rep = v->findChild<QLabel*>("ReportText");
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->text(),
              "BATTLE REPORT\nYou stormed the walls.\nYour 141 men lost 70;  their 90 men lost 90.");

    b->paused = false;
    b->speed = 1;
    std::optional<Var> got;
    QObject::connect(v.get(), &BattleScreen::finished, [&](const Var& r) { got = r; });
    for (int i = 0; i < 30 * 400 && !b->ended; ++i)
        v->step_frame(1.0 / 30);
    ASSERT_TRUE(b->ended);
    BattleSetup s = BattleScreen::sample(true);
    s.replay = plan_att_won();
    Battle alone;
    alone.setup(s, 5);
    for (int i = 0; i < 30 * 400 && !alone.ended; ++i)
        alone._step(Battle::STEP);
    EXPECT_EQ(alone.winner, b->winner);
    EXPECT_EQ(alone.time, b->time);
    for (size_t i = 0; i < alone.soldiers.size(); ++i)
        ASSERT_EQ(alone.soldiers[i].state, b->soldiers[i].state) << i;
    EXPECT_EQ(b->winner, 0) << "the recorded winner";
    // Its end closes the scene with a result the caller does not apply.
    for (int i = 0; i < 30 * 10 && !b->finished_done; ++i)
        v->step_frame(1.0 / 30);
    QCoreApplication::processEvents();
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["att_won"], true);
}

TEST_F(Fx, HAndF1OpenTheHandbookOverTheBattle) {
    open(false);
    b->paused = false;
    QKeyEvent h(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier);
    QCoreApplication::sendEvent(v.get(), &h);
    QWidget* book = v->modal();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->objectName(), "HandbookWindow");
    EXPECT_TRUE(b->paused);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(v.get(), &f1);
    EXPECT_EQ(v->modal(), book) << "one handbook at a time";
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(v.get(), &esc);
    EXPECT_TRUE(esc.isAccepted());
    EXPECT_EQ(v->modal(), nullptr);
    EXPECT_FALSE(b->paused);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
