#pragma once
// What a battle is set up from: the battle record's fields the fight reads and its context, with
// the world's answers (tiers, smithy bonus, colours, names) already looked up, so the model needs
// no world to run. The world fills it from a pending battle record and `battle_ctx`.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "battle/battle_record.h"
#include "battle/castle_grid.h"
#include "core/colour.h"
#include "core/units.h"

namespace zz {

// A stored battle report watched again: the outcome the fight is steered to. Read from the replay
// record the reports make; anything missing or of the wrong type takes its default.
struct ReplayPlan {
    std::string side = "def"; // "att" or "def": the report's side, whose view the replay takes
    bool att_won = false;     // the recorded winner
    // The recorded survivors, both or neither (older reports have none).
    std::optional<Units> aleft, dleft;
    std::string text, tally; // for the report panel

    static ReplayPlan read(const Var& rec);
};

struct BattleSetup {
    // The record.
    std::string id;
    std::string att, def; // faction ids of side 0 and side 1
    Units aunits, dunits;
    std::string region; // the place fought over; its hash seeds the earlier wall damage
    bool sea = false;
    bool field = false;

    // The context.
    int walls = 0;
    int militia = 0;
    int pits = 0;
    int oil = 0;
    int keep = 0;                       // the keep's level, 0 to 5 (how it is drawn)
    std::optional<CastleLayout> castle; // only with walls above 0
    std::vector<Posting> groups;        // the defenders' postings on the castle
    double dmg = 0.0;                   // earlier wall damage, 0 to 1

    // The world's answers.
    std::string me = "player";                       // the faction being played
    std::array<std::map<std::string, int>, 2> tiers; // unit tier per side; 1 when missing
    std::array<double, 2> smithy{0.0, 0.0};          // smithy bonus per side
    std::array<Colour, 2> c1{Colour{0.5, 0.5, 0.5}, Colour{0.5, 0.5, 0.5}};
    std::array<Colour, 2> c2{Colour{0.8, 0.8, 0.8}, Colour{0.8, 0.8, 0.8}};
    std::array<std::string, 2> names;
    std::array<std::vector<std::string>, 2> arms;
    bool def_free = false; // the defender is the free towns, who fight without a smithy bonus

    // Set when a stored report is watched again: nobody commands and the fight is steered to the
    // recorded outcome, which is never applied to the world.
    std::optional<ReplayPlan> replay;

    // Figures of the larger side (MAX_FIGS of the battle); only load benchmarks raise it.
    int fig_cap = 170;

    // The record's and the context's fields, with the record's stored tiers when it has them; the
    // world's other answers are left for the caller to fill.
    static BattleSetup from(const BattleRecord& r, const BattleCtx& ctx);
    // A replay record: its battle, its stored context (none: an open-field fight) and its plan.
    static BattleSetup from_replay(const Var& rec);
};

} // namespace zz
