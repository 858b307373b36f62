#pragma once
// The records a battle is fought on: the battle record made when an army reaches an enemy place or
// catches an army in the field (it waits in the list of pending battles and is read by the
// automatic battle, the outcomes, the reports and the real-time battle), the context of the
// place's defences, and the result both kinds of battle hand back.
#include <optional>
#include <string>
#include <vector>

#include "battle/castle_grid.h"
#include "core/fields.h"
#include "core/traveller.h"
#include "core/units.h"
#include "core/var.h"

namespace zz {

// The unit tiers both sides fought at, kept on the record so a later reading (an online report,
// a replay) does not take today's tiers. The defender's also holds "levy" for the militia.
struct BattleTiers {
    IdMap<int> a; // attacker: unit kind -> tier
    IdMap<int> d; // defender: unit kind -> tier

    static const Fields<BattleTiers>& fields();
    bool operator==(const BattleTiers&) const = default;
};

// One battle waiting to be fought or decided. Keys as saved:
//
//   key          type         meaning
//   id           text         the arriving army's id; in the field the chasing army's id
//   region       place id     the place fought over; in the field the nearest place ("" for none)
//   att, def     faction ids  attacker (the arriving army's owner; in the field the interceptor's)
//                             and defender (the place's owner; in the field the caught army's)
//   aunits       unit counts  the attacking soldiers
//   dunits       unit counts  the defenders: a settlement's garrison plus all allied soldiers
//                             standing there, a site's garrison, or the caught army's soldiers
//   sea          bool         the attackers came by sea (false in the field)
//   from         place id     the attacking army's home ("" for spawned raids)
//   kind         text         the attacking army's kind: "army" or "raid"
//   mode         text         "attack", "raid", "raze", "move"; "field" in the field
//   workers      whole        workers with the attackers; in the field the caught army's
//   wounded      unit counts  optional: the wounded the attacking army carried
//   field        bool         true for a battle in the open field
//   pos          [x, y]       optional: where a field battle is fought
//   army, inter  army records optional: copies of the caught and of the chasing army (field)
//   player_side  "att"/"def"  optional: the player's side, set when the battle is queued
//   tiers        {a, d}       optional: the unit tiers of both sides (online, human lords)
//   militia_now  whole        optional: militia still standing when a real-time battle is handed
//                             over to the automatic one
//   dmg_now      real         optional: wall damage so far in that handed-over battle
struct BattleRecord {
    std::string id;
    std::string region;
    std::string att, def;
    Units aunits, dunits;
    bool sea = false;
    std::string from;
    std::string kind = "army";
    std::string mode = "attack";
    int workers = 0;
    std::optional<Units> wounded;
    bool field = false;
    std::optional<Point> pos;
    std::optional<Army> army;
    std::optional<Army> inter;
    std::optional<std::string> player_side;
    std::optional<BattleTiers> tiers;
    std::optional<int> militia_now;
    std::optional<double> dmg_now;

    static const Fields<BattleRecord>& fields();
    // After a load: counts and workers never below 0, a handed-over damage within 0 to 1.
    void normalize();
};

// A group of defenders posted on one cell of the castle: {"u", "n", "i"}, and "own": true for the
// lord's own postings (the rest take the standard posting).
struct CastleGroup {
    std::string u;
    int n = 0;
    int i = 0;
    std::optional<bool> own;

    static const Fields<CastleGroup>& fields();
    bool operator==(const CastleGroup&) const = default;
};

// The castle a walled settlement fights on: its layout and where its defenders stand.
struct BattleCastle {
    CastleLayout layout;
    std::vector<CastleGroup> groups;

    static const Fields<BattleCastle>& fields();
    bool operator==(const BattleCastle&) const = default;
};

// The defences of a battle's place, gathered before it is fought:
//
//   key                 field battle  site                   settlement
//   walls, towers, keep 0             0                      its levels
//   moat, pits, oil     0             0                      its levels when walled, else 0
//   militia             0             0.6 x workers (whole)  its militia
//   sea                 false         the battle's sea       the battle's sea
//   camp                0             the site's level       0
//   site                ""            the site's kind        ""
//                                     ("camp" for outlaws)
//   field               true          false                  false
//   castle              absent        absent                 walled only: layout and groups
//   dmg                 absent        absent                 walled only: its wall damage
struct BattleCtx {
    int walls = 0, towers = 0, keep = 0;
    int moat = 0, pits = 0, oil = 0;
    int militia = 0;
    bool sea = false;
    int camp = 0;
    std::string site;
    bool field = false;
    std::optional<BattleCastle> castle;
    std::optional<double> dmg;

    static const Fields<BattleCtx>& fields();
    bool operator==(const BattleCtx&) const = default;
};

// What a battle came to, from the automatic battle or the real-time one.
//
//   key        type         meaning
//   att_won    bool         the attacker won
//   aleft      unit counts  attackers left standing
//   dleft      unit counts  defenders left standing
//   commanded  bool         false from the automatic battle, true from the real-time battle
//   wall_dmg   real 0..1    optional: wall damage at the end of a real-time battle at a walled place
struct BattleResult {
    bool att_won = false;
    Units aleft, dleft;
    bool commanded = false;
    std::optional<double> wall_dmg;

    static const Fields<BattleResult>& fields();
};

} // namespace zz
