#include "core/packed_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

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

ZstdStream::ZstdStream(int level, int workers) {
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
        out_.insert(out_.end(), chunk, chunk + o.pos);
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

bool zstd_check_msgpack(std::span<const std::uint8_t> packed, std::size_t max_size, const ParseLimits& lim,
                        MsgpackCheck::OnTop on_top) {
    if (packed.empty()) return false;
    const unsigned long long declared = ZSTD_getFrameContentSize(packed.data(), packed.size());
    if (declared == ZSTD_CONTENTSIZE_ERROR) return false;
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > max_size) return false;
    MsgpackCheck check(lim, std::move(on_top));
    // A window over the unpacked bytes: what the check has not taken yet moves to its start.
    Bytes win(std::max<std::size_t>(4u << 20, 4 * check.margin()));
    std::size_t have = 0, total = 0;
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    if (!dctx) return false;
    ZSTD_inBuffer in{packed.data(), packed.size(), 0};
    bool ok = true, end = false;
    while (ok) {
        if (!end) {
            ZSTD_outBuffer o{win.data(), win.size(), have};
            const std::size_t in_was = in.pos;
            const std::size_t last = ZSTD_decompressStream(dctx, &o, &in);
            total += o.pos - have;
            const bool moved = in.pos != in_was || o.pos != have;
            have = o.pos;
            if (ZSTD_isError(last) || total > max_size || (!moved && have < win.size())) {
                ok = false; // damaged, too large, or truncated
                break;
            }
            end = last == 0;
            if (end && in.pos < in.size) { // bytes after the frame
                ok = false;
                break;
            }
        }
        if (!end && have < win.size()) continue;
        if (check.whole()) { // the value ended, and more came
            ok = have == 0 && end;
            break;
        }
        std::size_t used = 0;
        const auto state = check.feed(std::span(win.data(), have), end, used);
        if (state == MsgpackCheck::State::failed) {
            ok = false;
            break;
        }
        if (state == MsgpackCheck::State::done) break;
        std::memmove(win.data(), win.data() + used, have - used);
        have -= used;
    }
    ZSTD_freeDCtx(dctx);
    return ok;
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

bool stopped = false; // the test seam stopped the write at a step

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

bool write_file_safely(const fs::path& path, std::span<const std::uint8_t> bytes, const fs::path& backup) {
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
