// Settlements near a place, kept by radius and place: the lords walk the place grid around every
// town they weigh, and the towns around a town change only with the map.
#include <algorithm>
#include <cmath>

#include "core/game.h"
#include "core/geometry.h"

namespace zz {

std::vector<std::string> GameCaches::_towns_near_now(const WorldMap& m, const Point& pos, double radius) {
    std::vector<std::string> out;
    if (!std::isfinite(pos[0]) || !std::isfinite(pos[1]) || !(radius >= 0)) return out;
    m.place_grid.each(WorldMap::_cell({pos[0] - radius, pos[1] - radius}),
                      WorldMap::_cell({pos[0] + radius, pos[1] + radius}), [&](const GridPlace& e) {
                          if (!e.site && geo::dist(e.pos, pos) <= radius) out.push_back(e.id);
                      });
    return out;
}

const GameCaches::NearTowns& GameCaches::_near_entry(const WorldMap& m, const std::string& id,
                                                     const Point& pos, double radius) const {
    auto r = std::find_if(_near_towns.begin(), _near_towns.end(),
                          [&](const auto& e) { return e.first == radius; });
    if (r == _near_towns.end()) {
        _near_towns.emplace_back(radius, std::unordered_map<std::string, NearTowns, IdHash, IdEq>{});
        r = std::prev(_near_towns.end());
    }
    auto it = r->second.find(id);
    if (it == r->second.end()) it = r->second.emplace(id, NearTowns{}).first;
    NearTowns& n = it->second;
    if (!n.found || n.map != m.map_reads || n.pos != pos) {
        n.found = true;
        n.map = m.map_reads;
        n.pos = pos;
        n.ids = _towns_near_now(m, pos, radius);
        n.at.assign(n.ids.size(), 0);
    }
    return n;
}

} // namespace zz
