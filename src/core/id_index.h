#pragma once
// A fixed table of rules rows found by id. Built once from the rows; a look-up mixes the id's first
// and last bytes with its length, probes an open table of the rows' hashes and confirms the one
// match, with no node to follow and no division, as the rules ask for units and buildings by id
// throughout. The ids are few and differ early or late, so the short mix spreads them well.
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

} // namespace zz
