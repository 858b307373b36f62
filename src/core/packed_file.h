#pragma once
// Files of plain values: MessagePack, compressed with zstd, written whole and safely.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/safe_parse.h"
#include "core/var.h"

namespace zz {

using Bytes = std::vector<std::uint8_t>;

// Largest value a packed file may unpack to.
inline constexpr std::size_t PACKED_MAX = 64u << 20;

// With workers, that many threads compress beside the caller (the frame is then laid out
// differently, and unpacks to the same bytes); where zstd has no threads, the caller does it alone.
Bytes zstd_pack(std::span<const std::uint8_t> raw, int level = 3, int workers = 0);
// One zstd frame compressed piece by piece as its bytes come (a PackWriter's sink), into memory,
// or handed on in pieces as they are compressed.
class ZstdStream {
public:
    // Receives the compressed bytes; false stops the compression.
    using Sink = std::function<bool(std::span<const std::uint8_t>)>;
    explicit ZstdStream(int level = 3, int workers = 0, Sink sink = {});
    ~ZstdStream();
    ZstdStream(const ZstdStream&) = delete;
    ZstdStream& operator=(const ZstdStream&) = delete;
    bool add(std::span<const std::uint8_t> raw);
    // The whole frame (nothing with a sink, which has had it); empty when anything failed.
    Bytes finish();
    // With a sink: ends the frame; false when anything failed.
    bool end();
    // Largest piece of raw bytes one worker compresses at once.
    void set_job_size(std::size_t bytes);

private:
    bool run(std::span<const std::uint8_t> raw, bool end);
    void* cctx_ = nullptr;
    Bytes out_;
    Sink sink_;
    bool ok_ = true;
};

// Nothing when the bytes are not one whole zstd frame or would unpack beyond max_size.
std::optional<Bytes> zstd_unpack(std::span<const std::uint8_t> packed, std::size_t max_size = PACKED_MAX);

// Whether the bytes are one whole zstd frame that unpacks, within max_size, to one value that
// check_msgpack takes within lim, found while unpacking piece by piece, never holding the value
// whole. on_top sees the keys of its top map as MessagePack::OnTop does.
bool zstd_check_msgpack(std::span<const std::uint8_t> packed, std::size_t max_size, const ParseLimits& lim,
                        MsgpackCheck::OnTop on_top = {});

// The check of zstd_check_msgpack over a frame that comes in pieces.
class PackedCheck {
public:
    PackedCheck(std::size_t max_size, const ParseLimits& lim, MsgpackCheck::OnTop on_top = {});
    ~PackedCheck();
    PackedCheck(const PackedCheck&) = delete;
    PackedCheck& operator=(const PackedCheck&) = delete;
    // The next bytes of the frame; false once anything is wrong.
    bool add(std::span<const std::uint8_t> packed);
    // No bytes follow: whether the frame and its value ended whole, with nothing after them.
    bool finish();

private:
    bool fail() { return ok_ = false; }
    bool feed(bool last);
    std::size_t max_size_;
    MsgpackCheck check_;
    Bytes win_; // the unpacked bytes the check has not taken yet
    std::size_t have_ = 0, total_ = 0;
    void* dctx_ = nullptr;
    bool ok_ = true, end_ = false;
};

// Reads a file back while it is being written: a thread of its own reads each piece from the file
// (through a descriptor of its own, so it checks what the file holds) as soon as the writer says
// it is there, and checks it as PackedCheck does.
class ReadBackCheck {
public:
    ReadBackCheck(const std::filesystem::path& file, std::size_t max_size, const ParseLimits& lim,
                  MsgpackCheck::OnTop on_top = {});
    // Stops the reading, if it is still under way.
    ~ReadBackCheck();
    ReadBackCheck(const ReadBackCheck&) = delete;
    ReadBackCheck& operator=(const ReadBackCheck&) = delete;
    // The writer has written this many bytes of the file in all.
    void written(std::size_t bytes);
    // The file is written whole: waits for the reading, to the end of the file, and tells whether
    // the file holds one whole frame that passed the check.
    bool finish();

private:
    struct Shared;
    std::unique_ptr<Shared> s_;
};

std::optional<Bytes> read_file(const std::filesystem::path& path, std::size_t max_size = PACKED_MAX);
// Writes to a temporary file beside the target, flushes, reads it back and compares, then renames
// it over the target. With a backup path, the old target is first copied there (written the same
// way), so a whole file stands under the target's name at every instant; with old_ok, only an old
// file it passes becomes the backup (else the backup there stays). False (and a log line) on any
// failure; the old file is then untouched.
bool write_file_safely(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       const std::filesystem::path& backup = {},
                       const std::function<bool(std::span<const std::uint8_t>)>& old_ok = {});

// Test seam: when set, every step of writing a file asks it first ("write", "sync", "rename", with
// the file's name). False ends the write then and there, as a kill of the program at that instant
// would: a file being written is left half written and nothing is cleaned up.
inline std::function<bool(std::string_view step, const std::filesystem::path& file)> file_step_hook;

// A short text naming exactly these bytes (a 64-bit FNV-1a hash and the length), so a file that
// describes another can tell whether it still stands beside the one it describes.
std::string file_mark(std::span<const std::uint8_t> bytes);

Bytes pack_value(const Var& v, int level = 3);
std::optional<Var> unpack_value(std::span<const std::uint8_t> packed, const ParseLimits& lim = {});

bool write_packed(const std::filesystem::path& path, const Var& v, const std::filesystem::path& backup = {});
// Nothing (and a log line) when the file is missing, truncated, not zstd, too large or malformed.
std::optional<Var> read_packed(const std::filesystem::path& path, const ParseLimits& lim = {});

} // namespace zz
