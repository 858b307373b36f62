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

const std::vector<std::string>& GameCaches::_towns_near(const WorldMap& m, const std::string& id,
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
    if (!n.found || n.towns != m.SET.size() || n.regions != m.region_ids.size() || n.pos != pos) {
        n.found = true;
        n.towns = m.SET.size();
        n.regions = m.region_ids.size();
        n.pos = pos;
        n.ids = _towns_near_now(m, pos, radius);
    }
    return n.ids;
}

} // namespace zz
