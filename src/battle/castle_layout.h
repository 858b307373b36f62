#pragma once
// A settlement's castle as stored with the settlement: the standard castle of its levels until its
// lord first edits it, then the lord's own layout with the soldiers the lord posted on it.
#include <vector>

#include "battle/castle_grid.h"
#include "core/var.h"

namespace zz {

struct SettlementCastle {
    bool custom = false;         // the lord's own castle; the rest is empty while false
    CastleLayout layout;         // "cells", "pits", "oil"
    std::vector<Posting> troops; // the lord's postings in the order made, one per unit and cell

    bool operator==(const SettlementCastle&) const = default;
};

// Saved as {} for the standard castle, else {"cells", "pits", "oil", "troops", "custom": true}.
Var save_value(const SettlementCastle& c);
// Anything but a dictionary with "custom" true loads as the standard castle. Postings of unknown
// units, of no men, outside the grid or repeating a unit and cell are dropped.
bool load_value(SettlementCastle& c, const Var& v);

} // namespace zz
