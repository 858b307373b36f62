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

// The set-up of a stored battle report watched again (a replay record made by `report_battle`):
// its stored context (the place's present one when an older report has none), its stored tiers
// and its plan, with today's colours and names.
BattleSetup replay_setup(Game& g, const Var& rec);
// The seed a replay record is watched with: the same report always gives the same battle.
std::uint64_t replay_seed(const Var& rec);
// Watches a replay record headless to its end; nothing reaches the world.
BattleResult watch_headless(Game& g, const Var& rec, std::uint64_t seed);

// Lets the battle's quick finish decide the rest through the world's automatic battle.
void hand_quick_finish_to(Battle& battle, Game& g, const BattleRecord& r);

// Fights a pending battle headless to its end and applies the result as commanded; returns the
// summary `apply_battle` gives.
Var fight_headless(Game& g, const BattleRecord& r, std::uint64_t seed);

} // namespace zz
