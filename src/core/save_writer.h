#pragma once
// The autosave's disk work on a thread of its own: packing a finished save, writing it safely with
// its backup, reading it back, and the summary beside it. The thread is handed bytes, paths and
// values the frame loop made; it reads nothing of the world. One save at a time: a new one waits
// for the one under way, and the writer waits for it before it goes.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/var.h"

namespace zz {

struct SaveJob {
    std::vector<std::uint8_t> raw; // the save's MessagePack bytes, already read back as a load would
    std::filesystem::path save, backup, summary;
    // The mark of the save file as it stands (file_mark), known to load: only that file is kept as
    // the backup. "" when no file stands there that would load.
    std::string old_mark;
    Var summary_fields; // the summary; the mark of the save it describes is added once it is packed
    std::size_t packed_max = 0;
};

struct SaveDone {
    bool ok = false;
    std::string mark; // the mark of the save written, when ok
    LogLines log;     // lines the thread held back, for the frame loop to log
};

// Writes one job as save_game writes a save: false (with log lines) when nothing was replaced.
SaveDone write_save_job(const SaveJob& job);

class SaveWriter {
public:
    SaveWriter() = default;
    ~SaveWriter(); // a save under way completes first
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Starts writing the job. A save still under way is waited for first; the caller takes its
    // outcome before (one left untaken has its lines logged here).
    void start(SaveJob job);
    // The same for a write of another kind: `write` runs on the thread, its log lines held back
    // for the frame loop as a job's are.
    void start(std::function<SaveDone()> write);
    // Waits for the save under way, if any.
    void wait();
    // The outcome of the last save, once it has finished, and only once.
    std::optional<SaveDone> take();
    bool busy() const { return thread_.joinable() && !finished_.load(std::memory_order_acquire); }

private:
    std::thread thread_;
    std::atomic<bool> finished_{false};
    std::optional<SaveDone> done_;
};

} // namespace zz
