// Ticks and hooks of areas not built yet. Each moves to its own area's file when that area is built;
// until then the world runs without it.
#include "core/game.h"

namespace zz {

void Game::_economy(double) {}
void Game::_free_villages(double) {}
void Game::_sites(double) {}
void Game::_veins_tick(double) {}
void Game::_queues(double) {}
bool Game::_walls_damaged() const { return false; }
void Game::_repairs(double) {}
void Game::_armies(double) {}
void Game::_carts(double) {}
void Game::_scouts(double) {}
void Game::_checks() {}
void Game::_random_event() {}
void Game::_resolve_pending_battles() { pending_battles = Var::array(); }
void Game::_autosave() { save_game(); }
void Game::_clear_veins() {}
void Game::spawn_vein(const std::string&, bool) {}
void Game::_clear_damaged_walls() {}
void Game::check_daily() {}
bool Game::save_game() { return false; }

} // namespace zz
