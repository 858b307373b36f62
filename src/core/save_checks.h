#pragma once
// Checks a loaded save or world file must pass before it may replace the world, and that a world
// must pass before it is written: one set of rules for both, so that what a load accepts its next
// save never refuses.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/safe_parse.h"

namespace zz {

class Game;
class PackWriter;
class SaveView;

// What the files may hold, a few times above the largest real ones. A save of the whole map after
// six hours of play with a full chronicle (bench/hostile_bench.cpp) measures 59 kB packed, 707 kB
// unpacked, 90,000 values, 6 levels deep, 1,174 entries in its largest record (the settlements)
// and 64 bytes in its longest text; without limits a 633-byte hostile file unpacks to some 15
// million values. A world of 2,000 lords, each with a realm, a full chronicle and battle reports
// (bench/world_file_bench.cpp), measures some 13 MB packed and 100 MB unpacked, 4 million values,
// 7 levels deep.
struct FileLimits {
    std::size_t packed_max; // bytes on disk
    std::size_t raw_max;    // bytes of the unpacked value
    ParseLimits parse;
};
const FileLimits& save_file_limits();
const FileLimits& world_file_limits();

// Every position the file holds (armies, carts and scouts on their ways and their ends, gold
// veins, the wilds' finds, camps and places gone) lies near the map: one far outside it would make
// every look-up over the map's cells walk an endless grid, and a way to it would be written into
// every later save.
bool places_near_map(const Game& g, const SaveView& d);
// The same of the running world: "" when every place lies near the map, else the first that does
// not ("cart c12").
std::string far_place(const Game& g);

// Whether these unpacked bytes are a save this game would load: within the save's limits, of this
// format, with every settlement of the map and every place near it. The save's read-back.
bool save_loads(const Game& g, std::span<const std::uint8_t> raw);

// Keys of a file besides the world's records: how many, and their writer.
struct FileKeys {
    std::size_t n = 0;
    std::function<void(PackWriter&)> write;
};
// The one writer of the save and the world file: a map of "v", "game", the keys of head, the
// world's records by their field table, the keys of tail, the wilds' state and the keys of end.
void write_game_file(const Game& g, PackWriter& w, const FileKeys& head, const FileKeys& tail,
                     const FileKeys& end);

} // namespace zz
