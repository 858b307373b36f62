// The fight over a castle: threat points, men on the walls, ladders, walls and gates that fall,
// the engines, the towers and the killing pits.
#include <algorithm>
#include <cmath>

#include "battle/battle.h"

namespace zz {

namespace {

// Left, right, up, down of cell i, -1 where the grid ends.
std::array<int, 4> sides_of(int i) {
    // The column and row tests stop a step from wrapping round: the last cell of one row has no
    // right neighbour, although i + 1 is a valid index in the next row.
    const int c = i % SiegeCastle::COLS, r = i / SiegeCastle::COLS;
    return {c > 0 ? i - 1 : -1, c < SiegeCastle::COLS - 1 ? i + 1 : -1, r > 0 ? i - SiegeCastle::COLS : -1,
            r < SiegeCastle::ROWS - 1 ? i + SiegeCastle::COLS : -1};
}

} // namespace

// Adds the points the men on the walls should run to and notes how far the attackers have come. It
// needs a castle, appends to threats without clearing it, and only ever raises _inside and
// _last_stand.
void Battle::_collect_threats() {
    const Vec2 door = keep_door();
    for (const Soldier& s : soldiers) {
        if (s.side != 0 || s.cls == "siege") continue;
        // A climber threatens the wall cell he is climbing, not the ground at its foot where his
        // position still is.
        if (s.state == ST_CLIMBING) {
            threats.push_back(SiegeCastle::center(s.climb_cell));
            continue;
        }
        if (!s.standing()) continue;
        const int c = SiegeCastle::cell_of(s.pos);
        if (castle->interior[c]) {
            _inside = true;
            if (s.pos.distance_to(door) < 230.0) _last_stand = true;
        }
        // One point per man is enough: the first wall cell found in the order left, right, up,
        // down. Infantry with no wall beside them add none.
        if (s.cls == "inf") {
            for (int n : sides_of(c)) {
                if (n >= 0 && castle->kind[n] == Zizuze::WALL) {
                    threats.push_back(SiegeCastle::center(n));
                    break;
                }
            }
        }
    }
}

// One step of a defender on the wall. Close fighting comes first, then running to a threat, and
// shooting last. A man posted on a tower or gate has a non-empty perch, so he skips the first part
// and holds his place.
void Battle::_wall_man_step(int si, double dt) {
    Soldier& s = soldiers[si];
    s.moving = false;
    if (s.perch.empty() && (s.rng <= 0.0 || s.melee_too)) {
        const int foe = _wall_foe(si);
        if (foe >= 0) {
            s.target = foe;
            _face(s, soldiers[foe].pos, 4.0);
            _try_melee(si, foe);
            return;
        }
        // Men without a ranged weapon stop here whether or not they found something to do.
        // Shooters with melee_too go on to the target they already have.
        if (s.rng <= 0.0) {
            const Vec2 p = _threat_near(si);
            // An infinite point means no threat is near. Only then, and only with attackers
            // inside, does he leave the wall.
            if (p.is_finite())
                _wall_run(si, p, dt);
            else if (_inside)
                _come_down(si);
            return;
        }
    }
    if (s.target < 0) return;
    const Soldier& t = soldiers[s.target];
    const double dist = s.pos.distance_to(t.pos);
    if (s.rng > 0.0) {
        // Height lengthens the shot: a range of 200 reaches 290 from a tower, 260 from a gate and
        // 240 from the wall.
        const double mult = s.perch == "tower" ? 1.45 : s.perch == "gate" ? 1.3 : 1.2;
        if (dist <= s.rng * mult) {
            _face(s, t.pos, 4.0);
            _try_shoot(si, s.target, dt);
        }
    } else if (dist <= s.reach) {
        _try_melee(si, s.target);
    }
}

// Finds the nearest enemy below or on a ladder closer than 54, or -1. It refills scratch_, so a
// caller must not be looping over that list.
int Battle::_wall_foe(int si) {
    const Soldier& s = soldiers[si];
    _neighbours(s.pos, 1, scratch_);
    int best = -1;
    double bd = 54.0;
    for (int o : scratch_) {
        const Soldier& f = soldiers[o];
        if (f.side == s.side || f.on_wall || !f.in_fight()) continue;
        double d = s.pos.distance_to(f.pos);
        // A climber is measured to his body or his wall cell, whichever is nearer, and favoured by
        // 14. One at 60 counts as 46 and is taken before a man on the ground at 50.
        if (f.state == ST_CLIMBING)
            d = std::min(d, s.pos.distance_to(SiegeCastle::center(f.climb_cell))) - 14.0;
        if (d < bd) {
            bd = d;
            best = o;
        }
    }
    return best;
}

// Finds the defender who can hold off climber si, or -1. Distance is taken from the wall cell
// being climbed, since the climber's own position is still at the foot. Men on towers do not
// count.
int Battle::_wall_guard(int si) {
    const Soldier& s = soldiers[si];
    const Vec2 at = SiegeCastle::center(s.climb_cell);
    _neighbours(at, 1, scratch_);
    int best = -1;
    double bd = 44.0;
    for (int o : scratch_) {
        const Soldier& f = soldiers[o];
        if (f.side == s.side || !f.standing() || !f.on_wall || f.perch == "tower") continue;
        const double d = f.pos.distance_to(at);
        // A man at exactly 44 still qualifies as the first found; after that only a strictly
        // nearer one replaces him.
        if (d <= bd && (best < 0 || d < bd)) {
            bd = d;
            best = o;
        }
    }
    return best;
}

// Gives the nearest threat closer than 420, or an infinite point that callers test with is_finite.
Vec2 Battle::_threat_near(int si) const {
    const Soldier& s = soldiers[si];
    Vec2 best = Vec2::inf();
    double bd = 420.0;
    for (const Vec2& p : threats) {
        const double d = s.pos.distance_to(p);
        if (d < bd) {
            bd = d;
            best = p;
        }
    }
    return best;
}

// Moves a man one step along the wall towards p, cell by cell through the four straight
// neighbours. wcell must be a real cell index, as it is the start of the search. He stops once
// within 26 of p.
void Battle::_wall_run(int si, Vec2 p, double dt) {
    Soldier& s = soldiers[si];
    if (s.pos.distance_to(p) <= 26.0) return;
    const int cur = s.wcell;
    int choice = cur;
    for (int n : sides_of(cur)) {
        if (n < 0 || castle->kind[n] != Zizuze::WALL) continue;
        // The new cell must be nearer by more than 1, so two cells about equally far from p do not
        // make him run back and forth.
        if (SiegeCastle::center(n).distance_to(p) < SiegeCastle::center(choice).distance_to(p) - 1.0)
            choice = n;
    }
    // With no better neighbour he leans towards p, but at most 13 from the centre of his own cell,
    // which keeps him on the wall.
    const Vec2 goal =
        choice == cur ? SiegeCastle::center(cur).move_toward(p, 13.0) : SiegeCastle::center(choice);
    if (s.pos.distance_to(goal) <= 5.0) {
        s.wcell = choice;
        return;
    }
    const Vec2 dir = (goal - s.pos).normalized();
    _neighbours(s.pos, 0, scratch_);
    for (int o : scratch_) {
        if (o == si) continue;
        const Soldier& f = soldiers[o];
        // Only men standing still block the way. A moving one is let be, so a file of men can set
        // off together instead of each waiting for the next.
        if (f.side != s.side || !f.standing() || !f.on_wall || f.moving) continue;
        const Vec2 off = f.pos - s.pos;
        const double along = off.x * dir.x + off.y * dir.y;
        // Holds him back when a comrade is ahead by 0 to 13 along his path and less than 14 away.
        // Men behind him have a negative value and do not count.
        if (along >= 0.0 && along <= 13.0 && off.length() < 14.0) return;
    }
    const double speed = s.spd * 0.9;
    s.pos = s.pos.move_toward(goal, speed * dt);
    // The cell changes hands before he reaches its centre. It must follow his position, because
    // _wall_hit uses wcell to decide who falls.
    if (s.pos.distance_to(SiegeCastle::center(choice)) < 12.0) s.wcell = choice;
    s.moving = true;
    if (std::fabs(dir.x) > 0.2) s.facing = dir.x > 0 ? 1.0 : -1.0;
    s.walk = std::fmod(s.walk + dt * speed / 40.0, 1.0);
}

// Takes a man off the wall to a free cell beside him. Cells inside the castle score 2 and others
// 1, and the strict comparison keeps the first of equals, so straight steps win over diagonal
// ones. If all are solid or off the grid he stays up.
void Battle::_come_down(int si) {
    Soldier& s = soldiers[si];
    const int w = s.wcell;
    const int c = w % SiegeCastle::COLS, r = w / SiegeCastle::COLS;
    const int order[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    int best = -1, best_score = 0;
    for (const auto& o : order) {
        const int nc = c + o[0], nr = r + o[1];
        if (nc < 0 || nc >= SiegeCastle::COLS || nr < 0 || nr >= SiegeCastle::ROWS) continue;
        const int n = Zizuze::idx(nc, nr);
        if (castle->solid(n)) continue;
        const int score = castle->interior[n] ? 2 : 1;
        if (score > best_score) {
            best_score = score;
            best = n;
        }
    }
    if (best < 0) return;
    s.on_wall = false;
    s.perch = "";
    s.wcell = -1;
    const double dx = rng.randf_range(-8.0, 8.0);
    const double dy = rng.randf_range(-8.0, 8.0);
    s.pos = SiegeCastle::center(best) + Vec2{dx, dy};
    // His post moves with him; otherwise home would still be the place on the wall he has left.
    s.home = s.pos;
}

bool Battle::_ladder_on(int w, int si) const {
    // Uses its own list, so the contents of scratch_ survive the call.
    std::vector<int> near;
    _neighbours(SiegeCastle::center(w), 1, near);
    for (int o : near)
        if (o != si && soldiers[o].state == ST_CLIMBING && soldiers[o].climb_cell == w) return true;
    return false;
}

// Leads soldier si from cell c to a ladder on wall cell w. The result is the direction to walk; a
// zero vector means stand still, either waiting or because the climb has begun.
Vec2 Battle::_start_climb(int si, int c, int w) {
    Soldier& s = soldiers[si];
    if (_ladder_on(w, si)) {
        for (int n : sides_of(c)) {
            if (n < 0 || castle->solid(n) || castle->d_inf[n] >= SiegeCastle::INF) continue;
            for (int n2 : sides_of(n)) {
                if (n2 < 0 || n2 == w || castle->kind[n2] != Zizuze::WALL) continue;
                // Looks one cell along for a wall with no ladder on it. The limit of 12 keeps him
                // from a wall much farther on the distance map: from a cell at 30, a wall at 41
                // will do and one at 42 will not.
                if (castle->d_inf[n2] < castle->d_inf[n] + 12.0F && !_ladder_on(n2, si))
                    return (SiegeCastle::center(n) - s.pos).normalized();
            }
        }
        return {};
    }
    const Vec2 wc = SiegeCastle::center(w);
    if (s.pos.distance_to(wc) > 46.0) return (wc - s.pos).normalized();
    // Without a landing cell beyond the wall no climb starts, so climb_to is valid for everyone in
    // the climbing state.
    const int land = castle->over_wall(w);
    if (land < 0) return {};
    s.state = ST_CLIMBING;
    s.climb_t = 0.0;
    // Higher walls take longer: 3.6 at level 0 or 1, 7.4 at level 2 and 9.6 at level 3.
    s.climb_max = walls_lvl >= 2 ? 3.0 + 2.2 * walls_lvl : 3.6;
    s.climb_cell = w;
    const double dx = rng.randf_range(-9.0, 9.0);
    const double dy = rng.randf_range(-9.0, 9.0);
    s.climb_to = SiegeCastle::center(land) + Vec2{dx, dy};
    s.moving = false;
    return {};
}

// Advances a climb. The man's position stays at the foot until the end, when he is put down at
// climb_to in one move.
void Battle::_climb_step(int si, double dt) {
    Soldier& s = soldiers[si];
    s.moving = false;
    // From 80% of the climb on, a defender near the top stops the clock and they fight; at wall
    // level 2 that is from 5.92 of 7.4. He goes on from the same point once no guard is left.
    if (s.climb_t >= 0.8 * s.climb_max) {
        const int g = _wall_guard(si);
        if (g >= 0) {
            s.target = g;
            _try_melee(si, g);
            return;
        }
    }
    s.climb_t += dt;
    if (s.climb_t >= s.climb_max) {
        s.state = ST_LANDED;
        s.pos = s.climb_to;
    }
}

void Battle::_wall_hit(int cell, double dmg) {
    // Asked before hit() changes the castle, so that the dust can be placed on the gate that this
    // blow broke.
    const int gate = castle->gate_of(cell);
    const std::string_view what = castle->hit(cell, dmg);
    // An empty answer means nothing fell, and the blow has no further effect here.
    if (what.empty()) return;
    _sfx("breach", 0.0, 0.0);
    if (what == "gate") {
        _say("THE GATE IS BROKEN!", 2.0);
        shake = 14.0;
        const Vec2 at = gate >= 0 ? castle->gates[gate].pos : SiegeCastle::center(cell);
        for (int i = 0; i < 18; ++i) {
            BattleEffect e;
            e.k = "dust";
            const double ox = rng.randf_range(-60.0, 60.0);
            const double oy = rng.randf_range(-30.0, 30.0);
            e.p = at + Vec2{ox, oy};
            e.d = 2.0;
            e.r = rng.randf_range(16.0, 34.0);
            e.c = {0.55, 0.48, 0.38, 0.6};
            effects.push_back(e);
        }
        // A broken gate ends here: the men on it are not thrown down, unlike those on a tower or
        // wall.
        return;
    }
    const bool tower = what == "tower";
    _say(tower ? "A TOWER FALLS!" : "THE WALL IS BREACHED!", 1.8);
    shake = 16.0;
    const int n = static_cast<int>(soldiers.size());
    for (int i = 0; i < n; ++i) {
        Soldier& s = soldiers[i];
        if (s.on_wall && s.wcell == cell) {
            // He is taken off the wall before the damage, so whoever survives is already an
            // ordinary man on the ground.
            s.on_wall = false;
            s.perch = "";
            s.wcell = -1;
            if (s.standing()) {
                s.home = s.pos;
                // A falling tower deals 9999, a breached wall 60% of full health: 60 for a man
                // with 100.
                _damage(i, tower ? 9999.0 : 0.6 * s.maxhp, 1.0, -1);
            }
        } else if (s.state == ST_CLIMBING && s.climb_cell == cell) {
            // With the wall gone there is nothing left to climb, so he goes on from where he
            // stands and not from climb_to.
            s.state = ST_LANDED;
        }
    }
}

// One step of a siege engine. A defending engine shoots without moving, a ram follows its own
// distance map to what blocks it, and the others choose something to break, roll into range and
// throw.
void Battle::_update_engine(int si, double dt) {
    Soldier& s = soldiers[si];
    s.moving = false;
    if (s.side == 1) {
        s.target = _find_target(si);
        if (s.target >= 0 && s.pos.distance_to(soldiers[s.target].pos) < s.rng && s.cd_t <= 0.0)
            _fire_boulder(si, soldiers[s.target].pos);
        return;
    }
    const auto step_to = [&](Vec2 to, double stride) {
        const Vec2 dir = (to - s.pos).normalized();
        s.pos += dir * s.spd * dt;
        s.walk = std::fmod(s.walk + stride * dt, 1.0);
        s.facing = dir.x >= 0.0 ? 1.0 : -1.0;
        s.moving = true;
    };
    if (s.u() == "ram") {
        if (!castle) return;
        const int n = castle->downhill(SiegeCastle::cell_of(s.pos), castle->d_ram);
        if (n < 0) return;
        const int k = castle->kind[n];
        // A gate that can be passed does not block, so the ram rolls on through it.
        const bool blocked = k == Zizuze::WALL || (k == Zizuze::GATE && !castle->gate_passable(n));
        const Vec2 cn = SiegeCastle::center(n);
        // It keeps rolling until 64 from the centre of a blocked cell and strikes from there.
        if (!blocked || s.pos.distance_to(cn) > 64.0) {
            s.target = -1;
            step_to(cn, 0.6);
            return;
        }
        s.siege_tgt = n;
        // A negative atk means no swing is under way; both the pause and the last swing must be
        // over.
        if (s.cd_t > 0.0 || s.atk >= 0.0) return;
        s.cd_t = s.cd;
        s.atk = 0.0;
        // The blow lands below in this same step, so the swing is marked as already dealt.
        s.dealt = true;
        // The larger value is kept, so a ram's knock does not cut short the stronger shake of a
        // falling wall.
        shake = std::max(shake, 4.0);
        _sfx("ram", 0.2, 0.0);
        for (int i = 0; i < 3; ++i) {
            BattleEffect e;
            e.k = "debris";
            const double ox = rng.randf_range(-30.0, 30.0);
            const double oy = rng.randf_range(-10.0, 10.0);
            e.p = cn + Vec2{ox, oy};
            const double vx = rng.randf_range(-60.0, 60.0);
            const double vy = -rng.randf_range(60.0, 140.0);
            e.v = {vx, vy};
            e.d = 0.9;
            e.r = 4.0;
            e.c = {0x6b / 255.0, 0x4a / 255.0, 0x2a / 255.0, 1.0};
            effects.push_back(e);
        }
        _wall_hit(n, s.wall_dmg * rng.randf_range(0.85, 1.15));
        return;
    }
    Vec2 aim;
    bool have_aim = false;
    if (castle) {
        const auto usable = [&](int i) {
            if (i < 0 || !Zizuze::wall_like(castle->kind[i])) return false;
            const int k = castle->kind[i];
            return !((k == Zizuze::GATE || k == Zizuze::POST) && castle->gate_passable(i));
        };
        // A target is kept for as long as it still stands in the way, so the engine does not
        // switch with every step.
        if (!usable(s.siege_tgt)) {
            s.siege_tgt = -1;
            const Vec2 door = SiegeCastle::center(Zizuze::DOOR[0]);
            double best = 0.0;
            for (int i = 0; i < SiegeCastle::N; ++i) {
                const int k = castle->kind[i];
                if (k != Zizuze::WALL && k != Zizuze::TOWER) continue;
                const Vec2 c = SiegeCastle::center(i);
                // The lowest score wins: near the engine, near the keep's door, with 120 off for a
                // tower. At 200 from the door, a wall 400 away scores 470 and a tower 500 away
                // 450, so the tower is chosen.
                const double score =
                    s.pos.distance_to(c) + 0.35 * c.distance_to(door) - (k == Zizuze::TOWER ? 120.0 : 0.0);
                // The first candidate is taken whatever its score, because best starts at 0.0
                // without standing for a real cell.
                if (s.siege_tgt < 0 || score < best) {
                    best = score;
                    s.siege_tgt = i;
                }
            }
        }
        if (s.siege_tgt >= 0) {
            aim = SiegeCastle::center(s.siege_tgt);
            have_aim = true;
        }
    }
    // Without a castle, or with no wall or tower left to aim at, it throws at soldiers instead.
    if (!have_aim) {
        s.target = _find_target(si);
        if (s.target < 0) return;
        aim = soldiers[s.target].pos;
    }
    // Stops a little inside its range: with a range of 500 it halts at 460.
    if (s.pos.distance_to(aim) > 0.92 * s.rng) {
        step_to(aim, 0.5);
        return;
    }
    if (s.cd_t <= 0.0 && s.atk < 0.0) _fire_boulder(si, aim);
}

void Battle::_fire_boulder(int si, Vec2 p) {
    Soldier& s = soldiers[si];
    s.cd_t = s.cd * rng.randf_range(0.9, 1.1);
    s.atk = 0.0;
    s.dealt = true;
    const double dist = s.pos.distance_to(p);
    // The scatter grows with distance: at 500 it is up to 40 to either side and half that up or
    // down.
    const double spread = 20.0 + 0.04 * dist;
    const double ox = rng.randf_range(-spread, spread);
    const double oy = rng.randf_range(-spread / 2.0, spread / 2.0);
    Missile m;
    m.k = "boulder";
    m.g0 = s.pos;
    m.h0 = s.u() == "trebuchet" ? 150.0 : 60.0;
    m.p0 = m.g0 - Vec2{0.0, m.h0};
    m.p1 = p + Vec2{ox, oy};
    // The stone strikes at 60% of the wall's height only if the scattered point still lies on a
    // wall-like cell; a miss comes down to the ground.
    m.h1 = (castle && s.siege_tgt >= 0 && SiegeCastle::inside(m.p1) &&
            Zizuze::wall_like(castle->kind[SiegeCastle::cell_of(m.p1)]))
               ? 0.6 * wall_h()
               : 0.0;
    m.t = -0.25;
    // A throw of 760 takes 2.0; anything under 380 takes 1.0 and the longest 2.6.
    m.dur = std::clamp(dist / 380.0, 1.0, 2.6);
    m.h = 260.0 + 0.2 * dist;
    m.dmg = s.dmg;
    m.side = s.side;
    m.splash = s.splash;
    m.pierce = 0.5;
    m.wall = s.wall_dmg;
    projectiles.push_back(m);
    _sfx("catapult", 0.2, 0.0);
}

// Lets each standing tower shoot at the nearest attacker within 470. It needs a castle.
void Battle::_update_towers(double dt) {
    for (SiegeCastle::Tower& tw : castle->towers) {
        if (!tw.alive) continue;
        tw.cd -= dt;
        if (tw.cd > 0.0) continue;
        int best = -1;
        double bd = 470.0;
        const int n = static_cast<int>(soldiers.size());
        for (int i = 0; i < n; ++i) {
            const Soldier& a = soldiers[i];
            if (a.side != 0 || !a.in_fight()) continue;
            const double d = a.pos.distance_to(tw.pos);
            if (d <= bd && (best < 0 || d < bd)) {
                bd = d;
                best = i;
            }
        }
        // Without a target the pause is not renewed, so the tower shoots in the first step that an
        // attacker comes into range.
        if (best < 0) continue;
        tw.cd = 1.4 * rng.randf_range(0.8, 1.2);
        const Soldier& a = soldiers[best];
        Missile m;
        m.k = "arrow";
        m.g0 = tw.pos;
        m.h0 = wall_h() + 60.0;
        m.p0 = m.g0 - Vec2{0.0, m.h0};
        const double ox = rng.randf_range(-10.0, 10.0);
        const double oy = rng.randf_range(-6.0, 6.0);
        m.p1 = a.pos + Vec2{ox, oy};
        // Measured from the raised starting point, not the tower's foot: 260 takes 0.5.
        m.dur = std::clamp(m.p0.distance_to(a.pos) / 520.0, 0.3, 1.1);
        m.h = 60.0;
        m.dmg = 8.0;
        m.side = 1;
        m.pierce = 0.2;
        projectiles.push_back(m);
    }
}

// Springs at most one pit under soldier si and returns true only if he is dead afterwards, so the
// caller can stop handling him.
bool Battle::_check_pits(int si) {
    if (!castle) return false;
    Soldier& s = soldiers[si];
    for (SiegeCastle::Pit& p : castle->pits) {
        if (!p.live || s.pos.distance_to(p.pos) >= 16.0) continue;
        // Spent before the damage is dealt; each pit works once.
        p.live = false;
        BattleEffect e;
        e.k = "dust";
        e.p = p.pos;
        e.d = 1.0;
        e.r = 16.0;
        e.c = {0.5, 0.42, 0.3, 0.6};
        effects.push_back(e);
        // Engines lose 30% of full health whatever the pit level. Others take a fixed amount: at
        // level 2 it is 110, or 143 for cavalry.
        if (s.cls == "siege")
            _damage(si, 0.3 * s.maxhp, 1.0, -1);
        else
            _damage(si, (60.0 + 25.0 * pits_lvl) * (s.is_cav() ? 1.3 : 1.0), 0.8, -1);
        if (!_pit_said) {
            _pit_said = true;
            _say("THE GROUND GIVES WAY - KILLING PITS!", 1.8);
        }
        return soldiers[si].state == ST_DEAD;
    }
    return false;
}

} // namespace zz
