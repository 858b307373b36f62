// The standard castle of a settlement whose lord never edited it, and the standard posting of a
// garrison on any layout. Both are deterministic: the castle editor, the 3D views, the battle and
// the defence power must all see the same castle and the same soldiers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "battle/castle_grid.h"
#include "core/defs_units.h"
#include "core/rng.h"

namespace zz {

namespace {

constexpr double MID = 29.5;
constexpr int PIT_DRAWS = 600;

double from_mid(int i) {
    return std::abs(i % Zizuze::COLS - MID);
}

} // namespace

CastleLayout Zizuze::auto_layout(const CastleLevels& levels) {
    const CastleLevels lv = levels.clamped();
    CastleLayout out;
    const int wl = lv.walls;
    if (wl <= 0) return out;
    const int hw = 9 + wl, c0 = 30 - hw, c1 = 29 + hw, rb = 12 + (wl - 1) / 2;
    auto& cells = out.cells;

    // Side walls up to the north edge, the front wall and the gatehouse in its middle.
    for (int r = 0; r <= rb; ++r) {
        cells.insert_or_assign(idx(c0, r), WALL);
        cells.insert_or_assign(idx(c1, r), WALL);
    }
    for (int c = c0; c <= c1; ++c)
        cells.insert_or_assign(idx(c, rb), WALL);
    cells.insert_or_assign(idx(28, rb), POST);
    cells.insert_or_assign(idx(29, rb), GATE);
    cells.insert_or_assign(idx(30, rb), GATE);
    cells.insert_or_assign(idx(31, rb), POST);

    // Towers: front corners, beside the gatehouse, mid side walls, halfway along each front half.
    const int towers[8][2] = {
        {c0, rb},           {c1, rb}, {24, rb}, {35, rb}, {c0, rb / 2}, {c1, rb / 2}, {(c0 + 24) / 2, rb},
        {(c1 + 36) / 2, rb}};
    for (int t = 0; t < std::min(lv.towers, 8); ++t)
        cells.insert_or_assign(idx(towers[t][0], towers[t][1]), TOWER);

    // Moat: outward from the gate along the front (the two cells before the gate stay dry), then
    // up both flanks.
    std::vector<int> ring;
    for (int d = 0; d <= hw; ++d) {
        ring.push_back(idx(28 - d, rb + 1));
        ring.push_back(idx(31 + d, rb + 1));
    }
    for (int r = rb; r >= 0; --r) {
        ring.push_back(idx(c0 - 1, r));
        ring.push_back(idx(c1 + 1, r));
    }
    const int wet = std::min<int>(24 * lv.moat, static_cast<int>(ring.size()));
    for (int m = 0; m < wet; ++m)
        cells.insert_or_assign(ring[m], MOAT);

    // Killing pits: drawn from a generator seeded by the walls level, the same on every machine.
    const int want = 10 * lv.pits;
    if (want > 0) {
        Rng rng(static_cast<std::uint64_t>(9001 + 7 * wl));
        std::unordered_set<int> pits;
        const int rlo = rb + 2, rhi = std::min(rb + 7, ZONE_R1);
        for (int draw = 0; draw < PIT_DRAWS && static_cast<int>(out.pits.size()) < want; ++draw) {
            const int c = static_cast<int>(rng.randi_range(c0 - 1, c1 + 1));
            const int r = static_cast<int>(rng.randi_range(rlo, rhi));
            const int i = idx(c, r);
            if (!cells.contains(i) && pits.insert(i).second) out.pits.push_back(i);
        }
    }

    // Oil pots on the front wall near the gate, only on wall pieces.
    const int pots[6] = {27, 32, 26, 33, 22, 37};
    for (int p = 0; p < std::min(2 * lv.oil, 6); ++p) {
        const int i = idx(pots[p], rb);
        if (out.kind(i) == WALL) out.oil.push_back(i);
    }
    return out;
}

int Zizuze::_fill(std::vector<Posting>& out, std::vector<int>& room, const std::vector<int>& list,
                  const std::string& u, int n, int each) {
    for (const int i : list) {
        if (n <= 0) break;
        if (!valid(i)) continue;
        const int k = std::min({n, each, room[i]});
        if (k <= 0) continue;
        out.push_back({u, k, i});
        room[i] -= k;
        n -= k;
    }
    return std::max(n, 0);
}

void Zizuze::_spill(std::vector<Posting>& out, const std::vector<int>& yard, const std::string& u, int n) {
    if (n <= 0) return;
    if (yard.empty()) {
        out.push_back({u, n, YARD_FALLBACK});
        return;
    }
    const int cells = static_cast<int>(yard.size());
    const int each = n / cells + (n % cells != 0 ? 1 : 0);
    for (const int i : yard) {
        if (n <= 0) break;
        const int k = std::min(each, n);
        out.push_back({u, k, i});
        n -= k;
    }
}

std::vector<Posting> Zizuze::auto_troops(const CastleLayout& layout, const Units& gar,
                                         const std::map<int, int>& taken) {
    // Room per cell, shared by every list a cell belongs to.
    std::vector<int> room(N, 0);
    auto taken_at = [&](int i) {
        const auto it = taken.find(i);
        return it == taken.end() ? 0 : std::max(it->second, 0);
    };

    std::vector<int> towers, gates, front, side;
    for (const auto& [i, k] : layout.cells) {
        if (!valid(i)) continue;
        const int r = cell_cap(k) - taken_at(i);
        if (r <= 0) continue;
        room[i] = r;
        if (k == TOWER)
            towers.push_back(i);
        else if (k == GATE)
            gates.push_back(i);
        else if (k == WALL) {
            const bool last_row = i / COLS == ROWS - 1;
            if (!last_row && !wall_like(layout.kind(i + COLS)))
                front.push_back(i);
            else
                side.push_back(i);
        }
    }
    // Stable sorts: equal keys keep the layout's order, so the posting never varies.
    std::stable_sort(front.begin(), front.end(), [](int a, int b) { return from_mid(a) < from_mid(b); });
    std::stable_sort(towers.begin(), towers.end(), [](int a, int b) {
        if (a / COLS != b / COLS) return a / COLS > b / COLS;
        return from_mid(a) < from_mid(b);
    });
    std::stable_sort(side.begin(), side.end(), [](int a, int b) { return a / COLS > b / COLS; });

    auto open_ground = [&](int i) { return valid(i) && layout.kind(i) == FREE && !is_keep(i); };
    std::vector<char> listed(N, 0);
    auto add_ground = [&](std::vector<int>& list, int i) {
        if (!open_ground(i)) return;
        if (!listed[i]) {
            listed[i] = 1;
            room[i] = std::max(cell_cap(FREE) - taken_at(i), 0);
        }
        if (std::find(list.begin(), list.end(), i) == list.end()) list.push_back(i);
    };
    std::vector<int> behind, yard;
    for (const int g : gates) {
        add_ground(behind, g - COLS);
        add_ground(behind, g - 2 * COLS);
    }
    for (int r = 8; r <= 10; ++r)
        for (int c = 25; c <= 34; ++c)
            add_ground(yard, idx(c, r));

    // Shooters strongest first, foot heaviest first, the rest in the unit list's order.
    std::vector<const Defs::UnitDef*> shooters, foot, rest;
    for (const auto id : Defs::UNIT_ORDER) {
        if (gar.get(id) <= 0) continue;
        const Defs::UnitDef* d = Defs::unit(id);
        if (!d) continue;
        if (d->cls == "rng")
            shooters.push_back(d);
        else if (d->cls == "inf")
            foot.push_back(d);
        else
            rest.push_back(d);
    }
    std::stable_sort(shooters.begin(), shooters.end(), [](auto a, auto b) { return a->power > b->power; });
    std::stable_sort(foot.begin(), foot.end(), [](auto a, auto b) { return a->arm > b->arm; });

    std::vector<Posting> out;
    for (const auto* d : shooters) {
        const std::string u(d->id);
        int n = gar.get(d->id);
        n = _fill(out, room, towers, u, n, 8);
        n = _fill(out, room, gates, u, n, 2);
        n = _fill(out, room, front, u, n, 2);
        n = _fill(out, room, side, u, n, 1);
        n = _fill(out, room, front, u, n, 1);
        n = _fill(out, room, yard, u, n, 9);
        _spill(out, yard, u, n);
    }
    for (const auto* d : foot) {
        const std::string u(d->id);
        const int all = gar.get(d->id);
        const int share = static_cast<int>(static_cast<long long>(all) * 3 / 10);
        int n = all;
        n -= share - _fill(out, room, front, u, share, 1);
        n -= share - _fill(out, room, behind, u, share, 9);
        n = _fill(out, room, yard, u, n, 9);
        _spill(out, yard, u, n);
    }
    for (const auto* d : rest) {
        const std::string u(d->id);
        _spill(out, yard, u, _fill(out, room, yard, u, gar.get(d->id), 9));
    }
    return out;
}

} // namespace zz
