#pragma once
// One figure of the battle and the squads they form. A figure stands for `fig_ratio` men but has
// the strength of one man of its unit. Figures refer to each other by index into the battle's
// list, so a battle copies and compares without pointers.
#include <string>
#include <string_view>
#include <vector>

#include "battle/vec2.h"
#include "core/defs_units.h"

namespace zz {

// State codes of a figure.
enum SoldierState : int {
    ST_STANDING = 0,
    ST_LANDED = 1, // standing again after a climb; treated as standing
    ST_DEAD = 4,
    ST_ROUTING = 5,
    ST_CLIMBING = 6,
    ST_GONE = 7,
};

struct Soldier {
    int id = 0;   // from 1 in creation order
    int side = 0; // 0 attacker, 1 defender
    const Defs::UnitDef* def = nullptr;
    int squad = 0;
    Vec2 pos;
    double facing = 1.0;
    double hp = 10.0, maxhp = 10.0;
    double dmg = 1.0;
    double armor = 0.0;
    int tier = 1;
    double reach = 24.0;
    double rng = 0.0;
    double spd = 50.0;
    double cd = 1.0, cd_t = 0.0;
    std::string_view cls = "inf";
    int target = -1; // index into the battle's soldiers, -1 for none
    int state = ST_STANDING;
    double walk = 0.0;
    bool moving = false;
    double atk = -1.0;
    double draw = 0.0;
    double dead = 0.0;
    double hit = 0.0;
    int seed = 0;
    bool charge = false;
    double alpha = 1.0;
    double reload = 0.0;
    double retarget = 0.0;
    bool on_wall = false;
    double climb_t = 0.0, climb_max = 1.0;
    bool dealt = false;
    bool shot = false;
    bool banner = false;
    double vscav = 1.0;
    double charge_mult = 1.0;
    double pierce = 0.0;
    double splash = 0.0;
    double wall_dmg = 0.0;
    double dead_t = 0.0;
    int siege_tgt = -1;
    double speed_now = 0.0;
    bool melee_too = false;
    double yaw = 0.0;
    Vec2 last;
    std::string_view perch; // "tower", "gate" or "" on a plain wall
    int wcell = -1;
    int climb_cell = -1;
    Vec2 climb_to;
    Vec2 home;
    int gi = 0;

    std::string_view u() const { return def->id; }
    const Defs::UnitLook& look() const { return def->look; }
    bool standing() const { return state < ST_DEAD; }
    bool in_fight() const { return state < ST_DEAD || state == ST_CLIMBING; }
    bool is_cav() const { return cls == "cav"; }
    // Rams, mangonels and trebuchets, which follow no orders.
    bool is_engine() const { return u() == "ram" || u() == "mangonel" || u() == "trebuchet"; }
};

enum class SquadOrder { Auto, Hold, Charge, Move, Attack, Back };
std::string_view order_name(SquadOrder o);

struct Squad {
    int id = 0;
    int side = 0;
    const Defs::UnitDef* def = nullptr;
    std::vector<int> members; // indices into the battle's soldiers
    SquadOrder order = SquadOrder::Auto;
    Vec2 goal;
    int tsq = -1;
    int init = 0;
    int men = 0;
    std::string station = "ground";

    std::string_view u() const { return def->id; }
};

} // namespace zz
