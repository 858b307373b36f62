#pragma once
// The ground round a settlement's town model, the same in the town screen and in its shot: the
// streets the folk walk, the roads, the painted ground map with the outskirts' fields and pond,
// the trees, and the dressing, all kept out of the town's water.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "three/ground.h"
#include "three/town.h"

namespace zz {

struct TownGrounds {
    // The cross streets and the alleys of a model.
    static Ground::Layout streets(const TownModel& m, int keep);
    // How far the moat and the pits reach beyond the walls.
    static double works_reach(const TownState& s);
    // The road out of the gate, the main street, the cross streets and the cross road.
    static std::vector<std::array<double, 4>> roads(const TownModel& m, const Ground::Layout& lay);
    // The outskirts' fields and pond, less what would lie in the water.
    static Ground::Plan outskirts(const TownModel& m, const TownState& s, std::uint32_t seed);
    // The whole ground map: the town's wear, the outskirts, the water's banks and the roads cleared.
    static GroundMap paint(const TownModel& m, const TownState& s, const Ground::Layout& lay,
                           std::uint32_t seed);
    // The ground material's values: the roads (padded to ten), the map and the region's look.
    static std::vector<std::pair<std::string, Mats::GroundValue>>
    params(const std::vector<std::array<double, 4>>& roads, GroundMap* map, double size,
           const std::vector<std::string>& tags);
    // Trees (and with `woods` the far woods), the outskirts' meshes and the ground dressing under
    // env; `thin` is given the node before the dressing is added.
    static void build(gl::Node* env, const TownModel& m, const TownState& s, GroundMap& map,
                      std::uint32_t seed, const std::vector<std::string>& tags, bool woods,
                      const std::function<void(gl::Node&)>& thin = {});
};

} // namespace zz
