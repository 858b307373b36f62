/*
 * Loads and saves castle layouts and levels, and answers the grid's questions about positions,
 * pieces, standing places, gatehouses and enclosure. A cell is one row-major index, row times COLS
 * plus column, so a step of 1 goes sideways and a step of COLS goes one row south. Loading drops
 * entries that do not fit the grid, and kind reads an absent cell as free. The rule functions keep
 * no state between calls.
 */
#include "battle/castle_grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "core/defs_units.h"

namespace zz {

namespace {

// Free ground is expressed by absence and the keep by its fixed position, so neither is stored.
bool stored_kind(int k) {
    return k == Zizuze::WALL || k == Zizuze::TOWER || k == Zizuze::GATE || k == Zizuze::MOAT ||
           k == Zizuze::POST;
}

// A cell index from a dictionary key: digits only, inside the grid.
bool index_from_key(const std::string& k, int& out) {
    if (k.empty() || k.size() > 6) return false;
    int x = 0;
    const auto [p, ec] = std::from_chars(k.data(), k.data() + k.size(), x);
    // The whole key must be used up, so "12a" fails although its digits parse. Leading zeros pass:
    // "7" and "007" name the same cell, and the later one sets its kind.
    if (ec != std::errc{} || p != k.data() + k.size() || !Zizuze::valid(x)) return false;
    out = x;
    return true;
}

// A list of distinct cell indexes inside the grid; anything else in it is dropped.
std::vector<int> load_index_list(const Var& v) {
    std::vector<int> out;
    if (!v.is_array()) return out;
    std::unordered_set<int> seen;
    for (const auto& e : v) {
        int i = 0;
        // The validity test comes before the insert, and the first of several equal indexes keeps
        // its place in the list.
        if (load_value(i, e) && Zizuze::valid(i) && seen.insert(i).second) out.push_back(i);
    }
    return out;
}

int level(const Var& v, const char* key) {
    int x = 0;
    if (v.is_object()) {
        const auto it = v.find(key);
        if (it != v.end()) load_value(x, *it);
    }
    return x;
}

int mod(int k, int m) {
    // The remainder takes the sign of k in C++, so -1 with m = 8 gives -1 first and 7 after the
    // correction.
    return ((k % m) + m) % m;
}

} // namespace

// --- records -----------------------------------------------------------------------------------

int CastleLayout::kind(int i) const {
    const auto it = cells.find(i);
    return it == cells.end() ? Zizuze::FREE : it->second;
}

Var save_value(const CastleLayout& l) {
    Var cells = Var::object();
    for (const auto& [i, k] : l.cells)
        append_new_key(cells, std::to_string(i), Var(k));
    return Var{{"cells", std::move(cells)}, {"pits", save_value(l.pits)}, {"oil", save_value(l.oil)}};
}

bool load_value(CastleLayout& l, const Var& v) {
    // Emptied before the shape is checked, so a failed load leaves no trace of the old layout.
    l = CastleLayout{};
    if (!v.is_object()) return false;
    if (const auto it = v.find("cells"); it != v.end() && it->is_object()) {
        for (const auto& [key, e] : it->items()) {
            int i = 0, k = 0;
            if (index_from_key(key, i) && load_value(k, e) && stored_kind(k)) l.cells.insert_or_assign(i, k);
        }
    }
    if (const auto it = v.find("pits"); it != v.end()) l.pits = load_index_list(*it);
    if (const auto it = v.find("oil"); it != v.end()) l.oil = load_index_list(*it);
    return true;
}

CastleLevels CastleLevels::clamped() const {
    return {std::clamp(walls, 0, 5), std::clamp(towers, 0, 8), std::clamp(moat, 0, 3),
            std::clamp(pits, 0, 3),  std::clamp(oil, 0, 3),    std::clamp(keep, 0, 5)};
}

CastleLevels castle_levels_from(const Var& v) {
    return CastleLevels{level(v, "walls"), level(v, "towers"), level(v, "moat"),
                        level(v, "pits"),  level(v, "oil"),    level(v, "keep")}
        .clamped();
}

Var save_value(const CastleLevels& l) {
    return Var{{"walls", l.walls}, {"towers", l.towers}, {"moat", l.moat},
               {"pits", l.pits},   {"oil", l.oil},       {"keep", l.keep}};
}

Var save_value(const CastlePieces& p) {
    return Var{{"wall", p.wall}, {"tower", p.tower}, {"gate", p.gate},
               {"moat", p.moat}, {"pit", p.pit},     {"oil", p.oil}};
}

Var save_value(const Posting& p) {
    return Var{{"u", p.u}, {"n", p.n}, {"i", p.i}};
}

Var save_value(const std::vector<Posting>& list) {
    Var a = Var::array();
    for (const auto& p : list)
        a.push_back(save_value(p));
    return a;
}

// --- geometry ----------------------------------------------------------------------------------

Point Zizuze::center(int i) {
    i = std::clamp(i, 0, N - 1);
    // The row comes from a whole-number division. Index 61 is column 1, row 1, with its centre at
    // (60, 60).
    return {(i % COLS + 0.5) * CS, (i / COLS + 0.5) * CS};
}

int Zizuze::cell_of(const Point& p) {
    // Clamp in real numbers first so that huge or NaN coordinates never overflow the cast.
    auto cut = [](double v, int hi) {
        // Negated because NaN fails every ordering comparison and must end up here as 0.
        if (!(v > 0.0)) return 0;
        const double t = std::trunc(v / CS);
        return t >= hi ? hi : static_cast<int>(t);
    };
    return idx(cut(p[0], COLS - 1), cut(p[1], ROWS - 1));
}

bool Zizuze::is_keep(int i) {
    if (!valid(i)) return false;
    const int c = i % COLS, r = i / COLS;
    return c >= KEEP_C0 && c <= KEEP_C1 && r >= KEEP_R0 && r <= KEEP_R1;
}

bool Zizuze::in_zone(int i) {
    if (!valid(i)) return false;
    const int c = i % COLS, r = i / COLS;
    // A valid index has no negative row, so only the southern bound needs a test.
    return c >= ZONE_C0 && c <= ZONE_C1 && r <= ZONE_R1 && !is_keep(i);
}

// --- pieces ------------------------------------------------------------------------------------

CastlePieces Zizuze::allot(const CastleLevels& levels) {
    const CastleLevels l = levels.clamped();
    // Without walls nothing else is allowed, whatever the other levels are.
    if (l.walls <= 0) return {};
    // Walls 3 and moat 2 give 88 wall pieces, one gate and 48 moat cells; the second gate comes at
    // walls 4.
    return {40 + 16 * l.walls, l.towers, l.walls < 4 ? 1 : 2, 24 * l.moat, 10 * l.pits, 2 * l.oil};
}

CastlePieces Zizuze::used(const CastleLayout& layout) {
    CastlePieces p;
    int gates = 0;
    for (const auto& [i, k] : layout.cells) {
        if (k == WALL)
            ++p.wall;
        else if (k == TOWER)
            ++p.tower;
        else if (k == MOAT)
            ++p.moat;
        else if (k == GATE)
            ++gates;
    }
    // A gatehouse has two gate cells, so they are counted in pairs; its posts count as no piece.
    p.gate = gates / 2;
    p.pit = static_cast<int>(layout.pits.size());
    p.oil = static_cast<int>(layout.oil.size());
    return p;
}

Point Zizuze::spot(int k, int kind, bool along) {
    if (kind == TOWER) {
        // Figures 0 to 5 stand on a ring of radius 21, 60 degrees apart, and 6 and 7 on either
        // side of the centre. Figure 8 wraps round to the place of figure 0.
        const int m = mod(k, 8);
        if (m == 6) return {-7.0, 0.0};
        if (m == 7) return {7.0, 0.0};
        const double a = 2.0 * std::numbers::pi * m / 6.0 + 0.5;
        return {std::cos(a) * 21.0, std::sin(a) * 21.0};
    }
    if (kind == WALL || kind == GATE) {
        static constexpr double O[3] = {-11.0, 11.0, 0.0};
        // The two outer places are filled before the middle one.
        const double o = O[mod(k, 3)];
        return along ? Point{o, 0.0} : Point{0.0, o};
    }
    // A three by three block with 12 units between places, filled row by row: figure 5 stands at
    // (12, 0).
    return {(mod(k, 3) - 1) * 12.0, (mod(mod(k, 9) / 3, 3) - 1) * 12.0};
}

int Zizuze::cell_cap(int kind) {
    switch (kind) {
    case TOWER:
        return 8;
    case WALL:
        return 3;
    case GATE:
        return 4;
    case FREE:
        return 9;
    default:
        // Moat, keep, rubble and posts hold nobody.
        return 0;
    }
}

bool Zizuze::unit_ok(std::string_view u, int kind) {
    const Defs::UnitDef* d = Defs::unit(u);
    // An unknown unit is refused even on free ground.
    if (!d) return false;
    switch (kind) {
    case FREE:
        return true;
    case TOWER:
        return d->cls == "rng";
    case WALL:
    case GATE:
        return d->cls == "rng" || d->cls == "inf";
    default:
        return false;
    }
}

// --- gatehouses and enclosure ------------------------------------------------------------------

std::vector<int> Zizuze::gate_cells(const CastleCells& cells, int i) {
    if (!valid(i)) return {};
    auto kind = [&](int j) {
        const auto it = cells.find(j);
        return it == cells.end() ? FREE : it->second;
    };
    const int k = kind(i);
    if (k != GATE && k != POST) return {};
    // Tries a run along the row, then one down the column, with cell i as its first to fourth
    // member. For a gatehouse on columns 28 to 31 of row 12, cell 750 matches at back = 2, where
    // the run starts at 748.
    for (const int step : {1, COLS}) {
        for (int back = 0; back < 4; ++back) {
            const int a = i - back * step;
            if (a < 0) break;
            // Both ends must lie in the row of i, otherwise a run could wrap from column 59 into
            // the next row.
            if (step == 1 && (a / COLS != i / COLS || (a + 3) / COLS != i / COLS)) continue;
            // Goes on instead of stopping, since a larger back moves the run north and may make it
            // fit.
            if (a + 3 * step >= N) continue;
            if (kind(a) == POST && kind(a + step) == GATE && kind(a + 2 * step) == GATE &&
                kind(a + 3 * step) == POST)
                return {a, a + step, a + 2 * step, a + 3 * step};
        }
    }
    return {};
}

bool Zizuze::enclosed(const CastleLayout& layout) {
    std::vector<char> reached(N, 0);
    std::vector<int> stack;
    stack.reserve(N);
    // The flood starts from the whole south row without looking at what stands there; the building
    // zone ends at row 21.
    for (int c = 0; c < COLS; ++c) {
        const int i = idx(c, ROWS - 1);
        reached[i] = 1;
        stack.push_back(i);
    }
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        // Reaching either door cell settles the answer, so the rest of the grid need not be
        // searched.
        if (i == DOOR[0] || i == DOOR[1]) return false;
        const int c = i % COLS, r = i / COLS;
        // The border tests put -1 where there is no neighbour. Diagonal steps are not taken, so
        // walls that meet only at their corners still close the ring.
        const int next[4] = {c > 0 ? i - 1 : -1, c < COLS - 1 ? i + 1 : -1, r > 0 ? i - COLS : -1,
                             r < ROWS - 1 ? i + COLS : -1};
        for (const int j : next) {
            // The test for -1 must come first, as it guards the index into reached. Moat does not
            // stop the flood, but gates and posts do.
            if (j < 0 || reached[j] || is_keep(j) || wall_like(layout.kind(j))) continue;
            // Marked when pushed, not when popped, so a cell enters the stack at most once and the
            // reserved room suffices.
            reached[j] = 1;
            stack.push_back(j);
        }
    }
    return true;
}

} // namespace zz
