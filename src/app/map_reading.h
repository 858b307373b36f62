#pragma once
// MapReading: the map file read on a worker thread from launch, so that the title (which needs no
// map) paints first. The worker fills a map of its own; the main thread puts it into the world
// when something first needs it (a new game, a continued one, the scripted run mode).
#include <filesystem>

namespace zz {

struct WorldMap;

class MapReading {
public:
    // Starts reading the map of the data folder data_dir into map, the map of a world made with
    // map_later set; nothing when data_dir is empty.
    static void start(WorldMap& map, const std::filesystem::path& data_dir);
};

} // namespace zz
