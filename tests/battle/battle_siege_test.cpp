// The siege's machinery and the player's abilities: cooldowns and refusals, the sally, the rally
// and the volley, boiling oil the computer pours, and a tower that falls with its men.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/battle.h"

using namespace zz;

namespace {

BattleSetup field_setup(Units a, Units d, std::string me = "player") {
    BattleSetup s;
    s.id = "a1";
    s.att = "player";
    s.def = "lord_morcar";
    s.me = std::move(me);
    s.aunits = std::move(a);
    s.dunits = std::move(d);
    s.region = "york";
    s.field = true;
    return s;
}

// A walled town with towers, a moat, pits and oil at the given levels.
BattleSetup siege_setup(Units a, Units d, int walls, int pits, int oil, std::string me = "player") {
    BattleSetup s = field_setup(std::move(a), std::move(d), std::move(me));
    s.field = false;
    s.walls = walls;
    s.pits = pits;
    s.oil = oil;
    s.castle = Zizuze::auto_layout({walls, 4, 1, pits, oil, 1});
    s.groups = Zizuze::auto_troops(*s.castle, s.dunits);
    return s;
}

int first_of(const Battle& b, int side, std::string_view u) {
    for (std::size_t i = 0; i < b.soldiers.size(); ++i)
        if (b.soldiers[i].side == side && b.soldiers[i].u() == u) return static_cast<int>(i);
    return -1;
}

struct Recorder : BattleView {
    std::vector<std::string> said, sounds;
    int cards = 0;
    void _say(Battle&, std::string_view text, double) override { said.emplace_back(text); }
    void play_sound(std::string_view name, double, double) override { sounds.emplace_back(name); }
    void _refresh_cards(Battle&) override { ++cards; }
    bool heard(std::string_view s) const {
        return std::find(sounds.begin(), sounds.end(), s) != sounds.end();
    }
    bool shown(std::string_view s) const { return std::find(said.begin(), said.end(), s) != said.end(); }
};

void run_for(Battle& b, double secs) {
    const double until = b.time + secs;
    while (b.time < until - 1e-9)
        b._step(Battle::STEP);
}

} // namespace

TEST(BattleAbilities, CooldownsRefusalsAndWhoMayUseThem) {
    // The player defends a castle: rally, fire arrows, oil and the sally; never the volley.
    Recorder view;
    Battle b(&view);
    b.setup(siege_setup({{"spearman", 60}, {"archer", 20}}, {{"spearman", 20}, {"archer", 20}}, 2, 0, 2,
                        "lord_morcar"),
            5);
    ASSERT_EQ(b.player_side, 1);
    struct Use {
        const char* key;
        bool ok;
        double cooldown; // after the attempt
    } uses[] = {
        {"rally", true, 40},  {"rally", false, 40}, {"fire", true, 35}, {"oil", false, 6},
        {"volley", false, 0}, {"charge", false, 0}, {"", false, 0},
    };
    for (const Use& u : uses) {
        view.sounds.clear();
        EXPECT_EQ(b._use_ability(u.key), u.ok) << u.key;
        EXPECT_EQ(view.heard("deny"), !u.ok) << u.key;
        if (b.cooldowns.count(u.key)) {
            EXPECT_DOUBLE_EQ(b.cooldowns.at(u.key), u.cooldown) << u.key;
        }
    }
    EXPECT_EQ(b.rally_t[1], 12.0);
    EXPECT_EQ(b.rally_t[0], 0.0);
    EXPECT_EQ(std::count_if(b.projectiles.begin(), b.projectiles.end(),
                            [](const Missile& m) { return m.k == "fire" && m.side == 1; }),
              26);
    EXPECT_TRUE(view.shown("RALLY TO THE BANNER!"));
    EXPECT_TRUE(view.shown("FIRE ARROWS!"));
    EXPECT_EQ(view.cards, 2);

    // The oil waits its first 6 s, then 45 - 7 x level between pours, even with nobody in reach.
    run_for(b, 6.05);
    EXPECT_TRUE(b._use_ability("oil"));
    EXPECT_DOUBLE_EQ(b.cooldowns.at("oil"), 31.0);
    EXPECT_TRUE(view.shown("BOILING OIL!"));
    run_for(b, 10.0);
    EXPECT_EQ(b.rally_t[1], 0.0); // the rally lasts 12 s
    EXPECT_NEAR(b.cooldowns.at("rally"), 40.0 - b.time, 1e-6);

    // The sally: once per battle, every gate open for good, the foot charge, the archers stay.
    EXPECT_TRUE(b._use_ability("sally"));
    for (const auto& g : b.castle->gates)
        EXPECT_TRUE(g.open);
    for (const Squad& sq : b.squads)
        if (sq.side == 1) {
            EXPECT_EQ(sq.order, sq.def->cls == "rng" ? SquadOrder::Auto : SquadOrder::Charge);
        }
    run_for(b, 60.0);
    EXPECT_EQ(b.cooldowns.at("sally"), 9999.0);
    EXPECT_FALSE(b._use_ability("sally"));
    for (const auto& g : b.castle->gates)
        EXPECT_TRUE(g.open);

    // After the end every ability is refused.
    b._end(1);
    view.sounds.clear();
    b.cooldowns["rally"] = 0.0;
    EXPECT_FALSE(b._use_ability("rally"));
    EXPECT_TRUE(view.heard("deny"));

    // The attacker in the field: rally and volley only.
    Battle f;
    f.setup(field_setup({{"archer", 20}}, {{"levy", 20}}), 5);
    for (const char* k : {"fire", "oil", "sally"})
        EXPECT_FALSE(f._use_ability(k)) << k;
    EXPECT_TRUE(f._use_ability("volley"));
    EXPECT_DOUBLE_EQ(f.cooldowns.at("volley"), 30.0);
}

TEST(BattleAbilities, RallyHoldsTheLineAndVolleyLoosesHarder) {
    // Rallied, a side three quarters dead does not rout; once the rally has run out it does.
    Battle b;
    b.setup(field_setup({{"levy", 100}}, {{"levy", 100}}), 16);
    EXPECT_TRUE(b._use_ability("rally"));
    for (int i = 0; i < 80; ++i)
        b.soldiers[i].state = ST_DEAD;
    b._check_end();
    EXPECT_FALSE(b.rout[0]);
    b.rally_t[0] = 0.0;
    b._check_end();
    EXPECT_TRUE(b.rout[0]);

    // A volley primes every bowman of the side: the next shot leaves at once at 1.3 times damage,
    // even when it comes after a wait with nothing in range.
    Battle v;
    v.setup(field_setup({{"archer", 10}}, {{"levy", 10}}), 3);
    const int a = first_of(v, 0, "archer");
    v.soldiers[a].cd_t = 5.0;
    ASSERT_TRUE(v._use_ability("volley"));
    EXPECT_TRUE(v.soldiers[a].dealt);
    EXPECT_EQ(v.soldiers[a].cd_t, 0.0);
    EXPECT_DOUBLE_EQ(v.soldiers[a].draw, 0.95);
    const double dmg = v.soldiers[a].dmg;
    v._try_shoot(a, first_of(v, 1, "levy"), Battle::STEP);
    ASSERT_FALSE(v.projectiles.empty());
    EXPECT_DOUBLE_EQ(v.projectiles.back().dmg, 1.3 * dmg);
    EXPECT_FALSE(v.soldiers[a].dealt);
}

TEST(BattleAbilities, TheComputerPoursOilOnFourOrMore) {
    struct Case {
        std::string me; // who the player is
        int near;       // attackers put within reach
        bool pours;
    } cases[] = {{"player", 4, true}, {"player", 3, false}, {"lord_morcar", 6, false}};
    for (const Case& c : cases) {
        Recorder view;
        Battle b(&view);
        b.setup(siege_setup({{"spearman", 10}}, {{"archer", 10}}, 2, 0, 2, c.me), 9);
        ASSERT_FALSE(b.castle->oil.empty());
        const Vec2 spot = b.castle->oil.front().pos;
        for (Soldier& s : b.soldiers)
            if (s.side == 0) s.pos = {s.pos.x, 1300}; // far from every pot
        std::vector<int> near;
        for (int i = 0; i < static_cast<int>(b.soldiers.size()) && static_cast<int>(near.size()) < c.near;
             ++i) {
            if (b.soldiers[i].side != 0) continue;
            b.soldiers[i].pos = spot + Vec2{10.0 * static_cast<double>(near.size()), 60};
            near.push_back(i);
        }
        std::vector<double> hp;
        for (int i : near)
            hp.push_back(b.soldiers[i].hp);
        b._oil_ai = 1e-6;
        b._oil_watch(Battle::STEP);
        EXPECT_EQ(view.shown("BOILING OIL!"), c.pours) << c.me << " " << c.near;
        if (c.me != "player") {
            EXPECT_GT(b._oil_ai, 0.0); // never looked at
            continue;
        }
        EXPECT_DOUBLE_EQ(b._oil_ai, c.pours ? 50.0 - 7.0 * 2 : 1.0);
        for (std::size_t k = 0; k < near.size(); ++k) {
            const Soldier& s = b.soldiers[near[k]];
            // 55 x (1 + 0.4 x 2) = 99 with half the armour counted, 1.2 times in the moat.
            const double d =
                std::max(0.25 * 99.0, 99.0 - 0.7 * s.armor * 0.5) * (b.in_moat(s.pos) ? 1.2 : 1.0);
            EXPECT_NEAR(hp[k] - s.hp, c.pours ? d : 0.0, 1e-9);
        }
    }
}

TEST(BattleWalls, AFallingTowerTakesItsMenAndAFallingWallHurtsThem) {
    Recorder view;
    Battle b(&view);
    BattleSetup s = siege_setup({{"spearman", 30}}, {{"archer", 40}}, 2, 0, 0);
    int tower = -1, wall = -1;
    for (const auto& [i, k] : s.castle->cells) {
        if (k == Zizuze::TOWER && tower < 0) tower = i;
        if (k == Zizuze::WALL && wall < 0) wall = i;
    }
    ASSERT_GE(tower, 0);
    ASSERT_GE(wall, 0);
    s.groups = {{"archer", 6, tower}, {"archer", 3, wall}};
    b.setup(s, 4);
    std::vector<int> on_tower, on_wall;
    for (int i = 0; i < static_cast<int>(b.soldiers.size()); ++i) {
        const Soldier& f = b.soldiers[i];
        if (f.on_wall && f.wcell == tower) on_tower.push_back(i);
        if (f.on_wall && f.wcell == wall) on_wall.push_back(i);
    }
    ASSERT_FALSE(on_tower.empty());
    ASSERT_FALSE(on_wall.empty());
    // A climber with his ladder on the wall piece.
    const int climber = first_of(b, 0, "spearman");
    b.soldiers[climber].state = ST_CLIMBING;
    b.soldiers[climber].climb_cell = wall;

    b._wall_hit(tower, 1e6);
    EXPECT_TRUE(view.shown("A TOWER FALLS!"));
    EXPECT_EQ(b.shake, 16.0);
    EXPECT_TRUE(view.heard("breach"));
    for (int i : on_tower) {
        EXPECT_EQ(b.soldiers[i].state, ST_DEAD);
        EXPECT_FALSE(b.soldiers[i].on_wall);
    }
    const auto tw = std::find_if(b.castle->towers.begin(), b.castle->towers.end(),
                                 [&](const SiegeCastle::Tower& t) { return t.i == tower; });
    ASSERT_NE(tw, b.castle->towers.end());
    EXPECT_FALSE(tw->alive);

    b._wall_hit(wall, 1e6);
    EXPECT_TRUE(view.shown("THE WALL IS BREACHED!"));
    for (int i : on_wall) {
        const Soldier& f = b.soldiers[i];
        EXPECT_FALSE(f.on_wall);
        EXPECT_NEAR(f.hp, 0.4 * f.maxhp, 1e-9); // 60 % of full health, no armour, no wall
    }
    EXPECT_EQ(b.soldiers[climber].state, ST_LANDED);
    EXPECT_EQ(b.castle->kind[wall], Zizuze::RUBBLE);
}

TEST(BattleWalls, ASiegeWithEverythingRunsTheSameTwice) {
    // Ladders, rams, a trebuchet, pits and oil, the player defending with a sally and the oil.
    const BattleSetup s =
        siege_setup({{"spearman", 120}, {"archer", 40}, {"knight", 20}, {"ram", 2}, {"trebuchet", 1}},
                    {{"spearman", 40}, {"archer", 30}}, 2, 2, 2, "lord_morcar");
    const auto fight = [&](Battle& b) {
        b.setup(s, 21);
        bool oiled = false, sallied = false;
        int climbs = 0;
        for (int i = 0; i < 20000 && !b.ended; ++i) {
            b._step(Battle::STEP);
            if (!oiled && b.time > 20) oiled = b._use_ability("oil");
            if (!sallied && b.time > 40) sallied = b._use_ability("sally");
            for (const Soldier& f : b.soldiers)
                climbs += f.state == ST_CLIMBING;
        }
        EXPECT_TRUE(oiled);
        EXPECT_TRUE(sallied);
        EXPECT_GT(climbs, 0);
        return b.run_headless();
    };
    Battle one, two;
    const BattleResult r1 = fight(one), r2 = fight(two);
    EXPECT_EQ(r1.att_won, r2.att_won);
    EXPECT_EQ(r1.aleft, r2.aleft);
    EXPECT_EQ(r1.dleft, r2.dleft);
    ASSERT_TRUE(r1.wall_dmg.has_value());
    EXPECT_GT(*r1.wall_dmg, 0.0);
    EXPECT_EQ(*r1.wall_dmg, *r2.wall_dmg);
    EXPECT_EQ(one.castle->kind, two.castle->kind);
    EXPECT_EQ(one.castle->hp, two.castle->hp);
    EXPECT_EQ(one.time, two.time);
    EXPECT_EQ(one.kills, two.kills);
    bool sprung = false;
    for (const auto& p : one.castle->pits)
        sprung |= !p.live;
    EXPECT_TRUE(sprung);
}
