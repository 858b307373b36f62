#pragma once
// Where the battle meets the world: a pending battle's set-up filled from the world's answers,
// the quick finish handed to the world's automatic battle, and a commanded battle fought headless
// to its end and applied (until a battle scene shows it).
#include <cstdint>

#include "battle/battle.h"
#include "core/var.h"

namespace zz {

class Game;

// The set-up of a battle record: its context (the record's own fields stand in for the place when
// a quick finish handed them over), the side being played, unit tiers (stored on the record, else
// the factions' present ones), smithy bonuses, colours, arms and shown names.
BattleSetup battle_setup(Game& g, const BattleRecord& r);

// Lets the battle's quick finish decide the rest through the world's automatic battle.
void hand_quick_finish_to(Battle& battle, Game& g, const BattleRecord& r);

// Fights a pending battle headless to its end and applies the result as commanded; returns the
// summary `apply_battle` gives.
Var fight_headless(Game& g, const BattleRecord& r, std::uint64_t seed);

} // namespace zz
