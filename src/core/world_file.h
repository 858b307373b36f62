#pragma once
// The world file's dictionary as MessagePack, written straight from the records' field tables in the
// world's own perspective (the caller switches to it), and the same compressed as the file holds it.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace zz {

class Game;
class PackWriter;

void write_world_file(const Game& g, PackWriter& w);
// Empty when the compression failed.
std::vector<std::uint8_t> world_file_packed(const Game& g);

// The pieces of a world file's packed dictionary, handed on as they are packed by the world's
// thread to the one that compresses and writes them.
class PackedPieces {
public:
    // A copy of the next piece.
    void push(std::span<const std::uint8_t> b);
    // No more pieces come; `whole` false when the packing failed and the file is not to be written.
    void close(bool whole);
    // The next piece, once it has come; nothing once they are closed and all taken.
    std::optional<std::vector<std::uint8_t>> pop();
    // Whether the packing ended well; known once pop() has given nothing.
    bool whole() const;
    // A piece taken and done with: its room holds a later one, so that the pieces of a save come
    // and go in a few buffers.
    void give_back(std::vector<std::uint8_t> piece);

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::vector<std::uint8_t>> q_, spare_;
    bool closed_ = false, whole_ = false;
};

// A world file to be written: its dictionary's pieces, and where it goes.
struct WorldFileJob {
    std::shared_ptr<PackedPieces> pieces;
    std::filesystem::path path;
};
// The world as Game::world_save writes it, packed in the world's own perspective: nothing (and a
// log line) when the world is not a running online one, would not load again or could not be
// packed. `begin` is called with the job before the first piece is packed, so that the writing may
// start on another thread and take the pieces as they come.
std::optional<WorldFileJob> world_file_job(Game& g, const std::filesystem::path& path,
                                           const std::function<void(const WorldFileJob&)>& begin = {});
// Writes the job's file as Game::world_save does: compressed beside the old file, read back and
// checked, the old file kept as the backup, then put in place; false when any step failed (or the
// packing did), with the old files as they were. It reads nothing of the world, so it may run on a
// thread of its own (one write at a time).
bool write_world_job(const WorldFileJob& job);

} // namespace zz
