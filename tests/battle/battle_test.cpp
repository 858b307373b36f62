/*
 * Drives the battle engine without a screen and checks its rules against worked numbers: set-up,
 * damage, shooting, morale, the frame loop, the castle and the final result. Two helpers build a
 * field or a siege set-up, Battle::setup turns it into squads and soldiers, and the tests then
 * either call one internal method on figures placed by hand or step whole battles to their end.
 * Figures are found by side and kind through first_of, and moved ones are entered in the grid with
 * _rebuild_grid before a search reads it. The number passed beside the set-up is the random seed,
 * so a rerun with the same one must match exactly, while rules with a random part are checked as
 * ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "battle/battle.h"

using namespace zz;

namespace {

BattleSetup field_setup(Units a, Units d) {
    BattleSetup s;
    s.id = "a1";
    s.att = "player";
    s.def = "lord_morcar";
    s.aunits = std::move(a);
    s.dunits = std::move(d);
    s.region = "york";
    s.field = true;
    s.names = {"Player", "Earl Morcar"};
    return s;
}

// Turns a field set-up into a siege. The layout has to exist before auto_troops can post men on
// it, and the postings read s.dunits because d has already been moved from. With no groups of its
// own a test can clear or replace the postings afterwards.
BattleSetup siege_setup(Units a, Units d, int walls) {
    BattleSetup s = field_setup(std::move(a), std::move(d));
    s.field = false;
    s.walls = walls;
    s.castle = Zizuze::auto_layout({walls, 4, 1, 0, 0, 1});
    s.groups = Zizuze::auto_troops(*s.castle, s.dunits);
    return s;
}

// Counts figures, not men, and ignores their state, so the dead are included.
int count_unit(const Battle& b, int side, std::string_view u) {
    int n = 0;
    for (const Soldier& s : b.soldiers)
        n += s.side == side && s.u() == u;
    return n;
}

// Looks at side and kind only, so it can return a dead figure. Callers use the result directly as
// an index, so the kind must have at least one figure in the set-up; -1 means there is none.
int first_of(const Battle& b, int side, std::string_view u) {
    for (std::size_t i = 0; i < b.soldiers.size(); ++i)
        if (b.soldiers[i].side == side && b.soldiers[i].u() == u) return static_cast<int>(i);
    return -1;
}

// Everything of the battle's state that a rerun must reproduce, as raw bytes.
std::string fingerprint(const Battle& b) {
    // Every number, the state included, goes in as the bytes of a double, so two runs match only
    // if they agree to the last bit; a rounding difference that a tolerance would forgive shows up
    // here. The castle is not part of it and has to be compared separately.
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

// The checks inside the hooks pin the order within setup: _build_view runs while there are no
// soldiers yet, _after_deploy once they stand on the field. A view may therefore not read soldiers
// while it is being built.
struct Recorder : BattleView {
    std::vector<std::string> said;
    std::vector<std::string> sounds;
    int wounds = 0;
    int built = 0, deployed = 0, fitted = 0;
    void _build_view(Battle& b) override {
        ++built;
        EXPECT_TRUE(b.soldiers.empty());
    }
    void _after_deploy(Battle& b) override {
        ++deployed;
        EXPECT_FALSE(b.soldiers.empty());
    }
    void _fit_camera(Battle&) override { ++fitted; }
    int renders = 0;
    void _render(Battle&, double) override { ++renders; }
    void _wound(Battle&, const Soldier&, Vec2, double, bool) override { ++wounds; }
    void _say(Battle&, std::string_view text, double) override { said.emplace_back(text); }
    void play_sound(std::string_view name, double, double) override { sounds.emplace_back(name); }
};

} // namespace

// --- set-up and deployment ---------------------------------------------------------------------

TEST(BattleSetupTest, FiguresPerUnitFollowTheLargerSide) {
    EXPECT_EQ(Battle::ratio_for(1000), 6.0);
    EXPECT_EQ(Battle::ratio_for(170), 1.0);
    EXPECT_EQ(Battle::ratio_for(0), 1.0);
    // Ordinary units are divided by the ratio and rounded, with at least one figure: 10 / 6 = 1.67
    // gives 2, and 2 / 6 = 0.33 still gives 1. Engines are not divided: 3 stay 3, and 8 are held
    // to 6.
    struct Case {
        int men;
        double ratio;
        bool engine;
        int figs;
    } cases[] = {{10, 6, false, 2}, {2, 6, false, 1}, {9, 6, false, 2}, {8, 6, true, 6}, {3, 6, true, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(Battle::figures_for(c.men, c.ratio, c.engine), c.figs) << c.men;

    // The ratio comes from the 1000 attackers, not from the 300 defenders or the total, and serves
    // both sides. 990 / 6 = 165 spearmen and 10 / 6 rounded to 2 archers make the 167 figures
    // below. init_counts keeps men and figures side by side, {8, 6} for the mangonels.
    Battle b;
    b.setup(field_setup({{"spearman", 990}, {"archer", 10}}, {{"levy", 290}, {"mangonel", 8}, {"knight", 2}}),
            1);
    EXPECT_EQ(b.fig_ratio, 6.0);
    EXPECT_EQ(count_unit(b, 0, "archer"), 2);
    EXPECT_EQ(count_unit(b, 1, "knight"), 1);
    EXPECT_EQ(count_unit(b, 1, "mangonel"), 6);
    EXPECT_EQ(b.init_figs[0], 165 + 2);
    EXPECT_EQ((b.init_counts[1].at("mangonel")), (std::array<int, 2>{8, 6}));
}

TEST(BattleSetupTest, SquadsInRulesOrderWithBannersAndSidesFacingEachOther) {
    Recorder view;
    Battle b(&view);
    b.setup(field_setup({{"knight", 20}, {"archer", 30}, {"spearman", 40}, {"ram", 1}}, {{"levy", 50}}), 3);
    EXPECT_EQ(view.built, 1);
    EXPECT_EQ(view.deployed, 1);
    EXPECT_EQ(view.fitted, 1);
    ASSERT_EQ(b.squads.size(), 5u);
    // The attacker's units are listed knight first in the set-up but come out in this order. Squad
    // ids run on across the sides, so the defender's levy is number 4, after the attacker's four
    // squads.
    const char* order[] = {"spearman", "archer", "knight", "ram", "levy"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(b.squads[i].u(), order[i]);
        EXPECT_EQ(b.squads[i].id, i);
        EXPECT_EQ(b.squads[i].order, SquadOrder::Auto);
        const Soldier& first = b.soldiers[b.squads[i].members.front()];
        EXPECT_EQ(first.banner, b.squads[i].u() != "ram") << order[i];
    }
    // From its own edge a side shows engines, shooters, horse on the wings, foot in front.
    const Soldier& spear = b.soldiers[first_of(b, 0, "spearman")];
    const Soldier& archer = b.soldiers[first_of(b, 0, "archer")];
    const Soldier& ram = b.soldiers[first_of(b, 0, "ram")];
    EXPECT_NEAR(b.squads[0].goal.x, 660, 1e-9);
    EXPECT_NEAR(b.squads[1].goal.x, 510, 1e-9);
    EXPECT_NEAR(b.squads[2].goal.y, 0.55 * Battle::H - 400, 1e-9);
    EXPECT_LT(ram.pos.x, archer.pos.x);
    EXPECT_LT(archer.pos.x, spear.pos.x);
    EXPECT_GT(b.soldiers[first_of(b, 1, "levy")].pos.x, 1500);
    EXPECT_EQ(spear.facing, 1.0);
    EXPECT_EQ(b.soldiers[first_of(b, 1, "levy")].facing, -1.0);
    // The set-up named this side "Player"; setup shows the player's own side as "You" and leaves
    // the other name alone.
    EXPECT_EQ(b.names[0], "You");
    EXPECT_EQ(b.names[1], "Earl Morcar");
    EXPECT_EQ(view.said.front(), "To battle!");
    EXPECT_EQ(b.cooldowns.at("oil"), 6.0);
}

TEST(BattleSetupTest, StrengthFromTierAndSmithy) {
    BattleSetup s = field_setup({{"swordsman", 5}}, {{"spearman", 5}});
    s.tiers[0]["swordsman"] = 3;
    s.tiers[1]["spearman"] = 99; // held to the top tier
    s.smithy = {0.1, 0.04};
    s.def_free = true; // the free towns have no smithy bonus
    Battle b;
    b.setup(s, 9);
    // Smithy 0.1 is a factor of 1.1 and tier 3 one of 1.12, so health is 70 x 1.1 x 1.12 = 86.24.
    // Armour works differently: the tier adds 0.8 before the smithy multiplies, (4 + 0.8) x 1.1 =
    // 5.28. Reach takes neither bonus. Speed varies by up to 8 % from figure to figure, hence a
    // range.
    const Soldier& a = b.soldiers[first_of(b, 0, "swordsman")];
    EXPECT_EQ(a.tier, 3);
    EXPECT_DOUBLE_EQ(a.maxhp, 70 * 1.1 * 1.12);
    EXPECT_DOUBLE_EQ(a.dmg, 9 * 1.1 * 1.12);
    EXPECT_DOUBLE_EQ(a.armor, (4 + 0.8) * 1.1);
    EXPECT_DOUBLE_EQ(a.reach, 26.0);
    EXPECT_GE(a.spd, 56 * 0.92);
    EXPECT_LE(a.spd, 56 * 1.08);
    const Soldier& d = b.soldiers[first_of(b, 1, "spearman")];
    EXPECT_EQ(d.tier, Defs::MAX_TIER);
    EXPECT_DOUBLE_EQ(d.maxhp, 52 * Battle::tier_mult(15));
    EXPECT_DOUBLE_EQ(d.vscav, 2.8);
    Battle h;
    h.setup(field_setup({{"knight", 1}}, {{"levy", 1}}), 9);
    EXPECT_DOUBLE_EQ(h.soldiers[0].reach, 26.0 * 1.6);
}

TEST(BattleSetupTest, CastleDefendersStandOnTheirPosts) {
    // 400 attackers make a ratio of 3.
    BattleSetup s = siege_setup({{"levy", 400}}, {{"archer", 18}, {"spearman", 30}}, 3);
    int tower = -1, wall = -1;
    for (const auto& [i, k] : s.castle->cells) {
        if (k == Zizuze::TOWER && tower < 0) tower = i;
        if (k == Zizuze::WALL && wall < 0) wall = i;
    }
    ASSERT_GE(tower, 0);
    s.groups = {{"archer", 8, tower}, {"archer", 8, tower}, {"archer", 2, wall}};
    s.militia = 5;
    Battle b;
    b.setup(s, 5);
    ASSERT_TRUE(b.siege);
    EXPECT_EQ(b.fig_ratio, 3.0);
    // 8, 8 and 2 archers at ratio 3 make 3, 2 and 1 figures; rounding runs over the unit's total.
    EXPECT_EQ(count_unit(b, 1, "archer"), 6);
    // The running totals 8, 16 and 18 divided by 3 round to 3, 5 and 6, and each posting gets the
    // difference. Rounding each posting by itself would give 3 + 3 + 1 = 7 figures for 18 men.
    int on_tower = 0, on_wall = 0;
    for (const Soldier& f : b.soldiers) {
        if (f.side != 1 || f.u() != "archer") continue;
        ASSERT_TRUE(f.on_wall);
        on_tower += f.perch == "tower";
        on_wall += f.wcell == wall && f.perch.empty();
        EXPECT_FALSE(f.banner);
    }
    EXPECT_EQ(on_tower, 5);
    EXPECT_EQ(on_wall, 1);
    // 30 unposted spearmen muster in 9, 9, 9 and 3 below the keep; the 5 militia join the levy.
    int spear_men = 0;
    for (const Squad& q : b.squads)
        if (q.side == 1 && q.u() == "spearman") {
            spear_men += q.men;
            EXPECT_EQ(q.station, "ground");
        }
    EXPECT_EQ(spear_men, 30);
    EXPECT_EQ(count_unit(b, 1, "spearman"), 10);
    for (const Soldier& f : b.soldiers) {
        if (f.side != 1 || f.u() != "spearman") continue;
        // A cell index is row x 60 + column, so the remainder is the column and the quotient the
        // row. The four squads of 9, 9, 9 and 3 men, 10 figures at ratio 3, all stand in row 9,
        // columns 26 to 29.
        const int c = SiegeCastle::cell_of(f.pos);
        EXPECT_GE(c % 60, 26);
        EXPECT_LE(c % 60, 29);
        EXPECT_EQ(c / 60, 9);
        EXPECT_EQ(f.home, f.pos);
    }
    // 5 militia at ratio 3 make 2 levy figures; a unit whose postings round to none still gets one.
    EXPECT_EQ(count_unit(b, 1, "levy"), 2);
    EXPECT_EQ((b.init_counts[1].at("levy")), (std::array<int, 2>{5, 2}));
    // The attacker stands below the walls.
    for (const Soldier& f : b.soldiers)
        if (f.side == 0) {
            EXPECT_GT(f.pos.y, 800);
        }
    // 1 / 3 rounds to 0, yet the lone archer keeps a figure. Without that minimum the side would
    // start with nobody and lose the place at once.
    Battle one;
    one.setup(siege_setup({{"levy", 400}}, {{"archer", 1}}, 2), 5);
    EXPECT_EQ(count_unit(one, 1, "archer"), 1);
    EXPECT_EQ(one.init_figs[1], 1);
}

TEST(BattleSetupTest, BadInputSetsUpWhatIsValid) {
    BattleSetup s = field_setup({{"spearman", 20}, {"dragon", 50}}, {{"levy", 20}});
    s.militia = -30;
    s.dmg = std::nan("");
    s.walls = 3; // walls without a castle layout: fought in the open field
    s.smithy = {std::nan(""), -2.0};
    s.tiers[0]["spearman"] = -4;
    Battle b;
    b.setup(s, 2);
    EXPECT_FALSE(b.siege);
    EXPECT_EQ(b.militia_n, 0);
    EXPECT_EQ(b.squads.size(), 2u);
    EXPECT_EQ(count_unit(b, 0, "spearman"), 20);
    // Tier -4 is raised to 1 and the NaN smithy counts as no bonus, which leaves the plain 52
    // health. A NaN let through would spread to every product it enters and make later comparisons
    // false.
    EXPECT_EQ(b.soldiers[0].tier, 1);
    EXPECT_DOUBLE_EQ(b.soldiers[0].maxhp, 52.0);

    // Postings of unknown kinds, off the grid or beyond the men there are.
    BattleSetup c = siege_setup({{"levy", 10}}, {{"archer", 4}}, 2);
    // Four archers exist, but the list asks for 3 on a cell off the grid, 9 on a valid one and -2
    // on another. However they are placed, the men of the squads must add up to 4: none lost with
    // a refused posting, none invented by a posting that is too large.
    c.groups = {{"ghost", 5, 700}, {"archer", 3, -5}, {"archer", 9, 700}, {"archer", -2, 701}};
    c.dmg = 7.0;
    Battle cb;
    cb.setup(c, 2);
    EXPECT_EQ(count_unit(cb, 1, "archer"), 4);
    int posted = 0;
    for (const Squad& q : cb.squads)
        if (q.side == 1) posted += q.men;
    EXPECT_EQ(posted, 4);
    EXPECT_LE(cb.castle->damage_now(), 0.95);
}

TEST(BattleSetupTest, EmptySidesEndAtTheFirstStep) {
    struct Case {
        Units a, d;
        int winner;
        std::size_t aleft;
    } cases[] = {
        {{{"levy", 10}}, {}, 0, 1},
        {{}, {{"levy", 10}}, 1, 0},
        {{}, {}, 1, 0},
        {{{"dragon", 10}}, {{"levy", 10}}, 1, 0},
        {{{"levy", 10}}, {{"levy", -10}}, 0, 1},
    };
    // Unknown kinds and negative numbers count as nobody, so {dragon, 10} loses like an empty
    // army, and with nobody on either side the defender wins. aleft holds kinds rather than men,
    // so the expected 1 is the single levy entry. Asking run_headless for the result after the
    // battle has ended is allowed.
    for (const Case& c : cases) {
        Battle b;
        b.setup(field_setup(c.a, c.d), 4);
        b._step(Battle::STEP);
        EXPECT_TRUE(b.ended);
        EXPECT_EQ(b.winner, c.winner);
        const BattleResult& r = b.run_headless();
        EXPECT_EQ(r.att_won, c.winner == 0);
        EXPECT_EQ(r.aleft.size(), c.aleft);
        EXPECT_TRUE(r.commanded);
    }
    // A siege whose defender has nobody: the attacker takes the place at once.
    Battle s;
    s.setup(siege_setup({{"levy", 10}}, {}, 2), 4);
    EXPECT_EQ(s.run_headless().att_won, true);
    EXPECT_TRUE(s.result->wall_dmg.has_value());
}

// --- worked examples: damage, range, speed, morale -----------------------------------------------

TEST(BattleRulesTest, DamageRule) {
    Battle b;
    b.setup(siege_setup({{"archer", 4}, {"knight", 2}}, {{"archer", 2}}, 3), 7);
    const int t = first_of(b, 0, "knight");
    // The hurt is the amount less 0.7 x the armour left after piercing, but never under a quarter
    // of the amount. 10 on armour 20 would be 10 - 14 = -4, so the floor gives 2.5; pierced 0.6,
    // the armour counts as 8 and 10 - 5.6 = 4.4 gets through.
    struct Case {
        double amount, armour, pierce, taken;
    } cases[] = {{10, 20, 0, 2.5}, {10, 20, 0.6, 4.4}, {10, 0, 0, 10}, {30, 10, 0.5, 26.5}};
    for (const Case& c : cases) {
        Soldier& k = b.soldiers[t];
        k.state = ST_STANDING;
        k.hp = k.maxhp = 1000;
        k.armor = c.armour;
        // The moat multiplies hurt by 1.2, so a knight standing in it would lose 5.28 instead of
        // 4.4.
        k.pos = {1200, 1250}; // below the castle, not in the moat
        b._damage(t, c.amount, c.pierce, -1);
        EXPECT_NEAR(1000 - b.soldiers[t].hp, c.taken, 1e-9) << c.amount << " " << c.pierce;
    }
    // A defender on the walls of a level-3 castle takes 0.6 of the hurt, 0.45 on a tower.
    for (std::string_view perch : {"", "tower"}) {
        const int d = first_of(b, 1, "archer");
        Soldier& w = b.soldiers[d];
        w.on_wall = true;
        w.perch = perch;
        w.hp = w.maxhp = 1000;
        w.armor = 0;
        b._damage(d, 10, 0, -1);
        EXPECT_NEAR(1000 - b.soldiers[d].hp, perch.empty() ? 6.0 : 4.5, 1e-9);
    }
    // The dead take nothing more and are tallied once, by their killer's kind.
    Soldier& k = b.soldiers[t];
    k.armor = 0;
    k.hp = 5;
    // A striker's index files the death under his kind, -1 files it under "shot". The first blow
    // of 10 kills the knight, who has 5 health and no armour; the second finds him dead and must
    // leave the tally at 1.
    const int by = first_of(b, 1, "archer");
    b.soldiers[by].on_wall = false;
    b.soldiers[by].rng = 0; // strikes as a plain blow
    b._damage(t, 10, 0, by);
    b._damage(t, 10, 0, by);
    EXPECT_EQ(b.soldiers[t].state, ST_DEAD);
    EXPECT_EQ(b.kills.at("archer>knight"), 1);
    b._damage(first_of(b, 0, "archer"), 9999, 1, -1);
    EXPECT_EQ(b.kills.at("shot>archer"), 1);
}

TEST(BattleRulesTest, SpearsPierceHorseAndOnlyHorseCharges) {
    Battle b;
    b.setup(field_setup({{"spearman", 1}, {"knight", 1}}, {{"knight", 1}, {"levy", 1}}), 11);
    const int spear = first_of(b, 0, "spearman"), rider = first_of(b, 1, "knight");
    const int knight = first_of(b, 0, "knight"), levy = first_of(b, 1, "levy");
    // Puts the two figures 10 apart, well within reach, and returns the health one blow takes.
    // _land_blow reads its victim from the striker's target, so that must be set first. The health
    // of 10000 keeps the victim alive, and standing him up again lets the same figure be struck
    // repeatedly. Armour is not reset, so the levy's 0 set further down lasts.
    auto strike = [&](int s, int t) {
        Soldier& v = b.soldiers[t];
        v.state = ST_STANDING;
        v.hp = v.maxhp = 10000;
        b.soldiers[s].pos = {1000, 700};
        v.pos = {1010, 700};
        b.soldiers[s].target = t;
        b._land_blow(s);
        return 10000 - b.soldiers[t].hp;
    };
    // Armour 12 pierced 0.7 leaves 3.6: the blow is 2.8 x 6.5 x (0.8 to 1.2) less 0.7 x 3.6.
    const double sp = strike(spear, rider);
    // In numbers, 18.2 x 0.8 - 2.52 = 12.04 up to 18.2 x 1.2 - 2.52 = 19.32.
    EXPECT_GE(sp, 2.8 * 6.5 * 0.8 - 0.7 * 3.6 - 1e-9);
    EXPECT_LE(sp, 2.8 * 6.5 * 1.2 - 0.7 * 3.6 + 1e-9);
    // A knight at speed charges for 2.4 times; standing, it strikes plainly.
    Soldier& k = b.soldiers[knight];
    b.soldiers[levy].armor = 0;
    // The charge depends on the speed at the moment of the blow, so setting speed_now is enough to
    // switch it on or off. The ranges can't overlap: the weakest charge is 2.4 x 0.8 = 1.92 times
    // the knight's damage, the strongest plain blow 1.2 times.
    k.speed_now = k.spd;
    const double charged = strike(knight, levy);
    k.speed_now = 0;
    const double plain = strike(knight, levy);
    EXPECT_GE(charged, 2.4 * k.dmg * 0.8 - 1e-9);
    EXPECT_LE(plain, k.dmg * 1.2 + 1e-9);
    // A blow at a target that stepped away is lost.
    b.soldiers[levy].pos = {1200, 700};
    // The knight still stands at x = 1000 with the levy as his target. 200 is far beyond his reach
    // of 26 x 1.6 = 41.6, so the distance is checked again when the blow lands, not just when the
    // target is chosen.
    const double hp = b.soldiers[levy].hp;
    b._land_blow(knight);
    EXPECT_EQ(b.soldiers[levy].hp, hp);
}

TEST(BattleRulesTest, CrossbowShotAtFourHundred) {
    Battle b;
    b.setup(field_setup({{"crossbow", 1}}, {{"levy", 1}}), 12);
    const int x = first_of(b, 0, "crossbow"), t = first_of(b, 1, "levy");
    b.soldiers[x].pos = {800, 700};
    b.soldiers[t].pos = {1200, 700};
    b.soldiers[t].moving = false;
    // No waiting time and a full draw let the very first call loose the bolt.
    b.soldiers[x].cd_t = 0;
    b.soldiers[x].draw = 1;
    b._try_shoot(x, t, Battle::STEP);
    ASSERT_EQ(b.projectiles.size(), 1u);
    const Missile& m = b.projectiles[0];
    EXPECT_EQ(m.k, "bolt");
    EXPECT_NEAR(m.h, 44.8, 1e-9);
    EXPECT_NEAR(m.dur, 400.0 / 520.0 * 0.7, 1e-9);
    // The landing point scatters by up to 32 along x and 0.6 x 32 = 19.2 along y around the
    // target, so it is checked as a range, while flight time and height depend on the distance
    // alone. The flight takes 400 / 520 x 0.7 = 0.54 s, starting 10 in front of the shooter at
    // height 24.
    EXPECT_LE(std::fabs(m.p1.x - 1200), 32.0);
    EXPECT_LE(std::fabs(m.p1.y - 700), 0.6 * 32.0);
    EXPECT_EQ(m.g0, (Vec2{810, 700}));
    EXPECT_EQ(m.h0, 24.0);
    EXPECT_EQ(b.soldiers[x].reload, 1.0);
    EXPECT_TRUE(b.soldiers[x].shot);
    // A kern's javelin after a blow of its own counts as a volley shot.
    Battle kb;
    kb.setup(field_setup({{"kern", 1}}, {{"levy", 1}}), 12);
    Soldier& kern = kb.soldiers[0];
    kern.cd_t = 0;
    kern.draw = 1;
    // This is the same flag the volley ability sets on a bowman, and it is what brings the factor
    // of 1.3.
    kern.dealt = true;
    kb._try_shoot(0, 1, Battle::STEP);
    ASSERT_EQ(kb.projectiles.size(), 1u);
    EXPECT_EQ(kb.projectiles[0].k, "javelin");
    EXPECT_DOUBLE_EQ(kb.projectiles[0].dmg, kern.dmg * 1.3);
}

TEST(BattleRulesTest, TargetSearchRadiusAndPreferences) {
    // One foe far off: a mangonel (radius 9) widens its search to the whole field, a trebuchet
    // (radius 12) does not.
    for (const char* engine : {"mangonel", "trebuchet"}) {
        BattleSetup s = field_setup({{engine, 1}}, {{"levy", 1}});
        Battle b;
        b.setup(s, 13);
        b.soldiers[0].pos = {200, 700};
        b.soldiers[1].pos = {2300, 700};
        // The figures were moved by hand, so the grid must be rebuilt before the search. They are
        // 2100 apart; -1 means no target was found.
        b._rebuild_grid();
        EXPECT_EQ(b._find_target(0), std::string(engine) == "mangonel" ? 1 : -1) << engine;
    }
    // Cavalry count archers as 0.6 times as far: an archer 1.25 times as far as a levy is chosen.
    Battle b;
    b.setup(field_setup({{"knight", 1}}, {{"levy", 2}, {"archer", 2}}), 14);
    const int k = first_of(b, 0, "knight");
    b.soldiers[k].pos = {1000, 700};
    int placed = 0;
    for (Soldier& s : b.soldiers) {
        if (s.side != 1) continue;
        const double d = s.u() == "archer" ? 125 : 100;
        s.pos = {1000 + d, 700.0 + 40 * placed++};
        // The foes are spread out along y, and x is then solved from Pythagoras so that each one's
        // distance from the knight is still exactly d. Weighted, an archer counts as 125 x 0.6 =
        // 75 and beats a levy at 100; with unequal distances the test would prove nothing about
        // the weight.
        s.pos.x = 1000 + std::sqrt(d * d - (s.pos.y - 700) * (s.pos.y - 700));
    }
    b._rebuild_grid();
    EXPECT_EQ(b.soldiers[b._find_target(k)].u(), "archer");
}

TEST(BattleRulesTest, SpeedFactors) {
    BattleSetup s = field_setup({{"levy", 2}, {"knight", 1}}, {{"levy", 1}});
    s.sea = true;
    Battle b;
    b.setup(s, 15);
    const int w = first_of(b, 0, "levy");
    // In a sea landing the man at x = 100 moves at 0.55 of his speed, the one at x = 600 at full
    // speed, and the caller's multiplier applies on top: 1.25 gives 1.25 times his own speed.
    struct Case {
        Vec2 at;
        double mult, factor;
    } cases[] = {{{100, 400}, 1.0, 0.55}, {{600, 400}, 1.0, 1.0}, {{600, 400}, 1.25, 1.25}};
    for (const Case& c : cases) {
        Soldier& f = b.soldiers[w];
        f.pos = c.at;
        b._rebuild_grid();
        b._move(w, {0, 1}, c.mult, 0.1);
        EXPECT_NEAR(b.soldiers[w].speed_now, f.spd * c.factor, 1e-6);
        EXPECT_TRUE(b.soldiers[w].moving);
    }
    // The field's edges hold every walker.
    b.soldiers[w].pos = {-110, 65};
    b._move(w, Vec2{-1, -1}.normalized(), 10, 1.0);
    EXPECT_EQ(b.soldiers[w].pos, (Vec2{-120, 60}));
}

TEST(BattleRulesTest, MoraleThresholds) {
    // With 100 men a side the ratio is 1 and figures equal percent. In the field the attacker
    // breaks at 24 but holds at 25, and the defender breaks at 21 but holds at 22. A besieged
    // defender holds at 13 and breaks at 11. A running rally keeps even 10 figures in line.
    struct Case {
        bool siege;
        int side;
        int alive; // of 100 figures
        bool rallied;
        bool routs;
    } cases[] = {
        {false, 0, 24, false, true},  {false, 0, 25, false, false}, {false, 1, 21, false, true},
        {false, 1, 22, false, false}, {true, 1, 13, false, false},  {true, 1, 11, false, true},
        {false, 0, 10, true, false},
    };
    for (const Case& c : cases) {
        BattleSetup s = c.siege ? siege_setup({{"levy", 100}}, {{"levy", 100}}, 2)
                                : field_setup({{"levy", 100}}, {{"levy", 100}});
        // No postings, so the garrison is rounded as a whole and has exactly the 100 figures the
        // cases count on.
        s.groups.clear();
        Battle b;
        b.setup(s, 16);
        ASSERT_EQ(b.init_figs[c.side], 100);
        int killed = 0;
        for (Soldier& f : b.soldiers)
            if (f.side == c.side && killed < 100 - c.alive) {
                f.state = ST_DEAD;
                ++killed;
            }
        if (c.rallied) b.rally_t[c.side] = 5;
        b._check_end();
        EXPECT_EQ(b.rout[c.side], c.routs) << c.siege << " " << c.side << " " << c.alive;
        EXPECT_FALSE(b.rout[1 - c.side]);
        if (c.routs) {
            EXPECT_TRUE(b.ended);
        }
    }
}

// --- the frame loop ----------------------------------------------------------------------------

TEST(BattleFrameTest, StepsBudgetAndCountdown) {
    Recorder view;
    Battle b(&view);
    b.setup(field_setup({{"levy", 50}}, {{"levy", 50}}), 17);
    b.frame(0.25); // capped to 0.1 s: 1/30, 1/30 and the rest
    EXPECT_NEAR(b.time, 0.1, 1e-12);
    // Speed multiplies the time of the frame: 0.05 x 4 = 0.2 s on top of 0.1 makes 0.3. A paused
    // frame adds nothing.
    b.speed = 4;
    b.frame(0.05);
    EXPECT_NEAR(b.time, 0.3, 1e-12);
    b.paused = true;
    b.frame(0.05);
    EXPECT_NEAR(b.time, 0.3, 1e-12);
    b.paused = false;
    // 9999 marks an ability that is used up for the battle and is never counted down. An ordinary
    // cooldown runs down and stops at 0 instead of going below.
    b.cooldowns["sally"] = 9999;
    b.cooldowns["rally"] = 1;
    for (int i = 0; i < 60; ++i)
        b._step(Battle::STEP);
    EXPECT_EQ(b.cooldowns["sally"], 9999);
    EXPECT_EQ(b.cooldowns["rally"], 0);

    // The scripted run mode's limits let one frame run 5 x speed seconds.
    b.step_budget = 100000000;
    b.max_catch_up = 5.0;
    b.speed = 2;
    const double t0 = b.time;
    b.frame(30.0);
    EXPECT_NEAR(b.time - t0, 10.0, 1e-9);

    // The result comes 3.2 s of real time after the end, paused or not, at any speed.
    int got = 0;
    // The listener is connected before the end is set. 31 frames of 0.1 s make 3.1 s, still short
    // of 3.2; the next 0.15 s reaches 3.25 and delivers the result. After that neither another
    // frame nor _skip may deliver it again.
    b.finished.connect([&](const BattleResult&) { ++got; });
    b._end(0);
    b.paused = true;
    for (int i = 0; i < 31; ++i)
        b.frame(0.1);
    EXPECT_EQ(got, 0);
    b.frame(0.15);
    EXPECT_EQ(got, 1);
    const int drawn = view.renders;
    b.frame(0.1);
    b._skip();
    EXPECT_EQ(got, 1);
    EXPECT_EQ(view.renders, drawn); // handed over: the frame loop is off
}

TEST(BattleFrameTest, EffectsAgeAndAreHeldBack) {
    Battle b;
    b.setup(field_setup({{"levy", 1}}, {{"levy", 1}}), 18);
    for (int i = 0; i < 520; ++i)
        b.effects.push_back({.k = "dust", .d = 100.0 + i});
    // Added last, so it is the newest effect. Of 521 effects 400 survive the update and this one
    // is still at the back, which shows that the oldest are dropped first. In 0.5 s it drifts 10 x
    // 0.5 = 5 along x and falls 105. Its life is 1.0 s, so the second half second removes it and
    // dust is at the back again.
    b.effects.push_back({.k = "debris", .p = {0, 0}, .d = 1.0, .v = {10, 0}});
    b._update_effects(0.5);
    ASSERT_EQ(b.effects.size(), 400u);
    EXPECT_EQ(b.effects.back().k, "debris");
    EXPECT_NEAR(b.effects.back().p.x, 5.0, 1e-9);
    EXPECT_NEAR(b.effects.back().p.y, 105.0, 1e-9);
    b._update_effects(0.5);
    EXPECT_EQ(b.effects.back().k, "dust");
}

TEST(BattleFrameTest, GridCellsCutTowardZero) {
    Battle b;
    b.setup(field_setup({{"levy", 3}}, {{"levy", 1}}), 19);
    // Cutting toward zero puts -60 and 50 in the same cell as 10, so the cell at the edge reaches
    // to both sides of x = 0; rounding down would move -60 to the next one. -100 is already a cell
    // further and appears only at radius 1.
    b.soldiers[0].pos = {-60, 700};
    b.soldiers[1].pos = {50, 700};
    b.soldiers[2].pos = {-100, 700};
    b._rebuild_grid();
    std::vector<int> near;
    b._neighbours({10, 700}, 0, near);
    EXPECT_EQ(near, (std::vector<int>{0, 1}));
    // The list is replaced, not added to, and follows the order of the cells rather than the
    // soldiers' numbers: figure 2 in the left cell comes before 0 and 1. Code that picks the first
    // of equals depends on that order.
    b._neighbours({10, 700}, 1, near);
    EXPECT_EQ(near, (std::vector<int>{2, 0, 1}));
}

// --- the end and the result --------------------------------------------------------------------

TEST(BattleEndTest, MenLeftPerSquad) {
    Battle b;
    b.setup(field_setup({{"levy", 37}}, {{"levy", 200}}), 20); // ratio 2: 19 figures
    Squad& sq = b.squads[0];
    // Men left are the figures left divided by init, times the squad's men. With init set to 4,
    // one figure standing gives 1 / 4 x 37 = 9.25, so 9; with one fugitive added it is 2 / 4 x 37
    // = 18.5, rounded to 19.
    sq.init = 4;
    for (std::size_t i = 0; i < sq.members.size(); ++i)
        b.soldiers[sq.members[i]].state = i < 1 ? 0 : ST_DEAD;
    EXPECT_EQ(b._left_units(0).get("levy"), 9);
    b.soldiers[sq.members[1]].state = ST_GONE; // the attacker's fugitives count
    EXPECT_EQ(b._left_units(0).get("levy"), 19);
    EXPECT_EQ(b._men_left(0), 9); // ...but not on the top bar
}

TEST(BattleEndTest, BothSidesFallTogetherDefenderWins) {
    Battle b;
    b.setup(field_setup({{"levy", 5}}, {{"levy", 5}}), 21);
    for (Soldier& s : b.soldiers)
        s.state = ST_DEAD;
    b._check_end();
    EXPECT_EQ(b.winner, 1);
}

TEST(BattleEndTest, TimeLimitAndRetreat) {
    Battle b;
    b.setup(field_setup({{"levy", 5}}, {{"levy", 5}}), 22);
    // Past the time limit the attacker breaks and the defender wins, although nobody has fallen.
    b.time = 361;
    b._check_end();
    EXPECT_EQ(b.winner, 1);
    EXPECT_TRUE(b.rout[0]);
    Battle r;
    r.setup(field_setup({{"levy", 20}}, {{"levy", 20}}), 22);
    r._retreat_all();
    const BattleResult& res = r.run_headless();
    EXPECT_FALSE(res.att_won);
    EXPECT_EQ(res.aleft.get("levy"), 20); // the fleeing attackers go home
    EXPECT_EQ(res.dleft.get("levy"), 20);
}

TEST(BattleEndTest, MilitiaNeverSwellTheLevy) {
    BattleSetup s = siege_setup({{"levy", 10}}, {{"levy", 20}}, 2);
    s.militia = 30;
    s.groups.clear();
    Battle b;
    b.setup(s, 23);
    // The attackers are wiped out; 25 of the 50 levy stand at the end.
    for (Soldier& f : b.soldiers)
        if (f.side == 0) f.state = ST_DEAD;
    // The militia fight as levy figures, so 20 + 30 make 50. 25 of them stand, but the result is
    // held to the 20 levy the defender brought; the militia are not handed back as soldiers.
    int n = 0;
    for (Soldier& f : b.soldiers)
        if (f.side == 1 && n++ >= 25) f.state = ST_DEAD;
    const BattleResult& r = b.run_headless();
    EXPECT_FALSE(r.att_won);
    EXPECT_EQ(r.dleft.get("levy"), 20);

    // A quick finish splits the standing levy: 15 militia, 10 levy, for the automatic battle.
    Battle q;
    q.setup(s, 23);
    n = 0;
    for (Soldier& f : q.soldiers)
        if (f.side == 1 && n++ >= 25) f.state = ST_DEAD;
    QuickFinish seen;
    q.auto_battle = [&](const QuickFinish& in) {
        seen = in;
        return BattleResult{.att_won = true, .aleft = in.aunits, .dleft = in.dunits};
    };
    q.auto_wall_damage = [](const QuickFinish&, bool) { return 0.3; };
    BattleResult got;
    q.finished.connect([&](const BattleResult& r) { got = r; });
    q._skip();
    EXPECT_EQ(seen.militia_now, 15);
    EXPECT_EQ(seen.dunits.get("levy"), 10);
    EXPECT_EQ(seen.aunits.get("levy"), 10);
    ASSERT_TRUE(seen.dmg_now.has_value());
    EXPECT_TRUE(got.att_won);
    EXPECT_TRUE(got.dleft.empty()); // the defenders of a taken place are lost
    EXPECT_EQ(got.wall_dmg, 0.3);
    EXPECT_TRUE(got.commanded);
}

// --- whole battles -----------------------------------------------------------------------------

TEST(BattleScenarioTest, OpenFieldTwoHundredAgainstTwoHundred) {
    const Units a{{"spearman", 60}, {"archer", 50}, {"knight", 30}, {"swordsman", 60}};
    const Units d{{"levy", 60}, {"crossbow", 50}, {"hobelar", 30}, {"man_at_arms", 60}};
    Battle b;
    b.setup(field_setup(a, d), 42);
    EXPECT_EQ(b.fig_ratio, 2.0);
    const BattleResult& r = b.run_headless();
    EXPECT_TRUE(b.ended);
    EXPECT_LE(b.time, 361.0);
    // Losses by kind: nobody gains men, the loser's losses are at least those of its figures in the
    // fight, and every death was tallied.
    int deaths = 0;
    for (const Soldier& s : b.soldiers)
        deaths += s.state == ST_DEAD;
    int tallied = 0;
    for (const auto& [k, v] : b.kills)
        tallied += v;
    EXPECT_EQ(deaths, tallied);
    EXPECT_GT(deaths, 0);
    for (const auto& [u, n] : r.aleft)
        EXPECT_LE(n, a.get(u)) << u;
    for (const auto& [u, n] : r.dleft)
        EXPECT_LE(n, d.get(u)) << u;
    // Recomputes the men left from the dead alone, so fugitives count as survivors. For 60 men in
    // 30 figures with 12 dead, 18 / 30 x 60 = 36. Comparing a squad with the total of its kind
    // works because each kind here forms a single squad.
    for (const Squad& q : b.squads) {
        int dead = 0;
        for (int m : q.members)
            dead += b.soldiers[m].state == ST_DEAD;
        const Units& left = q.side == 0 ? r.aleft : r.dleft;
        const int expect = static_cast<int>(std::round(double(q.members.size() - dead) / q.init * q.men));
        EXPECT_EQ(left.get(q.u()), expect) << q.u();
    }
}

TEST(BattleScenarioTest, ArchersShootBeforeTheLinesMeet) {
    Battle b;
    b.setup(field_setup({{"spearman", 40}, {"archer", 40}}, {{"spearman", 60}}), 5);
    double first_shot = -1, first_blow = -1;
    while (!b.ended && b.time < 120) {
        b._step(Battle::STEP);
        if (first_shot < 0 && !b.projectiles.empty()) first_shot = b.time;
        // A blow begins when a figure without a ranged weapon has an attack under way. Archers are
        // left out by their range, otherwise their own attacks would count as the lines meeting.
        for (const Soldier& s : b.soldiers)
            if (first_blow < 0 && s.atk >= 0 && !s.shot && s.rng <= 0) first_blow = b.time;
        if (first_blow >= 0) break;
    }
    ASSERT_GT(first_shot, 0);
    ASSERT_GT(first_blow, 0);
    EXPECT_LT(first_shot, first_blow);
    // Either a missile has already killed a spearman or one is still in the air when the first
    // blow falls.
    EXPECT_GT(b.kills.count("shot>spearman") + b.projectiles.size(), 0u);
}

TEST(BattleScenarioTest, CavalryCharge) {
    Battle b;
    b.setup(field_setup({{"knight", 20}}, {{"levy", 60}}), 6);
    bool charged = false;
    double fastest = 0;
    while (!b.ended && b.time < 60) {
        b._step(Battle::STEP);
        for (const Soldier& s : b.soldiers)
            if (s.side == 0 && s.charge) {
                // Checked at every step, because a charge passes and would be missed at the end. A
                // ratio above 1.2 means the rider goes faster than his own normal speed.
                charged = true;
                fastest = std::max(fastest, s.speed_now / s.spd);
            }
    }
    EXPECT_TRUE(charged);
    EXPECT_GT(fastest, 1.2);
    EXPECT_GT(b.kills["knight>levy"], 0);
    EXPECT_EQ(b.winner, 0);
}

TEST(BattleScenarioTest, ARoutedSideFleesTheField) {
    Battle b;
    b.setup(field_setup({{"levy", 60}}, {{"man_at_arms", 60}}), 8);
    while (!b.rout[0] && b.time < 200)
        b._step(Battle::STEP);
    ASSERT_TRUE(b.rout[0]);
    EXPECT_TRUE(b.ended);
    EXPECT_EQ(b.winner, 1);
    const double t0 = b.time;
    // The positions are kept in soldier order and the later loop pairs them up by counting, so it
    // relies on the living attackers being the same figures in both passes.
    std::vector<double> xs;
    for (const Soldier& s : b.soldiers)
        if (s.side == 0 && s.state == ST_ROUTING) xs.push_back(s.pos.x);
    ASSERT_FALSE(xs.empty());
    // The battle is already ended, but steps still move the figures, which is how the routed get
    // to the edge and become ST_GONE. _finish then makes the result without the wait in the frame
    // loop.
    for (int i = 0; i < 900; ++i)
        b._step(Battle::STEP);
    int gone = 0, k = 0;
    for (const Soldier& s : b.soldiers) {
        if (s.side != 0 || s.state == ST_DEAD) continue;
        gone += s.state == ST_GONE;
        EXPECT_LT(s.pos.x, xs[k++]); // every one ran for the left edge
    }
    EXPECT_GT(gone, 0);
    EXPECT_GT(b.time, t0);
    b._finish();
    EXPECT_GT(b.result->aleft.get("levy"), 0); // the fugitives go home
}

TEST(BattleScenarioTest, WalledTownAssault) {
    BattleSetup s = siege_setup({{"spearman", 120}, {"archer", 60}, {"ram", 2}, {"mangonel", 2}},
                                {{"spearman", 40}, {"crossbow", 30}}, 3);
    // siege_setup lays no pits, so the level and one pit are added by hand before setup.
    s.pits = 1;
    s.castle->pits.push_back(Zizuze::idx(30, 25));
    Recorder view;
    Battle b(&view);
    b.setup(s, 77);
    ASSERT_TRUE(b.siege);
    ASSERT_FALSE(b.castle->gates.empty());
    EXPECT_EQ(view.said.front(), "To battle!");
    const double full = b.castle->damage_now();
    EXPECT_EQ(full, 0.0);
    bool climbed = false, gate_broken = false;
    while (!b.ended && b.time < 360) {
        b._step(Battle::STEP);
        // Climbing is a passing state, so it is gathered at every step; by the end of the assault
        // the ladders may be empty.
        for (const Soldier& f : b.soldiers)
            climbed |= f.state == ST_CLIMBING;
        for (const auto& g : b.castle->gates)
            gate_broken |= g.broken;
    }
    EXPECT_TRUE(gate_broken);
    EXPECT_TRUE(climbed);
    EXPECT_GT(b.castle->damage_now(), 0.0);
    EXPECT_NE(std::find(view.said.begin(), view.said.end(), "THE GATE IS BROKEN!"), view.said.end());
    const BattleResult& r = b.run_headless();
    ASSERT_TRUE(r.wall_dmg.has_value());
    EXPECT_GT(*r.wall_dmg, 0.0);
    if (r.att_won) {
        EXPECT_TRUE(r.dleft.empty());
    }
}

TEST(BattleScenarioTest, SameSetupAndSeedSameBattle) {
    // One shared const set-up serves all three battles, so a difference can come only from the
    // seed or from state leaking between battles. The third battle guards the test itself: if the
    // seed had no effect, the equal fingerprints would prove little.
    const BattleSetup field = field_setup({{"spearman", 60}, {"archer", 50}, {"knight", 30}},
                                          {{"levy", 60}, {"crossbow", 50}, {"hobelar", 30}});
    Battle one, two, other;
    one.setup(field, 99);
    two.setup(field, 99);
    other.setup(field, 100);
    const BattleResult r1 = one.run_headless();
    const BattleResult r2 = two.run_headless();
    EXPECT_EQ(r1.att_won, r2.att_won);
    EXPECT_EQ(r1.aleft, r2.aleft);
    EXPECT_EQ(r1.dleft, r2.dleft);
    EXPECT_EQ(fingerprint(one), fingerprint(two));
    other.run_headless();
    EXPECT_NE(fingerprint(one), fingerprint(other));

    // A siege, with its castle, engines and ladders, for its first minute.
    const BattleSetup walled = siege_setup({{"spearman", 80}, {"archer", 40}, {"ram", 1}, {"trebuchet", 1}},
                                           {{"spearman", 30}, {"archer", 30}}, 2);
    Battle s1, s2;
    s1.setup(walled, 7);
    s2.setup(walled, 7);
    for (int i = 0; i < 900; ++i) {
        s1._step(Battle::STEP);
        s2._step(Battle::STEP);
    }
    EXPECT_EQ(fingerprint(s1), fingerprint(s2));
    EXPECT_EQ(s1.castle->hp, s2.castle->hp);
}

// --- the castle in a siege ---------------------------------------------------------------------

TEST(SiegeCastleTest, DamageFieldsAndHits) {
    Rng rng(1);
    SiegeCastle c;
    const CastleLayout l = Zizuze::auto_layout({2, 2, 0, 0, 0, 0});
    c.setup(l, 2, rng);
    ASSERT_EQ(c.gates.size(), 1u);
    EXPECT_EQ(c.damage_now(), 0.0);
    EXPECT_EQ(c.gates[0].hp, 620.0);
    // Outside a closed castle walkers other than foot find no way in; foot may climb.
    const int outside = Zizuze::idx(30, 30);
    EXPECT_GE(c.d_gnd[outside], SiegeCastle::INF);
    EXPECT_LT(c.d_inf[outside], SiegeCastle::INF);
    EXPECT_LT(c.d_ram[outside], SiegeCastle::INF);
    EXPECT_EQ(c.interior[Zizuze::DOOR[0]], 1);
    // Damage is applied in place, so a copy is needed for the comparison. A share as small as 0.01
    // must change neither the pieces nor their health.
    SiegeCastle before = c;
    c.apply_damage(0.01, 5);
    EXPECT_EQ(c.kind, before.kind);
    EXPECT_EQ(c.hp, before.hp);
    // A gate battered to nothing opens the way.
    const int gcell = c.gates[0].cells[1];
    EXPECT_EQ(c.hit(gcell, 600), "");
    EXPECT_EQ(c.hit(c.gates[0].cells[0], 30), "gate");
    EXPECT_EQ(c.hit(gcell, 30), "");
    EXPECT_LT(c.d_gnd[outside], SiegeCastle::INF);
    EXPECT_EQ(c.interior[Zizuze::DOOR[0]], 0);
    EXPECT_TRUE(c.solid(c.gates[0].cells[0]));
    EXPECT_FALSE(c.solid(gcell));
    EXPECT_GT(c.damage_now(), 0.0);
    // Heavy earlier damage breaks every gatehouse and never counts above 0.95.
    SiegeCastle d;
    d.setup(l, 2, rng);
    d.apply_damage(0.99, 7);
    EXPECT_TRUE(d.gates[0].broken);
    EXPECT_LE(d.damage_now(), 0.95);
    EXPECT_TRUE(d.line_clear({100, 100}, {110, 100}));
    EXPECT_FALSE(c.solid_at({-5, 10}));
}

TEST(BattleSetupTest, FromTheRecordAndItsContext) {
    BattleRecord r;
    r.id = "a7";
    r.region = "s_york";
    r.att = "player";
    r.def = "lord_morcar";
    r.aunits = {{"spearman", 30}};
    r.dunits = {{"archer", 10}};
    r.sea = true;
    r.tiers = BattleTiers{};
    r.tiers->a["spearman"] = 4;
    BattleCtx ctx;
    ctx.walls = 2;
    ctx.militia = 12;
    ctx.pits = 1;
    ctx.keep = 3;
    ctx.castle = BattleCastle{Zizuze::auto_layout({2, 2, 0, 1, 0, 3}), {}};
    // The posting in the context has a fourth field that the set-up's Posting does not carry;
    // unit, number and cell are taken over.
    ctx.castle->groups.push_back({"archer", 8, Zizuze::idx(30, 9), true});
    ctx.dmg = 0.3;
    const BattleSetup s = BattleSetup::from(r, ctx);
    EXPECT_EQ(s.groups, (std::vector<Posting>{{"archer", 8, Zizuze::idx(30, 9)}}));
    EXPECT_EQ(s.tiers[0].at("spearman"), 4);
    Battle b;
    b.setup(s, 1);
    EXPECT_TRUE(b.siege);
    EXPECT_TRUE(b.sea);
    EXPECT_EQ(b.militia_n, 12);
    EXPECT_EQ(b.keep_lvl, 3);               // the siege's keep is drawn at its level
    EXPECT_GT(b.castle->damage_now(), 0.0); // the earlier damage stands
    EXPECT_EQ(b.soldiers[first_of(b, 0, "spearman")].tier, 4);
    // The record lists no levy for the defender, so all 12 are militia. Index 0 holds men, index 1
    // figures.
    EXPECT_EQ(b.init_counts[1].at("levy")[0], 12);

    // Walls without a castle in the context: an open-field fight.
    ctx.castle.reset();
    Battle open;
    open.setup(BattleSetup::from(r, ctx), 1);
    EXPECT_FALSE(open.siege);
    EXPECT_EQ(open.castle, nullptr);
}

TEST(SiegeCastleTest, LaddersTakeLongerOnHigherWalls) {
    for (const auto& [walls, secs] : {std::pair{1, 3.6}, {2, 7.4}, {3, 9.6}}) {
        Battle b;
        b.setup(siege_setup({{"spearman", 4}}, {{"spearman", 4}}, walls), 30);
        // A wall piece with open ground or moat below it, outside the walls.
        int w = -1;
        // Stopping one row short keeps i + COLS, the cell just below, on the grid. That cell must
        // be passable and outside, otherwise there is nowhere to set the ladder.
        for (int i = 0; i < SiegeCastle::N - SiegeCastle::COLS && w < 0; ++i)
            if (b.castle->kind[i] == Zizuze::WALL && !b.castle->solid(i + SiegeCastle::COLS) &&
                !b.castle->interior[i + SiegeCastle::COLS] && b.castle->over_wall(i) >= 0)
                w = i;
        ASSERT_GE(w, 0);
        const int si = first_of(b, 0, "spearman");
        Soldier& s = b.soldiers[si];
        s.pos = SiegeCastle::center(w) + Vec2{0, 40};
        b._rebuild_grid();
        // A zero vector means he does not walk on: the ladder is up and he is climbing. climb_max
        // is the time for the whole climb, 3.6 s at level 1 and 9.6 s at level 3.
        EXPECT_EQ(b._start_climb(si, SiegeCastle::cell_of(s.pos), w), Vec2{});
        EXPECT_EQ(b.soldiers[si].state, ST_CLIMBING);
        EXPECT_NEAR(b.soldiers[si].climb_max, secs, 1e-9) << walls;
        // A second man finds the ladder taken and goes elsewhere or waits.
        const int other = b.squads[b.soldiers[si].squad].members[1];
        b.soldiers[other].pos = s.pos + Vec2{4, 0};
        b._rebuild_grid();
        b._start_climb(other, SiegeCastle::cell_of(b.soldiers[other].pos), w);
        EXPECT_NE(b.soldiers[other].state, ST_CLIMBING);
    }
}
