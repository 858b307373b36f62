#pragma once
// The world file's dictionary as MessagePack, before it is compressed: written straight from the
// records' field tables in the world's own perspective (the caller switches to it).
#include <cstdint>
#include <vector>

namespace zz {

class Game;

std::vector<std::uint8_t> world_file_bytes(const Game& g);

} // namespace zz
