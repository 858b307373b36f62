#pragma once
// Checks a loaded save or world file must pass before it may replace the world.

namespace zz {

class Game;
class SaveView;

// Every position the file holds (armies, carts and scouts on their ways, gold veins) lies near the
// map.
bool places_near_map(const Game& g, const SaveView& d);

} // namespace zz
