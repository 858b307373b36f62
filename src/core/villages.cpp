#include "core/villages.h"

#include "core/game.h"

namespace zz {

// No ruin is founded and free villages stand still until their rules are built.
void Villages::tick(double w) {}
void Villages::auto_found() {}

// Game's orders and ticks of this area.
void Game::_free_villages(double w) {
    villages->tick(w);
}
void Game::_auto_found() {
    villages->auto_found();
}

} // namespace zz
