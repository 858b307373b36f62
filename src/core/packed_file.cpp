#include "core/packed_file.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include <unistd.h>
#include <zstd.h>

#include "core/log.h"

namespace zz {

namespace fs = std::filesystem;

Bytes zstd_pack(std::span<const std::uint8_t> raw, int level) {
    // With a content checksum, so a damaged file is refused rather than read as other values.
    Bytes out(ZSTD_compressBound(raw.size()));
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    if (!cctx) return {};
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    const std::size_t n = ZSTD_compress2(cctx, out.data(), out.size(), raw.data(), raw.size());
    ZSTD_freeCCtx(cctx);
    if (ZSTD_isError(n)) return {};
    out.resize(n);
    return out;
}

std::optional<Bytes> zstd_unpack(std::span<const std::uint8_t> packed, std::size_t max_size) {
    if (packed.empty()) return std::nullopt;
    const unsigned long long declared = ZSTD_getFrameContentSize(packed.data(), packed.size());
    if (declared == ZSTD_CONTENTSIZE_ERROR) return std::nullopt;
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > max_size) return std::nullopt;

    // Stream into a growing buffer so a frame that lies about its size still cannot pass max_size.
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    if (!dctx) return std::nullopt;
    Bytes out;
    out.reserve(declared != ZSTD_CONTENTSIZE_UNKNOWN ? static_cast<std::size_t>(declared) : packed.size() * 4);
    ZSTD_inBuffer in{packed.data(), packed.size(), 0};
    std::vector<std::uint8_t> chunk(ZSTD_DStreamOutSize());
    std::size_t last = 1;
    bool ok = true;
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
    ZSTD_freeDCtx(dctx);
    if (!ok) return std::nullopt;
    return out;
}

std::optional<Bytes> read_file(const fs::path& path, std::size_t max_size) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > max_size) return std::nullopt;
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    Bytes b(static_cast<std::size_t>(size));
    if (size && !f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(size))) return std::nullopt;
    return b;
}

bool write_file_safely(const fs::path& path, std::span<const std::uint8_t> bytes, const fs::path& backup) {
    std::error_code ec;
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    fs::create_directories(dir, ec);
    const fs::path tmp = dir / (path.filename().string() + ".tmp");
    {
        std::FILE* f = std::fopen(tmp.c_str(), "wb");
        if (!f) {
            log_line("file", "cannot write " + tmp.string());
            return false;
        }
        const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        const bool flushed = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
        if (std::fclose(f) != 0 || !wrote || !flushed) {
            log_line("file", "writing " + tmp.string() + " failed");
            fs::remove(tmp, ec);
            return false;
        }
    }
    const auto back = read_file(tmp, bytes.size() + 1);
    if (!back || back->size() != bytes.size() || !std::equal(back->begin(), back->end(), bytes.begin())) {
        log_line("file", "read-back of " + tmp.string() + " did not match");
        fs::remove(tmp, ec);
        return false;
    }
    if (!backup.empty() && fs::exists(path, ec)) {
        fs::rename(path, backup, ec);
        if (ec) log_line("file", "could not keep backup " + backup.string() + ": " + ec.message());
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        log_line("file", "could not replace " + path.string() + ": " + ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    return true;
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
