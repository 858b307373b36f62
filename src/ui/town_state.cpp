#include "ui/town_state.h"

#include <algorithm>

#include "battle/castle_grid.h"
#include "core/world_records.h"

namespace zz {

namespace {

QColor qcol(const Colour& c) {
    return QColor::fromRgbF(float(std::clamp(c.r, 0.0, 1.0)), float(std::clamp(c.g, 0.0, 1.0)),
                            float(std::clamp(c.b, 0.0, 1.0)));
}

} // namespace

std::optional<TownState> town_state_of(const WorldRecords& g, const std::string& sid) {
    const auto it = g.S.find(sid);
    if (it == g.S.end()) return std::nullopt;
    const Settlement& st = it->second;
    TownState s;
    s.owner = st.owner;
    s.slots = st.slots;
    for (const BuildOrder& b : st.bq)
        s.bq.push_back({b.k, b.i});
    s.keep = st.keep;
    s.walls = st.walls;
    // The towers of the castle record: the lord's own layout stands as many as he placed, the
    // standard castle those of its level; the town shows the same towers as the castle.
    s.towers = st.castle.custom ? Zizuze::used(st.castle.layout).tower : st.towers;
    s.moat = st.moat;
    s.pits = st.pits;
    s.oil = st.oil;
    s.dmg = st.dmg;
    s.rep = st.rep.has_value();
    s.c1 = qcol(g.faction_color(st.owner));
    s.c2 = qcol(g.faction_color2(st.owner));
    return s.clamped();
}

} // namespace zz
