#pragma once
// The world file's dictionary as MessagePack, written straight from the records' field tables in the
// world's own perspective (the caller switches to it), and the same compressed as the file holds it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace zz {

class Game;
class PackWriter;
class ZstdStream;

void write_world_file(const Game& g, PackWriter& w);
// Empty when the compression failed.
std::vector<std::uint8_t> world_file_packed(const Game& g);

// A world file to be written: its dictionary, packed on the world's thread and handed whole to
// the compression, whose worker threads may still be at it; and where it goes.
struct WorldFileJob {
    std::shared_ptr<ZstdStream> packing;
    std::filesystem::path path;
};
// The world as Game::world_save writes it, packed in the world's own perspective; nothing (and a
// log line) when the world is not a running online one or would not load again.
std::optional<WorldFileJob> world_file_job(Game& g, const std::filesystem::path& path);
// Writes the job's file as Game::world_save does: the compression finished, the file written
// beside the old one, read back and checked, the old file kept as the backup, then put in place;
// false when any step failed, with the old files as they were. It reads nothing of the world, so
// it may run on a thread of its own (one write at a time).
bool write_world_job(const WorldFileJob& job);

} // namespace zz
