#pragma once
// The clock's timers and phases of the per-frame update. Never saved: a loaded world starts them afresh.
namespace zz {

struct LoopState {
    double _econ_t = 0.0, _free_t = 0.33, _site_t = 0.66;
    double _check_t = 0.0;
    double _event_t = 300.0;
    double _hum_t = 0.0;
    double _save_t = 0.0, _save_every = 90.0;
    double _changed_t = 0.0;
    int _eco_phase = 0, _away_phase = 0;
    double _econ_flush = 0.0;
    int _found_idx = 0, _free_idx = 0;
    int _hum_i = 0;
    double _slow_q = 0.0;
};

} // namespace zz
