#pragma once
// The content hash of the values the server's views send and the client's mirror keeps: FNV-1a
// (64 bits) over a value's MessagePack bytes as the frame carries them, so equal values hash alike
// on the server and on every client, and a typed record hashes as its saved value does. No Qt.
#include <cstdint>
#include <span>

#include "core/pack_writer.h"
#include "core/var.h"

namespace zz {

inline constexpr std::uint64_t VIEW_HASH_SEED = 14695981039346656037ull;

constexpr std::uint64_t view_hash_bytes(std::span<const std::uint8_t> b, std::uint64_t h = VIEW_HASH_SEED) {
    for (const std::uint8_t c : b) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The hash of a value; null hashes as 0, the hash the views give a record that is gone. A hash
// given as `h` is carried on, so that several values hash as one.
inline std::uint64_t view_hash(const Var& v, std::uint64_t h = VIEW_HASH_SEED) {
    if (v.is_null() && h == VIEW_HASH_SEED) return 0;
    // One writer for the thread, its buffer kept: views hash values many times over.
    thread_local PackWriter w(4096);
    w.rewind();
    w.value(v);
    return view_hash_bytes(w.written(), h);
}

} // namespace zz
