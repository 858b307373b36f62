// The castle in a siege: the rubble roll, its seed, the three distance fields through a breach
// and a gate, and the pieces a layout keeps or drops.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/castle_grid.h"
#include "battle/siege_castle.h"
#include "core/rng.h"

using namespace zz;

namespace {

constexpr int at(int c, int r) {
    return Zizuze::idx(c, r);
}

// A small castle: walls round the keep from column 24 to 35 and down to row 9, closed against
// the north edge; with a gatehouse in the south wall at columns 28 to 31 when asked.
CastleLayout ring(bool gate) {
    CastleLayout l;
    for (int r = 0; r <= 9; ++r) {
        l.cells[at(24, r)] = Zizuze::WALL;
        l.cells[at(35, r)] = Zizuze::WALL;
    }
    for (int c = 25; c <= 34; ++c)
        l.cells[at(c, 9)] = Zizuze::WALL;
    if (gate) {
        l.cells[at(28, 9)] = Zizuze::POST;
        l.cells[at(29, 9)] = Zizuze::GATE;
        l.cells[at(30, 9)] = Zizuze::GATE;
        l.cells[at(31, 9)] = Zizuze::POST;
    }
    return l;
}

} // namespace

// Golden values of the shared hash and the roll, worked out by hand from their definitions.
TEST(SiegeCastleRubble, RollsForFixedIds) {
    EXPECT_EQ(SiegeCastle::seed_for("devon"), 3552576197u);
    EXPECT_EQ(SiegeCastle::seed_for("cornwall"), 247497815u);
    struct Case {
        int i;
        double roll;
    };
    for (const Case c : {Case{0, 0.180957}, Case{1, 0.343297}, Case{100, 0.65417}, Case{1000, 0.457939},
                         Case{1979, 0.582406}})
        EXPECT_NEAR(SiegeCastle::rubble_roll(c.i, 3552576197u), c.roll, 1e-6) << c.i;

    // Damage 0.5 breaks the wall pieces rolling below 0.225 and the towers below 0.18; the rest keep
    // 1 - 0.275 / 0.775 of their strength.
    Rng rng(3);
    SiegeCastle s;
    const CastleLayout l = Zizuze::auto_layout({3, 3, 0, 0, 0, 0});
    s.setup(l, 3, rng);
    const SiegeCastle before = s;
    const std::uint32_t seed = SiegeCastle::seed_for("devon");
    s.apply_damage(0.5, seed);
    int broken = 0;
    const double keep = 1.0 - 0.275 / 0.775;
    for (int i = 0; i < SiegeCastle::N; ++i) {
        const int k = before.kind[i];
        if (k != Zizuze::WALL && k != Zizuze::TOWER) continue;
        const double limit = k == Zizuze::TOWER ? 0.8 * 0.225 : 0.225;
        if (SiegeCastle::rubble_roll(i, seed) < limit) {
            EXPECT_EQ(s.kind[i], Zizuze::RUBBLE) << i;
            ++broken;
        } else {
            EXPECT_NEAR(s.hp[i], before.hp[i] * keep, 0.01) << i;
        }
    }
    EXPECT_GT(broken, 0);
    // The same damage and seed break the same pieces; the editor's view without fields too.
    SiegeCastle view;
    Rng other(99);
    view.setup(l, 3, other, false);
    view.apply_damage(0.5, seed, false);
    EXPECT_EQ(view.kind, s.kind);
    EXPECT_EQ(view.version, 0);
    EXPECT_EQ(view.d_gnd[at(30, 30)], 0.0F); // no fields were worked out
}

TEST(SiegeCastleFields, ABreachAndAGate) {
    Rng rng(1);
    SiegeCastle s;
    s.setup(ring(false), 1, rng);
    const int outside = at(25, 10), breach = at(25, 9);
    EXPECT_GE(s.d_gnd[outside], SiegeCastle::INF);
    EXPECT_LT(s.d_inf[outside], SiegeCastle::INF); // foot climb, at 9 a wall piece
    EXPECT_LT(s.d_ram[outside], SiegeCastle::INF);
    EXPECT_EQ(s.interior[at(30, 8)], 1);
    EXPECT_EQ(s.interior[outside], 0);
    const int v = s.version;
    EXPECT_EQ(s.hit(breach, 100.0), "");
    EXPECT_EQ(s.version, v);
    EXPECT_EQ(s.hit(breach, 1000.0), "wall");
    EXPECT_EQ(s.kind[breach], Zizuze::RUBBLE);
    EXPECT_EQ(s.version, v + 1);
    // Through the breach: one step out of the rubble costs 1.6.
    ASSERT_LT(s.d_gnd[breach], SiegeCastle::INF);
    EXPECT_FLOAT_EQ(s.d_gnd[outside], s.d_gnd[breach] + 1.6F);
    EXPECT_EQ(s.downhill(outside, s.d_gnd), breach);
    EXPECT_EQ(s.interior[at(30, 8)], 0);
    EXPECT_LT(s.d_gnd[at(50, 30)], SiegeCastle::INF);
    EXPECT_EQ(s.hit(breach, 1000.0), ""); // rubble takes no more hits

    // A shut gate: rams pay 6 to enter it, 60 for a wall piece; walkers find no way in until it opens.
    SiegeCastle g;
    g.setup(ring(true), 1, rng);
    ASSERT_EQ(g.gates.size(), 1u);
    EXPECT_FLOAT_EQ(g.d_ram[at(29, 10)], g.d_ram[at(29, 9)] + 6.0F);
    EXPECT_LT(g.d_ram[at(29, 10)], g.d_ram[at(26, 10)]);
    EXPECT_GE(g.d_gnd[at(29, 10)], SiegeCastle::INF);
    EXPECT_TRUE(g.solid(at(29, 9)));
    g.open_gates();
    EXPECT_FALSE(g.solid(at(29, 9)));
    EXPECT_TRUE(g.solid(at(28, 9))); // posts stay solid
    EXPECT_FLOAT_EQ(g.d_gnd[at(29, 10)], g.d_gnd[at(29, 9)] + 1.0F);
    // A post of an intact gatehouse wears the gatehouse down.
    SiegeCastle h;
    h.setup(ring(true), 1, rng);
    EXPECT_EQ(h.hit(at(28, 9), 100.0), "");
    EXPECT_DOUBLE_EQ(h.gates[0].hp, h.gate_hp() - 100.0);
}

TEST(SiegeCastleSetup, PiecesKeptAndDropped) {
    CastleLayout l = ring(false);
    l.cells[at(29, 9)] = Zizuze::GATE; // a gate cell without its posts
    l.pits = {at(26, 9), at(40, 20)};  // on a wall piece: dropped; on free ground: kept
    l.oil = {at(27, 9), at(40, 21)};   // on a wall piece: kept; on free ground: dropped
    Rng rng(2);
    SiegeCastle s;
    s.setup(l, 2, rng);
    EXPECT_EQ(s.kind[at(29, 9)], Zizuze::WALL);
    EXPECT_FLOAT_EQ(s.hp[at(29, 9)], 390.0F);
    ASSERT_EQ(s.pits.size(), 1u);
    EXPECT_EQ(s.pits[0].i, at(40, 20));
    ASSERT_EQ(s.oil.size(), 1u);
    EXPECT_EQ(s.oil[0].i, at(27, 9));
    // Damage: 0.01 changes nothing, 0.6 breaks every gatehouse, 0.99 counts as 0.95.
    SiegeCastle g;
    g.setup(ring(true), 2, rng);
    const SiegeCastle sound = g;
    g.apply_damage(0.01, 1);
    EXPECT_EQ(g.hp, sound.hp);
    EXPECT_EQ(g.damage_now(), 0.0);
    g.apply_damage(0.6, 1);
    EXPECT_TRUE(g.gates[0].broken);
    SiegeCastle a = sound, b = sound;
    a.apply_damage(0.99, 5);
    b.apply_damage(0.95, 5);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_LE(a.damage_now(), 0.95);
    SiegeCastle empty;
    empty.setup(CastleLayout{}, 1, rng);
    EXPECT_EQ(empty.damage_now(), 0.0);
}
