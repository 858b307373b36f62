#pragma once
// The one 32-bit text hash shared by every part of the game (FNV-1a over the UTF-8 bytes),
// identical on every platform, so the battle, the castle editor and the town agree on a seed.
#include <cstdint>
#include <string_view>

namespace zz {

constexpr std::uint32_t text_hash(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

} // namespace zz
