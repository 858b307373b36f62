#include "core/carts.h"

#include "core/game.h"

namespace zz {

// Carts stand still until their rules are built.
void Carts::tick(double dt) {}

// Game's orders and ticks of this area.
void Game::_carts(double dt) {
    carts->tick(dt);
}

} // namespace zz
