#pragma once
// The saved world: every record of the world apart from the human lords' own, with one field table
// that the single-player save, the world file, the views and the mirror walk.
#include <cstdint>

#include "core/colour.h"
#include "core/faction.h"
#include "core/fields.h"
#include "core/relation.h"
#include "core/settlement.h"
#include "core/site_state.h"
#include "core/traveller.h"
#include "core/var.h"

namespace zz {

struct WorldRecords {
    IdMap<Settlement> S;
    IdMap<SiteState> O;
    IdMap<Faction> F;
    IdMap<Army> A;
    IdMap<Cart> C;
    IdMap<Scout> SC;
    IdMap<Relation> rel;
    Var pending_battles = Var::array(); // saved as "pending"
    IdMap<Var> veins;                   // saved as id -> {region, name, pos, rich}
    double clock = 0.0;
    double pace = 1.0;
    std::int64_t next_id = 1;

    // A faction's first and second colours; greys for an id that is no faction.
    Colour faction_color(const std::string& fid) const;
    Colour faction_color2(const std::string& fid) const;

    // Saved in this order; loading fills what a file lacks with the defaults above.
    static const Fields<WorldRecords>& fields();
};

} // namespace zz
