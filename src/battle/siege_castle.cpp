/*
 * Builds the castle of a siege cell by cell, wears it down and answers questions of movement over
 * it. setup fills the kinds, hit points and piece lists, apply_damage lays earlier damage on top,
 * and hit breaks pieces as blows land. The distance fields and the interior map are derived from
 * the kinds and from the gates' broken and open flags, so a change to those needs recompute before
 * downhill or over_wall can be relied on.
 */
#include "battle/siege_castle.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/hash.h"
#include "core/rng.h"

namespace zz {

namespace {

constexpr double DIAG = 1.4142;

// The kinds a layout may place. setup skips stored cells of another kind, so keep and rubble never
// come from a layout.
bool layout_kind(int k) {
    return k == Zizuze::WALL || k == Zizuze::TOWER || k == Zizuze::GATE || k == Zizuze::POST ||
           k == Zizuze::MOAT;
}

} // namespace

Vec2 SiegeCastle::center(int i) {
    const Point p = Zizuze::center(i);
    return {p[0], p[1]};
}

int SiegeCastle::cell_of(Vec2 p) {
    return Zizuze::cell_of(Point{p.x, p.y});
}

void SiegeCastle::setup(const CastleLayout& layout, int walls_lvl, Rng& rng, bool fields) {
    wl = std::max(1, walls_lvl);
    kind.fill(Zizuze::FREE);
    hp.fill(0.0F);
    gates.clear();
    towers.clear();
    pits.clear();
    oil.clear();
    for (int i = 0; i < N; ++i)
        if (Zizuze::is_keep(i)) kind[i] = Zizuze::KEEP;
    std::array<bool, N> claimed{};
    for (const auto& [i, k] : layout.cells) {
        if (!Zizuze::valid(i) || Zizuze::is_keep(i) || !layout_kind(k)) continue;
        kind[i] = static_cast<std::uint8_t>(k);
        if (k == Zizuze::WALL) {
            hp[i] = static_cast<float>(wall_hp());
        } else if (k == Zizuze::TOWER) {
            hp[i] = static_cast<float>(tower_hp());
            // One draw per tower in layout order, then two per pit below; changing the number or
            // order of draws shifts the later numbers taken from rng.
            towers.push_back({i, center(i), rng.randf_range(0.5, 2.0), true});
        } else if ((k == Zizuze::GATE || k == Zizuze::POST) && !claimed[i]) {
            // The run is sought in the layout rather than in kind, which is only filled up to this
            // cell. Marking its cells as claimed keeps the other three from building the same
            // gatehouse again.
            const std::vector<int> run = Zizuze::gate_cells(layout.cells, i);
            if (run.size() != 4) {
                // A piece without a full run of four becomes plain wall, with a wall's hit points
                // and no Gate entry.
                kind[i] = Zizuze::WALL;
                hp[i] = static_cast<float>(wall_hp());
                continue;
            }
            Gate g;
            for (int j = 0; j < 4; ++j) {
                g.cells[j] = run[j];
                claimed[run[j]] = true;
            }
            g.hp = g.max = gate_hp();
            // The two middle cells share a row when the gatehouse lies along it: were COLS 10,
            // cells 34 and 35 would both give row 3, while 34 and 44 would give 3 and 4.
            g.horiz = run[1] / COLS == run[2] / COLS;
            g.pos = (center(run[1]) + center(run[2])) * 0.5;
            gates.push_back(g);
        }
    }
    for (int i : layout.pits) {
        // The kinds are settled by now, so a pit listed on a wall, moat or keep cell is dropped,
        // and it is dropped before drawing from rng.
        if (!Zizuze::valid(i) || kind[i] != Zizuze::FREE) continue;
        const double dx = rng.randf_range(-8.0, 8.0);
        const double dy = rng.randf_range(-8.0, 8.0);
        pits.push_back({i, center(i) + Vec2{dx, dy}, true});
    }
    // Oil needs a wall beneath it; a gate piece that was turned into wall above counts too.
    for (int i : layout.oil)
        if (Zizuze::valid(i) && kind[i] == Zizuze::WALL) oil.push_back({i, center(i)});
    if (fields) recompute();
}

std::uint32_t SiegeCastle::seed_for(std::string_view sid) {
    return text_hash(sid);
}

double SiegeCastle::rubble_roll(int i, std::uint32_t seed) {
    // The low 16 bits of the mix become the roll, so both 0 and 1 can occur. With seed 0, cell 0
    // rolls 0 and cell 1 rolls 31153 / 65535, about 0.475.
    const std::uint64_t mix =
        (static_cast<std::uint64_t>(i) * 2654435761ULL) ^ (static_cast<std::uint64_t>(seed) * 40503ULL);
    return static_cast<double>(mix & 65535ULL) / 65535.0;
}

void SiegeCastle::apply_damage(double dmg, std::uint32_t seed, bool fields) {
    const double d = std::isfinite(dmg) ? std::clamp(dmg, 0.0, 0.95) : 0.0;
    // Returns before recompute, so a caller that needs the fields cannot count on this call to
    // fill them when the damage is tiny.
    if (d < 0.02) return;
    // Nearly half the damage falls as rubble and the survivors carry the rest. For d 0.5 the share
    // is 0.225 and keep is 1 - 0.275 / 0.775, about 0.645: 22.5% of the walls fall, the others
    // lose 35.5%, and together that is half the strength.
    const double share = 0.45 * d;
    const double keep = 1.0 - (d - share) / std::max(1.0 - share, 0.05);
    for (int i = 0; i < N; ++i) {
        if (kind[i] != Zizuze::WALL && kind[i] != Zizuze::TOWER) continue;
        const double roll = rubble_roll(i, seed);
        // Towers fall less readily: at d 0.5 their limit is 0.18, so a roll of 0.2 breaks a wall
        // but only weakens a tower.
        const double limit = kind[i] == Zizuze::TOWER ? 0.8 * share : share;
        if (roll < limit)
            rubble(i);
        else
            hp[i] = static_cast<float>(keep * hp[i]);
    }
    for (Gate& g : gates) {
        if (d >= 0.6) {
            g.broken = true;
            g.hp = 0.0;
        } else {
            // Taken from max, while walls and towers scale what they have left; a second call
            // would wear those down further but not the gates.
            g.hp = keep * g.max;
        }
    }
    if (fields) recompute();
}

double SiegeCastle::damage_now() const {
    double total = 0.0, left = 0.0;
    for (int i = 0; i < N; ++i) {
        switch (kind[i]) {
        case Zizuze::WALL:
            total += wall_hp();
            left += hp[i];
            break;
        case Zizuze::RUBBLE:
            // Rubble no longer tells what stood there, so it weighs as one lost wall, for a fallen
            // tower too.
            total += wall_hp();
            break;
        case Zizuze::TOWER:
            total += tower_hp();
            left += hp[i];
            break;
        default:
            break;
        }
    }
    for (const Gate& g : gates) {
        // A gatehouse weighs double: at wl 1 its 420 points count as 840 against 260 for a wall
        // cell. Being open costs it nothing here.
        total += 2.0 * g.max;
        if (!g.broken) left += 2.0 * g.hp;
    }
    // A castle with no pieces to lose has lost nothing, and the division below needs a positive
    // total.
    if (total <= 0.0) return 0.0;
    return std::clamp(1.0 - left / total, 0.0, 0.95);
}

// The index into gates of the gatehouse holding cell i, posts included, or -1.
int SiegeCastle::gate_of(int i) const {
    for (std::size_t g = 0; g < gates.size(); ++g)
        if (std::find(gates[g].cells.begin(), gates[g].cells.end(), i) != gates[g].cells.end())
            return static_cast<int>(g);
    return -1;
}

bool SiegeCastle::gate_passable(int i) const {
    const int g = gate_of(i);
    return g >= 0 && (gates[g].broken || gates[g].open);
}

bool SiegeCastle::solid(int i) const {
    if (!Zizuze::valid(i)) return false;
    switch (kind[i]) {
    case Zizuze::WALL:
    case Zizuze::TOWER:
    case Zizuze::KEEP:
    // A post blocks even when its gatehouse is open or broken; only the gate cells give way.
    case Zizuze::POST:
        return true;
    case Zizuze::GATE:
        return !gate_passable(i);
    default:
        return false;
    }
}

bool SiegeCastle::line_clear(Vec2 a, Vec2 b) const {
    // Samples lie strictly between a and b: 90 units give 5 steps, sampled every 15 units. Under
    // 18 units there are no samples and the line counts as clear.
    const int steps = static_cast<int>(a.distance_to(b) / 18.0);
    const int cb = cell_of(b);
    for (int k = 1; k <= steps; ++k) {
        const Vec2 p = a + (b - a) * (static_cast<double>(k) / (steps + 1));
        if (!inside(p)) continue;
        const int c = cell_of(p);
        // The cell of b is excused so that a target standing on a wall can be reached; the cell of
        // a is not.
        if (c != cb && solid(c)) return false;
    }
    return true;
}

// The neighbour with the lowest distance below that of cell i, or -1 at a door or a cell the field
// never reached. On a tie the first in row order wins.
int SiegeCastle::downhill(int i, const std::array<float, N>& f) const {
    if (!Zizuze::valid(i) || f[i] >= INF) return -1;
    const int c = i % COLS, r = i / COLS;
    const auto walled = [&](int j) { return kind[j] == Zizuze::WALL || kind[j] == Zizuze::GATE; };
    float best = f[i];
    int out = -1;
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            if (dr == 0 && dc == 0) continue;
            const int nc = c + dc, nr = r + dr;
            if (nc < 0 || nc >= COLS || nr < 0 || nr >= ROWS) continue;
            const int n = Zizuze::idx(nc, nr);
            if (dr != 0 && dc != 0) {
                // Much the same corner rule as in field(), asked of distances instead of costs:
                // without it a walker could be sent diagonally through a wall's corner.
                if (walled(i) || walled(n)) continue;
                const int a = Zizuze::idx(nc, r), b = Zizuze::idx(c, nr);
                if (f[a] >= INF || f[b] >= INF || kind[a] == Zizuze::WALL || kind[b] == Zizuze::WALL)
                    continue;
            }
            if (f[n] < best) {
                best = f[n];
                out = n;
            }
        }
    }
    return out;
}

// Follows the foot field from wall cell w to the first cell that is not wall, so a wall two cells
// thick takes two steps. After six steps still on walls it gives up with -1.
int SiegeCastle::over_wall(int w) const {
    int cur = w;
    for (int step = 0; step < 6; ++step) {
        cur = downhill(cur, d_inf);
        if (cur < 0) return -1;
        if (kind[cur] != Zizuze::WALL) return cur;
    }
    return -1;
}

// Leaves the fields stale; apply_damage and hit recompute once their changes are done. A fallen
// tower stays in the list with alive false, while oil on the cell is erased.
void SiegeCastle::rubble(int i) {
    const bool was_tower = kind[i] == Zizuze::TOWER;
    kind[i] = Zizuze::RUBBLE;
    hp[i] = 0.0F;
    std::erase_if(oil, [i](const Oil& o) { return o.i == i; });
    if (was_tower)
        for (Tower& t : towers)
            if (t.i == i) t.alive = false;
}

std::string_view SiegeCastle::hit(int i, double dmg) {
    if (!Zizuze::valid(i)) return "";
    // Copied because rubble() overwrites the kind that the returned name depends on.
    const int k = kind[i];
    if (k == Zizuze::GATE || k == Zizuze::POST) {
        const int g = gate_of(i);
        if (g < 0 || gates[g].broken) return "";
        // The four cells share one pool of hit points, so blows on a post wear down the gate as
        // well.
        gates[g].hp -= dmg;
        if (gates[g].hp > 0.0) return "";
        gates[g].hp = 0.0;
        gates[g].broken = true;
        // Costs depend on kinds and gate flags, not on hit points, so only a destroying blow has
        // to rebuild the fields.
        recompute();
        return "gate";
    }
    if (k != Zizuze::WALL && k != Zizuze::TOWER) return "";
    hp[i] = static_cast<float>(hp[i] - dmg);
    if (hp[i] > 0.0F) return "";
    rubble(i);
    recompute();
    return k == Zizuze::TOWER ? "tower" : "wall";
}

void SiegeCastle::open_gates() {
    for (Gate& g : gates)
        g.open = true;
    recompute();
}

// The price of entering cell i: mode 0 fills d_inf, 1 d_gnd and 2 d_ram. A wall at 9 against 1 for
// free ground means foot soldiers climb only if going round adds more than 8 free cells. Rams take
// a closed gate at 6 long before a wall at 60.
float SiegeCastle::enter_cost(int i, int mode) const {
    switch (kind[i]) {
    case Zizuze::FREE:
        return 1.0F;
    case Zizuze::RUBBLE:
        return 1.6F;
    case Zizuze::MOAT:
        return 2.4F;
    case Zizuze::WALL:
        return mode == 0 ? 9.0F : mode == 1 ? INF : 60.0F;
    case Zizuze::GATE:
        if (gate_passable(i)) return 1.0F;
        return mode == 2 ? 6.0F : INF;
    default:
        return INF;
    }
}

namespace {

// A min-priority queue of (distance, cell) pairs kept in two parallel arrays, reused between calls.
class CellHeap {
public:
    void clear() {
        key_.clear();
        cell_.clear();
    }
    bool empty() const { return key_.empty(); }
    void push(float k, int c) {
        key_.push_back(k);
        cell_.push_back(c);
        std::size_t i = key_.size() - 1;
        // Larger parents slide down into the gap and the new pair is written once, at its final
        // place.
        while (i > 0) {
            const std::size_t p = (i - 1) / 2;
            if (key_[p] <= k) break;
            key_[i] = key_[p];
            cell_[i] = cell_[p];
            i = p;
        }
        key_[i] = k;
        cell_[i] = c;
    }
    std::pair<float, int> pop() {
        // The heap must not be empty here. The last pair is then moved to the root and sinks below
        // its smaller children.
        const std::pair<float, int> top{key_[0], cell_[0]};
        const float k = key_.back();
        const int c = cell_.back();
        key_.pop_back();
        cell_.pop_back();
        const std::size_t n = key_.size();
        if (n == 0) return top;
        std::size_t i = 0;
        for (;;) {
            std::size_t m = 2 * i + 1;
            if (m >= n) break;
            if (m + 1 < n && key_[m + 1] < key_[m]) ++m;
            if (key_[m] >= k) break;
            key_[i] = key_[m];
            cell_[i] = cell_[m];
            i = m;
        }
        key_[i] = k;
        cell_[i] = c;
        return top;
    }

private:
    std::vector<float> key_;
    std::vector<int> cell_;
};

} // namespace

// Dijkstra's search outward from the doors, though d holds the cost of walking inward. Each step
// therefore pays for u, the cell a walker at v enters next. In mode 0 a straight line of door,
// free, wall, free gets 0, 1, 2, 11.
void SiegeCastle::field(std::array<float, N>& d, int mode) const {
    std::array<float, N> cost{};
    std::array<bool, N> walled{};
    for (int i = 0; i < N; ++i) {
        cost[i] = enter_cost(i, mode);
        walled[i] = kind[i] == Zizuze::WALL || kind[i] == Zizuze::GATE;
    }
    d.fill(INF);
    thread_local CellHeap open;
    open.clear();
    for (int door : Zizuze::DOOR) {
        d[door] = 0.0F;
        open.push(0.0F, door);
    }
    const auto is_door = [](int i) { return i == Zizuze::DOOR[0] || i == Zizuze::DOOR[1]; };
    while (!open.empty()) {
        const auto [du, u] = open.pop();
        // A cell is pushed again whenever a shorter way is found; this skips its outdated entries.
        if (du > d[u]) continue;
        // A door costs 1 whatever its kind, or a door on an impassable cell would end the search
        // at once.
        const float step = is_door(u) ? 1.0F : cost[u];
        if (step >= INF) continue;
        const float diag_step = static_cast<float>(step * DIAG);
        const int c = u % COLS, r = u / COLS;
        for (int dr = -1; dr <= 1; ++dr) {
            const int nr = r + dr;
            if (nr < 0 || nr >= ROWS) continue;
            for (int dc = -1; dc <= 1; ++dc) {
                if (dr == 0 && dc == 0) continue;
                const int nc = c + dc;
                if (nc < 0 || nc >= COLS) continue;
                const int v = Zizuze::idx(nc, nr);
                if (cost[v] >= INF) continue;
                const bool diag = dr != 0 && dc != 0;
                if (diag) {
                    if (walled[u] || walled[v]) continue;
                    const int a = Zizuze::idx(nc, r), b = Zizuze::idx(c, nr);
                    // Both cells beside a diagonal must be passable and not wall. Walls are named
                    // separately because their cost is finite in modes 0 and 2.
                    if (cost[a] >= INF || cost[b] >= INF || kind[a] == Zizuze::WALL ||
                        kind[b] == Zizuze::WALL)
                        continue;
                }
                const float nd = du + (diag ? diag_step : step);
                if (nd < d[v]) {
                    d[v] = nd;
                    open.push(nd, v);
                }
            }
        }
    }
}

void SiegeCastle::recompute() {
    field(d_inf, 0);
    field(d_gnd, 1);
    field(d_ram, 2);
    // Everything starts as interior and a flood from the open cells of the last row clears what it
    // reaches. Solid cells keep 1, and breaking or opening a gate can clear the yard behind it.
    interior.fill(1);
    std::vector<int> stack;
    for (int c = 0; c < COLS; ++c) {
        const int i = Zizuze::idx(c, ROWS - 1);
        if (!solid(i)) {
            interior[i] = 0;
            stack.push_back(i);
        }
    }
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int c = i % COLS, r = i / COLS;
        // Four directions only, or the flood would leak between two walls that touch at a corner.
        const int nb[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
        for (const auto& n : nb) {
            if (n[0] < 0 || n[0] >= COLS || n[1] < 0 || n[1] >= ROWS) continue;
            const int j = Zizuze::idx(n[0], n[1]);
            if (interior[j] == 1 && !solid(j)) {
                interior[j] = 0;
                stack.push_back(j);
            }
        }
    }
    ++version;
}

} // namespace zz
