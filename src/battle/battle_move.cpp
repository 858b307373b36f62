// A figure's update: routing, climbing, engines, its squad's order, choosing a target, closing
// with it, the way through a castle, moving and keeping apart.
#include <algorithm>
#include <cmath>

#include "battle/battle.h"

namespace zz {

// Inside min_dx the old facing is kept, so a figure nearly in line above or below its target does
// not flip from side to side.
void Battle::_face(Soldier& s, Vec2 at, double min_dx) {
    const double dx = at.x - s.pos.x;
    if (std::fabs(dx) > min_dx) s.facing = dx > 0 ? 1.0 : -1.0;
}

// A climber can be chosen as a target only by a man on the wall.
bool Battle::is_enemy_open(const Soldier& c, bool wall_man) const {
    return c.standing() || (wall_man && c.state == ST_CLIMBING);
}

void Battle::_update_soldier(int si, double dt) {
    Soldier& s = soldiers[si];
    s.speed_now = std::max(0.0, s.speed_now - dt * s.spd * 2.5);
    if (rout[s.side]) s.state = ST_ROUTING;
    // This runs before the early returns below, so cooldowns and a swing already begun go on while
    // a figure routs or climbs.
    _advance_swing(s, si, dt);
    s.charge = false;

    if (s.state == ST_ROUTING) {
        // In a field battle the goal lies 80 beyond the side edge, while 40 beyond is enough to be
        // gone, so the figure leaves before it reaches the goal.
        Vec2 to;
        if (siege)
            to = s.side == 0 ? Vec2{s.pos.x, H + 80.0} : Vec2{s.pos.x, -80.0};
        else
            to = s.side == 0 ? Vec2{-80.0, s.pos.y} : Vec2{W + 80.0, s.pos.y};
        _move(si, (to - s.pos).normalized(), 1.35, dt);
        if (s.pos.x < -40.0 || s.pos.x > W + 40.0 || s.pos.y < -40.0 || s.pos.y > H + 40.0) s.state = ST_GONE;
        return;
    }
    if (s.state == ST_CLIMBING) {
        _climb_step(si, dt);
        return;
    }
    if (s.is_engine()) {
        _update_engine(si, dt);
        return;
    }
    const Squad& sq = squads[s.squad];
    // A squad ordered back neither picks targets nor strikes, since this returns before both. Men
    // on the wall stay where they are.
    if (sq.order == SquadOrder::Back) {
        Vec2 rear;
        if (siege)
            rear = s.side == 0 ? Vec2{s.pos.x, H - 60.0} : s.home;
        else
            rear = s.side == 0 ? Vec2{140.0, s.pos.y} : Vec2{W - 140.0, s.pos.y};
        if (s.on_wall || s.pos.distance_to(rear) <= 30.0)
            _stop(s);
        else
            _move(si, (rear - s.pos).normalized(), 1.0, dt);
        return;
    }

    s.retarget -= dt;
    // The target is kept for a random 0.35 to 0.7 seconds, which spreads the costly searches over
    // many steps. States from ST_DEAD upward count as lost, so the test relies on the order of the
    // state values. The check for a negative target must come before the lookup.
    if (s.retarget <= 0.0 || s.target < 0 || soldiers[s.target].state >= ST_DEAD) {
        s.retarget = rng.randf_range(0.35, 0.7);
        int t = -1;
        if (sq.order == SquadOrder::Attack) t = _squad_target(si, sq);
        if (t < 0) t = _find_target(si);
        s.target = t;
    }
    if (s.on_wall) {
        _wall_man_step(si, dt);
        return;
    }
    if (s.target < 0) {
        _stop(s);
        s.draw = std::max(0.0, s.draw - 2.0 * dt);
        return;
    }
    const Soldier& t = soldiers[s.target];
    const double dist = s.pos.distance_to(t.pos);
    Vec2 goal = sq.goal;
    bool hold = sq.order == SquadOrder::Hold || sq.order == SquadOrder::Move;
    // A garrison without orders stays at home unless a foe is close and in clear line, has got
    // inside and can be seen, or is within shooting range. A foe 150 away behind a wall does not
    // draw a man out. In the field, defenders wait out the first 25 seconds while their target is
    // beyond 520.
    if (s.side == 1 && sq.order == SquadOrder::Auto) {
        if (siege) {
            goal = s.home;
            const bool clear = castle->line_clear(s.pos, t.pos);
            const bool near = dist < 180.0 && clear;
            const bool loose = castle->interior[SiegeCastle::cell_of(t.pos)] != 0 && (clear || _last_stand);
            const bool in_range = s.rng > 0.0 && dist <= s.rng;
            if (!(near || loose || in_range)) hold = true;
        } else if (dist > 520.0 && time < 25.0) {
            hold = true;
        }
    }
    if (s.side == 0 && sq.order == SquadOrder::Auto && player_side != 0 && time < 2.0) hold = true;

    // A shooter who can also fight hand to hand drops to the melee code below once his target is
    // closer than 60; others go on shooting at any distance.
    if (s.rng > 0.0 && !(s.melee_too && dist < 60.0)) {
        if (dist <= s.rng) {
            _stop(s);
            _face(s, t.pos, 4.0);
            _try_shoot(si, s.target, dt);
            // _move already keeps figures apart, so those who stand and fight must call _separate
            // themselves.
            _separate(si, dt);
        } else if (hold) {
            if (sq.order == SquadOrder::Move && s.pos.distance_to(goal) > 40.0) {
                _move(si, (goal - s.pos).normalized(), 1.0, dt);
            } else {
                _stop(s);
                s.draw = std::max(0.0, s.draw - dt);
            }
        } else {
            _move(si, _path_dir(si, t.pos), 1.0, dt);
        }
        return;
    }
    // A man on the wall cannot be struck from below, so attacking infantry take the path that
    // leads up and the rest wait.
    if (siege && t.on_wall) {
        if (s.side == 0 && s.cls == "inf")
            _move(si, _path_dir(si, t.pos), 1.0, dt);
        else
            _stop(s);
        return;
    }
    // A horse is easier to reach: a reach of 20 against cavalry with 30 becomes 26.
    const double reach = s.reach + (t.is_cav() ? 0.2 * t.reach : 0.0);
    if (dist <= reach) {
        _stop(s);
        _face(s, t.pos, 3.0);
        _try_melee(si, s.target);
        _separate(si, dt);
        return;
    }
    if (hold) {
        if (sq.order == SquadOrder::Hold && dist < 130.0) {
            _move(si, _path_dir(si, t.pos), 1.0, dt);
        } else if (s.pos.distance_to(goal) > 26.0 &&
                   (sq.order == SquadOrder::Move || (s.side == 1 && siege))) {
            _move(si, (goal - s.pos).normalized(), 1.0, dt);
        } else {
            _stop(s);
            _separate(si, dt);
        }
        return;
    }
    double mult = 1.0;
    // The charge flag is cleared at the start of each update and set again only inside this
    // window. With a Charge order the factors multiply to 1.25 * 1.1 = 1.375.
    if (s.is_cav() && dist > 1.5 * s.reach && dist < 260.0) {
        s.charge = true;
        mult = 1.25;
    }
    if (sq.order == SquadOrder::Charge) mult *= 1.1;
    _move(si, _path_dir(si, t.pos), mult, dt);
}

int Battle::_find_target(int si) {
    const Soldier& s = soldiers[si];
    // The search radius is in grid cells of 80: a range of 200 gives 3 + 1 = 4 cells, melee
    // figures use 3, and 7 is the limit.
    const int r = s.rng <= 0.0 ? 3 : static_cast<int>(std::ceil(s.rng / 80.0)) + 1;
    const bool wall_man = s.on_wall;
    _neighbours(s.pos, std::min(r, 7), scratch_);
    int foes = 0;
    for (int c : scratch_) {
        const Soldier& o = soldiers[c];
        if (o.side != s.side && is_enemy_open(o, wall_man) && (!replay || _fate_open(o))) ++foes;
    }
    // With fewer than two suitable foes nearby the whole army is searched instead. A replay counts
    // only foes whose kind may still fall, so a figure looks further for one the plan allows to
    // die.
    if (foes < 2 && (r < 12 || replay)) {
        scratch_.clear();
        const int n = static_cast<int>(soldiers.size());
        for (int i = 0; i < n; ++i) {
            const Soldier& o = soldiers[i];
            if (o.side != s.side && is_enemy_open(o, wall_man)) scratch_.push_back(i);
        }
    }
    const bool engine = s.is_engine();
    int best = -1;
    double best_score = 0.0;
    for (int c : scratch_) {
        const Soldier& o = soldiers[c];
        if (o.side == s.side || !is_enemy_open(o, wall_man)) continue;
        // Scores are squared distances and the lowest wins. The 250000 for a foe on the wall is
        // 500 squared, so melee figures prefer most foes on the ground; the 0.6 makes shooters
        // seem about 23% nearer to cavalry. In a replay a kind with its quota spent is a last
        // resort.
        double score = s.pos.distance_sq(o.pos);
        if (s.rng <= 0.0 && siege && o.on_wall) score += 250000.0;
        if (s.is_cav() && o.cls == "rng") score *= 0.6;
        if (engine) score *= 2.0;
        if (replay && !_fate_open(o)) score = score * 6.0 + 900000.0;
        if (best < 0 || score < best_score) {
            best = c;
            best_score = score;
        }
    }
    return best;
}

// The result is -1 when the squad index is out of range or nobody in that squad stands, and the
// caller then falls back to _find_target.
int Battle::_squad_target(int si, const Squad& sq) const {
    if (sq.tsq < 0 || sq.tsq >= static_cast<int>(squads.size())) return -1;
    const Soldier& s = soldiers[si];
    int best = -1;
    double bd = 0.0;
    for (int m : squads[sq.tsq].members) {
        const Soldier& o = soldiers[m];
        if (!o.standing()) continue;
        const double d = s.pos.distance_sq(o.pos);
        if (best < 0 || d < bd) {
            best = m;
            bd = d;
        }
    }
    return best;
}

Vec2 Battle::_path_dir(int si, Vec2 tp) {
    const Soldier& s = soldiers[si];
    const Vec2 straight = (tp - s.pos).normalized();
    if (!siege) return straight;
    // A foe on the wall must be reached by climbing, so a clear line to him is no reason to walk
    // straight at him. The distance of 2 checks that tp really is that target's place.
    const bool at_wall_man =
        s.target >= 0 && soldiers[s.target].on_wall && tp.distance_to(soldiers[s.target].pos) <= 2.0;
    if (!at_wall_man && castle->line_clear(s.pos, tp)) return straight;
    const int c = SiegeCastle::cell_of(s.pos);
    if (s.side == 1) {
        // Until the last stand, defenders do not go round obstacles: the zero vector makes _move
        // stop them.
        if (!_last_stand) return {};
        const int n = castle->downhill(c, castle->d_gnd);
        return n < 0 ? Vec2{} : (SiegeCastle::center(n) - s.pos).normalized();
    }
    if (s.rng > 0.0 && !s.is_cav() && !_inside) return straight;
    const bool foot = s.cls == "inf";
    // Infantry follow their own distance field, the others the ground one. When the next cell is a
    // wall, _start_climb gives the direction instead of the cell's centre.
    const int n = castle->downhill(c, foot ? castle->d_inf : castle->d_gnd);
    if (n < 0) return {};
    if (castle->kind[n] == Zizuze::WALL) return _start_climb(si, c, n);
    return (SiegeCastle::center(n) - s.pos).normalized();
}

// The direction must have unit length, since it is multiplied by the speed as it stands; a zero
// vector means stop.
void Battle::_move(int si, Vec2 dir, double mult, double dt) {
    Soldier& s = soldiers[si];
    if (dir.x == 0.0 && dir.y == 0.0) {
        _stop(s);
        return;
    }
    double speed = s.spd * mult;
    // The slowdowns multiply, so an attacker in both water and moat keeps 0.55 * 0.45, about a
    // quarter of his speed.
    if (s.side == 0 && _in_water(s.pos)) speed *= 0.55;
    if (in_moat(s.pos)) speed *= 0.45;
    if (s.side == 0 && siege && _check_pits(si)) return;
    Vec2 np = s.pos + dir * speed * dt;
    // A blocked figure slides along the obstacle: first the sideways part of the step is tried
    // alone, then the vertical part, and if both are solid it stays put. Routing figures and men
    // on the wall skip the test.
    if (siege && !s.on_wall && s.state != ST_ROUTING && castle->solid_at(np)) {
        if (!castle->solid_at({np.x, s.pos.y}))
            np = {np.x, s.pos.y};
        else if (!castle->solid_at({s.pos.x, np.y}))
            np = {s.pos.x, np.y};
        else
            np = s.pos;
    }
    np.x = std::clamp(np.x, -120.0, W + 120.0);
    np.y = std::clamp(np.y, 60.0, H + 120.0);
    // The pace comes from the ground really covered, after sliding and clamping, so a rider
    // pressed against a wall earns no charge bonus. The step dt must be above zero.
    s.speed_now = std::max(0.0001, s.pos.distance_to(np) / dt);
    s.pos = np;
    s.moving = true;
    if (std::fabs(dir.x) > 0.2) s.facing = dir.x > 0 ? 1.0 : -1.0;
    s.walk = std::fmod(s.walk + dt * speed / 40.0, 1.0);
    _separate(si, dt);
    // Scaling the chance by dt gives about six puffs a second whatever the step length.
    if (s.charge && rng.chance(6.0 * dt)) {
        BattleEffect e;
        e.k = "dust";
        e.p = s.pos - Vec2{s.facing * 14.0, 0.0};
        e.d = 0.8;
        e.r = rng.randf_range(6.0, 12.0);
        e.c = {0.62, 0.55, 0.42, 0.45};
        effects.push_back(e);
        _sfx("gallop", 1.1, -3.0);
    }
}

// Only the figure itself is pushed; its neighbours give way in their own updates. Those looked at
// share its 80-unit grid cell and its level, wall or ground.
void Battle::_separate(int si, double dt) {
    Soldier& s = soldiers[si];
    const auto& cell = grid_cell(static_cast<int>(s.pos.x / 80.0), static_cast<int>(s.pos.y / 80.0));
    Vec2 push;
    int pushes = 0;
    const bool s_cav = s.is_cav(), s_siege = s.cls == "siege";
    for (int o : cell) {
        if (o == si) continue;
        const Soldier& n = soldiers[o];
        if (!n.standing() || n.on_wall != s.on_wall) continue;
        const double spacing = (s_siege || n.cls == "siege") ? 40.0 : (s_cav || n.is_cav()) ? 26.0 : 16.0;
        const Vec2 away = s.pos - n.pos;
        const double d2 = away.length_sq();
        // Figures on the same spot are skipped, because the division by d below would have no
        // direction to give.
        if (d2 >= spacing * spacing || d2 <= 0.0001) continue;
        const double d = std::sqrt(d2);
        push += away / d * (spacing - d);
        if (++pushes >= 7) break;
    }
    if (push.x == 0.0 && push.y == 0.0) return;
    // At spacing 16 and distance 10 the push is 6, and a step of 0.05 seconds applies 40% of it,
    // 2.4. The cap of 1 keeps a long step from overshooting. A push into something solid is
    // dropped whole.
    const Vec2 np = s.pos + push * std::min(1.0, 8.0 * dt);
    if (siege && !s.on_wall && castle->solid_at(np)) return;
    s.pos = np;
}

} // namespace zz
