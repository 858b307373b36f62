#pragma once
// The castle grid: 60 by 33 cells of 40 battle units on which every walled settlement's castle is
// laid out. Row 0 is the north edge behind the keep; attackers come from row 32. The static rules
// here say what castle levels allow, what a layout uses, who stands where on a cell, how a
// gatehouse is recognised and whether the walls close the keep off; the standard layout and the
// standard posting of a garrison (castle_layout.cpp) follow from them.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/fields.h"
#include "core/units.h"
#include "core/var.h"

namespace zz {

// Cells that are not free, by index, in the order they were laid. Overwriting a cell keeps its
// place; the order drives the standard posting.
using CastleCells = tsl::ordered_map<int, int>;

// A castle layout: {"cells", "pits", "oil"}. Pits lie on free cells; oil pots stand on wall pieces.
struct CastleLayout {
    CastleCells cells;
    std::vector<int> pits;
    std::vector<int> oil;

    // The kind of cell i; free when it is not in "cells".
    int kind(int i) const;
    bool operator==(const CastleLayout&) const = default;
};

// Saved as {"cells": {"index": kind}, "pits": [index], "oil": [index]}.
Var save_value(const CastleLayout& l);
// Loading never fails on a wrong shape: entries whose index is outside the grid, whose kind is not
// one a layout stores (wall, tower, gate, moat, post), and repeated pits or pots are dropped; a
// key of the wrong shape reads as empty. Returns false when `v` is not a dictionary.
bool load_value(CastleLayout& l, const Var& v);

// The castle levels of a settlement; each is held within the building rules' range.
struct CastleLevels {
    int walls = 0;  // 0 to 5
    int towers = 0; // 0 to 8
    int moat = 0;   // 0 to 3
    int pits = 0;   // 0 to 3
    int oil = 0;    // 0 to 3
    int keep = 0;   // 0 to 5

    // Holds every level within its range.
    CastleLevels clamped() const;
    bool operator==(const CastleLevels&) const = default;
};
// Reads {"walls", "towers", "moat", "pits", "oil", "keep"}: a missing key or one that is not a
// number reads as 0, fractions round to whole numbers and every level is clamped.
CastleLevels castle_levels_from(const Var& v);
Var save_value(const CastleLevels& l);

// Pieces of a castle, as allowed by the levels (`allot`) or counted in a layout (`used`).
struct CastlePieces {
    int wall = 0;
    int tower = 0;
    int gate = 0;
    int moat = 0;
    int pit = 0;
    int oil = 0;
    bool operator==(const CastlePieces&) const = default;
};
// Saved as {"wall", "tower", "gate", "moat", "pit", "oil"}.
Var save_value(const CastlePieces& p);

// One group of soldiers posted on a cell: {"u", "n", "i"}.
struct Posting {
    std::string u;
    int n = 0;
    int i = 0;
    bool operator==(const Posting&) const = default;
};
Var save_value(const Posting& p);
Var save_value(const std::vector<Posting>& list);

class Zizuze {
public:
    static constexpr int COLS = 60;
    static constexpr int ROWS = 33;
    static constexpr int N = COLS * ROWS;
    static constexpr double CS = 40.0;

    // Cell kinds.
    static constexpr int FREE = 0;
    static constexpr int WALL = 1;
    static constexpr int TOWER = 2;
    static constexpr int GATE = 3;
    static constexpr int MOAT = 4;
    static constexpr int KEEP = 5;
    static constexpr int RUBBLE = 6;
    static constexpr int POST = 7;

    // The keep block and the two door cells in front of it.
    static constexpr int KEEP_C0 = 27;
    static constexpr int KEEP_C1 = 32;
    static constexpr int KEEP_R0 = 1;
    static constexpr int KEEP_R1 = 6;
    static constexpr std::array<int, 2> DOOR{449, 450};

    // The building zone: columns 4 to 55, rows 0 to 21, less the keep.
    static constexpr int ZONE_C0 = 4;
    static constexpr int ZONE_C1 = 55;
    static constexpr int ZONE_R1 = 21;

    // Distance of an unreachable cell and cost of an impassable one.
    static constexpr int INF = 1000000000;

    // Where leftover soldiers stand when a layout has no courtyard: just in front of the keep door.
    static constexpr int YARD_FALLBACK = 509;

    static constexpr int idx(int c, int r) { return r * COLS + c; }
    static constexpr bool valid(int i) { return i >= 0 && i < N; }
    // Centre of cell i in battle units; an index outside the grid is held to the nearest cell.
    static Point center(int i);
    // The cell under point p; a point outside the grid gives the nearest border cell.
    static int cell_of(const Point& p);
    static bool is_keep(int i);
    static bool in_zone(int i);
    static constexpr bool wall_like(int k) { return k == WALL || k == TOWER || k == GATE || k == POST; }

    static CastlePieces allot(const CastleLevels& levels);
    static CastlePieces used(const CastleLayout& layout);

    // Offset from the cell centre of the k-th figure (from 0) on a cell of `kind`; `along` when the
    // wall runs left to right through the cell.
    static Point spot(int k, int kind, bool along);
    // Soldiers a cell of `kind` holds.
    static int cell_cap(int kind);
    // Whether unit u may stand on a cell of `kind`.
    static bool unit_ok(std::string_view u, int kind);

    // The four cells (post, gate, gate, post) of the gatehouse holding cell i; empty when none.
    static std::vector<int> gate_cells(const CastleCells& cells, int i);
    // Whether the walls close the keep door off from the south edge.
    static bool enclosed(const CastleLayout& layout);

    // The standard layout of the castle levels; empty when there are no walls.
    static CastleLayout auto_layout(const CastleLevels& levels);
    // The standard posting of garrison `gar` on `layout`; `taken` holds soldiers already standing
    // on cells (cell index to count) and lowers their room.
    static std::vector<Posting> auto_troops(const CastleLayout& layout, const Units& gar,
                                            const std::map<int, int>& taken = {});

    // Puts up to `each` soldiers of u on every cell of `list` in turn, within the room left;
    // returns how many are still to place.
    static int _fill(std::vector<Posting>& out, std::vector<int>& room, const std::vector<int>& list,
                     const std::string& u, int n, int each);
    // Puts the last n soldiers of u into the courtyard `yard`, evenly and regardless of room.
    static void _spill(std::vector<Posting>& out, const std::vector<int>& yard, const std::string& u, int n);
};

} // namespace zz
