#include "core/online_lords.h"

#include "core/game.h"

namespace zz {

// Human lords keep no books of their own until the online world's rules are built.
void OnlineLords::tick(double dt) {}

// Game's orders and ticks of this area.
void Game::_humans_tick(double dt) {
    lords_online->tick(dt);
}

} // namespace zz
