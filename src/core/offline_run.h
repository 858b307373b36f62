#pragma once
// The offline catch-up as a task the frame loop resumes: it runs the time the player was away in
// at most 220 large steps and hands control back every six steps so the screen can draw progress.
#include "core/goods.h"
#include "core/var.h"

namespace zz {

class Game;

class OfflineRun {
public:
    OfflineRun(Game& g, double away);
    // Runs to the next point where the frame loop should draw; true once the catch-up is over.
    bool resume();
    bool done() const { return done_; }
    int steps() const { return steps_; }
    const Var& report() const;

private:
    void finish();

    Game& g_;
    double sim_away_ = 0.0; // real seconds simulated (capped)
    double step_dt_ = 0.0;  // game seconds per step
    int steps_ = 0;
    int i_ = 0;
    bool done_ = false;
    Goods start_;
};

} // namespace zz
