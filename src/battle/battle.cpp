/*
 * Turns a BattleSetup into two armies standing on the field, ready for the first step. setup
 * copies the input and clamps its levels, builds the castle, then creates squads and their
 * figures. Besieged defenders get their positions while they are created; everyone else is created
 * first and laid out in blocks afterwards. Squads and figures refer to each other by index into
 * two growing vectors. The deployment draws from the battle's one generator, so the order of loops
 * and draws is part of the result.
 */
#include "battle/battle.h"

#include <algorithm>
#include <cmath>

#include "core/hash.h"

namespace zz {

namespace {

// Rounds to the nearest whole number, halves away from zero.
int round_half(double x) {
    return static_cast<int>(std::round(x));
}

bool nearly_same(const Colour& a, const Colour& b) {
    return std::fabs(a.r - b.r) < 0.08 && std::fabs(a.g - b.g) < 0.08 && std::fabs(a.b - b.b) < 0.08;
}

Colour lighten_half(const Colour& c) {
    return {c.r + (1.0 - c.r) * 0.5, c.g + (1.0 - c.g) * 0.5, c.b + (1.0 - c.b) * 0.5, c.a};
}

// The counts of kinds the rules know; anything else cannot take the field.
Units known_units(const Units& in) {
    // Filtering comes before any counting, because an unknown kind would otherwise swell the
    // totals from which the figure ratio is taken.
    Units out;
    for (const auto& [u, n] : in)
        if (Defs::unit(u) && n > 0) out.add(u, n);
    return out;
}

} // namespace

std::string_view order_name(SquadOrder o) {
    switch (o) {
    case SquadOrder::Auto:
        return "auto";
    case SquadOrder::Hold:
        return "hold";
    case SquadOrder::Charge:
        return "charge";
    case SquadOrder::Move:
        return "move";
    case SquadOrder::Attack:
        return "attack";
    case SquadOrder::Back:
        return "back";
    }
    return "auto";
}

Battle::Battle() : Battle(nullptr) {}

// Without a view the calls go to the battle's own null_view_, so view_ is never null. A view
// passed in is not owned and has to outlive its use here.
Battle::Battle(BattleView* view) : view_(view ? view : &null_view_) {
    grid_.assign(static_cast<std::size_t>(GRID_COLS * GRID_ROWS), {});
}

// Men per figure, a whole number of at least 1: 1000 men under a cap of 170 give 5.88, rounded up
// to 6. A cap of 0 or less counts as 1.
double Battle::ratio_for(int larger_side_men, int cap) {
    return std::max(1.0, std::ceil(static_cast<double>(larger_side_men) / std::max(1, cap)));
}

// Engines ignore the ratio and get one figure per man up to 6. For other units at ratio 6, 100 men
// give 17 figures, and 2 men still give 1.
int Battle::figures_for(int men, double ratio, bool engine) {
    if (men <= 0) return 0;
    if (engine) return std::min(men, 6);
    return std::max(1, round_half(men / ratio));
}

void Battle::setup(const BattleSetup& in, std::uint64_t seed) {
    b = in;
    rng.seed(seed);
    player_side = b.att == b.me ? 0 : 1;
    view_side = player_side;
    // Side 2 matches neither army, so ability_offered refuses every key during a replay.
    if (b.replay) {
        replay = true;
        view_side = b.replay->side == "att" ? 0 : 1;
        player_side = 2;
        fate = b.replay->att_won ? 0 : 1;
    }
    walls_lvl = std::clamp(b.walls, 0, 5);
    militia_n = std::max(0, b.militia);
    pits_lvl = walls_lvl > 0 ? std::clamp(b.pits, 0, 3) : 0;
    oil_lvl = walls_lvl > 0 ? std::clamp(b.oil, 0, 3) : 0;
    keep_lvl = std::clamp(b.keep, 0, 5);
    // Walls without a castle plan are fought as an open field. Only when this flag is set does
    // _build_castle read b.castle and create the castle.
    siege = walls_lvl > 0 && b.castle.has_value();
    sea = b.sea;
    for (int s = 0; s < 2; ++s) {
        c1[s] = b.c1[s];
        c2[s] = nearly_same(b.c1[s], b.c2[s]) ? lighten_half(b.c1[s]) : b.c2[s];
        const std::string& f = s == 0 ? b.att : b.def;
        names[s] = f == b.me ? "You" : b.names[s];
    }
    // The castle has to stand before _deploy, which reads its cells to post the defenders.
    // _after_deploy and _fit_camera come once all figures have positions.
    _build_castle();
    view_->_build_view(*this);
    _deploy();
    if (replay) _fate_setup();
    view_->_after_deploy(*this);
    view_->_fit_camera(*this);
    view_->play_music("music_battle");
    view_->play_sound("horn", 0.0, 0.06);
    _say(view_side == 0 ? "To battle!" : siege ? "Defend the walls!" : "Hold the line!", 2.5);
    cooldowns = {{"rally", 0.0}, {"volley", 0.0}, {"oil", 6.0}, {"sally", 0.0}, {"fire", 0.0}};
}

void Battle::_build_castle() {
    if (!siege) return;
    wall_y = WALL_Y;
    castle = std::make_unique<SiegeCastle>();
    castle->setup(*b.castle, walls_lvl, rng);
    // Non-finite damage counts as none, and 0.02 or less leaves the castle whole. The damage seed
    // comes from the region, not from the battle's seed.
    const double d = std::isfinite(b.dmg) ? b.dmg : 0.0;
    if (d > 0.02) castle->apply_damage(d, SiegeCastle::seed_for(b.region));
}

void Battle::_deploy() {
    const Units att = known_units(b.aunits);
    Units dfd = known_units(b.dunits);
    if (militia_n > 0) dfd.add("levy", militia_n);
    // Both sides share one ratio, taken from the larger army. The militia were added as levies
    // beforehand, so they count towards it.
    fig_ratio = ratio_for(std::max(att.total(), dfd.total()), b.fig_cap > 0 ? b.fig_cap : MAX_FIGS);
    std::array<double, 2> bonus{};
    for (int s = 0; s < 2; ++s)
        bonus[s] = std::isfinite(b.smithy[s]) ? std::clamp(b.smithy[s], 0.0, 1.0) : 0.0;
    if (b.def_free) bonus[1] = 0.0;
    // Attackers go first, so in a siege the defenders' squads follow theirs in the vector;
    // _deploy_castle relies on that.
    for (int side = 0; side < 2; ++side) {
        const Units& units = side == 0 ? att : dfd;
        if (side == 1 && siege) {
            _deploy_castle(units, bonus[1]);
            continue;
        }
        for (std::string_view u : Defs::UNIT_ORDER) {
            const int n = units.get(u);
            if (n <= 0) continue;
            const Defs::UnitDef& def = *Defs::unit(u);
            const bool engine = def.cls == "siege";
            const int figs = figures_for(n, fig_ratio, engine);
            init_counts[side][std::string(u)] = {n, figs};
            init_figs[side] += figs;
            Squad sq;
            sq.id = static_cast<int>(squads.size());
            sq.side = side;
            sq.def = &def;
            sq.init = figs;
            sq.men = n;
            // The squad must be in the vector before its figures are made, since _make_soldier
            // appends to its members.
            squads.push_back(sq);
            for (int i = 0; i < figs; ++i) {
                const int si = _make_soldier(def, side, sq.id, bonus[side]);
                if (i == 0 && !engine) soldiers[si].banner = true;
            }
        }
    }
    _place();
}

// Builds one figure, adds it to its squad and returns its index. Squads store that index; the id
// is one higher. Callers hold the index because a later push_back can move the figures and leave
// references dangling. Positions are left to _block or _post_soldier.
int Battle::_make_soldier(const Defs::UnitDef& u, int side, int squad, double bonus) {
    Soldier s;
    s.id = static_cast<int>(soldiers.size()) + 1;
    s.side = side;
    s.def = &u;
    s.squad = squad;
    s.cls = u.cls;
    const auto& tiers = b.tiers[side];
    const auto it = tiers.find(std::string(u.id));
    s.tier = std::clamp(it == tiers.end() ? 1 : it->second, 1, Defs::MAX_TIER);
    // With bonus 0.5 and tier 2, hit points and damage are multiplied by 1.5 * 1.06 = 1.59. Armour
    // instead gains 0.4 per tier above the first, and then the bonus.
    const double m = tier_mult(s.tier);
    s.maxhp = s.hp = u.hp * (1.0 + bonus) * m;
    s.dmg = u.atk * (1.0 + bonus) * m;
    s.armor = (u.arm + 0.4 * (s.tier - 1)) * (1.0 + bonus);
    s.rng = u.rng;
    s.spd = u.spd * rng.randf_range(0.92, 1.08);
    s.cd = u.cd;
    s.cd_t = rng.randf_range(0.0, u.cd);
    s.reach = 26.0 * u.reach() * (u.cls == "cav" ? 1.6 : 1.0);
    s.vscav = u.vscav();
    s.charge_mult = u.charge();
    s.pierce = u.pierce();
    s.splash = u.splash();
    s.wall_dmg = u.wall();
    s.melee_too = u.melee();
    s.seed = static_cast<int>(rng.next_u32() % 9973U);
    s.facing = side == 0 ? 1.0 : -1.0;
    s.retarget = rng.randf_range(0.0, 0.5);
    soldiers.push_back(s);
    const int si = static_cast<int>(soldiers.size()) - 1;
    squads[squad].members.push_back(si);
    return si;
}

// Trims the postings to the men available, gives the remaining men muster cells, makes figures
// kind by kind and finally settles the squads. Each kind has one squad per station, so men on a
// wall and in a tower form two.
void Battle::_deploy_castle(const Units& units, double bonus) {
    // The postings, cut to the men there are and to cells of the grid.
    std::vector<Posting> posts;
    std::map<std::string, int> posted;
    for (const Posting& p : b.groups) {
        if (p.n <= 0 || !Zizuze::valid(p.i) || !Defs::unit(p.u)) continue;
        // With 50 men of a kind and postings of 30 and 40, the second is cut to 20 and any later
        // one is dropped.
        const int room = units.get(p.u) - posted[p.u];
        const int n = std::min(p.n, room);
        if (n <= 0) continue;
        posted[p.u] += n;
        posts.push_back({p.u, n, p.i});
    }
    // The men no posting covers muster below the keep, at most 9 figures to a cell: a posting
    // stands for the men of 9 figures, so that their number follows the figure ratio.
    const int per_post = static_cast<int>(std::clamp(9.0 * fig_ratio, 9.0, 1e9));
    int m = 0;
    for (const auto& [u, n] : units) {
        int left = n - posted[u];
        while (left > 0) {
            const int k = std::min(per_post, left);
            posts.push_back({u, k, Zizuze::idx(26 + m % 8, 9 + (m / 8) % 3)});
            left -= k;
            ++m;
        }
    }
    std::array<int, SiegeCastle::N> per_cell{};
    std::map<std::string, int> first_castle_squad;
    const std::size_t sq0 = squads.size();
    for (std::string_view u : Defs::UNIT_ORDER) {
        const int count = units.get(u);
        if (count <= 0) continue;
        const Defs::UnitDef& def = *Defs::unit(u);
        const bool engine = def.cls == "siege";
        int total = 0, made = 0, last_cell = -1, last_squad = -1;
        for (const Posting& p : posts) {
            if (p.u != u) continue;
            const int kd = castle->kind[p.i];
            const std::string station = kd == Zizuze::TOWER  ? "tower"
                                        : kd == Zizuze::GATE ? "gate"
                                        : kd == Zizuze::WALL ? "wall"
                                                             : "ground";
            total += p.n;
            // The running total is rounded, not each posting, so that small postings don't yield
            // too many figures. At ratio 6, three postings of 4 men bring want to 1, 1 and 2,
            // adding 1, 0 and 1 figures.
            const int want = engine ? std::min(total, 6) : round_half(total / fig_ratio);
            int sqi = -1;
            // Starting at sq0 skips the attackers' squads. An index is kept because push_back may
            // move the squads.
            for (std::size_t q = sq0; q < squads.size(); ++q)
                if (squads[q].def == &def && squads[q].station == station) sqi = static_cast<int>(q);
            if (sqi < 0) {
                Squad sq;
                sq.id = static_cast<int>(squads.size());
                sq.side = 1;
                sq.def = &def;
                sq.station = station;
                squads.push_back(sq);
                sqi = sq.id;
            }
            squads[sqi].men += p.n;
            for (; made < want; ++made)
                _post_soldier(def, sqi, p.i, !engine, bonus, per_cell);
            last_cell = p.i;
            last_squad = sqi;
        }
        // A kind too small to round up to a figure, such as 2 men at ratio 6, still gets one.
        if (made == 0 && last_squad >= 0) {
            _post_soldier(def, last_squad, last_cell, !engine, bonus, per_cell);
            made = 1;
        }
        init_counts[1][std::string(u)] = {count, made};
        init_figs[1] += made;
    }
    for (std::size_t q = sq0; q < squads.size(); ++q) {
        Squad& sq = squads[q];
        sq.init = static_cast<int>(sq.members.size());
        if (sq.members.empty()) continue;
        Vec2 sum;
        for (int si : sq.members)
            sum += soldiers[si].pos;
        sq.goal = sum / static_cast<double>(sq.members.size());
    }
    // Rounding can leave a squad with men but no figures. Its men move to the first squad of the
    // kind that has figures, which keeps the kind's total. The emptied squad stays in the vector,
    // because ids are indices and removing it would shift those behind it.
    for (std::size_t q = sq0; q < squads.size(); ++q) {
        Squad& sq = squads[q];
        if (!sq.members.empty()) continue;
        sq.init = 1;
        for (std::size_t o = sq0; o < squads.size(); ++o) {
            if (squads[o].def == sq.def && !squads[o].members.empty()) {
                squads[o].men += sq.men;
                sq.men = 0;
                break;
            }
        }
    }
}

void Battle::_post_soldier(const Defs::UnitDef& u, int squad, int cell, bool banner_ok, double bonus,
                           std::array<int, SiegeCastle::N>& per_cell) {
    // Has to be read before _make_soldier, which adds the new figure to the members.
    const bool first = squads[squad].members.empty();
    const int si = _make_soldier(u, 1, squad, bonus);
    Soldier& s = soldiers[si];
    const int k = per_cell[cell]++;
    const int kd = castle->kind[cell];
    const int c = cell % SiegeCastle::COLS;
    const auto wall_at = [&](int cc) {
        return cc >= 0 && cc < SiegeCastle::COLS && Zizuze::wall_like(castle->kind[cell - c + cc]);
    };
    // True when the cell to the left or right is wall-like; wall_at's bounds check stops the
    // lookup from running into another row.
    const bool along = wall_at(c - 1) || wall_at(c + 1);
    const Point off = Zizuze::spot(k, kd, along);
    Vec2 pos = SiegeCastle::center(cell) + Vec2{off[0], off[1]};
    if (!Zizuze::wall_like(kd)) {
        const double dx = rng.randf_range(-2.0, 2.0);
        const double dy = rng.randf_range(-2.0, 2.0);
        pos += Vec2{dx, dy};
    }
    s.pos = pos;
    s.home = pos;
    s.last = pos;
    if (Zizuze::wall_like(kd)) {
        s.on_wall = true;
        s.wcell = cell;
        s.perch = kd == Zizuze::TOWER ? "tower" : kd == Zizuze::GATE ? "gate" : "";
    }
    if (first && banner_ok && squads[squad].station == "ground") s.banner = true;
}

// Centres n points on c with spacing g: 3 points around 726 at 210 are 516, 726 and 936.
std::vector<double> Battle::_spread(int n, double c, double g) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        out.push_back(c + (i - (n - 1) / 2.0) * g);
    return out;
}

void Battle::_block(Squad& sq, Vec2 centre, int cols, Vec2 gap, bool horizontal) {
    const int n = static_cast<int>(sq.members.size());
    const int c = std::max(1, cols);
    const int ranks = (n + c - 1) / c;
    for (int i = 0; i < n; ++i) {
        const double col = i % c - (c - 1) / 2.0;
        const double rank = i / c - (ranks - 1) / 2.0;
        Vec2 off = horizontal ? Vec2{col * gap.x, rank * gap.y} : Vec2{rank * gap.x, col * gap.y};
        const double jx = rng.randf_range(-4.0, 4.0);
        const double jy = rng.randf_range(-4.0, 4.0);
        Soldier& s = soldiers[sq.members[i]];
        s.pos = centre + off + Vec2{jx, jy};
        s.last = s.pos;
        s.home = s.pos;
    }
    sq.goal = centre;
}

void Battle::_place() {
    for (int side = 0; side < 2; ++side) {
        if (side == 1 && siege) continue;
        std::array<std::vector<int>, 4> groups;
        for (const Squad& sq : squads) {
            if (sq.side != side) continue;
            const std::string_view cls = sq.def->cls;
            // Both placement methods depend on these numbers: 1 is rng, 2 cav, 3 siege, and 0
            // takes every other class.
            const int g = cls == "rng" ? 1 : cls == "cav" ? 2 : cls == "siege" ? 3 : 0;
            groups[g].push_back(sq.id);
        }
        if (siege)
            _place_siege(side, groups);
        else
            _place_field(side, groups);
    }
}

// d points towards the enemy, so one set of offsets serves both sides. Group 0 stands furthest
// forward, at x 660 for attackers on land and 1740 for defenders; engines stand behind x0.
void Battle::_place_field(int side, const std::array<std::vector<int>, 4>& groups) {
    const double d = side == 0 ? 1.0 : -1.0;
    const double x0 = side == 0 ? (sea ? 330.0 : 420.0) : W - 420.0;
    const double cy = 0.55 * H;
    const auto figs = [&](int q) { return static_cast<double>(squads[q].members.size()); };
    {
        const auto& g = groups[0];
        const auto ys = _spread(static_cast<int>(g.size()), cy, 210.0);
        for (std::size_t i = 0; i < g.size(); ++i)
            _block(squads[g[i]], {x0 + 240.0 * d, ys[i]},
                   std::clamp(static_cast<int>(std::sqrt(figs(g[i])) * 0.8), 2, 7), {22, 26}, false);
    }
    {
        const auto& g = groups[1];
        const auto ys = _spread(static_cast<int>(g.size()), cy, 210.0);
        for (std::size_t i = 0; i < g.size(); ++i)
            _block(squads[g[i]], {x0 + 90.0 * d, ys[i]},
                   std::clamp(static_cast<int>(std::sqrt(figs(g[i])) * 0.8), 2, 6), {22, 26}, false);
    }
    {
        const auto& g = groups[2];
        for (std::size_t i = 0; i < g.size(); ++i)
            _block(squads[g[i]], {x0 + 180.0 * d, i % 2 == 0 ? cy - 400.0 : cy + 400.0},
                   std::clamp(static_cast<int>(std::sqrt(figs(g[i]))), 2, 5), {46, 34}, false);
    }
    {
        const auto& g = groups[3];
        const double k = static_cast<double>(g.size());
        for (std::size_t i = 0; i < g.size(); ++i)
            _block(squads[g[i]], {x0 - 70.0 * d, cy + (static_cast<double>(i) - k / 2.0) * 120.0}, 1,
                   {90, 110}, false);
    }
}

// Reached only for the attackers, since _place skips besieged defenders. A larger y is further
// from the wall, so group 0 leads at y0 - 90 and engines stand last at y0 + 70.
void Battle::_place_siege(int side, const std::array<std::vector<int>, 4>& groups) {
    const double gx = W / 2.0;
    const double y0 = sea ? 1080.0 : 1150.0;
    const auto figs = [&](int q) { return static_cast<double>(squads[q].members.size()); };
    {
        const auto& g = groups[0];
        const auto xs = _spread(static_cast<int>(g.size()), gx, 300.0);
        for (std::size_t i = 0; i < g.size(); ++i)
            _block(squads[g[i]], {xs[i], y0 - 90.0},
                   std::clamp(static_cast<int>(std::sqrt(figs(g[i])) * 1.3), 3, 10), {24, 22}, true);
    }
    {
        const auto& g = groups[1];
        const auto xs = _spread(static_cast<int>(g.size()), gx, 320.0);
        for (std::size_t i = 0; i < g.size(); ++i)
            _block(squads[g[i]], {xs[i], y0},
                   std::clamp(static_cast<int>(std::sqrt(figs(g[i])) * 1.4), 3, 10), {24, 22}, true);
    }
    {
        const auto& g = groups[2];
        for (std::size_t i = 0; i < g.size(); ++i)
            _block(squads[g[i]], {i % 2 == 0 ? 380.0 : W - 380.0, y0 - 40.0}, 3, {48, 30}, true);
    }
    {
        const auto& g = groups[3];
        const double k = static_cast<double>(g.size());
        const auto xs = _spread(static_cast<int>(g.size()), gx, 360.0);
        for (std::size_t i = 0; i < g.size(); ++i) {
            const double x =
                squads[g[i]].u() == "ram" ? gx + (static_cast<double>(i) - k / 2.0) * 60.0 : xs[i];
            _block(squads[g[i]], {x, y0 + 70.0}, 3, {150, 90}, true);
        }
    }
}

bool Battle::in_moat(Vec2 p) const {
    // The inside test comes first so that cell_of is asked only about points on the grid.
    if (!castle || !SiegeCastle::inside(p)) return false;
    return castle->kind[SiegeCastle::cell_of(p)] == Zizuze::MOAT;
}

// At sea the water is the strip beyond y 1170 in a siege, and the strip below x 230 in the open
// field.
bool Battle::_in_water(Vec2 p) const {
    if (!sea) return false;
    return siege ? p.y > H - 150.0 : p.x < 230.0;
}

Vec2 Battle::keep_door() const {
    return (SiegeCastle::center(Zizuze::DOOR[0]) + SiegeCastle::center(Zizuze::DOOR[1])) * 0.5;
}

void Battle::_say(std::string_view text, double seconds) {
    view_->_say(*this, text, seconds);
}

} // namespace zz
