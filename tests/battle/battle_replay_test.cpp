// Stored battles watched again: the plan of deaths per unit kind, the steering of damage and
// deaths, the replay's own end, and the same record and seed giving the same battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "battle/battle.h"

using namespace zz;

namespace {

struct Rec {
    Units a, d;
    bool att_won = true;
    std::optional<Units> aleft, dleft;
    int walls = 0, militia = 0;
    std::string side = "att";
};

Var replay_record(const Rec& r) {
    Var v = Var::object();
    v["id"] = "replay12";
    v["replay"] = true;
    v["region"] = "york";
    v["att"] = "lord_harold";
    v["def"] = "lord_morcar";
    v["aunits"] = save_value(r.a);
    v["dunits"] = save_value(r.d);
    v["side"] = r.side;
    v["att_won"] = r.att_won;
    if (r.aleft) v["aleft"] = save_value(*r.aleft);
    if (r.dleft) v["dleft"] = save_value(*r.dleft);
    v["text"] = "Earl Morcar held York.";
    v["tally"] = "Your 90 men lost 30;  their 50 men lost 50.";
    BattleCtx ctx;
    ctx.walls = r.walls;
    ctx.militia = r.militia;
    ctx.field = r.walls == 0;
    if (r.walls > 0) {
        const CastleLayout l = Zizuze::auto_layout({r.walls, 4, 1, 1, 1, 1});
        ctx.castle = BattleCastle{l, {}};
        for (const Posting& p : Zizuze::auto_troops(l, r.d))
            ctx.castle->groups.push_back({p.u, p.n, p.i, {}});
    }
    v["ctx"] = to_var(ctx);
    if (r.walls == 0) v["field"] = true;
    return v;
}

int cap(const Battle& b, int side, std::string_view u) {
    const auto it = b._fate_cap[side].find(u);
    return it == b._fate_cap[side].end() ? -1 : it->second;
}

std::string fingerprint(const Battle& b) {
    std::string out;
    const auto put = [&](double v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (const Soldier& s : b.soldiers) {
        put(s.pos.x);
        put(s.pos.y);
        put(s.hp);
        put(s.state);
    }
    put(b.time);
    for (const auto& [k, v] : b.kills)
        out += k + std::to_string(v);
    return out;
}

struct Recorder : BattleView {
    std::vector<std::string> said, sounds;
    void _say(Battle&, std::string_view text, double) override { said.emplace_back(text); }
    void play_sound(std::string_view name, double, double) override { sounds.emplace_back(name); }
};

} // namespace

TEST(BattleReplay, QuotasFromTheRecordedSurvivors) {
    const Units a{{"spearman", 60}, {"archer", 30}}, d{{"levy", 50}};
    struct Case {
        const char* what;
        Rec rec;
        int spear, archer, levy; // quotas
        int left_a, left_d;      // men shown at the end
        double length;
    } cases[] = {
        {"survivors", {a, d, true, Units{{"spearman", 30}, {"archer", 30}}, Units{}}, 30, 0, 50, 60, 0, 56},
        {"none stored: the winner keeps 60 %", {a, d, true}, 24, 12, 50, 54, 0, 28 + 0.35 * 86},
        {"nobody died", {a, d, false, a, d}, 0, 0, 0, 90, 50, 35},
        {"a winner with no survivors keeps one",
         {a, d, true, Units{}, Units{{"levy", 10}}},
         59,
         30,
         40,
         0,
         10,
         28 + 0.35 * 129},
        {"militia share the army's fortune",
         {a, {{"levy", 20}}, false, a, Units{{"levy", 10}}, 2, 30},
         0,
         0,
         25,
         90,
         10,
         28 + 0.35 * 25},
    };
    for (const Case& c : cases) {
        Battle b;
        b.setup(BattleSetup::from_replay(replay_record(c.rec)), 1);
        ASSERT_TRUE(b.replay) << c.what;
        EXPECT_EQ(b.fig_ratio, 1.0);
        EXPECT_EQ(cap(b, 0, "spearman"), c.spear) << c.what;
        EXPECT_EQ(cap(b, 0, "archer"), c.archer) << c.what;
        EXPECT_EQ(cap(b, 1, "levy"), c.levy) << c.what;
        EXPECT_EQ(b._fate_B[0], c.spear + c.archer) << c.what;
        EXPECT_EQ(b._fate_left[0], c.left_a) << c.what;
        EXPECT_EQ(b._fate_left[1], c.left_d) << c.what;
        EXPECT_NEAR(b._fate_T, c.length, 1e-9) << c.what;
    }
    // The planned length: 20 planned deaths give 35 s (the floor), 100 give 63 s, 200 give 90 s
    // (the ceiling).
    for (const auto& [kept, lost, secs] : {std::tuple{170, 20, 35.0}, {170, 100, 63.0}, {70, 100, 90.0}}) {
        Battle b;
        b.setup(BattleSetup::from_replay(
                    replay_record({{{"levy", 170}}, {{"levy", lost}}, true, Units{{"levy", kept}}, Units{}})),
                1);
        EXPECT_NEAR(b._fate_T, secs, 1e-9) << lost;
    }
}

TEST(BattleReplay, DamageFollowsThePlanAndQuotasHold) {
    Battle b;
    b.setup(BattleSetup::from_replay(replay_record({{{"levy", 20}}, {{"levy", 20}}, true})), 1);
    // Before the first blow the clock stands; it starts with the first damage.
    EXPECT_EQ(b._fate_t0, -1.0);
    EXPECT_NEAR(b._fate_scale(0), std::exp(4.5 * (0.0 - 0.0)), 1e-12);
    b._fate_t0 = 0.0;
    b.time = 0.5 * b._fate_T;
    b._fate_F = {0, 0};
    EXPECT_NEAR(b._fate_scale(1), 8.0, 1e-12); // e^2.25 is held to 8
    b.time = 0.2 * b._fate_T;
    b._fate_B = {10, 10};
    b._fate_F = {5, 2};
    EXPECT_NEAR(b._fate_scale(0), std::exp(4.5 * (0.2 - 0.5)), 1e-12);

    // A kind whose quota is met cannot lose another figure: a killing blow leaves it hurt.
    b._fate_cap[1]["levy"] = 0;
    const int t = b.squads.back().members.front();
    Soldier& f = b.soldiers[t];
    f.hp = 0.5 * f.maxhp;
    b._damage(t, 9999.0, 1.0, -1);
    EXPECT_EQ(b.soldiers[t].state, ST_STANDING);
    EXPECT_DOUBLE_EQ(b.soldiers[t].hp, 0.3 * f.maxhp);
    b.soldiers[t].hp = 0.5;
    b._damage(t, 9999.0, 1.0, -1);
    EXPECT_EQ(b.soldiers[t].hp, 1.0);
    // Long past the planned length any open figure may fall.
    b._fate_cap[1]["levy"] = 20;
    b.time = 1.3 * b._fate_T + 11.0;
    b._damage(t, 9999.0, 1.0, -1);
    EXPECT_EQ(b.soldiers[t].state, ST_DEAD);
    EXPECT_EQ(b._fate_dead[1].at("levy"), 1);
}

TEST(BattleReplay, EndsWithTheRecordedWinnerAndItsLosses) {
    const Units a{{"spearman", 30}, {"archer", 15}, {"knight", 5}}, d{{"levy", 25}, {"crossbow", 10}};
    const Rec recs[] = {
        {a, d, true, Units{{"spearman", 18}, {"archer", 12}, {"knight", 4}}, Units{}},
        {a, d, false, Units{{"spearman", 5}, {"archer", 10}}, Units{{"levy", 8}, {"crossbow", 7}}, 0, 0,
         "def"},
        {a, d, true},
        {a, d, false, a, d},
        // A siege the attacker won, the militia fighting beside the garrison.
        {{{"spearman", 45}, {"archer", 20}},
         d,
         true,
         Units{{"spearman", 25}, {"archer", 15}},
         Units{},
         2,
         10},
    };
    int k = 0;
    for (const Rec& r : recs) {
        Recorder view;
        Battle b(&view);
        b.setup(BattleSetup::from_replay(replay_record(r)), 40 + k++);
        const auto caps = b._fate_cap;
        const BattleResult& res = b.run_headless();
        EXPECT_EQ(res.att_won, r.att_won) << k;
        EXPECT_LT(b.time, 300.0) << k;
        const int win = r.att_won ? 0 : 1;
        for (int side = 0; side < 2; ++side)
            for (const auto& [u, q] : caps[side]) {
                const auto it = b._fate_dead[side].find(u);
                const int dead = it == b._fate_dead[side].end() ? 0 : it->second;
                // The winner loses its quota; the loser never more than its own before it routs.
                if (side == win || r.walls == 0) {
                    EXPECT_EQ(dead, q) << k << " " << side << " " << u;
                } else {
                    EXPECT_LE(dead, q) << k << " " << side << " " << u;
                }
            }
        EXPECT_EQ(b._men_left(0), b._fate_left[0]);
        EXPECT_EQ(b._men_left(1), b._fate_left[1]);
        EXPECT_EQ(view.said.back(), win == b.view_side ? "VICTORY!" : "DEFEAT!") << k;
        if (caps[0].at("spearman") == 0 && caps[1].at("levy") == 0) {
            // Nobody died: the loser (the viewed side) routs at the first step.
            EXPECT_NE(std::find(view.said.begin(), view.said.end(), "OUR MEN ARE ROUTING!"), view.said.end());
            EXPECT_LT(b.time, 2.3);
        }
    }
}

TEST(BattleReplay, SameRecordAndSeedSameBattle) {
    const Var rec = replay_record({{{"spearman", 40}, {"archer", 20}, {"ram", 1}, {"trebuchet", 1}},
                                   {{"spearman", 15}, {"archer", 15}},
                                   true,
                                   Units{{"spearman", 20}, {"archer", 15}},
                                   Units{},
                                   2,
                                   10});
    Battle one, two, other;
    one.setup(BattleSetup::from_replay(rec), 5);
    two.setup(BattleSetup::from_replay(rec), 5);
    other.setup(BattleSetup::from_replay(rec), 6);
    const BattleResult r1 = one.run_headless(), r2 = two.run_headless();
    EXPECT_EQ(fingerprint(one), fingerprint(two));
    EXPECT_EQ(r1.aleft, r2.aleft);
    EXPECT_EQ(r1.wall_dmg, r2.wall_dmg);
    EXPECT_EQ(one.castle->hp, two.castle->hp);
    // Another seed: another course to the same end.
    EXPECT_TRUE(other.run_headless().att_won);
    EXPECT_NE(fingerprint(one), fingerprint(other));
}

TEST(BattleReplay, NobodyCommandsAndTheReportMayBeClosed) {
    Recorder view;
    Battle b(&view);
    b.setup(BattleSetup::from_replay(
                replay_record({{{"levy", 30}}, {{"levy", 30}}, false, Units{}, Units{}, 2, 0, "def"})),
            3);
    EXPECT_EQ(b.player_side, 2);
    EXPECT_EQ(b.view_side, 1);
    EXPECT_EQ(b.fate, 1);
    for (const char* k : {"rally", "volley", "fire", "oil", "sally"})
        EXPECT_FALSE(b._use_ability(k)) << k;
    b._retreat_all();
    EXPECT_FALSE(b.ended);
    for (int i = 0; i < 30; ++i)
        b._step(Battle::STEP);
    b._skip(); // "Close the Report": at once, with the recorded winner
    ASSERT_TRUE(b.result.has_value());
    EXPECT_FALSE(b.result->att_won);

    // A damaged record from an older save: wrong types, unknown kinds, no survivors, a castle of
    // nonsense. It sets up with defaults and runs to the end it can.
    Var bad = Var::object();
    bad["replay"] = true;
    bad["side"] = 7;
    bad["att_won"] = "yes";
    bad["aleft"] = Var::object({{"spearman", 3}});
    bad["aunits"] = Var::object({{"spearman", 20}, {"dragon", 5}, {"levy", -4}});
    bad["dunits"] = "none";
    bad["ctx"] = Var::object({{"walls", 3}, {"castle", Var::object({{"layout", 12}, {"groups", "x"}})}});
    Battle o;
    o.setup(BattleSetup::from_replay(bad), 2);
    EXPECT_TRUE(o.replay);
    EXPECT_EQ(o.view_side, 1);
    EXPECT_EQ(o.fate, 1);
    EXPECT_EQ(o._fate_cap[0].at("spearman"), 20); // the loser without survivors loses all
    const BattleResult& r = o.run_headless();
    EXPECT_FALSE(r.att_won);
    EXPECT_EQ(BattleSetup::from_replay(Var("not a record")).replay->side, "def");
}

// The strength bar counts the defender's army without the townsfolk who fight beside it, in the
// battle as in its replay, as the report counts it: one figure everywhere.
TEST(BattleReplay, TheBarCountsTheArmyLiveAndWatchedAgain) {
    const Units a{{"spearman", 45}, {"archer", 20}}, d{{"levy", 25}, {"crossbow", 10}};
    for (const int walls : {0, 2}) {
        SCOPED_TRACE(walls);
        const Var rec = replay_record({a, d, true, std::nullopt, std::nullopt, walls, 7});
        Recorder seen;
        Battle watched(&seen);
        watched.setup(BattleSetup::from_replay(rec), 3);
        BattleSetup s = BattleSetup::from_replay(rec);
        s.replay.reset();
        Recorder live_view;
        Battle live(&live_view);
        live.setup(s, 3);
        ASSERT_EQ(live.militia_n, 7);
        EXPECT_EQ(live._men_left(1), d.total());
        EXPECT_EQ(watched._men_left(1), d.total());
        EXPECT_EQ(live._men_left(0), a.total());
    }
}
