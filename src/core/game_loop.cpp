// The world's clock: advance, the per-frame update and the offline catch-up.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/bounded.h"
#include "core/clock.h"
#include "core/game.h"
#include "core/offline_run.h"
#include "core/save_writer.h"
#include "sim/ai.h"
#include "sim/wilds.h"

namespace zz {

namespace {

// A whole-second step: the accumulator grows by dt and, once it holds a whole second or more,
// gives up its whole part, which is returned; 0 when no step is due.
double whole_seconds(double& acc, double dt) {
    acc += dt;
    if (acc < 1.0) return 0.0;
    const double w = std::floor(acc);
    acc -= w;
    return w;
}

constexpr double kWeek = 7.0 * 86400.0;
constexpr int kMaxSteps = 220;
constexpr double kStepGame = 45.0;
constexpr int kYieldEvery = 6;

} // namespace

// Every tick called from here must be right for a large dt: a catch-up step can be about 11,000
// game seconds, and a slow server frame is several seconds. A tick that cannot take dt whole
// must divide it itself; the whole-second steps receive all the seconds gathered at once.
void Game::advance(double dt) {
    if (!(dt > 0.0) || !std::isfinite(dt)) return;
    // Online the world's own perspective while it advances; the lord's comes back on every way out.
    std::optional<SeeAs> world;
    if (multi) world.emplace(*this, "");

    clock += dt;
    Profile& prof = P();
    prof.age = (prof.age ? *prof.age : 0.0) + (offline_mode ? dt * AWAY_AGE : dt);

    if (const double w = whole_seconds(_econ_t, dt)) _economy(w);
    if (const double w = whole_seconds(_free_t, dt)) _free_villages(w);
    if (const double w = whole_seconds(_site_t, dt)) {
        _sites(w);
        _veins_tick(w);
        wilds->tick(w);
    }
    _queues(dt);
    if (_walls_damaged()) _repairs(dt);
    _armies(dt);
    _carts(dt);
    _scouts(dt);
    ai->tick(dt);

    _check_t += dt;
    if (multi) _hum_t += dt;
    if (_check_t >= 1.0) {
        _check_t = 0.0; // the remainder is dropped, not carried
        _checks();
    }

    if (multi) return;
    if (!offline_mode) {
        _event_t -= dt;
        if (_event_t <= 0.0) {
            _event_t = rng.randf_range(420.0, 840.0);
            _random_event();
        }
    }
}

void Game::process(double frame_dt) {
    // A save written on the save thread since the last frame: its outcome is taken here.
    if (_saver && !_saver->busy()) _save_settle();
    if (!running || offline_mode || !(frame_dt >= 0.0)) return;
    if (multi) {
        if (self_tick) advance(frame_dt);
        return;
    }
    if (paused || !pending_battles.empty()) return;
    advance(frame_dt * pace);
    _save_t += frame_dt;
    if (_save_t > _save_every) {
        _save_t = 0.0;
        _autosave();
    }
    _changed_t += frame_dt;
    if (_changed_t > 0.25) {
        _changed_t = 0.0;
        changed.emit();
    }
}

// Written before this returns: the program may be stopped soon after.
void Game::on_app_leaving() {
    if (running && !multi && !offline_mode) save_game();
}

double Game::stage() const {
    const double held = static_cast<double>(settlements_of(me).size());
    double s =
        0.45 * (P().rank / 6.0) + 0.25 * std::min(held / 40.0, 1.0) + 0.3 * std::min(age() / 21600.0, 1.0);
    if (P().crowned) s += 0.25;
    return std::clamp(s, 0.0, 1.5);
}

double Game::away_seconds() const {
    const double now = real_clock().unix_time();
    const double seen = P().last_seen ? *P().last_seen : now;
    return std::max(0.0, now - seen) + test_away;
}

Goods Game::_player_stores() const {
    Goods g;
    if (auto it = F.find(me); it != F.end()) g.gold() = it->second.res.gold();
    for (const auto& sid : settlements_of(me)) {
        const Stock& r = S.at(sid).res;
        for (std::size_t i = 1; i < Goods::N; ++i)
            g[i] += r[i];
    }
    return g;
}

std::unique_ptr<OfflineRun> Game::begin_offline(double away) {
    return std::make_unique<OfflineRun>(*this, away);
}

Var Game::run_offline(double away) {
    OfflineRun run(*this, away);
    while (!run.resume()) {
    }
    return offline_report;
}

// --- the catch-up task ---------------------------------------------------------------------------

OfflineRun::OfflineRun(Game& g, double away) : g_(g) {
    g_.offline_mode = true;
    sim_away_ = std::min(std::max(0.0, away), kWeek);
    start_ = g_._player_stores();
    g_.offline_report = Var{{"away", away},
                            {"gained", Var::object()},
                            {"lost", Var::array()},
                            {"taken", Var::array()},
                            {"defended", Var::array()},
                            {"battles", Var::array()},
                            {"built", 0},
                            {"trained", 0},
                            {"healed", 0},
                            {"news", Var::array()},
                            {"start_res", start_.to_var_all()}};
    const double game_s = sim_away_ * g_.pace;
    if (game_s < 5.0) {
        g_.offline_mode = false;
        done_ = true;
        return;
    }
    g_._resolve_pending_battles();
    steps_ = clamp_cast(game_s / kStepGame, 1, kMaxSteps);
    step_dt_ = game_s / steps_;
}

bool OfflineRun::resume() {
    if (done_) return true;
    while (i_ < steps_ && g_.running) {
        const int i = i_++;
        g_.P().away_h = sim_away_ * (i + 1) / steps_ / 3600.0;
        g_.advance(step_dt_);
        if (i % kYieldEvery == 0) {
            g_.offline_progress.emit(static_cast<double>(i) / steps_);
            if (i_ < steps_ && g_.running) return false;
        }
    }
    finish();
    return true;
}

void OfflineRun::finish() {
    g_.P().away_h = 0.0;
    const Goods gained = g_._player_stores() - start_;
    g_.offline_report["gained"] = gained.to_var_all();
    g_.offline_mode = false;
    g_.offline_progress.emit(1.0);
    g_._invalidate();
    done_ = true;
}

const Var& OfflineRun::report() const {
    return g_.offline_report;
}

} // namespace zz
