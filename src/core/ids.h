#pragma once
// Light types shared by every record: points on the map and tables keyed by id.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>

namespace zz {

using Point = std::array<double, 2>;

// Hashes ids as text views, so a look-up by std::string_view or a literal allocates nothing. Ids
// are short, and nearly every rule looks some up, so the hash is inline and reads eight bytes at
// a time, with a final mix so the low bits the tables mask by are as good as the high ones.
struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
        const char* p = s.data();
        const std::size_t size = s.size();
        std::uint64_t h = size * k;
        std::size_t n = size;
        for (; n >= 8; p += 8, n -= 8) {
            h = (h ^ load8(p)) * k;
            h ^= h >> 32;
        }
        if (n > 0) {
            // The last bytes: the final eight read again where the id is long enough, else in pieces.
            std::uint64_t w;
            if (size >= 8)
                w = load8(s.data() + size - 8);
            else if (n >= 4)
                w = load4(p) | static_cast<std::uint64_t>(load4(p + n - 4)) << 32;
            else
                w = static_cast<unsigned char>(p[0]) |
                    static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                    static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
            h = (h ^ w) * k;
        }
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return static_cast<std::size_t>(h);
    }

private:
    static std::uint64_t load8(const char* p) noexcept {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    static std::uint32_t load4(const char* p) noexcept {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    }
};

// Equality of ids, inline: a look-up confirms its match by comparing short texts, where a call to
// the library's compare would cost more than the comparison.
struct IdEq {
    using is_transparent = void;
    [[gnu::always_inline]] bool operator()(std::string_view a, std::string_view b) const noexcept {
        const std::size_t n = a.size();
        if (n != b.size()) return false;
        const char* p = a.data();
        const char* q = b.data();
        if (n > 40) return std::memcmp(p, q, n) == 0;
        if (n > 16) {
            // Eight bytes at a time, the last eight read again where the length is not a multiple.
            std::uint64_t d = 0;
            for (std::size_t i = 0; i + 8 <= n; i += 8) {
                std::uint64_t x, y;
                std::memcpy(&x, p + i, 8);
                std::memcpy(&y, q + i, 8);
                d |= x ^ y;
            }
            std::uint64_t u, v;
            std::memcpy(&u, p + n - 8, 8);
            std::memcpy(&v, q + n - 8, 8);
            return (d | (u ^ v)) == 0;
        }
        if (n >= 8) {
            std::uint64_t x, y, u, v;
            std::memcpy(&x, p, 8);
            std::memcpy(&y, q, 8);
            std::memcpy(&u, p + n - 8, 8);
            std::memcpy(&v, q + n - 8, 8);
            return ((x ^ y) | (u ^ v)) == 0;
        }
        if (n >= 4) {
            std::uint32_t x, y, u, v;
            std::memcpy(&x, p, 4);
            std::memcpy(&y, q, 4);
            std::memcpy(&u, p + n - 4, 4);
            std::memcpy(&v, q + n - 4, 4);
            return ((x ^ y) | (u ^ v)) == 0;
        }
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] != q[i]) return false;
        return true;
    }
};

// A table keyed by id that iterates in insertion order, as the rules assume.
template <class T> using IdMap = tsl::ordered_map<std::string, T, IdHash, IdEq>;

} // namespace zz
