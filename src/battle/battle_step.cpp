// The frame loop: frame time into battle time within a budget, the fixed order of work in one
// step, the spatial grid, effects and the throttled battle sounds.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "battle/battle.h"

namespace zz {

namespace {

// The grid column or row of a coordinate, cut toward zero.
int grid_coord(double v) {
    // Everything between -80 and 80 gives 0, so that cell spans twice the width of the others; 200
    // gives 2.
    return static_cast<int>(v / 80.0);
}

} // namespace

void Battle::frame(double delta) {
    if (finished_done) return;
    if (!ended || end_t > 0.0) {
        _run_frame(delta);
        // _run_frame may have called _finish, so the flag is read again before the view is
        // touched.
        if (finished_done) return;
    }
    view_->_cam_update(*this, delta);
    view_->_render(*this, delta);
}

void Battle::_run_frame(double delta) {
    if (!paused) {
        // The cap applies before the speed factor, so at speed 2 a frame may still bring twice
        // max_catch_up of battle time.
        double left = std::min(std::max(delta, 0.0), max_catch_up) * speed;
        const auto t0 = std::chrono::steady_clock::now();
        // Repeated subtraction can leave rounding dust; without the threshold it would cost a
        // whole extra step.
        while (left > 1e-9) {
            const double dt = std::min(left, STEP);
            _step(dt);
            left -= dt;
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
                    .count();
            // Tested after the step, so even a slow frame advances by one. Time left over is
            // dropped, not carried into the next frame, so the battle slows down instead of piling
            // up work.
            if (us > step_budget) break;
        }
    }
    // This countdown uses raw frame time: speed does not shorten it and a pause does not hold it.
    if (end_t > 0.0) {
        end_t -= delta;
        if (end_t <= 0.0) _finish();
    }
}

void Battle::_step(double dt) {
    time += dt;
    for (auto& [k, v] : cooldowns)
        if (v > 0.0 && v < 9000.0) v = std::max(0.0, v - dt);
    for (double& r : rally_t)
        r = std::max(0.0, r - dt);
    _rebuild_grid();
    _sdt = dt;
    _inside = false;
    _last_stand = false;
    threats.clear();
    if (siege) _collect_threats();
    // The count is taken once, so a soldier appended during the loop waits for the next step. The
    // entry is fetched again after _update_soldier, as a grown vector would leave the first
    // reference dangling.
    const int n = static_cast<int>(soldiers.size());
    for (int i = 0; i < n; ++i) {
        Soldier& s = soldiers[i];
        if (s.state == ST_DEAD) {
            s.dead = std::min(1.0, s.dead + 2.2 * dt);
            s.dead_t += dt;
            if (s.dead_t > 25.0) s.alpha = std::max(0.35, s.alpha - 0.02 * dt);
            continue;
        }
        if (s.state == ST_GONE) continue;
        s.hit = std::max(0.0, s.hit - 5.0 * dt);
        _update_soldier(i, dt);
        // The victors brandish their weapons.
        Soldier& v = soldiers[i];
        // Scaling the chance by dt keeps the rate near 0.9 a second whatever the step length.
        if (ended && v.standing() && v.side == winner && v.atk < 0.0 && v.cls != "siege" && v.rng <= 0.0 &&
            !v.moving && rng.chance(0.9 * dt)) {
            v.dealt = true;
            v.shot = false;
            v.atk = 0.0;
        }
    }
    if (siege) _update_towers(dt);
    _oil_watch(dt);
    _update_projectiles(dt);
    _update_effects(dt);
    if (!ended) _check_end();
}

const std::vector<int>& Battle::grid_cell(int cx, int cy) const {
    cx = std::clamp(cx, GRID_C0, GRID_C1);
    cy = std::clamp(cy, GRID_R0, GRID_R1);
    return grid_[static_cast<std::size_t>((cx - GRID_C0) * GRID_ROWS + (cy - GRID_R0))];
}

void Battle::_rebuild_grid() {
    for (auto& c : grid_)
        c.clear();
    const int n = static_cast<int>(soldiers.size());
    for (int i = 0; i < n; ++i) {
        const Soldier& s = soldiers[i];
        if (!s.in_fight()) continue;
        const int cx = std::clamp(grid_coord(s.pos.x), GRID_C0, GRID_C1);
        const int cy = std::clamp(grid_coord(s.pos.y), GRID_R0, GRID_R1);
        grid_[static_cast<std::size_t>((cx - GRID_C0) * GRID_ROWS + (cy - GRID_R0))].push_back(i);
    }
}

void Battle::_neighbours(Vec2 p, int r, std::vector<int>& out) const {
    out.clear();
    const int cx = std::clamp(grid_coord(p.x), GRID_C0, GRID_C1);
    const int cy = std::clamp(grid_coord(p.y), GRID_R0, GRID_R1);
    for (int dx = -r; dx <= r; ++dx) {
        const int x = cx + dx;
        // Cells past the edge are skipped, not clamped, or border cells would be listed several
        // times. The result is whole cells, with no distance test.
        if (x < GRID_C0 || x > GRID_C1) continue;
        for (int dy = -r; dy <= r; ++dy) {
            const int y = cy + dy;
            if (y < GRID_R0 || y > GRID_R1) continue;
            const auto& c = grid_[static_cast<std::size_t>((x - GRID_C0) * GRID_ROWS + (y - GRID_R0))];
            out.insert(out.end(), c.begin(), c.end());
        }
    }
}

void Battle::_update_effects(double dt) {
    // Runs backwards so that erasing an entry does not shift one still to be visited.
    for (std::size_t k = effects.size(); k-- > 0;) {
        BattleEffect& e = effects[k];
        e.t += dt;
        if (e.k == "debris") {
            e.v.y += 420.0 * dt;
            e.p += e.v * dt;
        }
        if (e.t >= e.d) effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(k));
    }
    // Cuts down to the last 400, so 501 entries lose the first 101.
    if (effects.size() > 500) effects.erase(effects.begin(), effects.end() - 400);
}

void Battle::_sfx(std::string_view name, double gap, double db) {
    const auto it = _sfx_t.find(std::string(name));
    // The gap is in battle time and shrinks above speed 2: at speed 4 a gap of 0.4 becomes 0.2.
    if (it != _sfx_t.end() && time - it->second < gap / std::max(1.0, speed * 0.5)) return;
    _sfx_t[std::string(name)] = time;
    view_->play_sound(name, db, 0.12);
}

Vec2 Battle::_fight_centre() const {
    Vec2 sum;
    int n = 0;
    for (const Soldier& s : soldiers) {
        if (!s.standing()) continue;
        sum += s.pos;
        ++n;
    }
    return n > 0 ? sum / n : Vec2{W / 2.0, H / 2.0};
}

} // namespace zz
