// The end of the fighting (routs, the keep, the time limit, the retreat, the quick finish) and the
// result: surviving figures turned back into men.
#include <algorithm>
#include <cmath>

#include "battle/battle.h"

namespace zz {

namespace {

int in_fight_count(const std::vector<Soldier>& all, int side) {
    int n = 0;
    for (const Soldier& s : all)
        if (s.side == side && s.in_fight()) ++n;
    return n;
}

} // namespace

// The flag outlasts this loop: _update_soldier reads it on each update and puts the figure back to
// ST_ROUTING, so a broken side does not return to the fight.
void Battle::_rout_side(int side) {
    rout[side] = true;
    for (Soldier& s : soldiers)
        if (s.side == side && s.in_fight()) s.state = ST_ROUTING;
}

void Battle::_check_end() {
    if (replay) {
        _fate_check_end();
        return;
    }
    for (int side = 0; side < 2; ++side) {
        const int alive = in_fight_count(soldiers, side);
        const double share = static_cast<double>(alive) / std::max(1, init_figs[side]);
        // The comparison is strict. Of 40 attackers, 10 left is exactly 0.25 and they stand, while
        // 9 left break; a garrison of 40 under siege holds until 4 are left. A rally sets the
        // threshold to zero, which no share can be below.
        double threshold = side == 0 ? 0.25 : siege ? 0.12 : 0.22;
        if (rally_t[side] > 0.0) threshold = 0.0;
        if (!rout[side] && alive > 0 && share < threshold) _rout_side(side);
    }
    if (siege) {
        _keep_tick();
        if (_keep_t > 7.0 && !rout[1]) {
            rout[1] = true;
            for (Soldier& s : soldiers)
                if (s.side == 1 && s.standing()) s.state = ST_ROUTING;
        }
    }
    // The count is taken anew because routing figures are no longer in the fight, so a rout
    // declared above can end the battle in the same call. If both sides are empty, the defender
    // wins.
    const int a = in_fight_count(soldiers, 0);
    const int d = in_fight_count(soldiers, 1);
    if (d == 0 && a > 0) {
        _end(0);
    } else if (a == 0) {
        _end(1);
    } else if (time > 360.0) {
        _rout_side(0);
        _end(1);
    }
}

// The keep falls through time, not numbers: _keep_t grows while at least three attackers are near
// the door and no defender on the ground is within 200. Otherwise it drains twice as fast, so two
// seconds of relief undo four. Men on the wall do not guard the door.
void Battle::_keep_tick() {
    const Vec2 door = keep_door();
    int att = 0, def = 0;
    for (const Soldier& s : soldiers) {
        if (!s.standing()) continue;
        const double d = s.pos.distance_to(door);
        if (s.side == 0 && d < 100.0) ++att;
        if (s.side == 1 && !s.on_wall && d < 200.0) ++def;
    }
    if (att >= 3 && def == 0)
        _keep_t += _sdt;
    else
        _keep_t = std::max(0.0, _keep_t - 2.0 * _sdt);
}

// The first call decides and later ones are ignored. In a replay the recorded winner replaces
// whatever the caller passes.
void Battle::_end(int w) {
    if (ended) return;
    if (replay) w = fate;
    ended = true;
    winner = w;
    end_t = 3.2;
    const bool won = w == view_side;
    _say(won ? "VICTORY!" : "DEFEAT!", 3.0);
    view_->play_sound(won ? "victory" : "defeat", 0.0, 0.06);
}

void Battle::_retreat_all() {
    // Only the player who commands the attack may pull it back.
    if (ended || player_side != 0) return;
    _rout_side(0);
    _end(1);
}

// Each squad's surviving share of figures is turned back into men: 5 of 8 figures in a squad of
// 100 give 62.5, rounded to 63. Attackers who fled are counted as survivors, but fleeing defenders
// only in a field battle.
Units Battle::_left_units(int side) const {
    Units out;
    const bool fled_count = side == 0 || b.field;
    for (const Squad& sq : squads) {
        if (sq.side != side) continue;
        int n = 0;
        for (int m : sq.members) {
            const Soldier& s = soldiers[m];
            if (s.in_fight() || (fled_count && (s.state == ST_ROUTING || s.state == ST_GONE))) ++n;
        }
        const int men = static_cast<int>(std::round(static_cast<double>(n) / std::max(1, sq.init) * sq.men));
        if (men > 0) out.add(sq.u(), men);
    }
    return out;
}

// Militia fight as levy, so the levy left is capped at what the army brought: with 50 of its own
// and 70 left, 50 are reported.
Units Battle::_strip_militia(Units dleft) const {
    if (militia_n > 0 && dleft.has("levy"))
        dleft.set("levy", std::min(dleft.get("levy"), b.dunits.get("levy")));
    return dleft;
}

void Battle::_emit(BattleResult res) {
    result = res;
    finished.emit(*result);
}

void Battle::_finish() {
    if (finished_done) return;
    finished_done = true;
    end_t = -1.0;
    if (replay) winner = fate;
    BattleResult res;
    res.att_won = winner == 0;
    res.aleft = _left_units(0);
    // Defenders who lose a siege report no survivors, so dleft stays empty in that case.
    if (winner == 1 || b.field) res.dleft = _left_units(1);
    res.commanded = true;
    if (castle) res.wall_dmg = castle->damage_now();
    res.dleft = _strip_militia(res.dleft);
    _emit(res);
}

void Battle::_skip() {
    if (finished_done) return;
    if (ended || replay) {
        _finish();
        return;
    }
    if (!auto_battle) {
        // Nothing to decide the rest: fight it out headless.
        run_headless();
        return;
    }
    QuickFinish q;
    q.aunits = _left_units(0);
    q.dunits = _left_units(1);
    const int levy = q.dunits.get("levy");
    if (militia_n > 0 && levy > 0) {
        const double own = b.dunits.get("levy");
        // The levy left is split in proportion to the starting numbers. With 60 left, 30 militia
        // and 60 army levy at the start, 20 count as militia and 40 stay in dunits.
        q.militia_now =
            static_cast<int>(std::round(levy * static_cast<double>(militia_n) / (militia_n + own)));
        q.dunits.set("levy", levy - q.militia_now);
    }
    if (castle) q.dmg_now = std::max(std::isfinite(b.dmg) ? b.dmg : 0.0, castle->damage_now());
    const BattleResult r = auto_battle(q);
    ended = true;
    end_t = -1.0;
    winner = r.att_won ? 0 : 1;
    // This path sets the end state itself instead of going through _end and _finish, so no victory
    // text or sound is played. The flag is set before the result goes out, so a listener calling
    // _skip or _finish again does nothing.
    finished_done = true;
    BattleResult res;
    res.att_won = r.att_won;
    res.aleft = r.aleft;
    if (!r.att_won || b.field) res.dleft = r.dleft;
    res.commanded = true;
    if (castle) {
        const double auto_dmg = auto_wall_damage ? auto_wall_damage(q, r.att_won) : 0.0;
        // The wall damage reported is never less than what the fight has already done.
        res.wall_dmg = std::max(castle->damage_now(), auto_dmg);
    }
    res.dleft = _strip_militia(res.dleft);
    _emit(res);
}

// A battle that has already ended takes no further steps. _finish stores the result before this
// returns a reference to it, and on a repeated call the earlier result is returned.
const BattleResult& Battle::run_headless(int max_steps) {
    for (int i = 0; i < max_steps && !ended; ++i)
        _step(STEP);
    if (!ended) _end(1); // a battle that cannot end by itself is held by the defender
    _finish();
    return *result;
}

int Battle::_men_left(int side) const {
    if (replay && ended) return _fate_left[side];
    double sum = 0.0;
    for (const Squad& sq : squads) {
        if (sq.side != side) continue;
        int n = 0;
        for (int m : sq.members)
            if (soldiers[m].in_fight()) ++n;
        sum += static_cast<double>(n) / std::max(1, sq.init) * sq.men;
    }
    // The defender's count is his army's alone, without the townsfolk who fight beside it, live
    // as in a replay: the report counts his army, and all three must count the same men.
    const int army = b.dunits.total();
    // With an army of 80 and 20 militia, 50 men still fighting are shown as 40.
    if (side == 1 && militia_n > 0 && army > 0) sum *= static_cast<double>(army) / (army + militia_n);
    return static_cast<int>(std::round(sum));
}

// Wounds count: a figure at half health adds half its power.
double Battle::_strength(int side) const {
    double sum = 0.0;
    for (const Soldier& s : soldiers)
        if (s.side == side && s.standing()) sum += s.def->power * s.hp / s.maxhp;
    return sum;
}

} // namespace zz
