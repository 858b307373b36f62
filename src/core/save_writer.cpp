#include "core/save_writer.h"

#include <utility>

#include "core/packed_file.h"

namespace zz {

bool write_json_file(const std::filesystem::path& path, const Var& v);

SaveDone write_save_job(const SaveJob& job) {
    SaveDone out;
    const Bytes packed = zstd_pack(job.raw);
    if (packed.empty() || packed.size() > job.packed_max) {
        log_line("save", "the save could not be packed");
        return out;
    }
    // The old save becomes the backup only when it is the one known to load: a backup that would
    // load is never replaced by one that would not.
    const auto loads = [&job](std::span<const std::uint8_t> old) {
        return !job.old_mark.empty() && file_mark(old) == job.old_mark;
    };
    if (!write_file_safely(job.save, packed, job.backup, loads)) return out;
    out.ok = true;
    out.mark = file_mark(packed);
    // The summary names the save it describes: one left behind by a stopped write is known as stale.
    Var peek = job.summary_fields;
    peek["save"] = out.mark;
    write_json_file(job.summary, peek);
    return out;
}

SaveWriter::~SaveWriter() {
    wait();
    if (done_)
        for (const auto& [kind, text] : done_->log)
            log_line(kind, text);
}

void SaveWriter::start(SaveJob job) {
    start([job = std::move(job)] { return write_save_job(job); });
}

void SaveWriter::start(std::function<SaveDone()> write) {
    wait();
    if (auto left = take())
        for (const auto& [kind, text] : left->log)
            log_line(kind, text);
    finished_.store(false, std::memory_order_relaxed);
    thread_ = std::thread([this, write = std::move(write)] {
        LogLines lines;
        LogLines* was = hold_log_lines(&lines);
        SaveDone d = write();
        hold_log_lines(was);
        d.log = std::move(lines);
        done_ = std::move(d);
        finished_.store(true, std::memory_order_release);
    });
}

void SaveWriter::wait() {
    if (thread_.joinable()) thread_.join();
}

std::optional<SaveDone> SaveWriter::take() {
    if (busy()) return std::nullopt;
    wait();
    return std::exchange(done_, std::nullopt);
}

} // namespace zz
