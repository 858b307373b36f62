// Blows, shots, the one damage rule every hurt passes through, deaths, and missiles in flight.
#include <algorithm>
#include <cmath>
#include <string>

#include "battle/battle.h"

namespace zz {

// The swing clock atk runs from 0 to 1 in 0.6 seconds and rests at -1, so a negative value means
// that no swing is under way. _try_melee starts it, and the blow lands here at the half-way mark,
// 0.3 seconds later.
void Battle::_advance_swing(Soldier& s, int si, double dt) {
    if (s.atk >= 0.0) {
        s.atk += dt / 0.6;
        // The flag dealt keeps one swing from landing on each later step. _try_shoot runs the same
        // clock with dealt cleared, so shot is what keeps a loosed arrow from also landing a melee
        // blow.
        if (s.atk >= 0.5 && !s.dealt && !s.shot) {
            s.dealt = true;
            _land_blow(si);
        }
        if (s.atk >= 1.0) {
            s.atk = -1.0;
            s.shot = false;
        }
    }
    s.cd_t -= dt;
    // A crossbow's reload of 1 drains over 0.7 of its cooldown: with cd 3 that is 2.1 seconds. The
    // floor of 0.5 keeps the divisor above zero for a very short cd.
    s.reload = std::max(0.0, s.reload - dt / std::max(0.5, 0.7 * s.cd));
}

void Battle::_try_melee(int si, int ti) {
    Soldier& s = soldiers[si];
    if (s.cd_t > 0.0 || s.atk >= 0.0) return;
    s.cd_t = s.cd * rng.randf_range(0.85, 1.15);
    s.atk = 0.0;
    s.dealt = false;
    s.shot = false;
    s.target = ti;
}

// The target is read at the moment of impact, not when the swing began, so it may have died, moved
// off or been replaced by a retarget meanwhile. That is why its state and distance are tested
// again. The distance is lenient: a reach of 20 still connects at 42.
void Battle::_land_blow(int si) {
    const Soldier& s = soldiers[si];
    if (s.target < 0) return;
    Soldier& t = soldiers[s.target];
    if (!(t.standing() || t.state == ST_CLIMBING)) return;
    if (s.pos.distance_to(t.pos) > 1.6 * s.reach + 10.0) return;
    double mult = 1.0;
    double pierce = s.pierce;
    if (t.is_cav()) {
        mult *= s.vscav;
        // A weapon with a bonus against cavalry also ignores at least 70% of its armour; a higher
        // pierce of its own is kept.
        if (s.vscav > 1.0) pierce = std::max(pierce, 0.7);
    }
    // The bonus depends on measured pace, not on the charge flag: speed_now is set by _move and
    // fades in _update_soldier, so the rider must have been moving fast just before the impact.
    if (s.is_cav() && s.speed_now > 0.7 * s.spd) mult *= s.charge_mult;
    if (rally_t[s.side] > 0.0) mult *= 1.25;
    if (t.state == ST_CLIMBING) {
        mult *= 1.8;
        // A man on the wall has a 30% chance to set the climber's climb_t back to zero. The
        // factors multiply, so such a blow does 1.8 * 1.5 = 2.7 times the damage.
        if (s.on_wall && rng.chance(0.3)) {
            t.climb_t = 0.0;
            mult *= 1.5;
        }
    }
    const double amount = s.dmg * mult * rng.randf_range(0.8, 1.2);
    const int ti = s.target;
    _damage(ti, amount, pierce, si);
    if (rng.chance(0.6)) {
        BattleEffect e;
        e.k = "spark";
        const double up = 20.0 + rng.randf_range(0.0, 10.0);
        e.p = t.pos + Vec2{-4.0 * t.facing, -up};
        e.d = 0.25;
        e.r = 8.0;
        e.c = {1.0, 0.95, 0.7, 1.0};
        effects.push_back(e);
    }
    _sfx("clash", 0.09, -4.0);
}

// The index by names the attacker, or is -1 for missiles, and then from tells _wound where the hit
// came from. Figures neither standing nor climbing are ignored, so nobody dies or is counted twice
// when several hits arrive together.
void Battle::_damage(int ti, double amount, double pierce, int by, Vec2 from) {
    Soldier& t = soldiers[ti];
    if (!(t.standing() || t.state == ST_CLIMBING)) return;
    const double armour = t.armor * (1.0 - pierce);
    // Armour takes off 0.7 of its unpierced value, but a quarter of the blow always gets through
    // this step. With amount 20, armour 10 and pierce 0.5 the result is 20 - 3.5 = 16.5; with
    // armour 40 and no pierce it would be -8, so 5 is used.
    double d = std::max(0.25 * amount, amount - 0.7 * armour);
    if (replay) {
        // The first hit of a replay starts its clock. This must come before _fate_scale, which
        // measures the planned course from _fate_t0.
        if (_fate_t0 < 0.0) _fate_t0 = time;
        d *= _fate_scale(t.side);
    }
    const Soldier* a = by >= 0 ? &soldiers[by] : nullptr;
    if (t.on_wall) {
        const bool tower = t.perch == "tower";
        if (walls_lvl <= 1)
            d *= tower ? 0.7 : 0.9;
        else
            d *= tower ? 0.45 : 0.6;
        // This stacks with the cover above: a climber striking a man on a plain stretch of a level
        // 2 wall keeps 0.6 * 0.7 = 0.42 of his damage.
        if (a && a->state == ST_CLIMBING) d *= 0.7;
    } else if (siege && t.side == 0 && in_moat(t.pos)) {
        d *= 1.2;
    }
    if (a && a->on_wall && a->rng > 0.0) {
        const bool tower = a->perch == "tower";
        if (walls_lvl <= 1)
            d *= tower ? 1.3 : 1.1;
        else
            d *= tower ? 1.6 : 1.3;
    }
    if (a && a->rng > 0.0 && t.u() == "ram") d *= 0.25;
    // The test is made before hp is touched, so a forbidden death never reaches the tallies below.
    // With maxhp 100, a figure at 50 drops to 30, while one already at 10 stays at 10 and is not
    // healed up to 30.
    if (replay && t.hp - d <= 0.0 && !_fate_may_fall(t)) {
        // Not yet: the figure is left badly hurt instead.
        t.hp = std::max(1.0, std::min(t.hp, 0.3 * t.maxhp));
        t.hit = 1.0;
        if (!_dry_hit && rng.chance(0.2)) view_->_wound(*this, t, a ? a->pos : from, d, false);
        return;
    }
    t.hp -= d;
    t.hit = 1.0;
    const bool killed = t.hp <= 0.0;
    if (!_dry_hit) view_->_wound(*this, t, a ? a->pos : from, d, killed);
    if (!killed) return;
    if (replay) {
        // Both tallies must rise together: the count by kind closes a quota in _fate_open, and the
        // count by side drives _fate_p and the end of the replay.
        ++_fate_dead[t.side][std::string(t.u())];
        ++_fate_F[t.side];
    }
    // The key joins killer and victim kinds with '>'. A death without an attacker index is filed
    // under "shot", as in "shot>levy".
    std::string key(a ? a->u() : std::string_view("shot"));
    key += '>';
    key += t.u();
    ++kills[key];
    t.state = ST_DEAD;
    t.dead = 0.0;
    t.atk = -1.0;
    t.moving = false;
    if (t.on_wall) t.pos.y -= 2.0;
    _sfx("die", 0.15, -1.0);
}

void Battle::_try_shoot(int si, int ti, double dt) {
    Soldier& s = soldiers[si];
    const Soldier& t = soldiers[ti];
    // While the cooldown runs, the bow slackens until the last 0.6 seconds and then is drawn to at
    // most about 0.72, so the shot follows soon after it ends. A figure with dealt set and a full
    // draw skips the wait.
    if (s.cd_t > 0.0 && !(s.dealt && s.draw >= 0.95)) {
        if (s.cd_t <= 0.6)
            s.draw = std::min(1.0, s.draw + 1.2 * dt);
        else
            s.draw = std::max(0.0, s.draw - 3.0 * dt);
        return;
    }
    s.draw = std::min(1.0, s.draw + 3.0 * dt);
    if (s.draw < 0.95) return;
    // Here dealt marks a volley shot worth 1.3 times the damage. It has to be read before it is
    // cleared, and clearing it makes the bonus serve for one shot.
    const bool volley = s.dealt;
    s.dealt = false;
    s.draw = 0.0;
    s.cd_t = s.cd * rng.randf_range(0.85, 1.2);
    const bool xbow = _is_xbow(s);
    if (xbow) s.reload = 1.0;

    Vec2 lead = t.pos;
    // The aim leads a moving target by 0.4 seconds of its full speed, sideways only and whatever
    // the flight time.
    if (t.moving) lead.x += t.facing * t.spd * 0.4;
    const double dist = s.pos.distance_to(t.pos);
    // At distance 300 the spread is 8 + 18 = 26 to either side, or 20.8 from a wall; the vertical
    // error is 0.6 of that.
    double spread = 8.0 + 0.06 * dist;
    if (s.on_wall) spread *= 0.8;
    const double ox = rng.randf_range(-spread, spread);
    const double oy = rng.randf_range(-0.6 * spread, 0.6 * spread);
    Missile m;
    m.k = "arrow";
    m.h = std::clamp(0.32 * dist, 30.0, 200.0);
    m.dur = std::clamp(dist / 520.0, 0.25, 1.3);
    // The bolt's factors apply after the clamps, so it may fly lower and faster than their
    // minimum. At distance 300 an arrow has h 96 and dur 0.58, a bolt 33.6 and 0.40.
    if (xbow) {
        m.k = "bolt";
        m.h *= 0.35;
        m.dur *= 0.7;
    } else if (s.u() == "kern") {
        m.k = "javelin";
    }
    s.atk = 0.0;
    s.shot = true;
    m.g0 = s.pos + Vec2{10.0 * s.facing, 0.0};
    m.h0 = 24.0;
    if (s.on_wall) m.h0 += wall_h() + ((s.perch == "tower" || s.perch == "gate") ? 46.0 : 0.0);
    // The y axis points down, so the launch point is the ground point g0 less the height h0.
    m.p0 = m.g0 - Vec2{0.0, m.h0};
    m.p1 = lead + Vec2{ox, oy};
    m.h1 = t.on_wall ? wall_h() : 0.0;
    m.t = 0.0;
    // Damage is fixed at release, so a rally that ends in mid-flight still counts. Volley and
    // rally together give 1.3 * 1.25 = 1.625.
    m.dmg = s.dmg * (volley ? 1.3 : 1.0) * (rally_t[s.side] > 0.0 ? 1.25 : 1.0);
    m.side = s.side;
    m.pierce = s.pierce;
    projectiles.push_back(m);
    _sfx("arrow", 0.08, -4.0);
}

void Battle::_update_projectiles(double dt) {
    // Walking backwards lets a landed missile be erased without skipping another, because only
    // entries already handled shift. The missile is copied first, since the erase would invalidate
    // a reference to it.
    for (std::size_t k = projectiles.size(); k-- > 0;) {
        projectiles[k].t += dt / projectiles[k].dur;
        if (projectiles[k].t < 1.0) continue;
        const Missile m = projectiles[k];
        projectiles.erase(projectiles.begin() + static_cast<std::ptrdiff_t>(k));
        if (m.k == "boulder") {
            shake = std::max(shake, 9.0);
            _sfx("boom", 0.1, 0.0);
            for (int i = 0; i < 10; ++i) {
                BattleEffect e;
                e.k = "dust";
                const double ox = rng.randf_range(-30.0, 30.0);
                const double oy = rng.randf_range(-14.0, 14.0);
                e.p = m.p1 + Vec2{ox, oy};
                e.d = 1.4;
                e.r = rng.randf_range(12.0, 26.0);
                e.c = {0.55, 0.5, 0.42, 0.55};
                effects.push_back(e);
            }
            for (int i = 0; i < 6; ++i) {
                BattleEffect e;
                e.k = "debris";
                e.p = m.p1;
                const double vx = rng.randf_range(-160.0, 160.0);
                const double vy = -rng.randf_range(80.0, 220.0);
                e.v = {vx, vy};
                e.d = 0.9;
                e.r = 4.0;
                e.c = {0x8d / 255.0, 0x8a / 255.0, 0x84 / 255.0, 1.0};
                effects.push_back(e);
            }
            if (siege && m.wall > 0.0) {
                // The impact point and four points 20 away are tried in turn, so a near miss still
                // counts. The break lets one boulder damage one cell at most.
                const Vec2 pts[5] = {m.p1, m.p1 + Vec2{20, 0}, m.p1 + Vec2{-20, 0}, m.p1 + Vec2{0, 20},
                                     m.p1 + Vec2{0, -20}};
                for (const Vec2& p : pts) {
                    if (!SiegeCastle::inside(p)) continue;
                    const int c = SiegeCastle::cell_of(p);
                    if (Zizuze::wall_like(castle->kind[c])) {
                        _wall_hit(c, m.wall);
                        break;
                    }
                }
            }
            _neighbours(m.p1, 1, scratch_);
            // The shared scratch_ is copied because _damage is called inside the loop, and any
            // reuse of the buffer during that call would upset the iteration.
            const std::vector<int> near = scratch_;
            for (int o : near) {
                const Soldier& f = soldiers[o];
                if (!f.in_fight() || f.pos.distance_to(m.p1) >= m.splash) continue;
                // A boulder hurts its own side too, at half damage, and the damage does not fall
                // off with distance inside the splash.
                _damage(o, f.side == m.side ? 0.5 * m.dmg : m.dmg, 0.5, -1, m.p1);
            }
        } else if (m.k == "fire") {
            _neighbours(m.p1, 1, scratch_);
            const std::vector<int> near = scratch_;
            for (int o : near) {
                const Soldier& f = soldiers[o];
                if (f.side == m.side || !f.in_fight() || f.pos.distance_to(m.p1) >= m.splash) continue;
                _damage(o, m.dmg, 0.3, -1, m.p1);
            }
            BattleEffect e;
            e.k = "flame";
            e.p = m.p1;
            e.d = 1.6;
            e.r = 10.0;
            e.c = {1.0, 0.6, 0.2, 1.0};
            effects.push_back(e);
            _sfx("fire", 0.25, -2.0);
        } else {
            _neighbours(m.p1, 1, scratch_);
            int best = -1;
            // The victim is chosen on landing: the nearest enemy closer than 13 to the impact
            // point, whoever was aimed at. A target that moved away is missed, and a neighbour may
            // be hit instead.
            double bd = 13.0;
            for (int o : scratch_) {
                const Soldier& f = soldiers[o];
                if (f.side == m.side || !f.in_fight()) continue;
                const double d = f.pos.distance_to(m.p1);
                if (d < bd) {
                    bd = d;
                    best = o;
                }
            }
            if (best >= 0) {
                // _hit_kind is set just around the call, so that a later blow or boulder is not
                // taken for this kind of missile.
                _hit_kind = m.k;
                _damage(best, m.dmg, m.pierce, -1, m.p0);
                _hit_kind = {};
                _sfx("hit", 0.07, -4.0);
            } else {
                BattleEffect e;
                e.k = "stuck";
                e.p = m.p1;
                e.d = 6.0;
                e.r = 0.0;
                e.c = {0.85, 0.8, 0.65, 1.0};
                e.a = std::atan2(m.p1.y - m.p0.y, m.p1.x - m.p0.x);
                effects.push_back(e);
            }
        }
    }
}

} // namespace zz
