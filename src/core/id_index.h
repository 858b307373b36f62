#pragma once
// A fixed table of rules rows found by id. Built once from the rows; a look-up mixes the id's first
// and last bytes with its length, probes an open table of the rows' hashes and confirms the one
// match, with no node to follow and no division, as the rules ask for units and buildings by id
// throughout. The ids are few and differ early or late, so the short mix spreads them well.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/ids.h"

namespace zz {

template <class Row> class IdIndex {
public:
    // The first row of an id is the one found, as a table filled by emplace keeps it.
    template <class Rows> explicit IdIndex(const Rows& rows) {
        std::size_t n = 16;
        while (n < 4 * rows.size())
            n *= 2;
        slots_.resize(n);
        mask_ = n - 1;
        for (const Row& r : rows) {
            const std::size_t h = mix(r.id);
            std::size_t k = h & mask_;
            bool dup = false;
            for (; slots_[k].row; k = (k + 1) & mask_)
                if (slots_[k].h == h && IdEq{}(slots_[k].row->id, r.id)) {
                    dup = true;
                    break;
                }
            if (!dup) slots_[k] = Slot{h, &r};
        }
    }

    const Row* find(std::string_view id) const {
        const std::size_t h = mix(id);
        for (std::size_t k = h & mask_;; k = (k + 1) & mask_) {
            const Slot& s = slots_[k];
            if (!s.row) return nullptr;
            if (s.h == h && IdEq{}(s.row->id, id)) return s.row;
        }
    }

private:
    static std::size_t mix(std::string_view id) noexcept {
        const char* p = id.data();
        const std::size_t n = id.size();
        std::uint64_t w;
        if (n >= 8) {
            std::uint64_t a, b;
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + n - 8, 8);
            w = a ^ (b >> 3) ^ (b << 29);
        } else if (n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            w = a | static_cast<std::uint64_t>(b) << 32;
        } else if (n > 0) {
            w = static_cast<unsigned char>(p[0]) |
                static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
        } else {
            w = 0;
        }
        const std::uint64_t h = (w ^ (n * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }

    struct Slot {
        std::size_t h = 0;
        const Row* row = nullptr;
    };
    std::vector<Slot> slots_; // a power of two, at most a quarter full
    std::size_t mask_ = 0;
};

// A table of rules rows fixed when the program is built, found by id through one slot: a mix of the
// id's length and its first, second and last bytes, with factors sought while building so that
// every id has a slot of its own. A look-up then reads one slot and compares one id. `distinct` is
// false when the search finds no such factors (an id shorter than two bytes, or two rows of one
// id); the caller then looks up by an IdIndex instead.
template <std::size_t Slots> class IdSlots {
    static_assert(Slots > 0 && (Slots & (Slots - 1)) == 0, "a power of two");

public:
    template <class Rows> static constexpr IdSlots make(const Rows& rows) {
        IdSlots t;
        if (rows.size() >= 255) return t;
        for (const auto& r : rows)
            if (r.id.size() < 2) return t;
        for (std::size_t a = 1; a < 8; ++a)
            for (std::size_t b = 0; b < 64; ++b)
                for (std::size_t c = 0; c < 64; ++c) {
                    t.a_ = a;
                    t.b_ = b;
                    t.c_ = c;
                    t.row_ = {};
                    bool apart = true;
                    for (std::size_t i = 0; i < rows.size() && apart; ++i) {
                        std::uint8_t& r = t.row_[t.slot(rows[i].id)];
                        if (r != 0) apart = false;
                        r = static_cast<std::uint8_t>(i + 1);
                    }
                    if (apart) {
                        t.distinct = true;
                        return t;
                    }
                }
        t.row_ = {};
        return t;
    }

    // The row of id in rows (the rows the table was made from); nullptr when there is none.
    template <class Rows>
    constexpr auto find(const Rows& rows, std::string_view id) const -> decltype(&rows[0]) {
        if (id.size() < 2) return nullptr;
        const std::uint8_t r = row_[slot(id)];
        if (r == 0) return nullptr;
        const auto& row = rows[r - 1u];
        return IdEq{}(row.id, id) ? &row : nullptr;
    }

    bool distinct = false;

private:
    constexpr std::size_t slot(std::string_view id) const {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::size_t>(static_cast<unsigned char>(id[i]));
        };
        return (a_ * id.size() + b_ * byte(0) + c_ * byte(1) + byte(id.size() - 1)) & (Slots - 1);
    }

    std::array<std::uint8_t, Slots> row_{}; // a row's place in the rows plus 1; 0 for none
    std::size_t a_ = 0, b_ = 0, c_ = 0;
};

} // namespace zz
