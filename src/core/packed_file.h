#pragma once
// Files of plain values: MessagePack, compressed with zstd, written whole and safely.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/safe_parse.h"
#include "core/var.h"

namespace zz {

using Bytes = std::vector<std::uint8_t>;

// Largest value a packed file may unpack to.
inline constexpr std::size_t PACKED_MAX = 64u << 20;

Bytes zstd_pack(std::span<const std::uint8_t> raw, int level = 3);
// Nothing when the bytes are not one whole zstd frame or would unpack beyond max_size.
std::optional<Bytes> zstd_unpack(std::span<const std::uint8_t> packed, std::size_t max_size = PACKED_MAX);

std::optional<Bytes> read_file(const std::filesystem::path& path, std::size_t max_size = PACKED_MAX);
// Writes to a temporary file beside the target, flushes, reads it back and compares, then renames
// it over the target. With a backup path, the old target is first moved there. False (and a log
// line) on any failure; the old file is then untouched.
bool write_file_safely(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       const std::filesystem::path& backup = {});

Bytes pack_value(const Var& v, int level = 3);
std::optional<Var> unpack_value(std::span<const std::uint8_t> packed, const ParseLimits& lim = {});

bool write_packed(const std::filesystem::path& path, const Var& v, const std::filesystem::path& backup = {});
// Nothing (and a log line) when the file is missing, truncated, not zstd, too large or malformed.
std::optional<Var> read_packed(const std::filesystem::path& path, const ParseLimits& lim = {});

} // namespace zz
