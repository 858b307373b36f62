#pragma once
// MapReading: the map file read on a worker thread from launch, so that the title (which needs no
// map) paints first. The worker fills a map of its own; the main thread puts it into the world
// when something first needs it (a new game, a continued one, the scripted run mode).

namespace zz {

class Game;

class MapReading {
public:
    // Starts reading the map of game's data folder; game must be made with map_later set.
    static void start(Game& game);
};

} // namespace zz
