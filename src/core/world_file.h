#pragma once
// The world file's dictionary as MessagePack, written straight from the records' field tables in the
// world's own perspective (the caller switches to it), and the same compressed as the file holds it.
#include <cstdint>
#include <vector>

namespace zz {

class Game;
class PackWriter;

void write_world_file(const Game& g, PackWriter& w);
// Empty when the compression failed.
std::vector<std::uint8_t> world_file_packed(const Game& g);

} // namespace zz
