#pragma once
// The plain record of a settlement that the 3D scenes build from, read out of the world by the
// screens that show it.
#include <optional>
#include <string>

#include "three/town.h"

namespace zz {

struct WorldRecords;

// The record of sid in the world, clamped; nothing when the world has no such settlement.
std::optional<TownState> town_state_of(const WorldRecords& g, const std::string& sid);

} // namespace zz
