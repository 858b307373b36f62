#pragma once
// Checks a loaded save or world file must pass before it may replace the world.
#include "core/var.h"

namespace zz {

class Game;

// Every position the file holds (armies, carts and scouts on their ways, gold veins) lies near the
// map.
bool places_near_map(const Game& g, const Var& d);

} // namespace zz
