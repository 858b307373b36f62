#include "core/packed_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include "core/log.h"

namespace zz {

namespace fs = std::filesystem;

Bytes zstd_pack(std::span<const std::uint8_t> raw, int level, int workers) {
    // With a content checksum, so a damaged file is refused rather than read as other values.
    Bytes out(ZSTD_compressBound(raw.size()));
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    if (!cctx) return {};
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    if (workers > 0) ZSTD_CCtx_setParameter(cctx, ZSTD_c_nbWorkers, workers);
    const std::size_t n = ZSTD_compress2(cctx, out.data(), out.size(), raw.data(), raw.size());
    ZSTD_freeCCtx(cctx);
    if (ZSTD_isError(n)) return {};
    out.resize(n);
    return out;
}

namespace {

// One compression context kept per thread between streams: its buffers (large when it compresses
// on threads of its own) are then made once, not for every file.
struct KeptCCtx {
    ZSTD_CCtx* c = nullptr;
    ~KeptCCtx() { ZSTD_freeCCtx(c); }
};
thread_local KeptCCtx kept_cctx;

} // namespace

ZstdStream::ZstdStream(int level, int workers, Sink sink) : sink_(std::move(sink)) {
    ZSTD_CCtx* cctx = std::exchange(kept_cctx.c, nullptr);
    if (cctx)
        ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
    else
        cctx = ZSTD_createCCtx();
    cctx_ = cctx;
    if (!cctx) {
        ok_ = false;
        return;
    }
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    if (workers > 0) ZSTD_CCtx_setParameter(cctx, ZSTD_c_nbWorkers, workers);
}

ZstdStream::~ZstdStream() {
    auto* cctx = static_cast<ZSTD_CCtx*>(cctx_);
    if (!kept_cctx.c && cctx) {
        ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
        kept_cctx.c = cctx;
    } else {
        ZSTD_freeCCtx(cctx);
    }
}

bool ZstdStream::run(std::span<const std::uint8_t> raw, bool end) {
    if (!ok_) return false;
    auto* cctx = static_cast<ZSTD_CCtx*>(cctx_);
    ZSTD_inBuffer in{raw.data(), raw.size(), 0};
    std::uint8_t chunk[64u << 10];
    for (;;) {
        ZSTD_outBuffer o{chunk, sizeof chunk, 0};
        const std::size_t left = ZSTD_compressStream2(cctx, &o, &in, end ? ZSTD_e_end : ZSTD_e_continue);
        if (ZSTD_isError(left)) return ok_ = false;
        if (!sink_)
            out_.insert(out_.end(), chunk, chunk + o.pos);
        else if (o.pos > 0 && !sink_(std::span<const std::uint8_t>(chunk, o.pos)))
            return ok_ = false;
        if (end ? left == 0 : in.pos == in.size) return true;
    }
}

bool ZstdStream::add(std::span<const std::uint8_t> raw) {
    return run(raw, false);
}

Bytes ZstdStream::finish() {
    if (!run({}, true)) return {};
    return std::move(out_);
}

bool ZstdStream::end() {
    return run({}, true);
}

void ZstdStream::set_job_size(std::size_t bytes) {
    if (cctx_)
        ZSTD_CCtx_setParameter(static_cast<ZSTD_CCtx*>(cctx_), ZSTD_c_jobSize, static_cast<int>(bytes));
}

std::optional<Bytes> zstd_unpack(std::span<const std::uint8_t> packed, std::size_t max_size) {
    if (packed.empty()) return std::nullopt;
    const unsigned long long declared = ZSTD_getFrameContentSize(packed.data(), packed.size());
    if (declared == ZSTD_CONTENTSIZE_ERROR) return std::nullopt;
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > max_size) return std::nullopt;

    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    if (!dctx) return std::nullopt;
    Bytes out;
    ZSTD_inBuffer in{packed.data(), packed.size(), 0};
    bool ok = true;
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN) {
        // The frame says how large it unpacks: straight into a buffer of that size, reserved at once
        // and opened as the bytes come, so a frame that lies about its size costs no more than it
        // holds. zstd refuses a frame whose content differs from what it declares.
        const auto size = static_cast<std::size_t>(declared);
        out.reserve(size);
        std::size_t done = 0;
        for (;;) {
            out.resize(std::min(size, std::max<std::size_t>(2 * done, 1u << 20)));
            ZSTD_outBuffer o{out.data(), out.size(), done};
            const std::size_t in_was = in.pos;
            const std::size_t last = ZSTD_decompressStream(dctx, &o, &in);
            if (ZSTD_isError(last)) {
                ok = false;
                break;
            }
            const bool moved = in.pos != in_was || o.pos != done;
            done = o.pos;
            if (last == 0) break; // the frame is whole
            // Stuck with room left: truncated; stuck when full: more than it declared.
            if (!moved && (done < out.size() || out.size() == size)) {
                ok = false;
                break;
            }
        }
        if (ok && (done != size || in.pos < in.size)) ok = false; // short, or bytes after it
        out.resize(done);
    } else {
        // Stream into a growing buffer so a frame of unknown size still cannot pass max_size.
        out.reserve(packed.size() * 4);
        std::vector<std::uint8_t> chunk(ZSTD_DStreamOutSize());
        std::size_t last = 1;
        while (in.pos < in.size || last != 0) {
            ZSTD_outBuffer o{chunk.data(), chunk.size(), 0};
            last = ZSTD_decompressStream(dctx, &o, &in);
            if (ZSTD_isError(last) || out.size() + o.pos > max_size) {
                ok = false;
                break;
            }
            out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(o.pos));
            if (in.pos == in.size && o.pos == 0 && last != 0) { // truncated frame
                ok = false;
                break;
            }
            if (last == 0 && in.pos < in.size) { // trailing bytes after the frame
                ok = false;
                break;
            }
        }
    }
    ZSTD_freeDCtx(dctx);
    if (!ok) return std::nullopt;
    return out;
}

PackedCheck::PackedCheck(std::size_t max_size, const ParseLimits& lim, MsgpackCheck::OnTop on_top)
    : max_size_(max_size), check_(lim, std::move(on_top)),
      win_(std::max<std::size_t>(4u << 20, 4 * check_.margin())), dctx_(ZSTD_createDCtx()) {
    ok_ = dctx_ != nullptr;
}

PackedCheck::~PackedCheck() {
    ZSTD_freeDCtx(static_cast<ZSTD_DCtx*>(dctx_));
}

// Hands the window to the check; what it has not taken yet moves to the window's start.
bool PackedCheck::feed(bool last) {
    if (check_.whole()) return have_ == 0 || fail(); // the value ended, and more came
    std::size_t used = 0;
    const auto state = check_.feed(std::span(win_.data(), have_), last, used);
    if (state == MsgpackCheck::State::failed) return fail();
    if (last) return state == MsgpackCheck::State::done || fail();
    std::memmove(win_.data(), win_.data() + used, have_ - used);
    have_ -= used;
    return have_ < win_.size() || fail();
}

bool PackedCheck::add(std::span<const std::uint8_t> packed) {
    if (!ok_) return false;
    if (end_) return packed.empty() || fail(); // bytes after the frame
    auto* dctx = static_cast<ZSTD_DCtx*>(dctx_);
    ZSTD_inBuffer in{packed.data(), packed.size(), 0};
    for (;;) {
        if (have_ == win_.size() && !feed(false)) return false;
        ZSTD_outBuffer o{win_.data(), win_.size(), have_};
        const std::size_t last = ZSTD_decompressStream(dctx, &o, &in);
        if (ZSTD_isError(last)) return fail(); // damaged
        total_ += o.pos - have_;
        have_ = o.pos;
        if (total_ > max_size_) return fail();
        if (last == 0) { // the frame is whole
            end_ = true;
            return (in.pos == in.size || fail()) && feed(true);
        }
        // With room left, zstd has unpacked all it can of what it has: the rest comes later.
        if (in.pos == in.size && have_ < win_.size()) return true;
    }
}

bool PackedCheck::finish() {
    return ok_ && end_ && check_.whole(); // else truncated
}

bool zstd_check_msgpack(std::span<const std::uint8_t> packed, std::size_t max_size, const ParseLimits& lim,
                        MsgpackCheck::OnTop on_top) {
    if (packed.empty()) return false;
    const unsigned long long declared = ZSTD_getFrameContentSize(packed.data(), packed.size());
    if (declared == ZSTD_CONTENTSIZE_ERROR) return false;
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > max_size) return false;
    PackedCheck check(max_size, lim, std::move(on_top));
    return check.add(packed) && check.finish();
}

struct ReadBackCheck::Shared {
    Shared(std::size_t max_size, const ParseLimits& lim, MsgpackCheck::OnTop on_top)
        : check(max_size, lim, std::move(on_top)) {}
    void run();
    PackedCheck check;
    int fd = -1;
    std::mutex m;
    std::condition_variable cv;
    std::size_t written = 0; // what the writer has written, under m
    bool whole = false;      // the writer is done, under m
    std::atomic<bool> stop{false};
    bool result = false;
    std::thread reader;
};

void ReadBackCheck::Shared::run() {
    std::vector<std::uint8_t> buf(256u << 10);
    std::size_t at = 0;
    bool ok = true, eof = false;
    while (ok && !eof) {
        std::size_t upto = 0;
        bool all = false;
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return stop || whole || written > at; });
            if (stop) return;
            upto = written;
            all = whole;
        }
        // What is written so far; once the writer is done, on to the end of the file, whatever
        // the writer counted.
        while (ok && !stop && (all || at < upto)) {
            const std::size_t want = all ? buf.size() : std::min(buf.size(), upto - at);
            const ssize_t n = ::pread(fd, buf.data(), want, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) { // unreadable, or shorter than what was written
                ok = n == 0 && all;
                eof = true;
                break;
            }
            at += static_cast<std::size_t>(n);
            ok = check.add(std::span(buf.data(), static_cast<std::size_t>(n)));
        }
    }
    const bool good = ok && check.finish();
    std::lock_guard lock(m);
    result = good;
}

ReadBackCheck::ReadBackCheck(const fs::path& file, std::size_t max_size, const ParseLimits& lim,
                             MsgpackCheck::OnTop on_top)
    : s_(std::make_unique<Shared>(max_size, lim, std::move(on_top))) {
    s_->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (s_->fd >= 0) s_->reader = std::thread([s = s_.get()] { s->run(); });
}

ReadBackCheck::~ReadBackCheck() {
    {
        std::lock_guard lock(s_->m);
        s_->stop = true;
    }
    s_->cv.notify_one();
    if (s_->reader.joinable()) s_->reader.join();
    if (s_->fd >= 0) ::close(s_->fd);
}

void ReadBackCheck::written(std::size_t bytes) {
    {
        std::lock_guard lock(s_->m);
        s_->written = bytes;
    }
    s_->cv.notify_one();
}

bool ReadBackCheck::finish() {
    if (!s_->reader.joinable()) return false;
    {
        std::lock_guard lock(s_->m);
        s_->whole = true;
    }
    s_->cv.notify_one();
    s_->reader.join();
    return s_->result;
}

std::optional<Bytes> read_file(const fs::path& path, std::size_t max_size) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > max_size) return std::nullopt;
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    Bytes b(static_cast<std::size_t>(size));
    if (size && !f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return b;
}

namespace {

// The test seam stopped the write at a step; one flag for each thread, as saves are written on a
// thread of their own beside the world's other files.
thread_local bool stopped = false;

bool step_ok(std::string_view step, const fs::path& file) {
    if (!stopped && file_step_hook && !file_step_hook(step, file)) stopped = true;
    return !stopped;
}

// bytes to tmp, flushed to the disk and read back; false (tmp removed, unless the program was
// stopped at a step) when anything fails.
bool write_checked(const fs::path& tmp, std::span<const std::uint8_t> bytes) {
    std::error_code ec;
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        log_line("file", "cannot write " + tmp.string());
        return false;
    }
    if (!step_ok("write", tmp)) { // stopped halfway through the writing
        std::fwrite(bytes.data(), 1, bytes.size() / 2, f);
        std::fclose(f);
        return false;
    }
    const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (!step_ok("sync", tmp)) {
        std::fclose(f);
        return false;
    }
    const bool flushed = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    if (std::fclose(f) != 0 || !wrote || !flushed) {
        log_line("file", "writing " + tmp.string() + " failed");
        fs::remove(tmp, ec);
        return false;
    }
    const auto back = read_file(tmp, bytes.size() + 1);
    if (!back || back->size() != bytes.size() || !std::equal(back->begin(), back->end(), bytes.begin())) {
        log_line("file", "read-back of " + tmp.string() + " did not match");
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// Renames a checked temporary file over the target: the target's name holds the old file or the
// new one at every instant.
bool put_in_place(const fs::path& tmp, const fs::path& path) {
    std::error_code ec;
    if (!step_ok("rename", path)) return false;
    fs::rename(tmp, path, ec);
    if (ec) {
        log_line("file", "could not replace " + path.string() + ": " + ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

fs::path tmp_beside(const fs::path& path) {
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    return dir / (path.filename().string() + ".tmp");
}

} // namespace

bool write_file_safely(const fs::path& path, std::span<const std::uint8_t> bytes, const fs::path& backup,
                       const std::function<bool(std::span<const std::uint8_t>)>& old_ok) {
    std::error_code ec;
    stopped = false;
    const fs::path tmp = tmp_beside(path);
    fs::create_directories(tmp.parent_path(), ec);
    // The new file is whole and checked before anything else is touched.
    if (!write_checked(tmp, bytes)) return false;
    if (!backup.empty() && fs::is_regular_file(path, ec)) {
        // The old file is copied, not moved: the target stays in place until the new one replaces it.
        const auto old = read_file(path);
        const fs::path btmp = tmp_beside(backup);
        if (!old) {
            log_line("file", "could not read " + path.string() + " to keep it as " + backup.string());
        } else if (old_ok && !old_ok(*old)) {
            log_line("file", path.string() + " is not kept as " + backup.string() + ": it would not load");
        } else if (!write_checked(btmp, *old) || !put_in_place(btmp, backup)) {
            if (stopped) return false;
            log_line("file", "could not keep backup " + backup.string());
        }
    }
    return put_in_place(tmp, path);
}

std::string file_mark(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4)
        out[std::size_t(i)] = hex[h & 15];
    return out + ":" + std::to_string(bytes.size());
}

Bytes pack_value(const Var& v, int level) {
    const std::vector<std::uint8_t> raw = Var::to_msgpack(v);
    return zstd_pack(raw, level);
}

std::optional<Var> unpack_value(std::span<const std::uint8_t> packed, const ParseLimits& lim) {
    auto raw = zstd_unpack(packed);
    if (!raw) return std::nullopt;
    return parse_msgpack(*raw, lim);
}

bool write_packed(const fs::path& path, const Var& v, const fs::path& backup) {
    const Bytes b = pack_value(v);
    if (b.empty()) {
        log_line("file", "could not pack " + path.string());
        return false;
    }
    return write_file_safely(path, b, backup);
}

std::optional<Var> read_packed(const fs::path& path, const ParseLimits& lim) {
    auto bytes = read_file(path);
    if (!bytes) {
        log_line("file", "cannot read " + path.string());
        return std::nullopt;
    }
    auto raw = zstd_unpack(*bytes);
    if (!raw) {
        log_line("file", path.string() + " is not a whole packed file");
        return std::nullopt;
    }
    std::string why;
    auto v = parse_msgpack(*raw, lim, &why);
    if (!v) log_line("file", path.string() + " is malformed: " + why);
    return v;
}

} // namespace zz
