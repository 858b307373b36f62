/*
 * Checks the static rules of the castle grid against fixed numbers: cell indexes and points, the
 * building zone, allotments by level, who may stand where, gatehouses, enclosure and loading from
 * Var. The tests share no state; they hand small layouts, built by hand or by auto_layout, to the
 * static functions of Zizuze and compare what comes back. Cells are numbered row by row, 60 to a
 * row, so idx(c, r) is r * 60 + c, and many expected values rest on that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>

#include "battle/castle_grid.h"
#include "core/defs_units.h"

using namespace zz;
using Z = Zizuze;

namespace {

// Writes the cells as given, without checking kinds or the zone, so a test can pose broken
// gatehouses. A later triple for the same cell replaces the earlier one, and pits and oil stay
// empty until a test sets them.
CastleLayout layout_of(std::initializer_list<std::tuple<int, int, int>> cells) {
    CastleLayout l;
    for (const auto& [c, r, k] : cells)
        l.cells.insert_or_assign(Z::idx(c, r), k);
    return l;
}

} // namespace

TEST(CastleGrid, CellsPointsAndZones) {
    EXPECT_EQ(Z::N, 1980);
    EXPECT_EQ(Z::idx(29, 7), 449);
    EXPECT_EQ(Z::center(0), (Point{20.0, 20.0}));
    // Cells are 40 units square with the center 20 in: column 59 gives 59 * 40 + 20 = 2380 and row
    // 32 gives 32 * 40 + 20 = 1300.
    EXPECT_EQ(Z::center(Z::idx(59, 32)), (Point{2380.0, 1300.0}));
    EXPECT_EQ(Z::center(-7), Z::center(0)); // held into the grid
    EXPECT_EQ(Z::center(99999), Z::center(Z::N - 1));

    EXPECT_EQ(Z::cell_of({-5.0, -5.0}), 0);
    EXPECT_EQ(Z::cell_of({5000.0, 5000.0}), 1979);
    // An edge belongs to the cell after it: x 39.9 is still column 0, but y 40.0 is already row 1,
    // hence cell 60.
    EXPECT_EQ(Z::cell_of({39.9, 40.0}), 60);
    // NaN ends at column 0 and a huge value at the last row. Converting either straight to int is
    // undefined in C++, so they must be held in range before the conversion.
    EXPECT_EQ(Z::cell_of({NAN, 1e300}), Z::idx(0, 32));

    int zone = 0, keep = 0;
    for (int i = 0; i < Z::N; ++i) {
        zone += Z::in_zone(i);
        keep += Z::is_keep(i);
    }
    // Columns 4 to 55 by rows 0 to 21 make 52 * 22 = 1144 cells; the 36 keep cells inside are not
    // for building, which leaves 1108. The probes that follow mark the edges.
    EXPECT_EQ(zone, 1108);
    EXPECT_EQ(keep, 36);
    EXPECT_FALSE(Z::in_zone(Z::idx(3, 10)));
    EXPECT_FALSE(Z::in_zone(Z::idx(56, 10)));
    EXPECT_FALSE(Z::in_zone(Z::idx(30, 22)));
    EXPECT_FALSE(Z::in_zone(Z::idx(27, 1)));
    EXPECT_TRUE(Z::in_zone(449));
    EXPECT_FALSE(Z::in_zone(-1));
    EXPECT_FALSE(Z::is_keep(Z::N));
}

TEST(CastleGrid, AllotmentByLevel) {
    struct Case {
        CastleLevels lv;
        CastlePieces want;
    };
    // Walls give 40 + 16 per level (56 at level 1, 120 at 5), a moat level 24 cells, a pit level
    // 10, an oil level 2, and the second gatehouse comes at walls 4. Without walls the whole
    // allotment is zero, whatever the other levels say. The keep level adds no pieces.
    const Case cases[] = {
        {{0, 5, 3, 3, 3, 5}, {}},
        {{-2, 8, 1, 1, 1, 0}, {}},
        {{1, 0, 0, 0, 0, 0}, {56, 0, 1, 0, 0, 0}},
        {{3, 4, 1, 2, 3, 0}, {88, 4, 1, 24, 20, 6}},
        {{4, 8, 3, 3, 3, 0}, {104, 8, 2, 72, 30, 6}},
        {{5, 8, 2, 1, 1, 5}, {120, 8, 2, 48, 10, 2}},
        {{9, 20, 7, 7, 7, 9}, {120, 8, 2, 72, 30, 6}}, // levels beyond the rules are held to them
    };
    for (const auto& c : cases)
        EXPECT_EQ(Z::allot(c.lv), c.want) << c.lv.walls << " " << c.lv.towers;
}

TEST(CastleGrid, UsedCountsGatehousesOnceAndPostsNowhere) {
    CastleLayout l = layout_of({{10, 5, Z::POST},
                                {11, 5, Z::GATE},
                                {12, 5, Z::GATE},
                                {13, 5, Z::POST},
                                {9, 5, Z::WALL},
                                {14, 5, Z::TOWER},
                                {10, 6, Z::MOAT}});
    l.pits = {400, 401};
    l.oil = {Z::idx(9, 5)};
    // The fields run wall, tower, gate, moat, pit, oil. The pot is counted beside the wall it
    // stands on, so that wall still counts as one.
    EXPECT_EQ(Z::used(l), (CastlePieces{1, 1, 1, 1, 2, 1}));
    EXPECT_EQ(Z::used(CastleLayout{}), CastlePieces{});
}

TEST(CastleGrid, RoomAndWhoStandsWhere) {
    EXPECT_EQ(Z::cell_cap(Z::TOWER), 8);
    EXPECT_EQ(Z::cell_cap(Z::WALL), 3);
    EXPECT_EQ(Z::cell_cap(Z::GATE), 4);
    EXPECT_EQ(Z::cell_cap(Z::FREE), 9);
    for (int k : {Z::POST, Z::MOAT, Z::KEEP, Z::RUBBLE, -1, 99})
        EXPECT_EQ(Z::cell_cap(k), 0) << k;

    // The table below depends on these classes, so a change in the unit definitions stops the test
    // here instead of showing up as a puzzling unit_ok failure.
    ASSERT_EQ(Defs::unit("archer")->cls, "rng");
    ASSERT_EQ(Defs::unit("spearman")->cls, "inf");
    ASSERT_EQ(Defs::unit("knight")->cls, "cav");
    ASSERT_EQ(Defs::unit("ram")->cls, "siege");
    struct Case {
        const char* u;
        int kind;
        bool ok;
    };
    const Case cases[] = {
        {"archer", Z::FREE, true},     {"archer", Z::TOWER, true},  {"archer", Z::WALL, true},
        {"archer", Z::GATE, true},     {"archer", Z::POST, false},  {"archer", Z::MOAT, false},
        {"spearman", Z::TOWER, false}, {"spearman", Z::WALL, true}, {"spearman", Z::GATE, true},
        {"knight", Z::FREE, true},     {"knight", Z::WALL, false},  {"ram", Z::WALL, false},
        {"ram", Z::FREE, true},        {"ram", Z::TOWER, false},    {"nobody", Z::FREE, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Z::unit_ok(c.u, c.kind), c.ok) << c.u << " on " << c.kind;
}

TEST(CastleGrid, FigurePlaces) {
    // Free ground: a 3 by 3 block, the tenth figure back on the first place.
    EXPECT_EQ(Z::spot(0, Z::FREE, false), (Point{-12.0, -12.0}));
    EXPECT_EQ(Z::spot(8, Z::FREE, false), (Point{12.0, 12.0}));
    EXPECT_EQ(Z::spot(9, Z::FREE, false), Z::spot(0, Z::FREE, false));
    // Walls: across the cell unless the wall runs left to right.
    EXPECT_EQ(Z::spot(0, Z::WALL, true), (Point{-11.0, 0.0}));
    EXPECT_EQ(Z::spot(1, Z::GATE, false), (Point{0.0, 11.0}));
    // A wall has three places, so figure 5 takes place 5 mod 3 = 2, the middle one.
    EXPECT_EQ(Z::spot(5, Z::WALL, true), (Point{0.0, 0.0}));
    // Towers: six on a circle of 21, then two inside.
    EXPECT_NEAR(Z::spot(0, Z::TOWER, false)[0], std::cos(0.5) * 21.0, 1e-9);
    // The six outer places are 60 degrees apart starting at 0.5 radians, so the fourth lies half a
    // turn on, at pi + 0.5.
    EXPECT_NEAR(Z::spot(3, Z::TOWER, false)[1], std::sin(std::numbers::pi + 0.5) * 21.0, 1e-9);
    EXPECT_EQ(Z::spot(6, Z::TOWER, false), (Point{-7.0, 0.0}));
    // Eight places to a tower: 15 mod 8 = 7, the second of the inner two.
    EXPECT_EQ(Z::spot(15, Z::TOWER, false), (Point{7.0, 0.0}));
    // In C++ -1 % 9 is -1, so a bare remainder would point before the first place; the index has
    // to wrap to 8.
    EXPECT_EQ(Z::spot(-1, Z::FREE, false), Z::spot(8, Z::FREE, false)); // never out of the block
}

TEST(CastleGrid, Gatehouses) {
    const auto row = layout_of({{10, 5, Z::POST}, {11, 5, Z::GATE}, {12, 5, Z::GATE}, {13, 5, Z::POST}});
    const std::vector<int> run{Z::idx(10, 5), Z::idx(11, 5), Z::idx(12, 5), Z::idx(13, 5)};
    // Whichever of the four cells is asked about, the answer is the whole run in the same order,
    // post to post.
    for (int i : run)
        EXPECT_EQ(Z::gate_cells(row.cells, i), run);
    EXPECT_TRUE(Z::gate_cells(row.cells, Z::idx(14, 5)).empty());

    const auto col = layout_of({{7, 2, Z::POST}, {7, 3, Z::GATE}, {7, 4, Z::GATE}, {7, 5, Z::POST}});
    const std::vector<int> down{Z::idx(7, 2), Z::idx(7, 3), Z::idx(7, 4), Z::idx(7, 5)};
    EXPECT_EQ(Z::gate_cells(col.cells, Z::idx(7, 4)), down);

    // A run from column 58 would wrap into the next row: no gatehouse.
    const auto wrap = layout_of({{58, 5, Z::POST}, {59, 5, Z::GATE}, {0, 6, Z::GATE}, {1, 6, Z::POST}});
    // As plain indexes these are 358 to 361, consecutive and of the right kinds, so stepping by
    // one without looking at the column would accept them.
    for (const auto& [i, k] : wrap.cells)
        EXPECT_TRUE(Z::gate_cells(wrap.cells, i).empty()) << i;

    const auto lone = layout_of({{20, 5, Z::GATE}});
    // Gate cells alone are not enough: the run needs two of them with a post at both ends, and
    // plain walls do not stand in for posts.
    EXPECT_TRUE(Z::gate_cells(lone.cells, Z::idx(20, 5)).empty());
    const auto bare = layout_of({{20, 5, Z::WALL}, {21, 5, Z::GATE}, {22, 5, Z::GATE}, {23, 5, Z::WALL}});
    EXPECT_TRUE(Z::gate_cells(bare.cells, Z::idx(21, 5)).empty());
    EXPECT_TRUE(Z::gate_cells(row.cells, -3).empty());
    EXPECT_TRUE(Z::gate_cells(row.cells, 5000).empty());
}

TEST(CastleGrid, Enclosure) {
    EXPECT_FALSE(Z::enclosed(CastleLayout{}));

    CastleLayout moat;
    for (int c = 0; c < Z::COLS; ++c)
        moat.cells.insert_or_assign(Z::idx(c, 15), Z::MOAT);
    // A moat across the full width does not count as a barrier; walls are what close a castle.
    EXPECT_FALSE(Z::enclosed(moat));

    CastleLayout l = Z::auto_layout({1, 0, 0, 0, 0, 0});
    EXPECT_TRUE(Z::enclosed(l));
    // Walls meeting only at a corner still close the line.
    l.cells.erase(Z::idx(20, 12));
    // With (20, 12) gone, (20, 11) and (21, 12) touch only diagonally, so the fill must not pass
    // between cells that share just a corner.
    EXPECT_TRUE(Z::enclosed(l));
    // A gap in a side wall opens it.
    CastleLayout gap = Z::auto_layout({1, 0, 0, 0, 0, 0});
    gap.cells.erase(Z::idx(39, 4));
    EXPECT_FALSE(Z::enclosed(gap));
    // A line across the bottom row is walled ground the fill starts from, not a barrier.
    CastleLayout bottom;
    for (int c = 0; c < Z::COLS; ++c)
        bottom.cells.insert_or_assign(Z::idx(c, 32), Z::WALL);
    EXPECT_FALSE(Z::enclosed(bottom));
}

TEST(CastleGrid, LayoutRoundTripsAndBadShapesLoadSafely) {
    const CastleLayout std5 = Z::auto_layout({5, 8, 3, 3, 3, 0});
    CastleLayout back;
    ASSERT_TRUE(load_value(back, save_value(std5)));
    EXPECT_EQ(back, std5);
    // Comparing the text as well means that saving a loaded layout may not reorder or reformat it.
    EXPECT_EQ(save_value(back).dump(), save_value(std5).dump());

    const Var bad = Var::parse(R"({
        "cells": {"5": 1, "6": 1.4, "7": "1", "8": 5, "9": 6, "10": 0, "11": 7, "-1": 1, "1980": 2,
                  "abc": 2, "12x": 1, "": 1, "13": null, "14": [3], "15": 99, "016": 4},
        "pits": [3, 3, -4, 1980, "7", 2.0, null, {"a": 1}],
        "oil": {"1": 2}
    })");
    CastleLayout l;
    ASSERT_TRUE(load_value(l, bad));
    // Bad entries are dropped one by one and the load still succeeds. 1.4 rounds to kind 1 and
    // "016" reads as cell 16, while kinds given as text, null or a list, the kinds 0, 5, 6 and 99,
    // and keys that are not a cell number from 0 to 1979 are left out.
    EXPECT_EQ(l.cells, (CastleCells{{5, 1}, {6, 1}, {11, 7}, {16, 4}}));
    // The repeated 3 is kept once, 2.0 passes as a number, and the order of the list survives.
    EXPECT_EQ(l.pits, (std::vector<int>{3, 2}));
    EXPECT_TRUE(l.oil.empty());

    for (const char* text : {"null", "[]", "3", R"("cells")", R"({"cells": [1, 2], "pits": 4})"}) {
        // Starting from a full castle shows that a bad shape clears the target; from an empty one,
        // a load that left it untouched would pass too.
        CastleLayout x = std5;
        load_value(x, Var::parse(text));
        EXPECT_EQ(x, CastleLayout{}) << text;
    }
}

TEST(CastleGrid, LevelsReadMissingAndWrongAsZeroAndClamp) {
    EXPECT_EQ(castle_levels_from(Var()), CastleLevels{});
    const Var v = Var::parse(R"({"walls": 9, "towers": -3, "moat": "2", "pits": 2.6, "oil": 1, "keep": 4})");
    // 9 is held to 5 and -3 to 0, 2.6 rounds to 3, and the text "2" counts as missing rather than
    // being parsed.
    EXPECT_EQ(castle_levels_from(v), (CastleLevels{5, 0, 0, 3, 1, 4}));
    EXPECT_EQ(castle_levels_from(save_value(CastleLevels{2, 3, 1, 0, 2, 1})),
              (CastleLevels{2, 3, 1, 0, 2, 1}));
}
