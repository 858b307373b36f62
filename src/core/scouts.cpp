#include "core/scouts.h"

#include "core/game.h"

namespace zz {

// Scouts stand still until their rules are built.
void Scouts::tick(double dt) {}

// Game's orders and ticks of this area.
void Game::_scouts(double dt) {
    scouts->tick(dt);
}

} // namespace zz
