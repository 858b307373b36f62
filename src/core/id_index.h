#pragma once
// A fixed table of rules rows found by id. Built once from the rows; a look-up hashes the id, probes
// an open table of the rows' hashes and confirms the one match, with no node to follow and no
// division, as the rules ask for units and buildings by id throughout.
#include <cstddef>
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
            const std::size_t h = IdHash{}(r.id);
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
        const std::size_t h = IdHash{}(id);
        for (std::size_t k = h & mask_;; k = (k + 1) & mask_) {
            const Slot& s = slots_[k];
            if (!s.row) return nullptr;
            if (s.h == h && IdEq{}(s.row->id, id)) return s.row;
        }
    }

private:
    struct Slot {
        std::size_t h = 0;
        const Row* row = nullptr;
    };
    std::vector<Slot> slots_; // a power of two, at most a quarter full
    std::size_t mask_ = 0;
};

} // namespace zz
