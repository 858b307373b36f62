// A stored battle watched again. The fight is the ordinary one, steered toward the recorded end:
// each unit kind has a quota of figures to lose, damage grows on a side whose losses lag behind
// the planned course and shrinks on one that runs ahead, a blow may not kill a figure whose death
// would break the plan, lagging deaths are forced, and the replay ends by its own rules with the
// recorded winner.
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

int round_half(double x) {
    return static_cast<int>(std::round(x));
}

} // namespace

void Battle::_fate_setup() {
    const ReplayPlan& plan = *b.replay;
    const bool surv = plan.aleft.has_value() && plan.dleft.has_value();
    const int army_d = b.dunits.total();
    for (int side = 0; side < 2; ++side) {
        const bool won = side == fate;
        const int men = (side == 0 ? b.aunits : b.dunits).total();
        const Units* left = surv ? &(side == 0 ? *plan.aleft : *plan.dleft) : nullptr;
        _fate_left[side] = left ? left->total() : won ? round_half(0.6 * men) : 0;
        const double kept = left ? static_cast<double>(left->total()) / std::max(1, men) : 0.0;
        _fate_cap[side].clear();
        _fate_dead[side].clear();
        _fate_B[side] = 0;
        _fate_F[side] = 0;
        // The kinds in the order they were deployed.
        for (std::string_view u : Defs::UNIT_ORDER) {
            const auto it = init_counts[side].find(std::string(u));
            if (it == init_counts[side].end()) continue;
            const int kind_men = it->second[0], figs = it->second[1];
            double stay = left ? left->get(u) : won ? 0.6 * kind_men : 0.0;
            if (side == 1 && u == "levy" && militia_n > 0) {
                // The townsfolk fought as levy; they share the army's fortune.
                const double share = army_d > 0 ? kept : won ? 0.7 : 0.0;
                stay += militia_n * share;
            }
            const int stay_figs = std::clamp(round_half(figs * stay / std::max(1, kind_men)), 0, figs);
            const int quota = figs - stay_figs;
            _fate_cap[side][std::string(u)] = quota;
            _fate_dead[side][std::string(u)] = 0;
            _fate_B[side] += quota;
        }
    }
    // The winner always keeps a figure.
    const int w = fate;
    if (init_figs[w] > 0 && _fate_B[w] >= init_figs[w]) {
        for (std::string_view u : Defs::UNIT_ORDER) {
            const auto it = _fate_cap[w].find(u);
            if (it == _fate_cap[w].end() || it->second <= 0) continue;
            --it->second;
            --_fate_B[w];
            break;
        }
    }
    _fate_T = std::clamp(28.0 + 0.35 * (_fate_B[0] + _fate_B[1]), 35.0, 90.0);
    _fate_t0 = -1.0;
    _fate_end_t = -1.0;
    _fate_nudge_t = 0.0;
}

bool Battle::_fate_open(const Soldier& o) const {
    const auto cap = _fate_cap[o.side].find(o.u());
    if (cap == _fate_cap[o.side].end()) return false;
    const auto dead = _fate_dead[o.side].find(o.u());
    return (dead == _fate_dead[o.side].end() ? 0 : dead->second) < cap->second;
}

double Battle::_fate_p(int side) const {
    return _fate_B[side] > 0 ? static_cast<double>(_fate_F[side]) / _fate_B[side] : 1.0;
}

double Battle::_fate_q() const {
    if (_fate_t0 < 0.0) return 0.0;
    return std::clamp((time - _fate_t0) / _fate_T, 0.0, 1.0);
}

double Battle::_fate_scale(int side) const {
    const double lead = std::max(_fate_q(), _fate_p(1 - side) - 0.12);
    return std::clamp(std::exp(4.5 * (lead - _fate_p(side))), 0.15, 8.0);
}

bool Battle::_fate_may_fall(const Soldier& t) const {
    if (!_fate_open(t)) return false;
    const double since = _fate_t0 < 0.0 ? 0.0 : time - _fate_t0;
    if (since > 1.3 * _fate_T + 10.0) return true;
    const int side = t.side;
    const double other = _fate_p(1 - side);
    if (other < 1.0) {
        const double mine = std::max(1, _fate_B[side]);
        // This side would run too far ahead of the other.
        if ((_fate_F[side] + 1) / mine > other + 0.22 + 1.0 / mine) return false;
        // The loser's last deaths wait for the winner's.
        const int due = _fate_B[side] - _fate_F[side];
        if (side != fate && due <= std::max(1.0, std::ceil(0.08 * mine))) return false;
    }
    return true;
}

void Battle::_fate_nudge() {
    _fate_nudge_t -= _sdt;
    if (_fate_nudge_t > 0.0 || _fate_t0 < 0.0) return;
    _fate_nudge_t = 0.45;
    const double since = time - _fate_t0;
    const int n = static_cast<int>(soldiers.size());
    for (int side = 0; side < 2; ++side) {
        if (_fate_F[side] >= _fate_B[side]) continue;
        if (!(_fate_p(1 - side) - _fate_p(side) > 0.18 || since > 1.1 * _fate_T)) continue;
        int victim = -1, by = -1;
        double bd = 420.0;
        for (int i = 0; i < n; ++i) {
            const Soldier& o = soldiers[i];
            if (o.side != side || !o.in_fight() || !_fate_open(o)) continue;
            for (int j = 0; j < n; ++j) {
                const Soldier& e = soldiers[j];
                if (e.side == side || !e.standing()) continue;
                const double d = o.pos.distance_to(e.pos);
                if (d < bd) {
                    bd = d;
                    victim = i;
                    by = j;
                }
            }
        }
        if (victim >= 0 && _fate_may_fall(soldiers[victim])) _damage(victim, 99999.0, 1.0, by);
    }
}

void Battle::_fate_check_end() {
    if (_fate_end_t >= 0.0) {
        if (time >= _fate_end_t) _end(fate);
        return;
    }
    _fate_nudge();
    const bool done = _fate_F[0] >= _fate_B[0] && _fate_F[1] >= _fate_B[1];
    const double since = _fate_t0 < 0.0 ? 0.0 : time - _fate_t0;
    const bool over = since > 1.6 * _fate_T + 25.0 || time > 300.0;
    bool keep = false;
    if (siege && fate == 0 && !done) {
        _keep_tick();
        keep = _keep_t > 7.0 && _fate_F[0] >= _fate_B[0];
    }
    if (!(done || over || keep)) return;
    const int loser = 1 - fate;
    if (in_fight_count(soldiers, loser) > 0 && !rout[loser]) {
        _rout_side(loser);
        if (keep)
            _say("THE KEEP IS TAKEN!", 2.5);
        else if (loser == 0 && siege)
            _say("THE ATTACKERS WITHDRAW!", 2.0);
        else
            _say(loser != view_side ? "THE ENEMY FLEES!" : "OUR MEN ARE ROUTING!", 2.0);
        _fate_end_t = time + 2.2;
        return;
    }
    _end(fate);
}

} // namespace zz
