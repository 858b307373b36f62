/*
 * Pins down the castles that auto_layout builds from levels and the postings that auto_troops
 * makes on them. Each test builds its own layout, in one case by hand, and compares cells, pits,
 * oil or postings with worked positions; nothing is shared between tests. Data runs one way, from
 * levels to layout to postings, so a change in where walls or towers go also shifts the posting
 * tests. Order matters in many checks, because postings and pots are listed in the order they are
 * placed.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "battle/castle_grid.h"

using namespace zz;
using Z = Zizuze;

namespace {

// Adds the comparison itself, which is 1 for a match and 0 otherwise. Gate cells and posts are
// separate kinds, so a count of walls leaves the gatehouse out.
int count_kind(const CastleLayout& l, int kind) {
    int n = 0;
    for (const auto& [i, k] : l.cells)
        n += k == kind;
    return n;
}

// Keeps the order in which the layout stores its cells, which is not index order: the moat test
// finds row 13 ahead of row 12.
std::vector<int> cells_of(const CastleLayout& l, int kind) {
    std::vector<int> out;
    for (const auto& [i, k] : l.cells)
        if (k == kind) out.push_back(i);
    return out;
}

int total(const std::vector<Posting>& ps) {
    int n = 0;
    for (const auto& p : ps)
        n += p.n;
    return n;
}

} // namespace

TEST(CastleLayout, NoWallsNoCastle) {
    // Without walls the other levels are ignored, so even a request for towers, moat, pits and oil
    // gives an empty layout. A negative level counts as none.
    EXPECT_EQ(Z::auto_layout({0, 8, 3, 3, 3, 5}), CastleLayout{});
    EXPECT_EQ(Z::auto_layout({-1, 8, 3, 3, 3, 5}), CastleLayout{});
}

TEST(CastleLayout, StandardCastlePerWallsLevel) {
    struct Case {
        int walls, c0, c1, rb, pieces, ring;
    };
    // c0 and c1 are the side wall columns and rb the front row. Walls 1 has 12 side cells on each
    // flank (rows 0 to 11) and 20 in front less 4 for the gatehouse: 24 + 16 = 40 pieces. Its moat
    // ring is 22 in front, leaving the gate columns open, and 13 up each flank: 48.
    const Case cases[] = {
        {1, 20, 39, 12, 40, 48}, {2, 19, 40, 12, 42, 50}, {3, 18, 41, 13, 46, 54},
        {4, 17, 42, 13, 48, 56}, {5, 16, 43, 14, 52, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.walls);
        const CastleLayout bare = Z::auto_layout({c.walls, 0, 0, 0, 0, 0});
        EXPECT_EQ(count_kind(bare, Z::WALL), c.pieces);
        EXPECT_EQ(bare.kind(Z::idx(c.c0, 0)), Z::WALL);
        EXPECT_EQ(bare.kind(Z::idx(c.c1, 0)), Z::WALL);
        EXPECT_EQ(bare.kind(Z::idx(28, c.rb)), Z::POST);
        EXPECT_EQ(bare.kind(Z::idx(29, c.rb)), Z::GATE);
        EXPECT_EQ(bare.kind(Z::idx(31, c.rb)), Z::POST);
        EXPECT_EQ(Z::gate_cells(bare.cells, Z::idx(30, c.rb)).size(), 4u);
        EXPECT_TRUE(Z::enclosed(bare));

        // The full castle: the moat takes the whole ring when it is shorter than the allotment,
        // everything stays in the zone and within the allotment, and the walls still enclose.
        const CastleLevels full{c.walls, 8, 3, 3, 3, 5};
        const CastleLayout l = Z::auto_layout(full);
        // Three moat levels allow 72 cells, more than the longest ring of 60, so the moat is
        // limited by the ring at each walls level here.
        EXPECT_EQ(count_kind(l, Z::MOAT), std::min(72, c.ring));
        EXPECT_EQ(count_kind(l, Z::TOWER), 8);
        // Towers replace wall cells instead of being added outside the line, so eight towers cost
        // eight walls.
        EXPECT_EQ(count_kind(l, Z::WALL), c.pieces - 8);
        EXPECT_TRUE(Z::enclosed(l));
        for (const auto& [i, k] : l.cells)
            EXPECT_TRUE(Z::in_zone(i)) << i;
        // Pits must lie on free ground, while pots must sit on a wall cell; a pot on a tower or
        // gate fails below.
        for (int i : l.pits)
            EXPECT_TRUE(Z::in_zone(i) && l.kind(i) == Z::FREE) << i;
        for (int i : l.oil)
            EXPECT_EQ(l.kind(i), Z::WALL) << i;
        const CastlePieces used = Z::used(l), allow = Z::allot(full);
        // Walls, moat and oil may fall short of the allotment, as the standard plan has no place
        // for more; towers and pits must use theirs up. One gatehouse is built even at walls 4 and
        // 5, where two are allowed.
        EXPECT_LE(used.wall, allow.wall);
        EXPECT_EQ(used.tower, allow.tower);
        EXPECT_EQ(used.gate, 1);
        EXPECT_LE(used.moat, allow.moat);
        EXPECT_EQ(used.pit, allow.pit);
        EXPECT_LE(used.oil, allow.oil);
    }
}

TEST(CastleLayout, TowersAtWalls1) {
    const CastleLayout l = Z::auto_layout({1, 8, 0, 0, 0, 0});
    const std::vector<int> want{Z::idx(20, 12), Z::idx(39, 12), Z::idx(24, 12), Z::idx(35, 12),
                                Z::idx(20, 6),  Z::idx(39, 6),  Z::idx(22, 12), Z::idx(37, 12)};
    const auto got = cells_of(l, Z::TOWER);
    // Compared as sets, so the order in which towers are stored is left open here.
    EXPECT_EQ(std::set<int>(want.begin(), want.end()), std::set<int>(got.begin(), got.end()));
    EXPECT_EQ(count_kind(l, Z::WALL), 32);
    // Two towers are the front corners only.
    const CastleLayout two = Z::auto_layout({1, 2, 0, 0, 0, 0});
    EXPECT_EQ(cells_of(two, Z::TOWER), (std::vector<int>{Z::idx(20, 12), Z::idx(39, 12)}));
}

TEST(CastleLayout, MoatAtWalls2) {
    const CastleLayout l = Z::auto_layout({2, 0, 1, 0, 0, 0});
    std::set<int> want;
    // Moat 1 is exactly the front: columns 17 to 42 are 26 cells, and leaving out 29 and 30 keeps
    // the way to the gate open and gives 24.
    for (int c = 17; c <= 42; ++c)
        if (c != 29 && c != 30) want.insert(Z::idx(c, 13));
    const auto got = cells_of(l, Z::MOAT);
    EXPECT_EQ(std::set<int>(got.begin(), got.end()), want);
    // Moat 2 goes on up the flanks, left before right, from the front row back.
    const auto more = cells_of(Z::auto_layout({2, 0, 2, 0, 0, 0}), Z::MOAT);
    ASSERT_EQ(more.size(), 48u);
    EXPECT_EQ(more[24], Z::idx(18, 12));
    EXPECT_EQ(more[25], Z::idx(41, 12));
}

TEST(CastleLayout, OilPots) {
    // Pots go in pairs outward from the gatehouse, whose posts stand at columns 28 and 31, so the
    // first pair is at 27 and 32.
    EXPECT_EQ(Z::auto_layout({5, 0, 0, 0, 3, 0}).oil,
              (std::vector<int>{Z::idx(27, 14), Z::idx(32, 14), Z::idx(26, 14), Z::idx(33, 14),
                                Z::idx(22, 14), Z::idx(37, 14)}));
    // A pot whose place holds a tower is dropped, not moved.
    EXPECT_EQ(Z::auto_layout({1, 8, 0, 0, 3, 0}).oil,
              (std::vector<int>{Z::idx(27, 12), Z::idx(32, 12), Z::idx(26, 12), Z::idx(33, 12)}));
    // One oil level is one pair.
    EXPECT_EQ(Z::auto_layout({1, 0, 0, 0, 1, 0}).oil.size(), 2u);
}

TEST(CastleLayout, PitsAreFixedByTheLevels) {
    const CastleLayout l = Z::auto_layout({1, 0, 3, 3, 0, 0});
    ASSERT_EQ(l.pits.size(), 30u);
    std::set<int> seen;
    for (int i : l.pits) {
        const int c = i % Z::COLS, r = i / Z::COLS;
        // At walls 1 the front is row 12 and the moat would take row 13, so pits begin at row 14.
        // The columns reach one past the side walls at 20 and 39.
        EXPECT_TRUE(c >= 19 && c <= 40 && r >= 14 && r <= 19) << c << "," << r;
        EXPECT_FALSE(l.cells.contains(i));
        // insert reports false for a cell already seen, so a pit listed twice fails here.
        EXPECT_TRUE(seen.insert(i).second);
    }
    // Building again from the same levels must give the same castle, pits included.
    EXPECT_EQ(Z::auto_layout({1, 0, 3, 3, 0, 0}), l);
    // The pits follow the walls level alone: the moat does not move them.
    EXPECT_EQ(Z::auto_layout({1, 0, 0, 3, 0, 0}).pits, l.pits);
    // At walls 5 the rows stop at the zone's last row.
    for (int i : Z::auto_layout({5, 0, 0, 3, 0, 0}).pits)
        EXPECT_LE(i / Z::COLS, 21);
}

TEST(CastleLayout, PostingArchersAndSpearmen) {
    const CastleLayout l = Z::auto_layout({1, 2, 0, 0, 0, 0});
    const auto ps = Z::auto_troops(l, Units{{"archer", 10}, {"spearman", 10}});
    // The corner towers hold eight each, so ten archers fill one and put two in the other. The ten
    // spearmen split into three single men on the front wall, three on the ground just inside the
    // gate and four in the courtyard.
    const std::vector<Posting> want{
        {"archer", 8, Z::idx(20, 12)},   {"archer", 2, Z::idx(39, 12)},   {"spearman", 1, Z::idx(27, 12)},
        {"spearman", 1, Z::idx(32, 12)}, {"spearman", 1, Z::idx(26, 12)}, {"spearman", 3, Z::idx(29, 11)},
        {"spearman", 4, Z::idx(25, 8)},
    };
    EXPECT_EQ(ps, want);
    // The saved index is 12 * 60 + 20 = 740.
    EXPECT_EQ(save_value(ps[0]), Var::parse(R"({"u": "archer", "n": 8, "i": 740})"));
}

TEST(CastleLayout, ShootersWalkTowersGatesWallsThenYard) {
    // No towers: 2 on each gate cell, then 2 a piece along the front nearest the gate first.
    const CastleLayout l = Z::auto_layout({1, 0, 0, 0, 0, 0});
    const auto ps = Z::auto_troops(l, Units{{"archer", 8}});
    // Two to a cell is less than the room of a gate cell (4) or a wall (3): the first pass spreads
    // shooters out instead of filling cells.
    const std::vector<Posting> want{
        {"archer", 2, Z::idx(29, 12)},
        {"archer", 2, Z::idx(30, 12)},
        {"archer", 2, Z::idx(27, 12)},
        {"archer", 2, Z::idx(32, 12)},
    };
    EXPECT_EQ(ps, want);
}

TEST(CastleLayout, TakenCellsLowerTheRoom) {
    const CastleLayout l = Z::auto_layout({1, 2, 0, 0, 0, 0});
    const auto ps =
        Z::auto_troops(l, Units{{"archer", 10}}, {{Z::idx(20, 12), 6}, {Z::idx(39, 12), 8}, {5, -40}});
    ASSERT_GE(ps.size(), 2u);
    // Six of the eight places in the first tower are taken, which leaves two. The count of -40 for
    // cell 5 must not disturb the total below.
    EXPECT_EQ(ps[0], (Posting{"archer", 2, Z::idx(20, 12)}));
    EXPECT_EQ(ps[1], (Posting{"archer", 2, Z::idx(29, 12)})); // the full tower is skipped
    EXPECT_EQ(total(ps), 10);
}

TEST(CastleLayout, EveryPostingFitsItsCellAndNobodyIsLost) {
    const Units gar{{"archer", 40}, {"crossbow", 30}, {"spearman", 60}, {"man_at_arms", 25},
                    {"knight", 12}, {"ram", 2},       {"levy", 0}};
    for (int walls = 1; walls <= 5; ++walls) {
        SCOPED_TRACE(walls);
        const CastleLayout l = Z::auto_layout({walls, 8, 3, 3, 3, 0});
        const auto ps = Z::auto_troops(l, gar);
        EXPECT_EQ(total(ps), gar.total());
        // Different units may share a cell, so the limit is checked on the sum per cell and not on
        // single postings.
        std::map<int, int> on;
        for (const auto& p : ps) {
            EXPECT_TRUE(Z::unit_ok(p.u, l.kind(p.i))) << p.u << " on " << p.i;
            EXPECT_FALSE(Z::is_keep(p.i));
            // A unit with a count of zero gets no posting at all.
            EXPECT_NE(p.u, "levy");
            on[p.i] += p.n;
        }
        for (const auto& [i, n] : on)
            EXPECT_LE(n, Z::cell_cap(l.kind(i))) << i; // this garrison fits
        EXPECT_EQ(Z::auto_troops(l, gar), ps);
    }
}

TEST(CastleLayout, OverflowSharedOverTheCourtyard) {
    const CastleLayout l = Z::auto_layout({1, 0, 0, 0, 0, 0});
    const auto ps = Z::auto_troops(l, Units{{"knight", 2000}});
    EXPECT_EQ(total(ps), 2000);
    std::map<int, int> on;
    // Summed per cell, since a cell may be listed once for its normal room and again for the
    // overflow.
    for (const auto& p : ps)
        on[p.i] += p.n;
    ASSERT_EQ(on.size(), 30u); // rows 8 to 10, columns 25 to 34
    // 270 fill the room, the other 1,730 go ceil(1730 / 30) = 58 a cell until none remain.
    EXPECT_EQ(on[Z::idx(25, 8)], 9 + 58);
    // The last cell takes what is left: 1730 - 1682 = 48, so it ends with 57 where the others have
    // 67.
    EXPECT_EQ(on[Z::idx(34, 10)], 9 + 1730 - 29 * 58);
}

TEST(CastleLayout, BuiltOverCourtyardSendsEveryoneToTheDoor) {
    CastleLayout l;
    for (int r = 8; r <= 10; ++r)
        for (int c = 25; c <= 34; ++c)
            l.cells.insert_or_assign(Z::idx(c, r), Z::MOAT);
    const auto ps = Z::auto_troops(l, Units{{"knight", 7}, {"spearman", 5}});
    // With no walls, no gate and the whole courtyard under moat, nobody is dropped; all go to the
    // one fallback cell. Spearmen come first although knights head the list, so postings follow
    // the unit's class and not the order of the garrison.
    EXPECT_EQ(ps, (std::vector<Posting>{{"spearman", 5, Z::YARD_FALLBACK}, {"knight", 7, Z::YARD_FALLBACK}}));
    EXPECT_TRUE(Z::auto_troops(l, Units{}).empty());
}
